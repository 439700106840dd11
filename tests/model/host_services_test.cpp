/*
 * Tests for the host services. SilentHost answers each prompt with the choice that changes least:
 * Ok when only Ok is offered, Cancel when Cancel is offered, No for yes/no, and no text for a text
 * prompt. FakeHost hands out answers from queues that the test fills beforehand and records every
 * call it gets.
 */
#include <gtest/gtest.h>

#include "fake_host.h"
#include "model/host_services.h"

namespace dorirav {
namespace {

TEST(SilentHost, AnswersWithTheChoiceThatChangesLeast) {
    SilentHost host;
    EXPECT_EQ(host.ShowMessage(MessageKind::Information, "x", MessageButtons::Ok, {}), MessageAnswer::Ok);
    // With YesNoCancel, SilentHost picks Cancel over No; without Cancel it falls back to No.
    EXPECT_EQ(host.ShowMessage(MessageKind::Confirmation, "x", MessageButtons::YesNoCancel, {}), MessageAnswer::Cancel);
    EXPECT_EQ(host.ShowMessage(MessageKind::Confirmation, "x", MessageButtons::YesNo, {}), MessageAnswer::No);
    EXPECT_FALSE(host.AskText("Password", "Enter password", {}, true).has_value());
}

TEST(FakeHost, RecordsCallsAndAnswersFromItsQueues) {
    testing::FakeHost host;
    host.QueueAnswer(MessageAnswer::Yes);
    host.QueueText(std::string("secret"));
    // Each queued answer is used by the next call of its own kind, so the queuing order only
    // matters within one queue.
    EXPECT_EQ(host.ShowMessage(MessageKind::Confirmation, "Save?", MessageButtons::YesNo, {}), MessageAnswer::Yes);
    EXPECT_EQ(host.AskText("Password", "Enter", {}, true), std::optional<std::string>("secret"));
    {
        BusyScope busy(host);
    }
    // Only the message text lands in Messages; the text prompt is recorded as a call but not as a
    // message.
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Save?"});
    // The message and the text prompt make the first two records, so constructing and destroying
    // the busy scope make the last two.
    ASSERT_EQ(host.Calls().size(), 4u);
    EXPECT_EQ(host.Calls()[2].what, "busy");
    EXPECT_EQ(host.Calls()[3].number, 0);
    // Both queued answers were consumed; an answer left over would show here.
    EXPECT_FALSE(host.HasUnusedAnswers());
}

}  // namespace
}  // namespace dorirav
