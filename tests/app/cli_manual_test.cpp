// The manual page and the help text come from one table: every command of
// the help is in the manual, and the manual is well-formed troff.
#include <gtest/gtest.h>

#include <set>

#include "cli_fixture.h"

namespace dorirav::testing {
namespace {

using CliManual = CliFixture;

// The text as the manual page shows it: hyphens and backslashes escaped.
std::string Troff(const std::string& text) {
    std::string escaped;
    for (const char c : text) escaped += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
    return escaped;
}

TEST_F(CliManual, ShowsEveryCommandOfTheHelpInWellFormedTroff) {
    const ToolRun help = Tool({"help"});
    const ToolRun manual = Tool({"--manual-page"});
    ASSERT_EQ(help.exitCode, 0);
    ASSERT_EQ(manual.exitCode, 0);

    std::set<std::string> manualLines;
    for (const std::string& line : manual.OutputLines()) {
        manualLines.insert(line);
        if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
        const std::string macro = line.substr(1, line.find(' ') - 1);
        EXPECT_TRUE((std::set<std::string>{"TH", "SH", "TP", "B", "PP", "BR"}.contains(macro))) << line;
    }
    int commands = 0;
    for (const std::string& line : help.OutputLines()) {
        // Command lines are indented by two spaces, their summaries by six.
        if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        ++commands;
        EXPECT_TRUE(manualLines.contains(".B " + Troff(line.substr(2)))) << line;
    }
    EXPECT_GT(commands, 0);
}

TEST_F(CliManual, VersionIsOneLine) {
    const ToolRun version = Tool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    ASSERT_EQ(version.OutputLines().size(), 1u);
    EXPECT_EQ(version.OutputLines()[0].rfind("dorirav ", 0), 0u) << version.output;
}

}  // namespace
}  // namespace dorirav::testing
