/*
 * Exercises the value type, which holds a width-by-height grid of byte, integer, single or double
 * elements. The tests cover storage and layout, conversion on store, index and range errors,
 * change notices, reshaping and precision changes, whole-value copies, the temporal kind,
 * statistics, texts, export to files, the project record, and links to parents and lists.
 * TestContext collects notices, run messages and host messages so each test can check what a call
 * reported, and HaltingContext makes a run message throw. Elements are addressed 1-based as (x, y)
 * by SetElement and GetElement, or 0-based in column order by StoreElementAt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/calendar.h"
#include "model/items.h"
#include "model/run_errors.h"
#include "model/tagged_stream.h"
#include "model/temporal.h"
#include "model/value.h"
#include "test_context.h"

namespace dorirav {
namespace {

using testing::TestContext;
using testing::TestProject;

// NaN cannot be truncated into byte or integer elements, so it drives the failure paths below.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A manager whose numeric errors halt the run.
class HaltingContext : public TestContext {
public:
    // Records the message first, so tests can still read it, and then throws, so the store that
    // raised it never completes.
    void ReportRunMessage(int category, const std::string& text) override {
        TestContext::ReportRunMessage(category, text);
        throw ERunError(text);
    }
};

// A matrix whose element (x, y) holds 10 * x + y.
std::unique_ptr<TOMEValue> Numbered(int width, int height, ValuePrecType precision = VP_DOUBLE) {
    // Column-major layout: element (x, y) sits at index (x - 1) * height + y - 1. In a 3-by-2
    // value, index 2 holds 21 and index 5 holds 32.
    auto value = std::make_unique<TOMEValue>(width, precision, VF_MATRIX, height);
    for (int x = 1; x <= width; ++x)
        for (int y = 1; y <= height; ++y)
            value->StoreElementAt(static_cast<std::size_t>((x - 1) * height + y - 1), 10 * x + y);
    return value;
}

// Widths and heights below 1 are raised to 1. One integer element takes two bytes, hence a data
// size of 2.
TEST(ValueStorage, SizesBelowOneBecomeOne) {
    for (auto [w, h] : {std::pair{0, 0}, {-3, 1}, {1, 0}}) {
        TOMEValue value(w, VP_INTEGER, VF_MATRIX, h);
        EXPECT_EQ(value.Width(), 1);
        EXPECT_EQ(value.Height(), 1);
        EXPECT_EQ(value.DataSize(), 2);
        EXPECT_EQ(value.GetElement(1, 1), 0);
    }
    // A default value is a double scalar with no storage that reads as 0. Its load error code is
    // 13, the code that bad records return below.
    TOMEValue empty;
    EXPECT_TRUE(empty.IsScalar());
    EXPECT_EQ(empty.Precision(), VP_DOUBLE);
    EXPECT_FALSE(empty.HasData());
    EXPECT_EQ(empty.GetScalar(), 0);
    EXPECT_EQ(empty.LoadErrorCode, 13);
    EXPECT_EQ(empty.KindCode, 10);
}

// Each failing call returns false and leaves the 3-by-2 value and its 48 bytes (six doubles of 8
// bytes) as they were.
TEST(ValueStorage, ImpossibleSizesFailWithoutChangingTheValue) {
    TOMEValue value(3, VP_DOUBLE, VF_MATRIX, 2);
    EXPECT_FALSE(value.AllocateData(100000, 100000));   // beyond the 32-bit size
    EXPECT_FALSE(value.Resize(std::numeric_limits<int>::max(), 2));
    EXPECT_FALSE(value.AllocateData(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
    EXPECT_EQ(value.Width(), 3);
    EXPECT_EQ(value.Height(), 2);
    EXPECT_EQ(value.DataSize(), 48);
    // Given an impossible size, the constructor ends with no data and width 0 instead of failing.
    TOMEValue huge(70000, VP_DOUBLE, VF_MATRIX, 70000);
    EXPECT_FALSE(huge.HasData());
    EXPECT_EQ(huge.Width(), 0);
}

// In a 2-by-3 integer value, (2, 1) is element 3, so its two bytes sit at offsets 6 and 7, low
// byte first.
TEST(ValueStorage, ElementsLieColumnByColumnLittleEndian) {
    TOMEValue value(2, VP_INTEGER, VF_MATRIX, 3);
    value.SetElement(2, 1, 0x0102);
    EXPECT_EQ(value.Data()[6], 0x02);
    EXPECT_EQ(value.Data()[7], 0x01);
    EXPECT_EQ(value.ElementsAs<std::int16_t>()[3], 0x0102);
    value.ZeroData();
    EXPECT_EQ(value.GetElement(2, 1), 0);
}

struct StoreCase {
    ValuePrecType precision;
    double stored;
    double read;
};

// Without range checking, stores truncate toward zero and then wrap. A byte keeps the value modulo
// 256, so 300 gives 44 and -300 gives 212, while -0.5 truncates to 0 first. An integer keeps the
// magnitude modulo 32768 with its sign, so 40000 gives 7232, -40000 gives -7232, and both 32768
// and -32768 give 0. A single overflows to infinity.
TEST(ValueConversion, StoresWrapWithoutRangeChecking) {
    const StoreCase cases[] = {
        {VP_BYTE, 255.9, 255},       {VP_BYTE, 256, 0},           {VP_BYTE, -1, 255},
        {VP_BYTE, -0.5, 0},          {VP_BYTE, 300, 44},          {VP_BYTE, -300, 212},
        {VP_INTEGER, 32767, 32767},  {VP_INTEGER, 32768, 0},      {VP_INTEGER, 40000, 7232},
        {VP_INTEGER, -32768, 0},     {VP_INTEGER, -40000, -7232}, {VP_INTEGER, -1.9, -1},
        {VP_SINGLE, 0.1, static_cast<double>(0.1f)},              {VP_SINGLE, 1e300, HUGE_VAL},
        {VP_DOUBLE, 0.1, 0.1},
    };
    TestContext context;
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.precision) << " " << c.stored);
        TOMEValue value(2, c.precision, VF_MATRIX, 2);
        value.SetElement(2, 2, c.stored);
        EXPECT_EQ(value.GetElement(2, 2), c.read);
        value.SetScalar(c.stored);
        EXPECT_EQ(value.GetScalar(), c.read);
    }
    // Wrapping is silent: it raises neither a run message nor a host message.
    EXPECT_TRUE(context.runMessages.empty());
    EXPECT_TRUE(context.host.Messages().empty());
}

// NaN and values too large to truncate cannot be stored as bytes. The element keeps its old 9, and
// the host shows an error naming the element, or naming the value ID for a scalar store.
TEST(ValueConversion, UntruncatableStoresAreFaults) {
    TestContext context;
    TOMEValue value(2, VP_BYTE, VF_MATRIX, 2);
    value.SetElement(1, 2, 9);
    value.SetElement(1, 2, kNaN);
    value.SetElement(1, 2, 1e30);
    value.SetValueId(5);
    value.SetScalar(-HUGE_VAL);
    EXPECT_EQ(value.GetElement(1, 2), 9);
    EXPECT_EQ(context.host.Messages(),
              (std::vector<std::string>{"Error accessing [1,2]", "Error accessing [1,2]", "Error accessing value 5"}));
    EXPECT_EQ(context.host.Calls()[0].kind, MessageKind::Error);
    // Single and double take them as they are.
    TOMEValue single(1, VP_SINGLE, VF_SCALAR, 1);
    single.SetScalar(kNaN);
    EXPECT_TRUE(std::isnan(single.GetScalar()));
}

// With range checking on, an out-of-range byte or integer store is reported as a category 1 run
// message and stores 0. In-range stores are truncated without a report.
TEST(ValueConversion, RangeCheckingReportsAndStoresZero) {
    TestContext context;
    context.rangeChecking = true;
    TOMEValue bytes(3, VP_BYTE, VF_MATRIX, 3);
    bytes.SetElement(2, 3, 7);
    bytes.SetElement(2, 3, 300);
    EXPECT_EQ(bytes.GetElement(2, 3), 0);
    bytes.SetElement(1, 1, kNaN);
    bytes.SetElement(1, 2, 254.9);  // in range, truncated
    EXPECT_EQ(bytes.GetElement(1, 2), 254);
    bytes.SetScalar(-0.5);

    TOMEValue integers(1, VP_INTEGER, VF_SCALAR, 1);
    integers.SetValueId(42);
    // -32768 fits an integer, so only -40000 is reported.
    integers.SetScalar(-32768);
    integers.SetScalar(-40000);
    TOMEValue singles(1, VP_SINGLE, VF_SCALAR, 1);
    // A single holding 1e6 raises no report.
    singles.SetScalar(1e6);
    EXPECT_EQ(singles.GetScalar(), 1e6);

    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Range check: Setting [2,3] of value 0(byte) to 300.000"},
        {1, "Range check: Setting [1,1] of value 0(byte) to nan"},
        {1, "Range check: Setting value 0(byte) to -0.500"},
        {1, "Range check: Setting value 42(integer) to -40000.000"},
    };
    EXPECT_EQ(context.runMessages, expected);
    EXPECT_TRUE(context.host.Messages().empty());
}

// When the report throws, the element keeps its old 8, and no change notice or host message
// follows.
TEST(ValueConversion, AHaltingReportStoresNothing) {
    HaltingContext context;
    context.rangeChecking = true;
    TOMEValue value(2, VP_BYTE, VF_MATRIX, 1);
    // The value is listed, so any store that completed would raise a notice.
    value.InMainList = true;
    value.SetElement(2, 1, 8);
    context.ClearRecords();
    EXPECT_THROW(value.SetElement(2, 1, 256), ERunError);
    EXPECT_THROW(value.SetScalar(-1), ERunError);
    EXPECT_EQ(value.GetElement(2, 1), 8);
    EXPECT_TRUE(context.notices.empty());
    EXPECT_TRUE(context.host.Messages().empty());
    value.InMainList = false;
}

// Indexes run from 1 to width and from 1 to height. Outside that, reads return 0, writes are
// dropped, and the host shows the index as it was given.
TEST(ValueAccess, BadIndexesShowAnErrorAndChangeNothing) {
    TestContext context;
    const auto valueOwner = Numbered(3, 2);
    TOMEValue& value = *valueOwner;
    EXPECT_EQ(value.GetElement(0, 1), 0);
    EXPECT_EQ(value.GetElement(4, 1), 0);
    EXPECT_EQ(value.GetElement(1, 3), 0);
    value.SetElement(1, -1, 5);
    EXPECT_EQ(context.host.Messages(), (std::vector<std::string>{"Invalid index [0,1]", "Invalid index [4,1]",
                                                                 "Invalid index [1,3]", "Invalid index [1,-1]"}));
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 2; ++y) EXPECT_EQ(value.GetElement(x, y), 10 * x + y);
    // Without storage there is nothing to complain about.
    TOMEValue empty;
    context.ClearRecords();
    EXPECT_EQ(empty.GetElement(5, 5), 0);
    empty.SetElement(5, 5, 1);
    EXPECT_TRUE(context.host.Messages().empty());
}

TEST(ValueNotices, ElementStoresNameTheElement) {
    TestContext context;
    TOMEValue value(2, VP_DOUBLE, VF_MATRIX, 2);
    value.SetElement(1, 1, 1);  // not listed: silent
    EXPECT_TRUE(context.notices.empty());

    // Once the value is listed, every element store raises a Changed notice naming the column and
    // row and marks the project modified. A scalar store names (1, 1).
    value.InMainList = true;
    value.SetElement(2, 1, 1);
    value.SetScalar(3);
    ASSERT_EQ(context.notices.size(), 2u);
    EXPECT_EQ(context.notices[0].operation, change::Changed);
    EXPECT_EQ(context.notices[0].kind, kind::Value);
    EXPECT_EQ(context.notices[0].column, 2);
    EXPECT_EQ(context.notices[0].row, 1);
    EXPECT_EQ(context.notices[0].item, &value);
    EXPECT_EQ(context.notices[1].column, 1);
    EXPECT_EQ(context.notices[1].row, 1);
    EXPECT_EQ(context.modifiedCount, 2);

    // A bulk write announces itself once.
    context.ClearRecords();
    // Between BeginUpdate and EndUpdate, changes are gathered into a single notice with column 0.
    value.BeginUpdate();
    value.Scale(2);
    value.EndUpdate();
    ASSERT_EQ(context.notices.size(), 1u);
    EXPECT_EQ(context.notices[0].column, 0);
    EXPECT_EQ(value.GetElement(2, 1), 2);
    value.InMainList = false;
}

TEST(ValueShape, ResizeKeepsTheOverlap) {
    TestContext context;
    const auto valueOwner = Numbered(3, 2, VP_INTEGER);
    TOMEValue& value = *valueOwner;
    // Going to 2 columns and 4 rows keeps the 2-by-2 overlap and zero-fills rows 3 and 4. The data
    // is now 8 integers, 16 bytes.
    ASSERT_TRUE(value.Resize(2, 4));
    EXPECT_EQ(value.DataSize(), 16);
    for (int x = 1; x <= 2; ++x)
        for (int y = 1; y <= 4; ++y) EXPECT_EQ(value.GetElement(x, y), y <= 2 ? 10 * x + y : 0) << x << "," << y;

    value.InMainList = true;
    // Resizing to the current size raises no notice. The one notice counted therefore comes from
    // the shrink to 1-by-1, which clamps 0 and -1 to 1 and keeps element (1, 1).
    EXPECT_TRUE(value.Resize(2, 4));  // same size: nothing happens
    EXPECT_TRUE(value.Resize(0, -1));
    EXPECT_EQ(value.Width(), 1);
    EXPECT_EQ(value.GetScalar(), 11);
    EXPECT_EQ(context.notices.size(), 1u);
    value.InMainList = false;
}

TEST(ValueShape, HeightAboveOneDropsTheTemporalKind) {
    TOMEValue value(5, VP_DOUBLE, VF_MATRIX, 1);
    value.MakeTemporal();
    ASSERT_NE(value.Temporal(), nullptr);
    value.Resize(6, 1);
    EXPECT_TRUE(value.IsTemporal());
    // Only a height above 1 strips the temporal definition and flag; a width change on one row
    // keeps them.
    value.Resize(6, 2);
    EXPECT_FALSE(value.IsTemporal());
    EXPECT_EQ(value.Temporal(), nullptr);
    EXPECT_EQ(value.Flags(), VF_MATRIX);
}

TEST(ValueShape, SetPrecisionConvertsEveryElement) {
    struct Case {
        ValuePrecType from;
        ValuePrecType to;
        double before;
        double after;
    };
    // Precision changes wrap as stores do. 70000 to integer gives 70000 - 2 * 32768 = 4464, and
    // single -1.5 to byte truncates to -1 and so gives 255.
    const Case cases[] = {
        {VP_DOUBLE, VP_INTEGER, 1.9, 1},     {VP_DOUBLE, VP_INTEGER, -1.9, -1},
        {VP_DOUBLE, VP_INTEGER, 70000, 4464}, {VP_INTEGER, VP_BYTE, 300, 44},
        {VP_INTEGER, VP_BYTE, -1, 255},      {VP_BYTE, VP_INTEGER, 200, 200},
        {VP_DOUBLE, VP_SINGLE, 0.1, static_cast<double>(0.1f)}, {VP_SINGLE, VP_BYTE, -1.5, 255},
    };
    TestContext context;
    context.rangeChecking = true;  // conversions never check
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.from) << "->" << int(c.to) << " " << c.before);
        TOMEValue value(2, c.from, VF_MATRIX, 1);
        value.StoreElementAt(1, c.before);
        ASSERT_TRUE(value.SetPrecision(c.to, false));
        EXPECT_EQ(value.Precision(), c.to);
        // Storage is reallocated at the new element width for both elements.
        EXPECT_EQ(value.DataSize(), 2 * ElementWidth(c.to));
        EXPECT_EQ(value.GetElement(2, 1), c.after);
    }
    EXPECT_TRUE(context.runMessages.empty());
}

TEST(ValueShape, SetPrecisionDiscardsOrFailsWhole) {
    const auto valueOwner = Numbered(2, 2);
    TOMEValue& value = *valueOwner;
    // With discard set, the elements are zeroed instead of converted.
    ASSERT_TRUE(value.SetPrecision(VP_SINGLE, true));
    EXPECT_EQ(value.GetElement(2, 2), 0);

    const auto unconvertibleOwner = Numbered(2, 2);
    TOMEValue& unconvertible = *unconvertibleOwner;
    // Index 3 is element (2, 2). A single unconvertible element fails the whole change, leaving
    // the precision and every element untouched, including (1, 2) at 12.
    unconvertible.StoreElementAt(3, kNaN);
    EXPECT_FALSE(unconvertible.SetPrecision(VP_BYTE, false));
    EXPECT_EQ(unconvertible.Precision(), VP_DOUBLE);
    EXPECT_EQ(unconvertible.GetElement(1, 2), 12);
    // An unknown precision is refused.
    EXPECT_FALSE(unconvertible.SetPrecision(static_cast<ValuePrecType>(9), false));
}

// A single element changes precision, and scalars are assigned to one
// another, over and over in arithmetic: each step must convert exactly as a
// fresh value would, and a failed step must leave the value as it was.
TEST(ValueShape, ScalarPrecisionChainsConvertLikeFreshValues) {
    struct Step {
        ValuePrecType to;
        bool discard;
        double after;
    };
    // 300.7 truncates to 300 and wraps to 44 as a byte, and widening keeps 44. The discarding step
    // to integer gives 0, and widening keeps 0.
    const Step steps[] = {
        {VP_BYTE, false, 44},  // 300.7 wraps
        {VP_DOUBLE, false, 44}, {VP_SINGLE, false, 44}, {VP_INTEGER, true, 0}, {VP_DOUBLE, false, 0},
    };
    TOMEValue value(1, VP_DOUBLE, VF_SCALAR, 1);
    value.StoreElementAt(0, 300.7);
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "to " << int(step.to));
        ASSERT_TRUE(value.SetPrecision(step.to, step.discard));
        EXPECT_EQ(value.Precision(), step.to);
        EXPECT_EQ(value.DataSize(), ElementWidth(step.to));
        EXPECT_EQ(value.GetScalar(), step.after);
    }
    // A NaN scalar cannot become an integer, so the call fails and the scalar stays NaN in double.
    value.StoreElementAt(0, kNaN);
    EXPECT_FALSE(value.SetPrecision(VP_INTEGER, false));
    EXPECT_EQ(value.Precision(), VP_DOUBLE);
    EXPECT_TRUE(std::isnan(value.GetScalar()));
}

TEST(ValueWhole, AssignBetweenSizesAndPrecisionsCopiesExactly) {
    const auto matrixOwner = Numbered(3, 2, VP_INTEGER);
    TOMEValue byteScalar(1, VP_BYTE, VF_SCALAR, 1);
    byteScalar.StoreElementAt(0, 7);
    TOMEValue doubleScalar(1, VP_DOUBLE, VF_SCALAR, 1);
    doubleScalar.StoreElementAt(0, -2.5);
    const TOMEValue withoutStorage;
    struct Case {
        const TOMEValue* source;
        int width;
        ValuePrecType precision;
        double first;
    };
    // Assign takes the source's width, precision and exact bytes every time, whether it moves to a
    // larger or smaller size or precision. A source without storage leaves a double scalar that
    // reads 0.
    const Case cases[] = {
        {&doubleScalar, 1, VP_DOUBLE, -2.5}, {&byteScalar, 1, VP_BYTE, 7},
        {&doubleScalar, 1, VP_DOUBLE, -2.5}, {matrixOwner.get(), 3, VP_INTEGER, 11},
        {&byteScalar, 1, VP_BYTE, 7},        {&withoutStorage, 1, VP_DOUBLE, 0},
    };
    TOMEValue target(1, VP_SINGLE, VF_SCALAR, 1);
    target.StoreElementAt(0, 99);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " precision " << int(c.precision));
        ASSERT_TRUE(target.Assign(*c.source));
        EXPECT_EQ(target.Width(), c.width);
        EXPECT_EQ(target.Precision(), c.precision);
        EXPECT_EQ(target.DataSize(), c.width * target.Height() * ElementWidth(c.precision));
        EXPECT_EQ(target.GetScalar(), c.first);
        // Bytes are compared only where the source has storage to compare.
        if (c.source->HasData()) {
            EXPECT_EQ(std::memcmp(target.Data(), c.source->Data(), static_cast<std::size_t>(c.source->DataSize())), 0);
        }
    }
}

TEST(ValueKinds, MakeScalarKeepsTheFirstElement) {
    const auto valueOwner = Numbered(3, 1);
    TOMEValue& value = *valueOwner;
    value.MakeTemporal();
    EXPECT_EQ(value.Flags(), VF_MATRIX | VF_TEMPORAL);
    // MakeScalar drops the temporal definition and shrinks to the first element; MakeMatrix then
    // keeps that single element.
    value.MakeScalar();
    EXPECT_EQ(value.Flags(), VF_SCALAR);
    EXPECT_EQ(value.Temporal(), nullptr);
    EXPECT_EQ(value.Width(), 1);
    EXPECT_EQ(value.GetScalar(), 11);
    value.MakeMatrix();
    EXPECT_EQ(value.Flags(), VF_MATRIX);
    EXPECT_EQ(value.GetScalar(), 11);
}

TEST(ValueWhole, AssignTakesTheSourcePrecisionAndKind) {
    const auto sourceOwner = Numbered(2, 1, VP_SINGLE);
    TOMEValue& source = *sourceOwner;
    source.MakeTemporal();
    source.Temporal()->SetStartDate(36526);
    source.Temporal()->SetStepLength(1);
    TOMEValue target(4, VP_DOUBLE, VF_SCALAR, 4);
    // Assign also copies the matrix kind, along with a fresh temporal definition that points back
    // at the target.
    ASSERT_TRUE(target.Assign(source));
    EXPECT_EQ(target.Precision(), VP_SINGLE);
    EXPECT_EQ(target.Width(), 2);
    EXPECT_EQ(target.Height(), 1);
    EXPECT_EQ(target.Flags(), VF_MATRIX | VF_TEMPORAL);
    EXPECT_EQ(target.GetElement(2, 1), 21);
    ASSERT_NE(target.Temporal(), nullptr);
    EXPECT_EQ(target.Temporal()->StartDate(), 36526);
    EXPECT_EQ(target.Temporal()->StepLength(), 1);
    EXPECT_EQ(target.Temporal()->Value(), &target);

    // A source without a definition leaves none behind.
    const auto plainOwner = Numbered(3, 1, VP_BYTE);
    TOMEValue& plain = *plainOwner;
    // Assigning from a value with no definition removes the target's definition.
    ASSERT_TRUE(target.Assign(plain));
    EXPECT_EQ(target.Temporal(), nullptr);
    EXPECT_FALSE(target.IsTemporal());
    EXPECT_EQ(target.GetElement(3, 1), 31);
    // Assigning a value to itself succeeds.
    EXPECT_TRUE(target.Assign(target));
}

TEST(ValueWhole, CloneIsAFreeStandingCopy) {
    TOMEDataInst instance;
    const auto valueOwner = Numbered(3, 1, VP_INTEGER);
    TOMEValue& value = *valueOwner;
    value.SetValueId(9);
    value.MakeTemporal();
    value.Temporal()->SetStepLength(31);
    value.SetParent(&instance);
    // The clone keeps the ID, flags, precision and the 6 data bytes of three integers. It has no
    // parent, and it has its own temporal definition.
    const auto copy = value.Clone();
    EXPECT_EQ(copy->ValueId(), 9);
    EXPECT_EQ(copy->Flags(), value.Flags());
    EXPECT_EQ(copy->Precision(), VP_INTEGER);
    EXPECT_EQ(std::memcmp(copy->Data(), value.Data(), 6), 0);
    EXPECT_EQ(copy->Parent(), nullptr);
    ASSERT_NE(copy->Temporal(), nullptr);
    EXPECT_NE(copy->Temporal(), value.Temporal());
    EXPECT_EQ(copy->Temporal()->StepLength(), 31);
    // Detaches the value from the stack instance before both go out of scope.
    value.DetachParent();
}

TEST(ValueStatistics, MinMaxMeanAndScale) {
    TOMEValue value(2, VP_INTEGER, VF_MATRIX, 2);
    value.StoreElementAt(0, -4);
    value.StoreElementAt(1, 10);
    value.StoreElementAt(2, 3);
    // The mean covers all four elements, the unset fourth being 0: (-4 + 10 + 3 + 0) / 4 = 9/4.
    const ValueStats stats = value.MinMaxMean();
    EXPECT_EQ(stats.min, -4);
    EXPECT_EQ(stats.max, 10);
    EXPECT_EQ(stats.mean, 9.0 / 4);

    // Scaled results are stored as integers and truncated.
    value.Scale(1.5);
    EXPECT_EQ(value.GetElement(1, 1), -6);
    EXPECT_EQ(value.GetElement(2, 1), 4);  // 4.5 truncated

    TOMEValue scalar(1, VP_DOUBLE, VF_SCALAR, 1);
    scalar.SetScalar(2.5);
    EXPECT_EQ(scalar.MinMaxMean().mean, 2.5);
    TOMEValue empty;
    // A matrix with no storage has mean 0.
    empty.MakeMatrix();
    EXPECT_EQ(empty.MinMaxMean().mean, 0);
}

TEST(ValueTexts, DescribeEveryKind) {
    TOMEValue oneByOne(1, VP_DOUBLE, VF_MATRIX, 1);
    oneByOne.SetScalar(2.5);
    TOMEValue byteScalar(1, VP_BYTE, VF_SCALAR, 1);
    byteScalar.SetScalar(7);
    TOMEValue temporal(12, VP_SINGLE, VF_MATRIX, 1);
    temporal.MakeTemporal();
    TOMEValue negative(1, VP_INTEGER, VF_SCALAR, 1);
    negative.SetScalar(-3);

    // Describe leads with the element only when there is one, then gives the size for a matrix,
    // the kinds and the precision.
    EXPECT_EQ(oneByOne.Describe(), "2.5 - 1x1 - matrix, double");
    EXPECT_EQ(byteScalar.Describe(), "7 - scalar, byte");
    EXPECT_EQ(temporal.Describe(), "12x1 - matrix, temporal, single");
    EXPECT_EQ(negative.Describe(), "-3 - scalar, integer");
    EXPECT_EQ(byteScalar.DescribeShort(), "- scalar 7");
    EXPECT_EQ(oneByOne.DescribeShort(), "- 1 by 1 matrix");
    EXPECT_EQ(temporal.DescribeShort(), "- 12 by 1 matrix (temporal)");

    // Bytes and integers are formatted truncated, singles show 8 decimals and doubles 15; an
    // unknown precision formats as empty.
    EXPECT_EQ(FormatElement(VP_BYTE, 7.9), "7");
    EXPECT_EQ(FormatElement(VP_INTEGER, -0.5), "0");
    EXPECT_EQ(FormatElement(VP_SINGLE, 1.0 / 3), "0.33333333");
    EXPECT_EQ(FormatElement(VP_DOUBLE, 1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FormatElement(static_cast<ValuePrecType>(7), 1), "");
    EXPECT_EQ(PrecisionName(VP_INTEGER), "integer");
}

class TemporalAccess : public ::testing::Test {
protected:
    // A 31-day daily series from 1 January 2000 whose column x holds x * 100.
    void SetUp() override {
        daily.MakeTemporal();
        daily.Temporal()->SetStartDate(*EncodeDate(2000, 1, 1));
        daily.Temporal()->SetStepLength(1);
        for (int x = 1; x <= 31; ++x) daily.SetElement(x, 1, x * 100);
    }

    TestContext context;
    TOMEValue daily{31, VP_DOUBLE, VF_MATRIX, 1};
};

TEST_F(TemporalAccess, ReadsTheStepOfTheDate) {
    // 31 January plus 0.3 of a day rounds to step 31, which holds 3100.
    EXPECT_EQ(daily.GetTemporal(*EncodeDate(2000, 1, 31) + 0.3, 1), 3100);
    // 1 February is step 32, past the last column, so the read gives 0 and a category 0 run
    // message naming the step and date.
    EXPECT_EQ(daily.GetTemporal(*EncodeDate(2000, 2, 1), 1), 0);
    ASSERT_EQ(context.runMessages.size(), 1u);
    EXPECT_EQ(context.runMessages[0],
              std::make_pair(0, std::string("Could not access temporal value: - 31 by 1 matrix (temporal), "
                                            "Location : 32, Time: 0:00:00 1/2/2000")));
    TOMEValue plain(3, VP_DOUBLE, VF_MATRIX, 1);
    // A value without the temporal kind reads 0 and raises no message.
    EXPECT_EQ(plain.GetTemporal(1, 1), 0);
    EXPECT_EQ(context.runMessages.size(), 1u);
}

TEST_F(TemporalAccess, WritesTheStepGrowingToTheStepCount) {
    TOMEValue scalar(1, VP_DOUBLE, VF_SCALAR, 1);
    scalar.SetScalar(7);
    const double start = *EncodeDate(2000, 1, 1);
    // The scalar is written into the column of its date's step: 2 days on is step 3.
    daily.SetTemporal(scalar, 40, start + 2, 1);
    EXPECT_EQ(daily.GetElement(3, 1), 7);
    // Step 35 is beyond the 31 columns but within the step count of 40, so the value grows to 40
    // columns and keeps the old ones.
    daily.SetTemporal(scalar, 40, start + 34, 1);
    EXPECT_EQ(daily.Width(), 40);
    EXPECT_EQ(daily.GetElement(35, 1), 7);
    EXPECT_EQ(daily.GetElement(31, 1), 3100);
    EXPECT_TRUE(context.runMessages.empty());

    daily.SetTemporal(scalar, 20, start + 50, 1);  // beyond even the step count
    daily.SetTemporal(scalar, 40, start - 1, 1);   // before the start
    daily.SetTemporal(daily, 40, start, 1);        // a matrix source
    // Each failed write reports a run message and leaves the width at 40. A date before the start
    // is reported as location 0.
    ASSERT_EQ(context.runMessages.size(), 3u);
    EXPECT_EQ(context.runMessages[0].second.rfind("Could not assign to temporal value: - 40 by 1 matrix (temporal), "
                                                  "Location : 51, Time: ",
                                                  0),
              0u);
    EXPECT_EQ(context.runMessages[1].second.rfind("Could not assign to temporal value: - 40 by 1 matrix (temporal), "
                                                  "Location : 0, Time: ",
                                                  0),
              0u);
    EXPECT_EQ(context.runMessages[2].second.rfind("Cannot assign a matrix to a temporal matrix: ", 0), 0u);
    EXPECT_EQ(daily.Width(), 40);
}

TEST(ValueExport, WritesRowsWithTheDelimiterOfTheExtension) {
    // The process ID keeps the folders of concurrent test runs apart.
    const auto folder = std::filesystem::temp_directory_path() / ("value_export_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    TestContext context;
    const auto bytesOwner = Numbered(3, 2, VP_BYTE);
    const TOMEValue& bytes = *bytesOwner;
    // Rows follow the y index and columns the x index. The csv file uses commas, PRN spaces and
    // txt tabs.
    bytes.ExportToFile((folder / "a.csv").string());
    EXPECT_EQ(read(folder / "a.csv"), "11,21,31\n12,22,32\n");
    bytes.ExportToFile((folder / "a.PRN").string());
    EXPECT_EQ(read(folder / "a.PRN"), "11 21 31\n12 22 32\n");
    TOMEValue doubles(2, VP_DOUBLE, VF_MATRIX, 1);
    doubles.StoreElementAt(0, 1.5);
    doubles.StoreElementAt(1, -2.0000004);
    // Doubles are written with six decimals.
    doubles.ExportToFile((folder / "a.txt").string());
    EXPECT_EQ(read(folder / "a.txt"), "1.500000\t-2.000000\n");

    // An extension with no delimiter writes no file and shows no status, so only three Exporting
    // and Done pairs are seen.
    bytes.ExportToFile((folder / "a.dat").string());
    EXPECT_FALSE(std::filesystem::exists(folder / "a.dat"));
    std::vector<std::string> statuses;
    for (const auto& call : context.host.Calls())
        if (call.what == "status") statuses.push_back(call.text);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Exporting...", "Done.", "Exporting...", "Done.", "Exporting...",
                                                  "Done."}));
    // A path that cannot be opened throws, and the host's last call still clears the busy state
    // with 0.
    EXPECT_THROW(bytes.ExportToFile((folder / "missing" / "a.csv").string()), std::runtime_error);
    EXPECT_EQ(context.host.Calls().back().what, "busy");
    EXPECT_EQ(context.host.Calls().back().number, 0);
    std::filesystem::remove_all(folder);
}

// --- Project record and links -----------------------------------------------------

std::string Record(const TOMEValue& value) {
    // Serializes a value through its own SaveToStream and fails the test on a nonzero result.
    std::string bytes;
    TTaggedWriter writer(bytes);
    EXPECT_EQ(value.SaveToStream(writer), 0);
    return bytes;
}

// A value record with the given items.
std::string RawRecord(int width, int height, int precision, const std::string& elements) {
    // Writes the fixed integer items of a value record, with only the size and precision varying,
    // followed by the elements as one binary item.
    std::string bytes;
    TTaggedWriter writer(bytes);
    for (int item : {width, height, precision, 0, VF_MATRIX, -1, 0, -1}) writer.WriteInteger(item);
    writer.WriteBinary(elements);
    return bytes;
}

TEST(ValueRecord, RoundTripsSizeKindAndElements) {
    const auto valueOwner = Numbered(3, 2, VP_INTEGER);
    TOMEValue& value = *valueOwner;
    value.SetValueId(77);
    // Index 5 is the last element; storing -1 there checks that negative integers survive.
    value.StoreElementAt(5, -1);
    const std::string bytes = Record(value);
    TTaggedReader reader(bytes, 5);
    TOMEValue loaded;
    ASSERT_EQ(loaded.LoadFromStream(reader), 0);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(loaded.Width(), 3);
    EXPECT_EQ(loaded.Height(), 2);
    EXPECT_EQ(loaded.Precision(), VP_INTEGER);
    EXPECT_EQ(loaded.ValueId(), 77);
    EXPECT_EQ(loaded.Flags(), VF_MATRIX);
    EXPECT_EQ(std::memcmp(loaded.Data(), value.Data(), 12), 0);
    loaded.UpdatePointers();  // no project: nothing to resolve
    EXPECT_EQ(loaded.Temporal(), nullptr);
}

TEST(ValueRecord, BadRecordsFailWithCode13) {
    // Every malformed record is refused with 13 and leaves no storage. The element bytes must
    // match width * height * element width, which is 8 here. The size and precision must be valid,
    // and a truncated record fails.
    const std::string cases[] = {
        RawRecord(2, 2, VP_INTEGER, std::string(7, '\0')),    // one byte short
        RawRecord(2, 2, VP_INTEGER, std::string(9, '\0')),    // one byte long
        RawRecord(0, 2, VP_BYTE, ""),                         // no width
        RawRecord(2, -1, VP_BYTE, ""),                        // no height
        RawRecord(2, 2, 4, std::string(8, '\0')),             // unknown precision
        RawRecord(2'000'000'000, 2'000'000'000, VP_DOUBLE, "x"),  // huge size, nothing there
        RawRecord(1, 1, VP_BYTE, "x").substr(0, 10),          // cut short
    };
    for (const std::string& bytes : cases) {
        TTaggedReader reader(bytes, 5);
        TOMEValue value;
        EXPECT_EQ(value.LoadFromStream(reader), 13);
        EXPECT_FALSE(value.HasData());
    }
}

// Records keep list indexes, not pointers; after loading, UpdatePointers turns those indexes back
// into links.
TEST(ValueRecord, ListIndexesResolveAfterLoading) {
    TestProject project;
    auto* instance = new TOMEDataInst();
    project.data.DataInsts.Add(instance);
    auto* value = new TOMEValue(4, VP_DOUBLE, VF_MATRIX, 1);
    value->SetParent(instance);
    project.data.Values.Add(value);
    value->MakeTemporal();
    value->Temporal()->SetStartDate(40000);
    ASSERT_EQ(project.data.Temporals.Count(), 1);

    const std::string valueBytes = Record(*value);
    std::string temporalBytes;
    TTaggedWriter temporalWriter(temporalBytes);
    ASSERT_EQ(value->Temporal()->SaveToStream(temporalWriter), 0);

    // Load copies into the lists and resolve them.
    auto* loadedDefinition = new TOMETemporal();
    TTaggedReader temporalReader(temporalBytes, 5);
    ASSERT_EQ(loadedDefinition->LoadFromStream(temporalReader), 0);
    auto* loaded = new TOMEValue();
    TTaggedReader valueReader(valueBytes, 5);
    ASSERT_EQ(loaded->LoadFromStream(valueReader), 0);
    // Deleting the value also clears the instance's link and removes the definition from its list,
    // so the loaded copies can take the same list places.
    delete value;  // frees the list places the records name
    EXPECT_EQ(instance->Value, nullptr);
    EXPECT_EQ(project.data.Temporals.Count(), 0);
    project.data.Temporals.Add(loadedDefinition);
    project.data.Values.AddBase(loaded);
    // The definition is resolved both before and after the value, and the checks below require the
    // two to end up linked both ways.
    loadedDefinition->UpdatePointers();
    loaded->UpdatePointers();
    loadedDefinition->UpdatePointers();

    // The recorded parent is a data instance, so only the data instance accessor answers.
    EXPECT_EQ(loaded->Parent(), instance);
    EXPECT_EQ(loaded->DataInstParent(), instance);
    EXPECT_EQ(loaded->ParseResParent(), nullptr);
    ASSERT_EQ(loaded->Temporal(), loadedDefinition);
    EXPECT_EQ(loadedDefinition->Value(), loaded);
    EXPECT_EQ(loadedDefinition->StartDate(), 40000);
}

TEST(ValueLinks, ParentsAndMainListsFollowTheValue) {
    TestContext context;
    TestProject project;
    auto* result = new TOMEParseRes();
    auto* value = new TOMEValue(2, VP_BYTE, VF_MATRIX, 1);
    // A parse result parent sets the parent kind. Adding the value to the values list then links
    // the result to the value.
    value->SetParent(result);
    EXPECT_EQ(value->ParentKind(), kParentParseRes);
    project.data.Values.Add(value);
    EXPECT_EQ(result->Value, value);
    EXPECT_EQ(value->IndexOf(), 0);

    context.ClearRecords();
    // The definition of a listed value joins the temporal list at once.
    value->MakeTemporal();
    ASSERT_NE(value->Temporal(), nullptr);
    EXPECT_EQ(value->Temporal()->IndexOf(), 0);
    EXPECT_TRUE(value->Temporal()->InMainList);

    // Destroying the definition leaves the value without one.
    delete value->Temporal();
    EXPECT_EQ(value->Temporal(), nullptr);
    EXPECT_EQ(project.data.Temporals.Count(), 0);

    context.ClearRecords();
    // Deleting a listed value clears its parent's link and takes it off the list, and its last
    // Value notice is Removed.
    delete value;
    EXPECT_EQ(result->Value, nullptr);
    EXPECT_EQ(project.data.Values.Count(), 0);
    ASSERT_FALSE(context.NoticesOfKind(kind::Value).empty());
    EXPECT_EQ(context.NoticesOfKind(kind::Value).back().operation, change::Removed);
    delete result;
}

TEST(ValueLinks, LocationNamesTemplateAndObject) {
    TOMEDataTemp dataTemplate;
    dataTemplate.DisplayName = "Rainfall";
    TOMEDObject object;
    object.Name = "Catchment";
    TOMEDataInst instance;
    instance.DataTemplate = &dataTemplate;
    instance.Object = &object;
    TOMEParseRes result;
    result.ParentData = &instance;

    // The location text is "display name in object name". It is reached directly from a data
    // instance or through a parse result's parent data, and it is empty with no parent or no
    // object.
    TOMEValue value;
    EXPECT_EQ(value.LocationText(), "");
    value.SetParent(&instance);
    EXPECT_EQ(value.LocationText(), "Rainfall in Catchment");
    value.SetParent(&result);
    EXPECT_EQ(value.LocationText(), "Rainfall in Catchment");
    instance.Object = nullptr;
    EXPECT_EQ(value.LocationText(), "");
    // Detached before the stack objects are destroyed.
    value.DetachParent();
}

}  // namespace
}  // namespace dorirav
