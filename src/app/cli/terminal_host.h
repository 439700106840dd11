#pragma once
// Host services on a terminal: messages go to standard error, questions are
// asked on the terminal, or answered by --yes, or refused when there is no
// terminal to ask.

#include <optional>
#include <string>

#include "model/host_services.h"

namespace dorirav::cli {

class TerminalHost final : public HostServices {
public:
    // `assumeYes` answers every question positively without asking.
    explicit TerminalHost(bool assumeYes);

    MessageAnswer ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons,
                              const std::string& caption) override;
    std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial, bool secret) override;
    void BeginProgress(const std::string& text, int maximum) override;
    void SetProgress(int position) override;
    void ShowStatus(const std::string& text) override;
    void EndProgress() override;
    void SetBusy(bool) override {}
    void ProcessEvents() override {}

    // True when a question came up that could not be asked; the command then
    // fails after its safest answer was taken.
    bool QuestionRefused() const { return questionRefused_; }
    // Counts message boxes of the error kind shown so far.
    int ErrorCount() const { return errors_; }

private:
    bool CanAsk() const;
    std::optional<std::string> ReadLine(bool secret);

    bool assumeYes_;
    bool interactive_;
    bool progressShown_ = false;
    bool questionRefused_ = false;
    int errors_ = 0;
    int progressMaximum_ = 0;
    std::string progressText_;
};

}  // namespace dorirav::cli
