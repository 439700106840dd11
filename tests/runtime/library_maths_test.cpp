/*
 * Tests the maths entries of the runtime library, each of which writes into res from one or two
 * operands. They cover scalar functions, power, pi, random draws, odd and even, integer division
 * and modulus, min and max, rounding, abs, statistics, and the variants that leave out values near
 * zero. The cases fix the precision each result takes, the bad arguments that are reported and
 * leave res unchanged, and the domain errors and overflows that throw EFloatingPointError instead.
 * ExpectFault checks both the fault code and that the error text is the one FloatingPointFaultText
 * gives for it.
 */
#include "runtime/library_maths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "library_run_fixture.h"
#include "runtime/floating_point.h"
#include "runtime/library_context.h"

namespace dorirav {
namespace {

using testing::Matrix;
using testing::Rows;
using testing::Scalar;
using testing::Temporal;
using ::testing::ElementsAre;
using ::testing::Pair;
using Fault = library::FloatingPointFault;

using Unary = std::function<void(TOMEValue*, TOMEValue*)>;
using Binary = std::function<void(TOMEValue*, TOMEValue*, TOMEValue*)>;

class LibraryMathsTest : public testing::LibraryRunTest {};

// Checks the kind, precision and value together; EXPECT_DOUBLE_EQ allows for a few units of
// rounding error from the maths functions.
void ExpectScalar(const TOMEValue& v, ValuePrecType precision, double expected) {
    EXPECT_TRUE(v.IsScalar());
    EXPECT_EQ(v.Precision(), precision);
    EXPECT_DOUBLE_EQ(v.GetScalar(), expected);
}

// Fails the test when call returns normally; an exception of any other type escapes and also fails
// it.
void ExpectFault(Fault fault, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no floating-point error";
    } catch (const library::EFloatingPointError& error) {
        EXPECT_EQ(error.Fault(), fault);
        EXPECT_STREQ(error.what(), library::FloatingPointFaultText(fault));
    }
}

// Each function replaces a byte scalar holding 99 with a double scalar, whatever precision res had
// before.
TEST_F(LibraryMathsTest, ScalarFunctionsGiveDoubleScalars) {
    const struct {
        const char* name;
        Unary entry;
        double argument;
        double expected;
    } cases[] = {
        {"ln", library::NaturalLog, std::numbers::e, 1},
        {"log10", library::Log10, 1000, 3},
        {"exp", library::Exp, 0, 1},
        {"sqrt", library::Sqrt, 16, 4},
        {"sin", library::Sin, std::numbers::pi / 2, 1},
        {"cos", library::Cos, 0, 1},
        {"tan", library::Tan, std::numbers::pi / 4, 1},
        {"arcsin", library::ArcSin, 1, std::numbers::pi / 2},
        {"arccos", library::ArcCos, 1, 0},
        {"arctan", library::ArcTan, 1, std::numbers::pi / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(99, VP_BYTE);
        c.entry(res.get(), Scalar(c.argument).get());
        ExpectScalar(*res, VP_DOUBLE, c.expected);
    }
    EXPECT_TRUE(Reports().empty());
}

// A matrix argument gives one report and leaves res the integer scalar 5; sqrt is the only case
// with category 1 and differently worded text.
TEST_F(LibraryMathsTest, MatrixArgumentsAreReportedAndLeaveTheResult) {
    const struct {
        Unary entry;
        int category;
        const char* text;
    } cases[] = {
        {library::NaturalLog, 0, "Cannot get natural log of a matrix: - 3 by 2 matrix"},
        {library::Log10, 0, "Cannot get log10 of a matrix: - 3 by 2 matrix"},
        {library::Exp, 0, "Cannot get exp of a matrix: - 3 by 2 matrix"},
        {library::Sqrt, 1, "Cannot get sqrt: number=- 3 by 2 matrix"},
        {library::ArcCos, 0, "Cannot get arccos of a matrix: - 3 by 2 matrix"},
        {library::Rand, 0, "Cannot get random of a matrix: - 3 by 2 matrix"},
        {library::Odd, 0, "Cannot test a matrix for odd: - 3 by 2 matrix"},
        {library::Even, 0, "Cannot test a matrix for even: - 3 by 2 matrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TheRunState().ClearMessages();
        auto res = Scalar(5, VP_INTEGER);
        auto m = Matrix({{1, 2, 3}, {4, 5, 6}});
        c.entry(res.get(), m.get());
        EXPECT_THAT(Reports(), ElementsAre(Pair(c.category, c.text)));
        ExpectScalar(*res, VP_INTEGER, 5);
    }
}

// Zero is reported rather than thrown, and res keeps 7; negative arguments throw instead, as the
// next test shows.
TEST_F(LibraryMathsTest, LogarithmOfZeroReportsAndKeepsTheOldNumber) {
    auto res = Scalar(7);
    auto zero = Scalar(0);
    library::NaturalLog(res.get(), zero.get());
    library::Log10(res.get(), zero.get());
    EXPECT_THAT(Reports(), ElementsAre(Pair(1, "Cannot get natural log of zero: - scalar 0"),
                                       Pair(1, "Cannot get log10 of zero: - scalar 0")));
    ExpectScalar(*res, VP_DOUBLE, 7);
}

// Each case throws while res still holds 3, and none of them makes a report; round(1e300) counts
// as an invalid operation.
TEST_F(LibraryMathsTest, DomainErrorsAndOverflowsAreFloatingPointErrors) {
    const struct {
        const char* name;
        std::function<void(TOMEValue*)> call;
        Fault fault;
    } cases[] = {
        {"ln(-1)", [](TOMEValue* r) { library::NaturalLog(r, Scalar(-1).get()); }, Fault::InvalidOperation},
        {"log10(-1)", [](TOMEValue* r) { library::Log10(r, Scalar(-1).get()); }, Fault::InvalidOperation},
        {"sqrt(-4)", [](TOMEValue* r) { library::Sqrt(r, Scalar(-4).get()); }, Fault::InvalidOperation},
        {"arcsin(2)", [](TOMEValue* r) { library::ArcSin(r, Scalar(2).get()); }, Fault::InvalidOperation},
        {"arccos(-1.5)", [](TOMEValue* r) { library::ArcCos(r, Scalar(-1.5).get()); }, Fault::InvalidOperation},
        {"(-8)^(1/3)", [](TOMEValue* r) { library::Power(r, Scalar(-8).get(), Scalar(1.0 / 3).get()); },
         Fault::InvalidOperation},
        {"exp(1000)", [](TOMEValue* r) { library::Exp(r, Scalar(1000).get()); }, Fault::Overflow},
        {"10^400", [](TOMEValue* r) { library::Power(r, Scalar(10).get(), Scalar(400).get()); }, Fault::Overflow},
        {"0^-1", [](TOMEValue* r) { library::Power(r, Scalar(0).get(), Scalar(-1).get()); }, Fault::DivisionByZero},
        {"odd(NaN)", [](TOMEValue* r) { library::Odd(r, Scalar(std::nan("")).get()); }, Fault::InvalidOperation},
        {"round(1e300)", [](TOMEValue* r) { library::Round(r, Scalar(1e300).get()); }, Fault::InvalidOperation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(3);
        ExpectFault(c.fault, [&] { c.call(res.get()); });
        EXPECT_DOUBLE_EQ(res->GetScalar(), 3);
    }
    EXPECT_TRUE(Reports().empty());
}

// Power gives a double even from byte operands, so 2^10 = 1024, and it refuses a matrix exponent
// with a category-1 report.
TEST_F(LibraryMathsTest, PowerPiAndRandom) {
    auto res = Scalar(0, VP_BYTE);
    library::Power(res.get(), Scalar(2, VP_BYTE).get(), Scalar(10, VP_BYTE).get());
    ExpectScalar(*res, VP_DOUBLE, 1024);
    library::Power(res.get(), Scalar(2).get(), Matrix({{1, 2}}).get());
    EXPECT_THAT(Reports(), ElementsAre(Pair(1, "Cannot get power: Base=- scalar 2, Power=- 2 by 1 matrix")));

    library::Pi(res.get());
    ExpectScalar(*res, VP_DOUBLE, 3.141592653589793);

    auto ten = Scalar(10);
    const auto draw = [&] {
        library::Rand(res.get(), ten.get());
        return res->GetScalar();
    };
    // Rand draws from [0, argument) using the library generator, so seeding again with the same
    // number repeats the draws.
    library::TheLibrary().SeedRandom(42);
    const double first = draw();
    const double second = draw();
    library::TheLibrary().SeedRandom(42);
    EXPECT_EQ(draw(), first);
    EXPECT_EQ(draw(), second);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 10);
}

TEST_F(LibraryMathsTest, OddAndEvenLookAtTheTruncatedNumber) {
    const struct {
        double argument;
        double odd;
    } cases[] = {{3, 1}, {-3, 1}, {2.9, 0}, {-0.5, 0}, {7.2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        auto res = Scalar(9);
        library::Odd(res.get(), Scalar(c.argument).get());
        ExpectScalar(*res, VP_BYTE, c.odd);
        library::Even(res.get(), Scalar(c.argument).get());
        ExpectScalar(*res, VP_BYTE, 1 - c.odd);
    }
}

// Dividend and Mod truncate both operands before dividing, so 7.9 div 2.5 is 7 div 2 = 3, and mod
// takes the sign of the dividend. -2^63 div -1 gives 2^63 as a double, with no overflow.
TEST_F(LibraryMathsTest, IntegerDivisionTruncatesBothOperands) {
    const struct {
        const char* name;
        Binary entry;
        double src;
        double divisor;
        double expected;
    } cases[] = {
        {"7.9 div 2.5", library::Dividend, 7.9, 2.5, 3},
        {"-7 div 2", library::Dividend, -7, 2, -3},
        {"-7 mod 2", library::Mod, -7, 2, -1},
        {"7 mod -2", library::Mod, 7, -2, 1},
        {"-2^63 div -1", library::Dividend, -9223372036854775808.0, -1, 9223372036854775808.0},
        {"-2^63 mod -1", library::Mod, -9223372036854775808.0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(0, VP_BYTE);
        c.entry(res.get(), Scalar(c.src).get(), Scalar(c.divisor).get());
        ExpectScalar(*res, VP_DOUBLE, c.expected);
    }
    auto res = Scalar(0);
    // 0.4 truncates to 0, so mod by it is reported with category 1 as a division by zero, while a
    // matrix dividend gives a category-0 report.
    library::Mod(res.get(), Scalar(5).get(), Scalar(0.4).get());
    library::Dividend(res.get(), Matrix({{1, 2}}).get(), Scalar(2).get());
    EXPECT_THAT(Reports(),
                ElementsAre(Pair(1, "Cannot divide by zero - - scalar 5 mod - scalar 0.4"),
                            Pair(0, "Cannot get the dividend of a matrix: Src=- 2 by 1 matrix, Divisor=- scalar 2")));
}

// An integer and a byte give an integer result. When the two numbers compare equal, as -0.0 and
// 0.0 do, both Min and Max return the first one, sign included, and a NaN makes them throw.
TEST_F(LibraryMathsTest, MinAndMaxTakeTheWiderPrecisionAndKeepTheFirstOnTies) {
    auto res = Scalar(0);
    library::Max(res.get(), Scalar(3, VP_INTEGER).get(), Scalar(200, VP_BYTE).get());
    ExpectScalar(*res, VP_INTEGER, 200);
    library::Min(res.get(), Scalar(-0.0).get(), Scalar(0.0).get());
    EXPECT_TRUE(std::signbit(res->GetScalar()));
    library::Max(res.get(), Scalar(-0.0).get(), Scalar(0.0).get());
    EXPECT_TRUE(std::signbit(res->GetScalar()));
    library::Min(res.get(), Matrix({{1}}).get(), Scalar(2).get());
    EXPECT_THAT(Reports(), ElementsAre(Pair(0, "Cannot get the min of a matrix: Num1=- 1 by 1 matrix, Num2=- scalar 2")));
    ExpectFault(Fault::InvalidOperation, [&] { library::Max(res.get(), Scalar(std::nan("")).get(), Scalar(1).get()); });
}

// Round goes half to even and gives a double for a double operand, while Trunc keeps single
// precision. A matrix keeps its shape and precision, and 1.5 and 2.5 both round to 2.
TEST_F(LibraryMathsTest, RoundingKeepsKindSizeAndPrecision) {
    const struct {
        double v;
        double rounded;
        double truncated;
    } cases[] = {{2.5, 2, 2}, {3.5, 4, 3}, {-2.5, -2, -2}, {-2.7, -3, -2}, {0.4, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        auto res = Scalar(0, VP_BYTE);
        library::Round(res.get(), Scalar(c.v).get());
        ExpectScalar(*res, VP_DOUBLE, c.rounded);
        library::Trunc(res.get(), Scalar(c.v, VP_SINGLE).get());
        ExpectScalar(*res, VP_SINGLE, c.truncated);
    }
    auto res = std::make_unique<TOMEValue>();
    library::Round(res.get(), Matrix({{1.5, 2.5}, {-0.5, 7.6}}, VP_SINGLE).get());
    EXPECT_TRUE(res->IsMatrix());
    EXPECT_EQ(res->Precision(), VP_SINGLE);
    EXPECT_EQ(Rows(*res), (std::vector<std::vector<double>>{{2, 2}, {0, 8}}));
}

// Abs keeps the precision and shape of the source.
TEST_F(LibraryMathsTest, AbsCopiesWithAbsoluteValues) {
    auto res = Scalar(0);
    library::Abs(res.get(), Matrix({{-1, 2}, {-300, 0}}, VP_INTEGER).get());
    EXPECT_EQ(res->Precision(), VP_INTEGER);
    EXPECT_EQ(Rows(*res), (std::vector<std::vector<double>>{{1, 2}, {300, 0}}));
    library::Abs(res.get(), Scalar(-2.5, VP_SINGLE).get());
    ExpectScalar(*res, VP_SINGLE, 2.5);
    // The operand may be the result itself.
    auto m = Matrix({{-4, 5}});
    library::Abs(m.get(), m.get());
    EXPECT_EQ(Rows(*m), (std::vector<std::vector<double>>{{4, 5}}));
}

// Day 2 picks 9 from the series, so sqrt gives 3 and the mean of that one scalar is 9; the
// temporaries made for the step are freed by the time each entry returns.
TEST_F(LibraryMathsTest, TemporalOperandsActAsTheCurrentStep) {
    auto steps = Temporal({4, 9, 16});
    auto res = Scalar(0);
    SetDay(2);
    library::Sqrt(res.get(), steps.get());
    ExpectScalar(*res, VP_DOUBLE, 3);
    library::Mean(res.get(), steps.get());
    ExpectScalar(*res, VP_DOUBLE, 9);
    EXPECT_TRUE(library::TheLibrary().Temporaries().Empty());
}

// Each statistic is a double over all the elements. The mean of 1, 2, 3 and 10 is 4, and the
// median of an even count averages the middle pair, 2 and 3. The mean of two 1e308 values must
// stay finite where their sum would overflow.
TEST_F(LibraryMathsTest, StatisticsOverAllElements) {
    const struct {
        const char* name;
        Unary entry;
        std::unique_ptr<TOMEValue> src;
        double expected;
    } cases[] = {
        {"mean", library::Mean, Matrix({{1, 2}, {3, 10}}), 4},
        {"median of an even count", library::Median, Matrix({{1, 2}, {3, 10}}), 2.5},
        {"median of an odd count", library::Median, Matrix({{5, 1, 3}}, VP_BYTE), 3},
        {"median of a scalar", library::Median, Scalar(-6), -6},
        {"mean of huge numbers", library::Mean, Matrix({{1e308, 1e308}}), 1e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Scalar(0, VP_INTEGER);
        c.entry(res.get(), c.src.get());
        ExpectScalar(*res, VP_DOUBLE, c.expected);
    }
    auto res = Scalar(0);
    // A NaN among the elements makes Median throw.
    ExpectFault(Fault::InvalidOperation,
                [&] { library::Median(res.get(), Matrix({{1, std::nan(""), 3}}).get()); });
}

// Elements whose magnitude is within the threshold are left out. With threshold 0 the cells kept
// are 2, -1 and 4, giving mean 5/3 and median 2; above 2.5 only 4 remains, and above 1 the median
// of 2 and 4 is 3.
TEST_F(LibraryMathsTest, ZeroStatisticsLeaveOutElementsWithinTheThreshold) {
    const struct {
        const char* name;
        Binary entry;
        double threshold;
        double expected;
    } cases[] = {
        {"mean of the non-zero cells", library::ZeroMean, 0, 5.0 / 3},
        {"mean above 2.5", library::ZeroMean, 2.5, 4},
        {"median of the non-zero cells", library::ZeroMedian, 0, 2},
        {"median above 1", library::ZeroMedian, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = Matrix({{0, 2, 0}, {-1, 0, 4}, {0, 0, 0}});
        auto res = Scalar(0);
        c.entry(res.get(), grid.get(), Scalar(c.threshold).get());
        ExpectScalar(*res, VP_DOUBLE, c.expected);
    }
    auto res = Scalar(8);
    // When every element is within the threshold, or the threshold is a matrix, the entry reports
    // and res keeps 8.
    library::ZeroMean(res.get(), Matrix({{0.5, -1}}).get(), Scalar(1).get());
    library::ZeroMedian(res.get(), Matrix({{1}}).get(), Matrix({{1}}).get());
    EXPECT_THAT(Reports(),
                ElementsAre(Pair(1, "ZeroMean: Every value is within the threshold of zero: Value=- 2 by 1 matrix, "
                                    "Threshold=- scalar 1"),
                            Pair(0, "ZeroMedian: The threshold cannot be a matrix: Value=- 1 by 1 matrix, "
                                    "Threshold=- 1 by 1 matrix")));
    ExpectScalar(*res, VP_DOUBLE, 8);
}

// ZeroValues copies the source and sets to 0 every element whose magnitude is at most the
// threshold. Against 1 this clears 0.5, -0.5, 1 and 0.9, while 2 and -3 stay.
TEST_F(LibraryMathsTest, ZeroValuesClearsElementsWithinTheThreshold) {
    auto res = Scalar(0);
    library::ZeroValues(res.get(), Matrix({{0.5, -0.5, 2}, {-3, 1, 0.9}}, VP_SINGLE).get(), Scalar(1).get());
    EXPECT_TRUE(res->IsMatrix());
    EXPECT_EQ(res->Precision(), VP_SINGLE);
    EXPECT_EQ(Rows(*res), (std::vector<std::vector<double>>{{0, 0, 2}, {-3, 0, 0}}));
    library::ZeroValues(res.get(), Scalar(-0.25).get(), Scalar(0.5).get());
    ExpectScalar(*res, VP_DOUBLE, 0);
}

}  // namespace
}  // namespace dorirav
