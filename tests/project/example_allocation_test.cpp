// The allocation example: each month a linear programme shares the river's
// inflow between three users; every month's saved shares are checked
// against the optimum found here by trying every vertex of the programme.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "example_fixture.h"

namespace dorirav::testing {
namespace {

constexpr int kMonths = 24;
using Vector = std::array<double, 3>;

// The example's data: inflow (ML) January 2001 to December 2002, and for the
// Town, the Wetland and the Farms their base demand, monthly factors and
// priority.
constexpr std::array<double, kMonths> kInflow = {180, 160, 150, 120, 90, 70, 55, 50, 60, 90,  130, 170,
                                                 120, 100, 95,  80,  60, 45, 35, 30, 40, 60,  85,  110};
struct User {
    const char* name;
    double baseDemand;
    std::array<double, 12> factors;
    double priority;
};
const std::array<User, 3> kUsers = {{
    {"Town", 40, {1.0, 1.0, 1.0, 1.0, 1.1, 1.2, 1.3, 1.3, 1.1, 1.0, 1.0, 1.0}, 10},
    {"Wetland", 30, {1.2, 1.2, 1.1, 1.0, 0.9, 0.8, 0.7, 0.7, 0.8, 1.0, 1.1, 1.2}, 6},
    {"Farms", 60, {0.0, 0.0, 0.2, 0.5, 0.9, 1.3, 1.6, 1.5, 1.0, 0.4, 0.0, 0.0}, 3},
}};

// a . x <= b
struct Limit {
    Vector a;
    double b;
};

double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double Determinant(const Vector& r0, const Vector& r1, const Vector& r2) {
    return r0[0] * (r1[1] * r2[2] - r1[2] * r2[1]) - r0[1] * (r1[0] * r2[2] - r1[2] * r2[0]) +
           r0[2] * (r1[0] * r2[1] - r1[1] * r2[0]);
}

// The point where three limits hold with equality (Cramer's rule), if one.
std::optional<Vector> Intersection(const Limit& p, const Limit& q, const Limit& r) {
    const double d = Determinant(p.a, q.a, r.a);
    if (std::abs(d) < 1e-12) return std::nullopt;
    Vector x{};
    for (int i = 0; i < 3; ++i) {
        Vector rows[3] = {p.a, q.a, r.a};
        rows[0][i] = p.b;
        rows[1][i] = q.b;
        rows[2][i] = r.b;
        x[i] = Determinant(rows[0], rows[1], rows[2]) / d;
    }
    return x;
}

// Maximises priorities . x over 0 <= x <= demands, x1 + x2 + x3 <= inflow
// by trying every vertex of the feasible region.
Vector BestVertex(const Vector& priorities, const Vector& demands, double inflow) {
    const std::array<Limit, 7> limits = {{{{1, 0, 0}, demands[0]},
                                          {{0, 1, 0}, demands[1]},
                                          {{0, 0, 1}, demands[2]},
                                          {{1, 1, 1}, inflow},
                                          {{-1, 0, 0}, 0},
                                          {{0, -1, 0}, 0},
                                          {{0, 0, -1}, 0}}};
    Vector best{};
    double bestValue = -1;
    for (std::size_t i = 0; i < limits.size(); ++i)
        for (std::size_t j = i + 1; j < limits.size(); ++j)
            for (std::size_t k = j + 1; k < limits.size(); ++k) {
                const std::optional<Vector> x = Intersection(limits[i], limits[j], limits[k]);
                if (!x) continue;
                bool feasible = true;
                for (const Limit& limit : limits) feasible = feasible && Dot(limit.a, *x) <= limit.b + 1e-9;
                if (feasible && Dot(priorities, *x) > bestValue) {
                    bestValue = Dot(priorities, *x);
                    best = *x;
                }
            }
    return best;
}

class AllocationExample : public ExampleFixture {};

TEST_F(AllocationExample, EveryMonthSharesTheInflowOptimally) {
    ASSERT_NO_FATAL_FAILURE(ImportCompileAndRun("allocation"));
    const std::vector<SavedValue> supplies[3] = {Saved("Scheme", "Supply1"), Saved("Scheme", "Supply2"),
                                                 Saved("Scheme", "Supply3")};
    const std::vector<SavedValue> benefit = Saved("Scheme", "Benefit");
    const std::vector<SavedValue> spill = Saved("Scheme", "Spill");
    const std::vector<SavedValue> solved = Saved("Scheme", "Solved");
    for (const auto* series : {&supplies[0], &supplies[1], &supplies[2], &benefit, &spill, &solved})
        ASSERT_EQ(series->size(), static_cast<std::size_t>(kMonths));

    bool someoneWentShort = false;
    for (int month = 0; month < kMonths; ++month) {
        SCOPED_TRACE("month " + std::to_string(month + 1));
        Vector demands{};
        Vector priorities{};
        for (int user = 0; user < 3; ++user) {
            demands[user] = kUsers[user].baseDemand * kUsers[user].factors[month % 12];
            priorities[user] = kUsers[user].priority;
            const std::vector<SavedValue> demand = Saved(kUsers[user].name, "Demand");
            ASSERT_EQ(demand.size(), static_cast<std::size_t>(kMonths));
            EXPECT_NEAR(demand[month].value->GetScalar(), demands[user], 1e-9) << kUsers[user].name;
        }
        const Vector optimum = BestVertex(priorities, demands, kInflow[month]);
        double supplied = 0;
        for (int user = 0; user < 3; ++user) {
            EXPECT_EQ(supplies[user][month].step, month + 1);
            EXPECT_NEAR(supplies[user][month].value->GetScalar(), optimum[user], 1e-6) << kUsers[user].name;
            supplied += optimum[user];
            someoneWentShort = someoneWentShort || optimum[user] < demands[user] - 1e-9;
        }
        EXPECT_NEAR(benefit[month].value->GetScalar(), Dot(priorities, optimum), 1e-6);
        EXPECT_NEAR(spill[month].value->GetScalar(), kInflow[month] - supplied, 1e-6);
        EXPECT_EQ(solved[month].value->GetScalar(), 1);
    }
    // The dry months are what the example is about.
    EXPECT_TRUE(someoneWentShort);
}

}  // namespace
}  // namespace dorirav::testing
