/*
 * Tests how the engine loads and runs a compiled model for one domain object. The fixture gives
 * each test a class "Pond" with an input "In" and an output "Out". Each test adds a compiled
 * model, attaches it to objects, calls engine.RunModel for a phase, then checks the object's data,
 * the host's messages and the run clock. Several tests start the run clock, because within a run
 * the loader keeps what it loaded from call to call, while outside a run every call loads afresh.
 */
#include "execution/model_loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"

namespace dorirav::testing {
namespace {

class ModelLoaderTest : public EngineFixture {
protected:
    // The base setup runs before the class and its templates are added, so whatever the fixture
    // prepares is already in place.
    void SetUp() override {
        EngineFixture::SetUp();
        pond = AddClass("Pond");
        in = AddTyped(pond, "In", datatype::Input);
        out = AddTyped(pond, "Out", datatype::Output);
    }

    // Adds a parse library named "Run" and hands it to AddParseLib, keeping only the pointer.
    // Tests pass it to RunModel and count its ParseResults to see which data the saver was given.
    TOMEParseLib* AddRunLib() {
        auto* runLib = new TOMEParseLib();
        runLib->SetName("Run");
        runLib->RunCode = 0;
        manager.AddParseLib(runLib);
        return runLib;
    }

    // Set in SetUp and null until then.
    TOMEClass* pond = nullptr;
    TOMEDataTemp* in = nullptr;
    TOMEDataTemp* out = nullptr;
};

// Both objects share one model. The results show bound data is written per object, 3 * 2 = 6 and 5
// * 2 = 10, while _Calls, which is no template of Pond, reaches 2 on the global object. After each
// call CurrentObject and CurrentModel are back to null.
TEST_F(ModelLoaderTest, BoundDataIsWrittenInPlaceAndGlobalsAreSharedByAllObjects) {
    TOMEModel* model = AddCompiledModel(pond, "Fill", MainOnly("  Out = In * 2;\r\n  _Calls = _Calls + 1;"));
    TOMEDObject* a = AddModelled(pond, "A", model);
    TOMEDObject* b = AddModelled(pond, "B", model);
    SetScalar(a, "In", 3);
    SetScalar(b, "In", 5);

    EXPECT_TRUE(engine.RunModel(phase::Main, *a, nullptr));
    EXPECT_TRUE(engine.RunModel(phase::Main, *b, nullptr));

    EXPECT_EQ(Scalar(a, "Out"), 6);
    EXPECT_EQ(Scalar(b, "Out"), 10);
    EXPECT_EQ(Scalar(manager.GetGlobalObject(), "_Calls"), 2);
    EXPECT_EQ(manager.CurrentObject, nullptr);
    EXPECT_EQ(manager.CurrentModel, nullptr);
    EXPECT_TRUE(host.Messages().empty());
}

// If a private value outlived a call, v or Tally would climb 1, 2, 3 and Out would read 100, 200,
// 300. Every call must instead give 100.
TEST_F(ModelLoaderTest, PrivateValuesStartFreshOnEveryCall) {
    struct Case {
        const char* what;
        const char* body;
        bool unbindTally;
    };
    const Case cases[] = {
        {"local", "  v = v + 1;\r\n  Out = v * 100;", false},
        {"unbound symbol", "  Tally = Tally + 1;\r\n  Out = Tally * 100;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOMEModel* model = AddCompiledModel(pond, std::string("Count ") + c.what, MainOnly(c.body));
        // Clears any template binding of Tally, so that it is held like a local.
        if (c.unbindTally)
            for (TOMESymbol* symbol : model->Symbols)
                if (symbol->Name == "Tally") symbol->SetDataTemplate(nullptr);
        TOMEDObject* object = AddModelled(pond, std::string("Counter ") + c.what, model);
        for (int call = 0; call < 3; ++call) {
            ASSERT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
            EXPECT_EQ(Scalar(object, "Out"), 100);
        }
    }
}

// Out = v reads v before the comparison assigns it. A v that kept the byte 1 from the last call
// would give a byte 1, not a double 0.
TEST_F(ModelLoaderTest, PrivateValuesStartFreshOnEveryCallWithinARun) {
    // Within a run the loader keeps a model's private values from call to
    // call; a local that a comparison left a byte must come back a double 0.
    TOMEModel* model = AddCompiledModel(pond, "Compare", MainOnly("  Out = v;\r\n  v = 1 > 0;"));
    TOMEDObject* object = AddModelled(pond, "Comparer", model);
    manager.GetRunClock().SetRunning(true);
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
        EXPECT_EQ(DataOf(object, "Out")->Value->Precision(), VP_DOUBLE);
        EXPECT_EQ(Scalar(object, "Out"), 0);
    }
    // Stops the clock so the test ends outside a run.
    manager.GetRunClock().SetRunning(false);
}

// Each row changes the model between two calls of one run; the second call must use the changed
// model. Recompiled to In * 3 gives 9. Relisting the symbols keeps 6. Binding Out to Level moves
// the 6 into Level. Unbinding Out, or deleting every symbol, leaves Out private, so both stay 0.
TEST_F(ModelLoaderTest, WithinARunEveryCallTakesTheModelAsItIsThen) {
    TOMEDataTemp* level = AddTyped(pond, "Level", datatype::Output);
    // The symbols made afresh, last first, with their bindings.
    const auto relistSymbols = [this](TOMEModel& model) {
        std::vector<std::pair<std::string, TOMEDataTemp*>> symbols;
        for (const TOMESymbol* symbol : model.Symbols) symbols.emplace_back(symbol->Name, symbol->DataTemplate);
        manager.DeleteModelSymbols(&model);
        for (auto entry = symbols.rbegin(); entry != symbols.rend(); ++entry) {
            auto* symbol = new TOMESymbol();
            symbol->SetModel(&model);
            symbol->SetClass(model.Class);
            symbol->SetName(entry->first);
            symbol->SetDataTemplate(entry->second);
            manager.AddSymbol(symbol);
        }
    };
    const auto bindOut = [](TOMEModel& model, TOMEDataTemp* dataTemp) {
        for (TOMESymbol* symbol : model.Symbols)
            if (symbol->Name == "Out") symbol->SetDataTemplate(dataTemp);
    };
    const struct {
        const char* change;
        std::function<void(TOMEModel&)> apply;
        double out;
        double level;
    } cases[] = {
        {"recompiled",
         [this](TOMEModel& model) {
             model.SetFormula(MainOnly("  Out = In * 3;"));
             Compile(model);
         },
         9, 0},
        {"symbols listed afresh in another order", relistSymbols, 6, 0},
        {"symbol bound to another template", [&](TOMEModel& model) { bindOut(model, level); }, 0, 6},
        {"symbol unbound", [&](TOMEModel& model) { bindOut(model, nullptr); }, 0, 0},
        {"symbols deleted", [this](TOMEModel& model) { manager.DeleteModelSymbols(&model); }, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.change);
        TOMEModel* model = AddCompiledModel(pond, std::string("Double ") + row.change, MainOnly("  Out = In * 2;"));
        TOMEDObject* object = AddModelled(pond, std::string("A ") + row.change, model);
        SetScalar(object, "In", 3);
        manager.GetRunClock().SetRunning(true);
        ASSERT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
        ASSERT_EQ(Scalar(object, "Out"), 6);
        // Clears Out so that the second call's write is seen rather than the first call's 6.
        SetScalar(object, "Out", 0);

        // Compiling is refused while the clock runs, so the change is made
        // with the clock stopped between two calls of the same run.
        manager.GetRunClock().SetRunning(false);
        row.apply(*model);
        manager.GetRunClock().SetRunning(true);
        EXPECT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
        manager.GetRunClock().SetRunning(false);
        EXPECT_EQ(Scalar(object, "Out"), row.out);
        EXPECT_EQ(Scalar(object, "Level"), row.level);
        EXPECT_TRUE(host.Messages().empty());
    }
}

// Both templates are saved each time step. In Main only Out reaches the saver, so there is one
// result. In Initialisation the count grows by two more, for In and Out.
TEST_F(ModelLoaderTest, InputsAreHandedToTheSaverOutsideTheMainPhaseOnly) {
    TOMEModel* model = AddCompiledModel(
        pond, "Copy",
        "function Initialisation() {\r\n  Out = In;\r\n  return 0;\r\n}\r\n" + MainOnly("  Out = In;"));
    TOMEDObject* object = AddModelled(pond, "A", model);
    SaveTemplate(in, savewhen::EachTimeStep);
    SaveTemplate(out, savewhen::EachTimeStep);
    TOMEParseLib* runLib = AddRunLib();
    object->SetLastRunID(1);

    ASSERT_TRUE(engine.RunModel(phase::Main, *object, runLib));
    ASSERT_EQ(runLib->ParseResults.Count(), 1);
    EXPECT_EQ(runLib->ParseResults.ItemAt(0)->ParentData, DataOf(object, "Out"));

    ASSERT_TRUE(engine.RunModel(phase::Initialisation, *object, runLib));
    EXPECT_EQ(runLib->ParseResults.Count(), 3);
}

// The model has no Finalisation function, so the call succeeds without running anything. Out stays
// 0, nothing is saved and no message is shown.
TEST_F(ModelLoaderTest, MissingEntryIsSkippedSilently) {
    TOMEModel* model = AddCompiledModel(pond, "Plain", MainOnly("  Out = 7;"));
    TOMEDObject* object = AddModelled(pond, "A", model);
    SaveTemplate(out, savewhen::AfterFinish);
    TOMEParseLib* runLib = AddRunLib();
    object->SetLastRunID(kFinalisationKey);

    EXPECT_TRUE(engine.RunModel(phase::Finalisation, *object, runLib));
    EXPECT_EQ(Scalar(object, "Out"), 0);
    EXPECT_EQ(runLib->ParseResults.Count(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(ModelLoaderTest, ErrorInModelCodeAsksToEditTheModelAtItsLine) {
    TOMEModel* model = AddCompiledModel(pond, "Fill", MainOnly("  Out = 1;\r\n  Out = In / Zero;"));
    TOMEDObject* object = AddModelled(pond, "A", model);
    std::vector<std::pair<TOMEModel*, int>> edits;
    RunWindowHooks hooks;
    hooks.editModel = [&edits](TOMEModel& edited, int line) { edits.emplace_back(&edited, line); };
    engine.SetHooks(hooks);
    host.QueueAnswer(MessageAnswer::Yes);

    EXPECT_FALSE(engine.RunModel(phase::Main, *object, nullptr));

    ASSERT_EQ(host.Messages().size(), 1u);
    const std::string text = host.Messages().front();
    EXPECT_EQ(text.rfind("An error occurred:\nException: Cannot divide by zero", 0), 0u) << text;
    const std::string tail = " at line 3 of model \"Fill\" in domain object \"A\".  Do you want to edit this model?";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(edits, (std::vector<std::pair<TOMEModel*, int>>{{model, 3}}));
    EXPECT_TRUE(manager.GetRunClock().RunFailed);
    EXPECT_EQ(Scalar(object, "Out"), 1);
}

// With no editModel hook the message is an error with only an Ok button, and its text ends without
// the question.
TEST_F(ModelLoaderTest, ErrorInModelCodeWithoutAnEditorIsToldNotAsked) {
    TOMEModel* model = AddCompiledModel(pond, "Fill", MainOnly("  Out = 1;\r\n  Out = In / Zero;"));
    TOMEDObject* object = AddModelled(pond, "A", model);
    engine.SetHooks(RunWindowHooks{});

    EXPECT_FALSE(engine.RunModel(phase::Main, *object, nullptr));

    std::vector<HostCall> messages;
    for (const HostCall& call : host.Calls())
        if (call.what == "message") messages.push_back(call);
    ASSERT_EQ(messages.size(), 1u);
    const HostCall& call = messages.front();
    EXPECT_EQ(call.kind, MessageKind::Error);
    EXPECT_EQ(call.buttons, MessageButtons::Ok);
    EXPECT_EQ(call.text.rfind("An error occurred:\nException: Cannot divide by zero", 0), 0u) << call.text;
    const std::string tail = " at line 3 of model \"Fill\" in domain object \"A\".";
    EXPECT_EQ(call.text.substr(call.text.size() - tail.size()), tail);
    EXPECT_TRUE(manager.GetRunClock().RunFailed);
    EXPECT_EQ(Scalar(object, "Out"), 1);
}

// Renaming the first parse symbol makes its routine impossible to find. RunModel still returns
// true and the model never runs, so Out stays 0. Within one run the two calls give one message;
// the call after the clock stops reports it again.
TEST_F(ModelLoaderTest, UnknownLibraryRoutineSkipsTheModelAndIsReportedOncePerRun) {
    TOMEModel* model = AddCompiledModel(pond, "Fill", MainOnly("  Out = 9;"));
    model->ParseSymbols.ItemAt(0)->Name = "##fnNoSuch";
    TOMEDObject* object = AddModelled(pond, "A", model);

    const std::string message =
        "Could not find function \"##fnNoSuch\" - try recompiling the model or upgrading your version of VOZE.";
    TOMETemporalManager& clock = manager.GetRunClock();
    clock.SetRunning(true);
    EXPECT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
    EXPECT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
    EXPECT_EQ(host.Messages(), std::vector<std::string>{message});

    clock.SetRunning(false);  // outside a run every call loads afresh
    EXPECT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
    EXPECT_EQ(host.Messages(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(Scalar(object, "Out"), 0);
}

// Cutting the image to 8 bytes leaves it shorter than its slot table. RunModel still returns true
// but shows "Program too big".
TEST_F(ModelLoaderTest, ImageShorterThanItsSlotTableIsRefused) {
    TOMEModel* model = AddCompiledModel(pond, "Fill", MainOnly("  Out = 9;"));
    model->CompiledCode.resize(8);
    TOMEDObject* object = AddModelled(pond, "A", model);

    EXPECT_TRUE(engine.RunModel(phase::Main, *object, nullptr));
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Program too big"});
}

// Only a string that ends in 0x01 0x05 with at least one byte before them passes. The two bytes
// alone, or the two in the other order, do not.
TEST(CurrentCodeMark, RequiresTheTwoClosingBytesAfterAtLeastOneOther) {
    EXPECT_TRUE(IsCurrentCode(std::string("\x90\x01\x05", 3)));
    EXPECT_FALSE(IsCurrentCode(std::string("\x01\x05", 2)));
    EXPECT_FALSE(IsCurrentCode(std::string("\x90\x05\x01", 3)));
}

}  // namespace
}  // namespace dorirav::testing
