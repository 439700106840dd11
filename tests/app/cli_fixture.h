/*
 * Runs the built command-line tool as a child process against files in a temporary folder that
 * belongs to one test. SetUp names the folder from the process id, the suite and the test, and
 * creates it empty; TearDown removes it. PathOf, Write, Read and ReadLines all resolve names
 * inside that folder. Tool joins single-quoted arguments into one shell command, reads the tool's
 * whole output through a pipe, and records the exit status in a ToolRun. OutputLines splits that
 * output with SplitLines.
 */
#pragma once
// Runs the built command-line tool in a temporary folder of the test's own.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dorirav::testing {

using Lines = std::vector<std::string>;

// getline drops each line's '\n' and keeps a last line that has none, so "a\nb" and "a\nb\n" both
// give {"a","b"}, and an empty text gives no lines; a '\r' stays on its line.
inline Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

struct ToolRun {
    int exitCode = -1;
    std::string output;

    Lines OutputLines() const { return SplitLines(output); }
};

// Standard error of the tool: thrown away, or read along with its output.
enum class ToolErrors { Discarded, Merged };

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps apart concurrent runs of the same test binary, and the suite and
        // test names keep one test's files apart from another's.
        folder_ = std::filesystem::temp_directory_path() /
                  ("dorirav-cli-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything an earlier process with the same folder name left
        // behind.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::string Write(const std::string& name, const std::string& text) const {
        // Binary mode writes the text byte for byte, so CRLF line ends in a test's input stay as
        // given; the full path is returned so it can go straight into an argument list.
        std::ofstream(PathOf(name), std::ios::binary) << text;
        return PathOf(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Lines ReadLines(const std::string& name) const { return SplitLines(Read(name)); }

    // Runs the tool with no terminal to ask questions on.
    static ToolRun Tool(const Lines& arguments, ToolErrors errors = ToolErrors::Discarded) {
        std::string command = Quoted(DORIRAV_CLI_PATH);
        for (const std::string& argument : arguments) command += " " + Quoted(argument);
        // With standard input on /dev/null, any question the tool asks reads end of input at once.
        command += errors == ToolErrors::Merged ? " </dev/null 2>&1" : " </dev/null 2>/dev/null";
        ToolRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        // When popen fails, the run keeps exitCode -1 and empty output.
        if (pipe == nullptr) return run;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
        const int status = ::pclose(pipe);
        // A tool ended by a signal rather than by exit also gives -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

private:
    // One shell word, whatever the text holds.
    static std::string Quoted(const std::string& word) {
        std::string quoted = "'";
        // Inside single quotes only the quote itself is special, so each ' becomes '\'' (close,
        // escaped quote, reopen): it's becomes 'it'\''s'.
        for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    std::filesystem::path folder_;
};

}  // namespace dorirav::testing
