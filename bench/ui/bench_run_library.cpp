// Opening the run library view on a large library: 200 runs of 50 saved
// values each, five objects with ten values apiece. The baseline opens the
// same view and then builds and expands every node, as a tree made up front
// would have to.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>
#include <memory>

#include "model/host_services.h"
#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/runs/run_library_model.h"
#include "ui/runs/run_library_view.h"
#include "ui/runs/run_views.h"

namespace dorirav {
namespace {

// The library holds kRuns × kObjects × kValuesPerObject saved values: 200 × 5 × 10 = 10,000, the
// figure reported as the saved_values counter.
constexpr int kRuns = 200;
constexpr int kObjects = 5;
constexpr int kValuesPerObject = 10;

// Makes one application on first call and never deletes it; the offscreen platform is set before
// it is built, and argc and argv are static because the application keeps referring to them for
// its whole life.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_run_library";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

class LargeLibrary {
public:
    // Builds the project untimed: one class with a single template, five objects under the global
    // object whose first data instance is kept, then for every run one saved result per kept
    // instance and step, each owning a one-element double value.
    LargeLibrary() : window_(host_) {
        RegisterRunViews(window_);
        window_.NewProjectFile(QDir(folder_.path()).filePath(QStringLiteral("library.zud")));
        window_.CloseAllViews();
        TOMEManager& manager = window_.Manager();
        auto* tank = new TOMEClass();
        tank->SetName("Tank");
        manager.AddClass(tank);
        auto* level = new TOMEDataTemp();
        level->SetClass(tank);
        level->SetName("Level");
        manager.AddDataTemp(level);
        std::vector<TOMEDataInst*> data;
        for (int number = 1; number <= kObjects; ++number) {
            auto* object = new TOMEDObject();
            object->SetClass(tank);
            object->SetName("T" + std::to_string(number));
            manager.AddDObject(object);
            object->SetParent(manager.GetGlobalObject());
            data.push_back(object->DataInstances.ItemAt(0));
        }
        for (int runNumber = 1; runNumber <= kRuns; ++runNumber) {
            auto* run = new TOMEParseLib();
            run->SetName("Run " + std::to_string(runNumber));
            manager.AddParseLib(run);
            for (TOMEDataInst* instance : data)
                for (int step = 1; step <= kValuesPerObject; ++step) {
                    auto* saved = new TOMEParseRes();
                    saved->SetRun(run);
                    saved->SetRunStep(step);
                    saved->SetParentData(instance);
                    manager.AddParseRes(saved);
                    auto* value = new TOMEValue(1, VP_DOUBLE, VF_SCALAR, 1);
                    value->SetParent(saved);
                    manager.AddValue(value);
                }
        }
        window_.resize(1000, 700);
        window_.show();
    }

    // Events are processed before returning, so the view is laid out and painted inside the timed
    // part; qobject_cast gives null if the opened view is some other kind.
    TfrmRunLibraryView* Open() {
        auto* view = qobject_cast<TfrmRunLibraryView*>(window_.OpenView(view_kind::RunLibrary));
        QApplication::processEvents();
        return view;
    }
    // The view is closed and deleted here rather than left to the window, and pending events are
    // drained so the next opening starts with none queued.
    void Close(TfrmRunLibraryView* view) {
        view->close();
        delete view;
        QApplication::processEvents();
    }

private:
    // The application comes before any window.
    QApplication& application_ = Application();
    QTemporaryDir folder_;
    SilentHost host_;
    TfrmKARUMDIParent window_;
};

void BM_OpenRunLibrary(benchmark::State& state) {
    LargeLibrary library;
    // The library is built once per argument, outside the timing loop; only opening, and with
    // argument 1 the loading and expanding too, is timed.
    const bool everything = state.range(0) == 1;
    for (auto _ : state) {
        TfrmRunLibraryView* view = library.Open();
        if (everything) {
            TRunLibraryModel& model = *view->Model();
            const QModelIndex root = model.RootIndex();
            // Loads every row directly under the root, the 200 runs, before expandAll, then
            // processes events so the fully expanded tree is laid out within the timed part.
            for (int row = 0; row < model.rowCount(root); ++row) model.Load(model.index(row, 0, root));
            view->Tree()->expandAll();
            QApplication::processEvents();
        }
        state.PauseTiming();
        library.Close(view);
        state.ResumeTiming();
    }
    state.counters["saved_values"] = kRuns * kObjects * kValuesPerObject;
}
// 0: as the view opens; 1: the baseline with every node built and expanded.
BENCHMARK(BM_OpenRunLibrary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace dorirav
