// Runs the command-line tool's compile commands end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "fake_host.h"
#include "project/manager.h"

namespace dorirav::testing {
namespace {


using CliCompileTest = CliFixture;

// A model that compiles, with a parameterless Main that assigns Runoff from Rain; the row table
// and the listing test both reuse it.
const char* const kGoodModel = "function Main() {\n  Runoff = Rain * 0.5;\n  return 0;\n}\n";

// Exit code 0 means no compile errors and 1 means the compiler reported one or the file was
// missing. A call with no file at all gives 2, the code these tests see for a malformed command
// line.
TEST_F(CliCompileTest, CompileFilePrintsMessagesAndExitsByTheOutcome) {
    struct Row {
        std::string formula;
        Lines output;
        int exitCode;
    };
    const Row rows[] = {
        {kGoodModel, {"No errors"}, 0},
        {"function Main(p) {\n  return 0;\n}", {"Error at line 3: \"Main\" function cannot have any parameters"}, 1},
        {"function Main() {\n  x = ;\n  return 0;\n}", {"Error at line 2: Syntax error"}, 1},
    };
    for (const Row& row : rows) {
        // Every row overwrites the same model.vd, and Write returns its full path inside the test
        // folder.
        const ToolRun run = Tool({"compile-file", Write("model.vd", row.formula)});
        EXPECT_EQ(run.exitCode, row.exitCode) << row.formula;
        EXPECT_EQ(run.OutputLines(), row.output) << row.formula;
    }
    EXPECT_EQ(Tool({"compile-file", PathOf("missing.vd")}).exitCode, 1);
    EXPECT_EQ(Tool({"compile-file"}).exitCode, 2);
}

TEST_F(CliCompileTest, CompileFileWritesTheListingAndTheSymbolTable) {
    // An empty string stands for the default run. --no-optimise is appended only when the text is
    // not empty, so both settings must give the same first and last listing lines and the same
    // leading symbols.
    for (const char* optimise : {"", "--no-optimise"}) {
        Lines arguments = {"compile-file", Write("model.vd", kGoodModel), "--listing", PathOf("listing.txt"),
                           "--symbols", PathOf("symbols.txt")};
        if (*optimise != '\0') arguments.push_back(optimise);
        ASSERT_EQ(Tool(arguments).exitCode, 0);

        const Lines listing = ReadLines("listing.txt");
        ASSERT_FALSE(listing.empty());
        // Only the first line is checked in full; the last line is checked by its prefix and
        // suffix alone.
        EXPECT_EQ(listing.front(), "Main: push ebp\t0000: $55 ");
        EXPECT_TRUE(listing.back().starts_with("VidaD Compiler V1.5\t")) << listing.back();
        EXPECT_TRUE(listing.back().ends_with("$01 $05 ")) << listing.back();

        const Lines symbols = ReadLines("symbols.txt");
        // A header row comes first, then Runoff and Rain as globals at addresses 4 apart (320 and
        // 324 off edi). The table has more than 80 rows in all, far more than the model's own two
        // names.
        ASSERT_GT(symbols.size(), 80u);
        EXPECT_EQ(symbols[0], "Name\tValue\tInformation\tFunction\tAddress");
        EXPECT_EQ(symbols[1], "Runoff\t\tGlobal\t[global]\t[edi+320]");
        EXPECT_EQ(symbols[2], "Rain\t\tGlobal\t[global]\t[edi+324]");
    }
}

// MakeProject builds the project through the manager API rather than through the tool. It saves
// and closes it, so that afterwards only the file on disk is left for the tool to read.
class CliCompileProjectTest : public CliCompileTest {
protected:
    // A project with a class whose model is not compiled yet.
    std::string MakeProject() {
        FakeHost host;
        TOMEManager manager(host);
        const std::string path = PathOf("basin.zud");
        EXPECT_EQ(manager.NewProject(path), 0);
        auto* basin = new TOMEClass();
        basin->SetName("Basin");
        manager.AddClass(basin);
        // Rain is used by Flow and Spare by no model. Runoff and _Total get no template here, so
        // compiling has to create them.
        for (const char* name : {"Rain", "Spare"}) {
            auto* dataTemp = new TOMEDataTemp();
            dataTemp->SetClass(basin);
            dataTemp->SetName(name);
            manager.AddDataTemp(dataTemp);
        }
        for (const auto& [name, formula] :
             {std::pair{"Flow", "function Main() {\n  Runoff = Rain * 0.5;\n  _Total = _Total + Runoff;\n  return 0;\n}"},
              std::pair{"Broken", "function Main() {\n  Runoff = ;\n  return 0;\n}"}}) {
            auto* model = new TOMEModel();
            model->SetClass(basin);
            model->SetName(name);
            model->SetFormula(formula);
            manager.AddModel(model);
        }
        EXPECT_EQ(manager.SaveProject(), 0);
        manager.CloseProject();
        return path;
    }
};

// The run still compiles, links and saves the other models when one fails, and it exits with 1.
TEST_F(CliCompileProjectTest, CompilesLinksAndSavesEveryModel) {
    const std::string path = MakeProject();
    const ToolRun run = Tool({"compile", path, "--listing", PathOf("all.txt")});
    EXPECT_EQ(run.exitCode, 1);  // one model does not compile
    // The output also names a "Delay Class/Delay model" that MakeProject never added, so the new
    // project evidently starts with it.
    EXPECT_EQ(run.OutputLines(), (Lines{"Delay Class/Delay model: No errors", "Basin/Flow: No errors",
                                          "Basin/Broken: Error at line 2: Syntax error"}));
    Lines headers;
    // The shared listing marks each model with a "== class/model" line, and the broken model gets
    // one too.
    for (const std::string& line : ReadLines("all.txt"))
        if (line.starts_with("== ")) headers.push_back(line);
    EXPECT_EQ(headers, (Lines{"== Delay Class/Delay model", "== Basin/Flow", "== Basin/Broken"}));

    // Reopening the saved file shows what the compile command wrote back.
    FakeHost host;
    TOMEManager manager(host);
    ASSERT_EQ(manager.OpenProject(path), 0);
    const TOMEProjectData& data = manager.GetFileAccess();
    const TOMEClass* basin = nullptr;
    for (const TOMEClass* item : data.Classes)
        if (item->Name == "Basin") basin = item;
    ASSERT_NE(basin, nullptr);

    Lines templates;
    for (const TOMEDataTemp* dataTemp : basin->DataTemplates) templates.push_back(dataTemp->Name);
    // Runoff was added to Basin after the existing templates, the unused Spare was kept, and
    // _Total did not become a Basin template.
    EXPECT_EQ(templates, (Lines{"Rain", "Spare", "Runoff"}));  // created, none deleted

    const TOMEModel* flow = basin->Models.ItemAt(0);
    ASSERT_EQ(flow->Name, "Flow");
    EXPECT_TRUE(flow->IsCompiled());
    ASSERT_EQ(flow->Symbols.Count(), 3);
    for (const TOMESymbol* symbol : flow->Symbols) {
        ASSERT_NE(symbol->DataTemplate, nullptr) << symbol->Name;
        EXPECT_EQ(symbol->DataTemplate->Name, symbol->Name);
        // Each of Flow's three symbols links to a template of its own name. _Total, the one
        // starting with an underscore, links to the global class; Rain and Runoff link to Basin.
        const TOMEClass* expected = symbol->Name == "_Total" ? manager.GetGlobalClass() : basin;
        EXPECT_EQ(symbol->DataTemplate->Class, expected) << symbol->Name;
    }
    // The failing model is left uncompiled.
    EXPECT_FALSE(basin->Models.ItemAt(1)->IsCompiled());
    manager.CloseProject();
}

TEST_F(CliCompileProjectTest, CompilesOnlyTheNamedModel) {
    const std::string path = MakeProject();
    // --model takes "class/model" and limits both the output and the listing to that model; a name
    // that matches no model gives exit code 1.
    const ToolRun run = Tool({"compile", path, "--model", "Basin/Flow", "--listing", PathOf("flow.txt")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.OutputLines(), Lines{"Basin/Flow: No errors"});
    const Lines listing = ReadLines("flow.txt");
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.front(), "Main: push ebp\t0000: $55 ");

    EXPECT_EQ(Tool({"compile", path, "--model", "Basin/Nothing"}).exitCode, 1);
}

}  // namespace
}  // namespace dorirav::testing
