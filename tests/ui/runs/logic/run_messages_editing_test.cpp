// Numbering the models' user messages: 1 to 99, each once, new messages on
// the lowest free number.
#include "ui/runs/run_messages_editing.h"

#include <gmock/gmock.h>

namespace dorirav::testing {
namespace {

using ::testing::ElementsAre;

// This builds a list whose messages read "Message N", added in the order given, so indices follow
// that order.
TModelRunMessagesList Messages(std::initializer_list<int> numbers) {
    TModelRunMessagesList list;
    for (int number : numbers) list.Add("Message " + std::to_string(number), number);
    return list;
}

TEST(RunMessagesEditingTest, NewMessagesTakeTheLowestFreeNumber) {
    const struct {
        std::initializer_list<int> numbers;
        int removed;  // index, or -1
        int expected;
    } cases[] = {
        {{}, -1, 1}, {{1, 2, 3}, -1, 4}, {{2, 3}, -1, 1}, {{1, 2, 3, 4, 5}, 2, 3}, {{5, 1, 4}, 1, 1},
    };
    for (const auto& c : cases) {
        RunMessagesEditing editing(Messages(c.numbers));
        // In {5, 1, 4}, removing index 1 frees number 1, so the new message takes 1. In 1 to 5,
        // removing index 2 frees 3.
        if (c.removed >= 0) editing.Remove(c.removed);
        ASSERT_TRUE(editing.Add());
        EXPECT_EQ(editing.Entries().back().Number, c.expected);
        EXPECT_EQ(editing.Entries().back().Text, "New message");
    }
}

TEST(RunMessagesEditingTest, HoldsNinetyNineAtMost) {
    RunMessagesEditing editing(Messages({}));
    for (int count = 0; count < 99; ++count) ASSERT_TRUE(editing.Add());
    EXPECT_EQ(editing.Entries().back().Number, 99);
    // With all 99 numbers in use, 0 means none is free, and the next Add fails without adding an
    // entry.
    EXPECT_EQ(editing.LowestUnusedNumber(), 0);
    EXPECT_FALSE(editing.Add());
    EXPECT_EQ(editing.Entries().size(), 99u);
}

TEST(RunMessagesEditingTest, OffersTheNumbersNoOtherMessageUses) {
    RunMessagesEditing editing(Messages({1, 3, 4}));
    const std::vector<int> numbers = editing.NumbersFor(1);
    // Index 1 holds 3, and the other messages hold 1 and 4. So of 1 to 99, the list offers 97
    // numbers, including 3 itself.
    ASSERT_EQ(numbers.size(), 97u);
    EXPECT_THAT(std::vector<int>(numbers.begin(), numbers.begin() + 3), ElementsAre(2, 3, 5));
    // Numbers below ten are padded to two digits.
    EXPECT_EQ(RunMessagesEditing::LineText({"Dry spell", 7}), "07: Dry spell");
    EXPECT_EQ(RunMessagesEditing::LineText({"Flood", 42}), "42: Flood");
}

TEST(RunMessagesEditingTest, AppliesTheWorkingCopyInOrder) {
    TModelRunMessagesList list = Messages({1, 2});
    RunMessagesEditing editing(list);
    editing.SetText(0, "First");
    editing.SetNumber(1, 9);
    editing.Add();
    EXPECT_EQ(list.Count(), 2);  // untouched until applied
    editing.ApplyTo(list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.MessageText(1), "First");
    // Renumbering the second message to 9 freed 2, so the message added after that took 2.
    EXPECT_EQ(list.MessageText(9), "Message 2");
    EXPECT_EQ(list.MessageText(2), "New message");
}

}  // namespace
}  // namespace dorirav::testing
