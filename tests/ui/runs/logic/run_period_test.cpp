// The run period's arithmetic: the date buttons, the twin slider's
// positions and caption, and the slider position under the mouse.
#include "ui/runs/run_period.h"

#include <gtest/gtest.h>

#include "model/calendar.h"
#include "runtime/run_clock.h"
#include "ui/runs/run_widgets.h"

namespace dorirav::testing {
namespace {

// EncodeDate's result is dereferenced without a check, so it is only called with valid dates.
double Month(int year, int month) { return *EncodeDate(year, month, 1); }

// Monthly data over 2001: the period runs from January 2001 to January 2002
// (one step past the last data step), twelve positions.
class RunPeriodTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.Temporal = true;
        clock.StepLength = kMonthlyStep;
        clock.FoundStep = kMonthlyStep;
        clock.FirstDate = Month(2001, 1);
        clock.LastDate = Month(2002, 1);
        clock.FoundStepCount = 12;
        // Reset runs after the clock fields are set, so the period takes the whole range from
        // January 2001 to January 2002.
        period.Reset();
    }

    TOMETemporalManager clock;
    // This member is declared after clock, so clock is constructed before the choice that receives
    // it.
    RunPeriodChoice period{clock};
};

TEST_F(RunPeriodTest, StartsWithTheWholePeriodMirroredIntoTheClock) {
    EXPECT_EQ(period.Start(), Month(2001, 1));
    EXPECT_EQ(period.Finish(), Month(2002, 1));
    EXPECT_EQ(clock.StartDate, period.Start());
    EXPECT_EQ(clock.EndDate, period.Finish());
    EXPECT_EQ(period.Span(), 12);
    EXPECT_EQ(period.StartPosition(), 0);
    EXPECT_EQ(period.FinishPosition(), 12);
    EXPECT_EQ(period.SliderCaption(), "12 time steps");
    EXPECT_EQ(period.StepCount(), 12);
}

TEST_F(RunPeriodTest, DateButtonsMoveAStepAndStayEnabledOnlyWhereTheyCan) {
    using enum PeriodButton;
    const struct {
        PeriodButton pressed;
        double start;
        double finish;
    } steps[] = {
        {NextStart, Month(2001, 2), Month(2002, 1)},     {LatestStart, Month(2001, 12), Month(2002, 1)},
        {PreviousStart, Month(2001, 11), Month(2002, 1)}, {PreviousFinish, Month(2001, 11), Month(2001, 12)},
        {NextStart, Month(2001, 11), Month(2001, 12)},   // disabled: one step apart
        {EarliestStart, Month(2001, 1), Month(2001, 12)}, {EarliestFinish, Month(2001, 1), Month(2001, 2)},
        {NextFinish, Month(2001, 1), Month(2001, 3)},     {LatestFinish, Month(2001, 1), Month(2002, 1)},
        {NextFinish, Month(2001, 1), Month(2002, 1)},     // disabled: on the last date
        {PreviousStart, Month(2001, 1), Month(2002, 1)},  // disabled: on the first date
    };
    // The presses run in sequence, each starting from the previous result. From January to
    // January, NextStart gives February. LatestStart then moves the start to one step before the
    // finish, December, and PreviousStart takes it back to November.
    for (const auto& step : steps) {
        period.Press(step.pressed);
        EXPECT_EQ(period.Start(), step.start) << static_cast<int>(step.pressed);
        EXPECT_EQ(period.Finish(), step.finish) << static_cast<int>(step.pressed);
        EXPECT_EQ(clock.StartDate, step.start);
        EXPECT_EQ(clock.EndDate, step.finish);
    }

    // After the last press the period covers all the data again, so the buttons that would move
    // the start earlier or the finish later are off.
    EXPECT_FALSE(period.Enabled(EarliestStart));
    EXPECT_FALSE(period.Enabled(PreviousStart));
    EXPECT_FALSE(period.Enabled(LatestFinish));
    period.Press(LatestStart);
    // After LatestStart, the start is December 2001 and the finish is January 2002, one step
    // apart. So every button that would bring the ends closer is off, while the start can still
    // move back.
    for (PeriodButton button : {NextStart, LatestStart, EarliestFinish, PreviousFinish})
        EXPECT_FALSE(period.Enabled(button)) << static_cast<int>(button);
    for (PeriodButton button : {EarliestStart, PreviousStart}) EXPECT_TRUE(period.Enabled(button));
}

TEST_F(RunPeriodTest, ThumbsNeverCrossAndTheCaptionCountsTheSteps) {
    const struct {
        SliderThumb thumb;
        int position;
        int start;
        int finish;
        const char* caption;
    } moves[] = {
        {SliderThumb::Start, 3, 3, 12, "9 time steps"},
        {SliderThumb::Finish, 4, 3, 4, "1 time step"},
        {SliderThumb::Finish, 1, 3, 4, "1 time step"},   // stops one step after the start
        {SliderThumb::Start, 9, 3, 4, "1 time step"},    // stops one step before the finish
        {SliderThumb::Start, -5, 0, 4, "4 time steps"},
        {SliderThumb::Finish, 40, 0, 12, "12 time steps"},
    };
    // From start 3 and finish 12, the caption counts 9 steps. A finish moved to 1 is held at start
    // plus one (4), and a start moved to 9 is held at finish minus one (3). Positions -5 and 40
    // are clamped to 0 and 12.
    for (const auto& move : moves) {
        period.MoveThumb(move.thumb, move.position);
        EXPECT_EQ(period.StartPosition(), move.start);
        EXPECT_EQ(period.FinishPosition(), move.finish);
        EXPECT_EQ(period.SliderCaption(), move.caption);
    }
    period.MoveThumb(SliderThumb::Start, 3);
    // Position 3 is three monthly steps after January 2001.
    EXPECT_EQ(period.Start(), Month(2001, 4));
}

TEST_F(RunPeriodTest, RefreshKeepsAPeriodInsideTheDataAndResetsOnANewStepLength) {
    period.Press(PeriodButton::NextStart);
    period.Press(PeriodButton::PreviousFinish);
    // The data now ends earlier: the finish falls outside and goes back to the end.
    clock.LastDate = Month(2001, 7);
    clock.FoundStepCount = 6;
    // After NextStart and PreviousFinish, the period runs from February to December 2001. Only the
    // finish lies past the new last date, so it moves to July while the start stays.
    period.Refresh();
    EXPECT_EQ(period.Start(), Month(2001, 2));
    EXPECT_EQ(period.Finish(), Month(2001, 7));

    clock.StepLength = kDailyStep;
    clock.FirstDate = *EncodeDate(2001, 3, 5);
    clock.LastDate = *EncodeDate(2001, 3, 9);
    clock.FoundStepCount = 4;
    // A new step length discards the chosen period, and the whole daily range of 4 steps comes
    // back.
    period.Refresh();
    EXPECT_EQ(period.Start(), clock.FirstDate);
    EXPECT_EQ(period.Finish(), clock.LastDate);
    EXPECT_EQ(period.SliderCaption(), "4 time steps");
}

// Each x is reduced by 8, divided by 10 pixels and rounded. So 22.9 gives 1.49 and rounds to 1,
// while 23.1 gives 1.51 and rounds to 2. The values 3 and 400 lie outside and clamp to 0 and 20.
TEST(SliderPositionTest, RoundsTheThumbCentreToTheNearestPosition) {
    const struct {
        double x;
        int position;
    } cases[] = {{8, 0}, {3, 0}, {18, 1}, {22.9, 1}, {23.1, 2}, {208, 20}, {400, 20}};
    // 200 usable pixels for 20 positions: 10 pixels each.
    for (const auto& c : cases) EXPECT_EQ(SliderPositionAt(c.x, 8, 216, 20), c.position) << c.x;
    // With no positions, the result is 0.
    EXPECT_EQ(SliderPositionAt(50, 8, 216, 0), 0);
}

}  // namespace
}  // namespace dorirav::testing
