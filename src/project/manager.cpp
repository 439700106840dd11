/*
 * Ties the host services, project data access, settings, run clock and run engine into one project
 * manager. The constructor registers the manager and its data access as the current context and
 * project data, and the destructor unregisters them only if they still point to this manager.
 * NewProject and OpenProject set the paths, fill fileAccess_ and then set ProjectOpen. SaveProject
 * commits the observer's pending edits before writing. Notify passes change notices to the
 * observer only while a project is open and not closing, so the life-cycle methods set and clear
 * ProjectOpen and Closing around their work. Settings changes reach SetModified through the
 * callback given to settings_.
 */
#include "project/manager.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "model/calendar.h"
#include "model/project_data.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/run_engine.h"

namespace dorirav {
namespace {

// Thirty levels per channel give 30 × 30 × 30 = 27000 palette entries.
constexpr int kPaletteLevels = 30;

std::vector<PaletteEntry> BuildPalette() {
    std::vector<PaletteEntry> palette;
    palette.reserve(kPaletteLevels * kPaletteLevels * kPaletteLevels);
    // Integer division spreads the levels from 0 to 255: level 0 gives 0, level 1 gives 255 / 29 =
    // 8, and level 29 gives 255.
    auto intensity = [](int level) { return static_cast<std::uint8_t>(level * 255 / (kPaletteLevels - 1)); };
    // Blue varies fastest, so the entry for (red, green, blue) levels is at red * 900 + green * 30
    // + blue.
    for (int red = 0; red < kPaletteLevels; ++red)
        for (int green = 0; green < kPaletteLevels; ++green)
            for (int blue = 0; blue < kPaletteLevels; ++blue)
                palette.push_back({intensity(red), intensity(green), intensity(blue), 0});
    return palette;
}

// Shows a progress text with the busy cursor for the length of an operation
// and ends with "Done".
class ProgressScope {
public:
    // busy_ is built in the initializer list, before the progress text appears, and members are
    // destroyed after the destructor body, so "Done" is shown while busy_ still exists.
    ProgressScope(HostServices& host, const std::string& text, int maximum) : host_(host), busy_(host) {
        host_.BeginProgress(text, maximum);
        host_.ShowStatus(text);
    }
    ~ProgressScope() {
        host_.ShowStatus("Done");
        host_.EndProgress();
    }
    // Not copyable, so each scope begins and ends its progress exactly once.
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    HostServices& host_;
    BusyScope busy_;
};

// Formats the current local time with strftime into a 64-byte buffer.
std::string LocalTimeText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

// Tests for null before reading the class, so any pointer may be passed.
bool IsDelayObject(const TOMEDObject* object) {
    return object != nullptr && object->Class != nullptr && object->Class->ClassID == kDelayClassID;
}

bool IsGlobalClass(const TOMEClass* someClass) { return someClass != nullptr && someClass->ClassID == kGlobalClassID; }

// An object counts as a leaf when it has no children; the object must not be null.
bool IsLeafObject(const TOMEDObject* object) { return object->Children.Empty(); }

// The commitEdits hook reads observer_ each time it runs, so an observer set after construction is
// still used. Run clock notices go through Notify and its filters.
TOMEManager::TOMEManager(HostServices& host)
    : host_(host), settings_([this] { SetModified(); }), fileAccess_(settings_),
      runClock_([this](const ChangeNotice& notice) { Notify(notice); }),
      runEngine_(std::make_unique<RunEngine>(*this)), palette_(BuildPalette()) {
    RunWindowHooks hooks;
    hooks.commitEdits = [this] {
        if (observer_ != nullptr) observer_->CommitEdits();
    };
    runEngine_->SetHooks(std::move(hooks));
    SetCurrentProjectData(&fileAccess_);
    SetCurrentContext(this);
    TheRunState().SetContext(this);
}

// The project is closed while fileAccess_ still holds its items. The global registrations are
// cleared only if they still name this manager, so a manager registered later stays current.
TOMEManager::~TOMEManager() {
    CloseProject();
    fileAccess_.ClearAll();
    TheRunState().SetContext(nullptr);
    if (CurrentContext() == this) SetCurrentContext(nullptr);
    if (CurrentProjectData() == &fileAccess_) SetCurrentProjectData(nullptr);
}

std::string TOMEManager::LoadResourceBitmap(const std::string& name) const {
    return resourceLoader_ ? resourceLoader_(name) : std::string();
}

// --- Life cycle -------------------------------------------------------------

std::string TOMEManager::GetBaseName(const std::string& fileName) {
    // Keeps the file name up to its first dot: "/data/run.v2.zud" gives "run".
    const std::string name = std::filesystem::path(fileName).filename().string();
    return name.substr(0, name.find('.'));
}

void TOMEManager::SetPaths(const std::string& fileName) {
    ProjectFilePath = fileName;
    std::string folder = std::filesystem::path(fileName).parent_path().string();
    // The folder gets a trailing '/' so that names can be appended to it: "/data/p.zud" gives
    // "/data/". A bare file name leaves the folder empty, which makes later names relative.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    ProjectFolder = folder;
    ProjectBaseName = GetBaseName(fileName);
}

int TOMEManager::NewProject(const std::string& fileName) {
    // ProjectOpen is cleared first, so Notify drops the notices raised while the predefined items
    // are made.
    ProgressScope progress(host_, "Creating...", 95);
    ProjectOpen = false;
    LastErrorText.clear();
    SetPaths(fileName);
    try {
        fileAccess_.CreateNew();
        fileAccess_.ProjectOpen = true;
        CreatePredefinedItems();
        // Cleared after the items are created, so a new project starts unmodified whatever
        // creating them set.
        fileAccess_.Modified = false;
        ProjectOpen = true;
        return 0;
    } catch (const std::exception& error) {
        LastErrorText = error.what();
        fileAccess_.CloseFile();
        fileAccess_.ProjectOpen = false;
        return kFileError;
    }
}

int TOMEManager::OpenProject(const std::string& fileName) {
    ProgressScope progress(host_, "Loading...", 90);
    LastErrorText.clear();
    SetPaths(fileName);
    try {
        // The host is asked for a password only if LoadFromFile calls this function.
        const auto askPassword = [this] {
            return host_.AskText("ZUD Password", "Enter Password (up to 10 characters)", {}, true);
        };
        fileAccess_.ProjectOpen = true;
        // A failed load returns 1 with the loader's error text, and the password is cleared so it
        // is not reused for the next file.
        if (fileAccess_.LoadFromFile(fileName, Password, askPassword) != 0) {
            LastErrorText = fileAccess_.LastError;
            fileAccess_.CloseFile();
            fileAccess_.ProjectOpen = false;
            Password.clear();
            return 1;
        }
        // Settings are loaded only after the project data has loaded.
        settings_.Load();
        TheRunState().ClearMessages();
        ProjectOpen = true;
        return 0;
    } catch (const std::exception& error) {
        LastErrorText = error.what();
        fileAccess_.CloseFile();
        fileAccess_.ProjectOpen = false;
        Password.clear();
        return 1;
    }
}

int TOMEManager::SaveProject() {
    ProgressScope progress(host_, "Saving...", 90);
    // Pending edits in the observer are committed first so that the save includes them.
    if (observer_ != nullptr) observer_->CommitEdits();
    const std::uint8_t status = fileAccess_.SaveToFile(ProjectFilePath, Password);
    // A failed backup is reported even when the save itself succeeds.
    if (fileAccess_.BackupFailed)
        host_.ShowMessage(MessageKind::Error,
                          "Could not create backup of " + ProjectFilePath + "\n" + "prior to saving!");
    if (status != 0) {
        LastErrorText = fileAccess_.LastError;
        host_.ShowMessage(MessageKind::Error, "Could not save the project to " + ProjectFilePath);
        // A failed save marks the project modified again and returns the nonzero status from
        // SaveToFile.
        SetModified();
        return status;
    }
    ClearModified();
    return 0;
}

int TOMEManager::SaveProjectAs(const std::string& fileName) {
    // The new paths stay set even if the save fails.
    SetPaths(fileName);
    return SaveProject();
}

void TOMEManager::CloseProject() {
    // Does nothing when no project is open, so the destructor can call it at any time.
    if (!ProjectOpen) return;
    ProgressScope progress(host_, "Closing...", 90);
    // While Closing is true Notify drops every notice. Exceptions from closing the file are
    // swallowed so that the flags below are still reset.
    Closing = true;
    try {
        fileAccess_.CloseFile();
    } catch (const std::exception&) {
        // Closing goes on whatever freeing an item raised.
    }
    fileAccess_.ProjectOpen = false;
    ProjectOpen = false;
    Closing = false;
    Password.clear();
}

// Empties the data, resets its counters and rebuilds the predefined delay and global items.
void TOMEManager::ClearProject() {
    fileAccess_.ClearAll();
    fileAccess_.ResetCounters();
    CreatePredefinedItems();
}

// Builds the delay class with its Input and Output templates and the delay model, then the global
// class and its single global object.
void TOMEManager::CreatePredefinedItems() {
    auto* delayClass = new TOMEClass();
    delayClass->ClassID = kDelayClassID;
    delayClass->SetName("Delay Class");
    delayClass->SetDescription("The predefined delay class, used to slow object outputs by one time step.");
    AddClass(delayClass);
    delayClass->SetIcon(LoadResourceBitmap("DELAYICON"));

    auto addDelayTemplate = [&](const char* name, std::uint8_t dataType, const char* description) {
        auto* dataTemp = new TOMEDataTemp();
        dataTemp->SetClass(delayClass);
        dataTemp->SetName(name);
        dataTemp->SetDataType(dataType);
        dataTemp->SetDescription(description);
        dataTemp->SetDefaultValueType(VF_SCALAR);
        AddDataTemp(dataTemp);
    };
    addDelayTemplate("Input", datatype::Input, "Input data for the delay model.");
    addDelayTemplate("Output", datatype::Output, "Output data for the delay model.");

    auto* delayModel = new TOMEModel();
    delayModel->SetClass(delayClass);
    delayModel->SetName("Delay model");
    delayModel->SetDescription("Delay model");
    delayModel->SetFormula(
        "function Initialisation()\r\n{\r\n  // output is a delayed version of the input\r\n  Output = Input;\r\n"
        "  return 0;\r\n}\r\n\r\nfunction Main()\r\n{\r\n  // output is a delayed version of the input\r\n"
        "  Output = Input;\r\n  return 0;\r\n}\r\n");
    AddModel(delayModel);
    // The templates are added before the model is compiled and bound, and its formula refers to
    // Input and Output by name.
    CompileModel(delayModel, kCompileBatch);
    BindSymbolsToTemplates(*delayModel);

    auto* globalClass = new TOMEClass();
    globalClass->ClassID = kGlobalClassID;
    globalClass->SetName("Global Class");
    globalClass->SetDescription(
        "The predefined global class, used to store global variables and the object hierarchy.");
    AddClass(globalClass);
    globalClass->SetIcon(LoadResourceBitmap("GLOBALICON"));

    auto* globalObject = new TOMEDObject();
    globalObject->SetClass(globalClass);
    globalObject->SetName("VOZE Globals");
    globalObject->SetDescription("Main object for storing global data");
    AddDObject(globalObject);
}

void TOMEManager::CompileModel(TOMEModel* model, int mode) {
    // A null model is ignored.
    if (model != nullptr) dorirav::CompileModel(*this, *model, mode, compileHooks_);
}

// --- Settings, default views, paths, compile log -----------------------------

int TOMEManager::ReadSettingInteger(const std::string& section, const std::string& key, int defaultValue) const {
    return settings_.ReadInteger(section, key, defaultValue);
}

void TOMEManager::WriteSettingInteger(const std::string& section, const std::string& key, int value) {
    settings_.WriteInteger(section, key, value);
}

std::string TOMEManager::ReadSettingString(const std::string& section, const std::string& key,
                                           const std::string& defaultValue) const {
    return settings_.ReadString(section, key, defaultValue);
}

void TOMEManager::WriteSettingString(const std::string& section, const std::string& key, const std::string& value) {
    settings_.WriteString(section, key, value);
}

namespace {
// The key is "class name:template name", with an empty class part when the template has no class,
// as in ":Flow".
std::string DefaultViewKey(const TOMEDataTemp& dataTemp) {
    return (dataTemp.Class != nullptr ? dataTemp.Class->Name : std::string()) + ":" + dataTemp.Name;
}
}  // namespace

int TOMEManager::GetDefaultView(const TOMEDataTemp& dataTemp) const {
    // Only the exact texts "Graph" and "Map" select those views; any other text, or none, reads as
    // Numeric.
    const std::string kind = settings_.ReadString("Default Views", DefaultViewKey(dataTemp), "");
    if (kind == "Graph") return defaultview::Graph;
    if (kind == "Map") return defaultview::Map;
    return defaultview::Numeric;
}

void TOMEManager::SetDefaultView(const TOMEDataTemp& dataTemp, int viewKind) {
    static const char* const kNames[] = {"Numeric", "Graph", "Map"};
    // Kinds outside 0 to 2 are ignored and nothing is written.
    if (viewKind < 0 || viewKind > 2) return;
    settings_.WriteString("Default Views", DefaultViewKey(dataTemp), kNames[viewKind]);
}

void TOMEManager::OpenCompileLog() {
    // Clearing the stream's state after closing keeps an earlier failed open from blocking this
    // one; the log is truncated on each open.
    compileLog_.close();
    compileLog_.clear();
    compileLog_.open(ProjectFolder + "compilelog.txt", std::ios::out | std::ios::trunc);
}

void TOMEManager::WriteCompileLog(const std::string& text) {
    // Writing when no log is open does nothing. Each line starts with the time and date and ends
    // in CR LF.
    if (!compileLog_.is_open()) return;
    compileLog_ << LocalTimeText("%H:%M:%S %d/%m/%Y - ") << text << "\r\n";
}

void TOMEManager::CloseCompileLog() { compileLog_.close(); }

// --- State and notices ------------------------------------------------------

void TOMEManager::SetModified() {
    const bool was = fileAccess_.Modified;
    fileAccess_.Modified = true;
    // The observer is told only when the flag goes from false to true, while ClearModified tells
    // it on every call.
    if (!was && observer_ != nullptr) observer_->ModifiedChanged();
}

void TOMEManager::ClearModified() {
    fileAccess_.Modified = false;
    if (observer_ != nullptr) observer_->ModifiedChanged();
}

void TOMEManager::NotifyViews(std::uint8_t change, std::uint8_t kind, int column, int row, TOMEAbstractObject* item) {
    Notify(ChangeNotice{change, kind, column, row, item});
}

void TOMEManager::Notify(const ChangeNotice& notice) {
    // Notices are dropped while updates are disabled during a run, and while the project is
    // closing or not open.
    if (updatesDisabled_ && runClock_.IsRunning()) return;
    if (Closing || !ProjectOpen) return;
    if (observer_ != nullptr) observer_->ProjectChanged(notice);
}

void TOMEManager::ReportRunMessage(int category, const std::string& text) {
    TheRunState().ReportRunMessage(category, text);
}

std::optional<RunLocation> TOMEManager::ExecutingModel() const {
    if (CurrentModel == nullptr) return std::nullopt;
    // The object name is empty when no object is current.
    return RunLocation{CurrentLine, CurrentModel->Name, CurrentObject != nullptr ? CurrentObject->ObjectName() : ""};
}

// Scans every data instance of every object to be run for a temporal value, taking the earliest
// start, the latest end and the smallest step. When InputsOnly is set, only instances whose
// template accepts input count.
void TOMEManager::ComputeRunPeriod() {
    TOMETemporalManager& clock = runClock_;
    double first = 1000000;
    double last = -1000000;
    double step = 1000000;
    for (TOMEDObject* object : fileAccess_.DObjects) {
        if (fileAccess_.ObjectsNotToRun.IsExcluded(object)) continue;
        for (TOMEDataInst* instance : object->DataInstances) {
            const TOMEDataTemp* dataTemp = instance->DataTemplate;
            const bool input = dataTemp != nullptr && dataTemp->AcceptsInput();
            if (!input && clock.InputsOnly) continue;
            const TOMEValue* value = instance->Value;
            if (value == nullptr || !value->IsTemporal() || value->Temporal() == nullptr) continue;
            const TOMETemporal& temporal = *value->Temporal();
            first = std::min(first, temporal.StartDate());
            last = std::max(last, temporal.EndDate());
            step = std::min(step, temporal.StepLength());
        }
    }
    // A step still at its sentinel 1000000 means no temporal value was found, and the run falls
    // back to a single non-temporal step.
    if (step != 1000000 && !(last < first)) {
        clock.Temporal = true;
        clock.FirstDate = first;
        clock.FoundStep = step;
        // The last date is set by NextStepDate from the latest end, and the step count is measured
        // from the first date to that last date.
        clock.LastDate = NextStepDate(step, last);
        clock.StepLength = step;
        clock.FoundStepCount = StepsBetween(clock.LastDate, first, step);
    } else {
        clock.Temporal = false;
        clock.StepCount = 1;
        clock.FirstDate = -1;
        clock.LastDate = -1;
        clock.StartDate = 0;
        clock.EndDate = 0;
        clock.FoundStep = 1;
        clock.StepLength = 1;
    }
}

}  // namespace dorirav
