// GIS rasters in and out of a project with the tool: the terrain example
// driven by a DEM made by the repository's script, its flow accumulation
// written out where the DEM lies, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli_fixture.h"

namespace dorirav::testing {
namespace {

// Each test starts from the terrain example imported into a fresh project, plus a DEM written into
// the test folder by the repository's script. Show gives a value's text form and Info gives a
// file's gdalinfo text, and the assertions compare these texts.
class CliRasterTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        project_ = PathOf("terrain.zud");
        // An ASSERT in SetUp ends the test before its body, so no test runs without the project.
        ASSERT_EQ(Tool({"import", project_, std::string(DORIRAV_SOURCE_DIR) + "/examples/terrain.dom"}).exitCode, 0);
        // A smaller valley than the example's own, so that a run driven by
        // it differs from one that builds the elevation.
        dem_ = PathOf("dem.tif");
        // The DEM path is single-quoted for the shell, so a test folder with spaces still works.
        // The import below reports a 200 x 200 matrix from this file.
        const std::string command = std::string(DORIRAV_SOURCE_DIR) + "/scripts/make-terrain-dem.sh '" + dem_ +
                                    "' 200 10 600000 5000000 >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // The exit code is ignored, so a failing show gives whatever it printed, and that text then
    // fails the comparison it is used in.
    std::string Show(const std::string& name) const { return Tool({"show", project_, "Valley", name}).output; }
    // `gdalinfo` of a file: its driver, size, placement and system.
    static std::string Info(const std::string& file) {
        // -nomd and -noct leave out metadata and colour tables, so the output keeps only the lines
        // the tests compare.
        FILE* pipe = ::popen(("gdalinfo -nomd -noct '" + file + "' 2>&1").c_str(), "r");
        std::string text;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
        ::pclose(pipe);
        return text;
    }
    static std::string Line(const std::string& text, const std::string& start) {
        // Returns from the first occurrence of start, which may be mid-line, up to the newline. If
        // no newline follows, substr clamps to the end. A missing start gives an empty string, so
        // two files that both lack a line compare equal; the check at 135 guards against this.
        const std::size_t at = text.find(start);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    }
    std::string project_;
    std::string dem_;
};

TEST_F(CliRasterTest, TerrainDrivenByADemExportsItsAccumulationWhereTheDemLies) {
    const ToolRun imported = Tool({"import-raster", project_, "Valley", "Elevation", dem_});
    ASSERT_EQ(imported.exitCode, 0) << imported.output;
    EXPECT_EQ(imported.output,
              "Imported a 200 x 200 single matrix from band 1 into Elevation in Valley, georeferenced\n");
    ASSERT_EQ(Tool({"compile", project_}).exitCode, 0);
    // The saved run gets the name DEM, which export-raster selects below with --run.
    ASSERT_EQ(Tool({"run", project_, "--save", "--name", "DEM"}).exitCode, 0);

    // The run kept the imported elevation: its no-data corner and its
    // single precision.
    EXPECT_EQ(Show("Elevation").rfind("SINGLE MATRIX 0 200 200 -9999", 0), 0u);

    const std::string current = PathOf("accumulation.tif");
    // Without --run, the project's current value is exported; its .tif extension yields a GeoTIFF.
    const ToolRun written = Tool({"export-raster", project_, "Valley", "Accumulation", current});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    const std::string saved = PathOf("accumulation.asc");
    // --run DEM here and --run #1 below both pick the only saved run, once by name and once by
    // number.
    ASSERT_EQ(Tool({"export-raster", project_, "Valley", "Accumulation", saved, "--run", "DEM"}).exitCode, 0);
    const ToolRun savedTiff =
        Tool({"export-raster", project_, "Valley", "Accumulation", PathOf("saved.tif"), "--run", "#1"});
    EXPECT_EQ(savedTiff.output,
              "Wrote Accumulation in Valley (200 x 200, double) to " + PathOf("saved.tif") + " as GTiff, georeferenced as Elevation\n");

    const std::string dem = Info(dem_);
    // Both the current-value GeoTIFF and the saved-run ASCII grid must repeat the DEM's size,
    // origin, pixel size, corners and projection lines exactly.
    for (const std::string& file : {current, saved}) {
        SCOPED_TRACE(file);
        const std::string info = Info(file);
        for (const char* line : {"Size is ", "Origin = ", "Pixel Size = ", "Upper Left ", "Lower Right ", "PROJCRS["})
            EXPECT_EQ(Line(info, line), Line(dem, line)) << line;
        EXPECT_NE(Line(dem, "Origin = "), "");
    }
    EXPECT_EQ(Line(Info(current), "Driver: "), "Driver: GTiff/GeoTIFF");
    // An ASCII grid's .prj has no room for the EPSG code; a GeoTIFF keeps it.
    EXPECT_EQ(Line(Info(current), "    ID[\"EPSG\",32633]]"), "    ID[\"EPSG\",32633]]");
    EXPECT_EQ(Line(Info(saved), "Driver: "), "Driver: AAIGrid/Arc/Info ASCII Grid");

    // What was written is the run's accumulation, cell for cell.
    ASSERT_EQ(Tool({"import-raster", project_, "Valley", "Upstream", PathOf("saved.tif")}).exitCode, 0);
    EXPECT_EQ(Show("Upstream"), Show("Accumulation"));
}

TEST_F(CliRasterTest, RefusesWhatItCannotReadAndKeepsTheProject) {
    // The project's bytes are kept, so the check after the loop can show that no refusal wrote to
    // the file.
    const std::string before = Read("terrain.zud");
    struct Case {
        Lines arguments;
        int exitCode;
        const char* message;
    };
    // Exit code 2 marks bad arguments, such as a non-numeric band or an unknown format. Code 1
    // marks failures found in a file, a band, the precision, a run or the target folder.
    const Case cases[] = {
        {{"import-raster", project_, "Valley", "Elevation", Write("notes.txt", "no raster\n")}, 1,
         "cannot be read as a raster"},
        {{"import-raster", project_, "Valley", "Elevation", dem_, "--band", "3"}, 1, "has 1 band; band 3 does not exist"},
        {{"import-raster", project_, "Valley", "Elevation",
          Write("huge.vrt", "<VRTDataset rasterXSize=\"70000\" rasterYSize=\"70000\">"
                            "<VRTRasterBand dataType=\"Byte\" band=\"1\"/></VRTDataset>\n")},
         1, "a value of byte precision holds at most 2147483647"},
        {{"import-raster", project_, "Valley", "Elevation", dem_, "--precision", "byte"}, 1,
         "byte precision cannot hold"},
        {{"import-raster", project_, "Valley", "Elevation", dem_, "--band", "none"}, 2, "--band expects a number"},
        {{"import-raster", project_, "Valley", "Nothing", dem_}, 1, "Nothing"},
        {{"export-raster", project_, "Valley", "Accumulation", PathOf("a.tif"), "--format", "PNG"}, 2,
         "GTiff or AAIGrid"},
        {{"export-raster", project_, "Valley", "Accumulation", PathOf("a.tif"), "--run", "Missing"}, 1,
         "no run is named"},
        {{"export-raster", project_, "Valley", "Accumulation", PathOf("no/folder/a.tif")}, 1, "Cannot write"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[0] + " " + test.arguments.back());
        // Merged folds standard error into the output, so the refusal message can be searched
        // there.
        const ToolRun run = Tool(test.arguments, ToolErrors::Merged);
        EXPECT_EQ(run.exitCode, test.exitCode) << run.output;
        EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
    }
    EXPECT_EQ(Read("terrain.zud"), before);
}

}  // namespace
}  // namespace dorirav::testing
