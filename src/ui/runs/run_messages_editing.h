#pragma once
// The working copy of the models' user messages that the run messages
// dialog edits: numbered texts, numbers 1 to 99 each used once, a new
// message taking the lowest free number.

#include <string>
#include <vector>

#include "model/items_run.h"

namespace dorirav {

class RunMessagesEditing {
public:
    using Entry = TModelRunMessagesList::Entry;
    static constexpr int kMaxMessages = 99;
    static constexpr const char* kTooMany = "A maximum of 99 messages are allowed!";

    explicit RunMessagesEditing(const TModelRunMessagesList& messages);

    const std::vector<Entry>& Entries() const { return entries_; }
    // "07: Dry spell": the number in at least two digits, then the text.
    static std::string LineText(const Entry& entry);

    // The numbers from 1 to 99 that no other entry uses.
    std::vector<int> NumbersFor(int index) const;
    // 0 when every number is in use.
    int LowestUnusedNumber() const;
    // Appends "New message" with the lowest free number; false when the list
    // is full.
    bool Add();
    void Remove(int index);
    void SetText(int index, const std::string& text);
    void SetNumber(int index, int number);

    // Makes `messages` the working copy, entry by entry in order.
    void ApplyTo(TModelRunMessagesList& messages) const;

private:
    bool Used(int number, int except) const;

    std::vector<Entry> entries_;
};

}  // namespace dorirav
