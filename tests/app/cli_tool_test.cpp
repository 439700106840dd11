// Runs tool plug-ins on a project without the window.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace dorirav::testing {
namespace {

// Each test starts from the catchment example in a fresh project and records Upper's Area
// beforehand, which the tests compare against.
class CliToolTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        project_ = PathOf("c.zud");
        ASSERT_EQ(Tool({"import", project_, std::string(DORIRAV_SOURCE_DIR) + "/examples/catchment.dom"}).exitCode, 0);
        before_ = Area();
    }
    std::string Area() const { return Tool({"show", project_, "Upper", "Area"}).output; }
    std::string project_;
    std::string before_;
};

TEST_F(CliToolTest, RunsAToolAndSavesOnlyWhenAsked) {
    // Without --save, the plug-in's change is dropped, so Area stays as it was.
    ToolRun run = Tool({"tool", project_, DOUBLE_SCALARS_TOOL});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "The tool finished; its changes are not saved (--save keeps them)\n");
    EXPECT_EQ(Area(), before_);

    // With --save, the change is kept: Area goes from 120 to 240.
    run = Tool({"tool", project_, DOUBLE_SCALARS_TOOL, "--save"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "The tool finished; the project is saved\n");
    EXPECT_EQ(before_, "DOUBLE SCALAR 0 1 1 120.00000\n");
    EXPECT_EQ(Area(), "DOUBLE SCALAR 0 1 1 240.00000\n");
}

TEST_F(CliToolTest, RefusesWhatIsNoTool) {
    // A text file named .so and a missing path both fail with 1. The message names the path, and
    // the project is left unchanged.
    const std::string notLibrary = Write("notes.so", "text");
    for (const std::string& plugin : {notLibrary, PathOf("missing.so")}) {
        const ToolRun run = Tool({"tool", project_, plugin}, ToolErrors::Merged);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(plugin), std::string::npos) << run.output;
    }
    EXPECT_EQ(Area(), before_);
}

}  // namespace
}  // namespace dorirav::testing
