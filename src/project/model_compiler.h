#pragma once
// Compiling a model of the project: runs the compile driver over the model's
// formula, stores the compiled image, the entry offsets and the slot list in
// the model, recreates the model's symbols, and links symbols to the data
// templates of their class (the autolinking dialog's rules).

#include <functional>
#include <string>
#include <vector>

namespace dorirav {

class TOMEDataTemp;
class TOMEManager;
class TOMEModel;
class TOMESymbol;
struct CompileResult;

// Compile modes: batch never asks the person anything.
inline constexpr int kCompileInteractive = 0;
inline constexpr int kCompileBatch = 1;

// One line of the autolinking dialog: a symbol of the model (drawn bold and
// always checked) with the class's template of the same name when there is
// one, or a template of the class that no listed symbol refers to.
struct AutoLinkItem {
    std::string text;
    TOMESymbol* symbol = nullptr;
    TOMEDataTemp* dataTemp = nullptr;
    bool checked = false;

    bool IsSymbol() const { return symbol != nullptr; }
};

// What a window adds to a compile; every part is optional.
struct CompileHooks {
    // Receives the whole outcome (listing, symbol table) for the compiler
    // output and model symbols views.
    std::function<void(TOMEModel& model, const CompileResult& result)> compiled;
    // Brings the model's formula view forward after a failed compile.
    std::function<void(TOMEModel& model)> openFormulaView;
    // Shows a text file to the person; without it the compile log is never
    // offered.
    std::function<void(const std::string& path)> showFile;
    // The autolinking dialog. It may change the check marks of template
    // items; it returns true when the person confirms.
    std::function<bool(TOMEModel& model, std::vector<AutoLinkItem>& items)> autoLink;
};

// Compiles the model. Success leaves a non-empty CompiledCode and no error
// lines in the model's compile state; failure leaves the code empty and the
// entry offsets at -1. While a run is in progress or paused the model is
// left as it is and the person told why. Never throws.
void CompileModel(TOMEManager& manager, TOMEModel& model, int mode, const CompileHooks& hooks = {});
// The answer to a compile asked for during a run.
inline constexpr const char* kCompileDuringRunRefused =
    "Models cannot be compiled while a run is in progress. Stop the run first.";

// The autolinking dialog's items for the model: its symbols whose names hold
// an upper-case letter and do not begin with "_", then the class's templates
// no such symbol names.
std::vector<AutoLinkItem> AutoLinkItems(const TOMEModel& model);

// The dialog's two explanation texts for the model.
std::string AutoLinkSymbolsCaption(const TOMEModel& model);
std::string AutoLinkTemplatesCaption(const TOMEModel& model);

// The dialog's OK: binds every checked symbol to the class's template of its
// name (created as a local scalar when missing), deletes every unchecked
// template, and binds the model's "_" symbols to templates of the Global
// class (created when missing).
void AcceptAutoLink(TOMEManager& manager, TOMEModel& model, const std::vector<AutoLinkItem>& items);

// Binds each symbol of the model to the class's template of the same name,
// where there is one; creates nothing.
void BindSymbolsToTemplates(TOMEModel& model);

}  // namespace dorirav
