#pragma once
// The command-line tool's shared pieces: parsed arguments, the session with
// its host services and project manager, and the look-ups commands share.

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/terminal_host.h"
#include "project/manager.h"

namespace dorirav::cli {

// Exit codes.
inline constexpr int kSuccess = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Wrong usage: the command line itself is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The work failed; the message says why.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--start" -> "1/1/2000"
    std::set<std::string> flags;                 // "--yes"
    // "--objects" -> {"Reach", "Reach/Gauge"}: every word after the option up
    // to the next option, collected over all its occurrences.
    std::map<std::string, std::vector<std::string>> lists;

    bool Flag(const std::string& name) const { return flags.count(name) != 0; }
    const std::string* Option(const std::string& name) const;
    // The words given to a list option; empty when it was not given.
    const std::vector<std::string>& List(const std::string& name) const;
    // The n-th positional argument; UsageError naming `what` when missing.
    const std::string& At(std::size_t index, const char* what) const;
};

// Splits argv after the command name. `valueOptions` take the next word,
// `listOptions` one or more words up to the next option.
Arguments ParseArguments(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions, const std::set<std::string>& listOptions = {});

// A temporary folder for a throwaway project, removed with everything in it
// when the command ends.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

class Session {
public:
    explicit Session(bool assumeYes);

    TerminalHost& Host() { return host_; }
    TOMEManager& Manager() { return manager_; }

    // Opens a project file; the password comes from DORIRAV_PASSWORD or is
    // asked on the terminal. CommandError when it cannot be opened.
    void Open(const std::string& path);
    // Saves the open project; CommandError when it fails.
    void Save();

    // An object by its path of names from the global object's children
    // ("Reach/Gauge") or by "#ID".
    TOMEDObject& Object(const std::string& path);
    // The object's data instance of the template named `name`.
    TOMEDataInst& Data(TOMEDObject& object, const std::string& name);

    // Fails the command when a question could not be answered.
    void CheckQuestions() const;

private:
    TerminalHost host_;
    TOMEManager manager_;
};

}  // namespace dorirav::cli
