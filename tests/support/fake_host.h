#pragma once
// Scripted host services for tests: records every call and answers questions
// from queues. A question with no scripted answer fails the running test.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/host_services.h"

namespace dorirav::testing {

struct HostCall {
    std::string what;  // "message", "text", "progress", "position", "status", "end", "busy", "events"
    std::string text;
    MessageKind kind = MessageKind::Information;
    MessageButtons buttons = MessageButtons::Ok;
    int number = 0;
};

class FakeHost final : public HostServices {
public:
    // Answers for the next questions (message boxes with more than one button).
    void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    // Answers for the next text inputs; no value means the person cancels.
    void QueueText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }

    MessageAnswer ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons,
                              const std::string& caption) override;
    std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial, bool secret) override;
    void BeginProgress(const std::string& text, int maximum) override;
    void SetProgress(int position) override;
    void ShowStatus(const std::string& text) override;
    void EndProgress() override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;

    const std::vector<HostCall>& Calls() const { return calls_; }
    // The texts of every message box shown, in order.
    std::vector<std::string> Messages() const;
    bool HasUnusedAnswers() const { return !answers_.empty() || !texts_.empty(); }
    void Clear() { calls_.clear(); }

private:
    std::vector<HostCall> calls_;
    std::deque<MessageAnswer> answers_;
    std::deque<std::optional<std::string>> texts_;
};

}  // namespace dorirav::testing
