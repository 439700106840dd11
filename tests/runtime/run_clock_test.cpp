/*
 * Checks the run clock's state changes and step counting, capturing every change notice it sends
 * through the callback given at construction. Stopping sends exactly one RunEnded notice, whether
 * the clock was running or paused. Pause and resume only swap between running and paused. Each
 * step announcement records a StepAdvanced notice, and the date moves on at every step except the
 * last.
 */
#include "runtime/run_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/calendar.h"

namespace dorirav {
namespace {

class RunClockTest : public ::testing::Test {
protected:
    // Returns the kind of each captured notice in the order it arrived, so a whole sequence can be
    // compared at once.
    std::vector<std::uint8_t> NoticeKinds() const {
        std::vector<std::uint8_t> kinds;
        for (const ChangeNotice& notice : notices) kinds.push_back(notice.kind);
        return kinds;
    }

    std::vector<ChangeNotice> notices;
    // The clock records each notice it sends into `notices`. That vector is declared first, so it
    // already exists when the clock that captures `this` is built.
    TOMETemporalManager clock{[this](const ChangeNotice& notice) { notices.push_back(notice); }};
};

TEST_F(RunClockTest, StoppingAnnouncesTheEndOfTheRunOnce) {
    EXPECT_TRUE(clock.IsStopped());
    // Stopping a clock that never ran must send nothing.
    clock.SetRunning(false);
    EXPECT_TRUE(notices.empty());

    // Run the same stop check twice: once from running and once from paused.
    for (const bool pauseFirst : {false, true}) {
        notices.clear();
        clock.SetRunning(true);
        EXPECT_TRUE(clock.IsRunning());
        if (pauseFirst) clock.SetPaused(true);
        clock.SetRunning(false);
        // The second stop finds the clock already stopped, so it must not send a second notice.
        clock.SetRunning(false);

        EXPECT_TRUE(clock.IsStopped());
        ASSERT_EQ(notices.size(), 1u);
        const ChangeNotice& notice = notices[0];
        EXPECT_EQ(notice.operation, change::Clock);
        EXPECT_EQ(notice.kind, kind::RunEnded);
        EXPECT_EQ(notice.column, 0);
        EXPECT_EQ(notice.row, 0);
        EXPECT_EQ(notice.item, nullptr);
    }
}

TEST_F(RunClockTest, PauseAndResumeMoveOnlyBetweenRunningAndPaused) {
    using namespace run_state;
    struct Case {
        std::uint8_t from;
        bool pause;
        std::uint8_t to;
    };
    // Pause only takes effect from Running, and resume only from Paused. A stopped clock stays
    // stopped whichever is asked.
    const Case cases[] = {
        {Running, true, Paused},  {Paused, true, Paused},     {Stopped, true, Stopped},
        {Paused, false, Running}, {Running, false, Running}, {Stopped, false, Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.from) << (c.pause ? " pause" : " resume"));
        // Writing RunState directly puts the clock in the wanted start state without sending
        // notices.
        clock.RunState = c.from;
        clock.SetPaused(c.pause);
        EXPECT_EQ(clock.RunState, c.to);
    }
    EXPECT_TRUE(notices.empty());

    // Starting a paused clock makes it running again.
    clock.RunState = Paused;
    clock.SetRunning(true);
    EXPECT_TRUE(clock.IsRunning());
}

TEST_F(RunClockTest, AdvanceStepMovesTheDateOnUntilTheLastStep) {
    const double start = *EncodeDate(2001, 1, 31);
    clock.StepLength = kMonthlyStep;
    clock.StepCount = 3;
    clock.CurrentDate = start;

    // NotifyStep adds one StepAdvanced notice before any advance, so the three advances below
    // bring the total to four.
    clock.NotifyStep();
    clock.AdvanceStep(0);
    EXPECT_EQ(clock.CurrentStep, 1);
    EXPECT_EQ(clock.CurrentDate, *EncodeDate(2001, 2, 1));

    clock.AdvanceStep(1);
    const double third = clock.CurrentDate;
    EXPECT_EQ(third, *EncodeDate(2001, 3, 1));

    // Index 2 is the last of StepCount 3. The counter still reaches 3, but the date stays where
    // the second advance left it.
    clock.AdvanceStep(2);
    EXPECT_EQ(clock.CurrentStep, 3);
    EXPECT_EQ(clock.CurrentDate, third);

    const std::vector<std::uint8_t> expected(4, kind::StepAdvanced);
    EXPECT_EQ(NoticeKinds(), expected);
    for (const ChangeNotice& notice : notices) EXPECT_EQ(notice.operation, change::Clock);
}

TEST(RunClock, WorksWithoutAnywhereToSendNotices) {
    // Built with no callback: the same calls must still work with nowhere to send notices.
    // AdvanceStep(0) is the last of one step, so the date stays at its initial 0.0.
    TOMETemporalManager clock;
    clock.StepCount = 1;
    clock.StepLength = kDailyStep;
    clock.SetRunning(true);
    clock.NotifyStep();
    clock.AdvanceStep(0);
    clock.SetRunning(false);
    EXPECT_EQ(clock.CurrentStep, 1);
    EXPECT_EQ(clock.CurrentDate, 0.0);
    EXPECT_TRUE(clock.IsStopped());
}

}  // namespace
}  // namespace dorirav
