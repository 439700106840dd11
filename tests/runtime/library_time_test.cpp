/*
 * Tests the calendar and clock library entries: reads of the run clock's current date, the length
 * of the current step, day counts for months and years, InitTemp, ShowMessage and RefreshScreen.
 * Each test sets fields of the fixture's clock and then calls an entry with values built by the
 * fixture helpers. Results are checked for shape, precision and value, and reports are read from
 * the run message log. Matrix arguments are reported and skipped, while dates outside the calendar
 * end the run with ERunError.
 */
#include "runtime/library_time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "library_run_fixture.h"
#include "model/calendar.h"
#include "model/items_run.h"
#include "model/run_errors.h"
#include "model/temporal.h"
#include "runtime/library_context.h"

namespace dorirav {
namespace {

using testing::Matrix;
using testing::Rows;
using testing::Scalar;
using ::testing::ElementsAre;
using ::testing::Pair;

class LibraryTimeTest : public testing::LibraryRunTest {
protected:
    // The result starts as a byte -5, so the checks show the entry replaced both the precision and
    // the value. Most entries yield an integer, and TimeStepLength passes VP_DOUBLE.
    double ReadClock(const std::function<void(TOMEValue*)>& entry, ValuePrecType precision = VP_INTEGER) {
        auto res = Scalar(-5, VP_BYTE);
        entry(res.get());
        EXPECT_TRUE(res->IsScalar());
        EXPECT_EQ(res->Precision(), precision);
        return res->GetScalar();
    }
};

TEST_F(LibraryTimeTest, DateEntriesReadTheRunClock) {
    // For 15 March 2001 at 18:30 the hour is 18 with the minutes dropped, and the day of the year
    // is 31 + 28 + 15 = 74 because 2001 is not a leap year.
    clock.CurrentDate = *EncodeDateTime({2001, 3, 15, 18, 30});
    EXPECT_EQ(ReadClock(library::CurrentHour), 18);
    EXPECT_EQ(ReadClock(library::CurrentDay), 74);
    EXPECT_EQ(ReadClock(library::CurrentMonth), 3);
    EXPECT_EQ(ReadClock(library::CurrentYear), 2001);
    EXPECT_EQ(ReadClock(library::DayOfMonth), 15);
    // 2000 is a leap year, so its last day is day 366.
    clock.CurrentDate = *EncodeDate(2000, 12, 31);
    EXPECT_EQ(ReadClock(library::CurrentDay), 366);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryTimeTest, HoursAddedStepByStepCountAsFullHours) {
    double date = *EncodeDate(2001, 1, 1);
    // Each added hourly step carries floating-point error, yet the hour must still read as the
    // number of steps added, 1 through 23.
    for (int hour = 1; hour <= 23; ++hour) {
        date += kHourlyStep;
        clock.CurrentDate = date;
        EXPECT_EQ(ReadClock(library::CurrentHour), hour);
    }
    // The 24th step rolls over to hour 0 of 2 January.
    clock.CurrentDate = date + kHourlyStep;
    EXPECT_EQ(ReadClock(library::CurrentHour), 0);
    EXPECT_EQ(ReadClock(library::DayOfMonth), 2);
}

TEST_F(LibraryTimeTest, TimeStepLengthFollowsTheCalendar) {
    // For monthly and yearly steps the length is the number of days in the month or year holding
    // the current date: 31 for January, 29 for February 2000, 366 for the year 2000, and 1 for a
    // daily step.
    const struct {
        double stepLength;
        double date;
        double expected;
    } cases[] = {
        {kMonthlyStep, *EncodeDate(2001, 1, 31), 1},
        {kMonthlyStep, *EncodeDate(2001, 1, 1), 31},
        {kMonthlyStep, *EncodeDate(2000, 2, 1), 29},
        {kYearlyStep, *EncodeDate(2000, 1, 1), 366},
        {kDailyStep, *EncodeDate(2000, 1, 1), 1},
    };
    for (const auto& c : cases) {
        clock.StepLength = c.stepLength;
        clock.CurrentDate = c.date;
        EXPECT_DOUBLE_EQ(ReadClock(library::TimeStepLength, VP_DOUBLE), c.expected);
    }
    // An hourly step is a fraction of a day, so it is compared with a tolerance.
    clock.StepLength = kHourlyStep;
    EXPECT_NEAR(ReadClock(library::TimeStepLength, VP_DOUBLE), kHourlyStep, 1e-9);
}

TEST_F(LibraryTimeTest, WeeksAreNotOffered) {
    // Both entries write -1 and log a category 3 report.
    EXPECT_EQ(ReadClock(library::CurrentWeek), -1);
    EXPECT_EQ(ReadClock(library::CurrentFortnight), -1);
    EXPECT_THAT(Reports(), ElementsAre(Pair(3, "CurrentWeek() function has not been implemented yet."),
                                       Pair(3, "CurrentFortnight() function has not been implemented yet.")));
}

TEST_F(LibraryTimeTest, DaysInMonthAndYear) {
    // Fractions are dropped, so month 12.9 of year 2001.5 is December 2001 with 31 days. 1900 is
    // not a leap year but 2000 is.
    const struct {
        double month;
        double year;
        double days;
    } months[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2001, 28}, {12.9, 2001.5, 31}, {4, 2001, 30}};
    for (const auto& c : months) {
        auto res = Scalar(0);
        library::NumberOfDaysInMonth(res.get(), Scalar(c.month).get(), Scalar(c.year).get());
        // Month counts come back as bytes, while the year counts below come back as integers.
        EXPECT_EQ(res->Precision(), VP_BYTE);
        EXPECT_EQ(res->GetScalar(), c.days);
    }
    const struct {
        double year;
        double days;
    } years[] = {{2100, 365}, {2000, 366}, {1900, 365}, {2004, 366}, {2003.9, 365}};
    // 2100 and 1900 are century years not divisible by 400, so each has 365 days, and 2003.9
    // counts as 2003.
    for (const auto& c : years) {
        auto res = Scalar(0);
        library::NumberOfDaysInYear(res.get(), Scalar(c.year).get());
        EXPECT_EQ(res->Precision(), VP_INTEGER);
        EXPECT_EQ(res->GetScalar(), c.days);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryTimeTest, CalendarArgumentsAreChecked) {
    auto res = Scalar(0);
    // A matrix month or year is reported with category 0 and does not throw.
    library::NumberOfDaysInMonth(res.get(), Matrix({{1, 2}}).get(), Scalar(2000).get());
    library::NumberOfDaysInMonth(res.get(), Scalar(1).get(), Matrix({{1, 2}}).get());
    library::NumberOfDaysInYear(res.get(), Matrix({{1, 2}}).get());
    EXPECT_THAT(Reports(),
                ElementsAre(Pair(0, "NumberOfDaysInMonth: The month cannot be a matrix: Month=- 2 by 1 matrix"),
                            Pair(0, "NumberOfDaysInMonth: The year cannot be a matrix: Year=- 2 by 1 matrix"),
                            Pair(0, "NumberOfDaysInYear: The year cannot be a matrix: Year=- 2 by 1 matrix")));
    // A date outside the calendar ends the run.
    EXPECT_THROW(library::NumberOfDaysInMonth(res.get(), Scalar(13).get(), Scalar(2000).get()), ERunError);
    // 0.5 drops to month 0, which lies outside the calendar just as month 13 does.
    EXPECT_THROW(library::NumberOfDaysInMonth(res.get(), Scalar(0.5).get(), Scalar(2000).get()), ERunError);
    // Year 0 is outside the calendar too.
    EXPECT_THROW(library::NumberOfDaysInMonth(res.get(), Scalar(1).get(), Scalar(0).get()), ERunError);
}

TEST_F(LibraryTimeTest, InitTempSpansTheRun) {
    // An hourly clock of 24 steps makes InitTemp size the value to 24 columns and one row.
    clock.StepLength = kHourlyStep;
    clock.StepCount = 24;
    auto v = Matrix({{5, 6, 7}}, VP_SINGLE);
    // The same precision with erase flag 0 keeps the existing elements, as element 3 shows. The
    // start date and step length come from the clock.
    library::InitTemp(v.get(), VP_SINGLE, 0);
    ASSERT_TRUE(v->IsTemporal());
    EXPECT_EQ(v->Width(), 24);
    EXPECT_EQ(v->Height(), 1);
    EXPECT_EQ(v->GetElement(3, 1), 7);  // kept: same precision, no erase
    EXPECT_EQ(v->Temporal()->StartDate(), testing::RunStart());
    EXPECT_EQ(v->Temporal()->StepLength(), kHourlyStep);

    // Erase flag 1 sets every element to zero.
    library::InitTemp(v.get(), VP_SINGLE, 1);
    EXPECT_EQ(Rows(*v), (std::vector<std::vector<double>>{std::vector<double>(24, 0)}));
    // A different precision is applied to the value.
    library::InitTemp(v.get(), VP_BYTE, 0);
    EXPECT_EQ(v->Precision(), VP_BYTE);
}

TEST_F(LibraryTimeTest, ShowMessageReportsTheModelsMessage) {
    // Message 3 is registered as "Flood", and the scope below installs this list next to the clock
    // for ShowMessage.
    TModelRunMessagesList messages;
    messages.Add("Flood", 3);
    const library::LibraryEnvironmentScope withMessages({&clock, &messages});
    // 3.8 is read as message 3. Message 4 has no text, so its report ends after the newline. A
    // matrix argument is refused with a category 0 report.
    library::ShowMessage(Scalar(3.8).get());
    library::ShowMessage(Scalar(4).get());
    library::ShowMessage(Matrix({{3}}).get());
    EXPECT_THAT(Reports(), ElementsAre(Pair(5, "Message #3: \nFlood"), Pair(5, "Message #4: \n"),
                                       Pair(0, "Cannot use a matrix when calling ShowMessage: Value=- 1 by 1 matrix")));
}

TEST_F(LibraryTimeTest, ShowMessageAsksWhenUserMessagesPopUp) {
    // With user messages at Popup, ShowMessage asks the host, and the queued Abort answer ends the
    // run. The fixture's destructor also checks that the answer was used.
    project.levels[message_category::User] = message_level::Popup;
    project.host.QueueAnswer(MessageAnswer::Abort);
    EXPECT_THROW(library::ShowMessage(Scalar(1).get()), ERunError);
}

TEST_F(LibraryTimeTest, RefreshScreenAsksEveryViewToRedraw) {
    // RefreshScreen sends exactly one notice: a clock operation of kind Refresh with no item.
    library::RefreshScreen();
    ASSERT_EQ(project.notices.size(), 1u);
    EXPECT_EQ(project.notices[0].operation, change::Clock);
    EXPECT_EQ(project.notices[0].kind, kind::Refresh);
    EXPECT_EQ(project.notices[0].item, nullptr);
}

}  // namespace
}  // namespace dorirav
