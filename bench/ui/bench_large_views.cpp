// Opening the views that list every object or link on a generated chain of
// bucket objects (two scalar templates each, one link from each bucket to
// the next) at 10,000, 40,000 and 100,000 objects: the object information
// view, the run library view and the links view, each timed until it has
// been laid out and painted once in a shown window. Beside them, in the same
// run, the baseline their time starts from: a tree view over a standard item
// model holding one plain row per object.
#include <benchmark/benchmark.h>

#include <QApplication>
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

void OpenView(benchmark::State& state, std::int32_t kind) {
    Chain& chain = ChainOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TfrmKARUMDIChild* view = chain.window.OpenView(kind);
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
