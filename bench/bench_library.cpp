// The run-time library's hot paths beside the plain C++ they stand for.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/value.h"
#include "runtime/library_operators.h"

namespace {

using namespace dorirav;

// Builds a double-precision scalar holding v on the heap, so the library calls below can take its
// raw pointer through get().
std::unique_ptr<TOMEValue> DoubleScalar(double v) {
    auto value = std::make_unique<TOMEValue>(1, VP_DOUBLE, VF_SCALAR, 1);
    value->StoreElementAt(0, v);
    return value;
}

void PlainAdd(benchmark::State& state) {
    double a = 1.5;
    double b = 2.25;
    for (auto _ : state) {
        // Passing the inputs through DoNotOptimize every round stops the compiler from folding a +
        // b into a constant, so the addition really runs.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        double res = a + b;
        benchmark::DoNotOptimize(res);
    }
}
BENCHMARK(PlainAdd);

void LibraryAddScalars(benchmark::State& state) {
    auto a = DoubleScalar(1.5);
    auto b = DoubleScalar(2.25);
    auto res = DoubleScalar(0);
    for (auto _ : state) {
        // The same three values are passed every round, so building them stays outside the timed
        // loop.
        library::Add(a.get(), b.get(), res.get());
        benchmark::DoNotOptimize(res->Data());
    }
}
BENCHMARK(LibraryAddScalars);

constexpr int kSide = 100;

void PlainElementRead(benchmark::State& state) {
    std::vector<double> matrix(kSide * kSide, 1.0);
    int x = 37;
    int y = 42;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        // Indices are one-based and laid out as kSide * (x - 1) + (y - 1), so (37, 42) reads slot
        // 100 * 36 + 41 = 3641.
        double element = matrix[static_cast<std::size_t>(kSide * (x - 1) + (y - 1))];
        benchmark::DoNotOptimize(element);
    }
}
BENCHMARK(PlainElementRead);

void LibraryArray2IndexRead(benchmark::State& state) {
    TOMEValue matrix(kSide, VP_DOUBLE, VF_MATRIX, kSide);
    // The indices are double scalars, the form the library receives them in, unlike the plain ints
    // above.
    auto x = DoubleScalar(37);
    auto y = DoubleScalar(42);
    auto element = DoubleScalar(0);
    for (auto _ : state) {
        library::Array2Index(element.get(), &matrix, x.get(), y.get(), library::kReadElement);
        benchmark::DoNotOptimize(element->Data());
    }
}
BENCHMARK(LibraryArray2IndexRead);

void PlainMatrixAdd(benchmark::State& state) {
    std::vector<double> a(kSide * kSide, 1.5);
    std::vector<double> b(kSide * kSide, 2.5);
    std::vector<double> res(kSide * kSide);
    for (auto _ : state) {
        for (std::size_t i = 0; i < res.size(); ++i) res[i] = a[i] + b[i];
        benchmark::DoNotOptimize(res.data());
    }
}
BENCHMARK(PlainMatrixAdd);

void LibraryAddMatrices(benchmark::State& state) {
    TOMEValue a(kSide, VP_DOUBLE, VF_MATRIX, kSide);
    TOMEValue b(kSide, VP_DOUBLE, VF_MATRIX, kSide);
    // Unlike a and b, res starts default-constructed, so whatever Add does to give it a shape
    // happens inside the first timed round.
    TOMEValue res;
    for (auto _ : state) {
        library::Add(&a, &b, &res);
        benchmark::DoNotOptimize(res.Data());
    }
}
BENCHMARK(LibraryAddMatrices);

void LibraryTest(benchmark::State& state) {
    auto condition = DoubleScalar(1);
    // The result of Test goes to DoNotOptimize, so the call is not dropped.
    for (auto _ : state) benchmark::DoNotOptimize(library::Test(condition.get()));
}
BENCHMARK(LibraryTest);

}  // namespace
