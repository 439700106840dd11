// Draws a value's graph with the tool, without a display.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace dorirav::testing {
namespace {

// Each test starts from the catchment example imported into c.zud.
class CliPlotTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        project_ = PathOf("c.zud");
        ASSERT_EQ(Tool({"import", project_, std::string(DORIRAV_SOURCE_DIR) + "/examples/catchment.dom"}).exitCode, 0);
    }
    std::string project_;
};

TEST_F(CliPlotTest, DrawsTheSavedOrTheCurrentValue) {
    // --name gives the saved run a name; --run then picks a saved run by that name, or by "#" and
    // its number.
    ASSERT_EQ(Tool({"run", project_, "--save", "--name", "Year"}).exitCode, 0);
    const ToolRun png = Tool({"plot", project_, "Outlet", "Outflow", "--run", "Year", "--out", PathOf("q.png")});
    ASSERT_EQ(png.exitCode, 0) << png.output;
    EXPECT_EQ(png.output, "Plotted Outflow in Outlet (365 points) to " + PathOf("q.png") + "\n");
    // Bytes 1 to 3 of a PNG file read "PNG", so the format is checked without reading the image.
    EXPECT_EQ(Read("q.png").substr(1, 3), "PNG");
    ASSERT_EQ(Tool({"plot", project_, "Outlet", "Outflow", "--run", "#1", "--out", PathOf("q.svg")}).exitCode, 0);
    EXPECT_NE(Read("q.svg").find("<svg"), std::string::npos);
    // A PDF file begins with "%PDF-".
    const ToolRun pdf =
        Tool({"plot", project_, "Outlet", "Outflow", "--run", "Year", "--3d", "--out", PathOf("q.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.output;
    EXPECT_EQ(Read("q.pdf").substr(0, 5), "%PDF-");

    // Area becomes a one-row value of three numbers. Without --run the current value is drawn,
    // giving 3 points.
    const std::string file = Write("area.csv", "4,5,6\n");
    ASSERT_EQ(Tool({"import-values", project_, "Upper", "Area", file}).exitCode, 0);
    const ToolRun current = Tool({"plot", project_, "Upper", "Area", "--out", PathOf("a.png")});
    ASSERT_EQ(current.exitCode, 0) << current.output;
    EXPECT_EQ(current.output, "Plotted Area in Upper (3 points) to " + PathOf("a.png") + "\n");
}

TEST_F(CliPlotTest, DrawsAnEnsemblesPercentileBand) {
    // The file has three Outlet/Outflow rows, one of them with 0 members and empty statistics, and
    // an Upper row that this plot ignores.
    const std::string summary =
        Write("flows-summary.csv",
              "object,template,step,date,row,column,members,mean,min,max,p5,p50,p95\n"
              "Outlet,Outflow,-1,1/1/2001,1,1,3,2,1,3,1.1,2,2.9\n"
              "Upper,Runoff,1,1/1/2001,1,1,3,2,1,3,1.1,2,2.9\n"
              "Outlet,Outflow,-1,2/1/2001,1,2,3,4,3,5,3.1,4,4.9\n"
              "Outlet,Outflow,-1,3/1/2001,1,3,0,,,,,,\n");
    const ToolRun band = Tool({"plot", project_, "Outlet", "Outflow", "--band", summary, "--out", PathOf("b.svg")});
    ASSERT_EQ(band.exitCode, 0) << band.output;
    // The point count of 3 matches the three Outlet/Outflow rows, the empty one included.
    EXPECT_EQ(band.output, "Plotted Outflow in Outlet (3 points) to " + PathOf("b.svg") + "\n");
    // The picture must label the three percentile curves and show the summary's dates as text.
    const std::string picture = Read("b.svg");
    for (const char* text : {"95th percentile", "Median", "5th percentile", "2/1/2001"})
        EXPECT_NE(picture.find(text), std::string::npos) << text;

    // The cases are a file without the summary header, a template with no rows in the summary, and
    // --band together with --run, which is the one that exits 2.
    const struct {
        Lines arguments;
        int exitCode;
        const char* message;
    } refusals[] = {
        {{"Outlet", "Outflow", "--band", Write("other.csv", "member,x\n"), "--out", PathOf("x.png")}, 1,
         "is not the summary of an ensemble"},
        {{"Upper", "Area", "--band", summary, "--out", PathOf("x.png")}, 1, "has no summary of Area in Upper"},
        {{"Outlet", "Outflow", "--band", summary, "--run", "#1", "--out", PathOf("x.png")}, 2, "one at a time"},
    };
    for (const auto& refusal : refusals) {
        Lines arguments{"plot", project_};
        arguments.insert(arguments.end(), refusal.arguments.begin(), refusal.arguments.end());
        const ToolRun run = Tool(arguments, ToolErrors::Merged);
        EXPECT_EQ(run.exitCode, refusal.exitCode) << run.output;
        EXPECT_NE(run.output.find(refusal.message), std::string::npos) << run.output;
    }
    // No refused plot wrote its output file.
    EXPECT_FALSE(std::filesystem::exists(PathOf("x.png")));
}

TEST_F(CliPlotTest, RefusesWhatItCannotDraw) {
    struct Case {
        Lines arguments;
        int exitCode;
        const char* message;
    };
    // The format is chosen by extension. Outflow's current value, with no run chosen, is not a
    // one-row matrix, so plotting it is refused.
    const Case cases[] = {
        {{"Outlet", "Outflow", "--out", PathOf("x.bmp")}, 2, ".png, an .svg or a .pdf"},
        {{"Outlet", "Outflow"}, 2, "--out"},
        {{"Outlet", "Outflow", "--out", PathOf("x.png")}, 1, "not a one-row matrix"},
        {{"Outlet", "Outflow", "--run", "Never", "--out", PathOf("x.png")}, 1, "no run is named Never"},
        {{"Nowhere", "Outflow", "--out", PathOf("x.png")}, 1, "no object Nowhere"},
    };
    for (const Case& test : cases) {
        Lines arguments{"plot", project_};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const ToolRun run = Tool(arguments, ToolErrors::Merged);
        EXPECT_EQ(run.exitCode, test.exitCode) << run.output;
        EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("x.png")));
}

}  // namespace
}  // namespace dorirav::testing
