/*
 * Tests CompileModel and its helpers on a small formula. It covers what a successful compile
 * stores in the model, what a failed or abandoned one leaves, and how auto-linking binds symbols
 * to data templates, creating, deleting and moving templates as the hooks direct. CompileHooks
 * carry the interactive callbacks. Batch compiles never reach the auto-link dialog, and neither
 * does a failed interactive one. Status texts and messages are read back from the fixture's host,
 * which SetUp clears after building the project.
 */
#include "project/model_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/symbol_table.h"
#include "project_fixture.h"

namespace dorirav::testing {
namespace {

using Names = std::vector<std::string>;

// scale's p and v are local to it. Main reads Rain, an existing template, and writes Runoff, which
// matches no template, and _Total, which the tests below treat as a global.
const char* const kCatchmentFormula =
    "function scale(p) {\r\n  v = p * 0.5;\r\n  return v;\r\n}\r\n"
    "function Main() {\r\n  Runoff = scale(Rain) + 1;\r\n  _Total = _Total + Runoff;\r\n  return 0;\r\n}\r\n";

class ModelCompilerTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_EQ(manager.NewProject(PathOf("compile.zud")), 0);
        catchment = AddClass("Catchment");
        rain = AddTemplate(catchment, "Rain", datatype::Input);
        unused = AddTemplate(catchment, "Unused");
        model = AddModel(catchment, "Water balance");
        model->SetFormula(kCatchmentFormula);
        // The host is cleared after the project is built, so the host calls seen later come from
        // the compile alone.
        host.Clear();
    }

    static Names SymbolNames(const TOMEModel& item) {
        Names names;
        for (const TOMESymbol* symbol : item.Symbols) names.push_back(symbol->Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    static TOMESymbol* SymbolNamed(const TOMEModel& item, const std::string& name) {
        for (TOMESymbol* symbol : item.Symbols)
            if (symbol->Name == name) return symbol;
        return nullptr;
    }
    // Keeps the status and progress texts in call order and drops all other host calls.
    Names StatusTexts() const {
        Names texts;
        for (const HostCall& call : host.Calls())
            if (call.what == "status" || call.what == "progress") texts.push_back(call.text);
        return texts;
    }

    TOMEClass* catchment = nullptr;
    TOMEDataTemp* rain = nullptr;
    TOMEDataTemp* unused = nullptr;
    TOMEModel* model = nullptr;
};

TEST_F(ModelCompilerTest, SuccessStoresImageSlotsEntriesAndSymbolsForGlobalsOnly) {
    CompileModel(manager, *model, kCompileBatch);

    EXPECT_TRUE(model->IsCompiled());
    EXPECT_EQ(model->CompileState.ErrorTexts, Names{"No errors"});
    EXPECT_TRUE(model->CompileState.ErrorLines.empty());
    EXPECT_GE(model->MainEntry, 0);
    // The formula has only Main, so the initialisation and finalisation entries stay -1.
    EXPECT_EQ(model->InitialisationEntry, -1);
    EXPECT_EQ(model->FinalisationEntry, -1);

    // ParseSymbols is the image's slot table. Its first slot is the built-in assignment, and the
    // formula's names are looked for from slot 80 on, where the local v appears as "v - ##LOCAL".
    const int slotCount = model->ParseSymbols.Count();
    ASSERT_GT(slotCount, 80);
    EXPECT_EQ(model->ParseSymbols.ItemAt(0)->Name, "##fnAssign");
    EXPECT_EQ(model->CompiledCode.substr(model->CompiledCode.size() - 2), "\x01\x05");
    // MainEntry is an offset into the code that follows four bytes per slot, hence the index 4 *
    // slotCount + MainEntry.
    EXPECT_EQ(model->CompiledCode[4 * slotCount + model->MainEntry], '\x55');
    Names slotNames;
    for (int k = 80; k < slotCount; ++k) slotNames.push_back(model->ParseSymbols.ItemAt(k)->Name);
    EXPECT_NE(std::find(slotNames.begin(), slotNames.end(), "v - ##LOCAL"), slotNames.end());

    // The symbols are Rain, Runoff and _Total, as sorted by SymbolNames. scale's p and local v get
    // slots but no symbols, and no symbol is bound to a template after a batch compile.
    EXPECT_EQ(SymbolNames(*model), (Names{"Rain", "Runoff", "_Total"}));
    for (const TOMESymbol* symbol : model->Symbols) {
        EXPECT_EQ(symbol->Class, catchment);
        EXPECT_EQ(symbol->DataTemplate, nullptr) << symbol->Name;
        EXPECT_EQ(symbol->Status, 0);
    }
    EXPECT_EQ(StatusTexts(), (Names{"Compiling...", "Converting to code...", "Linking model to data templates...",
                                    "Done."}));
}

TEST_F(ModelCompilerTest, FailureLeavesNoCodeShowsTheErrorsAndKeepsTheOldSymbols) {
    CompileModel(manager, *model, kCompileBatch);
    const int oldSymbols = model->Symbols.Count();

    model->SetFormula("function Main() {\r\n  x = ;\r\n  return 0;\r\n}\r\n");
    TOMEModel* opened = nullptr;
    CompileHooks hooks;
    hooks.openFormulaView = [&](TOMEModel& item) { opened = &item; };
    hooks.autoLink = [](TOMEModel&, std::vector<AutoLinkItem>&) -> bool {
        ADD_FAILURE() << "no autolinking after a failed compile";
        return false;
    };
    // In interactive mode a failure opens the formula view and must never reach auto-linking.
    CompileModel(manager, *model, kCompileInteractive, hooks);

    EXPECT_FALSE(model->IsCompiled());
    EXPECT_EQ(model->MainEntry, -1);
    EXPECT_EQ(model->CompileState.ErrorTexts, Names{"Error at line 2: Syntax error"});
    EXPECT_EQ(model->CompileState.ErrorLines, std::vector<int>{2});
    ASSERT_EQ(model->CompileState.ErrorColumns.size(), 1u);
    EXPECT_EQ(opened, model);
    // The failed compile keeps the symbols that the previous successful compile stored.
    EXPECT_EQ(model->Symbols.Count(), oldSymbols);
}

TEST_F(ModelCompilerTest, AbandonedParsingIsReportedInAnErrorBox) {
    // An unclosed comment makes the parser give up, which is reported both as error lines and in a
    // message box.
    model->SetFormula("function Main() {\r\n/* never closed\r\n");
    CompileModel(manager, *model, kCompileBatch);
    EXPECT_FALSE(model->IsCompiled());
    EXPECT_FALSE(model->CompileState.ErrorLines.empty());
    EXPECT_EQ(host.Messages(), Names{"Error running parser in Compile"});
}

TEST_F(ModelCompilerTest, RecompilingKeepsTheLinksToDataTemplates) {
    CompileModel(manager, *model, kCompileBatch);
    SymbolNamed(*model, "Rain")->SetDataTemplate(rain);
    const int projectSymbols = manager.GetFileAccess().Symbols.Count();

    CompileModel(manager, *model, kCompileBatch);
    // The second compile reuses the project's symbol entries instead of adding new ones, and keeps
    // Rain's binding.
    EXPECT_EQ(manager.GetFileAccess().Symbols.Count(), projectSymbols);
    EXPECT_EQ(SymbolNamed(*model, "Rain")->DataTemplate, rain);
    EXPECT_EQ(SymbolNamed(*model, "Runoff")->DataTemplate, nullptr);
}

TEST_F(ModelCompilerTest, AutoLinkItemsListSymbolsThenUnreferencedTemplates) {
    CompileModel(manager, *model, kCompileBatch);
    rain->SetDisplayName("Rainfall");
    const std::vector<AutoLinkItem> items = AutoLinkItems(*model);

    struct Expected {
        std::string text;
        bool symbol;
        TOMEDataTemp* dataTemp;
        bool checked;
    };
    // Symbols come first, checked, and are shown by their bound template's display name when they
    // have one; templates that no symbol references follow, unchecked. The global _Total is not
    // listed.
    const std::vector<Expected> expected = {
        {"Runoff", true, nullptr, true},
        {"Rainfall", true, rain, true},
        {"Unused", false, unused, false},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, expected[i].text) << i;
        EXPECT_EQ(items[i].IsSymbol(), expected[i].symbol) << i;
        EXPECT_EQ(items[i].dataTemp, expected[i].dataTemp) << i;
        EXPECT_EQ(items[i].checked, expected[i].checked) << i;
    }
    EXPECT_EQ(AutoLinkSymbolsCaption(*model), "Bold items are symbols in the \"Water balance\" model.");
    EXPECT_EQ(AutoLinkTemplatesCaption(*model),
              "Unbolded items are data templates in the \"Catchment\" class which are not referenced in this model.");
}

TEST_F(ModelCompilerTest, ConfirmedDialogBindsCreatesDeletesAndMovesGlobals) {
    TOMEDObject* object = AddObject(catchment, "Upper");
    // Both templates already give the object two data instances.
    ASSERT_EQ(object->DataInstances.Count(), 2);
    int dialogs = 0;
    CompileHooks hooks;
    hooks.autoLink = [&](TOMEModel&, std::vector<AutoLinkItem>&) {
        ++dialogs;
        return true;  // the unreferenced template stays unchecked
    };
    CompileModel(manager, *model, kCompileInteractive, hooks);
    ASSERT_EQ(dialogs, 1);

    EXPECT_EQ(SymbolNamed(*model, "Rain")->DataTemplate, rain);
    // Runoff had no template, so confirming creates a Local one in the model's class, with the
    // stated default type and description.
    TOMEDataTemp* runoff = SymbolNamed(*model, "Runoff")->DataTemplate;
    ASSERT_NE(runoff, nullptr);
    EXPECT_EQ(runoff->Class, catchment);
    EXPECT_EQ(runoff->DataType, datatype::Local);
    EXPECT_EQ(runoff->DefaultValueType, 1);
    EXPECT_EQ(runoff->Description, "Automatically created by the compiler.");

    Names templates;
    for (const TOMEDataTemp* dataTemp : catchment->DataTemplates) templates.push_back(dataTemp->Name);
    // The unchecked Unused template is deleted from the class, and Runoff is appended after Rain.
    EXPECT_EQ(templates, (Names{"Rain", "Runoff"}));
    // The object lost the deleted template's data and got the new one's.
    EXPECT_EQ(object->DataInstances.Count(), 2);

    TOMEClass* global = manager.GetGlobalClass();
    TOMESymbol* total = SymbolNamed(*model, "_Total");
    ASSERT_NE(total->DataTemplate, nullptr);
    // The global symbol's template, and the symbol itself, move to the global class, with the
    // template typed InputOutput.
    EXPECT_EQ(total->DataTemplate->Class, global);
    EXPECT_EQ(total->Class, global);
    EXPECT_EQ(total->DataTemplate->DataType, datatype::InputOutput);
    EXPECT_EQ(total->DataTemplate->Description, "Global variable");

    // A second model using the same global shares its template.
    TOMEModel* other = AddModel(catchment, "Other");
    other->SetFormula("function Main() {\r\n  _Total = 0;\r\n  return 0;\r\n}\r\n");
    CompileModel(manager, *other, kCompileInteractive, hooks);
    EXPECT_EQ(SymbolNamed(*other, "_Total")->DataTemplate, total->DataTemplate);
    // The global class still holds one template, so compiling the second model bound _Total to the
    // existing template rather than creating another.
    EXPECT_EQ(global->DataTemplates.Count(), 1);
    EXPECT_EQ(dialogs, 2);
}

TEST_F(ModelCompilerTest, CancelledOrBatchCompilesLinkNothing) {
    CompileHooks hooks;
    // Cancelling the dialog links nothing, and with no log lines, showFile is never called.
    hooks.autoLink = [](TOMEModel&, std::vector<AutoLinkItem>&) { return false; };
    hooks.showFile = [](const std::string&) { ADD_FAILURE() << "an empty log is never offered"; };
    CompileModel(manager, *model, kCompileInteractive, hooks);

    hooks.autoLink = [](TOMEModel&, std::vector<AutoLinkItem>&) -> bool {
        ADD_FAILURE() << "batch compiles ask nothing";
        return true;
    };
    // The batch compile skips the dialog entirely, so even a hook that would confirm is not
    // called.
    CompileModel(manager, *model, kCompileBatch, hooks);

    for (const TOMESymbol* symbol : model->Symbols) EXPECT_EQ(symbol->DataTemplate, nullptr) << symbol->Name;
    // After both compiles the class keeps Rain and Unused, and no global template exists.
    EXPECT_EQ(catchment->DataTemplates.Count(), 2);
    EXPECT_EQ(manager.GetGlobalClass()->DataTemplates.Count(), 0);
}

TEST_F(ModelCompilerTest, CheckedTemplateItemsSurviveAndTheCompiledHookSeesTheListing) {
    CompileHooks hooks;
    std::vector<std::string> listing;
    // The compiled hook receives the result, whose listing ends with the compiler banner.
    hooks.compiled = [&](TOMEModel&, const CompileResult& result) { listing = result.listing.TextLines(); };
    hooks.autoLink = [](TOMEModel&, std::vector<AutoLinkItem>& items) {
        for (AutoLinkItem& item : items) item.checked = true;
        return true;
    };
    CompileModel(manager, *model, kCompileInteractive, hooks);
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back(), std::string(kCompilerBanner));
    Names templates;
    for (const TOMEDataTemp* dataTemp : catchment->DataTemplates) templates.push_back(dataTemp->Name);
    // Checking every item keeps Unused, and the new Runoff template comes after the existing ones.
    EXPECT_EQ(templates, (Names{"Rain", "Unused", "Runoff"}));
}

TEST_F(ModelCompilerTest, DelayModelCompilesAndBindsItsTwoSymbols) {
    TOMEClass* delay = manager.GetDelayClass();
    ASSERT_NE(delay, nullptr);
    ASSERT_EQ(delay->Models.Count(), 1);
    TOMEModel* delayModel = delay->Models.ItemAt(0);
    CompileModel(manager, *delayModel, kCompileBatch);
    // Binds each delay-model symbol to the delay class's template of the same name.
    BindSymbolsToTemplates(*delayModel);

    EXPECT_TRUE(delayModel->IsCompiled());
    // Unlike the catchment formula, the delay model has an initialisation entry.
    EXPECT_GE(delayModel->InitialisationEntry, 0);
    ASSERT_EQ(SymbolNames(*delayModel), (Names{"Input", "Output"}));
    for (const char* name : {"Input", "Output"}) {
        const TOMEDataTemp* bound = SymbolNamed(*delayModel, name)->DataTemplate;
        ASSERT_NE(bound, nullptr) << name;
        EXPECT_EQ(bound->Name, name);
        EXPECT_EQ(bound->Class, delay);
    }
}

}  // namespace
}  // namespace dorirav::testing
