// Compile commands: a formula file on its own, or the models of a project.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "compiler/compile_driver.h"
#include "compiler/compile_driver_symbols.h"
#include "project/model_compiler.h"

namespace dorirav::cli {
namespace {

// Binary mode keeps the bytes exactly as stored. Failing to open and failing during the read give
// the same message.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandError("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw CommandError("cannot read " + path);
    return text.str();
}

// Opens a file for writing; CommandError when it cannot be created.
std::ofstream CreateFile(const std::string& path) {
    // trunc empties an existing file, so output from an earlier run never survives.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw CommandError("cannot write " + path);
    return out;
}

void Finish(std::ofstream& out, const std::string& path) {
    // Closing flushes the buffer, so a write that fails only at flush time is still reported
    // instead of lost.
    out.close();
    if (!out) throw CommandError("cannot write " + path);
}

// One line per instruction: its text, a tab, its bytes.
void WriteListing(std::ostream& out, const CompileResult& result) {
    // Taking the shorter of the two line lists keeps either index from running past its end when
    // their lengths differ.
    const std::size_t lines = std::min(result.listing.TextLines().size(), result.listing.ByteLines().size());
    for (std::size_t line = 0; line < lines; ++line)
        out << result.listing.TextLines()[line] << '\t' << result.listing.ByteLines()[line] << '\n';
}

void WriteRow(std::ostream& out, const SymbolRow& row) {
    // Columns are joined by tabs with no leading tab; the headings row comes first.
    for (std::size_t column = 0; column < row.size(); ++column) out << (column == 0 ? "" : "\t") << row[column];
    out << '\n';
}

void WriteSymbols(std::ostream& out, const CompileResult& result) {
    WriteRow(out, SymbolRowHeadings());
    for (const SymbolRow& row : SymbolRows(result.symbols)) WriteRow(out, row);
}

// Failure is judged by ErrorLines; the ErrorTexts printed by the commands are not consulted here.
bool HasErrors(const TOMEModel& model) { return !model.CompileState.ErrorLines.empty(); }

std::string QualifiedName(const TOMEModel& model) {
    // A model with no class gives "/Model", and a model "Gauge" in class "Reach" gives
    // "Reach/Gauge"; this is the exact text that --model must match.
    return (model.Class != nullptr ? model.Class->Name : std::string()) + "/" + model.Name;
}

// The models to compile: every model in project order, or the one named
// CLASS/MODEL.
std::vector<TOMEModel*> ChosenModels(TOMEManager& manager, const std::string* name) {
    std::vector<TOMEModel*> models;
    for (TOMEModel* model : manager.GetFileAccess().Models)
        if (name == nullptr || QualifiedName(*model) == *name) models.push_back(model);
    // An empty result only throws when a name was asked for; a project with no models gives an
    // empty list, and the command then just saves.
    if (name != nullptr && models.empty()) throw CommandError("no model " + *name);
    return models;
}

// Links the model's symbols as the autolinking dialog does when every item is
// checked: missing templates are created, none is deleted.
void LinkEverySymbol(TOMEManager& manager, TOMEModel& model) {
    std::vector<AutoLinkItem> items = AutoLinkItems(model);
    for (AutoLinkItem& item : items) item.checked = true;
    AcceptAutoLink(manager, model, items);
}

}  // namespace

int CommandCompileFile(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--listing", "--symbols"}, {"--no-optimise"});
    const std::string& path = arguments.At(0, "MODEL.vd");
    const std::string formula = ReadWholeFile(path);

    // The ScratchFolder is declared before the Session, so the Session is destroyed first and the
    // folder is removed after the manager is gone.
    ScratchFolder scratch("dorirav-compile");
    Session session(false);
    TOMEManager& manager = session.Manager();
    // The throwaway project lives in the scratch folder and is never saved.
    if (manager.NewProject(scratch.File("compile-file.zud")) != 0) throw CommandError("cannot create a project");
    auto* owner = new TOMEClass();
    owner->SetName(std::filesystem::path(path).stem().string());
    manager.AddClass(owner);
    auto* model = new TOMEModel();
    model->SetClass(owner);
    // The class and the model both take the file's stem, so "flow.vd" compiles as model
    // "flow/flow".
    model->SetName(owner->Name);
    model->SetFormula(formula);
    model->SetOptimisation(!arguments.Flag("--no-optimise"));
    manager.AddModel(model);

    // Output files are created first, so that a path that cannot be written
    // fails the command before any work.
    const std::string* listingPath = arguments.Option("--listing");
    const std::string* symbolsPath = arguments.Option("--symbols");
    std::ofstream listing;
    std::ofstream symbols;
    if (listingPath != nullptr) listing = CreateFile(*listingPath);
    if (symbolsPath != nullptr) symbols = CreateFile(*symbolsPath);
    CompileHooks hooks;
    // The lambda captures the streams by reference; they outlive CompileModel, which is the only
    // code that can call the hook here.
    hooks.compiled = [&](TOMEModel&, const CompileResult& result) {
        if (listing.is_open()) WriteListing(listing, result);
        if (symbols.is_open()) WriteSymbols(symbols, result);
    };
    CompileModel(manager, *model, kCompileBatch, hooks);

    // Compiler messages go to standard output, one per line, before the output files are finished.
    for (const std::string& text : model->CompileState.ErrorTexts) std::cout << text << '\n';
    if (listingPath != nullptr) Finish(listing, *listingPath);
    if (symbolsPath != nullptr) Finish(symbols, *symbolsPath);
    // Either recorded error lines or a model that is not marked compiled make the command fail.
    return HasErrors(*model) || !model->IsCompiled() ? kFailed : kSuccess;
}

int CommandCompile(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--model", "--listing"}, {"--yes"});
    Session session(arguments.Flag("--yes"));
    session.Open(arguments.At(0, "PROJECT.zud"));
    TOMEManager& manager = session.Manager();
    const std::string* modelName = arguments.Option("--model");
    // The models are chosen before the listing file is created, so a wrong --model fails without
    // truncating an existing listing.
    const std::vector<TOMEModel*> models = ChosenModels(manager, modelName);

    std::ofstream listing;
    const std::string* listingPath = arguments.Option("--listing");
    if (listingPath != nullptr) listing = CreateFile(*listingPath);

    bool failed = false;
    for (TOMEModel* model : models) {
        CompileHooks hooks;
        hooks.compiled = [&](TOMEModel& item, const CompileResult& result) {
            if (!listing.is_open()) return;
            // The "== Class/Model" header separates models only when all of them are compiled into
            // one listing.
            if (modelName == nullptr) listing << "== " << QualifiedName(item) << '\n';
            WriteListing(listing, result);
        };
        CompileModel(manager, *model, kCompileBatch, hooks);
        for (const std::string& text : model->CompileState.ErrorTexts)
            std::cout << QualifiedName(*model) << ": " << text << '\n';
        // A failed model is not linked, but the remaining models are still compiled.
        if (HasErrors(*model) || !model->IsCompiled()) {
            failed = true;
            continue;
        }
        LinkEverySymbol(manager, *model);
    }
    if (listing.is_open()) Finish(listing, *listingPath);
    // The project is saved even when some models failed, so the links of the models that compiled
    // are kept; the exit code still reports the failure.
    session.Save();
    return failed ? kFailed : kSuccess;
}

}  // namespace dorirav::cli
