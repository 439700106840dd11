/*
 * Checks how a run state logs, escalates or drops run messages according to per-category levels
 * read from a project context, and how it writes a timed run-time log. TestContext stands in for
 * the project. Tests set its levels, log capacity, debug flag and executing model directly, and it
 * records every row logged. A fake host records message boxes and hands out queued answers. The
 * fixture constructor wires the state to this context, and the run-time log tests add a fresh
 * temporary folder per test.
 */
#include "runtime/run_messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fake_host.h"
#include "model/run_errors.h"

namespace dorirav {
namespace {

using ::testing::MatchesRegex;

// A project whose settings, executing model and message log view the test
// controls; starts with the default levels and capacity.
class TestContext final : public RunMessageContext {
public:
    // at() throws for an index outside the six categories, so the state must map an unknown
    // category before asking for its level.
    int MessageLevel(int category) const override { return levels.at(static_cast<std::size_t>(category)); }
    int MaxMessagesInLog() const override { return capacity; }
    bool DebugInfo() const override { return debugInfo; }
    std::optional<RunLocation> ExecutingModel() const override { return location; }
    HostServices& Host() override { return host; }
    void MessageLogged(const RunMessage& message) override { rows.push_back(message); }

    // One level per category, indexed by message_category. These defaults give the halt, log or
    // ask behaviour the first test checks for each category.
    std::array<int, message_category::Count> levels{2, 2, 2, 2, 1, 3};
    // Equal to the 200 rows the full-log test fills.
    int capacity = DefaultMaxMessagesInLog;
    bool debugInfo = false;
    std::optional<RunLocation> location;
    // Records each message box it is asked to show, and answers from a queue the test fills
    // beforehand.
    testing::FakeHost host;
    std::vector<RunMessage> rows;
};

class RunMessagesTest : public ::testing::Test {
protected:
    // The state reads levels, capacity and location from this context on each report. One test
    // below sets it back to null.
    RunMessagesTest() { state.SetContext(&context); }
    // Every answer queued for a pop-up must have been taken, so an expected question that never
    // came fails the test.
    ~RunMessagesTest() override { EXPECT_FALSE(context.host.HasUnusedAnswers()); }

    TestContext context;
    TRunState state;
};

enum class Raises { Nothing, RunError, MatrixError };

// Runs `report` and checks that it raised the expected kind of error with the expected text, or
// nothing at all.
void ExpectRaises(Raises expected, const std::function<void()>& report, const std::string& text) {
    switch (expected) {
    case Raises::Nothing: EXPECT_NO_THROW(report()); break;
    case Raises::RunError:
        try {
            report();
            ADD_FAILURE() << "nothing raised";
        } catch (const EMatrixError&) {
            ADD_FAILURE() << "a matrix error raised where a general one was due";
        } catch (const ERunError& error) {
            EXPECT_EQ(error.what(), text);
        }
        break;
    case Raises::MatrixError:
        try {
            report();
            ADD_FAILURE() << "nothing raised";
        } catch (const EMatrixError& error) {
            EXPECT_EQ(error.what(), text);
        }
        break;
    }
}

// Appended to the message text of every pop-up, after two carriage returns.
const std::string kQuestionTail =
    "\r\rDo you want to ignore this message and continue running, or abort the run?";

TEST_F(RunMessagesTest, DefaultLevelsDecideBetweenHaltingLoggingAndAsking) {
    struct Case {
        int category;
        const char* type;
        Raises raises;
    };
    const Case cases[] = {
        {message_category::Matrix, "Fatal error", Raises::MatrixError},
        {message_category::Numeric, "Fatal error", Raises::RunError},
        {message_category::Linking, "Fatal error", Raises::RunError},
        {message_category::Other, "Fatal error", Raises::RunError},
        {message_category::SystemInfo, "Warning", Raises::Nothing},
        {message_category::User, "Popup", Raises::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        state.ClearMessages();
        context.host.Clear();
        // At the default levels only the User category asks, so only it needs an answer. Ignore
        // lets the call return.
        if (c.category == message_category::User) context.host.QueueAnswer(MessageAnswer::Ignore);

        // Halting categories raise with the message text itself as the error text.
        ExpectRaises(c.raises, [&] { state.ReportRunMessage(c.category, "Bad size"); }, "Bad size");

        // Every case is logged exactly once, including those that raise, so logging happens before
        // the error is thrown.
        ASSERT_EQ(state.Messages().size(), 1u);
        const RunMessage& logged = state.Messages()[0];
        EXPECT_EQ(logged.type, c.type);
        EXPECT_EQ(logged.category, c.category);
        EXPECT_EQ(logged.text, "Bad size");
        // No executing model is set, so the location reads "Unknown".
        EXPECT_EQ(logged.location, "Unknown");
        EXPECT_THAT(logged.time, MatchesRegex("[0-2][0-9]:[0-5][0-9]"));

        // Only the pop-up category reaches the host.
        const bool asks = c.category == message_category::User;
        EXPECT_EQ(context.host.Messages().size(), asks ? 1u : 0u);
    }
    // The context was told about each logged row, one per case.
    EXPECT_EQ(context.rows.size(), std::size(cases));
}

TEST_F(RunMessagesTest, PopUpOffersAbortOrIgnoreAndAbortCancelsTheRun) {
    struct Case {
        int category;
        MessageAnswer answer;
        Raises raises;
    };
    const Case cases[] = {
        {message_category::User, MessageAnswer::Ignore, Raises::Nothing},
        {message_category::User, MessageAnswer::Abort, Raises::RunError},
        {message_category::Matrix, MessageAnswer::Abort, Raises::MatrixError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        context.host.Clear();
        // Each case raises only its own category to pop-up level. A matrix message asks too, and
        // an Abort then ends the run with a matrix error.
        context.levels[static_cast<std::size_t>(c.category)] = message_level::Popup;
        context.host.QueueAnswer(c.answer);

        // On Abort the error text is "User cancelled run", not the message text.
        ExpectRaises(c.raises, [&] { state.ReportRunMessage(c.category, "Message #3: \nFlood"); },
                     "User cancelled run");

        ASSERT_EQ(context.host.Calls().size(), 1u);
        const testing::HostCall& box = context.host.Calls()[0];
        // The text goes into the box unchanged, embedded newline included, followed by the
        // question.
        EXPECT_EQ(box.text, "Message #3: \nFlood" + kQuestionTail);
        EXPECT_EQ(box.kind, MessageKind::Warning);
        EXPECT_EQ(box.buttons, MessageButtons::AbortIgnore);
    }
}

TEST_F(RunMessagesTest, IgnoredAndUnknownLevelsLeaveNoTrace) {
    // Ignore drops the message. So do levels outside the known ones, 7 and -1: nothing is logged,
    // raised or asked.
    for (const int level : {message_level::Ignore, 7, -1}) {
        SCOPED_TRACE(level);
        context.levels[message_category::Numeric] = level;
        EXPECT_NO_THROW(state.ReportRunMessage(message_category::Numeric, "Division by zero"));
    }
    EXPECT_TRUE(state.Messages().empty());
    EXPECT_TRUE(context.rows.empty());
    EXPECT_TRUE(context.host.Calls().empty());
}

TEST_F(RunMessagesTest, WarningsAreLoggedAtEveryLevelButIgnoreAndNeverHaltOrAsk) {
    // Warnings take their location from the executing model, as checked below.
    context.location = RunLocation{7, "Allocation", "Farm"};
    // Warnings never raise or ask. Every level except Ignore logs them, so four levels give three
    // rows.
    for (const int level : {message_level::Ignore, message_level::Display, message_level::Halt, message_level::Popup}) {
        SCOPED_TRACE(level);
        context.levels[message_category::Numeric] = level;
        EXPECT_NO_THROW(state.ReportRunWarning(message_category::Numeric, "No solution"));
    }
    EXPECT_TRUE(context.host.Calls().empty());
    ASSERT_EQ(state.Messages().size(), 3u);
    for (const RunMessage& message : state.Messages()) {
        EXPECT_EQ(message.type, "Warning");
        EXPECT_EQ(message.category, message_category::Numeric);
        EXPECT_EQ(message.text, "No solution");
        EXPECT_EQ(message.location, "Line 7 of model Allocation in object Farm");
    }
    EXPECT_EQ(context.rows.size(), 3u);
}

TEST_F(RunMessagesTest, UnknownCategoryIsReportedAsOtherError) {
    // Categories outside the six are treated as Other, which halts at its default level.
    for (const int category : {-1, 6, 255}) {
        SCOPED_TRACE(category);
        state.ClearMessages();
        ExpectRaises(Raises::RunError, [&] { state.ReportRunMessage(category, "From a plug-in"); },
                     "From a plug-in");
        ASSERT_EQ(state.Messages().size(), 1u);
        EXPECT_EQ(state.Messages()[0].category, message_category::Other);
    }
}

TEST_F(RunMessagesTest, LocationNamesTheExecutingModelLineAndObject) {
    context.levels[message_category::Numeric] = message_level::Display;
    context.location = RunLocation{12, "Growth", "Field 3"};
    state.ReportRunMessage(message_category::Numeric, "Overflow");
    // Once no model is executing, the same report reads "Unknown" as its location.
    context.location.reset();
    state.ReportRunMessage(message_category::Numeric, "Overflow");

    ASSERT_EQ(state.Messages().size(), 2u);
    EXPECT_EQ(state.Messages()[0].location, "Line 12 of model Growth in object Field 3");
    EXPECT_EQ(state.Messages()[1].location, "Unknown");
}

TEST_F(RunMessagesTest, FullLogStopsLoggingButNotHaltingOrAsking) {
    context.levels[message_category::Numeric] = message_level::Display;
    // Fill the log to its default capacity of 200 rows.
    for (int i = 0; i < DefaultMaxMessagesInLog; ++i) state.ReportRunMessage(message_category::Numeric, "warning");
    ASSERT_EQ(state.Messages().size(), 200u);
    ASSERT_EQ(context.rows.size(), 200u);

    // Past capacity nothing more is logged, but a matrix message still halts and a user message
    // still asks.
    state.ReportRunMessage(message_category::Numeric, "one too many");
    state.LogSystemInfo("*** Finished system run");
    ExpectRaises(Raises::MatrixError, [&] { state.ReportRunMessage(message_category::Matrix, "halt"); }, "halt");
    context.host.QueueAnswer(MessageAnswer::Ignore);
    state.ReportRunMessage(message_category::User, "still asked");

    EXPECT_EQ(state.Messages().size(), 200u);
    EXPECT_EQ(context.rows.size(), 200u);
    // The one host message is the user pop-up, asked even though the log was full.
    EXPECT_EQ(context.host.Messages().size(), 1u);

    // Clearing the log frees room, so logging resumes.
    state.ClearMessages();
    state.ReportRunMessage(message_category::Numeric, "after clearing");
    EXPECT_EQ(state.Messages().size(), 1u);
}

TEST_F(RunMessagesTest, ZeroOrNegativeCapacityLogsNothing) {
    // A capacity of zero or below never logs, yet a halting category still raises.
    for (const int capacity : {0, -5}) {
        context.capacity = capacity;
        state.LogSystemInfo("info");
        ExpectRaises(Raises::RunError, [&] { state.ReportRunMessage(message_category::Other, "x"); }, "x");
    }
    EXPECT_TRUE(state.Messages().empty());
}

TEST_F(RunMessagesTest, SystemInfoIsLoggedOnlyAtDisplayLevelAndNeverShown) {
    // System information is logged only at display level. Halt and pop-up levels neither raise nor
    // ask for it.
    for (const int level : {message_level::Ignore, message_level::Halt, message_level::Popup}) {
        context.levels[message_category::SystemInfo] = level;
        EXPECT_NO_THROW(state.LogSystemInfo("skipped"));
    }
    EXPECT_TRUE(state.Messages().empty());

    context.levels[message_category::SystemInfo] = message_level::Display;
    context.location = RunLocation{4, "Growth", "Field"};
    state.LogSystemInfo("*** Starting system run");

    ASSERT_EQ(context.rows.size(), 1u);
    const RunMessage& row = context.rows[0];
    EXPECT_EQ(row.type, "Information");
    EXPECT_EQ(row.category, message_category::SystemInfo);
    EXPECT_EQ(row.text, "*** Starting system run");
    // System information carries an empty location even while a model is executing.
    EXPECT_EQ(row.location, "");
    EXPECT_TRUE(context.host.Calls().empty());
}

class RunTimeLogTest : public RunMessagesTest {
protected:
    // Each test gets its own folder named after it, emptied first so nothing left from an earlier
    // run is read back.
    RunTimeLogTest() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() / (std::string("dorirav_runtimes_") + test->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = folder / "runtimes.txt";
    }
    ~RunTimeLogTest() override { std::filesystem::remove_all(folder); }

    // Reads the log file line by line. A missing file gives no lines.
    std::vector<std::string> Lines() const {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path folder;
    std::filesystem::path path;
};

TEST_F(RunTimeLogTest, WritesTimedLinesOnlyWhileOpenWithDebugInfoOn) {
    context.debugInfo = true;
    // Nothing is written before the log is opened.
    state.LogRunTime("before opening");
    { std::ofstream(path) << "left over from the last run\n"; }

    ASSERT_TRUE(state.OpenRunTimeLog(path));
    state.LogRunTime("Starting run...");
    // With debug info off, LogRunTime writes nothing even though the log is open.
    context.debugInfo = false;
    state.LogRunTime("debug info off");
    context.debugInfo = true;
    state.LogRunTime("  Doing Initialisation...");
    state.CloseRunTimeLog();
    state.LogRunTime("after closing");

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Elapsed seconds with three decimals, padded on the left so " - " always starts at column 10.
    EXPECT_THAT(lines[0], MatchesRegex(" *[0-9]+\\.[0-9][0-9][0-9] - Starting run\\.\\.\\."));
    EXPECT_EQ(lines[0].find(" - "), 10u);
    EXPECT_THAT(lines[1], ::testing::EndsWith(" -   Doing Initialisation..."));
}

TEST_F(RunTimeLogTest, WithoutAProjectNothingIsWrittenAndDefaultsApply) {
    // With no context, no run-time lines are written. A matrix message still halts, a user message
    // returns without a host to ask, and both are logged.
    state.SetContext(nullptr);
    ASSERT_TRUE(state.OpenRunTimeLog(path));
    state.LogRunTime("Starting run...");
    state.CloseRunTimeLog();
    EXPECT_TRUE(Lines().empty());

    ExpectRaises(Raises::MatrixError, [&] { state.ReportRunMessage(message_category::Matrix, "m"); }, "m");
    EXPECT_NO_THROW(state.ReportRunMessage(message_category::User, "nobody to ask"));
    EXPECT_EQ(state.Messages().size(), 2u);
}

TEST_F(RunTimeLogTest, ReportsAFileThatCannotBeCreated) {
    // The parent folder does not exist, so the file cannot be created and the log stays closed.
    EXPECT_FALSE(state.OpenRunTimeLog(folder / "missing" / "runtimes.txt"));
    EXPECT_FALSE(state.RunTimeLogOpen());
    context.debugInfo = true;
    // Logging while the log is closed must be harmless even with debug info on.
    EXPECT_NO_THROW(state.LogRunTime("nowhere to go"));
}

}  // namespace
}  // namespace dorirav
