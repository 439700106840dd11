/*
 * Runs the screenshot tour through one shared Camera, which numbers pictures in the order they are
 * taken. The fixed sequence of calls in TakeScreenshots therefore fixes every file's number. The
 * helpers open views and dialogs of the loaded project. The pictures that need a model or object
 * of a user class pick the first one found and are skipped when there is none. The tour closes
 * every view and the project at the end. It returns 1 when the folders or project could not be
 * prepared, or when any picture was missing or failed to save.
 */
#include "screenshots.h"

#include "screenshots_camera.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "model/items.h"
#include "project/model_compiler.h"
#include "runtime/run_messages.h"
#include "ui/frame/about_dialog.h"
#include "ui/frame/main_window.h"
#include "ui/frame/model_library_dialogs.h"
#include "ui/frame/preferences_dialog.h"
#include "ui/structure/autolink_dialog.h"
#include "ui/structure/class_wizard.h"
#include "ui/structure/data_template_properties_dialog.h"
#include "ui/structure/formula_compile_outcome.h"
#include "ui/structure/formula_editor.h"
#include "ui/structure/formula_view.h"
#include "ui/structure/formula_views.h"
#include "ui/structure/model_information_dialog.h"
#include "ui/structure/object_properties_dialog.h"
#include "ui/structure/object_views.h"
#include "ui/structure/project_properties.h"
#include "ui/structure/symbol_selection_dialog.h"

namespace dorirav {

namespace {

// The project's first object and first model of a class of its own.
TOMEDObject* FirstUserObject(TOMEManager& manager) {
    // Walks objects in stored order and skips those with no class or a predefined class. Null
    // means there is none, and callers then leave out the pictures that need one.
    for (TOMEDObject* object : manager.GetFileAccess().DObjects)
        if (object->Class != nullptr && !object->Class->IsPredefined()) return object;
    return nullptr;
}

TOMEModel* FirstUserModel(TOMEManager& manager) {
    for (TOMEModel* model : manager.GetFileAccess().Models)
        if (model->Class != nullptr && !model->Class->IsPredefined()) return model;
    return nullptr;
}

// The global object's data is always pictured. A user object's data view is opened by
// OpenObjectDataView and then looked up by kind and object.
void TakeStructureViews(TfrmKARUMDIParent& window, Camera& camera) {
    TOMEManager& manager = window.Manager();
    camera.TakeView(window, window.OpenView(view_kind::ClassInformation), QStringLiteral("class-information"));
    camera.TakeView(window, window.OpenView(view_kind::DataTemplateList), QStringLiteral("data-template-list"));
    camera.TakeView(window, window.OpenView(view_kind::ObjectInformation), QStringLiteral("object-information"));
    camera.TakeView(window, window.OpenView(view_kind::ObjectData, manager.GetGlobalObject()),
                    QStringLiteral("global-data"));
    if (TOMEDObject* object = FirstUserObject(manager)) {
        OpenObjectDataView(window, *object);
        camera.TakeView(window, window.FindView(view_kind::ObjectData, object), QStringLiteral("object-data"));
    }
}

void TakeFormulaViews(TfrmKARUMDIParent& window, Camera& camera) {
    TOMEManager& manager = window.Manager();
    TOMEModel* model = FirstUserModel(manager);
    // With no user model, the delay class's first model is used instead, so that class must hold
    // at least one model.
    if (model == nullptr) model = manager.GetDelayClass()->Models.ItemAt(0);
    OpenModelFormula(window, *model);
    // If the cast yields null, TakeView reports the missing view and marks the tour failed, and
    // the line below skips the rest.
    auto* view = qobject_cast<TfrmModelFormulaView*>(window.FindView(view_kind::ModelFormula, model));
    camera.TakeView(window, view, QStringLiteral("formula"));
    if (view == nullptr) return;

    // A broken line shows in the error list; the formula is put back after.
    const std::string formula = model->Formula;
    // The prepended function has an assignment with no value, so compiling gives at least one
    // message. GoToMessage(0) then selects the first of them for the picture.
    view->Editor().setText(QString::fromStdString("function Main() {\n  Total = ;\n  return 0;\n}\n" + formula));
    manager.CompileModel(model, kCompileBatch);
    view->GoToMessage(0);
    camera.TakeView(window, view, QStringLiteral("formula-error"));
    // The real formula is restored and recompiled before the later pictures, so the compiler
    // output and symbol views show the model as saved.
    view->Editor().setText(QString::fromStdString(formula));
    manager.CompileModel(model, kCompileBatch);

    // Triggering the action opens the view, which is then found by its kind alone.
    view->ShowCompilerOutputAction()->trigger();
    camera.TakeView(window, window.FindViewByKind(view_kind::CompilerOutput), QStringLiteral("compiler-output"));
    view->ShowModelSymbolsAction()->trigger();
    camera.TakeView(window, window.FindViewByKind(view_kind::ModelSymbols), QStringLiteral("model-symbols"));

    // The auto-link dialog gets a fresh, empty compile outcome, and its items come from the chosen
    // model.
    TFormulaCompileOutcome outcome;
    TfrmDataTemplateAutoLinkDlg autoLink(outcome, &window);
    autoLink.Fill(*model, AutoLinkItems(*model));
    camera.TakeDialog(autoLink, QStringLiteral("autolinking"));

    TfrmVarFnSelectDlg selection(&window);
    selection.Prepare(QStringLiteral("Select a function..."), QStringLiteral("Functions"), FormulaFunctionNames());
    camera.TakeDialog(selection, QStringLiteral("insert-function"));

    TfrmModelInformationDlg information(&window);
    // The symbols come from compiling the model's formula lines directly, not from the manager's
    // last compilation.
    information.Build(CompileFormula(SplitFormulaLines(model->Formula)).symbols);
    camera.TakeDialog(information, QStringLiteral("model-information"));
}

void TakeItemDialogs(TfrmKARUMDIParent& window, Camera& camera) {
    TOMEManager& manager = window.Manager();
    TfrmClassWizardDlg wizard(manager, &window);
    // A name is filled in before the pages are walked, and each of the kPageCount pages is
    // pictured before Next moves on.
    wizard.NameBox()->setText(QStringLiteral("Bucket"));
    wizard.show();
    for (int page = 1; page <= TfrmClassWizardDlg::kPageCount; ++page) {
        camera.Take(wizard, QStringLiteral("class-wizard-%1").arg(page));
        wizard.Next();
    }
    wizard.hide();

    // Both property dialogs need a user object. The data template dialog also needs the object's
    // class to have at least one template, and shows the first one.
    if (TOMEDObject* object = FirstUserObject(manager)) {
        TfrmObjectPropertiesDlg objectDialog(manager, {}, &window);
        objectDialog.PresetEdit(*object);
        camera.TakeDialog(objectDialog, QStringLiteral("object-properties"));
        if (object->Class->DataTemplates.Count() > 0) {
            TfrmDataTemplatePropertiesDlg templateDialog(manager, &window);
            templateDialog.Preset(*object->Class->DataTemplates.ItemAt(0));
            camera.TakeDialog(templateDialog, QStringLiteral("data-template-properties"));
        }
    }
    TfrmProjectProperties properties(manager, &window);
    camera.TakeDialog(properties, QStringLiteral("project-properties"));

    TfrmCreateModelLibraryDlg library(manager, &window);
    camera.TakeDialog(library, QStringLiteral("model-library-export"));
    TfrmModelLibraryImport import(manager, &window);
    camera.TakeDialog(import, QStringLiteral("model-library-import"));
}

void TakeFrameDialogs(TfrmKARUMDIParent& window, Camera& camera) {
    // Two log lines are added first so the message log picture is not empty.
    TheRunState().LogSystemInfo("Run 1 started");
    TheRunState().LogSystemInfo("Run 1 finished after 12 steps");
    camera.TakeView(window, window.OpenView(view_kind::MessageLog), QStringLiteral("message-log"));

    TfrmPreferencesDlg preferences(&window);
    preferences.ShowSettings(window.Manager().GetSettings());
    preferences.show();
    // One picture per tab of the preferences dialog, numbered from 1 in the file names.
    auto* pages = preferences.findChild<QTabWidget*>();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        camera.Take(preferences, QStringLiteral("preferences-%1").arg(page + 1));
    }
    preferences.hide();

    TfrmAboutVOZEDlg about(&window);
    camera.TakeDialog(about, QStringLiteral("about"));
}

}  // namespace

int TakeScreenshots(TfrmKARUMDIParent& window, const QString& folder, const QString& project) {
    // The temporary folder is removed when this function returns, so a new project made in it
    // lasts only for the tour.
    QTemporaryDir projectFolder;
    if (!QDir().mkpath(folder) || !projectFolder.isValid()) {
        std::fprintf(stderr, "Could not prepare the folders for the pictures\n");
        return 1;
    }
    Camera camera(folder);
    // A fixed window size gives pictures of the same size on every run.
    window.resize(1100, 750);
    // The first picture is taken before any project is open.
    camera.Take(window, QStringLiteral("no-project"));

    // An empty project argument creates Screenshots.zud in the temporary folder.
    if (project.isEmpty())
        window.NewProjectFile(QDir(projectFolder.path()).filePath(QStringLiteral("Screenshots.zud")));
    else
        window.OpenProjectFile(project);
    // If neither opening nor creating worked, the tour stops before any view pictures are taken.
    if (!window.ProjectOpen()) {
        std::fprintf(stderr, "No project could be opened for the pictures\n");
        return 1;
    }
    camera.Take(window, QStringLiteral("project-open"));

    // The order below fixes the numbers in the picture names. A missing view inside a helper marks
    // the tour failed but does not stop it.
    TakeStructureViews(window, camera);
    TakeFormulaViews(window, camera);
    TakeItemDialogs(window, camera);
    TakeFrameDialogs(window, camera);
    TakeSystemViews(window, camera);
    TakeRunViews(window, camera);
    TakePluginViews(window, camera);
    TakeGraphViews(window, camera);

    // The pictures change nothing the person keeps.
    window.CloseAllViews();
    window.Manager().CloseProject();
    // Any missing view or unsaved picture gives exit status 1.
    return camera.Failed() ? 1 : 0;
}

}  // namespace dorirav
