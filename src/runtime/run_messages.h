#pragma once
// The process-wide run state: the run manager's stop request, the run message
// reporter with its in-memory message log, and the run time log file. Model
// code, link combining and the model loader report through it; the message
// level the user chose for a category decides whether a message is ignored,
// logged, halts the run or asks the user.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace dorirav {

class HostServices;

namespace message_category {
inline constexpr int Matrix = 0;
inline constexpr int Numeric = 1;
inline constexpr int Linking = 2;
inline constexpr int Other = 3;
inline constexpr int SystemInfo = 4;
inline constexpr int User = 5;
inline constexpr int Count = 6;
}  // namespace message_category

namespace message_level {
inline constexpr int Ignore = 0;
inline constexpr int Display = 1;
inline constexpr int Halt = 2;
inline constexpr int Popup = 3;
}  // namespace message_level

// The level of a category when the project's settings do not give one.
int DefaultMessageLevel(int category);
inline constexpr int DefaultMaxMessagesInLog = 200;

// Where model code stood when a message was raised.
struct RunLocation {
    int line = 0;
    std::string model;
    std::string object;
};

// One entry of the run message log.
struct RunMessage {
    std::string type;  // "Warning", "Fatal error", "Popup" or "Information"
    int category = 0;
    std::string time;  // "hh:mm"
    std::string text;
    std::string location;  // "Line n of model M in object O", "Unknown", or empty for system information
};

// What the reporter needs from the project around it. The project manager
// implements it over its settings, its executor and its views.
class RunMessageContext {
public:
    virtual ~RunMessageContext() = default;

    virtual int MessageLevel(int category) const = 0;
    virtual int MaxMessagesInLog() const = 0;
    virtual bool DebugInfo() const = 0;
    // The model whose code is executing, none between models.
    virtual std::optional<RunLocation> ExecutingModel() const = 0;
    virtual HostServices& Host() = 0;
    // A message joined the log; an open message log view shows it as a row.
    virtual void MessageLogged(const RunMessage& message) = 0;
};

class TRunState {
public:
    TRunState() = default;
    TRunState(const TRunState&) = delete;
    TRunState& operator=(const TRunState&) = delete;

    // Null returns to the defaults: default levels and capacity, no run time
    // log, no location, no one asked.
    void SetContext(RunMessageContext* context);

    // Set by the run manager's Stop command, cleared at the start and end of
    // every system run; model code polls it.
    bool StopRequested = false;

    // Logs, halts or asks according to the level of `category`. A halting
    // level, or Abort chosen in the pop-up, throws EMatrixError for matrix
    // errors and ERunError for every other category. A category outside the
    // known ones is treated as "Other errors".
    void ReportRunMessage(int category, const std::string& text);
    // Logs a "Warning" unless the level of `category` is "ignore"; never
    // halts or asks, whatever the level. For outcomes the model itself is
    // told about and may act on.
    void ReportRunWarning(int category, const std::string& text);
    // Logs system information when its level is "display"; never asks.
    void LogSystemInfo(const std::string& text);

    // The log keeps its entries across runs until a project is opened or the
    // message log view clears it. It never grows past the capacity.
    const std::vector<RunMessage>& Messages() const { return messages_; }
    void ClearMessages() { messages_.clear(); }

    // The run time log: the run engine opens it (overwriting) at the start of
    // a run and closes it at the end. False when the file cannot be created.
    [[nodiscard]] bool OpenRunTimeLog(const std::filesystem::path& path);
    void CloseRunTimeLog();
    bool RunTimeLogOpen() const { return runTimes_.is_open(); }
    // Writes "seconds since midnight - text" while the log is open and debug
    // information is on; otherwise does nothing.
    void LogRunTime(const std::string& text);

private:
    RunMessageContext& Context() const;
    void Append(std::string type, int category, std::string text, std::string location);
    std::string LocationText() const;

    RunMessageContext* context_ = nullptr;
    std::vector<RunMessage> messages_;
    std::ofstream runTimes_;
};

// The one run state of the process; the project manager installs its context.
TRunState& TheRunState();

}  // namespace dorirav
