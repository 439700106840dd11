/*
 * Checks the simplex linear-program solver against hand-worked answers, and against the glpsol
 * command-line solver from GLPK as an independent reference. For a reference check, each problem
 * is written as CPLEX LP text and solved by glpsol in a temporary folder. The status and objective
 * are then read back from its plain-text solution, and the solver's own values are tested against
 * every constraint. Reference tests are skipped when glpsol is absent. The infeasible, degenerate,
 * unbounded, invalid-number, oversize and wrong-width cases use fixed expected results, several of
 * them repeated at row scales from 1e-10 to 1e8.
 */
#include "runtime/simplex_lp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorirav {

// Readable statuses in failure messages.
static void PrintTo(LpStatus status, std::ostream* out)
{
    // Indexed by the status's underlying value, so the names must stay in the order of the
    // LpStatus enumerators.
    static const char* const names[] = {"Optimal", "Infeasible", "Unbounded", "IterationLimit", "InvalidNumbers",
                                        "TooLarge"};
    *out << names[static_cast<int>(status)];
}

namespace {

// A row's kind is a double read by sign: negative means "<=", zero "=", positive ">=". The text
// writer and the constraint checks both read it that way.
constexpr double kLe = -1;
constexpr double kEq = 0;
constexpr double kGe = 1;
constexpr LpSense kMax = LpSense::Maximise;
constexpr LpSense kMin = LpSense::Minimise;

// Builds a problem from its sense, objective coefficients and rows, each row being {coefficients,
// kind, right-hand side}.
LpProblem Problem(LpSense sense, std::vector<double> objective, std::vector<LpConstraint> constraints)
{
    return {sense, std::move(objective), std::move(constraints)};
}

// ---------------------------------------------------------------------------
// An independent reference: the GLPK command-line solver, fed a CPLEX LP file.

struct ReferenceAnswer {
    // The status and objective value glpsol reported.
    LpStatus status;
    double objective;
};

bool GlpsolAvailable()
{
    // Probed once and cached. Any non-zero exit from the version query counts as not installed.
    static const bool available = std::system("glpsol --version > /dev/null 2>&1") == 0;
    return available;
}

// Names variables x1, x2 and so on, and writes each term as an explicit sign followed by the
// absolute value. For example {3, -2} becomes " + 3 x1 - 2 x2". Zero coefficients are written too,
// so every variable appears. Seventeen significant digits let each double be read back unchanged.
// The Bounds section states non-negativity for every variable.
std::string CplexLpText(const LpProblem& problem)
{
    std::ostringstream out;
    out.precision(17);
    const auto terms = [&](const std::vector<double>& coefficients) {
        for (std::size_t j = 0; j < coefficients.size(); ++j) {
            out << (coefficients[j] < 0 ? " - " : " + ") << std::abs(coefficients[j]) << " x" << j + 1;
        }
    };
    out << (problem.sense == kMax ? "Maximize\n obj:" : "Minimize\n obj:");
    terms(problem.objective);
    out << "\nSubject To\n";
    for (std::size_t k = 0; k < problem.constraints.size(); ++k) {
        const LpConstraint& row = problem.constraints[k];
        out << " r" << k + 1 << ":";
        terms(row.coefficients);
        // Maps the sign of the kind to the comparison operator, as for kLe, kEq and kGe.
        out << (row.kind < 0 ? " <= " : row.kind == 0 ? " = " : " >= ") << row.rhs << "\n";
    }
    out << "Bounds\n";
    for (std::size_t j = 0; j < problem.objective.size(); ++j) out << " x" << j + 1 << " >= 0\n";
    out << "End\n";
    return out.str();
}

// Reads the "s bas rows columns primal dual objective" line of a plain-text
// solution file.
std::optional<ReferenceAnswer> ParseSolution(std::istream& in)
{
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag, kind, primal, dual;
        std::size_t rows = 0, columns = 0;
        double objective = 0;
        // Lines that are not the "s bas" solution line are skipped.
        if (!(fields >> tag >> kind) || tag != "s" || kind != "bas") continue;
        // A malformed solution line yields no answer, which makes the comparison fail.
        if (!(fields >> rows >> columns >> primal >> dual >> objective)) return std::nullopt;
        // Primal "n" means no feasible point. A feasible primal with dual "n" means unbounded, and
        // feasible on both sides means optimal. Any other pair yields no answer.
        if (primal == "n") return ReferenceAnswer{LpStatus::Infeasible, objective};
        if (primal == "f" && dual == "n") return ReferenceAnswer{LpStatus::Unbounded, objective};
        if (primal == "f" && dual == "f") return ReferenceAnswer{LpStatus::Optimal, objective};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ReferenceAnswer> SolveWithGlpsol(const LpProblem& problem)
{
    // Keyed by process id, so test processes running side by side do not share files.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("simplex_lp_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto model = folder / "problem.lp";
    const auto solution = folder / "solution.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // glpsol reads it.
    std::ofstream(model) << CplexLpText(problem);
    // An old solution file is removed first, so a run that writes nothing cannot be mistaken for
    // an answer.
    std::filesystem::remove(solution);
    // Runs glpsol without its presolver on the LP file and writes the plain-text solution with -w.
    // Its console output is discarded.
    const std::string command = "glpsol --nopresol --lp '" + model.string() + "' -w '" + solution.string() +
                                "' > /dev/null 2>&1";
    std::optional<ReferenceAnswer> answer;
    // A non-zero exit leaves the answer empty.
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(solution);
        answer = ParseSolution(in);
    }
    std::filesystem::remove_all(folder);
    return answer;
}

// GTEST_SKIP returns from the enclosing function, so this must be used directly in a test body.
#define REQUIRE_GLPSOL() \
    if (!GlpsolAvailable()) GTEST_SKIP() << "glpsol (GLPK) is not installed; reference comparison skipped"

// Checks a result against the reference: same status, and for an optimum the
// same objective, reached by values that satisfy every constraint.
void ExpectAgreesWithReference(const LpProblem& problem, const LpResult& result)
{
    const std::optional<ReferenceAnswer> reference = SolveWithGlpsol(problem);
    ASSERT_TRUE(reference) << "glpsol gave no answer for\n" << CplexLpText(problem);
    ASSERT_EQ(result.status, reference->status) << CplexLpText(problem);
    if (reference->status != LpStatus::Optimal) return;

    // Relative above magnitude one and absolute below it. For example, a reference of 12 allows a
    // difference of 1.2e-6.
    const double tolerance = 1e-7 * std::max(1.0, std::abs(reference->objective));
    EXPECT_NEAR(result.objectiveValue, reference->objective, tolerance) << CplexLpText(problem);

    ASSERT_EQ(result.values.size(), problem.objective.size());
    double objective = 0;
    for (std::size_t j = 0; j < result.values.size(); ++j) {
        // Variables must be non-negative, allowing rounding down to -1e-9.
        EXPECT_GE(result.values[j], -1e-9);
        // Recomputes the objective from the returned values to check they are consistent with the
        // reported optimum.
        objective += problem.objective[j] * result.values[j];
    }
    EXPECT_NEAR(objective, result.objectiveValue, tolerance);
    for (const LpConstraint& row : problem.constraints) {
        double lhs = 0;
        for (std::size_t j = 0; j < result.values.size(); ++j) lhs += row.coefficients[j] * result.values[j];
        const double slack = 1e-7 * std::max(1.0, std::abs(row.rhs));
        // Equality rows (kind 0) fall into both branches and are checked from both sides.
        if (row.kind <= 0) {
            EXPECT_LE(lhs, row.rhs + slack) << CplexLpText(problem);
        }
        if (row.kind >= 0) {
            EXPECT_GE(lhs, row.rhs - slack) << CplexLpText(problem);
        }
    }
}

// ---------------------------------------------------------------------------

TEST(SimplexLP, WorkedExampleGivesTheVertexAndCost)
{
    // Maximise 3x1 + 2x2 with x1 + x2 <= 4 and x1 + 3x2 <= 6. The vertex (4, 0) gives 12, beating
    // (3, 1) at 11 and (0, 2) at 4.
    const LpResult result = SolveSimplexLP(Problem(kMax, {3, 2}, {{{1, 1}, kLe, 4}, {{1, 3}, kLe, 6}}));
    EXPECT_EQ(result.status, LpStatus::Optimal);
    EXPECT_TRUE(result.Solved());
    // An optimum carries no report.
    EXPECT_FALSE(result.report);
    EXPECT_DOUBLE_EQ(result.objectiveValue, 12);
    EXPECT_EQ(result.values, (std::vector<double>{4, 0}));
}

// A problem with a name used for both the test name and the failure output.
struct NamedProblem {
    const char* name;
    LpProblem problem;
};

std::ostream& operator<<(std::ostream& out, const NamedProblem& p) { return out << p.name; }

class SimplexLPAgainstReference : public testing::TestWithParam<NamedProblem> {};

TEST_P(SimplexLPAgainstReference, AgreesOnStatusAndOptimum)
{
    REQUIRE_GLPSOL();
    ExpectAgreesWithReference(GetParam().problem, SolveSimplexLP(GetParam().problem));
}

// The test names come from the name field, so each must be unique and made only of characters
// allowed in test names.
INSTANTIATE_TEST_SUITE_P(
    Problems, SimplexLPAgainstReference,
    testing::Values(
        NamedProblem{"MinimiseOverGreaterRows", Problem(kMin, {2, 3}, {{{1, 1}, kGe, 4}, {{1, 3}, kGe, 6}})},
        NamedProblem{"EqualityRows", Problem(kMax, {1, 2, 3}, {{{1, 1, 1}, kEq, 10}, {{1, -1, 0}, kGe, 1},
                                                               {{0, 1, 2}, kLe, 12}})},
        NamedProblem{"MixedRowsMinimised", Problem(kMin, {4, 1, 3}, {{{2, 1, 1}, kGe, 6}, {{1, 0, 1}, kEq, 3},
                                                                     {{0, 2, 1}, kLe, 8}})},
        // The variable that enters first is not part of the optimum and must leave.
        NamedProblem{"FirstEnteringVariableLeaves", Problem(kMax, {3, 2}, {{{3, 1}, kLe, 3}})},
        // x1 enters, leaves for x3, and must come back when x2 pushes x3 out.
        NamedProblem{"VariableReEnters", Problem(kMax, {5, 1, 4}, {{{0, 1, 3}, kLe, 6}, {{3, 0, 1}, kLe, 1}})},
        NamedProblem{"NegativeRightHandSides", Problem(kMax, {1, 1}, {{{1, -1}, kLe, -2}, {{-1, -1}, kGe, -6},
                                                                      {{-1, 0}, kEq, -1}})},
        NamedProblem{"RedundantEqualities", Problem(kMax, {1, 0}, {{{1, 1}, kEq, 2}, {{2, 2}, kEq, 4}})},
        NamedProblem{"ZeroRowsAndObjective", Problem(kMin, {0, 0}, {{{0, 0}, kLe, 5}, {{0, 0}, kEq, 0}})},
        NamedProblem{"DegenerateVertex", Problem(kMax, {2, 1}, {{{1, 1}, kLe, 2}, {{1, -1}, kLe, 0},
                                                                {{1, 0}, kLe, 1}, {{3, 1}, kLe, 4}})},
        // Classic examples on which the largest-coefficient rule cycles forever.
        NamedProblem{"CyclingExampleMaximised",
                     Problem(kMax, {10, -57, -9, -24}, {{{0.5, -5.5, -2.5, 9}, kLe, 0},
                                                         {{0.5, -1.5, -0.5, 1}, kLe, 0},
                                                         {{1, 0, 0, 0}, kLe, 1}})},
        NamedProblem{"CyclingExampleMinimised",
                     Problem(kMin, {-0.75, 20, -0.5, 6}, {{{0.25, -8, -1, 9}, kLe, 0},
                                                           {{0.5, -12, -0.5, 3}, kLe, 0},
                                                           {{0, 0, 1, 0}, kLe, 1}})},
        NamedProblem{"InfeasibleMaximised", Problem(kMax, {1, 1}, {{{1, 1}, kLe, 1}, {{1, 1}, kGe, 3}})},
        NamedProblem{"InfeasibleMinimised", Problem(kMin, {1, 2}, {{{1, 0}, kEq, -1}, {{0, 1}, kLe, 4}})},
        // Infeasible, though the true costs alone would improve along a ray.
        NamedProblem{"InfeasibleWithImprovingRay", Problem(kMax, {2, 9}, {{{0, -1}, kGe, 6}, {{7, -3}, kGe, -10}})},
        NamedProblem{"UnboundedMaximised", Problem(kMax, {1, 0}, {{{1, -1}, kLe, 1}})},
        NamedProblem{"UnboundedMinimised", Problem(kMin, {-1, -1}, {{{1, -1}, kGe, -2}, {{1, 0}, kGe, 1}})}),
    [](const testing::TestParamInfo<NamedProblem>& info) { return std::string(info.param.name); });

// Feasible by construction (every row holds at a chosen non-negative point)
// and bounded by a cap on the sum of the variables.
LpProblem RandomProblem(std::mt19937& random)
{
    // Two to six variables and rows, coefficients from -5 to 9, a reference point with coordinates
    // from 0 to 5, gaps from 0 to 4, and a kind from -1 to 1.
    std::uniform_int_distribution<int> size(2, 6), coefficient(-5, 9), point(0, 5), gap(0, 4), kind(-1, 1);
    const std::size_t variables = size(random), rows = size(random);
    std::vector<double> x0(variables);
    for (double& x : x0) x = point(random);

    LpProblem problem;
    // Maximise or minimise with even chance.
    problem.sense = random() % 2 ? kMax : kMin;
    for (std::size_t j = 0; j < variables; ++j) problem.objective.push_back(coefficient(random));
    for (std::size_t k = 0; k < rows; ++k) {
        LpConstraint row{{}, static_cast<double>(kind(random)), 0};
        for (std::size_t j = 0; j < variables; ++j) {
            row.coefficients.push_back(coefficient(random));
            // The right-hand side starts as the row's value at x0, so the row holds with equality
            // there.
            row.rhs += row.coefficients.back() * x0[j];
        }
        // Moves the right-hand side away from x0 on the allowed side. For a "<=" row with value 7
        // and gap 3 it becomes 10, and x0 gives 7 <= 10. A ">=" row shifts down instead, and an
        // equality row is left unchanged.
        row.rhs -= row.kind * gap(random);
        problem.constraints.push_back(std::move(row));
    }
    // x0 sums to at most 6 × 5 = 30, so this cap keeps x0 feasible while bounding every problem.
    problem.constraints.push_back({std::vector<double>(variables, 1.0), kLe, 40});
    return problem;
}

TEST(SimplexLP, RandomFeasibleProblemsMatchReference)
{
    REQUIRE_GLPSOL();
    // A fixed seed gives the same forty problems on every run.
    std::mt19937 random(20240611);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("random problem " + std::to_string(i));
        const LpProblem problem = RandomProblem(random);
        const LpResult result = SolveSimplexLP(problem);
        ExpectAgreesWithReference(problem, result);
        // A feasible, bounded problem should be solved with no report.
        EXPECT_FALSE(result.report);
    }
}

// Right-hand sides drawn at random rather than from a point that satisfies
// every row: some of these problems are feasible and some are not.
LpProblem RandomProblemFeasibleOrNot(std::mt19937& random)
{
    // Right-hand sides from -6 to 24 are independent of the coefficients, so some rows cannot all
    // hold together.
    std::uniform_int_distribution<int> size(2, 5), coefficient(-4, 9), rhs(-6, 24), kind(-1, 1);
    const std::size_t variables = size(random), rows = size(random);
    LpProblem problem;
    problem.sense = random() % 2 ? kMax : kMin;
    for (std::size_t j = 0; j < variables; ++j) problem.objective.push_back(coefficient(random));
    for (std::size_t k = 0; k < rows; ++k) {
        LpConstraint row{{}, static_cast<double>(kind(random)), static_cast<double>(rhs(random))};
        for (std::size_t j = 0; j < variables; ++j) row.coefficients.push_back(coefficient(random));
        problem.constraints.push_back(std::move(row));
    }
    // The cap on the sum of the variables leaves only optimal or infeasible outcomes.
    problem.constraints.push_back({std::vector<double>(variables, 1.0), kLe, 30});
    return problem;
}

TEST(SimplexLP, RandomFeasibleAndInfeasibleProblemsMatchReference)
{
    REQUIRE_GLPSOL();
    std::mt19937 random(20261213);
    bool sawOptimum = false, sawInfeasible = false;
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE("random problem " + std::to_string(i));
        const LpProblem problem = RandomProblemFeasibleOrNot(random);
        const LpResult result = SolveSimplexLP(problem);
        ExpectAgreesWithReference(problem, result);
        // Solved() is true exactly when the status is Optimal.
        EXPECT_EQ(result.Solved(), result.status == LpStatus::Optimal);
        sawOptimum = sawOptimum || result.status == LpStatus::Optimal;
        sawInfeasible = sawInfeasible || result.status == LpStatus::Infeasible;
    }
    // The sample must hold both kinds for the comparison to mean anything.
    EXPECT_TRUE(sawOptimum);
    EXPECT_TRUE(sawInfeasible);
}

// Every number of the constraints multiplied by `scale`: the same feasible
// set, so the same status and values.
LpProblem Scaled(LpProblem problem, double scale)
{
    // Multiplying a whole row by a positive scale keeps its feasible set. The objective is
    // untouched, so the optimum and status stay the same.
    for (LpConstraint& row : problem.constraints) {
        for (double& coefficient : row.coefficients) coefficient *= scale;
        row.rhs *= scale;
    }
    return problem;
}

// Row magnitudes from very small to very large.
constexpr double kScales[] = {1e-10, 1, 1e8};

TEST(SimplexLP, InfeasibleProblemsOfEachRowKindAreReportedWithTheirPenalty)
{
    const struct {
        const char* name;
        LpProblem problem;
        // The true cost at the final point, e.g. 2 where x1 + x2 is held at 2.
        double realCost;      // the true objective at the final tableau
        // The infeasibility left over, e.g. 5 - 2 = 3 for x1 + x2 <= 2 against x1 + x2 >= 5.
        double artificialSum; // what the artificial variables keep, before scaling
    } cases[] = {
        // x1 + x2 <= -1 cannot hold for non-negative variables.
        {"less-than row", Problem(kMax, {1, 1}, {{{1, 1}, kLe, -1}}), 0, 1},
        // x1 + x2 = 3 with each variable at most 1.
        {"equality row", Problem(kMax, {1, 1}, {{{1, 1}, kEq, 3}, {{1, 0}, kLe, 1}, {{0, 1}, kLe, 1}}), 2, 1},
        // x1 + x2 <= 2 and x1 + x2 >= 5.
        {"greater-than row", Problem(kMax, {1, 1}, {{{1, 1}, kLe, 2}, {{1, 1}, kGe, 5}}), 2, 3},
        {"greater-than row, minimised", Problem(kMin, {1, 1}, {{{1, 1}, kLe, 2}, {{1, 1}, kGe, 5}}), 2, 3},
    };
    for (const auto& c : cases) {
        for (const double scale : kScales) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            const LpResult result = SolveSimplexLP(Scaled(c.problem, scale));
            EXPECT_EQ(result.status, LpStatus::Infeasible);
            EXPECT_FALSE(result.Solved());
            ASSERT_TRUE(result.report);
            EXPECT_EQ(result.report->category, 1);
            EXPECT_TRUE(result.report->warning);
            EXPECT_EQ(result.report->text, "SimplexLP problem is infeasible");
            // The leftover infeasibility grows with the row scale and costs kSimplexBigM per unit,
            // lowering a maximum and raising a minimum. For the greater-than row maximised at
            // scale 1, the expected objective is 2 - 3 × kSimplexBigM.
            const double penalty = (c.problem.sense == kMax ? -1 : 1) * kSimplexBigM * c.artificialSum * scale;
            // The tolerance is taken relative to the penalty, which dominates the objective at
            // every scale.
            EXPECT_NEAR(result.objectiveValue, c.realCost + penalty, 1e-6 * std::abs(penalty));
        }
    }
}

TEST(SimplexLP, DegenerateFeasibleProblemsAreSolvedAtEveryScale)
{
    const struct {
        const char* name;
        LpProblem problem;
        double objective;
        std::vector<double> values;
    } cases[] = {
        // The second equality repeats the first: its artificial stays basic at zero.
        {"repeated equality", Problem(kMax, {1, 2}, {{{1, 1}, kEq, 2}, {{2, 2}, kEq, 4}, {{1, 0}, kLe, 1}}), 4,
         {0, 2}},
        // x1 - x2 >= 0 passes through the optimum with a zero right-hand side.
        {"zero greater-than row", Problem(kMin, {1, 1}, {{{1, 1}, kGe, 2}, {{1, -1}, kGe, 0}, {{1, 0}, kLe, 1}}), 2,
         {1, 1}},
        {"zero equality row", Problem(kMax, {1, 0}, {{{1, -1}, kEq, 0}, {{1, 1}, kLe, 4}}), 2, {2, 2}},
        // Three rows meet at the optimum (1, 1).
        {"overdetermined vertex", Problem(kMax, {1, 1}, {{{1, 0}, kLe, 1}, {{0, 1}, kGe, 1}, {{1, 1}, kEq, 2},
                                                         {{2, 1}, kLe, 3}}),
         2, {1, 1}},
    };
    for (const auto& c : cases) {
        for (const double scale : kScales) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            const LpResult result = SolveSimplexLP(Scaled(c.problem, scale));
            EXPECT_EQ(result.status, LpStatus::Optimal);
            EXPECT_TRUE(result.Solved());
            EXPECT_FALSE(result.report);
            // Scaling rows leaves the objective unchanged, so an absolute tolerance serves at
            // every scale.
            EXPECT_NEAR(result.objectiveValue, c.objective, 1e-9);
            ASSERT_EQ(result.values.size(), c.values.size());
            for (std::size_t j = 0; j < c.values.size(); ++j) EXPECT_NEAR(result.values[j], c.values[j], 1e-9);
        }
    }
}

TEST(SimplexLP, UnboundedProblemReportsAndKeepsTheLastVertex)
{
    // x1 - x2 <= 1 with x2 free to grow: x1 reaches 1 before the ray is found.
    const LpResult result = SolveSimplexLP(Problem(kMax, {1, 1}, {{{1, -1}, kLe, 1}}));
    EXPECT_EQ(result.status, LpStatus::Unbounded);
    EXPECT_FALSE(result.Solved());
    ASSERT_TRUE(result.report);
    EXPECT_EQ(result.report->category, 1);
    // The report also names the failure to find a pivot row.
    EXPECT_EQ(result.report->text, "Cannot find pivot row - SimplexLP problem is unbounded.");
    EXPECT_EQ(result.values, (std::vector<double>{1, 0}));
    EXPECT_DOUBLE_EQ(result.objectiveValue, 1);
}

TEST(SimplexLP, RejectsNumbersThatAreNotFinite)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A non-finite number in each place in turn: the objective, a row coefficient, a row kind and
    // a right-hand side.
    const LpProblem cases[] = {
        Problem(kMax, {nan, 1}, {{{1, 1}, kLe, 4}}),
        Problem(kMax, {1, 1}, {{{1, -inf}, kLe, 4}}),
        Problem(kMax, {1, 1}, {{{1, 1}, nan, 4}}),
        Problem(kMin, {1, 1}, {{{1, 1}, kGe, inf}}),
    };
    for (const LpProblem& problem : cases) {
        const LpResult result = SolveSimplexLP(problem);
        EXPECT_EQ(result.status, LpStatus::InvalidNumbers);
        EXPECT_FALSE(result.Solved());
        ASSERT_TRUE(result.report);
        EXPECT_EQ(result.report->category, 1);
        // The values still have one entry per variable, all zero.
        EXPECT_EQ(result.values, (std::vector<double>{0, 0}));
    }
}

TEST(SimplexLP, RefusesATableauTooLargeToSolve)
{
    // Two thousand greater-than rows of one variable need eight million cells.
    const LpProblem problem = Problem(kMax, {1}, std::vector<LpConstraint>(2000, LpConstraint{{1}, kGe, 1}));
    const LpResult result = SolveSimplexLP(problem);
    EXPECT_EQ(result.status, LpStatus::TooLarge);
    EXPECT_FALSE(result.Solved());
    ASSERT_TRUE(result.report);
    // Unlike infeasible and unbounded problems, this report has category 0, and its text gives
    // both counts.
    EXPECT_EQ(result.report->category, 0);
    EXPECT_EQ(result.report->text, "Cannot solve SimplexLP problem - too large: Constraints=2000, Variables=1");
}

TEST(SimplexLP, ConstraintOfTheWrongWidthIsAProgrammingError)
{
    // A row whose width differs from the objective throws instead of returning a status.
    EXPECT_THROW(SolveSimplexLP(Problem(kMax, {1, 2}, {{{1, 1, 1}, kLe, 4}})), std::invalid_argument);
}

}  // namespace
}  // namespace dorirav
