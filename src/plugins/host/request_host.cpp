/*
 * Routes each plug-in request from the plain C request function to the current RequestHost. The
 * host checks the code and the result address, then sends window codes to the installed
 * WindowRequests and every other code through the Perform groups in turn. A RequestHostScope sets
 * the file-level current host and restores the one it replaced, so scopes nest and the function
 * answers NOT_AVAILABLE when none is active. Every failure, thrown as RequestFailure or as any
 * other exception, becomes a status, and its message is kept in lastFailure_, which
 * GetLastErrorText prefers over the manager's own error text.
 */
#include "plugins/host/request_host.h"

#include <algorithm>
#include <new>
#include <set>

#include "model/items_class.h"
#include "model/items_object.h"
#include "model/value.h"
#include "project/domain_file.h"
#include "project/manager.h"
#include "project/value_text.h"
#include "runtime/run_messages.h"

namespace dorirav::plugins {

namespace {

// The host RequestFunction forwards to. Only RequestHostScope sets it, and a host's destructor
// clears it if it still points there, so a call after the host is gone answers NOT_AVAILABLE.
RequestHost* currentHost = nullptr;

// Has the DoriravRequest signature handed to plug-ins. A plug-in holds only this plain function
// pointer, so the host is reached through currentHost and not through a captured object.
std::int32_t RequestFunction(std::int32_t code, void* result, void* a1, void* a2, void* a3, void* a4, void* a5,
                             void* a6) {
    if (currentHost == nullptr) return DORIRAV_STATUS_NOT_AVAILABLE;
    return currentHost->Dispatch(code, result, a1, a2, a3, a4, a5, a6);
}

// The codes that store a result: their result address is required before
// anything is done.
bool HasResult(std::int32_t code) {
    // A static set built on the first call. count gives 1 for a listed code and 0 otherwise.
    static const std::set<std::int32_t> codes = {
        2,   3,   4,   6,   7,   8,   9,   10,  11,  13,  15,  16,  17,  19,  20,  21,  24,  25,  26,  27,  30,
        31,  32,  33,  36,  40,  41,  45,  46,  47,  48,  50,  52,  53,  57,  58,  63,  64,  65,  66,  68,  69,
        70,  71,  72,  74,  75,  79,  80,  81,  84,  85,  89,  90,  92,  93,  97,  104, 105, 107, 111, 113, 130,
        131, 132, 133, 134, 140, 141, 142, 144, 146, 147, 148, 150, 151, 152, 153, 154, 155, 156, 157};
    return codes.count(code) != 0;
}

// Every line, the last included, ends in a newline; e.g. {"a","b"} gives "a\nb\n", and an empty
// vector gives an empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

// Closed ranges 37..42, 105..122 and 130..136, plus 61. Dispatch tests this only after the code
// range and the result address, so a window code without its result address is refused for that
// even when no window is installed.
bool NeedsWindow(std::int32_t code) {
    return (code >= 37 && code <= 42) || code == 61 || (code >= 105 && code <= 122) || (code >= 130 && code <= 136);
}

RequestHost::RequestHost(TOMEManager& manager) : manager_(manager) {}

RequestHost::~RequestHost() {
    if (currentHost == this) currentHost = nullptr;
}

DoriravRequest RequestHost::Function() { return &RequestFunction; }

// Saves the host it replaces before installing its own, so each destructor restores exactly what
// its constructor replaced.
RequestHostScope::RequestHostScope(RequestHost& host) : previous_(currentHost) { currentHost = &host; }

RequestHostScope::~RequestHostScope() { currentHost = previous_; }

// Two try levels: the outer one catches what the inner handlers may throw themselves, such as a
// failed allocation while building arguments or composing a message.
std::int32_t RequestHost::Dispatch(std::int32_t code, void* result, void* a1, void* a2, void* a3, void* a4,
                                   void* a5, void* a6) noexcept {
    // RequestArguments keeps a pointer to this local array, so both live only for this call and
    // A1..A6 can be read by slot number.
    void* const slots[6] = {a1, a2, a3, a4, a5, a6};
    try {
        RequestArguments arguments(code, result, slots, manager_.GetFileAccess(), handedOut_);
        try {
            // The code range is tested before HasResult, so an unknown code gives UNKNOWN_CODE
            // even with no result address.
            if (code < 0 || code >= DORIRAV_REQUEST_COUNT)
                throw RequestFailure(DORIRAV_STATUS_UNKNOWN_CODE, "Cannot process function " + std::to_string(code) +
                                                                      "!  Please check your DORIRavevid version.");
            // Checked before any work, so a request that stores a result never changes the project
            // and then fails for want of a place to put the result.
            if (HasResult(code) && result == nullptr)
                throw arguments.Refused(DORIRAV_STATUS_MISSING_ARGUMENT, "the result address is missing");
            if (NeedsWindow(code)) {
                if (window_ == nullptr)
                    throw arguments.Refused(DORIRAV_STATUS_NEEDS_WINDOW, "needs the window of the program");
                window_->Handle(arguments);
            } else {
                Perform(arguments);
            }
            return DORIRAV_OK;
        } catch (const RequestFailure& failure) {
            lastFailure_ = failure.what();
            return failure.status;
        } catch (const std::exception& error) {
            lastFailure_ = "Error processing function " + std::to_string(code) + "!  " + error.what();
            return DORIRAV_STATUS_OPERATION_ERROR;
        } catch (...) {
            lastFailure_ = "Error processing function " + std::to_string(code) + "!";
            return DORIRAV_STATUS_OPERATION_ERROR;
        }
    } catch (...) {
        // Not even the message could be kept (out of memory).
        return DORIRAV_STATUS_OPERATION_ERROR;
    }
}

// Each group returns false for a code it does not handle, so the first group that knows a code
// carries it out; a code no group takes is refused as NOT_AVAILABLE.
void RequestHost::Perform(RequestArguments& arguments) {
    if (PerformProject(arguments) || PerformItems(arguments) || PerformRuns(arguments) ||
        PerformPlainForms(arguments))
        return;
    throw arguments.Refused(DORIRAV_STATUS_NOT_AVAILABLE, "is not offered by this host");
}

bool RequestHost::PerformProject(RequestArguments& a) {
    TOMEManager& m = manager_;
    switch (a.Code()) {
    case DORIRAV_ImportDomain: {
        // The mode is read and checked before the file name, so a bad mode is refused first;
        // anything above domainmode::Classes is out of range.
        const std::uint8_t mode = a.Byte(1);
        if (mode > domainmode::Classes) throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE, "the mode is 0 or 1");
        // Without A2 the import would need a file dialog, which only the window side can show.
        if (!a.Has(2)) throw a.Refused(DORIRAV_STATUS_NEEDS_WINDOW, "without a file name needs the window");
        if (!ImportDomain(m, mode, a.Text(2), true))
            throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "the domain file was not imported in full");
        return true;
    }
    case DORIRAV_ExportDomain: {
        const std::uint8_t mode = a.Byte(1);
        if (mode > domainmode::Classes) throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE, "the mode is 0 or 1");
        if (!a.Has(3)) throw a.Refused(DORIRAV_STATUS_NEEDS_WINDOW, "without a file name needs the window");
        std::vector<TOMEClass*> classes;
        // A class list is used only when A2 is present and not NULL; otherwise ExportDomain gets
        // nullptr in place of a list.
        const bool chosen = a.Has(2) && a.Reference(2) != nullptr;
        if (chosen) {
            // Each entry is looked up again among the live classes, because the list may hold
            // items deleted since it was handed out or items of another type.
            for (TOMEAbstractObject* item : a.List(2).items) {
                TOMEClass* someClass = FindLive<TOMEClass>(m.GetFileAccess(), item);
                if (someClass == nullptr)
                    throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "the list holds something that is no class");
                classes.push_back(someClass);
            }
        }
        if (!ExportDomain(m, mode, chosen ? &classes : nullptr, a.Text(3)))
            throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "the domain file was not written");
        return true;
    }
    case DORIRAV_ValueToText:
        a.StoreText(ValueToText(&a.Value(1)));
        return true;
    case DORIRAV_TextToValue: {
        // The reference is stored before handedOut_ takes ownership; if the store throws, the
        // unique_ptr frees the value, so nothing is kept that the plug-in never received.
        std::unique_ptr<TOMEValue> value = TextToValue(a.Text(1));
        a.StoreReference(value.get());
        if (value) handedOut_.values.push_back(std::move(value));
        return true;
    }
    case DORIRAV_IsModified: a.StoreBool(m.IsModified()); return true;
    case DORIRAV_SetModified: m.SetModified(); return true;
    // With no project open, an empty string is stored in place of any file name the manager still
    // holds.
    case DORIRAV_GetProjectFileName: a.StoreText(m.IsProjectOpen() ? m.GetProjectFileName() : ""); return true;
    case DORIRAV_GetDesktopFileName: a.StoreText(m.IsProjectOpen() ? m.GetDesktopFileName() : ""); return true;
    case DORIRAV_IsProjectOpen: a.StoreBool(m.IsProjectOpen()); return true;
    case DORIRAV_GetProjectFolder: a.StoreText(m.GetProjectFolder()); return true;
    case DORIRAV_GetProjectBaseName: a.StoreText(m.GetProjectBaseName()); return true;
    case DORIRAV_GetPalette: {
        std::string bytes;
        // Four bytes per palette entry, in the order red, green, blue, flags; e.g. 16 entries give
        // 64 bytes.
        for (const PaletteEntry& entry : m.GetPalette()) {
            bytes += static_cast<char>(entry.red);
            bytes += static_cast<char>(entry.green);
            bytes += static_cast<char>(entry.blue);
            bytes += static_cast<char>(entry.flags);
        }
        a.StoreBytes(bytes);
        return true;
    }
    // Refused outright; a plug-in reads and writes settings through the ReadSetting, WriteSetting
    // and GetSettingsFile cases.
    case DORIRAV_GetFileAccess:
    case DORIRAV_GetSettings:
        throw a.Refused(DORIRAV_STATUS_NOT_AVAILABLE, "has no plain C form; the other requests reach the same data");
    case DORIRAV_GetResourceModule:
    case DORIRAV_GetRunClock:
        throw a.Refused(DORIRAV_STATUS_NOT_AVAILABLE, "is not offered by this host");
    case DORIRAV_GetRangeChecking: a.StoreBool(m.GetRangeChecking()); return true;
    // A message left by a failed request of this host wins over the manager's error text whenever
    // it is not empty.
    case DORIRAV_GetLastErrorText: a.StoreText(lastFailure_.empty() ? m.GetLastErrorText() : lastFailure_); return true;
    case DORIRAV_GetCurrentModel: a.StoreReference(m.GetCurrentModel()); return true;
    case DORIRAV_GetCurrentObject: a.StoreReference(m.GetCurrentObject()); return true;
    case DORIRAV_ReadSettingString: a.StoreText(m.ReadSettingString(a.Text(1), a.Text(2), a.Text(3))); return true;
    case DORIRAV_ReadSettingInteger: a.StoreInteger(m.ReadSettingInteger(a.Text(1), a.Text(2), a.Integer(3))); return true;
    case DORIRAV_GetSettingsFile: {
        // No settings file gives an empty string; with A1 the keys of that section are listed,
        // otherwise the section names, one per line.
        const IniFile* file = m.GetSettings().File();
        if (file == nullptr) a.StoreText("");
        else if (a.Has(1)) a.StoreText(JoinLines(file->Keys(a.Text(1))));
        else a.StoreText(JoinLines(file->Sections()));
        return true;
    }
    case DORIRAV_WriteSettingString: m.WriteSettingString(a.Text(1), a.Text(2), a.Text(3)); return true;
    case DORIRAV_WriteSettingInteger: m.WriteSettingInteger(a.Text(1), a.Text(2), a.Integer(3)); return true;
    case DORIRAV_GetBaseName: a.StoreText(TOMEManager::GetBaseName(a.Text(1))); return true;
    case DORIRAV_OpenCompileLog: m.OpenCompileLog(); return true;
    case DORIRAV_WriteCompileLog: m.WriteCompileLog(a.Text(1)); return true;
    case DORIRAV_CloseCompileLog: m.CloseCompileLog(); return true;
    case DORIRAV_ClearProject: m.ClearProject(); return true;
    case DORIRAV_CreatePredefinedItems:
        // Every open project has them; ClearProject recreates them.
        if (m.GetGlobalClass() == nullptr)
            throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "no project is open");
        return true;
    case DORIRAV_CompileModel: {
        TOMEModel& model = a.Item<TOMEModel>(1);
        m.CompileModel(&model, a.Byte(2));
        return true;
    }
    case DORIRAV_ReportRunMessage: {
        const std::uint8_t category = a.Byte(1);
        m.ReportRunMessage(category, a.Text(2));
        return true;
    }
    case DORIRAV_LogSystemInfo: TheRunState().LogSystemInfo(a.Text(1)); return true;
    case DORIRAV_BeginProgress: {
        const std::string text = a.Text(1);
        // std::max raises a negative total to 0, e.g. -5 becomes 0.
        m.Host().BeginProgress(text, std::max(a.Integer(2), 0));
        return true;
    }
    case DORIRAV_SetProgress: m.Host().SetProgress(a.Integer(1)); return true;
    case DORIRAV_ShowStatus: m.Host().ShowStatus(a.Text(1)); return true;
    case DORIRAV_EndProgress:
        // A1 is optional; when given, it is shown as the final status before the progress ends.
        if (a.Has(1)) m.Host().ShowStatus(a.Text(1));
        m.Host().EndProgress();
        return true;
    case DORIRAV_SaveProject:
        if (!m.IsProjectOpen()) throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "no project is open");
        // SaveProject returns nonzero on failure, and the manager's last error text becomes the
        // refusal message.
        if (m.SaveProject() != 0) throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, m.GetLastErrorText());
        return true;
    case DORIRAV_ClearModified: m.ClearModified(); return true;
    case DORIRAV_SaveProjectAs: {
        // The file name is read before the open check, so a missing A1 is refused for that even
        // when no project is open.
        const std::string fileName = a.Text(1);
        if (!m.IsProjectOpen()) throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "no project is open");
        if (m.SaveProjectAs(fileName) != 0) throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, m.GetLastErrorText());
        return true;
    }
    // Not a project code; PerformItems and the later groups get their turn.
    default: return false;
    }
}

}  // namespace dorirav::plugins
