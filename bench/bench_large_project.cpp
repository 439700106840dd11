// Project operations on a generated chain of bucket objects (two scalar
// templates each, one link from each bucket to the next) at 10,000, 40,000
// and 100,000 objects: import of the domain text, open, change one value
// and save, export, delete one object with its links, and one run step.
// Each size is imported once, outside the timings of the other operations;
// the import's heap growth per object is reported as bytesPerObject.
// Beside them, in the same run, the baselines their time starts from:
// reading the domain text into the INI reader alone, writing the data
// stream without the deflated archive around it, erasing from bare
// pointer arrays the entries that deleting one object erases from the
// project's lists, reading memory of the project's size line by line
// (a run step reads most of every object's memory several times over),
// and writing only the run marks and values a pass must write, the least
// memory any pass over the project's items touches.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chain_domain.h"
#include "model/host_services.h"
#include "model/project_data.h"
#include "model/tiered_array.h"
#include "model/value.h"
#include "project/domain_file.h"
#include "project/ini_file.h"
#include "project/manager.h"
#include "project/model_compiler.h"
#include "project/run_engine.h"

namespace {

namespace fs = std::filesystem;
using namespace dorirav;

fs::path Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "dorirav-bench-large";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::string ProjectPath(int objects) { return (Folder() / ("chain" + std::to_string(objects) + ".zud")).string(); }

SilentHost& Host() {
    static SilentHost host;
    return host;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// One imported and saved project per size, kept for the other operations.
struct Imported {
    std::unique_ptr<TOMEManager> manager;
    double bytesPerObject = 0;
};

bool ImportInto(TOMEManager& manager, int objects, const std::string& text) {
    return manager.NewProject(ProjectPath(objects)) == 0 && ImportDomainText(manager, domainmode::Domain, text);
}

std::map<int, Imported>& Projects() {
    static std::map<int, Imported> projects;
    return projects;
}

// Imports a size afresh, measuring the heap it takes.
Imported Import(int objects, const std::string& text) {
    Imported imported;
    const std::size_t before = HeapInUse();
    imported.manager = std::make_unique<TOMEManager>(Host());
    if (!ImportInto(*imported.manager, objects, text)) throw std::runtime_error("import failed");
    imported.bytesPerObject = static_cast<double>(HeapInUse() - before) / objects;
    return imported;
}

// The first project of each size is saved and kept for the other operations.
void Keep(int objects, Imported& imported) {
    Imported& kept = Projects()[objects];
    if (kept.manager) return;
    imported.manager->SaveProject();
    kept = std::move(imported);
}

Imported& Project(int objects) {
    Imported fresh;
    if (!Projects()[objects].manager) fresh = Import(objects, chain::DomainText(objects));
    if (fresh.manager) Keep(objects, fresh);
    return Projects()[objects];
}

void BM_Import(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::string text = chain::DomainText(objects);
    for (auto _ : state) {
        Imported imported = Import(objects, text);
        state.PauseTiming();
        Keep(objects, imported);
        imported.manager.reset();
        state.ResumeTiming();
    }
    state.counters["bytesPerObject"] = Projects()[objects].bytesPerObject;
}

void BM_IniReadOnly(benchmark::State& state) {
    const std::string text = chain::DomainText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        IniFile ini;
        ini.Load(text);
        benchmark::DoNotOptimize(ini);
    }
}

void BM_Open(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Project(objects);
    for (auto _ : state) {
        TOMEManager manager(Host());
        if (manager.OpenProject(ProjectPath(objects)) != 0) state.SkipWithError("open failed");
        state.PauseTiming();
        manager.CloseProject();
        state.ResumeTiming();
    }
}

void BM_SetValueAndSave(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    TOMEManager& manager = *Project(objects).manager;
    for (auto _ : state) {
        TOMEDObject* object = manager.GetDObjectByID(objects / 2);
        *object->DataInstances.ItemAt(0)->Value->ElementsAs<double>() += 1;
        manager.SetModified();
        if (manager.SaveProject() != 0) state.SkipWithError("save failed");
    }
}

void BM_WriteDataStreamOnly(benchmark::State& state) {
    TOMEManager& manager = *Project(static_cast<int>(state.range(0))).manager;
    for (auto _ : state) benchmark::DoNotOptimize(manager.GetFileAccess().WriteDataStream());
}

void BM_Export(benchmark::State& state) {
    TOMEManager& manager = *Project(static_cast<int>(state.range(0))).manager;
    for (auto _ : state) benchmark::DoNotOptimize(ExportDomainText(manager, domainmode::Domain, nullptr));
}

// Every manager made installs itself as the one items announce their
// changes to, and one destroyed leaves none. A run is timed with its own
// manager installed, as in the program, so that the notices of its steps
// are counted; at the end of the scope the one before is back.
class ManagerScope {
public:
    ManagerScope() : context_(CurrentContext()), data_(CurrentProjectData()) {}
    explicit ManagerScope(TOMEManager& manager) : ManagerScope() {
        SetCurrentContext(&manager);
        SetCurrentProjectData(&manager.GetFileAccess());
    }
    ~ManagerScope() {
        SetCurrentContext(context_);
        SetCurrentProjectData(data_);
    }
    ManagerScope(const ManagerScope&) = delete;
    ManagerScope& operator=(const ManagerScope&) = delete;

private:
    ProjectContext* context_;
    TOMEProjectData* data_;
};

// Compiles the models of `manager`, then times runs of `steps` steps (the
// period's own when none), each over a run period worked out afresh, with
// `manager` installed.
void TimeRuns(benchmark::State& state, TOMEManager& manager, std::optional<int> steps) {
    const ManagerScope installed(manager);
    for (TOMEModel* model : manager.GetFileAccess().Models) CompileModel(manager, *model, kCompileBatch);
    for (auto _ : state) {
        state.PauseTiming();
        PrepareRunPeriod(manager, std::nullopt, std::nullopt);
        if (steps) manager.GetRunClock().StepCount = *steps;
        state.ResumeTiming();
        if (!manager.GetRunEngine().RunSystem()) state.SkipWithError("run failed");
    }
}

void BM_RunOneStep(benchmark::State& state) {
    TimeRuns(state, *Project(static_cast<int>(state.range(0))).manager, std::nullopt);
}

// A period of kPeriodSteps steps, as a person running a period sees it:
// the initialisation and finalisation passes once, a main pass per step.
// BM_RunOneStep above is the first step alone, run right after the run
// period was worked out, as Start runs it.
constexpr int kPeriodSteps = 10;

void BM_RunPeriod(benchmark::State& state) {
    TimeRuns(state, *Project(static_cast<int>(state.range(0))).manager, kPeriodSteps);
    state.counters["secondsPerStep"] =
        benchmark::Counter(kPeriodSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A step on the saved project as opened from its file, where the items lie
// in memory as loading placed them rather than as the import did. The
// project is opened afresh for each repetition and closed after it.
void BM_RunOneStepOpened(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Project(objects);
    const ManagerScope unchanged;
    TOMEManager manager(Host());
    if (manager.OpenProject(ProjectPath(objects)) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    TimeRuns(state, manager, std::nullopt);
}

// One read per cache line of as many bytes as the import takes per object,
// in memory written once before: how the time of touching a project's
// memory grows with its size on this machine, whatever is done with it.
void BM_ReadProjectSizedMemoryOnly(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const auto bytes = static_cast<std::size_t>(Project(objects).bytesPerObject * objects);
    std::vector<unsigned char> memory(bytes, 1);
    constexpr std::size_t kLine = 64;
    for (auto _ : state) {
        unsigned sum = 0;
        for (std::size_t at = 0; at < bytes; at += kLine) sum += memory[at];
        benchmark::DoNotOptimize(sum);
    }
}

// The least any pass over the project's own items touches: each object's
// run mark, its data instances' run marks and their values, written in
// place with nothing else done (no links, no models, no notices).
void BM_MarkRunFieldsOnly(benchmark::State& state) {
    const TOMEFileAccessClass& project = Project(static_cast<int>(state.range(0))).manager->GetFileAccess();
    int key = 0;
    for (auto _ : state) {
        ++key;
        for (TOMEDObject* object : project.DObjects) {
            object->LastRunID = key;
            for (TOMEDataInst* instance : object->DataInstances) {
                instance->LastRunStep = key;
                if (instance->Value != nullptr && instance->Value->HasData()) *instance->Value->Data() += 1;
            }
        }
    }
}

// Last, since it changes the project: deletes objects from the middle of
// the chain, each with its data and its links. Repetitions go on where the
// one before stopped; enough deletions are timed for the lists' occasional
// renumbering of their positions to show in each repetition.
void BM_DeleteObject(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    TOMEManager& manager = *Project(objects).manager;
    static std::map<int, int> nextID;
    int& id = nextID.try_emplace(objects, objects / 3).first->second;
    for (auto _ : state) {
        TOMEDObject* object = manager.GetDObjectByID(id++);
        if (object == nullptr) state.SkipWithError("no object");
        manager.DeleteDObject(object);
    }
}

// The lists deleting one bucket erases from, as bare arrays of pointers:
// objects and the global object's children (one entry each, one erased),
// data and values (two each, two erased) and links (one each, two erased),
// erased from the same places as BM_DeleteObject. Plain vectors, as the
// lists once were, and the tiered arrays they are now.
void EraseAt(std::vector<void*>& entries, std::size_t at) {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
}

void EraseAt(TieredArray<void*>& entries, std::size_t at) { entries.erase(at); }

template <class Entries>
void EraseFromArrays(benchmark::State& state) {
    const auto objects = static_cast<std::size_t>(state.range(0));
    struct Array {
        std::size_t perObject;
        std::size_t erased;
        std::unique_ptr<Entries> entries = std::make_unique<Entries>();
    };
    std::vector<Array> arrays;
    for (auto [perObject, erased] : {std::pair{1, 1}, {1, 1}, {2, 2}, {2, 2}, {1, 2}}) {
        Array& array = arrays.emplace_back(Array{static_cast<std::size_t>(perObject), static_cast<std::size_t>(erased)});
        for (std::size_t i = 0; i < objects * array.perObject + 1; ++i) array.entries->push_back(&array);
    }
    std::size_t at = objects / 3;
    for (auto _ : state) {
        for (Array& array : arrays)
            for (std::size_t i = 0; i < array.erased; ++i) EraseAt(*array.entries, at * array.perObject);
        benchmark::DoNotOptimize(arrays.data());
        ++at;
    }
}

void BM_EraseFromPointerArraysOnly(benchmark::State& state) { EraseFromArrays<std::vector<void*>>(state); }
void BM_EraseFromTieredArraysOnly(benchmark::State& state) { EraseFromArrays<TieredArray<void*>>(state); }

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Import)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_IniReadOnly)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_Open)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_SetValueAndSave)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_WriteDataStreamOnly)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_Export)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_RunOneStep)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_RunPeriod)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_RunOneStepOpened)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_ReadProjectSizedMemoryOnly)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_MarkRunFieldsOnly)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_DeleteObject)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Iterations(64);
BENCHMARK(BM_EraseFromPointerArraysOnly)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Iterations(64);
BENCHMARK(BM_EraseFromTieredArraysOnly)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Iterations(64);

}  // namespace
