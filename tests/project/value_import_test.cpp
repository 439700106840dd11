/*
 * Checks how imported text becomes a matrix value. The parse cases cover the start row and column,
 * taking one row or one column, transposing, separators, precision and the failures reported as
 * text. Other tests check that numbers need a decimal point whatever the C locale is, and how a
 * file is read into non-blank lines. The remaining tests check how a start date is snapped to its
 * step and the stop date found for a given width. Last, they check that only a one-row value is
 * made temporal by ApplyImportSpan.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/calendar.h"
#include "model/temporal.h"
#include "project/value_import.h"

namespace dorirav {
namespace {

using Rows = std::vector<std::vector<double>>;

// One parse case. An empty expected marks a parse that must fail, with error holding part of the
// message.
struct ParseCase {
    const char* name;
    const char* text;
    ImportOptions options;
    Rows expected;           // row by row; empty when the parse fails
    const char* error = "";  // a part of the failure message
};

// Starts from default ImportOptions and lets the given lambda change some of them, so each case
// names only what it sets.
ImportOptions With(auto change) {
    ImportOptions options;
    change(options);
    return options;
}

// Start rows and columns count from 1 and apply after transposing. In TransposedStart the
// transposed rows are 1,4,7 / 2,5,8 / 3,6,9, so row 2 onward, from column 3, gives 8 and 9.
// ByteWraps expects 1.9 to become 1 and 300 to become 300 − 256 = 44. With semicolons as
// separators, "1,5" is one field, and it fails because a comma is not taken as a decimal point.
const ParseCase kParseCases[] = {
    {"Plain", "1,2,3\n4,5,6\n", {}, {{1, 2, 3}, {4, 5, 6}}},
    {"Transposed", "1,2,3\n4,5,6\n", With([](auto& o) { o.transpose = true; }), {{1, 4}, {2, 5}, {3, 6}}},
    {"StartRowOnlyOneRow", "1,2,3\n4,5,6\n", With([](auto& o) { o.startRow = 2, o.onlyOneRow = true; }),
     {{4, 5, 6}}},
    {"StartColumn", "1,2,3\n4,5,6\n", With([](auto& o) { o.startColumn = 2; }), {{2, 3}, {5, 6}}},
    {"OnlyOneColumn", "1,2,3\n4,5,6\n", With([](auto& o) { o.onlyOneColumn = true; }), {{1}, {4}}},
    // Transposing swaps what the start row and column count.
    {"TransposedStart", "1,2,3\n4,5,6\n7,8,9\n",
     With([](auto& o) { o.transpose = true, o.startRow = 2, o.startColumn = 3; }), {{8}, {9}}},
    {"TransposedOnlyOneRow", "1,2,3\n4,5,6\n", With([](auto& o) { o.transpose = true, o.onlyOneRow = true; }),
     {{1, 4}}},
    {"EmptyFieldIsZero", "1,,3\n", {}, {{1, 0, 3}}},
    // Lines shorter than the first are padded with zeros; longer ones cut.
    {"Padded", "1,2,3\n4\n5,6,7,8\n", {}, {{1, 2, 3}, {4, 0, 0}, {5, 6, 7}}},
    {"BlankLinesIgnored", "\n1,2\n\n   \n3,4\r\n\n", {}, {{1, 2}, {3, 4}}},
    {"SpacesAroundFields", "  1 , 2 ,3  \n", {}, {{1, 2, 3}}},
    {"SpaceSeparated", "1   2  3\n4 5 6\n", With([](auto& o) { o.separator = ImportSeparator::Space; }),
     {{1, 2, 3}, {4, 5, 6}}},
    {"TabSeparated", "1\t2.5\n3\t-4e2\n", With([](auto& o) { o.separator = ImportSeparator::Tab; }),
     {{1, 2.5}, {3, -400}}},
    {"SemicolonSeparated", "1,5;2\n", With([](auto& o) { o.separator = ImportSeparator::Semicolon; }), {},
     "\"1,5\" is not a number"},
    {"SignsAndDecimals", "+1.5,-.25,3.\n", {}, {{1.5, -0.25, 3}}},
    {"ByteWraps", "1.9,300\n", With([](auto& o) { o.precision = VP_BYTE; }), {{1, 44}}},
    {"NotANumber", "1,2\n3,x\n", {}, {}, "Line 2, field 2: \"x\" is not a number"},
    {"Infinity", "inf\n", {}, {}, "is not a number"},
    {"EmptyFile", "", {}, {}, "holds no data"},
    {"OnlyBlankLines", "\n  \n\n", {}, {}, "holds no data"},
    {"StartRowPastEnd", "1,2\n", With([](auto& o) { o.startRow = 3; }), {}, "start row lies past its end"},
    {"StartColumnPastEnd", "1,2\n", With([](auto& o) { o.startColumn = 3; }), {},
     "start column lies past its end"},
    {"StartBelowOneCountsAsOne", "1,2\n", With([](auto& o) { o.startRow = 0, o.startColumn = -4; }), {{1, 2}}},
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheValue) {
    const ParseCase& test = GetParam();
    const ImportResult result = ParseImportedValue(SplitImportLines(test.text), test.options);
    // A failing parse must give no value and an error containing the case's expected text.
    if (test.expected.empty()) {
        EXPECT_EQ(result.value, nullptr);
        EXPECT_NE(result.error.find(test.error), std::string::npos) << result.error;
        return;
    }
    ASSERT_NE(result.value, nullptr) << result.error;
    const TOMEValue& value = *result.value;
    // Height is the number of rows and width the number of columns. GetElement takes (column,
    // row), both from 1.
    ASSERT_EQ(value.Height(), static_cast<int>(test.expected.size()));
    ASSERT_EQ(value.Width(), static_cast<int>(test.expected[0].size()));
    EXPECT_TRUE(value.IsMatrix());
    EXPECT_EQ(value.Precision(), test.options.precision);
    for (int y = 1; y <= value.Height(); ++y)
        for (int x = 1; x <= value.Width(); ++x)
            EXPECT_DOUBLE_EQ(value.GetElement(x, y), test.expected[y - 1][x - 1]) << "(" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(ValueImport, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValueImportTest, NumbersUseThePointWhateverTheLocale) {
    // Saved so the process locale can be restored after the test.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    // Any locale with a decimal comma will do; without one the check still
    // holds for the C locale.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
    EXPECT_EQ(ParseImportNumber("2.5"), 2.5);
    // A decimal comma is refused even when the chosen locale uses one.
    EXPECT_EQ(ParseImportNumber("2,5"), std::nullopt);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ValueImportTest, ReadsAFileOrSaysWhyNot) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "dorirav-value-import.csv";
    // CRLF line ends and a blank line. The expected lines show both the CRs and the blank line
    // removed.
    std::ofstream(file) << "1,2\r\n\r\n3,4\r\n";
    std::string error;
    const auto lines = ReadImportLines(file.string(), error);
    ASSERT_TRUE(lines.has_value()) << error;
    EXPECT_EQ(*lines, (std::vector<std::string>{"1,2", "3,4"}));
    std::filesystem::remove(file);

    // The file was just removed, so reading fails. The error text is expected to name the missing
    // file.
    EXPECT_FALSE(ReadImportLines(file.string(), error).has_value());
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// snapped is the start moved onto a step boundary, and stop is the start of the last of width
// steps. Monthly from 15 March 2001 snaps to 1 March, and 12 steps end on 1 February 2002. Hourly
// from 9:40 rounds to 10:00, and 3 steps stop at 12:00.
struct SpanCase {
    const char* name;
    double stepLength;
    DateTimeParts start;
    int width;
    DateTimeParts snapped;
    DateTimeParts stop;
};

const SpanCase kSpanCases[] = {
    {"Monthly", kMonthlyStep, {2001, 3, 15, 10}, 12, {2001, 3, 1}, {2002, 2, 1}},
    {"Yearly", kYearlyStep, {2001, 7, 4}, 3, {2001, 1, 1}, {2003, 1, 1}},
    {"Daily", kDailyStep, {2001, 3, 15, 18}, 10, {2001, 3, 15}, {2001, 3, 24}},
    {"HourlyRoundsToTheNearestHour", kHourlyStep, {2001, 3, 15, 9, 40}, 3, {2001, 3, 15, 10}, {2001, 3, 15, 12}},
};

class SpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanTest, SnapsTheStartAndFindsTheStop) {
    const SpanCase& test = GetParam();
    const ImportSpan span = ImportSpanOf(test.stepLength, *EncodeDateTime(test.start), test.width);
    // A tolerance is used because date-times are compared as floating-point numbers.
    EXPECT_NEAR(span.start, *EncodeDateTime(test.snapped), 1e-9);
    EXPECT_NEAR(span.stop, *EncodeDateTime(test.stop), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ValueImport, SpanTest, ::testing::ValuesIn(kSpanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValueImportTest, OnlyAOneRowValueBecomesTemporal) {
    ImportOptions options;
    options.startRow = 2;
    options.onlyOneRow = true;
    ImportResult row = ParseImportedValue(SplitImportLines("1,2,3\n4,5,6"), options);
    ASSERT_NE(row.value, nullptr);
    const ImportSpan span = ImportSpanOf(kDailyStep, *EncodeDate(2001, 1, 1), row.value->Width());
    // Three daily steps from 1 January 2001 give an end date of 3 January.
    ApplyImportSpan(*row.value, true, kDailyStep, span);
    ASSERT_TRUE(row.value->IsTemporal());
    EXPECT_EQ(row.value->Temporal()->StartDate(), *EncodeDate(2001, 1, 1));
    EXPECT_EQ(row.value->Temporal()->StepLength(), kDailyStep);
    EXPECT_EQ(row.value->Temporal()->EndDate(), *EncodeDate(2001, 1, 3));

    // Passing false makes the value no longer temporal.
    ApplyImportSpan(*row.value, false, kDailyStep, span);
    EXPECT_FALSE(row.value->IsTemporal());

    ImportResult block = ParseImportedValue(SplitImportLines("1,2,3\n4,5,6"), {});
    // A two-row value stays non-temporal even when asked to become temporal.
    ApplyImportSpan(*block.value, true, kDailyStep, span);
    EXPECT_FALSE(block.value->IsTemporal());
}

}  // namespace
}  // namespace dorirav
