// Saving and loading a project with 100 MB of element storage, beside gzip -6
// compressing the same data stream (the zip member is deflated at level 6,
// so gzip is the natural yardstick).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/host_services.h"
#include "model/value.h"
#include "project/manager.h"

namespace {

namespace fs = std::filesystem;
using namespace dorirav;

constexpr int kSide = 1250;       // 1250 x 1250 doubles = 12.5 MB per value
constexpr int kObjects = 8;       // 8 values: 100 MB of elements

// The folder is created once under the system temp directory, and every benchmark here uses the
// same path.
fs::path Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "dorirav-bench-project";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// A project of terrain-like surfaces: smooth, as modelled rasters are.
TOMEManager& BigProject() {
    // host is a static declared before manager, so it exists for as long as the manager built on
    // it.
    static SilentHost host;
    static TOMEManager manager(host);
    // The lambda runs once. Because the template's defaults are a kSide-square double matrix, each
    // new object's first instance already has room for the writes below.
    static const bool built = [] {
        manager.NewProject((Folder() / "big.zud").string());
        auto* terrain = new TOMEClass();
        terrain->SetName("Terrain");
        manager.AddClass(terrain);
        auto* height = new TOMEDataTemp();
        height->SetClass(terrain);
        height->SetName("Height");
        height->SetPrecision(VP_DOUBLE);
        height->SetDefaultValueType(VF_MATRIX);
        height->SetDefaultWidth(kSide);
        height->SetDefaultHeight(kSide);
        manager.AddDataTemp(height);
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new TOMEDObject();
            object->SetClass(terrain);
            object->SetName("Tile " + std::to_string(i));
            manager.AddDObject(object);
            TOMEValue* value = object->DataInstances.ItemAt(0)->Value;
            double* elements = value->ElementsAs<double>();
            for (int x = 0; x < kSide; ++x)
                for (int y = 0; y < kSide; ++y)
                    elements[x * kSide + y] = 100 + 20 * std::sin(x * 0.01 + i) * std::cos(y * 0.013) + (x ^ y) % 7 * 0.1;
        }
        return true;
    }();
    (void)built;
    return manager;
}

void BM_SaveProject(benchmark::State& state) {
    TOMEManager& manager = BigProject();
    for (auto _ : state) {
        // A failed save only marks the run with an error; the loop still finishes its iterations.
        if (manager.SaveProject() != 0) state.SkipWithError("save failed");
    }
    // 8 values x 1250 x 1250 doubles x 8 bytes / 1e6 = 100 MB.
    state.counters["MB"] = static_cast<double>(kObjects) * kSide * kSide * 8 / 1e6;
}

void BM_LoadProject(benchmark::State& state) {
    TOMEManager& manager = BigProject();
    // Saving once before timing makes sure the file exists on disk. A separate reader manager
    // loads it, so the built project is never disturbed.
    manager.SaveProject();
    static SilentHost host;
    TOMEManager reader(host);
    const std::string path = (Folder() / "big.zud").string();
    for (auto _ : state) {
        if (reader.OpenProject(path) != 0) state.SkipWithError("load failed");
        // Closing is untimed, so every timed round opens into an empty reader.
        state.PauseTiming();
        reader.CloseProject();
        state.ResumeTiming();
    }
}

void BM_Gzip6SameStream(benchmark::State& state) {
    const fs::path stream = Folder() / "stream.bin";
    {
        std::ofstream out(stream, std::ios::binary);
        // The stream is written to disk once, before timing. The gzip figure then includes
        // starting the gzip process each round.
        out << BigProject().GetFileAccess().WriteDataStream();
    }
    const std::string command = "gzip -6 -c '" + stream.string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("gzip failed");
    }
    // streamMB lets the stream size be set beside the 100 MB of raw elements.
    state.counters["streamMB"] = static_cast<double>(fs::file_size(stream)) / 1e6;
}

void BM_WriteDataStreamOnly(benchmark::State& state) {
    TOMEManager& manager = BigProject();
    // Set beside BM_SaveProject, this separates building the stream from the rest of the save.
    for (auto _ : state) benchmark::DoNotOptimize(manager.GetFileAccess().WriteDataStream());
}

// A fixed three iterations, since each round moves about 100 MB.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Gzip6SameStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteDataStreamOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
