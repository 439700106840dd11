// Runs the command-line tool's exchange commands end to end.
#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"

namespace {

using dorirav::testing::CliFixture;
using dorirav::testing::Lines;
using dorirav::testing::ToolErrors;
using dorirav::testing::ToolRun;

// This hides CliFixture::Tool, so every call in the suite, including those in MakeProject, sees
// error messages merged into the output.
class CliDomainTest : public CliFixture {
protected:
    // Errors and messages are read with the output here.
    static ToolRun Tool(const Lines& arguments) { return CliFixture::Tool(arguments, ToolErrors::Merged); }

    // A project made from a small domain file: a River class with a model,
    // and an object Reach under the global object.
    std::string MakeProject() {
        // The domain text uses CRLF line ends. Reach holds a scalar 2.5 for Flow and a matrix of 1
        // and 2 for Level, and the test reads both back.
        Write("river.dom",
              "[Classes]\r\n1=1 \"River\" \"A river\" \"\"\r\n"
              "[Data Templates in River (1)]\r\n1=1 1 \"Flow\" 0 0 1 1 1 \"Flow\" \"\"\r\n"
              "2=2 1 \"Level\" 1 0 1 1 1 \"Level\" \"\"\r\n"
              "[Models in River (1)]\r\n1=1 1 \"Routing\" \"\" \"function Main() { Level = Flow; return 0; }\"\r\n"
              "[Symbols in River (1) - Routing (1)]\r\n1=1 1 1 \"Flow\" 0 0\r\n2=2 1 1 \"Level\" 0 1\r\n"
              "[Objects in River (1)]\r\n2=1 1 \"Reach\" \"\" 0 0 -1\r\n"
              "[Data Instances in River (1) - Reach (1)]\r\n1=1 0 0 \"DOUBLE SCALAR 0 1 1 2.5\" \"\"\r\n"
              "2=1 1 0 \"DOUBLE MATRIX 0 2 1 1 2\" \"\"\r\n");
        const std::string project = PathOf("p.zud");
        // Importing to a path where no project exists creates the project without asking.
        const ToolRun run = Tool({"import", project, PathOf("river.dom")});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return project;
    }
};

TEST_F(CliDomainTest, MakesAProjectFromADomainFileAndWritesItBack) {
    const std::string project = MakeProject();
    // show prints the stored value in its text form, with numbers written to five decimals.
    ToolRun run = Tool({"show", project, "Reach", "Level"});
    EXPECT_EQ(run.output, "DOUBLE MATRIX 0 2 1 1.00000 2.00000\n");

    // The exported file must keep Reach's scalar, now written as 2.50000, and a Component Objects
    // section with a line for object 2.
    run = Tool({"export", project, PathOf("out.dom")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string exported = Read("out.dom");
    EXPECT_NE(exported.find("[Data Instances in River (1) - Reach (1)]\r\n1=1 0 0 \"DOUBLE SCALAR 0 1 1 2.50000\" \"\""),
              std::string::npos);
    EXPECT_NE(exported.find("[Component Objects]\r\n2=0 1\r\n"), std::string::npos);

    // Replacing an existing project needs a yes.
    run = Tool({"import", project, PathOf("out.dom")});
    // Replacing a project without --yes exits 1, since standard input is /dev/null and the tool
    // cannot ask.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    run = Tool({"import", project, PathOf("out.dom"), "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // After the forced import the project comes from the exported file, and Flow reads back the
    // same value.
    EXPECT_EQ(Tool({"show", project, "Reach", "Flow"}).output, "DOUBLE SCALAR 0 1 1 2.50000\n");
}

TEST_F(CliDomainTest, AStoppedImportLeavesTheProjectFileAlone) {
    const std::string project = MakeProject();
    const std::string before = Read("p.zud");
    // "wide" stands where an integer is expected. The message names the section and counts lines
    // from that section's start.
    Write("bad.dom", "[Classes]\n1=1 \"A\" \"\" \"\"\n[Data Templates in A (1)]\n1=1 1 \"x\" 2 0 wide 1 1 \"x\" \"\"\n");
    const ToolRun run = Tool({"import", project, PathOf("bad.dom"), "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Error in \"Data Templates in A (1)\" at line 1:\n'wide' is not a valid integer value"),
              std::string::npos)
        << run.output;
    // Equal bytes show that the refused import never wrote the project, even with --yes given.
    EXPECT_EQ(Read("p.zud"), before);
}

TEST_F(CliDomainTest, AddsClassesFromClassFilesAndModelLibraries) {
    const std::string project = MakeProject();
    // The target's extension selects a class file here. export-library needs an existing class
    // name and refuses the global class.
    ASSERT_EQ(Tool({"export", project, PathOf("river.cls")}).exitCode, 0);
    ToolRun run = Tool({"export-library", project, PathOf("river.mdl"), "River", "--name", "Rivers", "--author", "Ann"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Tool({"export-library", project, PathOf("x.mdl"), "Nope"}).exitCode, 1);
    EXPECT_EQ(Tool({"export-library", project, PathOf("x.mdl"), "Global Class"}).exitCode, 1);

    // Each file goes into a new, empty project, and its class arrives with the model already
    // compiled. Importing the same file a second time still exits 0 but reports the duplicate
    // class.
    for (const char* file : {"river.cls", "river.mdl"}) {
        const std::string other = PathOf(std::string("other-") + file + ".zud");
        ASSERT_EQ(Tool({"new", other}).exitCode, 0);
        run = Tool({"import", other, PathOf(file)});
        ASSERT_EQ(run.exitCode, 0) << file << run.output;
        run = Tool({"info", other});
        EXPECT_NE(run.output.find("class 1 \"River\""), std::string::npos) << file << run.output;
        EXPECT_NE(run.output.find("model \"Routing\" compiled"), std::string::npos) << file << run.output;

        run = Tool({"import", other, PathOf(file)});
        EXPECT_EQ(run.exitCode, 0) << file;
        EXPECT_NE(run.output.find("Cannot import duplicate class - River"), std::string::npos) << file << run.output;
    }
}

// The extension picks the format without regard to case, as LEVEL.TXT shows. .val keeps the value
// text with CRLF; .csv, .prn and .txt write six-decimal numbers separated by a comma, a space and
// a tab.
TEST_F(CliDomainTest, ExportsAValueInTheFormOfTheExtension) {
    const std::string project = MakeProject();
    const std::pair<const char*, const char*> cases[] = {
        {"level.val", "DOUBLE MATRIX 0 2 1 1.00000 2.00000\r\n"},
        {"level.csv", "1.000000,2.000000\n"},
        {"level.prn", "1.000000 2.000000\n"},
        {"LEVEL.TXT", "1.000000\t2.000000\n"},
    };
    for (const auto& [file, content] : cases) {
        const ToolRun run = Tool({"export-value", project, "Reach", "Level", PathOf(file)});
        ASSERT_EQ(run.exitCode, 0) << file << run.output;
        EXPECT_EQ(Read(file), content) << file;
    }
    // An unknown extension exits 2 and leaves no file behind; a .csv is likewise refused as
    // something to import into a project.
    EXPECT_EQ(Tool({"export-value", project, "Reach", "Level", PathOf("level.xls")}).exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(PathOf("level.xls")));
    EXPECT_EQ(Tool({"import", project, PathOf("level.csv")}).exitCode, 2);
}

}  // namespace
