// The catchment example: a year of daily rain through three soil stores and
// two river reaches, checked against a plain re-computation of the same
// water balance.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "example_fixture.h"
#include "model/calendar.h"
#include "model/temporal.h"

namespace dorirav::testing {
namespace {

// The month lengths below add up to this, with February at 28 days.
constexpr int kDays = 365;

// The rule the example's comment gives for its rainfall, in mm per day.
std::vector<double> DocumentedRainfall() {
    constexpr std::array<int, 12> kWetPercent = {55, 50, 45, 40, 30, 25, 20, 20, 30, 40, 50, 55};
    constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::uint64_t seed = 20010101;
    // A linear congruential generator modulo 2^31 from a fixed seed; each draw returns the state
    // divided by 65536, dropping its low 16 bits.
    auto draw = [&seed] {
        seed = (seed * 1103515245 + 12345) % 2147483648u;
        return seed / 65536;
    };
    std::vector<double> rain;
    for (int month = 0; month < 12; ++month)
        for (int day = 0; day < kMonthDays[month]; ++day) {
            // Three draws are taken every day, wet or dry, so each day always uses the same
            // positions of the sequence.
            const bool wet = draw() % 100 < static_cast<std::uint64_t>(kWetPercent[month]);
            const std::uint64_t a = draw() % 150;
            const std::uint64_t b = draw() % 150;
            // Integer division then division by 10 gives tenths of a mm: a = b = 149 gives
            // 149·149/75 = 296, so 29.6 mm at most.
            rain.push_back(wet ? static_cast<double>(a * b / 75) / 10 : 0.0);
        }
    return rain;
}

struct Bucket {
    double area;       // km2
    double drainRate;  // per day
    double storage;    // mm
    // Fills with the day's rain, drains; the runoff in m3/s.
    double Day(double rain) {
        storage += rain;
        const double drained = storage * drainRate;
        storage -= drained;
        return drained * area * 1000 / 86400;
    }
};

struct Reach {
    double release;
    double storage;
    // The reach releases a fixed fraction of its storage after the day's inflow is added, keeping
    // the inflow's units.
    double Day(double inflow) {
        storage += inflow;
        const double outflow = storage * release;
        storage -= outflow;
        return outflow;
    }
};

// Every day's flows of the example, computed without the program.
struct Flows {
    std::vector<double> upper, middle, lower, gorge, outlet;
};

Flows Simulate(const std::vector<double>& rain) {
    Bucket upper{120, 0.04, 60};
    Bucket middle{85, 0.07, 40};
    Bucket lower{45, 0.12, 20};
    Reach gorge{0.5, 10};
    Reach outlet{0.7, 5};
    Flows flows;
    double lowerYesterday = 0;  // no runoff leaves before the first day
    for (const double r : rain) {
        flows.upper.push_back(upper.Day(r));
        flows.middle.push_back(middle.Day(r));
        flows.lower.push_back(lower.Day(r));
        flows.gorge.push_back(gorge.Day(flows.upper.back() + 0.7 * flows.middle.back()));
        // Lower's runoff reaches the outlet one day late, while the middle and gorge flows arrive
        // the same day; the gorge takes upper's runoff and 0.7 of middle's.
        flows.outlet.push_back(outlet.Day(0.3 * flows.middle.back() + 0.9 * flows.gorge.back() + lowerYesterday));
        lowerYesterday = flows.lower.back();
    }
    return flows;
}

class CatchmentExample : public ExampleFixture {};

TEST_F(CatchmentExample, RainfallFollowsTheDocumentedRule) {
    ASSERT_NO_FATAL_FAILURE(Import("catchment"));
    const TOMEValue* found = ValueOf("VOZE Globals", "_Rainfall");
    ASSERT_NE(found, nullptr);
    const TOMEValue& rainfall = *found;
    ASSERT_TRUE(rainfall.IsTemporal());
    // The series must start on 1 January 2001 with a step length of 1.
    EXPECT_EQ(rainfall.Temporal()->StartDate(), *EncodeDate(2001, 1, 1));
    EXPECT_EQ(rainfall.Temporal()->StepLength(), 1);
    const std::vector<double> rain = DocumentedRainfall();
    ASSERT_EQ(rainfall.Width(), kDays);
    ASSERT_EQ(rainfall.Height(), 1);
    // Elements are indexed from 1, one column per day in a single row.
    for (int day = 0; day < kDays; ++day) EXPECT_DOUBLE_EQ(rainfall.GetElement(day + 1, 1), rain[day]) << day;
}

TEST_F(CatchmentExample, SavedFlowsMatchAnIndependentWaterBalance) {
    ASSERT_NO_FATAL_FAILURE(ImportCompileAndRun("catchment"));
    const Flows expected = Simulate(DocumentedRainfall());

    const TOMEValue& outlet = SavedOnce("Outlet", "Outflow");
    ASSERT_TRUE(outlet.IsTemporal());
    ASSERT_EQ(outlet.Width(), kDays);
    EXPECT_EQ(outlet.Temporal()->StartDate(), *EncodeDate(2001, 1, 1));
    for (int day = 0; day < kDays; ++day)
        EXPECT_NEAR(outlet.GetElement(day + 1, 1), expected.outlet[day], 1e-9 * expected.outlet[day]) << day;

    const struct {
        const char* object;
        const char* data;
        const std::vector<double>& flows;
    } eachDay[] = {{"Upper", "Runoff", expected.upper},
                     {"Middle", "Runoff", expected.middle},
                     {"Lower", "Runoff", expected.lower},
                     {"Gorge", "Outflow", expected.gorge}};
    for (const auto& series : eachDay) {
        const std::vector<SavedValue> saved = Saved(series.object, series.data);
        ASSERT_EQ(saved.size(), static_cast<std::size_t>(kDays)) << series.object;
        for (int day = 0; day < kDays; ++day) {
            // The other four are saved once per step, numbered from 1, one saved value per day.
            EXPECT_EQ(saved[day].step, day + 1) << series.object;
            EXPECT_NEAR(saved[day].value->GetScalar(), series.flows[day], 1e-9 * series.flows[day])
                << series.object << " day " << day + 1;
        }
    }
}

}  // namespace
}  // namespace dorirav::testing
