/*
 * Answers the program's messages, questions and progress reports on a terminal: everything shown
 * goes to standard error, and answers are read from standard input. The host is interactive only
 * when both of those are terminals. Without a terminal, a question that needs an answer gets the
 * last choice and is recorded as refused, unless --yes has made the first choice the answer.
 * Progress redraws one line with carriage returns, and progressShown_ makes the next message, or
 * EndProgress, begin on a fresh line.
 */
#include "app/cli/terminal_host.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <iostream>
#include <vector>

namespace dorirav::cli {
namespace {

// Information and Confirmation carry no prefix; the return after the switch serves values outside
// the listed enumerators.
const char* KindPrefix(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return "";
        case MessageKind::Warning: return "Warning: ";
        case MessageKind::Error: return "Error: ";
        case MessageKind::Confirmation: return "";
    }
    return "";
}

struct Choice {
    char key;
    const char* label;
    MessageAnswer answer;
};

// The choices a question offers, the positive one first and the safest last.
std::vector<Choice> ChoicesFor(MessageButtons buttons) {
    // Within one set the keys differ, since an answer is matched by its first letter alone. An
    // unlisted button value falls back to a single Ok.
    switch (buttons) {
        case MessageButtons::Ok: return {{'o', "ok", MessageAnswer::Ok}};
        case MessageButtons::OkCancel: return {{'o', "ok", MessageAnswer::Ok}, {'c', "cancel", MessageAnswer::Cancel}};
        case MessageButtons::YesNo: return {{'y', "yes", MessageAnswer::Yes}, {'n', "no", MessageAnswer::No}};
        case MessageButtons::YesNoCancel:
            return {{'y', "yes", MessageAnswer::Yes}, {'n', "no", MessageAnswer::No}, {'c', "cancel", MessageAnswer::Cancel}};
        case MessageButtons::AbortIgnore:
            return {{'i', "ignore", MessageAnswer::Ignore}, {'a', "abort", MessageAnswer::Abort}};
        case MessageButtons::AbortRetryIgnore:
            return {{'i', "ignore", MessageAnswer::Ignore}, {'r', "retry", MessageAnswer::Retry},
                    {'a', "abort", MessageAnswer::Abort}};
    }
    return {{'o', "ok", MessageAnswer::Ok}};
}

// Turns terminal echo off for the lifetime of the object.
class EchoOff {
public:
    EchoOff() {
        // When standard input is not a terminal, tcgetattr fails and echo is left alone; active_
        // records whether there is anything to restore. TCSAFLUSH also drops input typed but not
        // yet read.
        if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
            // The user's Enter was not echoed, so the newline is written here instead.
            std::cerr << '\n';
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

TerminalHost::TerminalHost(bool assumeYes)
    : assumeYes_(assumeYes), interactive_(isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {}

bool TerminalHost::CanAsk() const { return interactive_; }

std::optional<std::string> TerminalHost::ReadLine(bool secret) {
    std::string line;
    if (secret) {
        EchoOff quiet;
        // EchoOff lives only for this getline, so echo comes back before returning, even at end of
        // input.
        if (!std::getline(std::cin, line)) return std::nullopt;
    } else if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    return line;
}

MessageAnswer TerminalHost::ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons,
                                        const std::string&) {
    // Errors are counted whatever answer follows, including messages that need no question.
    if (kind == MessageKind::Error) ++errors_;
    // Ends an unfinished progress line, so the message starts on a line of its own.
    if (progressShown_) std::cerr << '\n';
    progressShown_ = false;
    std::cerr << KindPrefix(kind) << text << '\n';
    const auto choices = ChoicesFor(buttons);
    // A single button asks nothing and is answered at once, with or without a terminal.
    if (choices.size() == 1) return choices.front().answer;
    if (assumeYes_) return choices.front().answer;
    if (!CanAsk()) {
        questionRefused_ = true;
        std::cerr << "dorirav: this needs an answer and there is no terminal to ask; run with --yes to answer "
                  << choices.front().label << '\n';
        // The last choice is the safest one in ChoicesFor's order, so a run without a terminal
        // takes the cautious path.
        return choices.back().answer;
    }
    // Only the first letter counts, case-folded, so "Yes" matches 'y'. An empty or unknown answer
    // asks again, and end of input takes the last choice.
    for (;;) {
        std::cerr << '[';
        for (std::size_t i = 0; i < choices.size(); ++i)
            std::cerr << (i ? "/" : "") << choices[i].label;
        std::cerr << "]? ";
        auto line = ReadLine(false);
        if (!line) return choices.back().answer;
        const char key = line->empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>((*line)[0])));
        for (const auto& choice : choices)
            if (choice.key == key) return choice.answer;
    }
}

std::optional<std::string> TerminalHost::AskText(const std::string& caption, const std::string& prompt,
                                                 const std::string& initial, bool secret) {
    if (!CanAsk()) {
        questionRefused_ = true;
        std::cerr << "dorirav: " << caption << ": " << prompt << " - there is no terminal to ask\n";
        return std::nullopt;
    }
    std::cerr << prompt;
    if (!initial.empty() && !secret) std::cerr << " [" << initial << ']';
    std::cerr << ": ";
    auto line = ReadLine(secret);
    // An empty line accepts the initial text shown in brackets. For a secret, the initial text is
    // neither shown nor used, so an empty line gives an empty string.
    if (line && line->empty() && !secret) return initial;
    return line;
}

void TerminalHost::BeginProgress(const std::string& text, int maximum) {
    progressText_ = text;
    progressMaximum_ = maximum;
}

void TerminalHost::SetProgress(int position) {
    // Nothing is drawn without a terminal, or before BeginProgress has given a positive maximum.
    if (!interactive_ || progressMaximum_ <= 0) return;
    std::cerr << '\r' << progressText_ << ' ' << position << '/' << progressMaximum_ << std::flush;
    progressShown_ = true;
}

void TerminalHost::ShowStatus(const std::string& text) {
    if (!interactive_) return;
    // "\033[K" erases the rest of the line, so a shorter status leaves no trace of the longer text
    // before it.
    std::cerr << '\r' << text << "\033[K" << std::flush;
    progressShown_ = true;
}

void TerminalHost::EndProgress() {
    if (progressShown_) std::cerr << '\n';
    progressShown_ = false;
    // Resetting the maximum stops SetProgress from drawing until the next BeginProgress.
    progressMaximum_ = 0;
}

}  // namespace dorirav::cli
