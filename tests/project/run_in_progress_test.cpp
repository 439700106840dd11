// What the engine does for the window while a run is in progress: it lets
// the window's events through within a step, and a model cannot be
// recompiled under it.
#include <gmock/gmock.h>

#include <algorithm>

#include "engine_fixture.h"

namespace dorirav::testing {
namespace {

using ::testing::Contains;

class RunInProgressTest : public EngineFixture {
protected:
    // Model body compiled in both tests: each run of it adds one to Level and returns 0.
    static constexpr const char* kFormula = "function Main() {\r\n  Level = Level + 1;\r\n  return 0;\r\n}\r\n";

    // Counts the host calls recorded as "events". Each case calls host.Clear() before running, so
    // the count covers only that case's run.
    int EventCalls() const {
        return static_cast<int>(std::count_if(host.Calls().begin(), host.Calls().end(),
                                              [](const HostCall& call) { return call.what == "events"; }));
    }
};

TEST_F(RunInProgressTest, EventsRunWithinAStepAsOftenAsTheIntervalAsks) {
    TOMEClass* tank = AddClass("Tank");
    AddTyped(tank, "Level", datatype::InputOutput);
    TOMEModel* model = AddCompiledModel(tank, "Fill", kFormula);
    // Forty objects make the two expectations easy to tell apart: at least 3 × 40 = 120 event
    // calls when every model call lets events through, and fewer than 40 when almost none do.
    constexpr int kObjects = 40;
    for (int i = 0; i < kObjects; ++i) AddModelled(tank, "T" + std::to_string(i), model);
    RunEngine& engine = manager.GetRunEngine();

    const struct {
        RunEngine::Duration interval;
        bool everyModel;
    } cases[] = {{RunEngine::Duration::zero(), true}, {RunEngine::Duration::max(), false}};
    for (const auto& c : cases) {
        // The run period is prepared again for each case, and the test treats any returned value
        // as a failure.
        ASSERT_FALSE(PrepareRunPeriod(manager, std::nullopt, std::nullopt).has_value());
        host.Clear();
        engine.SetEventInterval(c.interval);
        EXPECT_TRUE(engine.RunSystem());
        // One step: initialisation, main and finalisation run every model.
        if (c.everyModel)
            EXPECT_GE(EventCalls(), 3 * kObjects);
        else
            EXPECT_LT(EventCalls(), kObjects);
    }
    // The engine belongs to the fixture's manager, so the interval is put back to the default
    // before the test ends.
    engine.SetEventInterval(RunEngine::kDefaultEventInterval);
}

TEST_F(RunInProgressTest, CompilingIsRefusedWhileARunIsInProgressOrPaused) {
    TOMEClass* tank = AddClass("Tank");
    AddTyped(tank, "Level", datatype::InputOutput);
    TOMEModel* model = AddCompiledModel(tank, "Fill", kFormula);
    const std::string code = model->CompiledCode;
    // The compiled code is replaced by a marker, so a refused compile shows as the marker left in
    // place.
    model->SetCompiledCode("stale");
    TOMETemporalManager& clock = manager.GetRunClock();

    for (bool paused : {false, true}) {
        host.Clear();
        clock.SetRunning(true);
        if (paused) clock.SetPaused(true);
        CompileModel(manager, *model, kCompileBatch);
        EXPECT_EQ(model->CompiledCode, "stale");
        EXPECT_THAT(host.Messages(), Contains(kCompileDuringRunRefused));
        // Each case ends with the clock stopped. This also clears the paused case before the final
        // compile.
        clock.SetRunning(false);
    }
    // With no run in progress the same compile goes through and restores the code saved above.
    CompileModel(manager, *model, kCompileBatch);
    EXPECT_EQ(model->CompiledCode, code);
}

}  // namespace
}  // namespace dorirav::testing
