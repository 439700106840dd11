// The terrain example: a 200 x 200 valley raster, its flow directions and
// its flow accumulation, checked against the documented elevation formula
// and a flow accumulation computed here in another way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "example_fixture.h"

namespace dorirav::testing {
namespace {

constexpr int kSize = 200;
constexpr double kNoData = -9999;
constexpr int kStop = 8;

// A raster indexed from 1, as the model indexes it.
struct Raster {
    std::vector<double> cells = std::vector<double>(kSize * kSize, 0.0);
    double& operator()(int x, int y) { return cells[(y - 1) * kSize + (x - 1)]; }
    double operator()(int x, int y) const { return cells[(y - 1) * kSize + (x - 1)]; }
};

bool Inside(int x, int y) { return x >= 1 && x <= kSize && y >= 1 && y <= kSize; }

// The elevation formula the example documents.
Raster DocumentedElevation() {
    const double centre = kSize / 2.0;
    const double radius = centre - 5;
    Raster elevation;
    for (int y = 1; y <= kSize; ++y)
        for (int x = 1; x <= kSize; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            elevation(x, y) = dx * dx + dy * dy <= radius * radius
                                  ? 500 - 2 * y + 0.8 * std::abs(dx) + 0.3 * std::sin(x / 7.0) * std::cos(y / 5.0)
                                  : kNoData;
        }
    return elevation;
}

// The neighbour offsets of the direction codes 0 to 7 (y grows downwards).
constexpr std::array<int, 8> kDx = {1, 1, 1, 0, -1, -1, -1, 0};
constexpr std::array<int, 8> kDy = {-1, 0, 1, 1, 1, 0, -1, -1};

// Steepest descent towards a valley neighbour; the first code wins a tie.
Raster SteepestDescent(const Raster& elevation) {
    Raster directions;
    for (int y = 1; y <= kSize; ++y)
        for (int x = 1; x <= kSize; ++x) {
            int best = kStop;
            double steepest = 0;
            for (int code = 0; code < 8 && elevation(x, y) != kNoData; ++code) {
                const int tx = x + kDx[code];
                const int ty = y + kDy[code];
                if (!Inside(tx, ty) || elevation(tx, ty) == kNoData) continue;
                const double distance = kDx[code] != 0 && kDy[code] != 0 ? std::sqrt(2.0) : 1.0;
                const double drop = (elevation(x, y) - elevation(tx, ty)) / distance;
                if (drop > steepest) {
                    steepest = drop;
                    best = code;
                }
            }
            directions(x, y) = best;
        }
    return directions;
}

// One unit of runoff per valley cell, passed on from the highest cell to the
// lowest: every cell has received all its upstream water before it passes
// its total on.
Raster AccumulateFromTheTop(const Raster& elevation, const Raster& directions) {
    std::vector<int> order(kSize * kSize);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return elevation.cells[a] > elevation.cells[b]; });
    Raster accumulation;
    for (const int index : order) {
        if (elevation.cells[index] == kNoData) continue;
        const int x = index % kSize + 1;
        const int y = index / kSize + 1;
        accumulation(x, y) += 1;
        const int code = static_cast<int>(directions(x, y));
        if (code != kStop) accumulation(x + kDx[code], y + kDy[code]) += accumulation(x, y);
    }
    return accumulation;
}

Raster FromValue(const TOMEValue& value) {
    Raster raster;
    EXPECT_EQ(value.Width(), kSize);
    EXPECT_EQ(value.Height(), kSize);
    if (value.Width() != kSize || value.Height() != kSize) return raster;
    for (int y = 1; y <= kSize; ++y)
        for (int x = 1; x <= kSize; ++x) raster(x, y) = value.GetElement(x, y);
    return raster;
}

class TerrainExample : public ExampleFixture {};

TEST_F(TerrainExample, RoutesFlowAsAnIndependentAccumulationDoes) {
    ASSERT_NO_FATAL_FAILURE(ImportCompileAndRun("terrain"));
    const Raster expectedElevation = DocumentedElevation();
    const Raster expectedDirections = SteepestDescent(expectedElevation);
    const Raster expectedAccumulation = AccumulateFromTheTop(expectedElevation, expectedDirections);

    const Raster elevation = FromValue(SavedOnce("Valley", "Elevation"));
    const Raster directions = FromValue(SavedOnce("Valley", "FlowDirection"));
    const Raster accumulation = FromValue(SavedOnce("Valley", "Accumulation"));
    int mismatches = 0;
    for (int y = 1; y <= kSize && mismatches < 10; ++y)
        for (int x = 1; x <= kSize && mismatches < 10; ++x) {
            const bool same = std::abs(elevation(x, y) - expectedElevation(x, y)) < 1e-9 &&
                              directions(x, y) == expectedDirections(x, y) &&
                              accumulation(x, y) == expectedAccumulation(x, y);
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "cell (" << x << ", " << y << "): elevation " << elevation(x, y) << " / "
                              << expectedElevation(x, y) << ", direction " << directions(x, y) << " / "
                              << expectedDirections(x, y) << ", accumulation " << accumulation(x, y) << " / "
                              << expectedAccumulation(x, y);
            }
        }

    // All the valley drains to its lowest floor cell, in column 100 on the
    // circle's rim.
    const auto valleyCells = std::count_if(expectedElevation.cells.begin(), expectedElevation.cells.end(),
                                           [](double z) { return z != kNoData; });
    EXPECT_EQ(SavedOnce("Valley", "OutletFlow").GetScalar(), static_cast<double>(valleyCells));
    EXPECT_EQ(SavedOnce("Valley", "OutletX").GetScalar(), 100);
    EXPECT_EQ(SavedOnce("Valley", "OutletY").GetScalar(), 195);
}

}  // namespace
}  // namespace dorirav::testing
