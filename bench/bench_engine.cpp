// Engine benchmarks: a scalar loop model against the same loop in Lua 5.4
// (run as a subprocess, when lua5.4 is installed), a system of many linked
// objects run over many steps, and how long a run keeps the window waiting.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/value.h"
#include "project/manager.h"
#include "project/model_compiler.h"
#include "project/run_engine.h"

namespace dorirav {
namespace {

// A throwaway project in a temporary folder with one class "Node".
class BenchProject {
public:
    explicit BenchProject(HostServices* host = nullptr) : host_(host != nullptr ? *host : silent_), manager_(host_) {
        folder_ = std::filesystem::temp_directory_path() / ("dorirav-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        if (manager_.NewProject((folder_ / "bench.zud").string()) != 0) throw std::runtime_error("no project");
        node_ = new TOMEClass();
        node_->SetName("Node");
        manager_.AddClass(node_);
        for (TOMEModel* delayModel : manager_.GetDelayClass()->Models) Compile(*delayModel);
    }
    ~BenchProject() {
        manager_.CloseProject();
        std::filesystem::remove_all(folder_);
    }

    TOMEManager& Manager() { return manager_; }

    void AddTemplate(const std::string& name, std::uint8_t dataType) {
        auto* dataTemp = new TOMEDataTemp();
        dataTemp->SetClass(node_);
        dataTemp->SetName(name);
        dataTemp->SetDataType(dataType);
        dataTemp->SetPrecision(VP_DOUBLE);
        manager_.AddDataTemp(dataTemp);
    }
    TOMEModel* AddModel(const std::string& formula) {
        auto* model = new TOMEModel();
        model->SetClass(node_);
        model->SetName("Model");
        model->SetFormula(formula);
        manager_.AddModel(model);
        Compile(*model);
        return model;
    }
    TOMEDObject* AddObject(const std::string& name, TOMEModel* model) {
        auto* object = new TOMEDObject();
        object->SetClass(node_);
        object->SetName(name);
        manager_.AddDObject(object);
        object->SetParent(manager_.GetGlobalObject());
        object->SetModel(model);
        return object;
    }
    void Link(TOMEDObject* from, TOMEDObject* to, int percentage) {
        auto* link = new TOMEDataLink();
        link->SetSource(from->DataInstances.ItemAt(1));
        link->SetDestination(to->DataInstances.ItemAt(0));
        link->SetPercentage(percentage);
        if (manager_.AddDataLink(link) != 0) throw std::runtime_error("link refused");
    }

private:
    void Compile(TOMEModel& model) {
        CompileModel(manager_, model, kCompileBatch);
        if (!model.IsCompiled()) throw std::runtime_error("model does not compile: " + model.Name);
        std::vector<AutoLinkItem> items = AutoLinkItems(model);
        for (AutoLinkItem& item : items) item.checked = true;
        AcceptAutoLink(manager_, model, items);
    }

    SilentHost silent_;
    HostServices& host_;
    TOMEManager manager_;
    std::filesystem::path folder_;
    TOMEClass* node_ = nullptr;
};

constexpr int kLoopIterations = 30000000;

const char* const kScalarLoop =
    "function Main() {\r\n"
    "  i = 0;\r\n"
    "  s = 0;\r\n"
    "  while (i < 30000000) {\r\n"
    "    s = s + 3;\r\n"
    "    if (s > 1000) {\r\n"
    "      s = s - 1000;\r\n"
    "    }\r\n"
    "    i = i + 1;\r\n"
    "  }\r\n"
    "  Total = s;\r\n"
    "  return 0;\r\n"
    "}\r\n";

void BM_ScalarLoopModel(benchmark::State& state) {
    BenchProject project;
    project.AddTemplate("Total", datatype::Output);
    TOMEDObject* object = project.AddObject("Loop", project.AddModel(kScalarLoop));
    RunEngine engine(project.Manager());
    engine.ChooseExecutor(static_cast<ExecutorKind>(state.range(0)));
    // As inside a system run, where each model is decoded once.
    project.Manager().GetRunClock().SetRunning(true);
    for (auto _ : state) {
        if (!engine.RunModel(phase::Main, *object, nullptr)) state.SkipWithError("the model failed");
    }
    state.counters["Total"] = object->DataInstances.ItemAt(0)->Value->GetScalar();
    state.SetItemsProcessed(state.iterations() * kLoopIterations);
}
// Argument: 0 interpreted, 1 machine code.
BENCHMARK(BM_ScalarLoopModel)->ArgName("native")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same loop in Lua 5.4; the time includes starting the interpreter.
void BM_ScalarLoopLua(benchmark::State& state) {
    const std::filesystem::path script = std::filesystem::path(DORIRAV_BENCH_DIR) / "lua_loop.lua";
    const std::string command = "lua5.4 '" + script.string() + "' 2>/dev/null";
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        char output[64] = {};
        const bool read = pipe != nullptr && std::fgets(output, sizeof output, pipe) != nullptr;
        const int status = pipe != nullptr ? ::pclose(pipe) : -1;
        if (!read || status != 0) {
            state.SkipWithError("lua5.4 is not available");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoopIterations);
}
BENCHMARK(BM_ScalarLoopLua)->Unit(benchmark::kMillisecond)->Iterations(3);

// Objects in a chain, each also fed by the object seven places before it,
// run over 100 steps; the rate counts object-steps.
void BM_EngineScale(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    constexpr int kSteps = 100;
    BenchProject project;
    project.AddTemplate("In", datatype::Input);
    project.AddTemplate("Out", datatype::Output);
    TOMEModel* model = project.AddModel(
        "function Main() {\r\n  Out = In * 0.5 + 1;\r\n  if (Out > 100) {\r\n    Out = 100;\r\n  }\r\n"
        "  return 0;\r\n}\r\n");
    std::vector<TOMEDObject*> nodes;
    for (int i = 0; i < objects; ++i) {
        nodes.push_back(project.AddObject("N" + std::to_string(i), model));
        if (i >= 1) project.Link(nodes[static_cast<std::size_t>(i - 1)], nodes.back(), 100);
        if (i >= 7) project.Link(nodes[static_cast<std::size_t>(i - 7)], nodes.back(), 50);
    }
    TOMEManager& manager = project.Manager();
    RunEngine engine(manager);
    engine.ChooseExecutor(static_cast<ExecutorKind>(state.range(1)));
    for (auto _ : state) {
        PrepareRunPeriod(manager, std::nullopt, std::nullopt);
        manager.GetRunClock().StepCount = kSteps;
        if (!engine.RunSystem()) state.SkipWithError("the run failed");
    }
    const double objectSteps = static_cast<double>(state.iterations()) * objects * kSteps;
    // Seconds per object-step ("1.3u" reads 1.3 microseconds).
    state.counters["per_object_step"] =
        benchmark::Counter(objectSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: objects; 0 interpreted, 1 machine code.
BENCHMARK(BM_EngineScale)
    ->ArgNames({"objects", "native"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Host services that only time the window's turns: the longest stretch the
// run kept the window waiting is how late Pause, Stop or a progress update
// could answer at worst.
class TurnTimingHost final : public HostServices {
public:
    MessageAnswer ShowMessage(MessageKind, const std::string&, MessageButtons, const std::string&) override {
        return MessageAnswer::Cancel;
    }
    std::optional<std::string> AskText(const std::string&, const std::string&, const std::string&, bool) override {
        return std::nullopt;
    }
    void BeginProgress(const std::string&, int) override {}
    void SetProgress(int) override {}
    void ShowStatus(const std::string&) override {}
    void EndProgress() override {}
    void SetBusy(bool) override {}
    void ProcessEvents() override {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++turns_;
    }

    void Start() {
        last_ = std::chrono::steady_clock::now();
        longest_ = {};
        turns_ = 0;
    }
    // Up to now, so that the stretch after the last turn counts too.
    double LongestMilliseconds() {
        ProcessEvents();
        return std::chrono::duration<double, std::milli>(longest_).count();
    }
    long Turns() const { return turns_; }

private:
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
    long turns_ = 0;
};

// 10,000 objects whose model does a little work (100 lines of arithmetic)
// run over 3 steps. Argument 0: the engine's default event interval; argument 1
// the baseline, where the window gets its turn only between steps.
void BM_RunAnswerTime(benchmark::State& state) {
    constexpr int kObjects = 10000;
    constexpr int kSteps = 3;
    TurnTimingHost host;
    BenchProject project(&host);
    project.AddTemplate("In", datatype::Input);
    project.AddTemplate("Out", datatype::Output);
    // Straight-line code: without condition tests the model itself never
    // lets the window's events through.
    std::string formula = "function Main() {\r\n  s = In;\r\n";
    for (int line = 0; line < 100; ++line) formula += "  s = s * 0.5 + " + std::to_string(line) + ";\r\n";
    TOMEModel* model = project.AddModel(formula + "  Out = s;\r\n  return 0;\r\n}\r\n");
    for (int i = 0; i < kObjects; ++i) project.AddObject("N" + std::to_string(i), model);
    TOMEManager& manager = project.Manager();
    RunEngine engine(manager);
    if (state.range(0) == 1) engine.SetEventInterval(RunEngine::Duration::max());
    double longest = 0;
    for (auto _ : state) {
        PrepareRunPeriod(manager, std::nullopt, std::nullopt);
        manager.GetRunClock().StepCount = kSteps;
        host.Start();
        if (!engine.RunSystem()) state.SkipWithError("the run failed");
        longest = std::max(longest, host.LongestMilliseconds());
    }
    state.counters["longest_wait_ms"] = longest;
    state.counters["turns"] = static_cast<double>(host.Turns());
}
BENCHMARK(BM_RunAnswerTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace dorirav
