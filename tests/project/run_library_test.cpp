// Grouping a run's saved values by object, finding runs by name or number,
// and writing a run's values as spreadsheet files.
#include "project/run_library.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "model/calendar.h"
#include "model/temporal.h"
#include "project_fixture.h"

namespace dorirav::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives every test a new project with class Tank, templates Level and Grid, and objects T1 then
// T2. Grouping and export follow this object order.
class RunLibraryTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_EQ(manager.NewProject(PathOf("Runs.zud")), 0);
        tank = AddClass("Tank");
        AddTemplate(tank, "Level");
        AddTemplate(tank, "Grid");
        first = AddObject(tank, "T1");
        second = AddObject(tank, "T2");
    }

    // Creates a named run and hands it to the manager, which adds it to the run library.
    TOMEParseLib* AddRun(const std::string& name) {
        auto* run = new TOMEParseLib();
        run->SetName(name);
        manager.AddParseLib(run);
        return run;
    }
    // Records a value saved by run at the given step for the given data. The value gets the saved
    // result as its parent before the manager takes it. Step -1 is used below for values saved
    // after the finish.
    TOMEParseRes* Save(TOMEParseLib* run, TOMEDataInst* data, int step, std::unique_ptr<TOMEValue> value) {
        auto* saved = new TOMEParseRes();
        saved->SetRun(run);
        saved->SetRunStep(step);
        saved->SetParentData(data);
        manager.AddParseRes(saved);
        value->SetParent(saved);
        manager.AddValue(value.release());
        return saved;
    }
    static std::unique_ptr<TOMEValue> Scalar(double number) {
        auto value = std::make_unique<TOMEValue>(1, VP_DOUBLE, VF_SCALAR, 1);
        value->SetScalar(number);
        return value;
    }
    // Sets element (x, y) to 10x + y, so a 2 × 2 matrix holds 11 and 12 in column 1 and 21 and 22
    // in column 2.
    static std::unique_ptr<TOMEValue> Matrix(int width, int height, ValuePrecType precision = VP_DOUBLE) {
        auto value = std::make_unique<TOMEValue>(width, precision, VF_MATRIX, height);
        for (int x = 1; x <= width; ++x)
            for (int y = 1; y <= height; ++y) value->SetElement(x, y, 10 * x + y);
        return value;
    }
    std::string ReadExport(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TOMEClass* tank = nullptr;
    TOMEDObject* first = nullptr;
    TOMEDObject* second = nullptr;
};

TEST_F(RunLibraryTest, GroupsByObjectInProjectOrderAndKeepsDeletedDataApart) {
    TOMEParseLib* run = AddRun("Run A");
    TOMEParseLib* other = AddRun("Run B");
    // T2's value is saved before T1's so the test can show that groups follow project order, not
    // save order.
    TOMEParseRes* secondLevel = Save(run, DataOf(second, "Level"), 1, Scalar(1));
    TOMEParseRes* firstLevel = Save(run, DataOf(first, "Level"), 1, Scalar(2));
    // Belongs to another run, so it must not appear in any group of run.
    Save(other, DataOf(first, "Level"), 1, Scalar(3));
    TOMEParseRes* firstGrid = Save(run, DataOf(first, "Grid"), 2, Scalar(4));

    std::vector<SavedValueGroup> groups = GroupSavedValues(*run);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].object, first);
    EXPECT_THAT(groups[0].values, ElementsAre(firstLevel, firstGrid));
    EXPECT_EQ(groups[1].object, second);
    EXPECT_THAT(groups[1].values, ElementsAre(secondLevel));

    // Once Grid's data is deleted, its saved value no longer has an object. It moves to a trailing
    // group whose object is null, after T2's group.
    manager.DeleteDataInst(DataOf(first, "Grid"));
    groups = GroupSavedValues(*run);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_THAT(groups[0].values, ElementsAre(firstLevel));
    EXPECT_EQ(groups[2].object, nullptr);
    EXPECT_THAT(groups[2].values, ElementsAre(firstGrid));

    EXPECT_TRUE(GroupSavedValues(*AddRun("Empty")).empty());
}

TEST_F(RunLibraryTest, FindsRunsByNameOrNumber) {
    TOMEParseLib* a = AddRun("Dry year");
    TOMEParseLib* b = AddRun("New Run");
    // The two runs share a name, so this name cannot find a run. Numbers count from 1 in library
    // order, which makes them #2 and #3.
    TOMEParseLib* c = AddRun("New Run");
    const TOMEProjectData& project = manager.GetFileAccess();
    EXPECT_EQ(&FindRun(project, "Dry year"), a);
    EXPECT_EQ(&FindRun(project, "#2"), b);
    EXPECT_EQ(&FindRun(project, "#3"), c);

    const struct {
        const char* name;
        const char* problem;
    } refused[] = {
        {"Wet year", "no run is named \"Wet year\""},
        {"New Run", "2 runs are named \"New Run\"; name one by its number: #2, #3"},
        {"#0", "no run #0"},
        {"#4", "no run #4 (the library holds 3 runs)"},
        {"#x", "no run #x"},
    };
    for (const auto& c : refused) {
        try {
            FindRun(project, c.name);
            ADD_FAILURE() << c.name << " was found";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.problem)) << c.name;
        }
    }
}

TEST_F(RunLibraryTest, ExportWritesOneFilePerObjectAndTemplate) {
    TOMEParseLib* run = AddRun("Run");
    // A scalar every step, a temporal series, a matrix after the finish.
    Save(run, DataOf(first, "Level"), 1, Scalar(1.5));
    Save(run, DataOf(first, "Level"), 2, Scalar(2.25));
    // Three single-precision values, 0.5, 1 and 1.5. With the monthly step and January 2001 start
    // set below, they export as Jan to Mar 2001.
    auto series = std::make_unique<TOMEValue>(3, VP_SINGLE, VF_MATRIX | VF_TEMPORAL, 1);
    for (int x = 1; x <= 3; ++x) series->SetElement(x, 1, x / 2.0);
    TOMEParseRes* temporal = Save(run, DataOf(second, "Level"), -1, std::move(series));
    temporal->Value->MakeTemporal();
    temporal->Value->Temporal()->SetStartDate(*EncodeDate(2001, 1, 1));
    temporal->Value->Temporal()->SetStepLength(kMonthlyStep);
    Save(run, DataOf(second, "Grid"), -1, Matrix(2, 2, VP_INTEGER));

    const std::vector<std::string> files = ExportRunValues(*run, PathOf(""));
    // Scalars saved at steps get a Step column, the temporal series a Date column, and the matrix
    // a Row header followed by its column numbers. Integer-precision elements are written without
    // decimals.
    EXPECT_THAT(files, ElementsAre("T1-Level.csv", "T2-Level.csv", "T2-Grid.csv"));
    EXPECT_EQ(ReadExport("T1-Level.csv"), "Step,Value\n1,1.500000\n2,2.250000\n");
    EXPECT_EQ(ReadExport("T2-Level.csv"), "Date,Value\nJan 2001,0.500000\nFeb 2001,1.000000\nMar 2001,1.500000\n");
    EXPECT_EQ(ReadExport("T2-Grid.csv"), "Row,1,2\n1,11,21\n2,12,22\n");
}

TEST_F(RunLibraryTest, ExportNamesStayInsideTheFolderAndApart) {
    // In the first name, the leading dot and the slash each become an underscore, so the file
    // cannot leave the export folder.
    EXPECT_EQ(ExportFileName("../Up", "a/b"), "_._Up-a_b.csv");
    EXPECT_EQ(ExportFileName("Reach", "Flow"), "Reach-Flow.csv");

    TOMEParseLib* run = AddRun("Run");
    // A second object named T1, placed under T2. Its file name gets " #" and its ObjectID so it
    // cannot overwrite T1's file.
    TOMEDObject* twin = AddObject(tank, "T1", second);
    Save(run, DataOf(first, "Level"), 1, Scalar(1));
    Save(run, DataOf(twin, "Level"), 1, Matrix(3, 1));
    Save(run, DataOf(twin, "Level"), 2, Scalar(5));
    const std::vector<std::string> files = ExportRunValues(*run, PathOf(""));
    const std::string twinFile = "T1 #" + std::to_string(twin->ObjectID) + "-Level.csv";
    EXPECT_THAT(files, ElementsAre("T1-Level.csv", twinFile));
    // Values of different shapes share the widest layout.
    EXPECT_EQ(ReadExport(twinFile), "Step,1,2,3\n1,11.000000,21.000000,31.000000\n2,5.000000,,\n");

    // Exporting to a folder that does not exist is reported as a runtime_error.
    EXPECT_THROW(ExportRunValues(*run, PathOf("missing-folder")), std::runtime_error);
}

}  // namespace
}  // namespace dorirav::testing
