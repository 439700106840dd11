/*
 * Implements the run state's reporting. A message's category is first brought into range, then its
 * level is read from the installed context or, when none is installed, from a built-in default
 * context. That level decides whether an entry joins the capped in-memory log, whether an
 * exception ends the run, or whether the host is asked Abort or Ignore. Append stamps each entry
 * with the local "hh:mm" and tells the context afterwards. The run time log is a separate file
 * stream that is written only while it is open and debug information is on, one line at a time.
 * TheRunState hands out a single instance.
 */
#include "runtime/run_messages.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "model/host_services.h"
#include "model/run_errors.h"

namespace dorirav {
namespace {

// Used while no project manager is installed: the default levels and
// capacity, pop-ups answered "Ignore", nothing written to the run time log.
class DefaultRunMessageContext final : public RunMessageContext {
public:
    int MessageLevel(int category) const override { return DefaultMessageLevel(category); }
    int MaxMessagesInLog() const override { return DefaultMaxMessagesInLog; }
    // Answering false means LogRunTime writes nothing even when a run time log file happens to be
    // open.
    bool DebugInfo() const override { return false; }
    // With no executing model, LocationText yields "Unknown".
    std::optional<RunLocation> ExecutingModel() const override { return std::nullopt; }
    HostServices& Host() override { return host_; }
    void MessageLogged(const RunMessage&) override {}

private:
    SilentHost host_;
};

// The type text a level logs under; none for "ignore" and unknown levels.
const char* TypeText(int level) {
    // The Ignore level falls to the default, so ReportRunMessage appends nothing for it, and
    // neither the halt nor the pop-up branch matches it.
    switch (level) {
    case message_level::Display: return "Warning";
    case message_level::Halt: return "Fatal error";
    case message_level::Popup: return "Popup";
    default: return nullptr;
    }
}

// This is reached for a halting level and for an Abort answer; in the Abort case the text is "User
// cancelled run" rather than the message.
[[noreturn]] void Raise(int category, const std::string& text) {
    if (category == message_category::Matrix) throw EMatrixError(text);
    throw ERunError(text);
}

struct LocalTime {
    std::tm fields{};
    int milliseconds = 0;
};

LocalTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Flooring to whole seconds before to_time_t makes now - whole the sub-second remainder, so
    // milliseconds stays within 0..999.
    const auto whole = floor<seconds>(now);
    const std::time_t stamp = system_clock::to_time_t(whole);
    LocalTime result;
    localtime_r(&stamp, &result.fields);
    result.milliseconds = static_cast<int>(duration_cast<milliseconds>(now - whole).count());
    return result;
}

// "hh:mm", standing for the desktop's short time format.
std::string ShortTimeText() {
    const LocalTime now = Now();
    // "hh:mm" plus its terminator needs 6 bytes; if strftime could not fit the text it would
    // return 0, giving an empty string.
    char text[8];
    const std::size_t length = std::strftime(text, sizeof text, "%H:%M", &now.fields);
    return std::string(text, length);
}

// Seconds since midnight with milliseconds, right-aligned in ten characters
// and always with a "." whatever the process locale.
std::string SecondsSinceMidnightText() {
    const LocalTime now = Now();
    const double seconds = now.fields.tm_hour * 3600.0 + now.fields.tm_min * 60.0 + now.fields.tm_sec +
                           now.milliseconds / 1000.0;
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 3);
    std::string text(digits, result.ptr);
    // For example, 13:05:07.250 gives 47107.250, which is 9 characters and is padded to "
    // 47107.250".
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return text;
}

}  // namespace

int DefaultMessageLevel(int category) {
    switch (category) {
    case message_category::SystemInfo: return message_level::Display;
    case message_category::User: return message_level::Popup;
    default: return message_level::Halt;
    }
}

void TRunState::SetContext(RunMessageContext* context) { context_ = context; }

RunMessageContext& TRunState::Context() const {
    // Built on first use. An installed context is only pointed to, not owned, so it has to stay
    // alive while it is installed.
    static DefaultRunMessageContext defaults;
    return context_ ? *context_ : defaults;
}

void TRunState::ReportRunMessage(int category, const std::string& text) {
    // For example, -1 or 6 becomes Other (3).
    if (category < 0 || category >= message_category::Count) category = message_category::Other;
    RunMessageContext& context = Context();
    const int level = context.MessageLevel(category);
    // The entry is appended before any throw or pop-up, so the log still holds the message when
    // the run halts or the user aborts.
    if (const char* type = TypeText(level)) Append(type, category, text, LocationText());

    if (level == message_level::Halt) Raise(category, text);
    if (level == message_level::Popup) {
        const std::string question =
            text + "\r\rDo you want to ignore this message and continue running, or abort the run?";
        // Any answer other than Abort lets the run continue.
        if (context.Host().ShowMessage(MessageKind::Warning, question, MessageButtons::AbortIgnore) ==
            MessageAnswer::Abort)
            Raise(category, "User cancelled run");
    }
}

void TRunState::ReportRunWarning(int category, const std::string& text) {
    if (category < 0 || category >= message_category::Count) category = message_category::Other;
    // Only Ignore is checked, so Halt and Popup levels still log a plain "Warning" here.
    if (Context().MessageLevel(category) == message_level::Ignore) return;
    Append(TypeText(message_level::Display), category, text, LocationText());
}

void TRunState::LogSystemInfo(const std::string& text) {
    // Halt and Popup levels log nothing here; only exactly Display does.
    if (Context().MessageLevel(message_category::SystemInfo) == message_level::Display)
        Append("Information", message_category::SystemInfo, text, {});
}

void TRunState::Append(std::string type, int category, std::string text, std::string location) {
    RunMessageContext& context = Context();
    // Once the log is full, new entries are dropped without calling MessageLogged, though halting
    // still throws. The signed compare means a capacity of 0 or less keeps the log empty.
    if (static_cast<long long>(messages_.size()) >= context.MaxMessagesInLog()) return;
    messages_.push_back(RunMessage{std::move(type), category, ShortTimeText(), std::move(text), std::move(location)});
    // The reference points into the vector and is invalidated by the next push_back.
    context.MessageLogged(messages_.back());
}

std::string TRunState::LocationText() const {
    const std::optional<RunLocation> where = Context().ExecutingModel();
    if (!where) return "Unknown";
    return "Line " + std::to_string(where->line) + " of model " + where->model + " in object " + where->object;
}

bool TRunState::OpenRunTimeLog(const std::filesystem::path& path) {
    // Closing first lets a second open replace the file; trunc empties it.
    CloseRunTimeLog();
    runTimes_.open(path, std::ios::out | std::ios::trunc);
    return runTimes_.is_open();
}

void TRunState::CloseRunTimeLog() {
    if (runTimes_.is_open()) runTimes_.close();
    // clear() resets error flags, such as failbit left by a failed open, before the next use.
    runTimes_.clear();
}

void TRunState::LogRunTime(const std::string& text) {
    if (!runTimes_.is_open() || !Context().DebugInfo()) return;
    // Flushed line by line so that the log shows how far a run got even when
    // the program does not end normally.
    runTimes_ << SecondsSinceMidnightText() << " - " << text << '\n' << std::flush;
}

TRunState& TheRunState() {
    // Constructed on the first call and shared by every later caller.
    static TRunState state;
    return state;
}

}  // namespace dorirav
