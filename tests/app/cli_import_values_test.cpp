// Loads values from delimited text files into a project with the tool.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace dorirav::testing {
namespace {

// Each test starts from the catchment example imported into c.zud.
class CliImportValuesTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        project_ = PathOf("c.zud");
        // An ASSERT in SetUp ends the test when the import fails, so no case runs against a
        // missing project.
        ASSERT_EQ(Tool({"import", project_, std::string(DORIRAV_SOURCE_DIR) + "/examples/catchment.dom"}).exitCode, 0);
    }
    std::string Show(const std::string& object, const std::string& name) const {
        return Tool({"show", project_, object, name}).output;
    }
    std::string project_;
};

TEST_F(CliImportValuesTest, StoresTheValueAndSavesTheProject) {
    // Transposed, the start column counts lines of the file.
    const std::string file = Write("areas.txt", "skip;skip\n\n9;8;7\n6;5\n");
    const ToolRun run = Tool({"import-values", project_, "Upper", "Area", file, "--separator", ";", "--start-col",
                              "2", "--transpose", "--precision", "integer"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The message reports the dimensions and the precision that the value was stored with.
    EXPECT_EQ(run.output, "Imported a 2 x 3 integer matrix into Area in Upper\n");
    EXPECT_EQ(Show("Upper", "Area"), "INTEGER MATRIX 0 2 3 9 8 7 6 5 0\n");
}

TEST_F(CliImportValuesTest, MakesAOneRowValueTemporal) {
    const std::string file = Write("flows.csv", "1.5,2.5,3.5\n");
    // --start falls mid-month, yet monthly steps are stored from the first day of that month.
    const ToolRun run = Tool({"import-values", project_, "Gorge", "Release", file, "--temporal", "monthly",
                              "--start", "15/3/2001"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // 36951 is 1 March 2001; the last of three monthly steps is 1 May 2001.
    EXPECT_EQ(Show("Gorge", "Release"), "DOUBLE TEMPORAL MATRIX 0 3 1 36951 31 37012 1.50000 2.50000 3.50000\n");
}

TEST_F(CliImportValuesTest, RefusesWhatItCannotReadAndKeepsTheProject) {
    // The value read before the loop lets the end of the test prove that no refused import changed
    // Area.
    const std::string before = Show("Upper", "Area");
    struct Case {
        Lines arguments;
        int exitCode;
        const char* message;
    };
    // Each case's arguments follow the object and template. Misused options, such as --temporal
    // without --start or an unknown separator name, exit 2; files that cannot be read or do not
    // fit exit 1.
    const Case cases[] = {
        {{Write("empty.csv", "\n\n")}, 1, "holds no data"},
        {{Write("short.csv", "1,2\n"), "--start-row", "5"}, 1, "start row lies past its end"},
        {{Write("word.csv", "1,x\n")}, 1, "\"x\" is not a number"},
        {{PathOf("missing.csv")}, 1, "No such file"},
        {{Write("block.csv", "1\n2\n"), "--temporal", "daily", "--start", "1/1/2001"}, 1, "one row"},
        {{Write("one.csv", "1\n"), "--temporal", "daily"}, 2, "go together"},
        {{Write("one.csv", "1\n"), "--separator", "pipe"}, 2, "comma|tab|semicolon|space"},
    };
    for (const Case& test : cases) {
        Lines arguments{"import-values", project_, "Upper", "Area"};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const ToolRun run = Tool(arguments, ToolErrors::Merged);
        EXPECT_EQ(run.exitCode, test.exitCode) << run.output;
        EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
    }
    EXPECT_EQ(Show("Upper", "Area"), before);
}

}  // namespace
}  // namespace dorirav::testing
