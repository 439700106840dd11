// The main window's commands: what each does and when it is enabled.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>
#include <QUrl>

#include "dorirav_build_info.h"
#include "project/domain_file.h"
#include "ui/frame/about_dialog.h"
#include "ui/frame/file_dialogs.h"
#include "ui/frame/main_window.h"
#include "ui/frame/model_library_dialogs.h"
#include "ui/frame/password_form.h"
#include "ui/frame/preferences_dialog.h"
#include "ui/frame/run_guard.h"

namespace dorirav {

namespace {

using enum Command;
using Operation = bool (TfrmKARUMDIChild::*)(bool);

// Where the help pages are looked for: beside the program, in the
// installation the program belongs to, then in the source tree the program
// was built from.
QString FindHelpFile(const QString& fileName) {
    // The folders are tried in list order and the first one that holds the page wins; only a
    // regular file matches, so a folder with that name does not.
    const QDir programFolder(QApplication::applicationDirPath());
    QStringList folders{programFolder.filePath(QStringLiteral("docs")),
                        programFolder.filePath(QString::fromLatin1(installed::kDocFolder))};
#ifdef DORIRAV_DOCS_DIR
    // Only builds that define DORIRAV_DOCS_DIR get this last fallback folder.
    folders.append(QStringLiteral(DORIRAV_DOCS_DIR));
#endif
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(fileName));
        if (file.isFile()) return file.absoluteFilePath();
    }
    // An empty string means no folder held the page; ExecuteHelpAction checks for exactly that and
    // reports the page as not installed.
    return {};
}

}  // namespace

void TfrmKARUMDIParent::ConnectCommands() {
    // Passing this as the context object ties each connection to the window's lifetime. The
    // handler may be a member function pointer or a lambda, which is why it is taken as auto.
    const auto on = [this](Command command, auto handler) {
        connect(Action(command), &QAction::triggered, this, handler);
    };
    on(FileNew, &TfrmKARUMDIParent::ExecuteFileNewAction);
    on(FileOpen, &TfrmKARUMDIParent::ExecuteFileOpenAction);
    on(FileSave, &TfrmKARUMDIParent::ExecuteFileSaveAction);
    on(FileSaveAs, &TfrmKARUMDIParent::ExecuteFileSaveAsAction);
    on(FileSaveAsPassword, &TfrmKARUMDIParent::ExecuteFileSaveAsPasswordAction);
    on(FileClose, &TfrmKARUMDIParent::ExecuteFileCloseAction);
    // Exit goes through QWidget::close, so it takes the same path as closing the window from its
    // frame, including any close-event handling.
    on(FileExit, &QWidget::close);
    on(EditPreferences, &TfrmKARUMDIParent::ExecuteEditPreferencesAction);
    on(WindowCascade, [this] { mdiArea_->cascadeSubWindows(); });
    on(WindowTile, [this] { mdiArea_->tileSubWindows(); });
    on(WindowArrangeIcons, &TfrmKARUMDIParent::ExecuteWindowArrangeIconsAction);
    on(WindowMinimizeAll, &TfrmKARUMDIParent::ExecuteWindowMinimizeAllAction);
    on(WindowRefresh, &TfrmKARUMDIParent::ExecuteWindowRefreshAction);
    // The wizard runs modally, and enabled states are recomputed only after it returns, so the
    // menus reflect whatever the import left in the project.
    on(Command::ImportModelLibrary, [this] {
        TfrmModelLibraryImport wizard(*manager_, this);
        wizard.exec();
        UpdateCommandStates();
    });
    on(ExportModelLibrary, [this] {
        // Edits still pending in open views are committed first so the exported library includes
        // them.
        CommitEdits();
        TfrmCreateModelLibraryDlg dialog(*manager_, this);
        dialog.exec();
    });
    on(ImportDomainFile, &TfrmKARUMDIParent::ExecuteImportDomainAction);
    on(ImportClassFile, &TfrmKARUMDIParent::ExecuteImportClassesAction);
    on(ExportDomainFile, [this] { ExecuteExportAction(domainmode::Domain); });
    on(ExportClassFile, [this] { ExecuteExportAction(domainmode::Classes); });
    on(HelpContents, [this] { ExecuteHelpAction(QStringLiteral("user-guide.html")); });
    // This is the same page as Contents; the second argument becomes the URL fragment, so the
    // browser jumps to the tutorials section.
    on(HelpTutorials, [this] { ExecuteHelpAction(QStringLiteral("user-guide.html"), QStringLiteral("tutorials")); });
    on(HelpAbout, &TfrmKARUMDIParent::ExecuteHelpAboutAction);
    // These two are checkable actions: triggered passes the new check state, which goes unchanged
    // to the manager.
    on(RunRangeChecking, [this](bool checked) { manager_->SetRangeChecking(checked); });
    on(RunDisableUpdates, [this](bool checked) { manager_->SetUpdatesDisabled(checked); });

    // Each of these runs on whichever view is active at trigger time, not the one active while
    // connecting; see ConnectViewCommand.
    ConnectViewCommand(FilePrint, &TfrmKARUMDIChild::FilePrint);
    ConnectViewCommand(FilePrintPreview, &TfrmKARUMDIChild::FilePrintPreview);
    ConnectViewCommand(EditCut, &TfrmKARUMDIChild::EditCut);
    ConnectViewCommand(EditCopy, &TfrmKARUMDIChild::EditCopy);
    ConnectViewCommand(EditPaste, &TfrmKARUMDIChild::EditPaste);
    ConnectViewCommand(EditFind, &TfrmKARUMDIChild::EditFind);
    ConnectViewCommand(EditFindNext, &TfrmKARUMDIChild::EditFindNext);
    ConnectViewCommand(EditReplace, &TfrmKARUMDIChild::EditReplace);
    ConnectViewCommand(ViewValueAuto, &TfrmKARUMDIChild::ViewAuto);
    ConnectViewCommand(ViewValueRaster, &TfrmKARUMDIChild::ViewAsRaster);
    ConnectViewCommand(ViewValueNumeric, &TfrmKARUMDIChild::ViewAsNumeric);
    ConnectViewCommand(ViewValueGraph, &TfrmKARUMDIChild::ViewAsGraph);

    // The lambda is called at trigger time, so the System and Global Data views open on the global
    // object of the project that is open then.
    const auto globalObject = [this]() -> TOMEAbstractObject* { return manager_->GetGlobalObject(); };
    ConnectOpenView(ViewSystem, view_kind::System, globalObject);
    ConnectOpenView(ViewRunManager, view_kind::RunManager);
    ConnectOpenView(ViewClassInformation, view_kind::ClassInformation);
    ConnectOpenView(ViewObjectInformation, view_kind::ObjectInformation);
    ConnectOpenView(ViewRunLibrary, view_kind::RunLibrary);
    ConnectOpenView(ViewDataTemplateList, view_kind::DataTemplateList);
    ConnectOpenView(ViewDataLinksList, view_kind::Links);
    ConnectOpenView(ViewTemporalData, view_kind::TemporalData);
    ConnectOpenView(ViewGlobalData, view_kind::ObjectData, globalObject);
    ConnectOpenView(ViewMessageLog, view_kind::MessageLog);

    // Commands whose work belongs to other parts of the program.
    for (Command command : {ImportDataWizard, FileProperties, RunStart,
                            RunDescription, RunDataToSave, RunObjectsToRun, RunMessages, RunCompileAll,
                            ViewCustomViews, ViewMultiGraph}) {
        // The handler is looked up when the action fires, so one registered later through
        // SetCommandHandler takes effect without reconnecting. With no handler registered the
        // trigger does nothing, and CommandAvailable keeps such commands disabled in any case.
        connect(Action(command), &QAction::triggered, this, [this, command] {
            if (const auto handler = handlers_.find(command); handler != handlers_.end()) handler->second();
        });
    }
}

// Passing false asks the view to carry the operation out; ViewAnswers passes true to ask only
// whether it could. With no active view the trigger is ignored.
void TfrmKARUMDIParent::ConnectViewCommand(Command command, Operation operation) {
    connect(Action(command), &QAction::triggered, this, [this, operation] {
        if (TfrmKARUMDIChild* view = ActiveView()) (view->*operation)(false);
    });
}

// The subject function is optional: when it is empty the view opens with a null subject, and when
// it is given it is evaluated on every trigger.
void TfrmKARUMDIParent::ConnectOpenView(Command command, std::int32_t kind,
                                        std::function<TOMEAbstractObject*()> subject) {
    connect(Action(command), &QAction::triggered, this, [this, kind, subject] {
        OpenView(kind, subject ? subject() : nullptr);
    });
}

// A second call for the same command replaces the earlier handler. States are refreshed because
// CommandAvailable enables the ten handler-backed commands only while a handler is present.
void TfrmKARUMDIParent::SetCommandHandler(Command command, std::function<void()> handler) {
    handlers_[command] = std::move(handler);
    UpdateCommandStates();
}

// A later registration for the same kind replaces its factory. OpenView and desktop restoring
// create views only through this table, so states are refreshed.
void TfrmKARUMDIParent::RegisterView(std::int32_t kind, ViewFactory factory) {
    factories_[kind] = std::move(factory);
    UpdateCommandStates();
}

// --- Enabled states -------------------------------------------------------------

bool TfrmKARUMDIParent::ViewAnswers(Operation operation) const {
    // Asks the active view, by passing true, whether it can do the operation now; with no active
    // view the answer is no.
    TfrmKARUMDIChild* view = ActiveView();
    return view != nullptr && (view->*operation)(true);
}

// A command is available when whatever carries it out is part of the program.
bool TfrmKARUMDIParent::CommandAvailable(Command command) const {
    // Commands that open views depend on a registered view kind, and the ten commands wired in
    // ConnectCommands' loop depend on an installed handler. Every other command counts as
    // available.
    switch (command) {
    case ViewSystem: return HasView(view_kind::System);
    case ViewRunManager: return HasView(view_kind::RunManager);
    case ViewClassInformation: return HasView(view_kind::ClassInformation);
    case ViewObjectInformation: return HasView(view_kind::ObjectInformation);
    case ViewRunLibrary: return HasView(view_kind::RunLibrary);
    case ViewDataTemplateList: return HasView(view_kind::DataTemplateList);
    case ViewDataLinksList: return HasView(view_kind::Links);
    case ViewTemporalData: return HasView(view_kind::TemporalData);
    case ViewGlobalData: return HasView(view_kind::ObjectData);
    case ViewMessageLog: return HasView(view_kind::MessageLog);
    case ImportDataWizard:
    case FileProperties:
    case RunStart:
    case RunDescription:
    case RunDataToSave:
    case RunObjectsToRun:
    case RunMessages:
    case RunCompileAll:
    case ViewCustomViews:
    case ViewMultiGraph: return handlers_.contains(command);
    default: return true;
    }
}

void TfrmKARUMDIParent::UpdateCommandStates() {
    // Before the actions exist there is nothing to enable.
    if (actions_.empty()) return;
    const bool open = projectOpen_;
    const bool views = open && !Views().empty();
    // Every state set through enable is ANDed with CommandAvailable, so a command whose view kind
    // or handler is absent stays disabled whatever the project state.
    const auto enable = [this](Command command, bool enabled) {
        Action(command)->setEnabled(enabled && CommandAvailable(command));
    };

    // This first pass enables by project state alone. Later passes in this method overwrite some
    // of the same actions, so the order of the passes matters.
    for (Command command :
         {FileClose, FileSaveAs, FileSaveAsPassword, FileProperties, ImportDomainFile, ImportClassFile,
          ExportDomainFile, ExportClassFile, RunStart, RunDescription, RunDataToSave,
          RunObjectsToRun, RunMessages, RunCompileAll, Command::ImportModelLibrary,
          ImportDataWizard, ExportModelLibrary, ViewSystem, ViewRunManager, ViewClassInformation,
          ViewObjectInformation, ViewRunLibrary, ViewTemporalData, ViewDataTemplateList, ViewGlobalData,
          ViewCustomViews, ViewMessageLog, ViewMultiGraph})
        enable(command, open);
    // Whole menus are found by object name; a name with no matching menu is skipped.
    for (const char* menu : {"miRun", "miView", "miTools", "miEdit", "miFileImport", "miFileExport"})
        if (auto* item = findChild<QMenu*>(QString::fromLatin1(menu))) item->menuAction()->setEnabled(open);

    // What could pull the project from under a run waits for its end.
    const bool running = RunInProgress(*this);
    // New and Open bypass enable, so they ignore CommandAvailable and the project state and depend
    // only on whether a run is going on.
    for (Command command : {FileNew, FileOpen}) Action(command)->setEnabled(!running);
    // Worked case: with a project open and a run in progress, the first pass enables FileClose and
    // this pass disables it again, because the later call wins.
    for (Command command : {FileClose, ImportDomainFile, ImportClassFile, Command::ImportModelLibrary,
                            ImportDataWizard, RunCompileAll, RunDataToSave, RunObjectsToRun})
        enable(command, open && !running);

    // Save needs an open project plus a change, either in the project or in the window layout
    // stored with it.
    enable(FileSave, open && (manager_->IsModified() || desktopModified_));
    const std::pair<Command, Operation> viewOperations[] = {
        {EditCut, &TfrmKARUMDIChild::EditCut},           {EditCopy, &TfrmKARUMDIChild::EditCopy},
        {EditPaste, &TfrmKARUMDIChild::EditPaste},       {EditFind, &TfrmKARUMDIChild::EditFind},
        {EditFindNext, &TfrmKARUMDIChild::EditFindNext}, {EditReplace, &TfrmKARUMDIChild::EditReplace},
        {ViewValueAuto, &TfrmKARUMDIChild::ViewAuto},    {ViewValueRaster, &TfrmKARUMDIChild::ViewAsRaster},
        {ViewValueNumeric, &TfrmKARUMDIChild::ViewAsNumeric}, {ViewValueGraph, &TfrmKARUMDIChild::ViewAsGraph},
        {FilePrint, &TfrmKARUMDIChild::FilePrint},       {FilePrintPreview, &TfrmKARUMDIChild::FilePrintPreview},
    };
    // A value or edit command also needs the active view's consent. For example, Copy stays
    // disabled while views are open if the active view's EditCopy(true) returns false.
    for (const auto& [command, operation] : viewOperations) enable(command, views && ViewAnswers(operation));
    // Window arranging needs at least one view of an open project.
    for (Command command : {WindowCascade, WindowTile, WindowArrangeIcons, WindowMinimizeAll}) enable(command, views);
}

// --- Handlers ---------------------------------------------------------------------

void TfrmKARUMDIParent::ExecuteFileNewAction() {
    // The current project is closed, after any prompt to save, before the file dialog appears;
    // cancelling that prompt leaves everything as it was.
    if (CloseProjectWithPrompt() == MessageAnswer::Cancel) return;
    // An empty optional means the dialog was dismissed, and no project is created.
    if (const std::optional<QString> file = AskNewProject(this)) NewProjectFile(*file);
}

void TfrmKARUMDIParent::ExecuteFileOpenAction() {
    if (CloseProjectWithPrompt() == MessageAnswer::Cancel) return;
    if (const std::optional<QString> file = AskOpenProject(this)) OpenProjectFile(*file);
}

// Opens a named file without a dialog, after the same close prompt that Open uses.
void TfrmKARUMDIParent::OpenRecentFile(const QString& fileName) {
    if (CloseProjectWithPrompt() == MessageAnswer::Cancel) return;
    OpenProjectFile(fileName);
}

void TfrmKARUMDIParent::ExecuteFileSaveAction() { SaveProjectFile(); }

void TfrmKARUMDIParent::ExecuteImportDomainAction() {
    // The file is asked for first and the import is confirmed next; declining either one leaves
    // the project and its views untouched.
    const std::optional<QString> file = AskImportFile(this, QStringLiteral("dom"), 0);
    // The views go before the project's items do.
    if (!file || !ConfirmDomainImport(*manager_)) return;
    CloseAllViews();
    ImportDomain(*manager_, domainmode::Domain, file->toStdString(), false);
    // After the import, the class information view is opened so the imported classes are shown at
    // once.
    OpenView(view_kind::ClassInformation);
    UpdateCommandStates();
}

void TfrmKARUMDIParent::ExecuteImportClassesAction() {
    // Unlike a domain import, a class import keeps the open views.
    if (const std::optional<QString> file = AskImportFile(this, QStringLiteral("cls"), 1))
        ImportDomain(*manager_, domainmode::Classes, file->toStdString());
    // States are refreshed whether or not a file was chosen.
    UpdateCommandStates();
}

void TfrmKARUMDIParent::ExecuteExportAction(int mode) {
    // Pending view edits are committed so the exported file reflects them.
    CommitEdits();
    // Any mode other than Domain is given the class file extension.
    const bool domain = mode == domainmode::Domain;
    if (const std::optional<QString> file =
            AskExportFile(this, domain ? QStringLiteral("dom") : QStringLiteral("cls"), domain ? 0 : 1))
        ExportDomain(*manager_, mode, nullptr, file->toStdString());
}

void TfrmKARUMDIParent::ExecuteFileSaveAsAction() {
    // The dialog starts from the current project's path, and states are refreshed even if it is
    // cancelled.
    if (const std::optional<QString> file =
            AskSaveProjectAs(this, QString::fromStdString(manager_->ProjectFilePath)))
        SaveProjectAs(*file);
    UpdateCommandStates();
}

void TfrmKARUMDIParent::ExecuteFileSaveAsPasswordAction() {
    // The password is taken before the Save As dialog; cancelling the password prompt skips saving
    // altogether.
    const std::optional<QString> password = passwordForm_->Ask(true);
    if (!password) return;
    manager_->SetProjectPassword(password->toStdString());
    ExecuteFileSaveAsAction();
}

void TfrmKARUMDIParent::ExecuteFileCloseAction() {
    if (CloseProjectWithPrompt() == MessageAnswer::Cancel) return;
    // States are refreshed only when the project really closed.
    if (!manager_->IsProjectOpen()) UpdateCommandStates();
}

void TfrmKARUMDIParent::ExecuteEditPreferencesAction() {
    // Edit returns true when the settings were changed; a refresh notice then reaches the open
    // views.
    if (preferences_->Edit(manager_->GetSettings())) ExecuteWindowRefreshAction();
}

// Lines the minimised views up along the bottom of the document area.
void TfrmKARUMDIParent::ExecuteWindowArrangeIconsAction() {
    // Views are placed left to right in Views() order, topmost first, each flush with the
    // viewport's bottom edge. For example, with a 600-pixel-high viewport and two minimised views
    // 160 wide and 30 high, they land at (0, 570) and (160, 570). Views that are not minimised
    // keep their place.
    const int bottom = mdiArea_->viewport()->height();
    int left = 0;
    for (TfrmKARUMDIChild* view : Views()) {
        if (!view->isMinimized()) continue;
        view->move(left, bottom - view->height());
        left += view->width();
    }
}

void TfrmKARUMDIParent::ExecuteWindowMinimizeAllAction() {
    // The views are minimised from the bottom of the stack upward, since Views() lists the topmost
    // first.
    const std::vector<TfrmKARUMDIChild*> views = Views();
    for (auto view = views.rbegin(); view != views.rend(); ++view) (*view)->showMinimized();
}

void TfrmKARUMDIParent::ExecuteWindowRefreshAction() {
    // A Clock operation carries no item, so ProjectChanged hands the views a Refresh with a null
    // notice.
    manager_->Notify(ChangeNotice{change::Clock, kind::Refresh, 0, 0, nullptr});
}

void TfrmKARUMDIParent::ExecuteHelpAction(const QString& fileName, const QString& section) {
    const QString path = FindHelpFile(fileName);
    // An empty path from FindHelpFile means the page is in none of the searched folders.
    if (path.isEmpty()) {
        host_.ShowMessage(MessageKind::Information,
                          "The help page " + fileName.toStdString() + " is not installed with this copy of the program.");
        return;
    }
    QUrl page = QUrl::fromLocalFile(path);
    // An empty section leaves the URL without a fragment, so the page opens at its top.
    if (!section.isEmpty()) page.setFragment(section);
    // openUrl returns false when no program could be started to show the page.
    if (!QDesktopServices::openUrl(page))
        host_.ShowMessage(MessageKind::Error, "No web browser could be started to show " + path.toStdString());
}

// Runs the about dialog modally.
void TfrmKARUMDIParent::ExecuteHelpAboutAction() { about_->exec(); }

}  // namespace dorirav
