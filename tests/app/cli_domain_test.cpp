// Runs the command-line tool's exchange commands end to end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class CliDomainTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("dorirav-cli-domain-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary) << text;
        return PathOf(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the tool with no terminal to ask questions on.
    static ToolResult Tool(const std::vector<std::string>& arguments) {
        std::string command = Quoted(DORIRAV_CLI_PATH);
        for (const std::string& argument : arguments) command += " " + Quoted(argument);
        command += " </dev/null 2>&1";
        ToolResult run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, read);
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // A project made from a small domain file: a River class with a model,
    // and an object Reach under the global object.
    std::string MakeProject() {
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
        const ToolResult run = Tool({"import", project, PathOf("river.dom")});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return project;
    }

    std::filesystem::path folder_;
};

TEST_F(CliDomainTest, MakesAProjectFromADomainFileAndWritesItBack) {
    const std::string project = MakeProject();
    ToolResult run = Tool({"show", project, "Reach", "Level"});
    EXPECT_EQ(run.output, "DOUBLE MATRIX 0 2 1 1.00000 2.00000\n");

    run = Tool({"export", project, PathOf("out.dom")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string exported = Read("out.dom");
    EXPECT_NE(exported.find("[Data Instances in River (1) - Reach (1)]\r\n1=1 0 0 \"DOUBLE SCALAR 0 1 1 2.50000\" \"\""),
              std::string::npos);
    EXPECT_NE(exported.find("[Component Objects]\r\n2=0 1\r\n"), std::string::npos);

    // Replacing an existing project needs a yes.
    run = Tool({"import", project, PathOf("out.dom")});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    run = Tool({"import", project, PathOf("out.dom"), "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Tool({"show", project, "Reach", "Flow"}).output, "DOUBLE SCALAR 0 1 1 2.50000\n");
}

TEST_F(CliDomainTest, AStoppedImportLeavesTheProjectFileAlone) {
    const std::string project = MakeProject();
    const std::string before = Read("p.zud");
    Write("bad.dom", "[Classes]\n1=1 \"A\" \"\" \"\"\n[Data Templates in A (1)]\n1=1 1 \"x\" 2 0 wide 1 1 \"x\" \"\"\n");
    const ToolResult run = Tool({"import", project, PathOf("bad.dom"), "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Error in \"Data Templates in A (1)\" at line 1:\n'wide' is not a valid integer value"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Read("p.zud"), before);
}

TEST_F(CliDomainTest, AddsClassesFromClassFilesAndModelLibraries) {
    const std::string project = MakeProject();
    ASSERT_EQ(Tool({"export", project, PathOf("river.cls")}).exitCode, 0);
    ToolResult run = Tool({"export-library", project, PathOf("river.mdl"), "River", "--name", "Rivers", "--author", "Ann"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Tool({"export-library", project, PathOf("x.mdl"), "Nope"}).exitCode, 1);
    EXPECT_EQ(Tool({"export-library", project, PathOf("x.mdl"), "Global Class"}).exitCode, 1);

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

TEST_F(CliDomainTest, ExportsAValueInTheFormOfTheExtension) {
    const std::string project = MakeProject();
    const std::pair<const char*, const char*> cases[] = {
        {"level.val", "DOUBLE MATRIX 0 2 1 1.00000 2.00000\r\n"},
        {"level.csv", "1.000000,2.000000\n"},
        {"level.prn", "1.000000 2.000000\n"},
        {"LEVEL.TXT", "1.000000\t2.000000\n"},
    };
    for (const auto& [file, content] : cases) {
        const ToolResult run = Tool({"export-value", project, "Reach", "Level", PathOf(file)});
        ASSERT_EQ(run.exitCode, 0) << file << run.output;
        EXPECT_EQ(Read(file), content) << file;
    }
    EXPECT_EQ(Tool({"export-value", project, "Reach", "Level", PathOf("level.xls")}).exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(PathOf("level.xls")));
    EXPECT_EQ(Tool({"import", project, PathOf("level.csv")}).exitCode, 2);
}

}  // namespace
