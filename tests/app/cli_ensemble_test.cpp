// dorirav ensemble end to end: members run in parallel give what ordinary
// sequential runs give; failed members are reported without stopping the
// others; emitted commands and --gather make the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "cli_fixture.h"
#include "ensemble_comparison.h"
#include "fake_host.h"
#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav::testing {
namespace {

// Builds the projects the ensemble tests run on: the catchment example and a one-cell project that
// can be made to fail.
class CliEnsemble : public CliFixture {
protected:
    // The catchment example imported and compiled into catchment.zud.
    std::string Catchment() {
        // The example is read from the source tree and must both import and compile, or every
        // later comparison is off.
        const std::string path = PathOf("catchment.zud");
        const std::string example = std::string(DORIRAV_SOURCE_DIR) + "/examples/catchment.dom";
        EXPECT_EQ(Tool({"import", path, example}).exitCode, 0);
        EXPECT_EQ(Tool({"compile", path}).exitCode, 0);
        return path;
    }

    // What `set` and `run --save` make of a copy of the project with the
    // drain rate of Upper set: the elements its run saved.
    Elements Sequential(const std::string& project, const std::string& drainRate, const std::string& name) {
        // Each sequential run works on its own copy, overwritten if present, so the project the
        // ensemble reads is never changed.
        const std::string copy = PathOf(name);
        std::filesystem::copy_file(project, copy, std::filesystem::copy_options::overwrite_existing);
        // The rate is given in the same value text that show prints, as a double scalar.
        EXPECT_EQ(Tool({"set", copy, "Upper", "DrainRate", "DOUBLE SCALAR 0 1 1 " + drainRate}).exitCode, 0);
        EXPECT_EQ(Tool({"run", copy, "--save"}).exitCode, 0);
        return SavedElements(copy);
    }

    // A project whose model divides 1 by Rate, so that a member with a
    // rate of 0 fails.
    std::string Reciprocal() {
        // Cell gets an input Rate and an output Level. Object C sits under the global object and
        // runs Invert, and Level is saved at each time step; the tool then compiles the saved
        // file.
        const std::string path = PathOf("reciprocal.zud");
        FakeHost host;
        TOMEManager manager(host);
        EXPECT_EQ(manager.NewProject(path), 0);
        auto* owner = new TOMEClass();
        owner->SetName("Cell");
        manager.AddClass(owner);
        for (const auto& [name, dataType] :
             {std::pair{"Rate", datatype::Input}, std::pair{"Level", datatype::Output}}) {
            auto* dataTemp = new TOMEDataTemp();
            dataTemp->SetClass(owner);
            dataTemp->SetName(name);
            dataTemp->SetDisplayName(name);
            dataTemp->SetDataType(dataType);
            dataTemp->SetPrecision(VP_DOUBLE);
            manager.AddDataTemp(dataTemp);
        }
        auto* model = new TOMEModel();
        model->SetClass(owner);
        model->SetName("Invert");
        model->SetFormula("function Main() {\n  Level = 1 / Rate;\n  return 0;\n}\n");
        manager.AddModel(model);
        auto* object = new TOMEDObject();
        object->SetClass(owner);
        object->SetName("C");
        manager.AddDObject(object);
        object->SetParent(manager.GetGlobalObject());
        object->SetModel(model);
        auto* save = new TOMESaveValue();
        // ItemAt(1) is Level, the second template added, so Level is the value each run saves.
        save->SetDataTemp(owner->DataTemplates.ItemAt(1));
        save->SetSaveWhen(savewhen::EachTimeStep);
        EXPECT_TRUE(manager.AddSaveValue(save));
        EXPECT_EQ(manager.SaveProject(), 0);
        manager.CloseProject();
        EXPECT_EQ(Tool({"compile", path}).exitCode, 0);
        return path;
    }
};

TEST_F(CliEnsemble, ParallelMembersEqualSequentialRunsMemberByMember) {
    const std::string project = Catchment();
    const std::vector<std::string> rates{"0.02", "0.05", "0.09"};
    // Three members come from a comma list and run two at a time. Members are numbered from 1 in
    // the order of the list.
    const ToolRun ensemble = Tool({"ensemble", project, "--set", "Upper/DrainRate=0.02,0.05,0.09", "--out",
                                   PathOf("out/flows.csv"), "--jobs", "2"},
                                  ToolErrors::Merged);
    ASSERT_EQ(ensemble.exitCode, 0) << ensemble.output;

    const EnsembleResults results = ReadEnsembleResults(PathOf("out/flows.csv"));
    ASSERT_EQ(results.members.size(), rates.size());
    for (std::size_t k = 0; k < rates.size(); ++k) {
        const EnsembleMember& member = results.members.at(static_cast<int>(k + 1));
        EXPECT_EQ(member.parameters, (std::vector<std::string>{rates[k]}));
        // Each member's saved elements must equal those of a separate set-and-run with the same
        // rate, which shows that running in parallel changes nothing.
        const Elements sequential = Sequential(project, rates[k], "sequential-" + rates[k] + ".zud");
        // 365 steps of three runoffs and the gorge's outflow, and the outlet's temporal year.
        EXPECT_EQ(sequential.size(), 5u * 365u);
        EXPECT_EQ(member.elements, sequential) << "member " << k + 1;
    }
    // The drain rate changes the flows, so the members differ.
    EXPECT_NE(results.members.at(1).elements, results.members.at(3).elements);

    // The summary sits next to --out, with "-summary" added before the extension. It has a header
    // and one line per element: 1 + 5 × 365 = 1826 lines.
    const Lines summary = ReadLines("out/flows-summary.csv");
    ASSERT_EQ(summary.size(), 1 + 5u * 365u);
    EXPECT_EQ(summary.front(), "object,template,step,date,row,column,members,mean,min,max,p5,p50,p95");
    // The outlet's year was saved once, as a temporal value (step -1) with a date per column.
    EXPECT_EQ(summary[1].rfind("Outlet,Outflow,-1,1/1/2001,1,1,3,", 0), 0u) << summary[1];
    const auto lastRunoff = [](const std::string& line) {
        // Step 365 of Upper's runoff falls on 31/12/2001, with all three members present.
        return line.rfind("Upper,Runoff,365,31/12/2001,1,1,3,", 0) == 0;
    };
    EXPECT_NE(std::find_if(summary.begin(), summary.end(), lastRunoff), summary.end());
}

TEST_F(CliEnsemble, AFailedMemberIsReportedAndTheOthersRun) {
    const std::string project = Reciprocal();
    // --jobs 1 runs the members one at a time. A rate of 0 makes member 2 fail in the division,
    // and members 1 and 3 still run and are gathered.
    const ToolRun ensemble =
        Tool({"ensemble", project, "--set", "C/Rate=4,0,0.5", "--out", PathOf("r.csv"), "--jobs", "1"},
             ToolErrors::Merged);
    // A single failed member is enough to make the ensemble exit with 1.
    EXPECT_EQ(ensemble.exitCode, 1);
    EXPECT_NE(ensemble.output.find("Member 2 failed (exit code 1)"), std::string::npos) << ensemble.output;
    EXPECT_NE(ensemble.output.find("member 2 failed: the run failed"), std::string::npos) << ensemble.output;
    EXPECT_NE(ensemble.output.find("Gathered 2 of 3 members"), std::string::npos) << ensemble.output;
    // Each row holds the member, the set parameter and then the element. 1 / 4 = 0.25 and 1 / 0.5
    // = 2, and member 2 has no row.
    EXPECT_EQ(ReadLines("r.csv"), (Lines{"member,C/Rate,object,template,step,date,row,column,value",
                                         "1,4,C,Level,1,,1,1,0.25", "3,0.5,C,Level,1,,1,1,2"}));
    // Members work in a folder named from the --out file, and the failed member's log is kept
    // there.
    EXPECT_TRUE(std::filesystem::exists(PathOf("r-members/member-2/member.log")));
}

TEST_F(CliEnsemble, EmittedCommandsRunFromAnyFolderAndGatherMakesTheResults) {
    const std::string project = Reciprocal();
    // uniform:1:2 draws three rates from seed 9. --emit-commands prints one command per member
    // instead of running them.
    const ToolRun emitted = Tool({"ensemble", project, "--set", "C/Rate=uniform:1:2", "--members", "3", "--seed",
                                  "9", "--out", PathOf("e.csv"), "--emit-commands"});
    ASSERT_EQ(emitted.exitCode, 0);
    const Lines commands = emitted.OutputLines();
    ASSERT_EQ(commands.size(), 3u);
    for (const std::string& command : commands) {
        // Each command holds the tool's path and an absolute path, so it runs from any folder;
        // system returns 0 only when the command exits with 0.
        EXPECT_EQ(command.rfind(std::string(DORIRAV_CLI_PATH) + " ensemble-member /", 0), 0u) << command;
    }
    // Members 1 and 3 run from another folder; member 2 never runs.
    for (const std::size_t k : {0u, 2u})
        EXPECT_EQ(std::system(("cd / && " + commands[k] + " >/dev/null 2>&1").c_str()), 0) << commands[k];
    // --gather needs only --out to find the plan. It collects what members left, exits 1 when a
    // member left no values, and still writes rows for the others, here members 1 and 3 after the
    // header.
    const ToolRun gathered = Tool({"ensemble", "--gather", "--out", PathOf("e.csv")}, ToolErrors::Merged);
    EXPECT_EQ(gathered.exitCode, 1);
    EXPECT_NE(gathered.output.find("member 2 left no values"), std::string::npos) << gathered.output;
    const Lines results = ReadLines("e.csv");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[1].rfind("1,", 0), 0u);
    EXPECT_EQ(results[2].rfind("3,", 0), 0u);

    // The same seed gives the same commands.
    const ToolRun again = Tool({"ensemble", project, "--set", "C/Rate=uniform:1:2", "--members", "3", "--seed", "9",
                                "--out", PathOf("e.csv"), "--emit-commands"});
    // With the same seed the draws, and so the commands, come out identical.
    EXPECT_EQ(again.OutputLines(), commands);
}

// Bad requests exit 2 for misused arguments and 1 for problems found in the project or on disk.
// Examples are a normal spread of 0, a --time value holding a line break, --out naming the project
// itself, and --out ending in a slash.
TEST_F(CliEnsemble, RefusesBadRequestsBeforeRunningAnything) {
    const std::string project = Reciprocal();
    const struct {
        Lines arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"ensemble", project, "--set", "C/Rate=1,2"}, 2, "--out RESULTS.csv is needed"},
        {{"ensemble", project, "--set", "C/Rate=uniform:1:2", "--out", PathOf("x.csv")}, 2, "--members N is needed"},
        {{"ensemble", project, "--set", "C/Rate=normal:1:0", "--members", "2", "--out", PathOf("x.csv")}, 2,
         "SD must be above 0"},
        {{"ensemble", project, "--set", "C/Rate=1,2", "--members", "0", "--out", PathOf("x.csv")}, 2,
         "--members expects a number of at least 1"},
        {{"ensemble", project, "--set", "C/Missing=1,2", "--out", PathOf("x.csv")}, 1, "object C has no data Missing"},
        {{"ensemble", project, "--set", "D/Rate=1,2", "--out", PathOf("x.csv")}, 1, "no object D"},
        {{"ensemble", project, "--set", "C/Rate=1", "--out", PathOf("x.csv"), "--emit-commands", "--slurm"}, 2,
         "one at a time"},
        {{"ensemble", project, "--set", "C/Rate=1", "--out", PathOf("x.csv"), "--partition", "p"}, 2,
         "go with --slurm"},
        {{"ensemble", project, "--set", "C/Rate=1", "--out", PathOf("x.csv"), "--slurm", "--time", "1\necho"}, 2,
         "--time takes one word"},
        {{"ensemble", "--gather", "--out", PathOf("x.csv")}, 1, "cannot read the ensemble's plan"},
        {{"ensemble", PathOf("missing.zud"), "--set", "C/Rate=1", "--out", PathOf("x.csv")}, 1, "cannot open"},
        {{"ensemble", project, "--set", "C/Rate=1", "--out", project}, 2, "would write over the project"},
        {{"ensemble", project, "--set", "C/Rate=1", "--out", PathOf("folder") + "/"}, 2, "--out names a file"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tool(c.arguments, ToolErrors::Merged);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // No refused case created the members folder that x.csv would use.
    EXPECT_FALSE(std::filesystem::exists(PathOf("x-members")));
    // A folder of that name that an ensemble did not make is left alone.
    std::filesystem::create_directories(PathOf("mine-members"));
    // The file inside is what must survive the refused run.
    Write("mine-members/notes.txt", "keep");
    const ToolRun refused = Tool({"ensemble", project, "--set", "C/Rate=1", "--out", PathOf("mine.csv")},
                                 ToolErrors::Merged);
    // The tool refuses to use a members folder it did not create, and exits 1 before any member
    // runs.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("was not made by an ensemble"), std::string::npos) << refused.output;
    EXPECT_EQ(Read("mine-members/notes.txt"), "keep");
}

}  // namespace
}  // namespace dorirav::testing
