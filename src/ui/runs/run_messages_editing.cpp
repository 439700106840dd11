/*
 * Keeps the dialog's editable copy of the run messages as a vector of entries. Number checks are
 * linear scans through Used; edits by index ignore indexes out of range. ApplyTo rewrites the
 * target list from the copy.
 */
#include "ui/runs/run_messages_editing.h"

#include <cstdio>

namespace dorirav {

RunMessagesEditing::RunMessagesEditing(const TModelRunMessagesList& messages) : entries_(messages.Entries()) {}

std::string RunMessagesEditing::LineText(const Entry& entry) {
    char number[16];
    // "%.2d" pads to at least two digits: 7 gives "07", 123 stays "123".
    std::snprintf(number, sizeof number, "%.2d", entry.Number);
    return std::string(number) + ": " + entry.Text;
}

// The entry at `except` is ignored, so an entry's own number counts as free for it; -1 ignores no
// entry.
bool RunMessagesEditing::Used(int number, int except) const {
    for (std::size_t index = 0; index < entries_.size(); ++index)
        if (static_cast<int>(index) != except && entries_[index].Number == number) return true;
    return false;
}

std::vector<int> RunMessagesEditing::NumbersFor(int index) const {
    std::vector<int> numbers;
    for (int number = 1; number <= kMaxMessages; ++number)
        if (!Used(number, index)) numbers.push_back(number);
    return numbers;
}

int RunMessagesEditing::LowestUnusedNumber() const {
    for (int number = 1; number <= kMaxMessages; ++number)
        if (!Used(number, -1)) return number;
    return 0;
}

bool RunMessagesEditing::Add() {
    const int number = LowestUnusedNumber();
    // Refuses when 99 entries exist or no number from 1 to 99 is free.
    if (static_cast<int>(entries_.size()) >= kMaxMessages || number == 0) return false;
    entries_.push_back({"New message", number});
    return true;
}

void RunMessagesEditing::Remove(int index) {
    if (index >= 0 && index < static_cast<int>(entries_.size())) entries_.erase(entries_.begin() + index);
}

void RunMessagesEditing::SetText(int index, const std::string& text) {
    if (index >= 0 && index < static_cast<int>(entries_.size())) entries_[static_cast<std::size_t>(index)].Text = text;
}

// Takes the number as given; the dialog offers only values from NumbersFor.
void RunMessagesEditing::SetNumber(int index, int number) {
    if (index >= 0 && index < static_cast<int>(entries_.size()))
        entries_[static_cast<std::size_t>(index)].Number = number;
}

// Clears first, so removed entries disappear from the target.
void RunMessagesEditing::ApplyTo(TModelRunMessagesList& messages) const {
    messages.Clear();
    for (const Entry& entry : entries_) messages.Add(entry.Text, entry.Number);
}

}  // namespace dorirav
