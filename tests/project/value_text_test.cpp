/*
 * Checks the one-line text form of a value. ValueToText writes the precision, an optional
 * TEMPORAL, the kind, the value id, the width and height, then any temporal header and the
 * elements, and TextToValue parses that text back. The tests pin exact output, round-trip several
 * precisions and kinds, confirm that a parsed temporal start date is moved to a step boundary, and
 * list malformed texts that must give null. The Matrix helper puts 10x + y in element (x, y), so
 * each element's position can be read straight off the output.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/temporal.h"
#include "model/value.h"
#include "project/value_text.h"

namespace dorirav {
namespace {

// Builds a width by height matrix whose element (x, y) is 10 * x + y, with indices starting at 1,
// so a 2 by 3 matrix gives 11 12 13 21 22 23 in column order.
std::unique_ptr<TOMEValue> Matrix(ValuePrecType precision, int width, int height) {
    auto value = std::make_unique<TOMEValue>(width, precision, VF_MATRIX, height);
    for (int x = 1; x <= width; ++x)
        for (int y = 1; y <= height; ++y) value->SetElement(x, y, 10 * x + y);
    return value;
}

TEST(ValueTextTest, WritesEachKindInTheTextForm) {
    // A 1 by 1 scalar, which is written with value id 0 because none is set; a double 2.5 is
    // written with five decimals.
    TOMEValue scalar(1, VP_DOUBLE, VF_SCALAR, 1);
    scalar.SetScalar(2.5);
    EXPECT_EQ(ValueToText(&scalar), "DOUBLE SCALAR 0 1 1 2.50000");

    // Column by column: x outer, y inner; whole numbers without decimals.
    auto matrix = Matrix(VP_INTEGER, 2, 3);
    // The id set here is written as the third field, after the precision and the kind.
    matrix->SetValueId(7);
    EXPECT_EQ(ValueToText(matrix.get()), "INTEGER MATRIX 7 2 3 11 12 13 21 22 23");

    // A 3 by 1 single-precision matrix whose flags combine VF_MATRIX and VF_TEMPORAL; MakeTemporal
    // comes before the Temporal() calls that set the step length and start date.
    TOMEValue temporal(3, VP_SINGLE, VF_MATRIX | VF_TEMPORAL, 1);
    temporal.MakeTemporal();
    temporal.Temporal()->SetStepLength(1);
    temporal.Temporal()->SetStartDate(36526);
    // Only the middle step is set, so the other two elements are written as 0.00000. TEMPORAL is
    // written before MATRIX, and the temporal numbers come before the elements.
    temporal.SetElement(2, 1, 0.5);
    EXPECT_EQ(ValueToText(&temporal), "SINGLE TEMPORAL MATRIX 0 3 1 36526 1 36528 0.00000 0.50000 0.00000");

    // A null value is written as an empty string rather than failing.
    EXPECT_EQ(ValueToText(nullptr), "");
}

// Each value is written, parsed and written again. The second text must equal the first, and
// flags, precision and id must survive, so every field the writer emits has to be read back.
TEST(ValueTextTest, ReadsBackWhatItWrites) {
    std::vector<std::unique_ptr<TOMEValue>> values;
    values.push_back(Matrix(VP_BYTE, 3, 2));
    values.push_back(Matrix(VP_DOUBLE, 1, 4));
    auto scalar = std::make_unique<TOMEValue>(1, VP_SINGLE, VF_SCALAR, 1);
    scalar->SetScalar(-1.25);
    scalar->SetValueId(12);
    values.push_back(std::move(scalar));
    auto temporal = std::make_unique<TOMEValue>(4, VP_DOUBLE, VF_MATRIX | VF_TEMPORAL, 1);
    temporal->MakeTemporal();
    temporal->Temporal()->SetStepLength(31);
    temporal->Temporal()->SetStartDate(36526);
    temporal->SetElement(4, 1, 3.75);
    values.push_back(std::move(temporal));

    for (const auto& value : values) {
        const std::string text = ValueToText(value.get());
        const std::unique_ptr<TOMEValue> read = TextToValue(text);
        // ASSERT ends the test on a null parse, because the lines after it dereference read.
        ASSERT_NE(read, nullptr) << text;
        EXPECT_EQ(ValueToText(read.get()), text);
        EXPECT_EQ(read->Flags(), value->Flags()) << text;
        EXPECT_EQ(read->Precision(), value->Precision()) << text;
        EXPECT_EQ(read->ValueId(), value->ValueId()) << text;
    }
}

// A start date of 36540.5 with a step length of 31 is moved back to 36526, the value checked
// below. The elements keep their order, so element (2, 1) holds the second number, 2.
TEST(ValueTextTest, SnapsATemporalStartDateToItsStep) {
    // A monthly series starts on the first of a month.
    const auto value = TextToValue("DOUBLE TEMPORAL MATRIX 0 2 1 36540.5 31 36600 1.00000 2.00000");
    ASSERT_NE(value, nullptr);
    // Temporal() is checked for null before the start date is read from it.
    ASSERT_NE(value->Temporal(), nullptr);
    EXPECT_EQ(value->Temporal()->StartDate(), 36526);  // 1 January 2000
    EXPECT_EQ(value->GetElement(2, 1), 2);
}

// Each text must make TextToValue return null: no kind word, a word where numbers belong, too few
// elements, zero width, a size far beyond the elements present, a fractional width, and a temporal
// text that stops before its elements.
TEST(ValueTextTest, RefusesTextThatIsNoValue) {
    const char* const cases[] = {
        "",
        "DOUBLE 0 1 1 2.5",                     // neither SCALAR nor MATRIX
        "hello world",
        "DOUBLE SCALAR 0 1 1",                  // the element is missing
        "DOUBLE SCALAR 0 1 1 abc",
        "DOUBLE MATRIX 0 2 2 1 2 3",            // an element is missing
        "DOUBLE MATRIX 0 0 2",                  // no columns
        "DOUBLE MATRIX 0 100000 100000 1 2 3",  // far more elements than the text holds
        "DOUBLE MATRIX 0 2.5 1 1 2",
        "DOUBLE TEMPORAL MATRIX 0 1 1 36526 1",
    };
    for (const char* text : cases) EXPECT_EQ(TextToValue(text), nullptr) << text;
}

// Only the first precision word counts, so SINGLE DOUBLE gives single, and a text with no
// precision word gives double; every case must still parse as a scalar.
TEST(ValueTextTest, TakesThePrecisionNamedFirst) {
    const std::pair<const char*, ValuePrecType> cases[] = {
        {"BYTE SCALAR 0 1 1 7", VP_BYTE},
        {"INTEGER SCALAR 0 1 1 -7", VP_INTEGER},
        {"SINGLE DOUBLE SCALAR 0 1 1 7", VP_SINGLE},
        {"SCALAR 0 1 1 7", VP_DOUBLE},
    };
    for (const auto& [text, precision] : cases) {
        const auto value = TextToValue(text);
        ASSERT_NE(value, nullptr) << text;
        EXPECT_EQ(value->Precision(), precision) << text;
        EXPECT_TRUE(value->IsScalar());
    }
}

}  // namespace
}  // namespace dorirav
