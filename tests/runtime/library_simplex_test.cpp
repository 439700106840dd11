/*
 * Tests the SimplexLP library entry in a fixture run with a daily clock and a message log. Each
 * call takes a one-row objective of n coefficients and a constraints matrix n + 2 wide. Each
 * constraint row holds the coefficients, a sense flag (-1 for <=, 1 for >=, 0 for =) and the
 * right-hand side. The entry writes an ok flag, the final cost and the variable values into three
 * output values. Tests check those outputs and the logged reports, and they rely on the fixture
 * clearing messages and temporaries before each test.
 */
#include "runtime/library_simplex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library_run_fixture.h"
#include <limits>

#include "model/run_errors.h"

namespace dorirav {
namespace {

using testing::Matrix;
using testing::Rows;
using testing::Scalar;
using testing::Temporal;
using ::testing::ElementsAre;
using ::testing::Pair;

class LibrarySimplexTest : public testing::LibraryRunTest {
protected:
    // The outputs start with precisions and values no solve would produce, so a test can tell
    // whether SimplexLP wrote them: ok is an integer 7, the cost a single -1, and coeffs a byte
    // scalar.
    std::unique_ptr<TOMEValue> ok = Scalar(7, VP_INTEGER);
    std::unique_ptr<TOMEValue> finalCost = Scalar(-1, VP_SINGLE);
    std::unique_ptr<TOMEValue> coeffs = Scalar(-2, VP_BYTE);

    // Every call passes the same three fixture outputs, so each solve overwrites what the previous
    // one wrote.
    void Solve(TOMEValue& objective, TOMEValue& constraints, int sense) {
        library::SimplexLP(ok.get(), &objective, &constraints, sense, finalCost.get(), coeffs.get());
    }
    // These are the outputs as they stand when SimplexLP returns before writing any of them.
    void ExpectOutputsUntouched() const {
        EXPECT_EQ(ok->Precision(), VP_INTEGER);
        EXPECT_EQ(ok->GetScalar(), 7);
        EXPECT_EQ(finalCost->GetScalar(), -1);
        EXPECT_TRUE(coeffs->IsScalar());
    }
};

TEST_F(LibrarySimplexTest, SolvedProblemsFillTheOutputs) {
    // In case one the corner (4, 0) gives 3*4 + 2*0 = 12, which beats (3, 1) at 11. In case two
    // the rows meet at x2 = 1.2 and x1 = 1.6, for a cost of 2.8. Case three has many optima on x1
    // + x2 = 5, so only the cost is checked and values stays empty. Its integer objective still
    // yields double outputs.
    const struct {
        const char* name;
        std::unique_ptr<TOMEValue> objective;
        std::unique_ptr<TOMEValue> constraints;
        int sense;
        double cost;
        std::vector<double> values;
    } cases[] = {
        {"maximise with <= rows", Matrix({{3, 2}}), Matrix({{1, 1, -1, 4}, {1, 3, -1, 6}}), library::kMaximise, 12,
         {4, 0}},
        {"minimise with >= rows", Matrix({{1, 1}}), Matrix({{1, 2, 1, 4}, {3, 1, 1, 6}}), library::kMinimise, 2.8,
         {1.6, 1.2}},
        {"an equality row", Matrix({{1, 1}}, VP_INTEGER), Matrix({{1, 1, 0, 5}, {1, 0, -1, 2}}), library::kMaximise,
         5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Solve(*c.objective, *c.constraints, c.sense);
        // On success ok becomes a byte 1 and the cost becomes a double, whatever precision each
        // had before.
        EXPECT_EQ(ok->Precision(), VP_BYTE);
        EXPECT_EQ(ok->GetScalar(), 1);
        EXPECT_EQ(finalCost->Precision(), VP_DOUBLE);
        EXPECT_NEAR(finalCost->GetScalar(), c.cost, 1e-9);
        // Coeffs comes back as one row with a column per variable, here 2 wide and 1 high.
        ASSERT_TRUE(coeffs->IsMatrix());
        EXPECT_EQ(coeffs->Precision(), VP_DOUBLE);
        ASSERT_EQ(coeffs->Width(), 2);
        EXPECT_EQ(coeffs->Height(), 1);
        for (std::size_t j = 0; j < c.values.size(); ++j)
            EXPECT_NEAR(coeffs->GetElement(static_cast<int>(j) + 1, 1), c.values[j], 1e-9);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibrarySimplexTest, BadArgumentsAreReportedWithoutTouchingTheOutputs) {
    // The constraints are 3 wide for 2 variables instead of 4, and the report gives sizes as width
    // by height.
    Solve(*Matrix({{3, 2}}), *Matrix({{1, 1, 4}, {1, 3, 6}}), library::kMaximise);
    // The objective has two rows, and only a single row is accepted.
    Solve(*Matrix({{3, 2}, {1, 1}}), *Matrix({{1, 1, -1, 4}}), library::kMaximise);
    EXPECT_THAT(Reports(),
                ElementsAre(Pair(0, "Invalid objective and constraint matrices in SimplexLP.  Check size requirements "
                                    "in help: Objective=- 2 by 1 matrix, Constraints=- 3 by 2 matrix"),
                            Pair(0, "Invalid objective and constraint matrices in SimplexLP.  Check size requirements "
                                    "in help: Objective=- 2 by 2 matrix, Constraints=- 4 by 1 matrix")));
    ExpectOutputsUntouched();

    TheRunState().ClearMessages();
    // A temporal coeffs output is refused even with valid matrices, and ok keeps its 7.
    coeffs = Temporal({0, 0});
    Solve(*Matrix({{3, 2}}), *Matrix({{1, 1, -1, 4}}), library::kMaximise);
    EXPECT_THAT(Reports(), ElementsAre(Pair(0, "Cannot use a temporal matrix when calling SimplexLP: "
                                               "FinalCost=- scalar -1, Coeffs=- 2 by 1 matrix (temporal)")));
    EXPECT_EQ(ok->GetScalar(), 7);
}

// Maximise x1 subject to x1 - x2 <= 1: x1 stops at 1, and x2 may grow for ever.
TEST_F(LibrarySimplexTest, UnboundedProblemsWriteTheLastVertexWithOkAtZero) {
    // At Display the report is only logged. At Halt, ERunError is also thrown, but only after the
    // outputs are written, so the checks below hold for both levels.
    for (const int level : {message_level::Display, message_level::Halt}) {
        SCOPED_TRACE(level);
        project.levels[message_category::Numeric] = level;
        TheRunState().ClearMessages();
        // Ok is reset to a byte 1 so that the write of 0 can be seen.
        ok = Scalar(1, VP_BYTE);
        try {
            Solve(*Matrix({{1, 0}}), *Matrix({{1, -1, -1, 1}}), library::kMaximise);
            EXPECT_EQ(level, message_level::Display) << "a halting report did not end the run";
        } catch (const ERunError&) {
            EXPECT_EQ(level, message_level::Halt);
        }
        EXPECT_THAT(Reports(), ElementsAre(Pair(1, "Cannot find pivot row - SimplexLP problem is unbounded.")));
        EXPECT_EQ(ok->Precision(), VP_BYTE);
        EXPECT_EQ(ok->GetScalar(), 0);
        EXPECT_EQ(finalCost->GetScalar(), 1);
        EXPECT_EQ(Rows(*coeffs), (std::vector<std::vector<double>>{{1, 0}}));
        // Temporaries the solver allocated are released even when the halting report throws.
        EXPECT_TRUE(library::TheLibrary().Temporaries().Empty());
    }
}

// Maximise x1 + x2 subject to x1 + x2 <= 2 and x1 + x2 >= 5.
TEST_F(LibrarySimplexTest, InfeasibleProblemsWarnAndWriteTheFinalTableauWithOkAtZero) {
    // Even at Halt the infeasibility is logged as a warning, so no exception escapes.
    project.levels[message_category::Numeric] = message_level::Halt;
    ok = Scalar(1, VP_BYTE);
    EXPECT_NO_THROW(Solve(*Matrix({{1, 1}}), *Matrix({{1, 1, -1, 2}, {1, 1, 1, 5}}), library::kMaximise));
    ASSERT_EQ(TheRunState().Messages().size(), 1u);
    const RunMessage& message = TheRunState().Messages()[0];
    EXPECT_EQ(message.type, "Warning");
    EXPECT_EQ(message.category, message_category::Numeric);
    EXPECT_EQ(message.text, "SimplexLP problem is infeasible");
    EXPECT_EQ(ok->GetScalar(), 0);
    // The cost and values come from the final tableau rather than a feasible point. Here x1 = 2
    // fills the <= row, and the cost lies far below 2.
    EXPECT_NEAR(finalCost->GetScalar(), 2 - 3e10, 1e-3);
    EXPECT_EQ(Rows(*coeffs), (std::vector<std::vector<double>>{{2, 0}}));
}

TEST_F(LibrarySimplexTest, NumbersThatCannotBeSolvedLeaveOkAtZero) {
    // An infinite objective coefficient cannot be solved: one category 1 report is logged, and ok
    // is written as a byte 0.
    Solve(*Matrix({{1, std::numeric_limits<double>::infinity()}}), *Matrix({{1, 1, -1, 4}}), library::kMaximise);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].first, 1);
    EXPECT_EQ(ok->Precision(), VP_BYTE);
    EXPECT_EQ(ok->GetScalar(), 0);
}

TEST_F(LibrarySimplexTest, TemporalOperandsAreTheCurrentStep) {
    // A one-variable problem: maximise c x subject to x <= 3, c from the current step.
    auto objective = Temporal({2, 5});
    // Day 2 sets the clock to RunStart() + 1, so the temporal objective reads its second step, c =
    // 5. With x = 3 the cost is 5 * 3 = 15.
    SetDay(2);
    Solve(*objective, *Matrix({{1, -1, 3}}), library::kMaximise);
    EXPECT_EQ(finalCost->GetScalar(), 15);
    EXPECT_EQ(Rows(*coeffs), (std::vector<std::vector<double>>{{3}}));
}

}  // namespace
}  // namespace dorirav
