#pragma once
// The project manager: the one object through which the program reaches the
// project. It owns the project file object with every item, the settings and
// the run clock; it adds, finds and deletes items with their cascades,
// checks names and links, and forwards change notices to the views.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/abstract_object.h"
#include "model/host_services.h"
#include "model/items.h"
#include "project/file_access.h"
#include "project/model_compiler.h"
#include "project/settings.h"
#include "runtime/run_clock.h"
#include "runtime/run_messages.h"

namespace dorirav {

inline constexpr std::int32_t kDelayClassID = 10000;
inline constexpr std::int32_t kGlobalClassID = 10001;
inline constexpr std::int32_t kGlobalObjectID = 0;

// Link check results.
namespace linkcheck {
inline constexpr int Valid = 0;
inline constexpr int Circular = 1;
inline constexpr int Invalid = 2;
}  // namespace linkcheck

// Default view kinds of a data template.
namespace defaultview {
inline constexpr int Numeric = 0;
inline constexpr int Graph = 1;
inline constexpr int Map = 2;
}  // namespace defaultview

// One entry of the shared palette.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// The window side of the manager: the main window implements it; without
// one, notices go nowhere.
class ProjectObserver {
public:
    virtual ~ProjectObserver() = default;
    // A change to hand to every open view.
    virtual void ProjectChanged(const ChangeNotice& notice) = 0;
    // Pending edits of open views must reach the project now.
    virtual void CommitEdits() = 0;
    // The modified flag changed: refresh the command states.
    virtual void ModifiedChanged() = 0;
    // A run message joined the log: an open message log view shows it.
    virtual void MessageLogged(const RunMessage&) {}
    // False when handling ProjectChanged and ModifiedChanged changes nothing
    // in the project (it only reports), whatever the notice.
    virtual bool MayChangeProject() const { return true; }
};

bool IsDelayObject(const TOMEDObject* object);
bool IsGlobalClass(const TOMEClass* someClass);
bool IsLeafObject(const TOMEDObject* object);

class RunEngine;

class TOMEManager final : public ProjectContext, public RunMessageContext {
public:
    explicit TOMEManager(HostServices& host);
    ~TOMEManager() override;
    TOMEManager(const TOMEManager&) = delete;
    TOMEManager& operator=(const TOMEManager&) = delete;

    void SetObserver(ProjectObserver* observer) { observer_ = observer; }
    // Gives the bytes of a bitmap resource ("DELAYICON", "GLOBALICON",
    // "DEFAULTICON"), empty when there is none.
    void SetResourceLoader(std::function<std::string(const std::string&)> loader) {
        resourceLoader_ = std::move(loader);
    }
    std::string LoadResourceBitmap(const std::string& name) const;

    // --- Project life cycle ------------------------------------------------
    // 0 on success; on failure the project is closed.
    int NewProject(const std::string& fileName);
    // 0 on success, 1 on failure (the project then stays closed).
    int OpenProject(const std::string& fileName);
    // 0 on success, else 14 after showing "Could not save the project to ".
    int SaveProject();
    int SaveProjectAs(const std::string& fileName);
    void SetProjectPassword(const std::string& password) { Password = password; }
    void CloseProject();
    // Frees every item and recreates the predefined ones.
    void ClearProject();

    // --- Adding items ------------------------------------------------------
    void AddClass(TOMEClass* item);
    void AddDataInst(TOMEDataInst* item);
    // Adds the template and gives every object of its class an instance.
    void AddDataTemp(TOMEDataTemp* item);
    // 0 added, else the CheckLink result (the link is then not added).
    int AddDataLink(TOMEDataLink* item);
    void AddDObject(TOMEDObject* item);
    void AddModel(TOMEModel* item);
    void AddParseLib(TOMEParseLib* item);
    void AddParseRes(TOMEParseRes* item);
    // False when an entry for the same data took over S's save-when value
    // (S is then not added and stays the caller's).
    bool AddSaveValue(TOMESaveValue* item);
    void AddSymbol(TOMESymbol* item);
    void AddTemporal(TOMETemporal* item);
    void AddValue(TOMEValue* item);

    // --- Deleting items ----------------------------------------------------
    void DeleteClass(TOMEClass* item);
    void DeleteDataInst(TOMEDataInst* item);
    void DeleteDataLink(TOMEDataLink* item);
    void DeleteDataTemp(TOMEDataTemp* item);
    void DeleteDObject(TOMEDObject* item);
    void DeleteModel(TOMEModel* item);
    void DeleteModelSymbols(TOMEModel* model);
    void DeleteParseLib(TOMEParseLib* item);
    void DeleteParseRes(TOMEParseRes* item);
    void DeleteSaveValue(TOMESaveValue* item);
    void DeleteSymbol(TOMESymbol* item);
    void DeleteValue(TOMEValue* item);
    void ClearSaveValues();

    // --- Lookups -----------------------------------------------------------
    TOMEFileAccessClass& GetFileAccess() { return fileAccess_; }
    const TOMEFileAccessClass& GetFileAccess() const { return fileAccess_; }
    TSettings& GetSettings() { return settings_; }
    const TSettings& GetSettings() const { return settings_; }
    TOMETemporalManager& GetRunClock() { return runClock_; }
    const TOMETemporalManager& GetRunClock() const { return runClock_; }
    // The run engine: runs the whole system or chosen objects over the run period.
    RunEngine& GetRunEngine() { return *runEngine_; }
    TObjectsNotToRunClass& GetObjectsNotToRun() { return fileAccess_.ObjectsNotToRun; }

    TOMEClass* GetClassByID(std::int32_t id) const;
    TOMEClass* GetGlobalClass() const { return GetClassByID(kGlobalClassID); }
    TOMEClass* GetDelayClass() const { return GetClassByID(kDelayClassID); }
    TOMEDObject* GetDObjectByID(std::int32_t id) const;
    TOMEDObject* GetGlobalObject() const { return GetDObjectByID(kGlobalObjectID); }
    TOMEParseLib* GetParseLibByRunCode(std::int32_t code) const;
    TOMEDataInst* FindDataInst(const TOMEDObject* object, const TOMEDataTemp* dataTemp) const;
    TOMEDataLink* FindDataLink(const TOMEDataLink* link) const;
    std::vector<TOMEDObject*> GetDObjectsOfClass(const TOMEClass* someClass) const;
    std::vector<TOMEDataLink*> GetLinksBetween(const TOMEDObject* source, const TOMEDObject* destination) const;

    // The ordered item lists that selection controls show.
    std::vector<TOMEClass*> ClassChoices(bool skipGlobal) const;
    std::vector<TOMEDObject*> ObjectChoices(bool includeDelay) const;

    // --- Name checks -------------------------------------------------------
    bool IsClassNameUnique(const std::string& name, const TOMEClass* except) const;
    bool IsDataTempNameUnique(const std::string& name, const std::string& displayName, const TOMEClass* someClass,
                              const TOMEDataTemp* except) const;
    bool IsModelNameUnique(const std::string& name, const TOMEModel* model) const;
    bool IsObjectNameUnique(const std::string& name, const TOMEDObject* except, const TOMEDObject* parent) const;
    int CountNamesWithPrefix(const std::string& prefix, const TOMEDObject* except, const TOMEDObject* parent) const;

    // 0 valid, 1 circular, 2 invalid. An existing link between the same two
    // instances is removed on the way.
    int CheckLink(const TOMEDataLink& link);

    // --- Default views and settings ----------------------------------------
    int GetDefaultView(const TOMEDataTemp& dataTemp) const;
    void SetDefaultView(const TOMEDataTemp& dataTemp, int viewKind);
    int ReadSettingInteger(const std::string& section, const std::string& key, int defaultValue) const override;
    void WriteSettingInteger(const std::string& section, const std::string& key, int value);
    std::string ReadSettingString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const;
    void WriteSettingString(const std::string& section, const std::string& key, const std::string& value);

    // --- Paths -------------------------------------------------------------
    const std::string& GetProjectFolder() const { return ProjectFolder; }
    const std::string& GetProjectBaseName() const { return ProjectBaseName; }
    std::string GetProjectFileName() const { return ProjectFolder + ProjectBaseName + ".zud"; }
    std::string GetDesktopFileName() const { return ProjectFolder + ProjectBaseName + ".dsk"; }
    static std::string GetBaseName(const std::string& fileName);

    // --- Compiling ---------------------------------------------------------
    // Mode 1 (batch) asks nothing; mode 0 lets the window link the model's
    // symbols through the hooks.
    void CompileModel(TOMEModel* model, int mode);
    void SetCompileHooks(CompileHooks hooks) { compileHooks_ = std::move(hooks); }
    const CompileHooks& GetCompileHooks() const { return compileHooks_; }

    // --- Compile log -------------------------------------------------------
    void OpenCompileLog();
    void WriteCompileLog(const std::string& text);
    void CloseCompileLog();

    // --- State -------------------------------------------------------------
    bool IsProjectOpen() const { return ProjectOpen; }
    bool IsModified() const { return fileAccess_.Modified; }
    void SetModified();
    void ClearModified();
    const std::string& GetLastErrorText() const { return LastErrorText; }
    void SetLastErrorText(const std::string& text) { LastErrorText = text; }
    void SetRangeChecking(bool on) { rangeChecking_ = on; }
    bool GetRangeChecking() const { return rangeChecking_; }
    void SetUpdatesDisabled(bool disabled) { updatesDisabled_ = disabled; }
    bool GetUpdatesDisabled() const { return updatesDisabled_; }
    const std::vector<PaletteEntry>& GetPalette() const { return palette_; }
    TOMEDObject* GetCurrentObject() const { return CurrentObject; }
    TOMEModel* GetCurrentModel() const { return CurrentModel; }

    // Hands a change to the views, unless updates are disabled during a run,
    // the project is closing or none is open.
    void NotifyViews(std::uint8_t change, std::uint8_t kind, int column, int row, TOMEAbstractObject* item);

    // --- ProjectContext ----------------------------------------------------
    void MarkModified() override { SetModified(); }
    bool NoticesMayChangeProject() const override { return observer_ != nullptr && observer_->MayChangeProject(); }
    void Notify(const ChangeNotice& notice) override;
    HostServices& Host() override { return host_; }
    bool RangeChecking() const override { return rangeChecking_; }
    bool ModelRunning() const override { return CurrentModel != nullptr; }
    void ReportRunMessage(int category, const std::string& text) override;
    bool ShowIDs() const override { return settings_.ShowIDs; }
    bool TemporalData() const override { return runClock_.Temporal; }
    int FoundStepCount() const override { return runClock_.FoundStepCount; }
    double FirstDate() const override { return runClock_.FirstDate; }
    double StepLength() const override { return runClock_.StepLength; }
    void ComputeRunPeriod() override;
    void DeleteObject(TOMEDObject* object) override { DeleteDObject(object); }

    // --- RunMessageContext -------------------------------------------------
    int MessageLevel(int category) const override { return settings_.LevelOf(category); }
    int MaxMessagesInLog() const override { return settings_.MaxMessagesInLog; }
    bool DebugInfo() const override { return settings_.DebugInfo; }
    std::optional<RunLocation> ExecutingModel() const override;
    void MessageLogged(const RunMessage& message) override {
        if (observer_ != nullptr) observer_->MessageLogged(message);
    }

    // The object whose model is executing, and that model; set by the loader.
    TOMEDObject* CurrentObject = nullptr;
    TOMEModel* CurrentModel = nullptr;
    // The source line the executing model last recorded.
    std::int32_t CurrentLine = 0;

    std::string Password;
    std::string ProjectFolder;
    std::string ProjectFilePath;
    std::string ProjectBaseName;

private:
    void SetPaths(const std::string& fileName);
    void CreatePredefinedItems();
    bool LinkClosesLoop(TOMEDataInst* start);

    HostServices& host_;
    ProjectObserver* observer_ = nullptr;
    std::function<std::string(const std::string&)> resourceLoader_;
    CompileHooks compileHooks_;
    TSettings settings_;
    TOMEFileAccessClass fileAccess_;
    TOMETemporalManager runClock_;
    std::unique_ptr<RunEngine> runEngine_;
    std::vector<PaletteEntry> palette_;
    std::ofstream compileLog_;
    bool Closing = false;
    bool ProjectOpen = false;
    bool rangeChecking_ = false;
    bool updatesDisabled_ = false;
    std::string LastErrorText;
};

}  // namespace dorirav
