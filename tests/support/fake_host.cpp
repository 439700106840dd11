/*
 * Implements the scripted host. Every host call appends one HostCall to calls_ in the order the
 * calls are made. The two question methods take their replies from the front of the answers_ and
 * texts_ queues, which QueueAnswer and QueueText fill beforehand. When a question finds its queue
 * empty, it adds a gtest failure and gives a cancelling reply, so the test keeps running but is
 * marked failed. Messages filters the record back down to the message-box texts.
 */
#include "fake_host.h"

#include <gtest/gtest.h>

namespace dorirav::testing {

MessageAnswer FakeHost::ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons,
                                    const std::string&) {
    calls_.push_back({"message", text, kind, buttons, 0});
    // A box with the Ok button alone is a notice rather than a question, so it always returns Ok
    // and leaves the answer queue untouched.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return MessageAnswer::Cancel;
    }
    MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::string> FakeHost::AskText(const std::string& caption, const std::string& prompt,
                                             const std::string&, bool) {
    calls_.push_back({"text", caption + ": " + prompt, MessageKind::Confirmation, MessageButtons::OkCancel, 0});
    if (texts_.empty()) {
        ADD_FAILURE() << "unexpected text question: " << prompt;
        return std::nullopt;
    }
    auto text = texts_.front();
    texts_.pop_front();
    return text;
}

void FakeHost::BeginProgress(const std::string& text, int maximum) {
    calls_.push_back({"progress", text, {}, {}, maximum});
}
void FakeHost::SetProgress(int position) { calls_.push_back({"position", {}, {}, {}, position}); }
void FakeHost::ShowStatus(const std::string& text) { calls_.push_back({"status", text, {}, {}, 0}); }
void FakeHost::EndProgress() { calls_.push_back({"end", {}, {}, {}, 0}); }
void FakeHost::SetBusy(bool busy) { calls_.push_back({"busy", {}, {}, {}, busy ? 1 : 0}); }
void FakeHost::ProcessEvents() { calls_.push_back({"events", {}, {}, {}, 0}); }

std::vector<std::string> FakeHost::Messages() const {
    std::vector<std::string> texts;
    for (const auto& call : calls_)
        if (call.what == "message") texts.push_back(call.text);
    return texts;
}

}  // namespace dorirav::testing
