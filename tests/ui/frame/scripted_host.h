#pragma once
// Host services for the window tests: records every message box and status
// text, and answers questions from a queue. A question nobody scripted is
// recorded as unexpected and answered Cancel, the answer that changes least.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "model/host_services.h"

namespace dorirav::testing {

class ScriptedHost final : public HostServices {
public:
    void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }

    MessageAnswer ShowMessage(MessageKind, const std::string& text, MessageButtons buttons,
                              const std::string&) override {
        messages.push_back(text);
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers_.empty()) {
            unexpected.push_back(text);
            return MessageAnswer::Cancel;
        }
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    std::optional<std::string> AskText(const std::string& caption, const std::string&, const std::string&,
                                       bool) override {
        unexpected.push_back(caption);
        return std::nullopt;
    }
    void BeginProgress(const std::string&, int) override {}
    void SetProgress(int) override {}
    void ShowStatus(const std::string& text) override { statusTexts.push_back(text); }
    void EndProgress() override {}
    void SetBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    // Runs whatever a test wants done when the program lets its events
    // through (between the steps of a run, for instance).
    void ProcessEvents() override {
        if (onEvents) onEvents();
    }

    bool AllAnswersUsed() const { return answers_.empty(); }

    std::vector<std::string> messages;
    std::vector<std::string> unexpected;
    // Every status bar text, in order.
    std::vector<std::string> statusTexts;
    int busyDepth = 0;
    std::function<void()> onEvents;

private:
    std::deque<MessageAnswer> answers_;
};

}  // namespace dorirav::testing
