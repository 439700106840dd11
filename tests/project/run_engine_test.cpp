/*
 * Tests of the run engine, built on a fixture whose project has a Node class with In, Out and Done
 * data, a counting and a copying compiled model for it, a model-less Constant class and a compiled
 * delay model. Each test adds objects, links and save templates, then runs the system for a set
 * number of steps. It checks the resulting values, the saved run results in the last run library,
 * the host's messages and the run clock. Observers set on the manager see change notices during a
 * run, so some tests record them or stop or disturb the run from inside them.
 */
#include "project/run_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "model/calendar.h"
#include "model/temporal.h"

#include "engine_fixture.h"

namespace dorirav::testing {
namespace {

// Initialisation sets Out to 1, each main step adds 1 and finalisation sets Done to 1. So after n
// steps Out is 1 + n, and Done is 1 only when finalisation ran.
const std::string kCounter =
    "function Initialisation() {\r\n  Out = 1;\r\n  return 0;\r\n}\r\n"
    "function Main() {\r\n  Out = Out + 1;\r\n  return 0;\r\n}\r\n"
    "function Finalisation() {\r\n  Done = 1;\r\n  return 0;\r\n}\r\n";

class RunEngineTest : public EngineFixture {
protected:
    // The base set-up must run first so the manager exists. The delay model is compiled here so
    // AddDelay can use it. The host is cleared last so that messages from building the project
    // never reach a test's message checks.
    void SetUp() override {
        EngineFixture::SetUp();
        node = AddClass("Node");
        AddTyped(node, "In", datatype::Input);
        out = AddTyped(node, "Out", datatype::Output);
        AddTyped(node, "Done", datatype::Output);
        counter = AddCompiledModel(node, "Counter", kCounter);
        copier = AddCompiledModel(node, "Copier", MainOnly("  Out = In;"));
        constant = AddClass("Constant");
        AddTyped(constant, "Out", datatype::Output);
        CompileDelayModel();
        host.Clear();
    }

    // A run of `steps` main steps without temporal data.
    bool Run(int steps) {
        // With no start or finish and no temporal data, preparing the period must report no
        // problem; the step count is then set by hand, since there is no data to derive it from.
        EXPECT_FALSE(PrepareRunPeriod(manager, std::nullopt, std::nullopt).has_value());
        manager.GetRunClock().StepCount = steps;
        return engine.RunSystem();
    }
    // Run results of a save go into a new parse library, so the last one in the list belongs to
    // the latest run; null when no run saved anything.
    TOMEParseLib* LastRunLib() const {
        const auto& runLibs = manager.GetFileAccess().ParseLibs;
        return runLibs.Empty() ? nullptr : runLibs.ItemAt(runLibs.Count() - 1);
    }
    // Delay objects use the first model of the manager's delay class, which SetUp compiled.
    TOMEDObject* AddDelay(const std::string& name) { return AddModelled(manager.GetDelayClass(), name,
                                                                        manager.GetDelayClass()->Models.ItemAt(0)); }

    TOMEClass* node = nullptr;
    TOMEDataTemp* out = nullptr;
    TOMEModel* counter = nullptr;
    TOMEModel* copier = nullptr;
    TOMEClass* constant = nullptr;  // a class without models
};

// One step gives Out = 1 + 1 = 2, and Done = 1 shows finalisation ran. With no save template
// nothing is written, so no run library is added.
TEST_F(RunEngineTest, WithoutTemporalDataTheRunHasOneMainStep) {
    TOMEDObject* a = AddModelled(node, "A", counter);

    ASSERT_TRUE(Run(1));

    EXPECT_EQ(manager.GetRunClock().StepCount, 1);
    EXPECT_EQ(manager.GetRunClock().CurrentStep, 1);
    EXPECT_EQ(Scalar(a, "Out"), 2);
    EXPECT_EQ(Scalar(a, "Done"), 1);
    EXPECT_TRUE(manager.GetRunClock().IsStopped());
    EXPECT_EQ(a->LastRunID, kFinalisationKey);
    EXPECT_EQ(manager.ReadSettingInteger("Run", "LastID", -1), 0);
    EXPECT_TRUE(manager.GetFileAccess().ParseLibs.Empty());  // nothing to save, no run library entry
}

// Records the changes announced of values.
class NoticeRecorder final : public ProjectObserver {
public:
    // Only notices about values are kept, as (operation, kind, column, row), so runs can be
    // compared notice for notice.
    void ProjectChanged(const ChangeNotice& notice) override {
        if (dynamic_cast<const TOMEValue*>(notice.item) != nullptr)
            valueChanges.emplace_back(notice.operation, notice.kind, notice.column, notice.row);
    }
    void CommitEdits() override {}
    void ModifiedChanged() override {}

    std::vector<std::tuple<int, int, int, int>> valueChanges;
};

// The executor comes from the Executor setting unless one is chosen; a setting of 0 means
// interpreting. Choosing nullopt drops the choice and falls back to the setting.
TEST_F(RunEngineTest, ModelsRunAsThePreferenceSaysUnlessAWayWasChosen) {
    EXPECT_EQ(engine.ExecutorInUse(), DefaultExecutorKind());
    manager.GetSettings().Write(setting::Executor, 0);
    EXPECT_EQ(engine.ExecutorInUse(), ExecutorKind::Interpret);
    engine.ChooseExecutor(ExecutorKind::Native);
    EXPECT_EQ(engine.ExecutorInUse(), ExecutorKind::Native);
    engine.ChooseExecutor(std::nullopt);
    EXPECT_EQ(engine.ExecutorInUse(), ExecutorKind::Interpret);

    // Both ways give the same values and announce the same changes of them.
    TOMEDObject* a = AddModelled(node, "A", counter);
    NoticeRecorder recorder;
    manager.SetObserver(&recorder);
    std::vector<double> outs;
    std::vector<std::vector<std::tuple<int, int, int, int>>> notices;
    // The same object runs under each executor. Initialisation resets Out to 1, so both runs end
    // at 1 + 3 = 4, and each run's notices are recorded from an empty list.
    for (const ExecutorKind kind : {ExecutorKind::Interpret, ExecutorKind::Native}) {
        engine.ChooseExecutor(kind);
        recorder.valueChanges.clear();
        ASSERT_TRUE(Run(3));
        outs.push_back(Scalar(a, "Out"));
        notices.push_back(recorder.valueChanges);
    }
    manager.SetObserver(nullptr);
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_FALSE(notices[0].empty());
    EXPECT_EQ(notices[0], notices[1]);
}

// Records the changes announced of values, as NoticeRecorder does; may also
// make the value `watched` a 3 x 1 matrix, or throw, when it has changed
// `reshapeAt` or `throwAt` times.
class ReshapingRecorder final : public ProjectObserver {
public:
    // A value of 0 for reshapeAt or throwAt means never, since seen_ is raised before it is
    // compared and so is at least 1 then.
    ReshapingRecorder(bool changesProject, TOMEValue* watched, int reshapeAt, int throwAt)
        : changesProject_(changesProject), watched_(watched), reshapeAt_(reshapeAt), throwAt_(throwAt) {}

    void ProjectChanged(const ChangeNotice& notice) override {
        if (dynamic_cast<const TOMEValue*>(notice.item) == nullptr) return;
        valueChanges.emplace_back(notice.operation, notice.kind, notice.column, notice.row);
        // Only notices about the watched value count towards reshaping or throwing; all value
        // notices are still recorded.
        if (notice.item != watched_) return;
        ++seen_;
        if (seen_ == reshapeAt_) watched_->Resize(3, 1);
        if (seen_ == throwAt_) throw std::runtime_error("the view failed");
    }
    void CommitEdits() override {}
    void ModifiedChanged() override {}
    // Tells the engine whether this observer may change project data while it handles a notice.
    bool MayChangeProject() const override { return changesProject_; }

    std::vector<std::tuple<int, int, int, int>> valueChanges;

private:
    bool changesProject_;
    TOMEValue* watched_;
    int reshapeAt_;
    int throwAt_;
    int seen_ = 0;
};

// Stores into data values announce them, and code that handles a notice may
// change any value, or throw: the model must go on with the values as they
// are then, or end as the library ends it.
TEST_F(RunEngineTest, ChangesMadeWhileNoticesAreHandledReachTheModelEitherWay) {
    // Long enough to be run as one stretch of calls done in place.
    std::string repeated;
    // Seven identical stores into Out, each of which announces a change.
    for (int statement = 0; statement < 7; ++statement) repeated += "  Out = In + In;\r\n";
    TOMEModel* repeater = AddCompiledModel(node, "Repeater", MainOnly(repeated + "  Done = Out + In;"));
    // The same stores from a loop, whose calls all run in place.
    TOMEModel* looper = AddCompiledModel(node, "Looper",
                                         MainOnly("  i = 0;\r\n  while (i < 4) {\r\n    Out = In + i;\r\n"
                                                  "    i = i + 1;\r\n  }\r\n  Done = Out + In;"));
    // One way of handling notices, run with each model under both executors.
    struct Case {
        const char* name;
        bool changesProject;
        int reshapeAt;  // 0: never
        int throwAt;    // 0: never
    };
    // The throwing case fails on the third notice of Out, partway through the stores.
    const Case cases[] = {{"a passive observer", false, 0, 0},
                          {"an observer that may change values", true, 0, 0},
                          {"a change on the first notice", true, 1, 0},
                          {"a change on the second notice", true, 2, 0},
                          {"a passive observer that throws", false, 0, 3}};
    for (TOMEModel* model : {repeater, looper}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(model->Name + ", " + c.name);
            std::vector<std::string> ends;
            std::vector<std::vector<std::tuple<int, int, int, int>>> notices;
            for (const ExecutorKind kind : {ExecutorKind::Interpret, ExecutorKind::Native}) {
                // A fresh object per executor and case, named by both so names never clash; it is
                // deleted after its run so later runs start clean.
                TOMEDObject* a = AddModelled(node, "A" + std::string(ExecutorKindName(kind)) + c.name, model);
                SetScalar(a, "In", 2.5);
                // The recorder watches this object's own Out value, so reshaping turns the Out the
                // model is storing into a 3 x 1 matrix mid-run.
                ReshapingRecorder recorder(c.changesProject, DataOf(a, "Out")->Value, c.reshapeAt, c.throwAt);
                manager.SetObserver(&recorder);
                engine.ChooseExecutor(kind);
                const bool ran = Run(1);
                manager.SetObserver(nullptr);
                // The end state is whether the run succeeded plus each value's width x height and
                // its first-row elements, so a reshape or a failure shows up in the comparison.
                std::string end = ran ? "ran" : "failed";
                for (const char* name : {"In", "Out", "Done"}) {
                    const TOMEValue& value = *DataOf(a, name)->Value;
                    end += std::string(" ") + name + " " + std::to_string(value.Width()) + "x" + std::to_string(value.Height());
                    for (int x = 1; x <= value.Width(); ++x) end += " " + std::to_string(value.GetElement(x, 1));
                }
                ends.push_back(end);
                notices.push_back(recorder.valueChanges);
                manager.DeleteObject(a);
            }
            // Whatever the handling does, both executors must leave the same values and announce
            // the same changes.
            EXPECT_EQ(ends[0], ends[1]);
            EXPECT_FALSE(notices[0].empty());
            EXPECT_EQ(notices[0], notices[1]);
        }
    }
}

// Each link's source value is scaled by its percentage and the results are summed, e.g. 10 × 100%
// + 4 × 50% = 12, and 10 × 50% + 4 × 0% = 5.
TEST_F(RunEngineTest, LinksIntoOneInputAreSummedAndScaledByTheirPercentage) {
    struct Case {
        int first;
        int second;
        double expected;
    };
    const Case cases[] = {{100, 100, 14}, {100, 50, 12}, {0, 0, 0}, {50, 0, 5}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "% and " + std::to_string(c.second) + "%");
        // Objects stay in the project between cases, so each case gets names with a distinct
        // suffix.
        const std::string suffix = std::to_string(index++);
        TOMEDObject* ten = AddObject(constant, "Ten" + suffix);
        TOMEDObject* four = AddObject(constant, "Four" + suffix);
        TOMEDObject* sum = AddModelled(node, "Sum" + suffix, copier);
        SetScalar(ten, "Out", 10);
        SetScalar(four, "Out", 4);
        ASSERT_EQ(Link(ten, "Out", sum, "In", c.first), 0);
        ASSERT_EQ(Link(four, "Out", sum, "In", c.second), 0);

        ASSERT_TRUE(Run(1));

        EXPECT_EQ(Scalar(sum, "In"), c.expected);
        EXPECT_EQ(Scalar(sum, "Out"), c.expected);
    }
}

// A chain of delays carries the source's Out to the reader, each delay holding it back one step.
TEST_F(RunEngineTest, EachDelayObjectHoldsAValueBackOneStep) {
    for (const int delays : {1, 2}) {
        SCOPED_TRACE(std::to_string(delays) + " delay objects");
        const std::string suffix = std::to_string(delays);
        TOMEDObject* source = AddModelled(node, "Source" + suffix, counter);
        TOMEDObject* reader = AddModelled(node, "Reader" + suffix, copier);
        std::vector<TOMEDObject*> chain;
        for (int d = 0; d < delays; ++d) chain.push_back(AddDelay("Delay" + suffix + "." + std::to_string(d)));
        ASSERT_EQ(Link(source, "Out", chain.front(), "Input"), 0);
        for (std::size_t d = 1; d < chain.size(); ++d) ASSERT_EQ(Link(chain[d - 1], "Output", chain[d], "Input"), 0);
        ASSERT_EQ(Link(chain.back(), "Output", reader, "In"), 0);
        // SaveTemplate is given the class's Out template, so every Node object's Out is saved each
        // step. The loop below keeps only the reader's.
        manager.ClearSaveValues();
        SaveTemplate(out, savewhen::EachTimeStep);

        ASSERT_TRUE(Run(5));

        // The source's Out is 1 after initialisation and 1 + n after step n;
        // a delay's output starts at 0 until its initialisation has run.
        std::vector<double> seen;
        for (const TOMEParseRes* runValue : LastRunLib()->ParseResults)
            if (runValue->ParentData == DataOf(reader, "Out")) seen.push_back(runValue->Value->GetScalar());
        std::vector<double> expected;
        // For 2 delays, steps 1 to 5 give 0, 1, 2, 3, 4: step 2 sees 1 + 2 - 2 = 1, the source's
        // value after initialisation.
        for (int step = 1; step <= 5; ++step) expected.push_back(step - delays >= 0 ? 1 + step - delays : 0);
        EXPECT_EQ(seen, expected);
    }
}

// An excluded object still has its linked input filled (In = 7) but its model is skipped, so Out
// keeps its initial 0.
TEST_F(RunEngineTest, ExcludedObjectReceivesItsInputsButDoesNotRun) {
    TOMEDObject* source = AddObject(constant, "Source");
    TOMEDObject* excluded = AddModelled(node, "Excluded", copier);
    SetScalar(source, "Out", 7);
    ASSERT_EQ(Link(source, "Out", excluded, "In"), 0);
    manager.GetObjectsNotToRun().Exclude(excluded);

    ASSERT_TRUE(Run(2));

    EXPECT_EQ(Scalar(excluded, "In"), 7);
    EXPECT_EQ(Scalar(excluded, "Out"), 0);
}

// Stops the run from inside a notice. Once the clock has advanced to the given step while running,
// it halts the clock and asks the run to stop.
class StopAtStep final : public ProjectObserver {
public:
    StopAtStep(TOMETemporalManager& clock, int step) : clock_(clock), step_(step) {}
    void ProjectChanged(const ChangeNotice& notice) override {
        if (notice.kind == kind::StepAdvanced && clock_.CurrentStep == step_ && clock_.IsRunning()) {
            clock_.SetRunning(false);
            TheRunState().StopRequested = true;
        }
    }
    void CommitEdits() override {}
    void ModifiedChanged() override {}

private:
    TOMETemporalManager& clock_;
    int step_;
};

// Stopping at step 3 of 10 leaves Out = 1 + 3 = 4 and Done = 0, since finalisation is skipped. The
// run still counts as successful and the stop request is cleared afterwards.
TEST_F(RunEngineTest, StoppingDuringAStepEndsAfterItWithoutFinalisation) {
    TOMEDObject* a = AddModelled(node, "A", counter);
    StopAtStep stopper(manager.GetRunClock(), 3);
    manager.SetObserver(&stopper);

    EXPECT_TRUE(Run(10));
    manager.SetObserver(nullptr);

    EXPECT_EQ(Scalar(a, "Out"), 4);
    EXPECT_EQ(Scalar(a, "Done"), 0);
    EXPECT_EQ(manager.GetRunClock().CurrentStep, 3);
    EXPECT_FALSE(manager.GetRunClock().RunFailed);
    EXPECT_FALSE(TheRunState().StopRequested);
}

TEST_F(RunEngineTest, SaveWhenDecidesWhichStepsAreSaved) {
    // A 2 x 2 output that initialisation stores into itself, so it can be saved but never as a
    // temporal value.
    TOMEDataTemp* grid = AddTyped(node, "Grid", datatype::Output, VP_DOUBLE, 2, 2);
    std::string formula = kCounter;
    // 8 is the length of "Out = 1;", which is replaced by itself followed by the Grid store.
    formula.replace(formula.find("Out = 1;"), 8, "Out = 1;\r\n  Grid = Grid;");
    TOMEDObject* a = AddModelled(node, "A", AddCompiledModel(node, "Counter with grid", formula));
    struct Case {
        const char* what;
        TOMEDataTemp* dataTemp;
        int when;
        std::vector<int> steps;
        std::vector<double> values;  // the saved scalars, or the one temporal value's elements
    };
    // Saving before the start records step 0 with Out = 1, and after the finish records step -1
    // with Out = 6. Each step records steps 1 to 5 with 2 to 6, and making temporal gives one
    // result at step -1 holding all five. The matrix saves nothing and reports an error.
    const Case cases[] = {
        {"before start", out, savewhen::BeforeStart, {0}, {1}},
        {"after finish", out, savewhen::AfterFinish, {-1}, {6}},
        {"each time step", out, savewhen::EachTimeStep, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 6}},
        {"make temporal", out, savewhen::MakeTemporal, {-1}, {2, 3, 4, 5, 6}},
        {"matrix as temporal", grid, savewhen::MakeTemporal, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.ClearSaveValues();
        SaveTemplate(c.dataTemp, c.when);
        // Cleared per case, so only the grid case's run can leave a message.
        host.Clear();

        ASSERT_TRUE(Run(5));

        std::vector<int> steps;
        std::vector<double> values;
        for (const TOMEParseRes* runValue : LastRunLib()->ParseResults) {
            steps.push_back(runValue->RunStep);
            const TOMEValue& value = *runValue->Value;
            if (value.IsTemporal()) {
                EXPECT_EQ(value.Width(), 5);
                for (int x = 1; x <= value.Width(); ++x) values.push_back(value.GetElement(x, 1));
            } else {
                values.push_back(value.GetScalar());
            }
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(values, c.values);
        if (c.dataTemp == grid) {
            EXPECT_EQ(host.Messages(), std::vector<std::string>{"Error saving \"Grid\" in \"A\".\nCannot save a "
                                                                "matrix as a temporal matrix!"});
        }
    }
    // Every case reinitialises Out and runs 5 steps, so the object ends at 1 + 5 = 6.
    EXPECT_EQ(Scalar(a, "Out"), 6);
}

// Tall is 3 x 2 and matches In; Wide is 2 x 3 and does not. So combining the two links fails, and
// the message names the Wide and In values.
TEST_F(RunEngineTest, MismatchedLinkSizesGiveTheLinkingMessage) {
    TOMEClass* shapes = AddClass("Shapes");
    AddTyped(shapes, "Wide", datatype::Output, VP_DOUBLE, 2, 3);
    AddTyped(shapes, "Tall", datatype::Output, VP_DOUBLE, 3, 2);
    TOMEClass* sink = AddClass("Sink");
    AddTyped(sink, "In", datatype::Input, VP_DOUBLE, 3, 2);
    TOMEDObject* source = AddObject(shapes, "Source");
    TOMEDObject* target = AddObject(sink, "Target");
    ASSERT_EQ(Link(source, "Tall", target, "In"), 0);
    ASSERT_EQ(Link(source, "Wide", target, "In"), 0);

    EXPECT_FALSE(Run(1));

    const std::string expected = "An error occurred:\nInvalid value types/sizes when combining links: " +
                                 DataOf(source, "Wide")->Value->DescribeShort() + ", " +
                                 DataOf(target, "In")->Value->DescribeShort() +
                                 " in object \"Target\" for input \"In\"";
    EXPECT_EQ(host.Messages(), std::vector<std::string>{expected});
    EXPECT_TRUE(manager.GetRunClock().RunFailed);
    EXPECT_TRUE(manager.GetRunClock().IsStopped());
}

// Answering No to the compile question refuses the run and marks it failed before any model runs.
// Answering Yes compiles the model and the run goes ahead.
TEST_F(RunEngineTest, RunsAreRefusedUntilEveryModelCanRun) {
    TOMEModel* uncompiled = AddModel(node, "Later");
    uncompiled->SetFormula(MainOnly("  Out = 3;"));
    TOMEDObject* a = AddModelled(node, "A", uncompiled);

    host.QueueAnswer(MessageAnswer::No);
    EXPECT_FALSE(Run(1));
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Model \"Later\" has not been compiled yet!\nCompile now?"});
    EXPECT_TRUE(manager.GetRunClock().RunFailed);
    EXPECT_EQ(Scalar(a, "Out"), 0);

    host.QueueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(Run(1));
    EXPECT_TRUE(uncompiled->IsCompiled());
}

// Cancel refuses the run, and the message lists each such object on its own indented line. No runs
// without giving a model. Yes assigns counter, the Node class's first model, and runs it through
// finalisation.
TEST_F(RunEngineTest, ObjectsWithoutAModelMayBeGivenTheFirstModelOfTheirClass) {
    TOMEDObject* a = AddObject(node, "A");

    host.QueueAnswer(MessageAnswer::Cancel);
    EXPECT_FALSE(Run(1));
    EXPECT_EQ(a->Model, nullptr);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages().front().find("\n    A\n"), std::string::npos);

    host.QueueAnswer(MessageAnswer::No);
    EXPECT_TRUE(Run(1));
    EXPECT_EQ(a->Model, nullptr);

    host.QueueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(Run(1));
    EXPECT_EQ(a->Model, counter);
    EXPECT_EQ(Scalar(a, "Done"), 1);
}

TEST_F(RunEngineTest, CodeWithoutTheCurrentMarkStopsTheRun) {
    TOMEDObject* a = AddModelled(node, "A", counter);
    // Overwrites the final byte of the compiled code; the engine then stops the run with two
    // messages before the model runs.
    counter->CompiledCode.back() = '\x04';

    EXPECT_FALSE(Run(1));

    EXPECT_EQ(host.Messages(), (std::vector<std::string>{
                                   "Model \"Counter\" was compiled with an old version of DORIRavevid\nRun will be "
                                   "stopped.\nUse Run|Compile All Models to recompile all your models.",
                                   "An error occurred:\nCounter model is incompatible."}));
    EXPECT_EQ(Scalar(a, "Out"), 0);
}

// Only the listed object runs through finalisation. The exclusion list used for this is left empty
// afterwards.
TEST_F(RunEngineTest, RunSelectedObjectsRunsOnlyTheListedObjects) {
    TOMEDObject* chosen = AddModelled(node, "Chosen", counter);
    TOMEDObject* other = AddModelled(node, "Other", counter);

    engine.RunSelectedObjects({chosen});

    EXPECT_EQ(Scalar(chosen, "Done"), 1);
    EXPECT_EQ(Scalar(other, "Done"), 0);
    EXPECT_TRUE(manager.GetObjectsNotToRun().Empty());
}

// Makes the value a daily series starting at `start`.
void MakeSeries(TOMEValue& value, double start, const std::vector<double>& elements) {
    value.MakeMatrix();
    ASSERT_TRUE(value.Resize(static_cast<int>(elements.size()), 1));
    value.MakeTemporal();
    value.Temporal()->SetStartDate(start);
    value.Temporal()->SetStepLength(1);
    for (std::size_t i = 0; i < elements.size(); ++i) value.SetElement(static_cast<int>(i) + 1, 1, elements[i]);
}

TEST_F(RunEngineTest, TemporalDataSetsThePeriodAndArrivesOneStepAtATime) {
    const double first = *EncodeDate(2000, 1, 1);
    TOMEDObject* rain = AddObject(constant, "Rain");
    TOMEDObject* reader = AddModelled(node, "Reader", copier);
    MakeSeries(*DataOf(rain, "Out")->Value, first, {1, 2, 3, 4, 5});
    MakeSeries(*DataOf(reader, "In")->Value, first, {0, 0, 0, 0, 0});
    // At 200% each day's rain doubles, so the reader's Out runs 2, 4, 6, 8, 10.
    ASSERT_EQ(Link(rain, "Out", reader, "In", 200), 0);
    SaveTemplate(out, savewhen::EachTimeStep);

    struct Period {
        std::optional<double> start;
        std::optional<double> finish;
        int steps;  // 0: refused
        double startDate;
    };
    // Bounds cut the series: a start of day 2.5 begins on day 2 and leaves 3 steps, a finish at
    // day 2 leaves 2 steps, and a start after the finish is refused.
    const Period periods[] = {
        {std::nullopt, std::nullopt, 5, first},
        {first + 2.5, std::nullopt, 3, first + 2},
        {std::nullopt, first + 2, 2, first},
        {first + 3, first + 1, 0, 0},
    };
    for (const Period& period : periods) {
        const std::optional<std::string> problem = PrepareRunPeriod(manager, period.start, period.finish);
        EXPECT_EQ(problem.has_value(), period.steps == 0);
        if (problem) continue;
        EXPECT_EQ(manager.GetRunClock().StepCount, period.steps);
        EXPECT_EQ(manager.GetRunClock().StartDate, period.startDate);
    }

    // The period is reset to the whole series before running, and this time the step count comes
    // from the data rather than being set by hand.
    ASSERT_FALSE(PrepareRunPeriod(manager, std::nullopt, std::nullopt));
    ASSERT_TRUE(engine.RunSystem());
    std::vector<double> seen;
    for (const TOMEParseRes* runValue : LastRunLib()->ParseResults) seen.push_back(runValue->Value->GetScalar());
    EXPECT_EQ(seen, (std::vector<double>{2, 4, 6, 8, 10}));
}

TEST_F(RunEngineTest, DebugInfoWritesTheRunTimeLog) {
    AddModelled(node, "A", counter);
    manager.GetSettings().DebugInfo = true;

    ASSERT_TRUE(Run(1));

    std::ifstream log(PathOf("runtimes.txt"));
    std::vector<std::string> texts;
    // Each log line's text follows the first " - "; the part before it is not compared.
    for (std::string line; std::getline(log, line);) texts.push_back(line.substr(line.find(" - ") + 3));
    for (const char* expected : {"Starting run...", "      Doing links for object \"A\"...",
                                 "        Loading model \"Counter\"...", "  Doing Finalisation...", "Finished."})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

TEST_F(RunEngineTest, LinkLoopFromADamagedFileIsReportedInsteadOfRecursing) {
    TOMEDObject* a = AddModelled(node, "A", copier);
    TOMEDObject* b = AddModelled(node, "B", copier);
    ASSERT_EQ(Link(a, "Out", b, "In"), 0);
    // Added straight to the project's links, bypassing Link, so B's Out feeds A's In while A's Out
    // feeds B's In. The run must report the loop as an error rather than recurse.
    auto* back = new TOMEDataLink();  // a loop the link check would refuse
    back->SetSource(DataOf(b, "Out"));
    back->SetDestination(DataOf(a, "In"));
    manager.GetFileAccess().DataLinks.Add(back);

    EXPECT_FALSE(Run(1));

    EXPECT_EQ(host.Messages(),
              std::vector<std::string>{"An error occurred:\nCircular data links through object \"A\""});
}

}  // namespace
}  // namespace dorirav::testing
