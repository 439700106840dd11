/*
 * Exercises the matrix entries of the run library: transposing, slicing one row or column,
 * building identity and filled matrices, inverting, and sorting whole lines by a key. It runs them
 * through the LibraryRunTest fixture, whose Matrix builder takes a grid row by row, whose Rows
 * reads a value back the same way, and whose Reports lists the collected messages as pairs ending
 * in the message text. Each test passes the result value first and the operands after it, then
 * checks the result's shape, precision and elements and the exact report text. Report texts give a
 * matrix's width before its height, so two rows of five read "5 by 2".
 */
#include "runtime/library_matrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "library_run_fixture.h"
#include "model/run_errors.h"
#include "runtime/floating_point.h"

namespace dorirav {
namespace {

using testing::Matrix;
using testing::Rows;
using testing::Scalar;
using ::testing::ElementsAre;
using ::testing::Pair;
using Grid = std::vector<std::vector<double>>;

// Adds nothing to LibraryRunTest; it only gives these tests their own suite name.
class LibraryMatrixTest : public testing::LibraryRunTest {};

TEST_F(LibraryMatrixTest, TransposeSwapsRowsAndColumnsKeepingThePrecision) {
    auto res = Scalar(0);
    // Two rows of three become three rows of two, and the result, which starts as a double scalar,
    // takes the source's integer precision.
    library::Transpose(res.get(), Matrix({{1, 2, 3}, {4, 5, 6}}, VP_INTEGER).get());
    EXPECT_EQ(res->Precision(), VP_INTEGER);
    EXPECT_EQ(Rows(*res), (Grid{{1, 4}, {2, 5}, {3, 6}}));
    auto m = Matrix({{1, 2}});
    // The result and the source are the same value here, so Transpose must read the old 1-by-2 row
    // before it writes the 2-row column.
    library::Transpose(m.get(), m.get());
    EXPECT_EQ(Rows(*m), (Grid{{1}, {2}}));
    // A scalar source gives a single report and no transposed result.
    library::Transpose(res.get(), Scalar(2).get());
    EXPECT_THAT(Reports(), ElementsAre(Pair(0, "Transpose: Cannot transpose a scalar: Value=- scalar 2")));
}

TEST_F(LibraryMatrixTest, SlicesCopyOneRowOrColumn) {
    auto src = Matrix({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}, VP_SINGLE);
    auto res = Scalar(0);
    // A column index of 4.9 selects column 4, which holds 4 in the first row and 9 in the second,
    // so the index is truncated rather than rounded.
    library::SliceCol(res.get(), src.get(), Scalar(4.9).get());
    EXPECT_EQ(res->Precision(), VP_SINGLE);
    EXPECT_EQ(Rows(*res), (Grid{{4}, {9}}));
    library::SliceRow(res.get(), src.get(), Scalar(2).get());
    EXPECT_EQ(Rows(*res), (Grid{{6, 7, 8, 9, 10}}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryMatrixTest, SlicesReportBadOperands) {
    // Column 6 of a 5-wide matrix is past the end, and column 0.5 truncates to 0, which is below
    // the 1-based range, so both are reported as outside the bounds.
    const struct {
        bool row;
        std::unique_ptr<TOMEValue> src;
        std::unique_ptr<TOMEValue> index;
        const char* text;
    } cases[] = {
        {false, Matrix({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}), Scalar(6),
         "SliceCol: Selected column is outside the bounds: Matrix=- 5 by 2 matrix, Column=- scalar 6"},
        {false, Matrix({{1, 2}}), Scalar(0.5),
         "SliceCol: Selected column is outside the bounds: Matrix=- 2 by 1 matrix, Column=- scalar 0.5"},
        {true, Scalar(1), Scalar(1), "SliceRow: Cannot slice a scalar: Matrix=- scalar 1, Row=- scalar 1"},
        {true, Matrix({{1, 2}}), Matrix({{1}}),
         "SliceRow: Cannot use a matrix to select the row to slice: Matrix=- 2 by 1 matrix, Row=- 1 by 1 matrix"},
    };
    // Each case clears the messages and starts from a fresh scalar result, so it sees only its own
    // report, and a failed slice must leave the result a scalar.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TheRunState().ClearMessages();
        auto res = Scalar(3);
        (c.row ? library::SliceRow : library::SliceCol)(res.get(), c.src.get(), c.index.get());
        EXPECT_THAT(Reports(), ElementsAre(Pair(0, c.text)));
        EXPECT_TRUE(res->IsScalar());
    }
    // No row number at all is outside too.
    TheRunState().ClearMessages();
    auto res = Scalar(3);
    // Only the start of the report is checked, because the text that describes a NaN operand is
    // not pinned down here.
    library::SliceRow(res.get(), Matrix({{1, 2}}).get(), Scalar(std::nan("")).get());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_THAT(Reports()[0].second, ::testing::StartsWith("SliceRow: Selected row is outside the bounds: "));
}

TEST_F(LibraryMatrixTest, IdentityKeepsThePrecisionAndPutsOnesOnTheDiagonal) {
    auto m = Scalar(9, VP_INTEGER);
    // The width of 3.7 truncates to 3 and the height is 2, and the result keeps the integer
    // precision it already had.
    library::Identity(m.get(), Scalar(3.7).get(), Scalar(2).get());
    EXPECT_TRUE(m->IsMatrix());
    EXPECT_EQ(m->Precision(), VP_INTEGER);
    EXPECT_EQ(Rows(*m), (Grid{{1, 0, 0}, {0, 1, 0}}));

    // The width of 0.5 truncates to 0, which is reported as invalid.
    library::Identity(m.get(), Scalar(0.5).get(), Scalar(2).get());
    library::Identity(m.get(), Matrix({{1}}).get(), Scalar(2).get());
    library::Identity(m.get(), Scalar(2).get(), Matrix({{1}}).get());
    EXPECT_THAT(Reports(),
                ElementsAre(Pair(0, "Identity: The width and height are invalid: Width=- scalar 0.5, Height=- scalar 2"),
                            Pair(0, "Identity: The width cannot be a matrix: Width=- 1 by 1 matrix"),
                            Pair(0, "Identity: The height cannot be a matrix: Height=- 1 by 1 matrix")));
    // None of the three failed calls changes the result, so it still holds the 3-wide identity.
    EXPECT_EQ(m->Width(), 3);
}

TEST_F(LibraryMatrixTest, IdentityBeyondMemoryIsARunError) {
    auto m = Scalar(0);
    // A 1e12 by 1e12 identity cannot be allocated, so the entry throws ERunError instead of
    // reporting, and afterwards the value must not be left update-locked.
    EXPECT_THROW(library::Identity(m.get(), Scalar(1e12).get(), Scalar(1e12).get()), ERunError);
    EXPECT_FALSE(m->UpdateLocked);
}

TEST_F(LibraryMatrixTest, InitialiseMatrixFillsTheCurrentSize) {
    auto m = Matrix({{1, 2, 3}, {4, 5, 6}});
    // The 3-by-2 size is kept while the precision becomes byte, and the default of 7.9 is stored
    // as 7 in every element.
    library::InitialiseMatrix(m.get(), VP_BYTE, Scalar(7.9).get());
    EXPECT_EQ(m->Precision(), VP_BYTE);
    EXPECT_EQ(Rows(*m), (Grid{{7, 7, 7}, {7, 7, 7}}));

    auto fresh = std::make_unique<TOMEValue>();
    // A default-constructed value becomes a 1-by-1 matrix holding the default.
    library::InitialiseMatrix(fresh.get(), VP_SINGLE, Scalar(2.5).get());
    EXPECT_TRUE(fresh->IsMatrix());
    EXPECT_EQ(Rows(*fresh), (Grid{{2.5}}));

    // An out-of-range default is reported once, not once per element.
    project.rangeChecking = true;
    // With range checking on, a default of 300 does not fit a byte, so every element becomes 0 and
    // only one report is made.
    library::InitialiseMatrix(m.get(), VP_BYTE, Scalar(300).get());
    EXPECT_EQ(Rows(*m), (Grid{{0, 0, 0}, {0, 0, 0}}));
    library::InitialiseMatrix(m.get(), VP_BYTE, Matrix({{1}}).get());
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].first, 1);
    // A matrix given as the default is reported under a different category from the range check,
    // and its text has no entry-name prefix.
    EXPECT_THAT(Reports()[1], Pair(0, "Cannot initialise matrix: Default=- 1 by 1 matrix"));
}

// The product of two square matrices given row by row.
Grid Product(const Grid& a, const Grid& b) {
    // The result starts as an n-by-n grid of zeros and takes p[i][j] as the sum over k of
    // a[i][k]*b[k][j], so b must have at least as many rows and columns as a.
    Grid p(a.size(), std::vector<double>(a.size(), 0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a.size(); ++j)
            for (std::size_t k = 0; k < a.size(); ++k) p[i][j] += a[i][k] * b[k][j];
    return p;
}

TEST_F(LibraryMatrixTest, MatrixInverseGivesADoubleMatrix) {
    const Grid cases[] = {
        {{4, 7}, {2, 6}},
        {{0, 1, 2}, {1, 0, 3}, {4, -3, 8}},  // needs a row exchange
        {{1e-3, 2e-3}, {3e-3, 5e-3}},
    };
    for (const Grid& rows : cases) {
        // The constructor takes the width, precision, flags and height in that order, and
        // SetElement takes a 1-based column and then a row.
        auto src = std::make_unique<TOMEValue>(static_cast<int>(rows.size()), VP_SINGLE, VF_MATRIX,
                                               static_cast<int>(rows.size()));
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows.size(); ++x)
                src->SetElement(static_cast<int>(x + 1), static_cast<int>(y + 1), rows[y][x]);
        // The result starts as a byte scalar, and the inverse must replace it with a double matrix
        // whatever the source precision.
        auto res = Scalar(0, VP_BYTE);
        library::MatrixInverse(res.get(), src.get());
        ASSERT_TRUE(res->IsMatrix());
        EXPECT_EQ(res->Precision(), VP_DOUBLE);
        // Multiplying the source by its inverse must give the identity to within 1e-6 in every
        // element.
        const Grid identity = Product(Rows(*src), Rows(*res));
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < rows.size(); ++j) EXPECT_NEAR(identity[i][j], i == j ? 1 : 0, 1e-6);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryMatrixTest, MatrixInverseReportsMatricesWithoutInverse) {
    auto res = Scalar(5);
    // The second row is twice the first, which makes the matrix singular; the 3-by-2 matrix is not
    // square, and a scalar 0 counts as a singular value.
    library::MatrixInverse(res.get(), Matrix({{1, 2}, {2, 4}}).get());
    library::MatrixInverse(res.get(), Matrix({{1, 2, 3}, {4, 5, 6}}).get());
    library::MatrixInverse(res.get(), Scalar(0).get());
    EXPECT_THAT(Reports(),
                ElementsAre(Pair(0, "MatrixInverse: Cannot invert a singular matrix: Value=- 2 by 2 matrix"),
                            Pair(0, "MatrixInverse: Cannot invert a non-square matrix: Value=- 3 by 2 matrix"),
                            Pair(0, "MatrixInverse: Cannot invert a singular matrix: Value=- scalar 0")));
    EXPECT_TRUE(res->IsScalar());
    // A scalar inverts to its reciprocal, so 4 gives 0.25, held as a double.
    library::MatrixInverse(res.get(), Scalar(4, VP_INTEGER).get());
    EXPECT_EQ(res->Precision(), VP_DOUBLE);
    EXPECT_EQ(res->GetScalar(), 0.25);
}

TEST_F(LibraryMatrixTest, QuickSortMovesWholeLinesByTheirKeys) {
    const Grid columns{{3, 1, 2}, {10, 20, 30}};
    // Both grids are three columns wide and two rows high; the first is used for sorting columns
    // and the second for sorting rows.
    const Grid rows{{3, 10, 2}, {1, 20, 1}};
    // In the 1.6 case, the order 2, 1, 3 comes from sorting descending on row 2 (30, 20, 10), so
    // QuickSort rounds the row index instead of truncating it, and each column moves as a whole.
    const struct {
        const char* name;
        Grid start;
        double rowcol;
        int order;
        int direction;
        Grid expected;
    } cases[] = {
        {"columns by row 1", columns, 1, library::kSortAscending, library::kSortColumnsByRow, {{1, 2, 3}, {20, 30, 10}}},
        {"columns by row 1 descending", columns, 1, library::kSortDescending, library::kSortColumnsByRow,
         {{3, 2, 1}, {10, 30, 20}}},
        {"columns by row 1.6", columns, 1.6, library::kSortDescending, library::kSortColumnsByRow,
         {{2, 1, 3}, {30, 20, 10}}},
        {"rows by column 3", rows, 3, library::kSortAscending, library::kSortRowsByColumn, {{1, 20, 1}, {3, 10, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The matrix is built element by element with integer precision, so the test can check
        // that sorting keeps that precision.
        auto m = std::make_unique<TOMEValue>(3, VP_INTEGER, VF_MATRIX, 2);
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 3; ++x) m->SetElement(x, y, c.start[y - 1][x - 1]);
        library::QuickSort(m.get(), Scalar(c.rowcol).get(), c.order, c.direction);
        EXPECT_EQ(Rows(*m), c.expected);
        EXPECT_EQ(m->Precision(), VP_INTEGER);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryMatrixTest, QuickSortOrdersLongRowsWithDuplicates) {
    std::mt19937 random(7);
    for (const int count : {8, 9, 50, 1000}) {
        SCOPED_TRACE(count);
        auto m = std::make_unique<TOMEValue>(2, VP_DOUBLE, VF_MATRIX, count);
        for (int y = 1; y <= count; ++y) {
            // The keys lie between 0 and 19, so every count above 20 is certain to repeat keys,
            // and the smaller counts are likely to.
            const double key = static_cast<double>(random() % 20);
            m->SetElement(1, y, y);    // the line's identity
            m->SetElement(2, y, key);  // the key column
        }
        std::vector<std::pair<double, double>> before;
        for (int y = 1; y <= count; ++y) before.emplace_back(m->GetElement(2, y), m->GetElement(1, y));
        library::QuickSort(m.get(), Scalar(2).get(), library::kSortAscending, library::kSortRowsByColumn);
        std::vector<std::pair<double, double>> after;
        for (int y = 1; y <= count; ++y) after.emplace_back(m->GetElement(2, y), m->GetElement(1, y));
        // Only the keys are checked for order, since rows with equal keys may come out in any
        // order.
        EXPECT_TRUE(std::is_sorted(after.begin(), after.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        // Sorting the (key, identity) pairs taken before and after the sort and comparing them
        // shows the rows were permuted without any key being separated from its row number.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);  // every row moved as a whole
    }
}

TEST_F(LibraryMatrixTest, QuickSortReportsWhatItCannotSort) {
    // Each case needs its own matrix, because the cases own their values through unique_ptr.
    const auto grid = [] { return Matrix({{3, 1, 2}, {10, 20, 30}}); };
    const struct {
        std::unique_ptr<TOMEValue> dest;
        std::unique_ptr<TOMEValue> rowcol;
        int direction;
        const char* text;
    } cases[] = {
        {grid(), Matrix({{1}}), library::kSortColumnsByRow,
         "Cannot use a matrix as the row/col in a QuickSort: RowCol=- 1 by 1 matrix"},
        {testing::Temporal({1, 2}), Scalar(1), library::kSortColumnsByRow,
         "Cannot QuickSort a temporal matrix: Value=- 2 by 1 matrix (temporal)"},
        {Scalar(4), Scalar(1), library::kSortColumnsByRow, "Cannot sort a scalar using QuickSort: Value=- scalar 4"},
        {grid(), Scalar(3), library::kSortColumnsByRow,
         "The row index is out of bounds in QuickSort: Value=- 3 by 2 matrix, Row=- scalar 3"},
        {grid(), Scalar(0.5), library::kSortColumnsByRow,
         "The row index is out of bounds in QuickSort: Value=- 3 by 2 matrix, Row=- scalar 0.5"},
        {grid(), Scalar(0), library::kSortRowsByColumn,
         "The column index is out of bounds in QuickSort: Value=- 3 by 2 matrix, Column=- scalar 0"},
    };
    // Matrix row indices, temporal and scalar targets, and indices that round outside the matrix
    // (3 of 2 rows, 0.5, and column 0) are each reported once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TheRunState().ClearMessages();
        library::QuickSort(c.dest.get(), c.rowcol.get(), library::kSortAscending, c.direction);
        EXPECT_THAT(Reports(), ElementsAre(Pair(0, c.text)));
    }
    // A NaN key is not reported; comparing it raises EFloatingPointError, which ends the entry.
    auto m = Matrix({{3, std::nan(""), 2}});
    EXPECT_THROW(library::QuickSort(m.get(), Scalar(1).get(), library::kSortAscending, library::kSortColumnsByRow),
                 library::EFloatingPointError);
}

}  // namespace
}  // namespace dorirav
