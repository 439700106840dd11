// Runs the command-line tool's run commands end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "fake_host.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav::testing {
namespace {



// Initialisation sets Level to 1 and Main adds Rate to it each step while counting steps in
// _Steps. With Rate 2, one step leaves Level at 1 + 2 = 3.
const char* const kTank =
    "function Initialisation() {\n  Level = 1;\n  return 0;\n}\n"
    "function Main() {\n  Level = Level + Rate;\n  _Steps = _Steps + 1;\n  return 0;\n}\n";

class CliRunTest : public CliFixture {
protected:
    // Output only, split into lines.
    static Lines Output(const Lines& arguments) { return Tool(arguments).OutputLines(); }

    // A saved project with tanks T1, T2... whose model adds their Rate to
    // their Level, saving Level at every step; a temporal Rate of T1 holds
    // `rates` daily from 1/1/2000, otherwise Rate is 2.
    std::string MakeTankProject(const std::vector<double>& rates = {}, int tanks = 1) {
        // The project is built through TOMEManager with a FakeHost rather than the tool, then
        // saved and closed so the tool opens it fresh.
        const std::string path = PathOf("tanks.zud");
        FakeHost host;
        TOMEManager manager(host);
        EXPECT_EQ(manager.NewProject(path), 0);
        auto* tank = new TOMEClass();
        tank->SetName("Tank");
        manager.AddClass(tank);
        // Rate is added first and Level second; the indices below rely on this order: instance 0
        // is Rate, and DataTemplates item 1 is Level.
        for (const auto& [name, dataType] :
             {std::pair{"Rate", datatype::Input}, std::pair{"Level", datatype::Output}}) {
            auto* dataTemp = new TOMEDataTemp();
            dataTemp->SetClass(tank);
            dataTemp->SetName(name);
            dataTemp->SetDisplayName(name);
            dataTemp->SetDataType(dataType);
            manager.AddDataTemp(dataTemp);
        }
        auto* model = new TOMEModel();
        model->SetClass(tank);
        model->SetName("Fill");
        model->SetFormula(kTank);
        manager.AddModel(model);
        TOMEDObject* object = nullptr;
        // number counts down while the names count up, so tanks = 3 adds T1, T2, T3 in that order.
        for (int number = tanks; number >= 1; --number) {
            object = new TOMEDObject();
            object->SetClass(tank);
            object->SetName("T" + std::to_string(tanks - number + 1));
            manager.AddDObject(object);
            object->SetParent(manager.GetGlobalObject());
            object->SetModel(model);
            // Every tank's Rate starts as the scalar 2.
            object->DataInstances.ItemAt(0)->Value->SetScalar(2);
        }
        // The temporal series goes to the object at DObjects index 1, which the tests read as T1.
        TOMEValue& rate = *manager.GetFileAccess().DObjects.ItemAt(1)->DataInstances.ItemAt(0)->Value;
        if (!rates.empty()) {
            // Rate becomes a rates.size() x 1 matrix of daily steps. SetElement is 1-based, so
            // rates[0] lands in row 1.
            rate.MakeMatrix();
            EXPECT_TRUE(rate.Resize(static_cast<int>(rates.size()), 1));
            rate.MakeTemporal();
            rate.Temporal()->SetStartDate(36526);  // 1/1/2000
            rate.Temporal()->SetStepLength(1);
            for (std::size_t i = 0; i < rates.size(); ++i) rate.SetElement(static_cast<int>(i) + 1, 1, rates[i]);
        }
        // Level is saved at every time step; this is what fills the runs listing and the CSV
        // exports.
        auto* save = new TOMESaveValue();
        save->SetDataTemp(tank->DataTemplates.ItemAt(1));
        save->SetSaveWhen(savewhen::EachTimeStep);
        EXPECT_TRUE(manager.AddSaveValue(save));
        EXPECT_EQ(manager.SaveProject(), 0);
        manager.CloseProject();
        return path;
    }

};

// In run-file, an input that is never set reads as 0, so Level stays at 1 while _Steps counts 1
// step by default and 4 steps with --steps 4. --precision changes only the type that unset input
// gets.
TEST_F(CliRunTest, RunFilePrintsEveryTemplatesFinalValue) {
    const std::string model = Write("tank.vd", kTank);
    struct Case {
        Lines options;
        Lines expected;
    };
    const Case cases[] = {
        {{},
         {"Level = DOUBLE SCALAR 0 1 1 1.00000", "Rate = BYTE SCALAR 0 1 1 0", "_Steps = DOUBLE SCALAR 0 1 1 1.00000"}},
        {{"--steps", "4", "--precision", "integer"},
         {"Level = DOUBLE SCALAR 0 1 1 1.00000", "Rate = INTEGER SCALAR 0 1 1 0",
          "_Steps = DOUBLE SCALAR 0 1 1 4.00000"}},
        {{"--steps", "4", "--executor", "interpret"},
         {"Level = DOUBLE SCALAR 0 1 1 1.00000", "Rate = BYTE SCALAR 0 1 1 0", "_Steps = DOUBLE SCALAR 0 1 1 4.00000"}},
        {{"--steps", "4", "--executor", "native"},
         {"Level = DOUBLE SCALAR 0 1 1 1.00000", "Rate = BYTE SCALAR 0 1 1 0", "_Steps = DOUBLE SCALAR 0 1 1 4.00000"}},
    };
    for (const Case& c : cases) {
        // Each case's options are added after the model path.
        Lines arguments = {"run-file", model};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.OutputLines(), c.expected);
    }
}

TEST_F(CliRunTest, RunFileFailsOnBadInputAndModelErrors) {
    const std::string model = Write("tank.vd", kTank);
    const ToolRun broken =
        Tool({"run-file", Write("broken.vd", "function Main() {\n  X = ;\n  return 0;\n}\n")}, ToolErrors::Merged);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.OutputLines().front(), "Error at line 2: Syntax error");
    // Zero is never set, so it reads as 0 and the division fails at run time.
    EXPECT_EQ(Tool({"run-file", Write("zero.vd", "function Main() {\n  X = 1 / Zero;\n  return 0;\n}\n")}).exitCode, 1);
    EXPECT_EQ(Tool({"run-file", PathOf("missing.vd")}).exitCode, 1);
    // Bad options (zero steps, an unknown step or executor name, or the impossible date 31/2/2000)
    // exit with 2. Model and file errors exit with 1.
    EXPECT_EQ(Tool({"run-file", model, "--steps", "0"}).exitCode, 2);
    EXPECT_EQ(Tool({"run-file", model, "--step", "weekly"}).exitCode, 2);
    EXPECT_EQ(Tool({"run-file", model, "--executor", "jit"}).exitCode, 2);
    EXPECT_EQ(Tool({"run-file", model, "--start", "31/2/2000"}).exitCode, 2);
}

bool HasLine(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasLineContaining(const Lines& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// With no terminal and no --yes, as in a script: the error is told on
// standard error, nothing is asked, and the values are printed as the run
// left them.
TEST_F(CliRunTest, RunFileOnAFailingModelTellsTheErrorAndPrintsTheValues) {
    // Count rises 1, 2, 3. At step 3 the divisor 3 - Count is zero, so the run stops early and
    // leaves Count at 3. X keeps 1 / (3 - 2) = 1 from step 2.
    const std::string model =
        Write("count.vd", "function Main() {\n  Count = Count + 1;\n  X = 1 / (3 - Count);\n  return 0;\n}\n");
    const ToolRun run = Tool({"run-file", model, "--steps", "5", "--precision", "double"}, ToolErrors::Merged);
    EXPECT_EQ(run.exitCode, 1);
    const Lines lines = run.OutputLines();
    EXPECT_TRUE(HasLineContaining(lines, "Cannot divide by zero")) << run.output;
    // run-file names both the model and its domain object "Model".
    EXPECT_TRUE(HasLineContaining(lines, "at line 3 of model \"Model\" in domain object \"Model\".")) << run.output;
    EXPECT_FALSE(HasLineContaining(lines, "Do you want to edit")) << run.output;
    EXPECT_FALSE(HasLineContaining(lines, "no terminal")) << run.output;
    EXPECT_TRUE(HasLine(lines, "Count = DOUBLE SCALAR 0 1 1 3.00000")) << run.output;
    EXPECT_TRUE(HasLine(lines, "X = DOUBLE SCALAR 0 1 1 1.00000")) << run.output;
}

// Maximise x1 + x2 with x1 + x2 <= 2 and x1 + x2 >= 5: the run goes on, the
// model sees Ok = 0 and the warning names the model and its line.
TEST_F(CliRunTest, RunFileOnAnInfeasibleProgrammeWarnsAndGoesOn) {
    const std::string model = Write("infeasible.vd",
                                    "function Main() {\n"
                                    "  CreateMatrix(objective, 2, 1, DOUBLE, ERASE);\n"
                                    "  objective[1, 1] = 1;\n"
                                    "  objective[2, 1] = 1;\n"
                                    "  CreateMatrix(limits, 4, 2, DOUBLE, ERASE);\n"
                                    "  limits[1, 1] = 1;\n  limits[2, 1] = 1;\n  limits[3, 1] = -1;\n  limits[4, 1] = 2;\n"
                                    "  limits[1, 2] = 1;\n  limits[2, 2] = 1;\n  limits[3, 2] = 1;\n  limits[4, 2] = 5;\n"
                                    "  Ok = SimplexLP(objective, limits, MAXIMISE, Final, Coeffs);\n"
                                    "  Steps = Steps + 1;\n"
                                    "  return 0;\n"
                                    "}\n");
    const ToolRun run = Tool({"run-file", model, "--steps", "2", "--precision", "double"}, ToolErrors::Merged);
    EXPECT_EQ(run.exitCode, 0);
    const Lines lines = run.OutputLines();
    EXPECT_TRUE(HasLineContaining(lines, "SimplexLP problem is infeasible [Line 14 of model Model in object Model]"))
        << run.output;
    EXPECT_TRUE(HasLine(lines, "Ok = BYTE SCALAR 0 1 1 0")) << run.output;
    EXPECT_TRUE(HasLine(lines, "Steps = DOUBLE SCALAR 0 1 1 2.00000")) << run.output;
}

// A run without --save leaves the run library empty. With --save the listing shows one run, its
// object and Level after one step: 1 + 2 = 3.
TEST_F(CliRunTest, RunSavesTheRunLibraryAndRunsListsIt) {
    const std::string path = MakeTankProject();
    ASSERT_EQ(Tool({"compile", path}).exitCode, 0);

    EXPECT_EQ(Tool({"run", path}).exitCode, 0);
    EXPECT_EQ(Output({"runs", path}), Lines{});  // not saved

    EXPECT_EQ(Tool({"run", path, "--save"}).exitCode, 0);
    const ToolRun run = Tool({"runs", path});
    EXPECT_EQ(run.exitCode, 0);
    const Lines runs = run.OutputLines();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].starts_with("#1 New Run (")) << runs[0];
    EXPECT_EQ(runs[1], "  T1");
    EXPECT_EQ(runs[2], "    Level - Run New Run - Step 1 = DOUBLE SCALAR 0 1 1 3.00000");

    // show prints 3, so the run's final value is kept in the project.
    EXPECT_EQ(Output({"show", path, "T1", "Level"}), Lines{"DOUBLE SCALAR 0 1 1 3.00000"});
    EXPECT_EQ(Tool({"run", PathOf("missing.zud")}).exitCode, 1);
}

// The rates 1 to 5 fall on 1/1 to 5/1/2000. From 2/1 to 5/1, three steps add 2, 3 and 4: Level
// goes 3, 6, 10.
TEST_F(CliRunTest, RunCoversThePeriodOfTheTemporalData) {
    const std::string path = MakeTankProject({1, 2, 3, 4, 5});
    ASSERT_EQ(Tool({"compile", path}).exitCode, 0);
    // An impossible date is a usage error (2). A start after the finish is a run failure (1).
    EXPECT_EQ(Tool({"run", path, "--start", "40/1/2000"}).exitCode, 2);
    EXPECT_EQ(Tool({"run", path, "--start", "4/1/2000", "--finish", "2/1/2000"}).exitCode, 1);

    ASSERT_EQ(Tool({"run", path, "--start", "2/1/2000", "--finish", "5/1/2000", "--save"}).exitCode, 0);

    const Lines runs = Output({"runs", path});
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(Lines(runs.begin() + 1, runs.end()),
              (Lines{"  T1", "    Level - Run New Run - Step 1 = DOUBLE SCALAR 0 1 1 3.00000",
                     "    Level - Run New Run - Step 2 = DOUBLE SCALAR 0 1 1 6.00000",
                     "    Level - Run New Run - Step 3 = DOUBLE SCALAR 0 1 1 10.00000"}));
}


TEST_F(CliRunTest, RunTakesTheObjectsTheSavedDataAndTheNameToUse) {
    // Three tanks. Keeping T2 and T3 and then excluding T3 leaves only T2, so the listing has one
    // object.
    const std::string path = MakeTankProject({}, 3);
    ASSERT_EQ(Tool({"compile", path}).exitCode, 0);

    ASSERT_EQ(Tool({"run", path, "--save", "--objects", "T2", "T3", "--exclude", "T3", "--name", "Dry",
                    "--description", "Only the second tank"})
                  .exitCode,
              0);
    Lines runs = Output({"runs", path});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].starts_with("#1 Dry (")) << runs[0];
    EXPECT_EQ(Lines(runs.begin() + 1, runs.end()),
              (Lines{"  T2", "    Level - Run Dry - Step 1 = DOUBLE SCALAR 0 1 1 3.00000"}));

    // The project kept the name and the objects (T1 is left out, so its
    // value is not saved); the saved data is replaced.
    ASSERT_EQ(Tool({"run", path, "--save", "--save-values", "T1:Level=before-start", "T2:Level=each-step"}).exitCode,
              0);
    runs = Output({"runs", path});
    // Six lines: three for the first run and three for the second.
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_TRUE(runs[3].starts_with("#2 Dry (")) << runs[3];
    EXPECT_EQ(Lines(runs.begin() + 4, runs.end()),
              (Lines{"  T2", "    Level - Run Dry - Step 1 = DOUBLE SCALAR 0 1 1 3.00000"}));
    const Lines info = Output({"info", path});
    EXPECT_NE(std::find(info.begin(), info.end(), "save \"Level\", Object \"T1\" - Before start"), info.end());
}

TEST_F(CliRunTest, RunRefusesWrongSetUpAndChangesNothing) {
    const std::string path = MakeTankProject({}, 2);
    ASSERT_EQ(Tool({"compile", path}).exitCode, 0);
    // The file's bytes are compared after every refused run; none may change the project.
    const std::string before = Read("tanks.zud");
    const struct {
        Lines options;
        int exitCode;
    } cases[] = {
        {{"--objects"}, 2},
        {{"--objects", "T9"}, 1},
        {{"--exclude", "T1/T2"}, 1},
        {{"--save-values", "T1"}, 2},
        {{"--save-values", "T1:Level=weekly"}, 2},
        {{"--save-values", "T1:Depth"}, 1},
        {{"--name", ""}, 2},
    };
    for (const auto& c : cases) {
        Lines arguments = {"run", path, "--save"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(Tool(arguments).exitCode, c.exitCode) << c.options.front();
    }
    EXPECT_EQ(Read("tanks.zud"), before);
}

TEST_F(CliRunTest, RunsDeletesARunAndExportsItsValues) {
    // T1 follows the rates 1, 2, 3: Level 1 becomes 2, 4, 7. T2 keeps Rate 2: Level becomes 3, 5,
    // 7.
    const std::string path = MakeTankProject({1, 2, 3}, 2);
    ASSERT_EQ(Tool({"compile", path}).exitCode, 0);
    for (const char* name : {"First", "Second", "Second"})
        ASSERT_EQ(Tool({"run", path, "--save", "--name", name}).exitCode, 0);

    // The export writes one CSV per object and template, named Object-Template.csv, and prints
    // each path.
    ASSERT_EQ(Output({"runs", path, "--export", "First", PathOf("out")}),
              (Lines{PathOf("out/T1-Level.csv"), PathOf("out/T2-Level.csv")}));
    EXPECT_EQ(ReadLines("out/T1-Level.csv"), (Lines{"Step,Value", "1,2.000000", "2,4.000000", "3,7.000000"}));
    EXPECT_EQ(ReadLines("out/T2-Level.csv"), (Lines{"Step,Value", "1,3.000000", "2,5.000000", "3,7.000000"}));

    // Deleting an unknown name fails with 1. Asking to delete and export at once is a usage error
    // (2).
    EXPECT_EQ(Tool({"runs", path, "--export", "Second", PathOf("out")}).exitCode, 1);  // two runs of that name
    EXPECT_EQ(Tool({"runs", path, "--delete", "Third"}).exitCode, 1);
    EXPECT_EQ(Tool({"runs", path, "--delete", "First", "--export", "First"}).exitCode, 2);
    // #2 deletes the first run named Second by number, which makes the remaining Second unique by
    // name. Each deletion prints one line.
    EXPECT_EQ(Output({"runs", path, "--delete", "#2"}).size(), 1u);
    EXPECT_EQ(Output({"runs", path, "--delete", "Second"}).size(), 1u);
    const Lines runs = Output({"runs", path});
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(runs[0].starts_with("#1 First (")) << runs[0];
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const std::string& line) { return line[0] == '#'; }), 1);
}

}  // namespace
}  // namespace dorirav::testing
