/*
 * Exercises the run library's operator entries: arithmetic, comparisons, logic, Not and Test, one-
 * and two-index element access, matrix creation, precision conversion, increment and decrement,
 * width and height, and assignment. Binary operators take both operands first and the result last,
 * whereas conversions and creation take the result first. A temporal value stands for its element
 * at the current step, which SetDay chooses. The tests check that every entry empties the
 * library's temporaries list before it returns. Floating-point faults come out as
 * EFloatingPointError exceptions rather than reports, and the FloatingPointErrorOf helper turns
 * them into text that a test can compare.
 */
#include "runtime/library_operators.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "library_run_fixture.h"
#include "model/run_errors.h"
#include "runtime/floating_point.h"
#include "runtime/library_context.h"

namespace dorirav::library {
namespace {

using testing::LibraryRunTest;
using testing::Matrix;
using testing::Rows;
using testing::Scalar;
using testing::Temporal;
using Grid = std::vector<std::vector<double>>;
using Binary = void (*)(TOMEValue*, TOMEValue*, TOMEValue*);
using Reported = std::vector<std::pair<int, std::string>>;

// A quiet NaN used to make comparisons, logic and conversions raise their invalid-operation error,
// while arithmetic carries it through to the result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class LibraryOperatorsTest : public LibraryRunTest {
protected:
    // The floating-point error an entry raised; empty when none.
    static std::string FloatingPointErrorOf(const std::function<void()>& entry) {
        try {
            entry();
        } catch (const EFloatingPointError& error) {
            return error.what();
        }
        return {};
    }
};

TEST_F(LibraryOperatorsTest, ScalarArithmeticTakesTheWiderPrecision) {
    struct Case {
        const char* name;
        Binary entry;
        double a;
        ValuePrecType pa;
        double b;
        ValuePrecType pb;
        double result;
        ValuePrecType precision;
    };
    // Byte results wrap modulo 256, so 200 + 100 = 300 is stored as 44 and 1 - 2 as 255. Mixed
    // precisions take the wider one, and Div always gives a double, so 7 / 2 in bytes is 3.5.
    const Case cases[] = {
        {"bytes wrap", Add, 200, VP_BYTE, 100, VP_BYTE, 44, VP_BYTE},
        {"integer plus single", Add, 3, VP_INTEGER, 0.5, VP_SINGLE, 3.5, VP_SINGLE},
        {"byte minus byte below zero", Sub, 1, VP_BYTE, 2, VP_BYTE, 255, VP_BYTE},
        {"integer minus double", Sub, 1, VP_INTEGER, 2.25, VP_DOUBLE, -1.25, VP_DOUBLE},
        {"integer product wraps", Mult, 300, VP_INTEGER, 200, VP_INTEGER, 27232, VP_INTEGER},
        {"single product", Mult, 1.5, VP_SINGLE, 3, VP_BYTE, 4.5, VP_SINGLE},
        {"byte quotient is double", Div, 7, VP_BYTE, 2, VP_BYTE, 3.5, VP_DOUBLE},
        {"double quotient", Div, -1, VP_DOUBLE, 8, VP_INTEGER, -0.125, VP_DOUBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result starts as a byte matrix, so each case checks that the entry replaces both its
        // shape and its precision with those of a scalar.
        auto res = Matrix({{9, 9}}, VP_BYTE);
        c.entry(Scalar(c.a, c.pa).get(), Scalar(c.b, c.pb).get(), res.get());
        EXPECT_EQ(res->Flags(), VF_SCALAR);
        EXPECT_EQ(res->Width(), 1);
        EXPECT_EQ(res->Precision(), c.precision);
        EXPECT_EQ(res->GetScalar(), c.result);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryOperatorsTest, OutOfRangeResultIsReportedAndStoredAsZeroUnderRangeChecking) {
    project.rangeChecking = true;
    auto res = Scalar(0);
    // With range checking on, the byte sum of 300 is not wrapped: it is reported under
    // kNumericErrors and 0 is stored in its place.
    Add(Scalar(200, VP_BYTE).get(), Scalar(100, VP_BYTE).get(), res.get());
    EXPECT_EQ(res->GetScalar(), 0);
    EXPECT_EQ(Reports(), (Reported{{kNumericErrors, "Range check: Setting value 0(byte) to 300.000"}}));
}

TEST_F(LibraryOperatorsTest, OperandShapesTheEntryCannotTakeAreReported) {
    struct Case {
        Binary entry;
        std::unique_ptr<TOMEValue> a;
        std::unique_ptr<TOMEValue> b;
        int category;
        std::string text;
    };
    // Add and Sub need two matrices of the same size, so a matrix whose size matches only as a
    // transpose is rejected. Mult rejects two rows and any pair whose first width differs from the
    // second height. Division by zero is the only numeric error in this table.
    Case cases[] = {
        {Add, Scalar(1), Matrix({{1, 2, 3}, {4, 5, 6}}), kMatrixErrors,
         "Cannot add these matrices - - scalar 1 plus - 3 by 2 matrix"},
        {Add, Matrix({{1, 2}}), Matrix({{1}, {2}}), kMatrixErrors,
         "Cannot add these matrices - - 2 by 1 matrix plus - 1 by 2 matrix"},
        {Sub, Matrix({{1, 2}}), Matrix({{1, 2}}), kMatrixErrors,
         "Cannot subtract these matrices - - 2 by 1 matrix minus - 2 by 1 matrix"},
        {Mult, Matrix({{1, 2, 3}}), Matrix({{1, 2, 3}}), kMatrixErrors,
         "Cannot use * to vector multiply matrices - use GridProd instead.\r\r- 3 by 1 matrix times - 3 by 1 matrix"},
        {Mult, Matrix({{1, 2}, {3, 4}}), Matrix({{1, 2}, {3, 4}, {5, 6}}), kMatrixErrors,
         "Cannot multiply unmatched matrices - width of first must match the height of the second.\r\r"
         "- 2 by 2 matrix times - 2 by 3 matrix"},
        {Div, Scalar(1), Matrix({{1, 2}}), kMatrixErrors,
         "Cannot divide matrices - - scalar 1 divided by - 2 by 1 matrix"},
        {Div, Scalar(7), Scalar(0), kNumericErrors, "Cannot divide by zero - - scalar 7 divided by - scalar 0"},
        {Div, Matrix({{1, 2}}), Scalar(0), kNumericErrors,
         "Cannot divide by zero - - 2 by 1 matrix divided by - scalar 0"},
        {LT, Scalar(1), Matrix({{1}}), kMatrixErrors, "Cannot compare LT matrices - - scalar 1 < - 1 by 1 matrix"},
        {GT, Matrix({{1}}), Scalar(1), kMatrixErrors, "Cannot compare GT matrices - - 1 by 1 matrix > - scalar 1"},
        {GE, Scalar(1), Matrix({{1}}), kMatrixErrors, "Cannot compare GE matrices - - scalar 1 >= - 1 by 1 matrix"},
        {LE, Scalar(1), Matrix({{1}}), kMatrixErrors, "Cannot compare LE matrices - - scalar 1 <= - 1 by 1 matrix"},
        {NE, Scalar(1), Matrix({{1}}), kMatrixErrors, "Cannot compare NE matrices - - scalar 1 != - 1 by 1 matrix"},
        {EQ, Scalar(1), Matrix({{1}}), kMatrixErrors, "Cannot compare EQ matrices - - scalar 1 == - 1 by 1 matrix"},
        {And, Scalar(1), Matrix({{1}}), kMatrixErrors, "Cannot AND matrices - - scalar 1 and - 1 by 1 matrix"},
        {Or, Matrix({{1}}), Scalar(1), kMatrixErrors, "Cannot OR matrices - - 1 by 1 matrix or - scalar 1"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case clears the earlier messages, so the comparison sees exactly one report.
        TheRunState().ClearMessages();
        auto res = Scalar(5, VP_INTEGER);
        c.entry(c.a.get(), c.b.get(), res.get());
        EXPECT_EQ(Reports(), (Reported{{c.category, c.text}}));
    }
}

TEST_F(LibraryOperatorsTest, DivisionByZeroKeepsTheOldResultAsADoubleScalar) {
    auto res = Scalar(5, VP_INTEGER);
    Div(Scalar(7).get(), Scalar(0).get(), res.get());
    // The result is switched to double before the zero divisor is found, so an integer result
    // loses its old 5 and reads 0.
    EXPECT_EQ(res->Precision(), VP_DOUBLE);
    EXPECT_EQ(res->GetScalar(), 0);  // the precision change cleared it

    auto doubleRes = Scalar(5);
    Div(Scalar(7).get(), Scalar(0).get(), doubleRes.get());
    // A result that is already double keeps its old value when the division fails.
    EXPECT_EQ(doubleRes->GetScalar(), 5);
}

TEST_F(LibraryOperatorsTest, MatrixArithmetic) {
    struct Case {
        const char* name;
        Binary entry;
        std::unique_ptr<TOMEValue> a;
        std::unique_ptr<TOMEValue> b;
        Grid result;
        ValuePrecType precision;
    };
    // Byte 6 plus single 250 gives 256 with no wrap, because the sum takes single precision. In
    // the product, row 1 of a is 1, 2, 3; against column 1 of b (1, 0, 2) it gives 7 and against
    // column 2 (0, 1, 2) it gives 8. A row times a column gives 1*4 + 2*5 + 3*6 = 32, and a column
    // times a row gives the 2-by-2 outer product.
    Case cases[] = {
        {"element-wise sum", Add, Matrix({{1, 2, 3}, {4, 5, 6}}, VP_BYTE),
         Matrix({{0.5, 0, 0}, {0, 0, 250}}, VP_SINGLE), {{1.5, 2, 3}, {4, 5, 256}}, VP_SINGLE},
        {"byte sum wraps per element", Add, Matrix({{200, 1}}, VP_BYTE), Matrix({{100, 1}}, VP_BYTE), {{44, 2}},
         VP_BYTE},
        {"scalar times matrix", Mult, Scalar(2, VP_INTEGER), Matrix({{1, 2}, {3, 4}}, VP_BYTE), {{2, 4}, {6, 8}},
         VP_INTEGER},
        {"matrix times scalar", Mult, Matrix({{1, 2}}, VP_SINGLE), Scalar(0.5), {{0.5, 1}}, VP_DOUBLE},
        // a has 2 rows and 3 columns, b 3 rows and 2 columns.
        {"matrix product", Mult, Matrix({{1, 2, 3}, {4, 5, 6}}), Matrix({{1, 0}, {0, 1}, {2, 2}}, VP_INTEGER),
         {{7, 8}, {16, 17}}, VP_DOUBLE},
        {"row times column", Mult, Matrix({{1, 2, 3}}), Matrix({{4}, {5}, {6}}), {{32}}, VP_DOUBLE},
        {"column times row", Mult, Matrix({{1}, {2}}), Matrix({{3, 4}}), {{3, 4}, {6, 8}}, VP_DOUBLE},
        {"matrix over scalar", Div, Matrix({{1, 2}}, VP_BYTE), Scalar(4, VP_BYTE), {{0.25, 0.5}}, VP_DOUBLE},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(9, VP_BYTE);
        c.entry(c.a.get(), c.b.get(), res.get());
        EXPECT_EQ(res->Flags(), VF_MATRIX);
        EXPECT_EQ(res->Precision(), c.precision);
        EXPECT_EQ(Rows(*res), c.result);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryOperatorsTest, MatrixResultSendsOneNotice) {
    auto res = Scalar(0);
    // A result in the main list announces its changes, and a matrix result must send one notice in
    // total rather than one per element.
    res->InMainList = true;
    Add(Matrix({{1, 2}, {3, 4}}).get(), Matrix({{1, 1}, {1, 1}}).get(), res.get());
    EXPECT_EQ(project.notices.size(), 1u);
    res->InMainList = false;
}

TEST_F(LibraryOperatorsTest, ResultThatIsAlsoAnOperandIsComputedFromTheOldOperand) {
    auto a = Matrix({{1, 2}, {3, 4}}, VP_BYTE);
    // The sum is written into one of its own operands, yet every element must come from the old
    // values; the byte operand plus 0.5 also widens the result so that it can hold 1.5.
    Add(a.get(), Matrix({{0.5, 0.5}, {0.5, 0.5}}).get(), a.get());
    EXPECT_EQ(Rows(*a), (Grid{{1.5, 2.5}, {3.5, 4.5}}));

    auto square = Matrix({{1, 2}, {3, 4}});
    // Squaring in place: the first row gives 1*1 + 2*3 = 7 and 1*2 + 2*4 = 10, which is only right
    // if the product reads the original elements throughout.
    Mult(square.get(), square.get(), square.get());
    EXPECT_EQ(Rows(*square), (Grid{{7, 10}, {15, 22}}));

    auto flag = Scalar(0, VP_INTEGER);
    // Not takes its operand first and its result second, and here both are the same value; 0 gives
    // a byte 1.
    Not(flag.get(), flag.get());
    EXPECT_EQ(flag->Precision(), VP_BYTE);
    EXPECT_EQ(flag->GetScalar(), 1);
}

TEST_F(LibraryOperatorsTest, FloatingPointFaultsEndTheEntry) {
    struct Case {
        const char* name;
        Binary entry;
        std::unique_ptr<TOMEValue> a;
        std::unique_ptr<TOMEValue> b;
        const char* error;
    };
    // The single-precision product, 3e38 * 10, fits in a double but not in a single, so the
    // overflow is checked against the result's precision. Or of 1e19 fails because the value lies
    // beyond the range of a 64-bit integer.
    Case cases[] = {
        {"scalar sum overflows", Add, Scalar(1e308), Scalar(1e308), "Floating point overflow"},
        {"single result overflows", Mult, Scalar(3e38, VP_SINGLE), Scalar(10, VP_SINGLE), "Floating point overflow"},
        {"quotient overflows", Div, Scalar(1e300), Scalar(1e-300), "Floating point overflow"},
        {"element sum overflows", Add, Matrix({{1, 1e308}}), Matrix({{1, 1e308}}), "Floating point overflow"},
        {"product sum overflows", Mult, Matrix({{1e308, 1e308}}), Matrix({{2}, {2}}), "Floating point overflow"},
        {"comparing NaN", LT, Scalar(kNaN), Scalar(1), "Invalid floating point operation"},
        {"equal NaN", EQ, Scalar(1), Scalar(kNaN), "Invalid floating point operation"},
        {"and of NaN", And, Scalar(kNaN), Scalar(1), "Invalid floating point operation"},
        {"or beyond 64 bits", Or, Scalar(1e19), Scalar(1), "Invalid floating point operation"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(0);
        EXPECT_EQ(FloatingPointErrorOf([&] { c.entry(c.a.get(), c.b.get(), res.get()); }), c.error);
    }
    auto res = Scalar(0);
    EXPECT_EQ(FloatingPointErrorOf([&] { Not(Matrix({{0, kNaN}}).get(), res.get()); }),
              "Invalid floating point operation");
    EXPECT_EQ(FloatingPointErrorOf([&] { library::Test(Scalar(kNaN).get()); }), "Invalid floating point operation");
    // Adding NaN raises no error; the NaN is stored in the result.
    EXPECT_EQ(FloatingPointErrorOf([&] { Add(Scalar(kNaN).get(), Scalar(1).get(), res.get()); }), "");
    EXPECT_TRUE(std::isnan(res->GetScalar()));
}

TEST_F(LibraryOperatorsTest, ComparisonsGiveByteOneOrZero) {
    struct Case {
        Binary entry;
        double a;
        double b;
        double result;
    };
    // Every comparison gives a byte 1 or 0 whatever the result held before, and EQ compares
    // exactly, so 0.1 and 0.1000001 are unequal.
    const Case cases[] = {{LT, 1, 2, 1}, {LT, 2, 2, 0}, {GT, 3, 2, 1}, {GT, 2, 2, 0},
                          {GE, 2, 2, 1}, {GE, 1, 2, 0}, {LE, 2, 2, 1}, {LE, 3, 2, 0},
                          {NE, 1, 2, 1}, {NE, 2, 2, 0}, {EQ, 2, 2, 1}, {EQ, 0.1, 0.1000001, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        auto res = Scalar(7, VP_DOUBLE);
        c.entry(Scalar(c.a).get(), Scalar(c.b).get(), res.get());
        EXPECT_EQ(res->Precision(), VP_BYTE);
        EXPECT_EQ(res->GetScalar(), c.result);
    }
}

TEST_F(LibraryOperatorsTest, LogicRoundsHalvesToEvenAndWorksOnBits) {
    struct Case {
        Binary entry;
        double a;
        double b;
        double result;
    };
    // Operands are rounded to whole numbers with halves going to even before the bits are
    // combined: 2.5 becomes 2 and 2 AND 3 = 2, 1.5 becomes 2 and 2 OR 4 = 6, and -1 has every bit
    // set, so -1 AND 6 = 6. The result is a double even when one operand is an integer.
    const Case cases[] = {{And, 1, 1, 1}, {And, 2, 1, 0},  {Or, 2, 1, 3},   {And, 2.5, 3, 2},
                          {Or, 0, 0, 0},  {Or, 1.5, 4, 6}, {And, -1, 6, 6}, {Or, 0.4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        auto res = Scalar(7);
        c.entry(Scalar(c.a).get(), Scalar(c.b, VP_INTEGER).get(), res.get());
        EXPECT_EQ(res->Precision(), VP_DOUBLE);
        EXPECT_EQ(res->GetScalar(), c.result);
    }
}

TEST_F(LibraryOperatorsTest, NotIsOneOnlyForZero) {
    struct Case {
        const char* name;
        std::unique_ptr<TOMEValue> value;
        double result;
    };
    // A matrix gives 1 only when all of its elements are zero. The temporal value is read at step
    // 2, where it holds 0.
    Case cases[] = {{"zero", Scalar(0, VP_SINGLE), 1},
                    {"non-zero", Scalar(-0.5), 0},
                    {"zero matrix", Matrix({{0, 0}, {0, 0}}), 1},
                    {"matrix with one element set", Matrix({{0, 0}, {0, 3}}, VP_INTEGER), 0},
                    {"temporal step", Temporal({5, 0, 5}), 1}};
    SetDay(2);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Matrix({{4, 4}});
        Not(c.value.get(), res.get());
        EXPECT_EQ(res->Flags(), VF_SCALAR);
        EXPECT_EQ(res->Precision(), VP_BYTE);
        EXPECT_EQ(res->GetScalar(), c.result);
    }
    // Reading the temporal operand may use a temporary, and Not must release it before it returns.
    EXPECT_TRUE(TheLibrary().Temporaries().Empty());
}

TEST_F(LibraryOperatorsTest, TemporalOperandsActAsTheCurrentStep) {
    auto series = Temporal({1, 2, 3}, VP_INTEGER);
    SetDay(3);
    auto res = Scalar(0);
    // At step 3 the integer series stands for 3, so adding a single 0.5 gives a single 3.5, and
    // the series times itself gives 9.
    Add(series.get(), Scalar(0.5, VP_SINGLE).get(), res.get());
    EXPECT_EQ(res->Precision(), VP_SINGLE);
    EXPECT_EQ(res->GetScalar(), 3.5);
    Mult(series.get(), series.get(), res.get());
    EXPECT_EQ(res->GetScalar(), 9);
    EXPECT_TRUE(TheLibrary().Temporaries().Empty());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryOperatorsTest, HaltingReportLeavesTemporariesForTheNextEntry) {
    // At the Halt level a matrix error throws EMatrixError, which leaves behind the temporary made
    // for the temporal operand; the next entry that runs empties the list.
    project.levels[kMatrixErrors] = message_level::Halt;
    auto series = Temporal({1, 2, 3});
    auto res = Scalar(0);
    EXPECT_THROW(Add(series.get(), Matrix({{1}}).get(), res.get()), EMatrixError);
    EXPECT_EQ(TheLibrary().Temporaries().Size(), 1u);
    Add(Scalar(1).get(), Scalar(2).get(), res.get());
    EXPECT_TRUE(TheLibrary().Temporaries().Empty());
}

TEST_F(LibraryOperatorsTest, TestCountsNonZeroScalarsAsTrueAndReportsMatrices) {
    EXPECT_TRUE(library::Test(Scalar(0.1).get()));
    EXPECT_TRUE(library::Test(Scalar(-3, VP_INTEGER).get()));
    EXPECT_FALSE(library::Test(Scalar(0, VP_BYTE).get()));
    EXPECT_TRUE(Reports().empty());

    std::initializer_list<double> year = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A matrix operand is reported yet still counts as true, even the matrix holding only 0.
    EXPECT_TRUE(library::Test(Temporal(year).get()));
    EXPECT_TRUE(library::Test(Matrix({{0}}).get()));
    EXPECT_EQ(Reports(), (Reported{{kMatrixErrors, "Cannot TEST matrix - - 12 by 1 matrix (temporal)"},
                                   {kMatrixErrors, "Cannot TEST matrix - - 1 by 1 matrix"}}));
}

TEST_F(LibraryOperatorsTest, TestLooksForAStopRequestEveryTenThousandCalls) {
    auto condition = Scalar(1);
    auto events = [this] {
        int count = 0;
        for (const auto& call : project.host.Calls()) count += call.what == "events";
        return count;
    };
    // Every Test call increases TheLibrary().TestCalls, and no check happens until the count
    // passes kTestsBetweenStopChecks.
    for (int i = 0; i < kTestsBetweenStopChecks; ++i) library::Test(condition.get());
    EXPECT_EQ(events(), 0);

    // No stop request: events run, no question, the count starts again.
    library::Test(condition.get());
    // The check records two events calls with the host and resets the counter to 0.
    EXPECT_EQ(events(), 2);
    EXPECT_EQ(TheLibrary().TestCalls, 0);

    // A stop request answered No: the run goes on and the request is dropped.
    TheRunState().StopRequested = true;
    project.host.QueueAnswer(MessageAnswer::No);
    // Within one more full interval the check finds the request, asks a Yes/No question of the
    // Error kind, and on No returns true and clears StopRequested.
    for (int i = 0; i <= kTestsBetweenStopChecks; ++i) EXPECT_TRUE(library::Test(condition.get()));
    ASSERT_EQ(project.host.Messages().size(), 1u);
    EXPECT_EQ(project.host.Messages()[0],
              "The models are currently running.  Select YES if you really want to stop the model run right now, "
              "or No to wait a bit longer for it to finish.");
    EXPECT_EQ(project.host.Calls().back().buttons, MessageButtons::YesNo);
    EXPECT_EQ(project.host.Calls().back().kind, MessageKind::Error);
    EXPECT_FALSE(TheRunState().StopRequested);

    // Answered Yes: the run ends.
    TheRunState().StopRequested = true;
    project.host.QueueAnswer(MessageAnswer::Yes);
    for (int i = 0; i < kTestsBetweenStopChecks; ++i) library::Test(condition.get());
    // When the answer is Yes, the call that makes the check throws ERunError instead of returning,
    // and the counter is still reset.
    try {
        library::Test(condition.get());
        ADD_FAILURE() << "the run was not stopped";
    } catch (const ERunError& error) {
        EXPECT_STREQ(error.what(), "User halted model run");
    }
    EXPECT_EQ(TheLibrary().TestCalls, 0);
}

TEST_F(LibraryOperatorsTest, Array2IndexReadsAndStoresElements) {
    // 3 columns, 2 rows.
    auto matrix = Matrix({{11, 21, 31}, {12, 22, 32}}, VP_INTEGER);
    struct Case {
        double x;
        double y;
        double element;
    };
    // Indices are rounded with halves going to even: column 2.5 reads column 2 and row 2.5 reads
    // row 2, while column 3.5 becomes 4, past three columns, and column 0.5 becomes 0. A zero in
    // the element field marks a case that must fail.
    for (const Case& c : {Case{1, 1, 11}, {3, 2, 32}, {2.5, 1, 21}, {3.5, 0.6, 0}, {0.5, 1, 0}, {1, 2.5, 12}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        TheRunState().ClearMessages();
        auto element = Scalar(-1, VP_BYTE);
        Array2Index(element.get(), matrix.get(), Scalar(c.x).get(), Scalar(c.y).get(), kReadElement);
        if (c.element == 0) {
            // The byte -1 is stored as 255, and a failed read leaves it as it was.
            EXPECT_EQ(element->GetScalar(), 255);  // untouched
            ASSERT_EQ(Reports().size(), 1u);
            const std::string lead = "Cannot get matrix index - Matrix: - 3 by 2 matrix, Column: - scalar ";
            EXPECT_EQ(Reports()[0].second.rfind(lead, 0), 0u);
        } else {
            // A successful read gives the element the matrix's integer precision.
            EXPECT_EQ(element->Precision(), VP_INTEGER);
            EXPECT_EQ(element->GetScalar(), c.element);
            EXPECT_TRUE(Reports().empty());
        }
    }

    // Stored into an integer matrix, 99.7 becomes 99. Column 4 and a matrix source are each
    // reported once and change nothing.
    Array2Index(Scalar(99.7).get(), matrix.get(), Scalar(2).get(), Scalar(1).get(), kStoreElement);
    Array2Index(Scalar(5).get(), matrix.get(), Scalar(4).get(), Scalar(1).get(), kStoreElement);
    Array2Index(Matrix({{1}}).get(), matrix.get(), Scalar(1).get(), Scalar(1).get(), kStoreElement);
    EXPECT_EQ(Rows(*matrix), (Grid{{11, 99, 31}, {12, 22, 32}}));
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(LibraryOperatorsTest, Array2IndexOfATemporalMatrixReportsTwice) {
    auto series = Temporal({1, 2, 3});
    auto element = Scalar(0);
    Array2Index(element.get(), series.get(), Scalar(1).get(), Scalar(1).get(), kReadElement);
    Array2Index(Scalar(5).get(), series.get(), Scalar(1).get(), Scalar(1).get(), kStoreElement);
    const std::string operands = "- 3 by 1 matrix (temporal), Column: - scalar 1, Row: - scalar 1";
    // A temporal matrix cannot be indexed, so each read or write gives a specific report followed
    // by the general one.
    EXPECT_EQ(Reports(), (Reported{{kMatrixErrors, "Cannot read temporal matrix index - Matrix: " + operands},
                                   {kMatrixErrors, "Cannot get matrix index - Matrix: " + operands},
                                   {kMatrixErrors, "Cannot write temporal matrix index - Matrix: " + operands},
                                   {kMatrixErrors, "Cannot get matrix index - Matrix: " + operands}}));
    EXPECT_EQ(Rows(*series), (Grid{{1, 2, 3}}));
}

TEST_F(LibraryOperatorsTest, Array2IndexStoreKeepsRangeChecksAndAnnouncesTheElement) {
    project.rangeChecking = true;
    auto matrix = Matrix({{0, 0}, {0, 0}}, VP_BYTE);
    matrix->InMainList = true;
    Array2Index(Scalar(7).get(), matrix.get(), Scalar(2).get(), Scalar(1).get(), kStoreElement);
    // The range check reports 300 with the column and row as [1,2] and leaves the element at 0.
    // Both stores still send a notice, and the first names column 2, row 1.
    Array2Index(Scalar(300).get(), matrix.get(), Scalar(1).get(), Scalar(2).get(), kStoreElement);
    matrix->InMainList = false;
    EXPECT_EQ(Rows(*matrix), (Grid{{0, 7}, {0, 0}}));
    EXPECT_EQ(Reports(), (Reported{{kNumericErrors, "Range check: Setting [1,2] of value 0(byte) to 300.000"}}));
    ASSERT_EQ(project.notices.size(), 2u);
    EXPECT_EQ(project.notices[0].column, 2);
    EXPECT_EQ(project.notices[0].row, 1);
}

TEST_F(LibraryOperatorsTest, ArrayIndexUsesOneIndexIntoARowOrColumn) {
    struct Case {
        const char* name;
        std::unique_ptr<TOMEValue> matrix;
        double index;
        double element;  // 0: fails
        Reported reports;
    };
    // A single index works only on a one-row or one-column matrix. A failed read gives a specific
    // report and then the general one.
    Case cases[] = {
        {"row", Matrix({{5, 6, 7}}), 2, 6, {}},
        {"column", Matrix({{5}, {6}, {7}}), 3, 7, {}},
        {"past the row", Matrix({{5, 6, 7}}), 4, 0,
         {{kMatrixErrors, "Cannot get single index from 2-D matrix: - 3 by 1 matrix, - scalar 4"},
          {kMatrixErrors, "Cannot get matrix index: - 3 by 1 matrix, - scalar 4"}}},
        {"two-dimensional", Matrix({{5, 6}, {7, 8}}), 1, 0,
         {{kMatrixErrors, "Cannot get single index from 2-D matrix: - 2 by 2 matrix, - scalar 1"},
          {kMatrixErrors, "Cannot get matrix index: - 2 by 2 matrix, - scalar 1"}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheRunState().ClearMessages();
        auto num = Scalar(0);
        ArrayIndex(num.get(), c.matrix.get(), Scalar(c.index).get(), kReadElement);
        EXPECT_EQ(Reports(), c.reports);
        if (c.element != 0) {
            EXPECT_EQ(num->GetScalar(), c.element);
            // After a successful read, a store of 1 at the same index followed by another read
            // must give 1.
            ArrayIndex(Scalar(1).get(), c.matrix.get(), Scalar(c.index).get(), kStoreElement);
            ArrayIndex(num.get(), c.matrix.get(), Scalar(c.index).get(), kReadElement);
            EXPECT_EQ(num->GetScalar(), 1);
        }
    }
    TheRunState().ClearMessages();
    // Storing into a two-dimensional matrix gives only the general report.
    ArrayIndex(Scalar(1).get(), Matrix({{5, 6}, {7, 8}}).get(), Scalar(1).get(), kStoreElement);
    EXPECT_EQ(Reports(), (Reported{{kMatrixErrors, "Cannot get matrix index: - 2 by 2 matrix, - scalar 1"}}));
}

TEST_F(LibraryOperatorsTest, CreateMatrixTruncatesSizesAndKeepsElementsUnlessErased) {
    auto res = Matrix({{1, 2}, {3, 4}}, VP_INTEGER);
    // The sizes truncate, so 3.9 and 1 give a matrix three wide and one high. The existing 1 and 2
    // keep their places and the new element is 0.
    CreateMatrix(res.get(), Scalar(3.9).get(), Scalar(1).get(), VP_INTEGER, kNoErase);
    EXPECT_EQ(res->Flags(), VF_MATRIX);
    EXPECT_EQ(Rows(*res), (Grid{{1, 2, 0}}));

    // With kErase every element is zeroed, and a second size of -4 still yields a single row of
    // two.
    CreateMatrix(res.get(), Scalar(2.9).get(), Scalar(-4).get(), VP_INTEGER, kErase);
    EXPECT_EQ(Rows(*res), (Grid{{0, 0}}));

    auto scalar = Scalar(6, VP_BYTE);
    CreateMatrix(scalar.get(), Scalar(2).get(), Scalar(2).get(), VP_SINGLE, kNoErase);
    EXPECT_EQ(scalar->Flags(), VF_MATRIX);
    EXPECT_EQ(scalar->Precision(), VP_SINGLE);
    EXPECT_EQ(Rows(*scalar), (Grid{{0, 0}, {0, 0}}));  // a precision change loses the elements

    auto series = Temporal({1, 2});
    // A temporal value becomes a plain matrix and loses its temporal data.
    CreateMatrix(series.get(), Scalar(2).get(), Scalar(1).get(), VP_DOUBLE, kNoErase);
    EXPECT_EQ(series->Flags(), VF_MATRIX);
    EXPECT_EQ(series->Temporal(), nullptr);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryOperatorsTest, CreateMatrixReportsSizesItCannotMake) {
    for (double size : {kNaN, -std::numeric_limits<double>::infinity(), 1e10, 60000.0}) {
        SCOPED_TRACE(size);
        TheRunState().ClearMessages();
        auto res = Matrix({{1, 2}});
        // A NaN, negative infinite, 1e10 or 60000 first size paired with a 60000 second size is
        // reported, and the old 2-by-1 matrix is left unchanged.
        CreateMatrix(res.get(), Scalar(size).get(), Scalar(60000).get(), VP_DOUBLE, kErase);
        EXPECT_EQ(Rows(*res), (Grid{{1, 2}}));
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0].second.rfind("Cannot create matrix: Rows=- scalar ", 0), 0u);
    }
    TheRunState().ClearMessages();
    auto res = Scalar(0);
    CreateMatrix(res.get(), Matrix({{1}}).get(), Scalar(2).get(), VP_DOUBLE, kErase);
    EXPECT_EQ(Reports(), (Reported{{kMatrixErrors, "Cannot create matrix: Rows=- 1 by 1 matrix, Cols=- scalar 2"}}));
}

TEST_F(LibraryOperatorsTest, TypeConversions) {
    using Unary = void (*)(TOMEValue*, TOMEValue*);
    struct Case {
        const char* name;
        Unary entry;
        std::unique_ptr<TOMEValue> num;
        ValuePrecType precision;
        Grid result;
    };
    // Conversions truncate toward zero and then wrap. For example, 300.7 gives 300, which wraps to
    // 44 in a byte, -1 gives 255, 70000 gives 70000 - 65536 = 4464 as an integer, and -1.9 gives
    // -1. The result takes its shape from the source.
    Case cases[] = {
        {"double to byte", ByteType, Scalar(300.7), VP_BYTE, {{44}}},
        {"negative to byte", ByteType, Scalar(-1, VP_INTEGER), VP_BYTE, {{255}}},
        {"double to integer", IntegerType, Matrix({{70000, -1.9}}), VP_INTEGER, {{4464, -1}}},
        {"double to single", SingleType, Scalar(0.1), VP_SINGLE, {{static_cast<double>(0.1f)}}},
        {"byte to double", DoubleType, Matrix({{1}, {250}}, VP_BYTE), VP_DOUBLE, {{1}, {250}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(3, VP_SINGLE);
        c.entry(res.get(), c.num.get());
        EXPECT_EQ(res->Flags(), c.num->Flags());
        EXPECT_EQ(res->Precision(), c.precision);
        EXPECT_EQ(Rows(*res), c.result);
    }
    auto res = Scalar(0);
    // NaN and values beyond the integer range raise the invalid-operation error, while a double
    // too large for a single raises overflow.
    EXPECT_EQ(FloatingPointErrorOf([&] { ByteType(res.get(), Scalar(kNaN).get()); }),
              "Invalid floating point operation");
    EXPECT_EQ(FloatingPointErrorOf([&] { IntegerType(res.get(), Matrix({{1, 1e30}}).get()); }),
              "Invalid floating point operation");
    EXPECT_EQ(FloatingPointErrorOf([&] { SingleType(res.get(), Scalar(1e300).get()); }), "Floating point overflow");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryOperatorsTest, IncrementAndDecrementChangeTheCurrentStepOfATemporalValue) {
    auto series = Temporal({1, 2, 3}, VP_BYTE);
    SetDay(2);
    // At step 2 only the second element changes, from 2 to 3; the two decrements then bring it
    // down to 1.
    Increment(series.get());
    EXPECT_EQ(Rows(*series), (Grid{{1, 3, 3}}));
    Decrement(series.get());
    Decrement(series.get());
    EXPECT_EQ(Rows(*series), (Grid{{1, 1, 3}}));

    // A step past the value's end grows it to the run's step count.
    SetDay(5);
    Increment(series.get());
    EXPECT_EQ(series->Width(), 10);
    EXPECT_EQ(series->GetElement(5, 1), 1);
    EXPECT_TRUE(TheLibrary().Temporaries().Empty());
    EXPECT_EQ(Reports().size(), 1u);  // reading step 5 before the value grew
}

TEST_F(LibraryOperatorsTest, IncrementAndDecrementOfScalarsAndMatrices) {
    auto byte = Scalar(255, VP_BYTE);
    // A byte at 255 wraps to 0 when incremented.
    Increment(byte.get());
    EXPECT_EQ(byte->GetScalar(), 0);
    auto real = Scalar(0.5);
    Decrement(real.get());
    EXPECT_EQ(real->GetScalar(), -0.5);

    auto matrix = Matrix({{1, 2}});
    // Increment and decrement reject matrices with a report and leave the elements unchanged.
    Increment(matrix.get());
    Decrement(matrix.get());
    EXPECT_EQ(Rows(*matrix), (Grid{{1, 2}}));
    EXPECT_EQ(Reports(), (Reported{{kMatrixErrors, "Cannot increment matrix: Value=- 2 by 1 matrix"},
                                   {kMatrixErrors, "Cannot decrement matrix: Value=- 2 by 1 matrix"}}));

    project.rangeChecking = true;
    TheRunState().ClearMessages();
    // With range checking on, 32767 + 1 does not fit an integer, so it is reported and 0 is
    // stored.
    Increment(Scalar(32767, VP_INTEGER).get());
    EXPECT_EQ(Reports(), (Reported{{kNumericErrors, "Range check: Setting value 0(integer) to 32768.000"}}));
}

TEST_F(LibraryOperatorsTest, MatrixSizesAreSingleScalars) {
    auto res = Scalar(0, VP_BYTE);
    auto matrix = Matrix({{1, 2, 3}, {4, 5, 6}});
    // Width and height come back as single-precision scalars whatever the result held before, and
    // a temporal value's width is its number of steps.
    MatrixWidth(res.get(), matrix.get());
    EXPECT_EQ(res->Precision(), VP_SINGLE);
    EXPECT_EQ(res->GetScalar(), 3);
    MatrixHeight(res.get(), matrix.get());
    EXPECT_EQ(res->GetScalar(), 2);
    MatrixWidth(res.get(), Temporal({1, 2, 3, 4}).get());
    EXPECT_EQ(res->GetScalar(), 4);

    MatrixWidth(res.get(), Scalar(5).get());
    MatrixHeight(res.get(), Scalar(5).get());
    EXPECT_EQ(Reports(), (Reported{{kMatrixErrors, "Cannot get matrix width: - scalar 5"},
                                   {kMatrixErrors, "Cannot get matrix height: - scalar 5"}}));
}

TEST_F(LibraryOperatorsTest, AssignCopiesOrFillsTheCurrentStep) {
    auto res = Scalar(0, VP_BYTE);
    // Assigning a matrix replaces the byte scalar with a copy that has the source's shape and
    // precision.
    Assign(Matrix({{1.5, 2}}, VP_SINGLE).get(), res.get());
    EXPECT_EQ(res->Flags(), VF_MATRIX);
    EXPECT_EQ(res->Precision(), VP_SINGLE);
    EXPECT_EQ(Rows(*res), (Grid{{1.5, 2}}));

    auto target = Scalar(1, VP_INTEGER);
    target->InMainList = true;
    // An assignment to a value in the main list sends one notice.
    Assign(Scalar(7, VP_INTEGER).get(), target.get());
    target->InMainList = false;
    EXPECT_EQ(target->GetScalar(), 7);
    EXPECT_EQ(project.notices.size(), 1u);

    auto series = Temporal({1, 2, 3});
    auto inputs = Temporal({10, 20, 30});
    SetDay(3);
    // Between temporal values only the current step is copied, so at step 3 only the third element
    // becomes 30.
    Assign(inputs.get(), series.get());
    EXPECT_EQ(Rows(*series), (Grid{{1, 2, 30}}));
    // A plain matrix cannot be assigned to a temporal value; it is reported and the series keeps
    // its elements.
    Assign(Matrix({{1}}).get(), series.get());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].second.rfind("Cannot assign a matrix to a temporal matrix: ", 0), 0u);
    EXPECT_TRUE(TheLibrary().Temporaries().Empty());
}

}  // namespace
}  // namespace dorirav::library
