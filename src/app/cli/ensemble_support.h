#pragma once
// What the ensemble commands share: reading parameters from the command
// line, finding the data they set, and starting other programs.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "project/ensemble_parameters.h"

namespace dorirav {
class TOMEValue;
}

namespace dorirav::cli {

// "OBJECT/TEMPLATE=VALUES"; a UsageError with the reason when it is wrong.
ensemble::Parameter ParseParameterOption(const std::string& text);

// The value of the data a parameter sets, which must be a single number.
TOMEValue& ScalarParameter(Session& session, const ensemble::Parameter& parameter);

// One word for the shell, whatever it holds.
std::string ShellQuoted(const std::string& word);
std::string ShellCommand(const std::vector<std::string>& words);

// The absolute path of this program.
std::filesystem::path OwnProgram();

// Starts `words` (the program's path first) with standard output and error
// going to `log` and no standard input; CommandError when it cannot start.
pid_t StartLogged(const std::vector<std::string>& words, const std::filesystem::path& log);

struct Captured {
    int exitCode = -1;  // -1 when it did not end normally
    std::string output;  // standard output; standard error passes through
};
// Runs a program found on PATH and reads its output; CommandError when it
// cannot start.
Captured RunCaptured(const std::vector<std::string>& words);

// The text of an exit status from waitpid.
std::string ExitText(int status);

}  // namespace dorirav::cli
