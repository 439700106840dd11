/*
 * Tests the shared helpers of the runtime library on a LibraryRunTest fixture. These cover
 * resolving a temporal operand to the scalar of the current step, copying an operand that is also
 * the result, reshaping results, and storing numbers by the same conversion and range rules as
 * TOMEValue. They also cover element loops, rounding and index helpers, checked floating-point
 * arithmetic, and the LibraryContext clock, user messages and random generator. Values the helpers
 * make stay in the library's Temporaries list until FreeTemporaries runs, and range and access
 * problems appear in Reports() as pairs of category and text.
 */
#include "runtime/library_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "library_run_fixture.h"
#include "model/items_run.h"
#include "model/run_errors.h"

namespace dorirav::library {
namespace {

using testing::LibraryRunTest;
using testing::Matrix;
using testing::Rows;
using testing::Scalar;
using testing::Temporal;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class LibraryCommonTest : public LibraryRunTest {};

// ResolveTemporal returns a non-temporal operand itself and adds nothing to Temporaries. A
// temporal operand becomes a new scalar of the same precision holding the element of the current
// day, so day 2 gives 20.
TEST_F(LibraryCommonTest, TemporalOperandBecomesScalarOfCurrentStepUntilFreed) {
    auto plain = Scalar(4);
    EXPECT_EQ(ResolveTemporal(plain.get()), plain.get());
    EXPECT_TRUE(TheLibrary().Temporaries().Empty());

    auto series = Temporal({10, 20, 30}, VP_INTEGER);
    SetDay(2);
    const TOMEValue* resolved = ResolveTemporal(series.get());
    ASSERT_NE(resolved, series.get());
    EXPECT_TRUE(resolved->IsScalar());
    EXPECT_FALSE(resolved->IsTemporal());
    EXPECT_EQ(resolved->Precision(), VP_INTEGER);
    EXPECT_EQ(resolved->GetScalar(), 20);
    EXPECT_EQ(TheLibrary().Temporaries().Size(), 1u);

    // FreeTemporaries empties the list, and a successful resolution leaves no report.
    FreeTemporaries();
    EXPECT_TRUE(TheLibrary().Temporaries().Empty());
    EXPECT_TRUE(Reports().empty());
}

// Day 5 lies past the three steps, so the scalar reads 0 and one matrix-error report is made.
// rfind at position 0 only checks that the text starts with the description and the location.
TEST_F(LibraryCommonTest, TemporalOperandOutsideItsStepsReadsZeroWithReport) {
    auto series = Temporal({10, 20, 30});
    SetDay(5);
    EXPECT_EQ(ResolveTemporal(series.get())->GetScalar(), 0);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].first, kMatrixErrors);
    EXPECT_EQ(Reports()[0].second.rfind("Could not access temporal value: - 3 by 1 matrix (temporal), Location : 5", 0),
              0u);
}

// Unaliased returns the operand untouched unless it is the result itself. In that case it returns
// a copy held as a temporary, so the result can be reshaped while the operand is still being read.
TEST_F(LibraryCommonTest, OperandThatIsAlsoTheResultIsCopied) {
    auto a = Scalar(1);
    auto res = Scalar(2);
    EXPECT_EQ(Unaliased(a.get(), *res), a.get());
    const TOMEValue* copy = Unaliased(res.get(), *res);
    EXPECT_NE(copy, res.get());
    EXPECT_EQ(copy->GetScalar(), 2);
    EXPECT_EQ(TheLibrary().Temporaries().Size(), 1u);
}

// Whatever res held, MakeScalarResult leaves a plain 1 by 1 scalar of the requested precision with
// no temporal part. Element (1, 1) keeps its value only where res already had storage of that
// precision; otherwise it becomes 0.
TEST_F(LibraryCommonTest, MakeScalarResultGivesOneElementOfThePrecision) {
    struct Case {
        const char* name;
        std::unique_ptr<TOMEValue> res;
        ValuePrecType precision;
        double kept;  // element (1, 1) afterwards
    };
    Case cases[] = {
        {"value without storage", std::make_unique<TOMEValue>(), VP_BYTE, 0},
        {"matrix of another precision", Matrix({{1, 2}, {3, 4}}, VP_INTEGER), VP_DOUBLE, 0},
        {"matrix of the same precision", Matrix({{7, 2}, {3, 4}}), VP_DOUBLE, 7},
        {"temporal matrix", Temporal({5, 6}), VP_DOUBLE, 5},
        {"scalar of the same precision", Scalar(9, VP_SINGLE), VP_SINGLE, 9},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeScalarResult(*c.res, c.precision);
        EXPECT_EQ(c.res->Flags(), VF_SCALAR);
        EXPECT_EQ(c.res->Temporal(), nullptr);
        EXPECT_EQ(c.res->Width(), 1);
        EXPECT_EQ(c.res->Height(), 1);
        EXPECT_EQ(c.res->Precision(), c.precision);
        EXPECT_EQ(c.res->GetScalar(), c.kept);
    }

    // ScalarResultIfScalar reshapes res only when the operand is a scalar, and its return value
    // says whether it did; with a matrix operand, res keeps its width and precision.
    auto matrix = Matrix({{1, 2}});
    auto res = Matrix({{3, 4}}, VP_BYTE);
    EXPECT_FALSE(ScalarResultIfScalar(*matrix, *res, VP_DOUBLE));
    EXPECT_EQ(res->Width(), 2);
    EXPECT_EQ(res->Precision(), VP_BYTE);
    EXPECT_TRUE(ScalarResultIfScalar(*Scalar(1), *res, VP_DOUBLE));
    EXPECT_TRUE(res->IsScalar());
}

// ShapeMatrixResult gives res the width, height and precision passed in and takes its temporal
// state from the pattern operand: a temporal pattern passes on its start date, and a plain pattern
// removes the temporal part.
TEST_F(LibraryCommonTest, ShapeMatrixResultTakesSizeKindAndPrecision) {
    auto res = Scalar(3, VP_BYTE);
    ShapeMatrixResult(*res, *Matrix({{0}}), 3, 2, VP_SINGLE);
    EXPECT_EQ(res->Flags(), VF_MATRIX);
    EXPECT_EQ(res->Width(), 3);
    EXPECT_EQ(res->Height(), 2);
    EXPECT_EQ(res->Precision(), VP_SINGLE);

    auto series = Temporal({1, 2, 3, 4});
    series->Temporal()->SetStartDate(testing::RunStart() + 7);
    ShapeMatrixResult(*res, *series, 4, 1, VP_DOUBLE);
    ASSERT_TRUE(res->IsTemporal());
    EXPECT_EQ(res->Temporal()->StartDate(), testing::RunStart() + 7);
    EXPECT_EQ(res->Temporal()->StepLength(), kDailyStep);

    ShapeMatrixResult(*res, *Matrix({{0}}), 2, 2, VP_DOUBLE);
    EXPECT_FALSE(res->IsTemporal());
    EXPECT_EQ(res->Temporal(), nullptr);

    // A 70000 by 70000 shape is refused with ERunError.
    EXPECT_THROW(ShapeMatrixResult(*res, *Matrix({{0}}), 70000, 70000, VP_DOUBLE), ERunError);
}

// The fast stores must agree with the value's own SetScalar and SetElement
// in what they store and what they report, with and without range checking.
TEST_F(LibraryCommonTest, StoresFollowTheValueConversionAndRangeRules) {
    // The numbers sit on and around the limits of each precision: fractions, the byte edges 255
    // and 256, the integer edges 32767 and 32768, values beyond the single range, and infinity.
    const double numbers[] = {0, 1.9, -1.9, 255, 255.9, 256, -1, -0.5, 300, 32767, 32768, 40000, -32768, -40000,
                              -32767.5, 1e10, 1e300, 3e38, kInfinity};
    for (bool rangeChecking : {false, true}) {
        project.rangeChecking = rangeChecking;
        for (ValuePrecType precision : {VP_BYTE, VP_INTEGER, VP_SINGLE, VP_DOUBLE}) {
            for (double v : numbers) {
                // Finite values beyond the single range are skipped for single precision.
                if (precision == VP_SINGLE && std::isfinite(v) && std::fabs(v) > 3.5e38) continue;
                SCOPED_TRACE(PrecisionName(precision) + " " + std::to_string(v) + (rangeChecking ? " checked" : ""));
                auto fast = Matrix({{0, 0}, {0, 0}}, precision);
                auto reference = Matrix({{0, 0}, {0, 0}}, precision);
                StoreScalar(*fast, v);
                StoreElement(*fast, 2, 1, v);
                // The reports are taken and cleared between the fast stores and the reference
                // stores, so each list holds only its own messages; project.host is cleared too
                // before the next case.
                const auto fastReports = Reports();
                TheRunState().ClearMessages();
                reference->SetScalar(v);
                reference->SetElement(2, 1, v);
                EXPECT_EQ(Rows(*fast), Rows(*reference));
                EXPECT_EQ(fastReports, Reports());
                TheRunState().ClearMessages();
                project.host.Clear();
            }
        }
    }
}

// With InMainList set, each store outside a bracket posts one notice naming the element's column
// and row and the value. Inside UpdateScope the stores are silent, and only one notice, with
// column 0, is left once the scope has closed.
TEST_F(LibraryCommonTest, StoresAnnounceElementsUnlessBracketed) {
    auto value = Matrix({{0, 0}, {0, 0}}, VP_INTEGER);
    value->InMainList = true;
    StoreScalar(*value, 5);
    StoreElement(*value, 2, 1, 6);
    ASSERT_EQ(project.notices.size(), 2u);
    EXPECT_EQ(project.notices[0].column, 1);
    EXPECT_EQ(project.notices[0].row, 1);
    EXPECT_EQ(project.notices[1].column, 2);
    EXPECT_EQ(project.notices[1].row, 1);
    EXPECT_EQ(project.notices[1].kind, kind::Value);
    EXPECT_EQ(project.notices[1].item, value.get());

    project.notices.clear();
    {
        UpdateScope update(*value);
        // MapElements writes 100 times each source element into value, giving 100, 200, 300 and
        // 400.
        MapElements(*Matrix({{1, 2}, {3, 4}}), *value, [](double e) { return e * 100; });
        StoreElement(*value, 1, 1, 70000);  // wraps through the slow path, still silent
    }
    ASSERT_EQ(project.notices.size(), 1u);
    EXPECT_EQ(project.notices[0].column, 0);
    // Element (1, 1) holds 4464, which is 70000 minus 65536, the wrapped result of the integer
    // store.
    EXPECT_EQ(Rows(*value), (std::vector<std::vector<double>>{{4464, 200}, {300, 400}}));
    // InMainList is cleared again before value is destroyed.
    value->InMainList = false;
}

// Elements of different precisions are combined as doubles and stored by the rules of the result.
// 200 + 0.5 is stored in a byte as 200, while 100 + 155.5 = 255.5 is beyond the byte range, so
// with range checking on it becomes 0 and one numeric-error report is made.
TEST_F(LibraryCommonTest, ElementLoopsMixPrecisionsAndKeepRangeChecks) {
    project.rangeChecking = true;
    auto bytes = Matrix({{200, 100}}, VP_BYTE);
    auto singles = Matrix({{0.5, 155.5}}, VP_SINGLE);
    auto res = Matrix({{0, 0}}, VP_BYTE);
    CombineElements(*bytes, *singles, *res, [](double x, double y) { return x + y; });
    EXPECT_EQ(Rows(*res), (std::vector<std::vector<double>>{{200, 0}}));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0],
              std::pair(kNumericErrors, std::string("Range check: Setting [2,1] of value 0(byte) to 255.500")));

    // CombineElementsWhere applies the operation only where the predicate holds. Elsewhere the
    // result element is left as it was, which is why skipped starts filled with -9.
    auto skipped = Matrix({{-9, -9}}, VP_DOUBLE);
    CombineElementsWhere(*Matrix({{1, -9}}), *Matrix({{2, 3}}), *skipped,
                         [](double x, double y) { return x != -9 && y != -9; },
                         [](double x, double y) { return x * y; });
    EXPECT_EQ(Rows(*skipped), (std::vector<std::vector<double>>{{2, -9}}));
}

// RoundHalfEven sends exact halves to the even neighbour, so 4503599627370495.5, just below 2^52,
// rounds up to 2^52, and 1e300 passes through unchanged. IndexWithin rounds a position the same
// way and gives 0 for anything outside 1 to extent, for NaN, for huge magnitudes and for an empty
// extent.
TEST(LibraryRounding, HalvesGoToEvenAndIndexesStayInside) {
    struct Case {
        double v;
        double rounded;
    };
    for (const Case& c : {Case{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.4999, 1}, {-0.6, -1},
                          {4503599627370495.5, 4503599627370496.0}, {1e300, 1e300}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(RoundHalfEven(c.v), c.rounded);
    }
    struct IndexCase {
        double v;
        int extent;
        int index;
    };
    for (const IndexCase& c : {IndexCase{2.5, 3, 2}, {3.4, 3, 3}, {3.5, 3, 0}, {0.5, 3, 0}, {0.6, 3, 1},
                               {kNaN, 3, 0}, {1e300, 3, 0}, {-1e300, 3, 0}, {1, 0, 0}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(IndexWithin(c.v, c.extent), c.index);
    }
}

// The checked operations throw EFloatingPointError with a fault text only when the operation
// itself causes overflow, an invalid result or a division by zero. An operand that is already
// infinite or NaN passes through without a throw.
TEST(LibraryFloatingPoint, OperationsRaiseOnlyForFaultsTheyCause) {
    struct Case {
        const char* name;
        double (*operation)(double, double);
        double a;
        double b;
        const char* error;  // null: no error
    };
    const Case cases[] = {
        {"sum overflow", CheckedSum, 1e308, 1e308, "Floating point overflow"},
        {"product overflow", CheckedProduct, 1e200, -1e200, "Floating point overflow"},
        {"quotient overflow", CheckedQuotient, 1e300, 1e-300, "Floating point overflow"},
        {"infinity minus infinity", CheckedDifference, kInfinity, kInfinity, "Invalid floating point operation"},
        {"zero times infinity", CheckedProduct, 0, kInfinity, "Invalid floating point operation"},
        {"division by zero", CheckedDivision, 1, 0, "Floating point division by zero"},
        {"infinite operand", CheckedSum, kInfinity, 1, nullptr},
        {"NaN operand", CheckedProduct, kNaN, 2, nullptr},
        {"ordinary sum", CheckedSum, 1.5, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.error) {
            EXPECT_NO_THROW(c.operation(c.a, c.b));
            continue;
        }
        try {
            c.operation(c.a, c.b);
            ADD_FAILURE() << "nothing raised";
        } catch (const EFloatingPointError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // Comparing with NaN throws, and a conversion to a 64-bit integer throws on NaN or a number
    // out of range. Rounding goes to even and truncation goes toward zero, so -2.5 and -2.9 both
    // give -2. CheckFitsSingle rejects finite values past the single range but lets infinity
    // through.
    EXPECT_THROW(CheckComparable(kNaN, 1), EFloatingPointError);
    EXPECT_THROW(RoundToInt64(kNaN), EFloatingPointError);
    EXPECT_THROW(RoundToInt64(1e19), EFloatingPointError);
    EXPECT_THROW(TruncToInt64(-1e19), EFloatingPointError);
    EXPECT_EQ(RoundToInt64(-2.5), -2);
    EXPECT_EQ(TruncToInt64(-2.9), -2);
    EXPECT_THROW(CheckFitsSingle(3.5e38), EFloatingPointError);
    EXPECT_NO_THROW(CheckFitsSingle(3.4e38));
    EXPECT_NO_THROW(CheckFitsSingle(kInfinity));
}

// LibraryEnvironmentScope installs a clock and a message list in TheLibrary for as long as it
// lives. Once it ends, the date reads 0 and message texts are empty again; a message number that
// was never added also gives an empty text.
TEST(LibraryContextTest, EnvironmentScopeInstallsClockAndUserMessages) {
    TOMETemporalManager clock;
    clock.CurrentDate = 40000.5;
    clock.StepLength = kHourlyStep;
    clock.StepCount = 24;
    clock.StartDate = 40000;
    TModelRunMessagesList messages;
    messages.Add("Flood", 3);

    EXPECT_EQ(TheLibrary().StepCount(), 0);
    {
        LibraryEnvironmentScope scope({&clock, &messages});
        EXPECT_EQ(TheLibrary().CurrentDate(), 40000.5);
        EXPECT_EQ(TheLibrary().StepLength(), kHourlyStep);
        EXPECT_EQ(TheLibrary().StepCount(), 24);
        EXPECT_EQ(TheLibrary().StartDate(), 40000);
        EXPECT_EQ(TheLibrary().UserMessageText(3), "Flood");
        EXPECT_EQ(TheLibrary().UserMessageText(4), "");
    }
    EXPECT_EQ(TheLibrary().CurrentDate(), 0);
    EXPECT_EQ(TheLibrary().UserMessageText(3), "");
}

// Seeding again with the same number repeats the sequence exactly. Every value lies in [0, 1), and
// more than 90 of the 100 must differ, a loose check that the generator does not get stuck.
TEST(LibraryContextTest, FixedSeedRepeatsTheRandomSequence) {
    LibraryContext& library = TheLibrary();
    library.SeedRandom(42);
    std::vector<double> first;
    for (int i = 0; i < 100; ++i) first.push_back(library.UniformRandom());
    library.SeedRandom(42);
    std::set<double> distinct;
    for (double expected : first) {
        const double u = library.UniformRandom();
        EXPECT_EQ(u, expected);
        EXPECT_GE(u, 0);
        EXPECT_LT(u, 1);
        distinct.insert(u);
    }
    EXPECT_GT(distinct.size(), 90u);
}

}  // namespace
}  // namespace dorirav::library
