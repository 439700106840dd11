// Reading a 4000 x 4000 single-precision GeoTIFF into a matrix value and
// writing it back out, against gdal_translate copying the same file in the
// same run.
#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "project/raster_exchange.h"

namespace {

constexpr int kSize = 4000;

// The benchmark's files, removed when the program ends.
struct ScratchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("dorirav-bench-raster-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& Scratch() {
    static const ScratchFolder folder;
    return folder.path;
}

// The source raster, made once: a smooth surface with a no-data corner,
// placed in UTM zone 33 north.
const std::string& SourceRaster() {
    static const std::string path = [] {
        const std::string file = (Scratch() / "dem.tif").string();
        GDALAllRegister();
        GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(file.c_str(), kSize, kSize,
                                                                                      1, GDT_Float32, nullptr);
        double transform[6] = {500000, 25, 0, 4100000, 0, -25};
        dataset->SetGeoTransform(transform);
        OGRSpatialReference crs;
        crs.importFromEPSG(32633);
        dataset->SetSpatialRef(&crs);
        GDALRasterBand* band = dataset->GetRasterBand(1);
        band->SetNoDataValue(-9999);
        std::vector<float> row(kSize);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                row[static_cast<std::size_t>(x)] =
                    x + y < 200 ? -9999.0f : static_cast<float>(500 - 0.1 * y + 0.3 * std::sin(x / 7.0));
            if (band->RasterIO(GF_Write, 0, y, kSize, 1, row.data(), kSize, 1, GDT_Float32, 0, 0, nullptr) !=
                CE_None)
                return std::string();
        }
        GDALClose(dataset);
        return file;
    }();
    return path;
}

std::string OutputPath(const char* name) {
    return (Scratch() / name).string();
}

void BM_ImportRaster(benchmark::State& state) {
    const std::string& source = SourceRaster();
    for (auto _ : state) {
        dorirav::RasterImport imported = dorirav::ReadRaster(source, {});
        if (!imported.value) {
            state.SkipWithError(imported.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(imported.value->Data());
    }
}
BENCHMARK(BM_ImportRaster)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportRaster(benchmark::State& state) {
    const dorirav::RasterImport imported = dorirav::ReadRaster(SourceRaster(), {});
    if (!imported.value) {
        state.SkipWithError(imported.error.c_str());
        return;
    }
    const std::string out = OutputPath("exported.tif");
    for (auto _ : state)
        dorirav::WriteRaster(*imported.value, &*imported.georeference, dorirav::RasterFormat::GeoTiff, out);
}
BENCHMARK(BM_ExportRaster)->Unit(benchmark::kMillisecond)->Iterations(5);

// Import and export together: what the goal compares with gdal_translate.
void BM_ImportAndExportRaster(benchmark::State& state) {
    const std::string& source = SourceRaster();
    const std::string out = OutputPath("round-trip.tif");
    for (auto _ : state) {
        const dorirav::RasterImport imported = dorirav::ReadRaster(source, {});
        if (!imported.value) {
            state.SkipWithError(imported.error.c_str());
            return;
        }
        dorirav::WriteRaster(*imported.value, &*imported.georeference, dorirav::RasterFormat::GeoTiff, out);
    }
}
BENCHMARK(BM_ImportAndExportRaster)->Unit(benchmark::kMillisecond)->Iterations(5);

double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The baseline: GDAL's own copy of the same file, as a person would run it.
// Its processor time is its own process's, reported as ChildCPU (ms per
// copy) to set beside the CPU column of the others on a busy machine.
void BM_GdalTranslate(benchmark::State& state) {
    const std::string command = "gdal_translate -q '" + SourceRaster() + "' '" + OutputPath("translated.tif") + "'";
    const double before = ChildrenCpuSeconds();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gdal_translate is not available");
            return;
        }
    }
    state.counters["ChildCPU_ms"] =
        (ChildrenCpuSeconds() - before) * 1000 / static_cast<double>(std::max<benchmark::IterationCount>(
                                                     state.iterations(), 1));
}
BENCHMARK(BM_GdalTranslate)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
