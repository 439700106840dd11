// Model execution overhead: a model of many scalar statements run through the
// model loader (slot binding, executor, library dispatch), against a C++
// driver that calls the same library entries on the same kind of values in
// the same order. The ratio is what running compiled model code costs over
// calling the library directly.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "model/value.h"
#include "project/manager.h"
#include "project/model_compiler.h"
#include "project/run_engine.h"
#include "runtime/library_operators.h"

namespace dorirav {
namespace {

constexpr int kStatements = 1000;

// Statement i alternates between A = B + C and B = A - C: an arithmetic
// entry into a temporary, then an assignment.
std::string StatementsFormula() {
    std::string formula = "function Main() {\r\n";
    for (int statement = 0; statement < kStatements; ++statement)
        formula += statement % 2 == 0 ? "  A = B + C;\r\n" : "  B = A - C;\r\n";
    return formula + "  return 0;\r\n}\r\n";
}

// A project with one object whose model is the statements; A, B and C are
// the object's data values, so that both sides store into project values
// (which announce their changes).
class StatementsProject {
public:
    StatementsProject() : manager_(host_) {
        folder_ = std::filesystem::temp_directory_path() / ("dorirav-bench-overhead-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        if (manager_.NewProject((folder_ / "overhead.zud").string()) != 0) throw std::runtime_error("no project");
        auto* owner = new TOMEClass();
        owner->SetName("Statements");
        manager_.AddClass(owner);
        for (const char* name : {"A", "B", "C"}) {
            auto* dataTemp = new TOMEDataTemp();
            dataTemp->SetClass(owner);
            dataTemp->SetName(name);
            dataTemp->SetPrecision(VP_DOUBLE);
            manager_.AddDataTemp(dataTemp);
        }
        auto* model = new TOMEModel();
        model->SetClass(owner);
        model->SetName("Statements");
        model->SetFormula(StatementsFormula());
        manager_.AddModel(model);
        CompileModel(manager_, *model, kCompileBatch);
        BindSymbolsToTemplates(*model);
        object_ = new TOMEDObject();
        object_->SetClass(owner);
        object_->SetName("Statements");
        manager_.AddDObject(object_);
        object_->SetModel(model);
        for (int i = 0; i < 3; ++i) Value(i).SetScalar(i + 1);
    }
    ~StatementsProject() {
        manager_.CloseProject();
        std::filesystem::remove_all(folder_);
    }

    TOMEManager& Manager() { return manager_; }
    TOMEDObject& Object() { return *object_; }
    TOMEValue& Value(int index) { return *object_->DataInstances.ItemAt(index)->Value; }

private:
    SilentHost host_;
    TOMEManager manager_;
    std::filesystem::path folder_;
    TOMEDObject* object_ = nullptr;
};

void BM_ModelThroughLoader(benchmark::State& state) {
    StatementsProject project;
    RunEngine engine(project.Manager());
    engine.ChooseExecutor(static_cast<ExecutorKind>(state.range(0)));
    // As inside a system run, where each model is decoded once.
    project.Manager().GetRunClock().SetRunning(true);
    for (auto _ : state) {
        if (!engine.RunModel(phase::Main, project.Object(), nullptr)) state.SkipWithError("the model failed");
    }
    state.counters["A"] = project.Value(0).GetScalar();
    state.SetItemsProcessed(state.iterations() * kStatements);
}
// Argument: 0 interpreted, 1 machine code.
BENCHMARK(BM_ModelThroughLoader)->ArgName("native")->Arg(0)->Arg(1);

[[gnu::noinline]] void Drive(TOMEValue& a, TOMEValue& b, TOMEValue& c, TOMEValue& temporary,
                             volatile std::int32_t& line) {
    for (int statement = 0; statement < kStatements; ++statement) {
        line = statement + 2;
        if (statement % 2 == 0) {
            library::Add(&b, &c, &temporary);
            library::Assign(&temporary, &a);
        } else {
            library::Sub(&a, &c, &temporary);
            library::Assign(&temporary, &b);
        }
    }
}

void BM_DirectLibraryCalls(benchmark::State& state) {
    StatementsProject project;
    TOMEValue temporary(1, VP_DOUBLE, VF_SCALAR, 1);
    volatile std::int32_t line = 0;
    for (auto _ : state) Drive(project.Value(0), project.Value(1), project.Value(2), temporary, line);
    state.counters["A"] = project.Value(0).GetScalar();
    state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_DirectLibraryCalls);

}  // namespace
}  // namespace dorirav
