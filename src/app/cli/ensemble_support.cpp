/*
 * Helpers the ensemble commands share: turning a --set text into a parameter, finding the
 * single-number data a parameter varies, quoting words for a shell command line, and starting
 * child programs. StartLogged starts a program by its path and returns its pid at once, with
 * output going to a log file; waiting for it is left to the caller, and ExitText puts the
 * resulting waitpid status into words. RunCaptured starts a program found on PATH, reads all of
 * its standard output through a pipe, and waits for it to end. Both give the child /dev/null as
 * standard input and the current environment.
 */
#include "app/cli/ensemble_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/items.h"
#include "model/value.h"

// The process environment, handed unchanged to every spawned child.
extern char** environ;

namespace dorirav::cli {

namespace {

// argv for posix_spawn: pointers into `words`, ended by a null.
std::vector<char*> Argv(const std::vector<std::string>& words) {
    // The pointers stay valid only while `words` lives and is unchanged; the const_cast only meets
    // posix_spawn's char* const[] parameter type.
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Closes the spawn actions on every way out.
struct SpawnActions {
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t actions;
};

}  // namespace

ensemble::Parameter ParseParameterOption(const std::string& text) {
    try {
        return ensemble::ParseParameter(text);
    } catch (const ensemble::ParameterError& error) {
        // The parser's ParameterError becomes a UsageError prefixed "--set: ", so the reason is
        // reported as a usage error of the option.
        throw UsageError(std::string("--set: ") + error.what());
    }
}

TOMEValue& ScalarParameter(Session& session, const ensemble::Parameter& parameter) {
    TOMEDataInst& data = session.Data(session.Object(parameter.object), parameter.dataTemplate);
    // A data with no value and a value that is not scalar are refused with the same message.
    if (data.Value == nullptr || !data.Value->IsScalar())
        throw CommandError(parameter.Name() + " is not a single number, so an ensemble cannot vary it");
    return *data.Value;
}

std::string ShellQuoted(const std::string& word) {
    // A word made only of these characters passes unquoted. An empty word, or one with any other
    // character, is wrapped in single quotes, with each embedded ' written as '\'' (close, escaped
    // quote, reopen). For example, it's becomes 'it'\''s'.
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_-./=:,+@%") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ShellCommand(const std::vector<std::string>& words) {
    std::string command;
    // Words are joined by single spaces, each quoted on its own, so the shell splits the line back
    // into the same words.
    for (const std::string& word : words) command += (command.empty() ? "" : " ") + ShellQuoted(word);
    return command;
}

std::filesystem::path OwnProgram() {
    std::error_code error;
    // /proc/self/exe is the Linux link to the running executable, so this needs a Linux /proc.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw CommandError("cannot find this program's own path: " + error.message());
    return path;
}

pid_t StartLogged(const std::vector<std::string>& words, const std::filesystem::path& log) {
    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The log is created with mode 0644 if missing and truncated if it exists, so each start
    // begins an empty log.
    posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // This duplication must come after the log is opened on standard output, so that standard
    // error shares the same open log file.
    posix_spawn_file_actions_adddup2(&spawn.actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv = Argv(words);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns its error number
    // instead of setting errno.
    if (const int error = posix_spawn(&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ); error != 0)
        throw CommandError("cannot start " + words.front() + ": " + std::strerror(error));
    return pid;
}

Captured RunCaptured(const std::vector<std::string>& words) {
    int pipeEnds[2];
    // O_CLOEXEC keeps both pipe ends out of the child after exec; the child still gets the write
    // end as its standard output, because the duplicated descriptor does not carry the flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw CommandError(std::string("cannot make a pipe: ") + std::strerror(errno));
    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv = Argv(words);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ);
    ::close(pipeEnds[1]);
    Captured captured;
    if (error != 0) {
        ::close(pipeEnds[0]);
        throw CommandError("cannot start " + words.front() + ": " + std::strerror(error));
    }
    char buffer[4096];
    // A read of 0 is end of file. A failed read caused by EINTR is retried, and any other failure
    // stops reading with what was gathered so far.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) captured.output.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR) break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // waitpid is retried only when a signal interrupted it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets exitCode -1, not its signal number.
    captured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return captured;
}

// The status is checked in order: a normal exit with its code, then death by a signal with the
// signal's name, then any other ending.
std::string ExitText(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + ::strsignal(WTERMSIG(status));
    return "ended abnormally";
}

}  // namespace dorirav::cli
