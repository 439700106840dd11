/*
 * Checks the calendar helpers. Step lengths are matched within a tolerance to four kinds: hours,
 * days, months and years. Dates count days from 30 December 1899, with the time of day as the
 * fraction. Helpers format dates with letter codes, move, count and snap dates by steps, and keep
 * every result within years 1 to 9999. A length that matches no kind, such as 7, gets no names and
 * leaves dates unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/calendar.h"

namespace dorirav {
namespace {

// Dereferences the optional without checking, so it is only called with valid dates.
double Date(int year, int month, int day) { return *EncodeDate(year, month, day); }

// 0.0417 matches 1/24 (0.041666…), and 1.00009 matches a day while 1.0002 does not, so the
// tolerance lies between 0.00009 and 0.0002. An unmatched length also gives kind 0, the same as
// hours; only MatchStepKind tells the two apart.
TEST(StepKinds, AreMatchedWithinTheTolerance) {
    struct Case {
        double length;
        int kind;
        const char* upper;
        const char* lower;
        const char* format;
    };
    const Case cases[] = {
        {0.0417, 0, "Hours", "hours", "h:nn:ss d/m/yyyy"},
        {1.0 / 24, 0, "Hours", "hours", "h:nn:ss d/m/yyyy"},
        {1.00009, 1, "Days", "days", "d/m/yyyy"},
        {31, 2, "Months", "months", "mmm yyyy"},
        {365, 3, "Years", "years", "yyyy"},
        {7, 0, "", "", ""},          // no kind: index 0, no names
        {1.0002, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(StepKindOf(c.length), c.kind);
        EXPECT_EQ(StepUnitName(c.length, true), c.upper);
        EXPECT_EQ(StepUnitName(c.length, false), c.lower);
        EXPECT_EQ(StepDateText(c.length), c.format);
    }
    EXPECT_FALSE(MatchStepKind(7).has_value());
    EXPECT_TRUE(SameStep(365, 365.00009));
    EXPECT_FALSE(SameStep(365, 365.0002));
}

// Indexes outside 0 to 3, here 4 and -1, fall back to a length of one day.
TEST(StepKinds, LengthOfEveryIndex) {
    EXPECT_DOUBLE_EQ(StepLengthOfKind(0), 1.0 / 24);
    EXPECT_EQ(StepLengthOfKind(1), 1);
    EXPECT_EQ(StepLengthOfKind(2), 31);
    EXPECT_EQ(StepLengthOfKind(3), 365);
    EXPECT_EQ(StepLengthOfKind(4), 1);
    EXPECT_EQ(StepLengthOfKind(-1), 1);
}

// 1 March 1900 is day 61: day 2 for 1 January, plus 31 days of January and 28 of February.
TEST(CalendarDates, CountDaysFromTheEndOf1899) {
    EXPECT_EQ(Date(1899, 12, 30), 0);
    EXPECT_EQ(Date(1900, 1, 1), 2);
    EXPECT_EQ(Date(1900, 3, 1), 61);  // 1900 is no leap year
    EXPECT_EQ(Date(2000, 1, 1), 36526);
    EXPECT_EQ(Date(2000, 3, 1) - Date(2000, 2, 28), 2);  // 2000 is one
    EXPECT_EQ(Date(1899, 12, 29), -1);

    // Each of these is out of range: 29 February in a year that is not a leap year, month 13,
    // years 0 and 10000, and hour 24.
    EXPECT_FALSE(EncodeDate(2001, 2, 29));
    EXPECT_FALSE(EncodeDate(2000, 13, 1));
    EXPECT_FALSE(EncodeDate(0, 12, 31));
    EXPECT_FALSE(EncodeDate(10000, 1, 1));
    EXPECT_FALSE(EncodeTime(24, 0, 0));
}

TEST(CalendarDates, DecodeDateAndTimeOfDay) {
    auto parts = DecodeDateTime(Date(2000, 2, 29) + *EncodeTime(13, 5, 9));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->year, 2000);
    EXPECT_EQ(parts->month, 2);
    EXPECT_EQ(parts->day, 29);
    EXPECT_EQ(parts->hour, 13);
    EXPECT_EQ(parts->minute, 5);
    EXPECT_EQ(parts->second, 9);

    // Before day 0 the fraction still counts forward from the day's start.
    parts = DecodeDateTime(-1.25);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->day, 29);
    EXPECT_EQ(parts->hour, 6);

    // A time a hair before midnight is the next day.
    parts = DecodeDateTime(Date(2000, 1, 1) - 1e-10);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->day, 1);
    EXPECT_EQ(parts->hour, 0);

    // NaN and both huge magnitudes fall outside years 1 to 9999, so no parts are returned.
    EXPECT_FALSE(DecodeDateTime(std::nan("")));
    EXPECT_FALSE(DecodeDateTime(1e300));
    EXPECT_FALSE(DecodeDateTime(-1e7));
}

// h and d are unpadded while hh, nn, dd and mm pad to two digits. mmm gives the short month name
// and mmmm the full one, yy the last two digits of the year, and quoted text is copied as written.
TEST(CalendarDates, FormatWithTheStepLetters) {
    const double d = Date(2000, 3, 5) + *EncodeTime(7, 4, 3);
    EXPECT_EQ(FormatDateTime("h:nn:ss d/m/yyyy", d), "7:04:03 5/3/2000");
    EXPECT_EQ(FormatDateTime("hh:nn dd/mm/yy", d), "07:04 05/03/00");
    EXPECT_EQ(FormatDateTime("mmm yyyy", d), "Mar 2000");
    EXPECT_EQ(FormatDateTime("mmmm", d), "March");
    EXPECT_EQ(FormatDateTime("'day' d", d), "day 5");
    EXPECT_EQ(FormatStepDate(31, d), "Mar 2000");
    EXPECT_EQ(FormatDateTime("d/m/yyyy", std::nan("")), "");
}

// Hour and day steps move by the exact length. Month and year steps land on the first of the next
// or earlier month or year, keeping the time of day. For example, 15 December 2000 goes forward to
// 1 January 2001 and back to 1 November 2000.
TEST(StepDates, MoveByOneStep) {
    const double time = 0.25;
    const double d = Date(2000, 12, 15) + time;
    struct Case {
        double length;
        double next;
        double previous;
    };
    const Case cases[] = {
        {1.0 / 24, d + 1.0 / 24, d - 1.0 / 24},
        {1, d + 1, d - 1},
        {31, Date(2001, 1, 1) + time, Date(2000, 11, 1) + time},
        {365, Date(2001, 1, 1) + time, Date(1999, 1, 1) + time},
        {7, d, d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_DOUBLE_EQ(NextStepDate(c.length, d), c.next);
        EXPECT_DOUBLE_EQ(PreviousStepDate(c.length, d), c.previous);
    }
    // January steps back into December of the year before.
    EXPECT_EQ(PreviousStepDate(31, Date(2000, 1, 20)), Date(1999, 12, 1));
    // The calendar's ends stop the steps.
    EXPECT_EQ(NextStepDate(365, Date(9999, 6, 1)), Date(9999, 6, 1));
    EXPECT_EQ(PreviousStepDate(31, Date(1, 1, 9)), Date(1, 1, 9));
}

// Step 1 is the start itself. Month steps after it begin on the first of a month: step 2 is 1
// April 2000, so step 12 is 1 February 2001. For hours, step 49 lies 48 hours, two days, after the
// start.
TEST(StepDates, DateOfStepAndStepsBetween) {
    const double start = Date(2000, 3, 15);
    EXPECT_EQ(StepDate(1, 31, start), start);
    EXPECT_EQ(StepDate(12, 31, start), Date(2001, 2, 1));
    EXPECT_EQ(StepDate(3, 365, start), Date(2002, 1, 1));
    EXPECT_EQ(StepDate(5, 1, start), start + 4);
    EXPECT_DOUBLE_EQ(StepDate(49, 1.0 / 24, start), start + 2);
    EXPECT_EQ(StepDate(5, 7, start), start);
    // Far steps stop at the last month of the calendar instead of looping.
    EXPECT_EQ(StepDate(std::numeric_limits<int>::max(), 31, start), Date(9999, 12, 1));

    // A date past the start of a step counts that step. 1 February 2001 gives 11 and the day after
    // gives 12. Dates at or before the start, or an unmatched length, give 0.
    EXPECT_EQ(StepsBetween(start + 10, start, 1), 10);
    EXPECT_EQ(StepsBetween(start + 0.5, start, 1.0 / 24), 12);
    EXPECT_EQ(StepsBetween(Date(2001, 2, 1), start, 31), 11);
    EXPECT_EQ(StepsBetween(Date(2001, 2, 2), start, 31), 12);
    EXPECT_EQ(StepsBetween(Date(2003, 1, 1), start, 365), 3);
    EXPECT_EQ(StepsBetween(start, start, 31), 0);
    EXPECT_EQ(StepsBetween(start - 40, start, 31), 0);
    EXPECT_EQ(StepsBetween(start + 10, start, 7), 0);
    EXPECT_EQ(StepsBetween(1e300, start, 31), 0);  // the calendar runs out
    EXPECT_EQ(StepsBetween(1e300, 0, 1), 0);        // too many to count
}

// 10:40 snaps to 11:00 for hour steps. The day snaps to its midnight, the month to its first and
// the year to 1 January.
TEST(StepDates, SnapToTheStartOfTheStep) {
    const double d = Date(2000, 3, 15) + *EncodeTime(10, 40, 0);
    EXPECT_DOUBLE_EQ(SnapToStep(1.0 / 24, d), Date(2000, 3, 15) + 11.0 / 24);
    EXPECT_EQ(SnapToStep(1, d), Date(2000, 3, 15));
    EXPECT_EQ(SnapToStep(31, d), Date(2000, 3, 1));
    EXPECT_EQ(SnapToStep(365, d), Date(2000, 1, 1));
    EXPECT_EQ(SnapToStep(7, d), d);
}

// Under two minutes the text gives whole seconds. From two minutes it gives minutes with one
// decimal, still minutes at 90. From two hours it gives hours, so 1.5 days reads 36.0 hours.
TEST(DurationText, PicksTheUnitBySize) {
    EXPECT_EQ(DurationText(30.0 / 86400), "30 seconds");
    EXPECT_EQ(DurationText(119.0 / 86400), "119 seconds");
    EXPECT_EQ(DurationText(1.0 / 720), "2.0 minutes");
    EXPECT_EQ(DurationText(90.0 / 1440), "90.0 minutes");
    EXPECT_EQ(DurationText(1.0 / 12), "2.0 hours");
    EXPECT_EQ(DurationText(1.5), "36.0 hours");
}

}  // namespace
}  // namespace dorirav
