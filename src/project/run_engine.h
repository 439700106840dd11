#pragma once
// The run engine: runs the project's system of objects over the run clock's
// period. An initialisation pass, one main pass per time step and a
// finalisation pass each run every object's model once, after the objects
// that feed its inputs; values arriving over data links are combined on the
// way (summed, scaled by the link's percentage, delay objects one step late),
// and the values chosen for saving are stored in a new run library entry.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "execution/model_loader.h"
#include "project/model_compiler.h"

namespace dorirav {

class TOMEAbstractObject;
class TOMEDataLink;
class TOMEValue;

// What a window adds to a run; every part is optional.
struct RunWindowHooks {
    // Pending edits of open views must reach the project before a run.
    std::function<void()> commitEdits;
    // Opens a model's formula with the caret on a line (after a model error).
    std::function<void(TOMEModel& model, int line)> editModel;
    // Passed to the compiles a run starts for uncompiled models.
    CompileHooks compile;
};

// Step keys: initialisation uses 0, main steps 1 to StepCount, finalisation -1.
inline constexpr int kInitialisationKey = 0;
inline constexpr int kFinalisationKey = -1;

// The run stays on the window's thread. The models write the project's
// values, every change is announced to the open views at once, and a model
// may ask a question in the middle of a step; on a worker thread every one
// of these would have to cross to the window and the views would read values
// while they are written. Instead the engine lets the window handle its
// events between steps and, within a step, whenever the last time was longer
// ago than the event interval, so that Pause, Stop and the progress display
// answer promptly however many objects a step runs.
class RunEngine {
public:
    using Duration = std::chrono::steady_clock::duration;
    // Well inside the tenth of a second a person notices, leaving room for
    // the model that is running when the interval ends.
    static constexpr Duration kDefaultEventInterval = std::chrono::milliseconds(25);

    explicit RunEngine(TOMEManager& manager);
    RunEngine(const RunEngine&) = delete;
    RunEngine& operator=(const RunEngine&) = delete;

    void SetHooks(RunWindowHooks hooks);
    // How long a step may run before the window's events are let through;
    // Duration::max() lets them through only between steps.
    void SetEventInterval(Duration interval) { eventInterval_ = interval; }

    // How models run from now on, also for models run one by one while the
    // run clock runs: a choice made here (the command line's) stands over
    // the project's "Executor" preference; nullopt goes back to the
    // preference.
    void ChooseExecutor(std::optional<ExecutorKind> kind);
    // The way models run in the next run.
    ExecutorKind ExecutorInUse() const;

    // One complete run with the run clock's current settings. False when the
    // run failed or was refused (the clock's RunFailed tells the same).
    bool RunSystem();
    // Runs only the listed objects over the whole period their data spans.
    void RunSelectedObjects(const std::vector<TOMEDObject*>& objects);

    // One pass over all objects.
    bool RunObjects(int phase, TOMEParseLib* runLib, int key);
    // Brings the object of `instance` up to date for `key`.
    bool RunObjectOf(bool delayPass, int phase, TOMEDataInst& instance, int key, TOMEParseLib* runLib);
    bool CombineLink(TOMEDataLink& link, bool delayPass, int key, TOMEParseLib* runLib, int phase);
    bool CombineDelayLink(TOMEDataLink& link, bool delayPass, int key, TOMEParseLib* runLib, int phase);
    // Runs one entry of the object's model. Decoded models are kept while
    // the clock runs; a call outside a run decodes afresh, since the model
    // may have been recompiled since the last one.
    bool RunModel(int phase, TOMEDObject& object, TOMEParseLib* runLib);
    // Stores the instance's value according to the data-to-save configuration.
    void SaveRunValue(TOMEDataInst& instance, TOMEParseLib* runLib);

    // Offers to compile every model without code; false when one was not
    // compiled because the person declined.
    bool CheckModelsCompiled();
    // Offers to give model-less objects the first model of their class;
    // false when the person stops the run.
    bool CheckObjectModels();
    // Marks every object and data instance as not yet run.
    void ClearRunSteps();

private:
    void RunPasses(TOMEParseLib* runLib);
    TOMEParseLib* CreateRunLib();
    void WaitWhilePaused();
    void LetEventsRun();
    void LetEventsRunWhenDue();
    // The first value to arrive at an input in a pass replaces it.
    void CopyIntoInput(TOMEDataInst& destination, const TOMEValue& source, double factor);
    // Further values add to it; `temporalSteps` adds temporal values at the
    // current step.
    void AddToInput(TOMEDataInst& destination, const TOMEValue& source, double factor, bool temporalSteps);

    TOMEManager& manager_;
    RunWindowHooks hooks_;
    // The manager as the loader sees it; made before the loader.
    std::unique_ptr<ModelRunContext> runContext_;
    ModelLoader loader_;
    std::optional<ExecutorKind> executorChoice_;
    Duration eventInterval_ = kDefaultEventInterval;
    std::chrono::steady_clock::time_point lastEvents_;
    // Objects (or, for parents, instances) being brought up to date.
    std::unordered_set<const TOMEAbstractObject*> inProgress_;
    // Nodes of inProgress_ kept for the next object marked.
    std::vector<std::unordered_set<const TOMEAbstractObject*>::node_type> spareInProgressNodes_;
};

// The run period as the run manager's Start sets it: ComputeRunPeriod, then
// for temporal data the period from `start` (default the first date found)
// to `finish` (default the last), both snapped to the step, and StepCount
// steps between them; otherwise one step. Returns an error text when the
// period is empty or the dates lie outside the data.
std::optional<std::string> PrepareRunPeriod(TOMEManager& manager, std::optional<double> start,
                                            std::optional<double> finish);

// Now as a date-time (days since 30 December 1899, local time).
double CurrentDateTime();

}  // namespace dorirav
