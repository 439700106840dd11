/*
 * Compiles a model's formula through the compile driver and writes the outcome back into the
 * model. Messages always go into its compile state. The entry offsets, the slot list and the code
 * image are stored only when the driver converted. Symbols are then rebuilt from the image slots,
 * and each one keeps any template binding that a symbol of the same name had before. An
 * interactive compile may afterwards offer the log and run the autolinking hook, whose confirmed
 * items are applied by AcceptAutoLink. ResetModel runs before the driver, so a failed or abandoned
 * compile leaves an empty image rather than stale code.
 */
#include "project/model_compiler.h"

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "compiler/compile_driver.h"
#include "compiler/symbol_table.h"
#include "model/host_services.h"
#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav {
namespace {

// Joined directly to the project folder, so the size check and the path handed to showFile name
// the same file.
constexpr const char* kLogFileName = "compilelog.txt";

// Slots whose names contain any of these markers get no TOMESymbol. It is a substring search, so a
// marker anywhere in the name counts: "x##TEMP" is skipped just like "##TEMP".
bool HasCompilerMarker(const std::string& name) {
    for (const char* marker : {"##CONST", "##TEMP", "##LOCAL"}) {
        if (name.find(marker) != std::string::npos) return true;
    }
    return false;
}

// Linear search by exact name. A null class yields null, so callers can pass model.Class without
// checking it first.
TOMEDataTemp* FindTemplate(const TOMEClass* owner, const std::string& name) {
    if (owner == nullptr) return nullptr;
    for (TOMEDataTemp* dataTemp : owner->DataTemplates) {
        if (dataTemp->Name == name) return dataTemp;
    }
    return nullptr;
}

// Builds a 1x1 scalar template with units 0 in the given class and registers it through
// AddDataTemp. The returned pointer is what the caller binds a symbol to.
TOMEDataTemp* AddScalarTemplate(TOMEManager& manager, TOMEClass& owner, const std::string& name,
                                std::uint8_t dataType, const std::string& description) {
    auto* dataTemp = new TOMEDataTemp();
    dataTemp->SetClass(&owner);
    dataTemp->SetName(name);
    dataTemp->SetDataType(dataType);
    dataTemp->SetUnits(0);
    dataTemp->SetDefaultWidth(1);
    dataTemp->SetDefaultHeight(1);
    dataTemp->SetDefaultValueType(VF_SCALAR);
    dataTemp->SetDescription(description);
    manager.AddDataTemp(dataTemp);
    return dataTemp;
}

// Puts the model into the failed-compile state before the driver runs: entries at -1, empty code
// and cleared messages. If the compile does not convert, or throws, this is the state that
// remains.
void ResetModel(TOMEModel& model) {
    model.SetMainEntry(-1);
    model.SetInitialisationEntry(-1);
    model.SetFinalisationEntry(-1);
    model.SetCompiledCode({});
    model.CompileState.Clear();
    model.NotifyChange(change::Changed);
}

// An empty message list still records one text, "No errors", but no line or column, so ErrorLines
// stays empty and CompileModel counts that as success. Each real message adds one entry to each of
// the three lists, keeping them index-aligned.
void StoreMessages(TOMEModel& model, const CompileResult& result) {
    TModelCompileState& state = model.CompileState;
    if (result.messages.empty()) {
        state.ErrorTexts.push_back("No errors");
        return;
    }
    for (const CompileMessage& message : result.messages) {
        state.ErrorTexts.push_back(message.text);
        state.ErrorLines.push_back(message.line);
        state.ErrorColumns.push_back(message.column);
    }
}

// A symbol's binding as the person left it, so that recompiling a model
// keeps its links to data templates.
struct Binding {
    TOMEDataTemp* dataTemp = nullptr;
    TOMEClass* owner = nullptr;
};

// Symbols without a template are skipped. With duplicate names, the later symbol in the list
// overwrites the earlier one, because operator[] assigns.
std::map<std::string, Binding> BindingsOf(const TOMEModel& model) {
    std::map<std::string, Binding> bindings;
    for (const TOMESymbol* symbol : model.Symbols) {
        if (symbol->DataTemplate != nullptr) bindings[symbol->Name] = {symbol->DataTemplate, symbol->Class};
    }
    return bindings;
}

// Order matters here. The bindings are captured before DeleteModelSymbols removes the old symbols;
// taken afterwards, there would be nothing left to carry across.
void StoreImage(TOMEManager& manager, TOMEModel& model, const CompileResult& result) {
    model.SetMainEntry(result.mainEntry);
    model.SetInitialisationEntry(result.initialisationEntry);
    model.SetFinalisationEntry(result.finalisationEntry);
    // ParseSymbols is cleared first, so it holds exactly one record per image slot, including
    // function and marked slots that get no symbol.
    model.ParseSymbols.Clear();
    for (const ImageSlot& slot : result.imageSlots) {
        auto record = std::make_unique<TOMEParseSymbol>();
        record->Name = slot.name;
        record->Flags = slot.flags;
        record->Num = slot.num;
        record->NumType = slot.numType;
        model.ParseSymbols.Add(std::move(record));
    }
    model.SetCompiledCode(result.image);

    const std::map<std::string, Binding> bindings = BindingsOf(model);
    manager.DeleteModelSymbols(&model);
    for (const ImageSlot& slot : result.imageSlots) {
        // Function slots and marked compiler slots stay only in ParseSymbols.
        if ((slot.flags & symbol_flag::Function) != 0 || HasCompilerMarker(slot.name)) continue;
        auto* symbol = new TOMESymbol();
        symbol->SetModel(&model);
        // The model's class is the default owner; a kept binding with a non-null owner replaces it
        // below.
        symbol->SetClass(model.Class);
        symbol->SetName(slot.name);
        symbol->SetStatus(0);
        // Deleting a template unbinds its symbols, so a kept binding is live.
        if (const auto kept = bindings.find(slot.name); kept != bindings.end()) {
            symbol->SetDataTemplate(kept->second.dataTemp);
            if (kept->second.owner != nullptr) symbol->SetClass(kept->second.owner);
        }
        manager.AddSymbol(symbol);
    }
}

bool CompileLogHasText(const TOMEManager& manager) {
    std::error_code error;
    // This overload of file_size reports problems through the error code instead of throwing, so a
    // missing or unreadable log counts as empty.
    const auto size = std::filesystem::file_size(manager.GetProjectFolder() + kLogFileName, error);
    return !error && size > 0;
}

void OfferCompileLog(TOMEManager& manager, const CompileHooks& hooks) {
    // Without a showFile hook, or with an empty log, no question is asked.
    if (!hooks.showFile || !CompileLogHasText(manager)) return;
    const MessageAnswer answer =
        manager.Host().ShowMessage(MessageKind::Information, "There are messages.  Do you wish to view the log file?",
                                   MessageButtons::YesNo);
    if (answer == MessageAnswer::Yes) hooks.showFile(manager.GetProjectFolder() + kLogFileName);
}

// Each symbol whose name starts with '_' is moved to the global class and bound to the global
// template of that name. A global input-output scalar is created when no such template exists.
// Without a global class nothing changes.
void LinkProjectGlobals(TOMEManager& manager, TOMEModel& model) {
    TOMEClass* global = manager.GetGlobalClass();
    if (global == nullptr) return;
    for (TOMESymbol* symbol : model.Symbols) {
        if (!symbol->Name.starts_with('_')) continue;
        TOMEDataTemp* dataTemp = FindTemplate(global, symbol->Name);
        if (dataTemp == nullptr) {
            dataTemp = AddScalarTemplate(manager, *global, symbol->Name, datatype::InputOutput, "Global variable");
        }
        symbol->SetDataTemplate(dataTemp);
        symbol->SetClass(global);
    }
}

}  // namespace

void CompileModel(TOMEManager& manager, TOMEModel& model, int mode, const CompileHooks& hooks) {
    HostServices& host = manager.Host();
    // A run in progress executes the models' code; replacing it mid-run
    // would pull it from under the steps still to come.
    if (!manager.GetRunClock().IsStopped()) {
        host.ShowMessage(MessageKind::Information, kCompileDuringRunRefused);
        return;
    }
    // Everything after the run check is inside the try, so the final status text and EndProgress
    // run whether or not the compile throws.
    try {
        host.BeginProgress("Compiling...", 100);
        manager.OpenCompileLog();
        ResetModel(model);

        CompileOptions options;
        options.optimise = model.Optimisation;
        // Both callbacks capture host by reference; they are used only during the CompileFormula
        // call below, while host is still alive.
        options.progress = [&host](int position) { host.SetProgress(position); };
        options.status = [&host](const std::string& text) { host.ShowStatus(text); };
        const CompileResult result = CompileFormula(SplitFormulaLines(model.Formula), options);

        if (result.abandoned) host.ShowMessage(MessageKind::Error, "Error running parser in Compile");
        if (result.optimisationFailed) manager.WriteCompileLog("Error during optimisation");
        StoreMessages(model, result);
        // Without conversion, the image, entries and symbols stay as ResetModel left them.
        if (result.converted) StoreImage(manager, model, result);
        if (hooks.compiled) hooks.compiled(model, result);
        if (!result.converted && hooks.openFormulaView) hooks.openFormulaView(model);

        host.ShowStatus("Linking model to data templates...");
        model.NotifyChange(change::Changed);
        manager.CloseCompileLog();
        // Batch mode skips both the log offer and autolinking, so nothing waits on the person.
        if (mode != kCompileBatch) OfferCompileLog(manager, hooks);

        // Autolinking is offered only when the compile produced no error lines. The "No errors"
        // entry adds none, so a clean compile qualifies.
        if (mode != kCompileBatch && model.CompileState.ErrorLines.empty() && hooks.autoLink) {
            std::vector<AutoLinkItem> items = AutoLinkItems(model);
            if (hooks.autoLink(model, items)) AcceptAutoLink(manager, model, items);
        }
    } catch (const std::exception&) {
        // The compile ends here; the model shows whatever state it reached.
        manager.CloseCompileLog();
    }
    host.ShowStatus("Done.");
    host.EndProgress();
}

// Symbol items come first, and symbolCount marks where they end, so template items appended later
// are never matched against. A class template whose name equals a symbol item's name relabels that
// item with the template's DisplayName and attaches it. Unmatched templates become unchecked
// items. Example: symbols A and B with templates B and C give items A, B (with B's display name
// and template) and C (unchecked).
std::vector<AutoLinkItem> AutoLinkItems(const TOMEModel& model) {
    std::vector<AutoLinkItem> items;
    for (TOMESymbol* symbol : model.Symbols) {
        if (IsGlobalSpelling(symbol->Name) && !symbol->Name.starts_with('_')) {
            items.push_back({symbol->Name, symbol, nullptr, true});
        }
    }
    const std::size_t symbolCount = items.size();
    // With no class, only the symbol items are returned.
    if (model.Class == nullptr) return items;
    for (TOMEDataTemp* dataTemp : model.Class->DataTemplates) {
        bool named = false;
        for (std::size_t index = 0; index < symbolCount; ++index) {
            AutoLinkItem& item = items[index];
            if (item.symbol->Name != dataTemp->Name) continue;
            item.text = dataTemp->DisplayName;
            item.dataTemp = dataTemp;
            named = true;
        }
        if (!named) items.push_back({dataTemp->DisplayName, nullptr, dataTemp, false});
    }
    return items;
}

std::string AutoLinkSymbolsCaption(const TOMEModel& model) {
    return "Bold items are symbols in the \"" + model.Name + "\" model.";
}

std::string AutoLinkTemplatesCaption(const TOMEModel& model) {
    const std::string className = model.Class != nullptr ? model.Class->Name : std::string();
    return "Unbolded items are data templates in the \"" + className +
           "\" class which are not referenced in this model.";
}

// Symbol items that are not checked keep whatever binding they had.
void AcceptAutoLink(TOMEManager& manager, TOMEModel& model, const std::vector<AutoLinkItem>& items) {
    for (const AutoLinkItem& item : items) {
        if (!item.IsSymbol() || !item.checked) continue;
        // Looks the template up by name instead of using item.dataTemp, so a symbol item with no
        // matching template gets one created here.
        TOMEDataTemp* dataTemp = FindTemplate(model.Class, item.symbol->Name);
        if (dataTemp == nullptr && model.Class != nullptr) {
            dataTemp = AddScalarTemplate(manager, *model.Class, item.symbol->Name, datatype::Local,
                                         "Automatically created by the compiler.");
        }
        item.symbol->SetDataTemplate(dataTemp);
    }
    for (const AutoLinkItem& item : items) {
        // Only template-only items can be deleted; a template attached to a symbol item is never
        // removed in this loop.
        if (!item.IsSymbol() && !item.checked && item.dataTemp != nullptr) manager.DeleteDataTemp(item.dataTemp);
    }
    LinkProjectGlobals(manager, model);
}

// Unlike AcceptAutoLink, a symbol with no matching template keeps its current binding.
void BindSymbolsToTemplates(TOMEModel& model) {
    for (TOMESymbol* symbol : model.Symbols) {
        if (TOMEDataTemp* dataTemp = FindTemplate(model.Class, symbol->Name)) symbol->SetDataTemplate(dataTemp);
    }
}

}  // namespace dorirav
