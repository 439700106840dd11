// Library entries over large matrices, each beside a plain loop doing the
// same work on bare arrays.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "model/value.h"
#include "runtime/library_grid.h"
#include "runtime/library_operators.h"

namespace dorirav {
namespace {

// 2000 x 2000 gives 4,000,000 cells per grid, which is why these runs report milliseconds.
constexpr int kGridSide = 2000;
// The same -9999 is exact in float and double, so the plain loop and GridSum skip the same cells.
constexpr float kNoData = -9999;
constexpr int kMatrixSide = 300;

// A side x side matrix with every seventh cell holding the no-data marker.
std::unique_ptr<TOMEValue> GridWithGaps(ValuePrecType precision, int side, float offset) {
    // Holds the marker at every i divisible by 7. Elsewhere it holds (i % 1000) * 0.5 + offset,
    // e.g. i = 9 gives 4.5 + offset, at most 499.5 + offset, so no real value can equal the
    // marker.
    auto grid = std::make_unique<TOMEValue>(side, precision, VF_MATRIX, side);
    for (std::size_t i = 0; i < static_cast<std::size_t>(side) * side; ++i)
        grid->StoreElementAt(i, i % 7 == 0 ? kNoData : static_cast<float>(i % 1000) * 0.5f + offset);
    return grid;
}

void PlainGridSum(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(kGridSide) * kGridSide;
    std::vector<float> a(count), b(count), res(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // These are the same values GridWithGaps makes with offsets 0 and 1, so both benchmarks
        // sum identical data.
        a[i] = i % 7 == 0 ? kNoData : static_cast<float>(i % 1000) * 0.5f;
        b[i] = i % 7 == 0 ? kNoData : static_cast<float>(i % 1000) * 0.5f + 1;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            if (a[i] != kNoData && b[i] != kNoData) res[i] = a[i] + b[i];
        benchmark::DoNotOptimize(res.data());
        // ClobberMemory makes the stores into res count as observable, so the loop is not removed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainGridSum)->Unit(benchmark::kMillisecond);

void LibraryGridSum(benchmark::State& state) {
    auto a = GridWithGaps(VP_SINGLE, kGridSide, 0);
    auto b = GridWithGaps(VP_SINGLE, kGridSide, 1);
    auto noData = std::make_unique<TOMEValue>(1, VP_DOUBLE, VF_SCALAR, 1);
    // The marker is handed to GridSum as a double scalar value, not as a bare number.
    noData->StoreElementAt(0, kNoData);
    auto res = std::make_unique<TOMEValue>();
    for (auto _ : state) {
        library::GridSum(res.get(), a.get(), b.get(), noData.get());
        benchmark::DoNotOptimize(res->Data());
    }
}
BENCHMARK(LibraryGridSum)->Unit(benchmark::kMillisecond);

void PlainMatrixProduct(benchmark::State& state) {
    const std::size_t n = kMatrixSide;
    std::vector<double> a(n * n), b(n * n), res(n * n);
    for (std::size_t i = 0; i < n * n; ++i) {
        a[i] = static_cast<double>(i % 13);
        b[i] = static_cast<double>(i % 11);
    }
    for (auto _ : state) {
        // Column-major like the values: element (x, y) at n * x + y.
        for (std::size_t x = 0; x < n; ++x)
            for (std::size_t y = 0; y < n; ++y) {
                double sum = 0;
                // Result (x, y) sums a at (k, y) times b at (x, k), each read at n * first index +
                // second.
                for (std::size_t k = 0; k < n; ++k) sum += a[n * k + y] * b[n * x + k];
                res[n * x + y] = sum;
            }
        benchmark::DoNotOptimize(res.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainMatrixProduct)->Unit(benchmark::kMillisecond);

void LibraryMatrixProduct(benchmark::State& state) {
    auto a = std::make_unique<TOMEValue>(kMatrixSide, VP_DOUBLE, VF_MATRIX, kMatrixSide);
    auto b = std::make_unique<TOMEValue>(kMatrixSide, VP_DOUBLE, VF_MATRIX, kMatrixSide);
    // Filled with the same i % 13 and i % 11 pattern as the plain version, so both products do the
    // same arithmetic.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kMatrixSide) * kMatrixSide; ++i) {
        a->StoreElementAt(i, static_cast<double>(i % 13));
        b->StoreElementAt(i, static_cast<double>(i % 11));
    }
    // res starts empty, and Mult is left to give it its shape and contents.
    auto res = std::make_unique<TOMEValue>();
    for (auto _ : state) {
        library::Mult(a.get(), b.get(), res.get());
        benchmark::DoNotOptimize(res->Data());
    }
}
BENCHMARK(LibraryMatrixProduct)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorirav
