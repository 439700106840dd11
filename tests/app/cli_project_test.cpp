// Runs the command-line tool's project commands end to end and checks the
// archive they write with an independent zip reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "cli_fixture.h"

namespace dorirav::testing {
namespace {

using CliProjectTest = CliFixture;

// Runs python3 with a short script and the project file; its output.
std::string Python(const std::string& script, const std::string& file) {
    const std::string command = "python3 -c '" + script + "' '" + file + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

TEST_F(CliProjectTest, ProjectsAreZipArchivesWithOneDataMember) {
    if (std::system("python3 -c 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
    const std::string project = PathOf("p.zud");
    ASSERT_EQ(Tool({"new", project}).exitCode, 0);
    EXPECT_EQ(Python("import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist())", project),
              "['VOZEDataFile']\n");

    ::setenv("DORIRAV_NEW_PASSWORD", "s3cret", 1);
    const std::string locked = PathOf("locked.zud");
    ASSERT_EQ(Tool({"save-as", project, locked, "--encrypt"}).exitCode, 0);
    ::unsetenv("DORIRAV_NEW_PASSWORD");
    EXPECT_EQ(Python("import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).read(\"VOZEDataFile\", "
                     "pwd=b\"s3cret\")[:8].decode())",
                     locked),
              "KARUV1.1\n");

    // Without the password and without a terminal the project cannot open.
    EXPECT_EQ(Tool({"info", locked}).exitCode, 1);
    ::setenv("DORIRAV_PASSWORD", "s3cret", 1);
    const ToolRun info = Tool({"info", locked});
    ::unsetenv("DORIRAV_PASSWORD");
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.OutputLines().at(0), "class 10000 \"Delay Class\"");
}

TEST_F(CliProjectTest, SetAndShowGoThroughTheValueTextForm) {
    const std::string project = PathOf("p.zud");
    ASSERT_EQ(Tool({"new", project}).exitCode, 0);
    EXPECT_EQ(Tool({"show", project, "Nowhere", "Input"}).exitCode, 1);
    EXPECT_EQ(Tool({"set", project}).exitCode, 2) << "missing arguments are a usage error";
    EXPECT_EQ(Tool({"frobnicate"}).exitCode, 2);
}

}  // namespace
}  // namespace dorirav::testing
