// Run commands: run a project's system with what the run set-up dialogs
// configure, and run one formula file on its own.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <set>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "app/cli/options.h"
#include "app/cli/run_progress.h"
#include "model/calendar.h"
#include "model/value.h"
#include "project/model_compiler.h"
#include "project/run_engine.h"
#include "project/value_text.h"
#include "runtime/library_context.h"

namespace dorirav::cli {
namespace {

// Shows "Completed n of N steps - date" on a terminal after every step.
class ProgressLine final : public ProjectObserver {
public:
    // The line is shown only when stderr is a terminal, so redirected output does not fill up with
    // carriage-return updates.
    explicit ProgressLine(const TOMETemporalManager& clock) : clock_(clock), shown_(::isatty(STDERR_FILENO) != 0) {}
    ~ProgressLine() override {
        // After the last carriage-return update, a newline is written so that later output starts
        // on a fresh line.
        if (printed_) std::cerr << '\n';
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void ProjectChanged(const ChangeNotice& notice) override {
        // Other notices are ignored, and so are steps not past the last one shown, so the count
        // only moves forward.
        if (!shown_ || notice.kind != kind::StepAdvanced || clock_.CurrentStep <= completed_) return;
        completed_ = clock_.CurrentStep;
        // The leading carriage return rewrites the same terminal line on each step.
        std::cerr << "\rCompleted " << completed_ << " of " << clock_.StepCount << " steps";
        // A date is added only for temporal runs; it is computed from the completed step count,
        // the step length and the start date.
        if (clock_.Temporal)
            std::cerr << " - "
                      << FormatStepDate(clock_.StepLength, StepDate(completed_, clock_.StepLength, clock_.StartDate));
        std::cerr << std::flush;
        printed_ = true;
    }
    void CommitEdits() override {}
    void ModifiedChanged() override {}
    bool MayChangeProject() const override { return false; }

private:
    const TOMETemporalManager& clock_;
    bool shown_;
    bool printed_ = false;
    int completed_ = 0;
};

std::string ReadFile(const std::string& path) {
    // Opened in binary mode, the file is read whole without line-end translation; an unreadable
    // path throws.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandError("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compiles a model quietly and links its symbols as the autolinking dialog
// does with every item checked; false when the formula does not compile.
bool CompileAndLink(TOMEManager& manager, TOMEModel& model) {
    CompileModel(manager, model, kCompileBatch);
    // Symbols are linked only when compilation succeeded.
    if (!model.IsCompiled()) return false;
    std::vector<AutoLinkItem> items = AutoLinkItems(model);
    // Every item is checked before acceptance, so every symbol the dialog offers gets linked.
    for (AutoLinkItem& item : items) item.checked = true;
    AcceptAutoLink(manager, model, items);
    return true;
}

// The templates the model's symbols are bound to, in template order: the
// model's class first, then the global ones.
std::vector<TOMEDataTemp*> BoundTemplates(const TOMEModel& model, const TOMEClass& global) {
    std::vector<TOMEDataTemp*> templates;
    // The model's class is searched first and the global class second, each in template order. The
    // break adds a template bound by several symbols only once, so with symbols A and B both bound
    // to template T, T appears once.
    for (const TOMEClass* owner : std::initializer_list<const TOMEClass*>{model.Class, &global})
        for (TOMEDataTemp* dataTemp : owner->DataTemplates)
            for (const TOMESymbol* symbol : model.Symbols)
                if (symbol->DataTemplate == dataTemp) {
                    templates.push_back(dataTemp);
                    break;
                }
    return templates;
}

// The save times of --save-values, in the order of their numbers.
constexpr std::array<const char*, 4> kSaveWhenNames{"before-start", "after-finish", "each-step", "temporal"};

// "OBJECT:TEMPLATE[=WHEN]" as a data-to-save entry of that data instance.
std::unique_ptr<TOMESaveValue> SaveValueOf(Session& session, const std::string& request) {
    // The usage message lists every save-time name joined with "|".
    const auto malformed = [&request] {
        std::string whens;
        for (const char* name : kSaveWhenNames) whens += (whens.empty() ? "" : "|") + std::string(name);
        return UsageError("--save-values expects OBJECT:TEMPLATE[=" + whens + "], not '" + request + "'");
    };
    std::string item = request;
    // Without "=", the entry is saved at each time step.
    int when = savewhen::EachTimeStep;
    // The last "=" splits off the save time and the last ":" splits off the template, so
    // "Farm:Field:Yield=temporal" gives object "Farm:Field", template "Yield" and save time 3.
    if (const std::size_t equals = request.rfind('='); equals != std::string::npos) {
        item = request.substr(0, equals);
        const std::string name = request.substr(equals + 1);
        const auto found = std::find(kSaveWhenNames.begin(), kSaveWhenNames.end(), name);
        if (found == kSaveWhenNames.end()) throw malformed();
        when = static_cast<int>(found - kSaveWhenNames.begin());
    }
    const std::size_t colon = item.rfind(':');
    // A colon that is missing, first or last would leave no object path or no template, so the
    // request is refused.
    if (colon == std::string::npos || colon == 0 || colon + 1 == item.size()) throw malformed();
    TOMEDataInst& instance = session.Data(session.Object(item.substr(0, colon)), item.substr(colon + 1));
    // The entry only refers to the data instance; it is returned without being added to the
    // project.
    auto entry = std::make_unique<TOMESaveValue>();
    entry->SetDataInst(&instance);
    entry->SetSaveWhen(when);
    return entry;
}

// Applies what the objects-to-run, data-to-save and run description dialogs
// would: the project keeps it when it is saved. Every name is checked before
// anything changes.
void ConfigureRun(Session& session, const Arguments& arguments) {
    TOMEManager& manager = session.Manager();
    // A set is used so that an object named twice in --objects is counted once.
    std::set<TOMEDObject*> chosen;
    for (const std::string& path : arguments.List("--objects")) chosen.insert(&session.Object(path));
    std::vector<TOMEDObject*> excluded;
    for (const std::string& path : arguments.List("--exclude")) excluded.push_back(&session.Object(path));
    std::vector<std::unique_ptr<TOMESaveValue>> entries;
    for (const std::string& request : arguments.List("--save-values")) entries.push_back(SaveValueOf(session, request));
    const std::string* name = arguments.Option("--name");
    if (name != nullptr && name->empty()) throw UsageError("--name needs a name");

    TObjectsNotToRunClass& notToRun = manager.GetObjectsNotToRun();
    // --objects replaces the whole exclusion list, and --exclude is applied after it, so an object
    // that is both chosen and excluded is not run.
    if (!chosen.empty()) {
        notToRun.ClearAll();
        // The global object holds the data every model may read; like the
        // objects-to-run dialog, the option leaves it in.
        for (TOMEDObject* object : manager.GetFileAccess().DObjects)
            if (!chosen.contains(object) && object != manager.GetGlobalObject()) notToRun.Exclude(object);
    }
    for (TOMEDObject* object : excluded) notToRun.Exclude(object);
    // The project's data-to-save list is replaced only when --save-values was given. An entry is
    // released only when AddSaveValue returns true; otherwise the unique_ptr deletes it.
    if (!entries.empty()) {
        manager.ClearSaveValues();
        for (std::unique_ptr<TOMESaveValue>& entry : entries)
            if (manager.AddSaveValue(entry.get())) entry.release();
    }
    // The name and description are stored as Run settings, which is how they stay with the project
    // when it is saved.
    if (name != nullptr) manager.WriteSettingString("Run", "Last Run Name", *name);
    if (const std::string* description = arguments.Option("--description"))
        manager.WriteSettingString("Run", "Last Run Description", *description);
}

// The --executor choice, when one was made; native only where it is available.
std::optional<ExecutorKind> ExecutorOption(const Arguments& arguments) {
    if (arguments.Option("--executor") == nullptr) return std::nullopt;
    // The choice index is cast to ExecutorKind, which relies on "interpret" and "native" being
    // listed in that enumeration's order; the fallback 0 is never used because the option is
    // present.
    const auto kind = static_cast<ExecutorKind>(ChoiceOption(arguments, "--executor", {"interpret", "native"}, 0));
    if (kind == ExecutorKind::Native && !NativeExecutionAvailable())
        throw UsageError("--executor native is not available on this processor");
    return kind;
}

}  // namespace

void PrintRunMessages() {
    // Every message the run state collected goes to stderr, each with its type, category and time,
    // plus its location in brackets when it has one.
    for (const RunMessage& message : TheRunState().Messages()) {
        std::cerr << message.type << " (category " << message.category << ") " << message.time << ": " << message.text;
        if (!message.location.empty()) std::cerr << " [" << message.location << ']';
        std::cerr << '\n';
    }
}

// Runs the system with the clock as it stands; true when the run succeeded.
bool RunWithProgress(TOMEManager& manager) {
    RunEngine& engine = manager.GetRunEngine();
    ProgressLine progress(manager.GetRunClock());
    // The progress line observes the manager only for the duration of RunSystem and is detached
    // before it is destroyed.
    manager.SetObserver(&progress);
    const bool succeeded = engine.RunSystem();
    manager.SetObserver(nullptr);
    return succeeded;
}

int CommandRun(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--start", "--finish", "--seed", "--name", "--description", "--executor"},
                                               {"--save", "--yes"}, {"--objects", "--exclude", "--save-values"});
    const std::string& path = arguments.At(0, "PROJECT.zud");
    const std::optional<double> start = DateOption(arguments, "--start");
    const std::optional<double> finish = DateOption(arguments, "--finish");
    Session session(arguments.Flag("--yes"));
    session.Open(path);
    // Names are checked and the run is configured before the seed, the executor and the run period
    // are set.
    ConfigureRun(session, arguments);
    if (arguments.Option("--seed") != nullptr)
        library::TheLibrary().SeedRandom(NumberOption<std::uint64_t>(arguments, "--seed", 0, 0));
    TOMEManager& manager = session.Manager();
    manager.GetRunEngine().ChooseExecutor(ExecutorOption(arguments));
    // Any text PrepareRunPeriod returns stops the command before the run.
    if (const std::optional<std::string> problem = PrepareRunPeriod(manager, start, finish))
        throw CommandError(*problem);

    const bool succeeded = RunWithProgress(manager);
    PrintRunMessages();
    session.CheckQuestions();
    // With --save the project is saved even after a failed run; the exit code still reports
    // whether the run succeeded.
    if (arguments.Flag("--save")) session.Save();
    return succeeded ? kSuccess : kFailed;
}

int CommandRunFile(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--steps", "--start", "--step", "--precision", "--executor"}, {"--yes"});
    const std::string formula = ReadFile(arguments.At(0, "MODEL.vd"));
    const int steps = NumberOption(arguments, "--steps", 1, 1);
    // With no --start, the run starts on 1 January 2000.
    const double start = DateOption(arguments, "--start").value_or(*EncodeDate(2000, 1, 1));
    const double stepLength =
        StepLengthOfKind(ChoiceOption(arguments, "--step", {"hourly", "daily", "monthly", "yearly"}, 1));
    const auto precision = static_cast<ValuePrecType>(
        ChoiceOption(arguments, "--precision", {"byte", "integer", "single", "double"}, VP_BYTE));
    const std::optional<ExecutorKind> executor = ExecutorOption(arguments);

    // The project is built in a scratch folder and is never saved.
    ScratchFolder scratch("dorirav-run");
    Session session(arguments.Flag("--yes"));
    TOMEManager& manager = session.Manager();
    if (manager.NewProject(scratch.File("run-file.zud")) != 0) throw CommandError("cannot create a project");
    // The delay class's models are compiled and linked first; whether they compiled is not
    // checked.
    for (TOMEModel* delayModel : manager.GetDelayClass()->Models) CompileAndLink(manager, *delayModel);

    auto* owner = new TOMEClass();
    owner->SetName("Model");
    manager.AddClass(owner);
    auto* model = new TOMEModel();
    model->SetClass(owner);
    model->SetName("Model");
    model->SetFormula(formula);
    manager.AddModel(model);
    auto* object = new TOMEDObject();
    object->SetClass(owner);
    object->SetName("Model");
    manager.AddDObject(object);
    object->SetParent(manager.GetGlobalObject());
    object->SetModel(model);
    if (!CompileAndLink(manager, *model)) {
        // The stored texts already name their lines.
        for (const std::string& text : model->CompileState.ErrorTexts) std::cerr << text << '\n';
        throw CommandError("the model does not compile");
    }

    // Only templates that a model symbol is bound to are changed and printed.
    const std::vector<TOMEDataTemp*> templates = BoundTemplates(*model, *manager.GetGlobalClass());
    for (TOMEDataTemp* dataTemp : templates) {
        // The precision is set on the template and on any existing value, with true passed to the
        // value's SetPrecision.
        dataTemp->SetPrecision(static_cast<std::uint8_t>(precision));
        // A template of the model's class belongs to the new object, and any other template
        // belongs to the global object.
        const TOMEDObject* holder = dataTemp->Class == owner ? object : manager.GetGlobalObject();
        if (TOMEDataInst* instance = manager.FindDataInst(holder, dataTemp); instance && instance->Value)
            instance->Value->SetPrecision(precision, true);
    }

    manager.GetRunEngine().ChooseExecutor(executor);
    TOMETemporalManager& clock = manager.GetRunClock();
    // The clock is non-temporal and ends after steps advances from the start; for example, 3 daily
    // steps call NextStepDate three times.
    clock.Temporal = false;
    clock.StartDate = start;
    clock.CurrentDate = start;
    clock.StepLength = stepLength;
    clock.EndDate = start;
    for (int step = 0; step < steps; ++step) clock.EndDate = NextStepDate(stepLength, clock.EndDate);
    clock.StepCount = steps;
    // The step count starts at 0, so the progress line counts from the first step.
    clock.CurrentStep = 0;

    const bool succeeded = RunWithProgress(manager);
    PrintRunMessages();
    session.CheckQuestions();
    // The bound values are printed after the run, even when it failed.
    for (const TOMEDataTemp* dataTemp : templates) {
        const TOMEDObject* holder = dataTemp->Class == owner ? object : manager.GetGlobalObject();
        const TOMEDataInst* instance = manager.FindDataInst(holder, dataTemp);
        // A missing data instance prints whatever ValueToText gives for a null value.
        std::cout << dataTemp->Name << " = " << ValueToText(instance != nullptr ? instance->Value : nullptr) << '\n';
    }
    return succeeded ? kSuccess : kFailed;
}

}  // namespace dorirav::cli
