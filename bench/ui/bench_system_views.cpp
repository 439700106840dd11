// Opening the system view on 2,000 objects joined by 5,000 links and
// painting it, and opening the links view on 100,000 links; each beside the
// toolkit doing the same amount of plain work (a scene of as many plain
// rectangles, texts and lines; a table over a standard item model of as
// many cells), so that the view's own cost shows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>
#include <random>
#include <set>

#include "model/host_services.h"
#include "model/items.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/system/links_table_model.h"
#include "ui/system/links_view.h"
#include "ui/system/system_diagram.h"
#include "ui/system/system_view.h"
#include "ui/system/system_views.h"

namespace {

using namespace dorirav;

// kObjects boxes and kLinks lines also size the plain scene the system view is set beside;
// kManyLinks sizes the links view's project.
constexpr int kObjects = 2000;
constexpr int kLinks = 5000;
constexpr int kManyLinks = 100000;
// Each object gets one output and kInputs inputs, 51 data instances in all; Link spreads its
// destinations over the inputs.
constexpr int kInputs = 50;

// Creates a template of the given data type on owner, registers it with the manager and returns
// it.
TOMEDataTemp* AddTemplate(TOMEManager& manager, TOMEClass* owner, const std::string& name, std::uint8_t type) {
    auto* item = new TOMEDataTemp;
    item->SetClass(owner);
    item->SetName(name);
    item->SetDataType(type);
    manager.AddDataTemp(item);
    return item;
}

// A window over a project of `objects` objects of one class with an output
// and `kInputs` inputs, all children of the global object.
struct Bench {
    Bench(int objects, int links) : window(host) {
        window.NewProjectFile(folder.filePath(QStringLiteral("bench.zud")));
        RegisterSystemViews(window);
        TOMEManager& manager = window.Manager();
        auto* cell = new TOMEClass;
        cell->SetName("Cell");
        manager.AddClass(cell);
        // The output template is added before the inputs; Link takes data instance 0 as the source
        // and instances 1 to kInputs as destinations, following this order.
        AddTemplate(manager, cell, "Out", datatype::Output);
        for (int i = 0; i < kInputs; ++i) AddTemplate(manager, cell, "In" + std::to_string(i), datatype::Input);
        for (int i = 0; i < objects; ++i) {
            auto* object = new TOMEDObject;
            object->SetClass(cell);
            object->SetName("Object " + std::to_string(i));
            manager.AddDObject(object);
            object->SetParent(manager.GetGlobalObject());
            this->objects.push_back(object);
        }
        Link(links);
    }
    // Links from a lower to a higher object, so that no link closes a loop;
    // each pair of instances once.
    void Link(int count) {
        // The fixed seed makes every run build the same links; pick needs at least one object.
        std::mt19937 random(17);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(objects.size()) - 1);
        TOMEManager& manager = window.Manager();
        std::set<std::pair<TOMEDataInst*, TOMEDataInst*>> made;
        // Self-picks and repeated pairs draw again without counting, so the loop ends only once
        // count distinct source and destination pairs exist.
        while (static_cast<int>(made.size()) < count) {
            int from = pick(random);
            int to = pick(random);
            if (from == to) continue;
            if (from > to) std::swap(from, to);
            TOMEDataInst* source = objects[static_cast<std::size_t>(from)]->DataInstances.ItemAt(0);
            TOMEDataInst* destination =
                objects[static_cast<std::size_t>(to)]->DataInstances.ItemAt(1 + static_cast<int>(made.size()) % kInputs);
            // insert reports false for a pair already linked, and the draw is dropped before any
            // link is created.
            if (!made.insert({source, destination}).second) continue;
            auto* link = new TOMEDataLink;
            link->SetSource(source);
            link->SetDestination(destination);
            // made.size() is read after insertion, so the first link gets 1, the 100th gets 100
            // and the 101st gets 0.
            link->SetPercentage(static_cast<int>(made.size()) % 101);
            manager.GetFileAccess().DataLinks.Add(link);
        }
    }

    // Members are built in declaration order, so host exists before window is constructed with it.
    QTemporaryDir folder;
    SilentHost host;
    TfrmKARUMDIParent window;
    std::vector<TOMEDObject*> objects;
};

// Made on first use; they go before the application does.
struct Benches {
    // Two separate projects: system has kLinks links, links has kManyLinks; each is built by the
    // first benchmark that asks for it.
    std::unique_ptr<Bench> system;
    std::unique_ptr<Bench> links;
};

Benches& TheBenches() {
    static Benches benches;
    return benches;
}

Bench& SystemBench() {
    if (!TheBenches().system) TheBenches().system = std::make_unique<Bench>(kObjects, kLinks);
    return *TheBenches().system;
}

Bench& LinksBench() {
    if (!TheBenches().links) TheBenches().links = std::make_unique<Bench>(kObjects, kManyLinks);
    return *TheBenches().links;
}

// The cast is unchecked: the view opened for the global object is taken to be a system view.
TfrmSystemView* OpenMainSystem(Bench& bench) {
    return static_cast<TfrmSystemView*>(
        bench.window.OpenView(view_kind::System, bench.window.Manager().GetGlobalObject()));
}

// The first opening arranges every box by data flow; later openings read
// the stored arrangement.
void BM_OpenSystemView(benchmark::State& state) {
    Bench& bench = SystemBench();
    const bool stored = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The stored arrangement is cleared untimed on every pass; with argument 1 an untimed
        // opening stores a fresh one and closes, so only the timed opening differs between the two
        // arguments.
        bench.window.Manager().GetGlobalObject()->SetDiagramLayout(std::string());
        if (stored) {
            OpenMainSystem(bench)->StoreLayout();
            bench.window.CloseAllViews();
        }
        state.ResumeTiming();
        TfrmSystemView* view = OpenMainSystem(bench);
        // Reading the arrow count keeps the opened diagram from being treated as unused.
        benchmark::DoNotOptimize(view->Diagram().ArrowCount());
        state.PauseTiming();
        bench.window.CloseAllViews();
        state.ResumeTiming();
    }
    state.SetLabel(stored ? "stored arrangement" : "arranged by flow");
}
BENCHMARK(BM_OpenSystemView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same number of plain elements in a scene: boxes, labels and lines.
void BM_OpenPlainScene(benchmark::State& state) {
    // The generator lives outside the loop, so each pass draws different lines; only their number
    // stays at kLinks.
    std::mt19937 random(17);
    for (auto _ : state) {
        QGraphicsScene scene;
        std::vector<QGraphicsRectItem*> boxes;
        for (int i = 0; i < kObjects; ++i) {
            // Boxes sit on a grid 40 wide with cells 170 by 80: object 85 is at column 5, row 2,
            // so at (850, 160), its label 18 below.
            boxes.push_back(scene.addRect(QRectF((i % 40) * 170, (i / 40) * 80, 16, 16)));
            scene.addSimpleText(QStringLiteral("Object %1").arg(i))->setPos((i % 40) * 170, (i / 40) * 80 + 18);
        }
        for (int i = 0; i < kLinks; ++i)
            scene.addLine(QLineF(boxes[random() % kObjects]->rect().center(), boxes[random() % kObjects]->rect().center()));
        benchmark::DoNotOptimize(scene.itemsBoundingRect());
    }
}
BENCHMARK(BM_OpenPlainScene)->Unit(benchmark::kMillisecond);

// One frame of the diagram, fitted whole (zoomed out) or at full size.
void PaintFrame(QGraphicsView& view, bool whole, benchmark::State& state) {
    // The viewport size is fixed so both diagrams paint the same area; fitInView scales the whole
    // scene into it, otherwise the view paints at one to one.
    view.resize(1200, 800);
    if (whole) view.fitInView(view.scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    // The frame is allocated once; each pass opens a new painter on it, which ends when the pass
    // ends.
    QImage frame(view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&frame);
        view.render(&painter);
    }
}

void BM_PaintSystemView(benchmark::State& state) {
    Bench& bench = SystemBench();
    // The view is opened before PaintFrame's loop, so only rendering is timed.
    TfrmSystemView* view = OpenMainSystem(bench);
    PaintFrame(view->Canvas(), state.range(0) != 0, state);
    bench.window.CloseAllViews();
    state.SetLabel(state.range(0) != 0 ? "whole diagram" : "full size");
}
BENCHMARK(BM_PaintSystemView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PaintPlainScene(benchmark::State& state) {
    // Built once, untimed, from the same seed and grid as the first pass of BM_OpenPlainScene.
    QGraphicsScene scene;
    std::mt19937 random(17);
    std::vector<QGraphicsRectItem*> boxes;
    for (int i = 0; i < kObjects; ++i) {
        boxes.push_back(scene.addRect(QRectF((i % 40) * 170, (i / 40) * 80, 16, 16)));
        scene.addSimpleText(QStringLiteral("Object %1").arg(i))->setPos((i % 40) * 170, (i / 40) * 80 + 18);
    }
    for (int i = 0; i < kLinks; ++i)
        scene.addLine(QLineF(boxes[random() % kObjects]->rect().center(), boxes[random() % kObjects]->rect().center()));
    QGraphicsView view(&scene);
    PaintFrame(view, state.range(0) != 0, state);
    state.SetLabel(state.range(0) != 0 ? "whole diagram" : "full size");
}
BENCHMARK(BM_PaintPlainScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenLinksView(benchmark::State& state) {
    Bench& bench = LinksBench();
    for (auto _ : state) {
        auto* view = static_cast<TfrmLinksView*>(bench.window.OpenView(view_kind::Links));
        benchmark::DoNotOptimize(view->Model().rowCount());
        state.PauseTiming();
        bench.window.CloseAllViews();
        state.ResumeTiming();
    }
    state.counters["links"] = kManyLinks;
}
BENCHMARK(BM_OpenLinksView)->Unit(benchmark::kMillisecond);

void BM_SortLinksView(benchmark::State& state) {
    Bench& bench = LinksBench();
    auto* view = static_cast<TfrmLinksView*>(bench.window.OpenView(view_kind::Links));
    int column = 0;
    // The column cycles 0, 1, 2 and so on modulo ColumnCount, so consecutive passes sort on
    // different columns when there is more than one.
    for (auto _ : state) view->Model().sort(column++ % TLinksTableModel::ColumnCount, Qt::AscendingOrder);
    bench.window.CloseAllViews();
}
BENCHMARK(BM_SortLinksView)->Unit(benchmark::kMillisecond);

// A table over a standard item model holding every cell's text.
void BM_OpenItemTable(benchmark::State& state) {
    Bench& bench = LinksBench();
    const TOMEMainDataLinkList& links = bench.window.Manager().GetFileAccess().DataLinks;
    for (auto _ : state) {
        // Each of the 100,000 links becomes a row of ColumnCount items holding the text
        // TLinksTableModel::CellText gives for that column.
        QStandardItemModel model(0, TLinksTableModel::ColumnCount);
        for (const TOMEDataLink* link : links) {
            QList<QStandardItem*> row;
            for (int column = 0; column < TLinksTableModel::ColumnCount; ++column)
                row.append(new QStandardItem(TLinksTableModel::CellText(*link, column)));
            model.appendRow(row);
        }
        QTableView table;
        table.setModel(&model);
        // Sizing columns to contents makes the table measure cell texts, beyond merely attaching
        // the model.
        table.resizeColumnsToContents();
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_OpenItemTable)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Resetting the benches destroys both windows while application is still alive, before main
    // returns.
    TheBenches() = {};
    return 0;
}
