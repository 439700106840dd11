/*
 * Tests the grid entries of the runtime library. GridSum, GridDiff, GridProd and GridDiv combine
 * two matrices of the same size cell by cell into res, and they write 0 in any cell where either
 * operand holds the scalar NODATA value. The result is sized to the operands and takes the wider
 * of their precisions. Bad operands are reported instead of computed, and floating-point faults
 * escape as EFloatingPointError after the update bracket has been closed. WhereTo moves a position
 * to the neighbour named by a direction code in a flow-direction matrix.
 */
#include "runtime/library_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "library_run_fixture.h"
#include "runtime/floating_point.h"

namespace dorirav {
namespace {

using testing::Matrix;
using testing::Rows;
using testing::Scalar;
using testing::Temporal;
using ::testing::ElementsAre;
using ::testing::Pair;
using Grid = std::vector<std::vector<double>>;
using GridEntry = std::function<void(TOMEValue*, TOMEValue*, TOMEValue*, TOMEValue*)>;

constexpr double kNoData = -9999;

class LibraryGridTest : public testing::LibraryRunTest {};

// Each entry writes 0 where either operand holds -9999, replacing the 7 that res held; the other
// cells are computed, such as 2 + 10 = 12 and 8 + 40 = 48 for the sum.
TEST_F(LibraryGridTest, CellsHoldingNoDataAreZeroWhateverTheResultHeld) {
    const struct {
        const char* name;
        GridEntry entry;
        Grid expected;
    } cases[] = {
        {"GridSum", library::GridSum, {{12, 0}, {0, 48}}},
        {"GridDiff", library::GridDiff, {{-8, 0}, {0, -32}}},
        {"GridProd", library::GridProd, {{20, 0}, {0, 320}}},
        {"GridDiv", library::GridDiv, {{0.2, 0}, {0, 0.2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Matrix({{7, 7}, {7, 7}});
        auto a = Matrix({{2, kNoData}, {3, 8}});
        auto b = Matrix({{10, 20}, {kNoData, 40}});
        // The temporary NODATA scalar lives until the end of the full expression, which covers the
        // whole call.
        c.entry(res.get(), a.get(), b.get(), Scalar(kNoData).get());
        EXPECT_EQ(Rows(*res), c.expected);
    }
    EXPECT_TRUE(Reports().empty());
}

// An integer operand and a single operand give a single result, and the scalar res is replaced by
// a 3 by 1 matrix.
TEST_F(LibraryGridTest, ResultTakesTheSizeOfTheOperandsAndTheWiderPrecision) {
    auto res = Scalar(5);
    library::GridSum(res.get(), Matrix({{1, 2, 3}}, VP_INTEGER).get(), Matrix({{0.5, 0.25, 1}}, VP_SINGLE).get(),
                     Scalar(0).get());
    EXPECT_TRUE(res->IsMatrix());
    EXPECT_EQ(res->Precision(), VP_SINGLE);
    EXPECT_EQ(Rows(*res), (Grid{{1.5, 2.25, 4}}));
}

// Without range checking a byte result wraps, so 200 + 100 = 300 becomes 44. With range checking
// on, that cell becomes 0 and one report of category 1 is made.
TEST_F(LibraryGridTest, StoresFollowTheConversionAndRangeRulesOfTheResult) {
    auto res = std::make_unique<TOMEValue>();
    const auto sum = [&] {
        library::GridSum(res.get(), Matrix({{200, 1}}, VP_BYTE).get(), Matrix({{100, 2}}, VP_BYTE).get(),
                         Scalar(kNoData).get());
    };
    sum();
    EXPECT_EQ(Rows(*res), (Grid{{44, 3}}));
    project.rangeChecking = true;
    sum();
    EXPECT_EQ(Rows(*res), (Grid{{0, 3}}));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].first, 1);
}

// Each case makes GridProd give one category-0 report that starts with the entry name and
// describes the operands, and res stays the scalar it was.
TEST_F(LibraryGridTest, BadOperandsAreReported) {
    const auto twoByOne = [] { return Matrix({{1, 2}}); };
    const struct {
        std::unique_ptr<TOMEValue> a;
        std::unique_ptr<TOMEValue> b;
        std::unique_ptr<TOMEValue> noData;
        const char* text;
    } cases[] = {
        {Scalar(1), twoByOne(), Scalar(0),
         "GridProd: Cannot use scalars in GridProd: Value1=- scalar 1, Value2=- 2 by 1 matrix"},
        // A temporal operand is the scalar of the current step.
        {twoByOne(), Temporal({3, 4}), Scalar(0),
         "GridProd: Cannot use scalars in GridProd: Value1=- 2 by 1 matrix, Value2=- scalar 3"},
        {twoByOne(), twoByOne(), twoByOne(),
         "GridProd: Cannot use a matrix to specify NODATA value: Value1=- 2 by 1 matrix, Value2=- 2 by 1 matrix, "
         "NODATA=- 2 by 1 matrix"},
        {twoByOne(), Matrix({{1}, {2}}), Scalar(0),
         "GridProd: Matrix dimensions do not match: Value1=- 2 by 1 matrix, Value2=- 1 by 2 matrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The messages are cleared for each case, so each check sees only its own report.
        TheRunState().ClearMessages();
        auto res = Scalar(6);
        library::GridProd(res.get(), c.a.get(), c.b.get(), c.noData.get());
        EXPECT_THAT(Reports(), ElementsAre(Pair(0, c.text)));
        EXPECT_TRUE(res->IsScalar());
    }
}

// A division by zero, a double overflow and a sum past the single range each throw out of the
// entry with the matching fault.
TEST_F(LibraryGridTest, FloatingPointFaultsEndTheEntry) {
    const struct {
        const char* name;
        GridEntry entry;
        std::unique_ptr<TOMEValue> a;
        std::unique_ptr<TOMEValue> b;
        library::FloatingPointFault fault;
    } cases[] = {
        {"zero divisor", library::GridDiv, Matrix({{1, 2}}), Matrix({{1, 0}}), library::FloatingPointFault::DivisionByZero},
        {"double overflow", library::GridProd, Matrix({{1e200}}), Matrix({{1e200}}), library::FloatingPointFault::Overflow},
        {"single overflow", library::GridSum, Matrix({{3e38}}, VP_SINGLE), Matrix({{3e38}}, VP_SINGLE),
         library::FloatingPointFault::Overflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(0);
        try {
            c.entry(res.get(), c.a.get(), c.b.get(), Scalar(kNoData).get());
            ADD_FAILURE() << "no floating-point error";
        } catch (const library::EFloatingPointError& error) {
            EXPECT_EQ(error.Fault(), c.fault);
        }
        // The update bracket was closed on the way out.
        EXPECT_FALSE(res->UpdateLocked);
    }
}

// With InMainList set, a sum over all six cells posts a single notice rather than one per cell.
TEST_F(LibraryGridTest, OneChangeNoticePerResult) {
    auto res = Matrix({{0, 0, 0}, {0, 0, 0}});
    res->InMainList = true;
    library::GridSum(res.get(), Matrix({{1, 2, 3}, {4, 5, 6}}).get(), Matrix({{1, 1, 1}, {1, 1, 1}}).get(),
                     Scalar(kNoData).get());
    res->InMainList = false;
    EXPECT_EQ(project.notices.size(), 1u);
}

// The position (5.7, 5.2) is truncated to cell (5, 5), where the code is stored, and 2.9 acts as
// 2. Codes 0 to 7 go round the eight neighbours, with 0 at x+1, y-1 and 1 at x+1, while codes 8
// and -1 leave the position where it is. Both results are integers.
TEST_F(LibraryGridTest, WhereToStepsToTheNeighbourOfTheDirectionCode) {
    const struct {
        double code;
        int x;
        int y;
    } cases[] = {{0, 6, 4}, {1, 6, 5}, {2, 6, 6}, {3, 5, 6}, {4, 4, 6},  {5, 4, 5},
                 {6, 4, 4}, {7, 5, 4}, {8, 5, 5}, {-1, 5, 5}, {2.9, 6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto directions = std::make_unique<TOMEValue>(6, VP_BYTE, VF_MATRIX, 6);
        directions->SetElement(5, 5, c.code);
        auto tx = Scalar(0);
        auto ty = Scalar(0);
        library::WhereTo(tx.get(), ty.get(), Scalar(5.7).get(), Scalar(5.2).get(), directions.get());
        EXPECT_EQ(tx->Precision(), VP_INTEGER);
        EXPECT_EQ(ty->Precision(), VP_INTEGER);
        EXPECT_EQ(tx->GetScalar(), c.x);
        EXPECT_EQ(ty->GetScalar(), c.y);
    }
}

// x and y are both the position read and the results written, so each step depends on the position
// being taken before the results change. The path follows the codes 1 and 1 along the first row,
// then 3 down the third column.
TEST_F(LibraryGridTest, WhereToMayMoveTheVeryValuesHoldingThePosition) {
    auto directions = Matrix({{1, 1, 3}, {0, 0, 3}, {0, 0, 3}}, VP_INTEGER);
    auto x = Scalar(1, VP_INTEGER);
    auto y = Scalar(1, VP_INTEGER);
    std::vector<std::pair<double, double>> path;
    for (int step = 0; step < 4; ++step) {
        library::WhereTo(x.get(), y.get(), x.get(), y.get(), directions.get());
        path.emplace_back(x->GetScalar(), y->GetScalar());
    }
    EXPECT_THAT(path, ElementsAre(Pair(2, 1), Pair(3, 1), Pair(3, 2), Pair(3, 3)));
}

TEST_F(LibraryGridTest, WhereToReportsAndReadsZeroOutsideTheGrid) {
    auto tx = Scalar(0);
    auto ty = Scalar(0);
    // A scalar flow direction and a matrix position are each refused with a category-0 report.
    library::WhereTo(tx.get(), ty.get(), Scalar(1).get(), Scalar(1).get(), Scalar(2).get());
    library::WhereTo(tx.get(), ty.get(), Matrix({{1}}).get(), Scalar(1).get(), Matrix({{2}}).get());
    EXPECT_THAT(Reports(),
                ElementsAre(Pair(0, "WhereTo: The flow direction must be a matrix: FlowDir=- scalar 2"),
                            Pair(0, "WhereTo: Current x and current y values cannot be matrices: CurrentX=- 1 by 1 "
                                    "matrix, CurrentY=- scalar 1")));
    // Outside the grid the value shows its invalid-index message and the code reads 0.
    library::WhereTo(tx.get(), ty.get(), Scalar(4).get(), Scalar(9).get(), Matrix({{2}}).get());
    EXPECT_THAT(project.host.Messages(), ElementsAre("Invalid index [4,9]"));
    // Code 0 is read, so (4, 9) steps to (5, 8).
    EXPECT_EQ(tx->GetScalar(), 5);
    EXPECT_EQ(ty->GetScalar(), 8);
}

}  // namespace
}  // namespace dorirav
