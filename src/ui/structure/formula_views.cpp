/*
 * Connects the formula views to the frame and to the project manager. One compile outcome and one
 * autolink dialog are made per registration and shared by the three view factories and the compile
 * hooks. After each compile, ShowCompiled stores the result in that outcome, then refreshes the
 * compiler output view, the model's symbols view and the model's formula view. Compile-all walks a
 * snapshot of the model list.
 */
#include "ui/structure/formula_views.h"

#include <QDesktopServices>
#include <QUrl>
#include <vector>

#include "model/items.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/structure/autolink_dialog.h"
#include "ui/structure/compiler_output_view.h"
#include "ui/structure/formula_compile_outcome.h"
#include "ui/structure/formula_view.h"
#include "ui/structure/model_symbols_view.h"

namespace dorirav {

namespace {

// Shows the outcome in the views that present it.
void ShowCompiled(TfrmKARUMDIParent& frame, TFormulaCompileOutcome& outcome, TOMEModel& model,
                  const CompileResult& result) {
    // Stored first, so the views refreshed below, which were built on this same outcome object,
    // rebuild from this result.
    outcome.Store(model, result);
    // The compiler output view is looked up by kind alone, while the symbols view must belong to
    // this model.
    if (auto* output = qobject_cast<TfrmCompilerOutputView*>(frame.FindViewByKind(view_kind::CompilerOutput))) {
        output->Rebuild();
    }
    if (auto* symbols = qobject_cast<TfrmModelSymbolsView*>(frame.FindView(view_kind::ModelSymbols, &model))) {
        symbols->Rebuild();
    }
    // Directly, as change notices are held back while a run has updates off.
    if (model.FormulaView != nullptr) model.FormulaView->ShowCompileState();
}

// Opens a text file in the desktop's own viewer; the path is handed over as
// a file address, never through a command line.
void ShowTextFile(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void CompileAllModels(TfrmKARUMDIParent& frame) {
    TOMEManager& manager = frame.Manager();
    const TOMEMainModelList& models = manager.GetFileAccess().Models;
    // A copy of the list is walked, so compiling, which may change the project's model list,
    // cannot disturb the loop.
    const std::vector<TOMEModel*> order(models.begin(), models.end());
    for (TOMEModel* model : order) {
        // Autolinking after one model may change the project; compile only
        // the models it still holds.
        if (models.Contains(model)) manager.CompileModel(model, kCompileInteractive);
    }
}

}  // namespace

void RegisterFormulaViews(TfrmKARUMDIParent& frame) {
    // Both objects are created with the frame as parent. The factories and hooks below hold them
    // by raw pointer and the frame by reference, so none of them may run after the frame is gone.
    auto* outcome = new TFormulaCompileOutcome(&frame);
    auto* autoLink = new TfrmDataTemplateAutoLinkDlg(*outcome, &frame);

    frame.RegisterView(view_kind::ModelFormula,
                       [outcome](TfrmKARUMDIParent& owner) { return new TfrmModelFormulaView(owner, *outcome); });
    frame.RegisterView(view_kind::ModelSymbols,
                       [outcome](TfrmKARUMDIParent&) { return new TfrmModelSymbolsView(*outcome); });
    frame.RegisterView(view_kind::CompilerOutput,
                       [outcome](TfrmKARUMDIParent&) { return new TfrmCompilerOutputView(*outcome); });

    CompileHooks hooks;
    hooks.compiled = [&frame, outcome](TOMEModel& model, const CompileResult& result) {
        ShowCompiled(frame, *outcome, model, result);
    };
    hooks.openFormulaView = [&frame](TOMEModel& model) { OpenModelFormula(frame, model); };
    hooks.showFile = ShowTextFile;
    hooks.autoLink = [autoLink](TOMEModel& model, std::vector<AutoLinkItem>& items) {
        return autoLink->Run(model, items);
    };
    frame.Manager().SetCompileHooks(std::move(hooks));

    frame.SetCommandHandler(Command::RunCompileAll, [&frame] { CompileAllModels(frame); });
}

void OpenModelFormula(TfrmKARUMDIParent& frame, TOMEModel& model) { frame.OpenView(view_kind::ModelFormula, &model); }

// Shown as an information message rather than an error, and no view is opened.
void OpenObjectModelFormula(TfrmKARUMDIParent& frame, TOMEDObject& object) {
    if (object.Model == nullptr) {
        frame.Host().ShowMessage(MessageKind::Information,
                                 "This object does not contain a model.  Edit the object to select a model first.");
        return;
    }
    OpenModelFormula(frame, *object.Model);
}

}  // namespace dorirav
