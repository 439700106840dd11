// Opening the views that list every object or link on a generated chain of
// bucket objects (two scalar templates each, one link from each bucket to
// the next) at 10,000, 40,000 and 100,000 objects: the object information
// view, the run library view, the links view and the system view of the
// global object, each timed until it has been laid out and painted once in
// a shown window; and the system view's answer to scrolling by a page. Beside them, in the same
// run, the baseline their time starts from: a tree view over a standard item
// model holding one plain row per object.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <map>
#include <memory>

#include "../chain_domain.h"
#include "model/host_services.h"
#include "project/domain_file.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/frame/mdi_child.h"
#include "ui/runs/run_views.h"
#include "ui/structure/object_views.h"
#include "ui/system/diagram_canvas.h"
#include "ui/system/system_view.h"
#include "ui/system/system_views.h"

namespace {

using namespace dorirav;

// A shown window over an imported chain of `objects` buckets.
struct Chain {
    explicit Chain(int objects) : window(host) {
        RegisterObjectViews(window);
        RegisterRunViews(window);
        RegisterSystemViews(window);
        window.NewProjectFile(folder.filePath(QStringLiteral("chain.zud")));
        window.CloseAllViews();
        if (!ImportDomainText(window.Manager(), domainmode::Domain, chain::DomainText(objects)))
            throw std::runtime_error("import failed");
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    SilentHost host;
    TfrmKARUMDIParent window;
};

// One window per size, made on first use; they go before the application.
std::map<int, std::unique_ptr<Chain>>& Chains() {
    static std::map<int, std::unique_ptr<Chain>> chains;
    return chains;
}

Chain& ChainOf(int objects) {
    std::unique_ptr<Chain>& chain = Chains()[objects];
    if (!chain) chain = std::make_unique<Chain>(objects);
    return *chain;
}

void OpenView(benchmark::State& state, std::int32_t kind, TOMEDObject* (*subject)(TOMEManager&) = nullptr) {
    Chain& chain = ChainOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TOMEDObject* shown = subject != nullptr ? subject(chain.window.Manager()) : nullptr;
        TfrmKARUMDIChild* view = chain.window.OpenView(kind, shown);
        if (view == nullptr) state.SkipWithError("the view did not open");
        QApplication::processEvents();
        state.PauseTiming();
        chain.window.CloseAllViews();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenObjectInformationView(benchmark::State& state) { OpenView(state, view_kind::ObjectInformation); }
void BM_OpenRunLibraryView(benchmark::State& state) { OpenView(state, view_kind::RunLibrary); }
void BM_OpenLinksView(benchmark::State& state) { OpenView(state, view_kind::Links); }
// Each opening after the first reads the arrangement the first one stored.
void BM_OpenSystemView(benchmark::State& state) {
    OpenView(state, view_kind::System, [](TOMEManager& manager) { return manager.GetGlobalObject(); });
}

// Scrolling the diagram of the global object by a page, to the right and
// back, until both pages have been painted.
void BM_ScrollSystemView(benchmark::State& state) {
    Chain& chain = ChainOf(static_cast<int>(state.range(0)));
    auto* view = static_cast<TfrmSystemView*>(
        chain.window.OpenView(view_kind::System, chain.window.Manager().GetGlobalObject()));
    QApplication::processEvents();
    QScrollBar& bar = *view->Canvas().horizontalScrollBar();
    for (auto _ : state) {
        bar.setValue(bar.value() + bar.pageStep());
        QApplication::processEvents();
        bar.setValue(bar.value() - bar.pageStep());
        QApplication::processEvents();
    }
    chain.window.CloseAllViews();
    QApplication::processEvents();
}

// A tree view over a standard item model of one row per object, shown.
void BM_OpenPlainTree(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QStandardItemModel model;
        for (int i = 0; i < objects; ++i) model.appendRow(new QStandardItem(QStringLiteral("Bucket %1").arg(i)));
        QTreeView tree;
        tree.setModel(&model);
        tree.resize(1000, 700);
        tree.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_OpenObjectInformationView)->Apply(Sizes);
BENCHMARK(BM_OpenRunLibraryView)->Apply(Sizes);
BENCHMARK(BM_OpenLinksView)->Apply(Sizes);
BENCHMARK(BM_OpenSystemView)->Apply(Sizes);
BENCHMARK(BM_ScrollSystemView)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlainTree)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Chains().clear();
    return 0;
}
