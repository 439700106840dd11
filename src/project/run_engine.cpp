/*
 * Runs the project's objects over the run clock's period. RunSystem first offers to compile models
 * that have no code and to link model-less objects to a model, then bumps the stored run ID and
 * makes a run library entry when values are set for saving. RunPasses then runs the initialisation
 * pass, one main pass per clock step and the finalisation pass. The loader gets a
 * ManagerRunContext that forwards to the manager, and a callback that sends the values it wants
 * saved to SaveRunValue. The window's events are let through between steps and during them, so
 * pause and stop reach the clock that RunPasses and WaitWhilePaused poll.
 */
#include "project/run_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "model/calendar.h"
#include "model/items.h"
#include "project/manager.h"
#include "runtime/library_context.h"
#include "runtime/run_messages.h"

namespace dorirav {

namespace {

// Formats the local time now with the given pattern; used for the log lines that open and close a
// run.
std::string NowText(std::string_view format) { return FormatDateTime(format, CurrentDateTime()); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A Clock/Refresh notice with no item attached, sent after each main step and once at the end of a
// run, so open views redraw from the values the models wrote.
void NotifyRefresh(TOMEManager& manager) { manager.Notify(ChangeNotice{change::Clock, kind::Refresh, 0, 0, nullptr}); }

// Shows the manager to the model loader: each call forwards to the manager, and SetExecuting
// records the running object and model in the manager's CurrentObject and CurrentModel.
class ManagerRunContext final : public ModelRunContext {
public:
    explicit ManagerRunContext(TOMEManager& manager) : manager_(manager) {}

    HostServices& Host() override { return manager_.Host(); }
    TOMETemporalManager& GetRunClock() override { return manager_.GetRunClock(); }
    TOMEDObject* GetGlobalObject() const override { return manager_.GetGlobalObject(); }
    bool IsGlobalClass(const TOMEClass* someClass) const override { return dorirav::IsGlobalClass(someClass); }
    TOMEDataInst* FindDataInst(const TOMEDObject* object, const TOMEDataTemp* dataTemp) const override {
        return manager_.FindDataInst(object, dataTemp);
    }
    void SetExecuting(TOMEDObject* object, TOMEModel* model) override {
        manager_.CurrentObject = object;
        manager_.CurrentModel = model;
    }
    // Hands out the manager's own counter by reference, so writes through it change the manager's
    // CurrentLine directly.
    std::int32_t& CurrentLine() override { return manager_.CurrentLine; }

private:
    TOMEManager& manager_;
};

}  // namespace

// Reads the wall clock as local time and encodes it as the project's date-time number. localtime_r
// fills a struct owned by the caller, and tm_mon counts from 0, so tm_mon 0 becomes month 1.
double CurrentDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DateTimeParts parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    parts.second = local.tm_sec;
    // If encoding fails the result is 0.0 rather than an error.
    return EncodeDateTime(parts).value_or(0.0);
}

// runContext_ must exist before loader_, which takes a reference to it, and the member order in
// the class keeps that. The lambda sends each value the loader wants saved to SaveRunValue, with
// the run library it was given.
RunEngine::RunEngine(TOMEManager& manager)
    : manager_(manager),
      runContext_(std::make_unique<ManagerRunContext>(manager)),
      loader_(*runContext_, [this](TOMEDataInst& instance, TOMEParseLib& runLib) { SaveRunValue(instance, &runLib); }) {}

// The edit hook also goes to the loader, so a model error can open the model at its line; each
// call replaces all earlier hooks.
void RunEngine::SetHooks(RunWindowHooks hooks) {
    hooks_ = std::move(hooks);
    loader_.SetEditModel(hooks_.editModel);
}

// Clears the stop and failure flags and commits pending edits. The run is refused, with RunFailed
// set, when a model stays uncompiled or the person cancels the object-model question.
bool RunEngine::RunSystem() {
    TRunState& runState = TheRunState();
    TOMETemporalManager& clock = manager_.GetRunClock();
    runState.LogSystemInfo("*** Starting system run at " + NowText("d/m/yyyy h:nn:ss"));
    runState.StopRequested = false;
    clock.RunFailed = false;
    if (hooks_.commitEdits) hooks_.commitEdits();
    if (!CheckModelsCompiled() || !CheckObjectModels()) {
        clock.RunFailed = true;
        runState.StopRequested = false;
        return false;
    }
    // Counts runs in the settings before the passes start: the first run reads the default -1 and
    // writes 0.
    manager_.WriteSettingInteger("Run", "LastID", manager_.ReadSettingInteger("Run", "LastID", -1) + 1);
    const auto started = std::chrono::steady_clock::now();

    {
        // The environment scope is limited to this block, so it covers the passes and the cleanup
        // after them but not the closing log and timing message.
        const library::LibraryEnvironmentScope environment(
            {&clock, &manager_.GetFileAccess().RunMessages});
        try {
            // A run library entry is made only when some values are set for saving; otherwise
            // runLib stays null and SaveRunValue ignores every value.
            TOMEParseLib* runLib = manager_.GetFileAccess().SaveValues.Empty() ? nullptr : CreateRunLib();
            clock.SetRunning(true);
            // Clearing the cache here and again after the run makes models recompiled since the
            // last run decode afresh. The executor kind is fixed for the whole run.
            loader_.ClearCache();
            loader_.SetExecutorKind(ExecutorInUse());
            // With debug info on, timings go to runtimes.txt in the project folder; if the file
            // cannot be created, only a line is logged and the run goes on.
            if (manager_.GetSettings().DebugInfo &&
                !runState.OpenRunTimeLog(std::filesystem::path(manager_.GetProjectFolder()) / "runtimes.txt"))
                runState.LogSystemInfo("Could not create runtimes.txt");
            RunPasses(runLib);
        } catch (const std::exception& error) {
            manager_.Host().ShowMessage(MessageKind::Error, "An error occurred:\n" + std::string(error.what()));
            clock.RunFailed = true;
        }
        LogRunTime("Finished.");
        // The clock is marked as not running before the refresh, so views updating on the notice
        // see a finished run.
        clock.SetRunning(false);
        NotifyRefresh(manager_);
        loader_.ClearCache();
    }

    runState.LogSystemInfo("*** Finished system run at " + NowText("d/m/yyyy h:nn:ss"));
    runState.CloseRunTimeLog();
    // %.2g keeps two significant digits: 1.234 seconds shows as 1.2, 12.345 as 12 and 123.4 as
    // 1.2e+02.
    if (manager_.GetSettings().ShowRunTimes) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2g", elapsed.count());
        manager_.Host().ShowMessage(MessageKind::Information, "Run time: " + std::string(seconds) + " seconds");
    }
    // Cleared again so that a stop asked for during this run does not stop the next one.
    runState.StopRequested = false;
    return !clock.RunFailed;
}

// The loader is updated at once, so models run one by one outside a run also use the new choice.
void RunEngine::ChooseExecutor(std::optional<ExecutorKind> kind) {
    executorChoice_ = kind;
    loader_.SetExecutorKind(ExecutorInUse());
}

// An explicit choice wins. Otherwise a project setting of 0 means interpret, and any other value
// takes DefaultExecutorKind.
ExecutorKind RunEngine::ExecutorInUse() const {
    if (executorChoice_) return *executorChoice_;
    return manager_.GetSettings().Read(setting::Executor) == 0 ? ExecutorKind::Interpret : DefaultExecutorKind();
}

// A clock that is not stopped means a run is going on and the loader's cache is current. Outside a
// run the cache is cleared before and after, so this single call decodes the current code and
// keeps nothing.
bool RunEngine::RunModel(int phase, TOMEDObject& object, TOMEParseLib* runLib) {
    const bool inRun = !manager_.GetRunClock().IsStopped();
    if (!inRun) {
        loader_.ClearCache();
        loader_.SetExecutorKind(ExecutorInUse());
    }
    const bool succeeded = loader_.RunModel(phase, object, runLib);
    if (!inRun) loader_.ClearCache();
    return succeeded;
}

// The entry takes the last run name and description from the settings, gets the current date and
// time, and is added to the manager before release hands over the object.
TOMEParseLib* RunEngine::CreateRunLib() {
    auto runLib = std::make_unique<TOMEParseLib>();
    runLib->SetName(manager_.ReadSettingString("Run", "Last Run Name", "New Run"));
    runLib->SetDescription(manager_.ReadSettingString("Run", "Last Run Description", ""));
    const double now = CurrentDateTime();
    runLib->SetDate(FormatDateTime("d/m/yyyy", now));
    runLib->SetTime(FormatDateTime("h:nn:ss", now));
    runLib->RunCode = 0;
    manager_.AddParseLib(runLib.get());
    return runLib.release();
}

// Step keys are initialisation 0, main steps 1 to StepCount and finalisation -1. A pass that
// returns false ends RunPasses at once and skips every later step and finalisation.
void RunEngine::RunPasses(TOMEParseLib* runLib) {
    TOMETemporalManager& clock = manager_.GetRunClock();
    lastEvents_ = std::chrono::steady_clock::now();
    LogRunTime("Starting run...");
    ClearRunSteps();
    LogRunTime("  Doing Initialisation...");
    if (!RunObjects(phase::Initialisation, runLib, kInitialisationKey)) return;
    LetEventsRun();

    // A paused clock has not been stopped: the run goes on once resumed.
    if (clock.IsStopped()) return;
    WaitWhilePaused();
    // StepCount is read once, so the number of main passes is fixed when the loop starts; main
    // pass n uses key n.
    const int stepCount = clock.StepCount;
    for (int step = 0; step < stepCount; ++step) {
        clock.NotifyStep();
        LogRunTime("  Doing Main...");
        if (!RunObjects(phase::Main, runLib, step + 1)) return;
        LogRunTime("  Starting update of forms...");
        NotifyRefresh(manager_);
        LetEventsRun();
        WaitWhilePaused();
        // The clock advances only after the pause wait, so a paused step keeps its date until the
        // run resumes.
        clock.AdvanceStep(step);
        LogRunTime("  Done update of forms.");
        // A stop asked for during the step ends the run before finalisation.
        if (clock.IsStopped()) return;
    }
    LogRunTime("  Doing Finalisation...");
    RunObjects(phase::Finalisation, runLib, kFinalisationKey);
}

// Polls every 10 ms and lets the window handle its events each time, so a resume or stop click can
// arrive. The loop ends once the clock is no longer paused.
void RunEngine::WaitWhilePaused() {
    using namespace std::chrono_literals;
    TOMETemporalManager& clock = manager_.GetRunClock();
    while (clock.IsPaused()) {
        LetEventsRun();
        std::this_thread::sleep_for(10ms);
    }
}

// Records the time so that LetEventsRunWhenDue measures from the last time events ran, wherever
// that call came from.
void RunEngine::LetEventsRun() {
    manager_.Host().ProcessEvents();
    lastEvents_ = std::chrono::steady_clock::now();
}

// Duration::max() turns event handling within a step off. Otherwise events run once eventInterval_
// has passed: with the default 25 ms, a model ending 30 ms after the last events lets them
// through.
void RunEngine::LetEventsRunWhenDue() {
    if (eventInterval_ == Duration::max()) return;
    if (std::chrono::steady_clock::now() - lastEvents_ >= eventInterval_) LetEventsRun();
}

// Each model without code brings a question, and declining returns false at once. A compile that
// still leaves no code shows an error, and the check goes on with the other models but the result
// becomes false.
bool RunEngine::CheckModelsCompiled() {
    bool allCompiled = true;
    HostServices& host = manager_.Host();
    for (TOMEModel* model : manager_.GetFileAccess().Models) {
        if (!model->CompiledCode.empty()) continue;
        const MessageAnswer answer =
            host.ShowMessage(MessageKind::Confirmation,
                             "Model " + Quoted(model->Name) + " has not been compiled yet!\nCompile now?",
                             MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) return false;
        CompileModel(manager_, *model, kCompileInteractive, hooks_.compile);
        if (model->CompiledCode.empty()) {
            host.ShowMessage(MessageKind::Error, "Could not compile the model.");
            allCompiled = false;
        }
    }
    return allCompiled;
}

// Lists only leaf objects with no model whose class defines models. Yes links each to its class's
// first model, No runs without them, and any other answer refuses the run.
bool RunEngine::CheckObjectModels() {
    std::vector<TOMEDObject*> modelless;
    for (TOMEDObject* object : manager_.GetFileAccess().DObjects)
        if (object->Children.Empty() && object->Model == nullptr && object->Class != nullptr &&
            !object->Class->Models.Empty())
            modelless.push_back(object);
    if (modelless.empty()) return true;

    std::string text =
        "These objects do not have models linked to them, even though the classes they come from have models "
        "defined.\n";
    for (const TOMEDObject* object : modelless) text += "\n    " + object->ObjectName();
    text +=
        "\n\nWarning!\nDo you want to automatically link these objects to the first available model in their "
        "class?\n(Yes: link them, No: run without them, Cancel: Stop Run)";
    const MessageAnswer answer = manager_.Host().ShowMessage(MessageKind::Warning, text, MessageButtons::YesNoCancel,
                                                             "Object-Model Links");
    if (answer == MessageAnswer::Yes) {
        for (TOMEDObject* object : modelless) object->SetModel(object->Class->Models.ItemAt(0));
        return true;
    }
    return answer == MessageAnswer::No;
}

// Refused while the clock runs. The excluded set is saved, every object not in the list is
// excluded, and the saved set is put back after the run.
void RunEngine::RunSelectedObjects(const std::vector<TOMEDObject*>& objects) {
    TOMETemporalManager& clock = manager_.GetRunClock();
    HostServices& host = manager_.Host();
    if (!clock.IsStopped()) {
        host.ShowMessage(MessageKind::Information, "The models are already running.  Please wait until they finish.");
        return;
    }
    clock.StepCount = 1;
    TObjectsNotToRunClass& notToRun = manager_.GetObjectsNotToRun();
    TOMEDObjectList saved;
    notToRun.AddAllTo(saved);
    notToRun.ClearAll();
    for (TOMEDObject* object : manager_.GetFileAccess().DObjects)
        if (std::find(objects.begin(), objects.end(), object) == objects.end()) notToRun.Exclude(object);

    // The period comes whole from the data: the first and last dates and step length that
    // ComputeRunPeriod found.
    manager_.ComputeRunPeriod();
    clock.StartDate = clock.FirstDate;
    clock.EndDate = clock.LastDate;
    clock.StepLength = clock.FoundStep;
    host.BeginProgress({}, 100);
    clock.CurrentDate = clock.StartDate;
    clock.CurrentStep = 0;
    // At least one step runs, even when the dates give zero or a negative count.
    clock.StepCount = std::max(1, StepsBetween(clock.EndDate, clock.StartDate, clock.StepLength));

    RunSystem();
    host.EndProgress();
    host.ShowStatus("Done");
    notToRun.AssignFrom(saved);
}

// Without temporal data the run is one step. Otherwise the given dates, or the data's first and
// last dates, are snapped to the step and the count is derived. Zero or fewer steps returns an
// error text before CurrentDate and CurrentStep are set.
std::optional<std::string> PrepareRunPeriod(TOMEManager& manager, std::optional<double> start,
                                            std::optional<double> finish) {
    manager.ComputeRunPeriod();
    TOMETemporalManager& clock = manager.GetRunClock();
    if (!clock.Temporal) {
        clock.StepCount = 1;
    } else {
        clock.StartDate = SnapToStep(clock.StepLength, start.value_or(clock.FirstDate));
        clock.EndDate = SnapToStep(clock.StepLength, finish.value_or(clock.LastDate));
        clock.StepCount = StepsBetween(clock.EndDate, clock.StartDate, clock.StepLength);
        if (clock.StepCount <= 0) return "the run period holds no time step";
    }
    clock.CurrentDate = clock.StartDate;
    clock.CurrentStep = 0;
    return std::nullopt;
}

}  // namespace dorirav
