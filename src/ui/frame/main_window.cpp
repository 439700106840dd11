/*
 * Builds and runs the main window: on construction it creates the project manager, one action per
 * entry of the command table, the menus, two toolbars and a status bar holding a progress bar and
 * a text panel. It also restores the window placement and toolbar visibility saved by the previous
 * session. StartUp then loads the resource library and reads the command line, which names either
 * an auto-start library or a project file plus a plug-in view. The project functions open, create,
 * save and close the project through the manager, keeping the title, the recent-file list and the
 * views in step. The loading_, projectOpen_ and closingViews_ flags decide when moving or resizing
 * the window counts as a change to the desktop.
 */
#include "ui/frame/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <cstdlib>
#include <ctime>

#include "dorirav_build_info.h"
#include "ui/frame/about_dialog.h"
#include "ui/frame/auto_start.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/message_log_view.h"
#include "ui/frame/password_form.h"
#include "ui/frame/preferences_dialog.h"
#include "ui/frame/program_registry.h"
#include "ui/frame/resource_library.h"
#include "ui/frame/run_guard.h"

namespace dorirav {

namespace {

using enum Command;

// The text that follows "returned " when a project cannot be opened.
QString OpenErrorText(int code) {
    // Maps the manager's open code to a readable phrase. Codes 1 to 5 get a quoted text, and code
    // 2 also gets a hint. Any other code is shown as its number, so code 7 gives "7".
    switch (code) {
    case 1: return QStringLiteral("\"Invalid function\"");
    case 2: return QStringLiteral("\"File not found\" - Your project file is probably empty");
    case 3: return QStringLiteral("\"Path not found\"");
    case 4: return QStringLiteral("\"Too many open files\"");
    case 5: return QStringLiteral("\"Access denied\"");
    default: return QString::number(code);
    }
}

}  // namespace

// The dialogs and the recent-file list are created in the initialiser list because CreateMenus and
// RestorePlacement use them.
TfrmKARUMDIParent::TfrmKARUMDIParent(HostServices& host)
    : host_(host), resources_(std::make_unique<ResourceLibrary>()), mdiArea_(new QMdiArea(this)),
      recentFiles_(new RecentFileList(this)), preferences_(new TfrmPreferencesDlg(this)),
      about_(new TfrmAboutVOZEDlg(this)), passwordForm_(new TKARUPasswordForm(this)) {
    setObjectName(QStringLiteral("frmKARUMDIParent"));
    setWindowTitle(kApplicationTitle);
    setCentralWidget(mdiArea_);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    resize(900, 640);

    // The manager reports changes, modified state and log messages back to this window as its
    // observer. Range checking starts off and updates start enabled.
    manager_ = std::make_unique<TOMEManager>(host_);
    manager_->SetObserver(this);
    manager_->SetRangeChecking(false);
    manager_->SetUpdatesDisabled(false);
    // The manager asks for bitmaps by name, and the resource library answers. The bitmaps are
    // available only once StartUp has loaded the library.
    manager_->SetResourceLoader([this](const std::string& name) { return resources_->Bitmap(name); });

    // The actions must exist before the menus and toolbars, because those look each command up in
    // actions_ with at(), which throws for a missing command.
    CreateActions();
    CreateMenus();
    CreateToolbars();
    CreateStatusBar();
    ConnectCommands();
    // Only the message log view is registered here. Other view kinds must be registered by their
    // owners before OpenView or the desktop can create them.
    RegisterView(view_kind::MessageLog, [](TfrmKARUMDIParent&) { return new TfrmMessageLogView(); });

    connect(recentFiles_, &RecentFileList::FileChosen, this, &TfrmKARUMDIParent::OpenRecentFile);
    // Changing the active child window can change both the merged view menu and which commands
    // apply, so both are refreshed.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] {
        UpdateMergedMenu();
        UpdateCommandStates();
    });

    // Runs after the toolbars exist, because it sets their visibility and the check marks of their
    // View menu items.
    RestorePlacement();
    UpdateCommandStates();
}

TfrmKARUMDIParent::~TfrmKARUMDIParent() {
    // Views go first: they may still look at the project while closing.
    closingViews_ = true;
    // closingViews_ is already set, so deleting views does not mark the desktop as changed.
    for (TfrmKARUMDIChild* view : Views()) delete view;
    try {
        // The observer is cleared first, so anything the manager reports while it is freed never
        // reaches a window that is being destroyed.
        manager_->SetObserver(nullptr);
        manager_.reset();
    } catch (...) {
        // The program ends whatever freeing the project raised.
    }
}

// --- Construction -----------------------------------------------------------

void TfrmKARUMDIParent::CreateActions() {
    // Builds one action per command table entry, keyed by command, so that Action(command) can
    // find it later.
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(info.caption), this);
        action->setObjectName(QString::fromLatin1(info.name));
        const QString hint = QString::fromUtf8(info.hint);
        action->setStatusTip(hint);
        // Without a hint, the tooltip is the caption with its mnemonic marks removed: "&Open"
        // gives "Open".
        action->setToolTip(hint.isEmpty() ? action->text().remove(QLatin1Char('&')) : hint);
        // An empty shortcut string means the command has no key.
        if (*info.shortcut != '\0') action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        action->setCheckable(info.checkable);
        action->setIcon(CommandIcon(info.command));
        actions_[info.command] = action;
    }
    // Undo and Redo stay in the menus and toolbar but are hidden and disabled. The spatial data
    // manager item is also disabled.
    Action(EditUndo)->setVisible(false);
    Action(EditRedo)->setVisible(false);
    Action(EditUndo)->setEnabled(false);
    Action(EditRedo)->setEnabled(false);
    Action(ViewSpatialDataManager)->setEnabled(false);
}

void TfrmKARUMDIParent::CreateMenus() {
    QMenuBar* bar = menuBar();
    // Each listed command must be in the command table, since Action() uses map::at.
    const auto add = [this](QMenu* menu, std::initializer_list<Command> commands) {
        for (Command command : commands) menu->addAction(Action(command));
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    add(file, {FileNew, FileOpen});
    QMenu* reopen = file->addMenu(QStringLiteral("Reopen"));
    reopen->setObjectName(QStringLiteral("miFileReopen"));
    recentFiles_->AttachMenu(reopen);
    add(file, {FileSave, FileSaveAs, FileSaveAsPassword, FileClose});
    file->addSeparator();
    QMenu* import = file->addMenu(QStringLiteral("&Import"));
    import->setObjectName(QStringLiteral("miFileImport"));
    add(import, {ImportModelLibrary, ImportDataWizard, ImportDomainFile, ImportClassFile});
    QMenu* exportMenu = file->addMenu(QStringLiteral("&Export"));
    exportMenu->setObjectName(QStringLiteral("miFileExport"));
    add(exportMenu, {ExportModelLibrary, ExportDomainFile, ExportClassFile});
    file->addSeparator();
    add(file, {FilePrint, FilePrintPreview});
    file->addSeparator();
    add(file, {FileProperties});
    file->addSeparator();
    add(file, {FileExit});

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("miEdit"));
    add(edit, {EditUndo, EditRedo, EditCut, EditCopy, EditPaste});
    edit->addSeparator();
    add(edit, {EditFind, EditFindNext, EditReplace});
    edit->addSeparator();
    add(edit, {EditPreferences});

    runMenu_ = bar->addMenu(QStringLiteral("&Run"));
    runMenu_->setObjectName(QStringLiteral("miRun"));
    add(runMenu_, {RunStart, RunDescription});
    runMenu_->addSeparator();
    add(runMenu_, {RunDataToSave, RunObjectsToRun, RunMessages});
    runMenu_->addSeparator();
    add(runMenu_, {RunCompileAll, RunRangeChecking, RunDisableUpdates});
    // The first Run item reads Start or Stop according to the run clock. The text is set each time
    // the menu opens.
    connect(runMenu_, &QMenu::aboutToShow, this, [this] {
        Action(RunStart)->setText(manager_->GetRunClock().IsStopped() ? QStringLiteral("Start")
                                                                       : QStringLiteral("Stop"));
    });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("miView"));
    add(view, {ViewSystem, ViewRunManager, ViewClassInformation, ViewObjectInformation, ViewRunLibrary,
               ViewDataTemplateList, ViewDataLinksList, ViewTemporalData, ViewGlobalData, ViewMessageLog});
    view->addSeparator();
    add(view, {ViewCustomViews, ViewSpatialDataManager});
    view->addSeparator();
    QMenu* toolbars = view->addMenu(QStringLiteral("Tool&bars"));
    add(toolbars, {ViewToolbarGeneral, ViewToolbarView});

    toolsMenu_ = bar->addMenu(QStringLiteral("&Tools"));
    toolsMenu_->setObjectName(QStringLiteral("miTools"));

    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("miWindow"));
    window->menuAction()->setStatusTip(QStringLiteral("Window related commands such as Tile and Cascade"));
    add(window, {WindowCascade, WindowTile, WindowArrangeIcons, WindowMinimizeAll});
    window->addSeparator();
    add(window, {WindowRefresh});
    // The open views are listed at the end of the window menu.
    QAction* viewListStart = window->addSeparator();
    // Each time the menu opens, the old view items after the separator are deleted and rebuilt
    // from the current views. The separator is hidden when no view is open.
    connect(window, &QMenu::aboutToShow, this, [this, window, viewListStart] {
        const QList<QAction*> items = window->actions();
        for (qsizetype index = items.indexOf(viewListStart) + 1; index < items.size(); ++index) delete items[index];
        const std::vector<TfrmKARUMDIChild*> views = Views();
        viewListStart->setVisible(!views.empty());
        for (std::size_t index = 0; index < views.size(); ++index) {
            TfrmKARUMDIChild* view = views[index];
            // Items are numbered from 1 in child-window order, so the second view titled "Classes"
            // reads "&2 Classes", with 2 as its mnemonic.
            QAction* item = window->addAction(QStringLiteral("&%1 %2").arg(index + 1).arg(view->windowTitle()));
            item->setCheckable(true);
            item->setChecked(view == ActiveView());
            // The view is the connection's context, so the item stops acting once that view is
            // gone.
            connect(item, &QAction::triggered, view, [this, view] { mdiArea_->setActiveSubWindow(view); });
        }
    });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("miHelp"));
    help->menuAction()->setStatusTip(QStringLiteral("Help topics"));
    add(help, {HelpContents, HelpTutorials});
    help->addSeparator();
    add(help, {HelpAbout});
}

void TfrmKARUMDIParent::CreateToolbars() {
    const auto make = [this](const QString& caption, const QString& name,
                             std::initializer_list<std::optional<Command>> buttons) {
        QToolBar* bar = addToolBar(caption);
        bar->setObjectName(name);
        bar->setIconSize(QSize(20, 20));
        bar->setMovable(true);
        for (const std::optional<Command>& button : buttons) {
            if (button)
                bar->addAction(Action(*button));
            else
                bar->addSeparator();
        }
        return bar;
    };
    // An empty optional stands for a separator in the button lists below.
    const std::optional<Command> separator;
    toolbarGeneral_ = make(QStringLiteral("Toolbar General"), QStringLiteral("ToolbarGeneral"),
                           {FileNew, FileOpen, FileSave, FilePrint, separator, EditUndo, EditRedo, separator, EditCut,
                            EditCopy, EditPaste, separator, RunStart});
    toolbarViews_ = make(QStringLiteral("Toolbar Views"), QStringLiteral("ToolbarViews"),
                         {ViewSystem, ViewRunManager, ViewClassInformation, ViewObjectInformation, ViewRunLibrary,
                          separator, ViewTemporalData, ViewGlobalData, ViewMessageLog, separator, ViewCustomViews,
                          separator, ViewValueAuto, ViewValueRaster, ViewValueNumeric, ViewValueGraph, separator,
                          ViewMultiGraph});

    // The toolbar's own close button and the View menu items keep the two
    // visibility fields and the check marks in step.
    const auto track = [this](QToolBar* bar, Command command, bool TfrmKARUMDIParent::*field) {
        // Checking or unchecking the View > Toolbars item shows or hides the bar.
        connect(Action(command), &QAction::toggled, bar, &QToolBar::setVisible);
        connect(bar, &QToolBar::visibilityChanged, this, [this, bar, command, field](bool) {
            // Hiding the whole window hides its toolbars without a choice.
            if (!isVisible() && !bar->isHidden()) return;
            // Writes GeneralToolbarVisible or ViewToolbarVisible through the member pointer passed
            // in, then mirrors it in the check mark.
            this->*field = !bar->isHidden();
            Action(command)->setChecked(this->*field);
        });
    };
    track(toolbarGeneral_, ViewToolbarGeneral, &TfrmKARUMDIParent::GeneralToolbarVisible);
    track(toolbarViews_, ViewToolbarView, &TfrmKARUMDIParent::ViewToolbarVisible);
}

void TfrmKARUMDIParent::CreateStatusBar() {
    progressBar_ = new QProgressBar(this);
    progressBar_->setFixedWidth(150);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    statusPanel_ = new QLabel(this);
    statusPanel_->setMinimumWidth(50);
    statusBar()->addPermanentWidget(progressBar_);
    // The panel has stretch 1, so it takes all the width the progress bar leaves.
    statusBar()->addPermanentWidget(statusPanel_, 1);
}

bool TfrmKARUMDIParent::event(QEvent* event) {
    // Hints of menus and buttons show in the status panel, next to the
    // progress bar.
    if (event->type() == QEvent::StatusTip) {
        // Returning true keeps QMainWindow from also showing the tip as a temporary status bar
        // message.
        statusPanel_->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmKARUMDIParent::RestorePlacement() {
    // Toolbar visibility, the recent files and the placement all come from the same program
    // settings key.
    const std::unique_ptr<QSettings> key = OpenProgramKey();
    const ToolbarVisibility toolbars = ReadToolbarVisibility(*key);
    GeneralToolbarVisible = toolbars.general;
    ViewToolbarVisible = toolbars.views;
    toolbarGeneral_->setVisible(GeneralToolbarVisible);
    toolbarViews_->setVisible(ViewToolbarVisible);
    Action(ViewToolbarGeneral)->setChecked(GeneralToolbarVisible);
    Action(ViewToolbarView)->setChecked(ViewToolbarVisible);
    recentFiles_->Load(*key);

    // With no stored placement, the current size is centred on the primary screen's available
    // area.
    if (const std::optional<StoredPlacement> placement = dorirav::ReadPlacement(*key, geometry())) {
        setGeometry(placement->normal);
        // The state is set after the normal geometry, so un-minimising or un-maximising returns to
        // the stored size.
        if (placement->windowState == window_state::Minimised)
            setWindowState(Qt::WindowMinimized);
        else if (placement->windowState == window_state::Maximised)
            setWindowState(Qt::WindowMaximized);
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect centred = geometry();
        centred.moveCenter(screen->availableGeometry().center());
        setGeometry(centred);
    }
}

void TfrmKARUMDIParent::SavePlacement() {
    const std::unique_ptr<QSettings> key = OpenProgramKey();
    WriteToolbarVisibility(*key, {GeneralToolbarVisible, ViewToolbarVisible});
    StoredPlacement placement;
    // When minimised or maximised, normalGeometry gives the restore size, so that size is saved
    // rather than the full-screen one.
    placement.normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    placement.windowState = isMinimized() ? window_state::Minimised
                            : isMaximized() ? window_state::Maximised
                                            : window_state::Normal;
    dorirav::WritePlacement(*key, placement);
    recentFiles_->Save(*key);
}

void TfrmKARUMDIParent::AddRecentFile(const QString& fileName) {
    recentFiles_->AddFile(fileName);
    // The list is written to settings at once, not only when the window closes.
    recentFiles_->Save(*OpenProgramKey());
}

// --- Start and end ------------------------------------------------------------

void TfrmKARUMDIParent::StartUp(const QStringList& arguments) {
    // Seeds rand from the clock so each session gets a different sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (resources_->Load()) {
        resources_->InstallCursors();
    } else {
        // A missing resource library only warns, and start-up continues without its cursors.
        host_.ShowMessage(MessageKind::Warning,
                          "Warning: Could not find VOZERes.DLL!\r\rThis may prevent some portions of DORIRavevid "
                          "from working.Please locate and place this file in the program directory and restart "
                          "DORIRavevid.");
    }
    if (arguments.isEmpty()) return;
    const QString& first = arguments.first();
    if (first.startsWith(QStringLiteral("-a"))) {
        // "-aNAME", or "-a NAME" as two arguments.
        const QString name = first.size() > 2 || arguments.size() < 2 ? first.mid(2) : arguments.at(1);
        // The quit call is queued so it takes effect once the event loop is running; StartUp may
        // run before that.
        if (!RunAutoStart(name)) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    try {
        OpenProjectFile(first);
        // The second argument is read as a plug-in view file only when the first one opened a
        // project.
        if (manager_->IsProjectOpen() && arguments.size() >= 2) OpenPluginView(arguments.at(1));
    } catch (const std::exception&) {
        // A project that cannot be opened leaves the program without one.
    }
}

void TfrmKARUMDIParent::OpenPluginView(const QString& fileName) {
    if (!pluginViewOpener_) return;
    // Beside the program, or in the installation's plug-in folder when only
    // that one holds the file.
    const QDir programFolder(QApplication::applicationDirPath());
    const QString beside = programFolder.filePath(QStringLiteral("Plugins/") + fileName);
    const QString installedPath =
        QDir::cleanPath(QDir(programFolder.filePath(QString::fromLatin1(installed::kPluginFolder))).filePath(fileName));
    // The installed folder is used only when the file is missing beside the program but present
    // there. Otherwise the path beside the program is passed, even if neither exists.
    pluginViewOpener_(!QFileInfo::exists(beside) && QFileInfo::exists(installedPath) ? installedPath : beside);
}

bool TfrmKARUMDIParent::RunAutoStart(const QString& name) {
    const QString programFolder = QApplication::applicationDirPath();
    TAutoLoadDLLProgressForm progress(this);
    progress.show();
    // These callbacks let the auto-start library set the password, open a project, ask whether one
    // is open and open a plug-in view, all through this window.
    const AutoStartActions actions{
        [this](const QString& password) { manager_->SetProjectPassword(password.toStdString()); },
        [this](const QString& path) { OpenProjectFile(path); },
        [this] { return manager_->IsProjectOpen(); },
        [this](const QString& fileName) { OpenPluginView(fileName); },
    };
    const std::optional<QString> failure =
        RunAutoStartLibrary(QDir(programFolder).filePath(name), QApplication::arguments().join(QLatin1Char(' ')),
                            programFolder, actions, progress);
    progress.hide();
    // No value means success. An empty failure text means end quietly, and any other text is shown
    // as an error before ending.
    if (!failure) return true;
    if (!failure->isEmpty()) host_.ShowMessage(MessageKind::Error, failure->toStdString());
    return false;
}

void TfrmKARUMDIParent::closeEvent(QCloseEvent* event) {
    // A cancelled close keeps the window open and does not save the placement.
    if (CloseProjectWithPrompt() == MessageAnswer::Cancel) {
        event->ignore();
        return;
    }
    SavePlacement();
    resources_->Unload();
    event->accept();
}

void TfrmKARUMDIParent::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    MarkDesktopByWindow();
}

void TfrmKARUMDIParent::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    MarkDesktopByWindow();
}

void TfrmKARUMDIParent::MarkDesktopByWindow() {
    // A move or resize marks the desktop only while a project is open and no load or window-driven
    // view closing is in progress.
    if (projectOpen_ && !loading_ && !closingViews_) SetDesktopModified(true);
}

// --- Project ------------------------------------------------------------------

void TfrmKARUMDIParent::NewProjectFile(const QString& fileName) {
    // loading_ keeps the views opened below from marking the desktop as changed.
    loading_ = true;
    const int code = manager_->NewProject(fileName.toStdString());
    // Success is judged by whether a project is open, not by the returned code.
    if (manager_->IsProjectOpen()) {
        AddRecentFile(fileName);
        CloseAllViews();
        OpenView(view_kind::ClassInformation);
        SetProjectOpenState(true);
    } else {
        host_.ShowMessage(MessageKind::Error, "Error opening databases - " + manager_->GetLastErrorText() +
                                                  " returned " + std::to_string(code));
    }
    loading_ = false;
    BroadcastChange(kind::Refresh, nullptr);
    UpdateCommandStates();
}

void TfrmKARUMDIParent::OpenProjectFile(const QString& fileName) {
    const int code = manager_->OpenProject(fileName.toStdString());
    // Both a zero code and an open project are required. loading_ is set only on this path.
    if (code == 0 && manager_->IsProjectOpen()) {
        loading_ = true;
        // A project never opened here before shows its classes, as a new one does.
        const bool hasDesktop = QFileInfo::exists(QString::fromStdString(manager_->GetDesktopFileName()));
        LoadDesktop();
        if (!hasDesktop) OpenView(view_kind::ClassInformation);
        SetProjectOpenState(true);
        host_.ProcessEvents();
        BroadcastChange(kind::Refresh, nullptr);
        UpdateCommandStates();
        loading_ = false;
        return;
    }
    // For example, code 5 gives "Error opening databases - <manager text> returned "Access
    // denied"".
    host_.ShowMessage(MessageKind::Error, "Error opening databases - " + manager_->GetLastErrorText() +
                                              " returned " + OpenErrorText(code).toStdString());
    host_.ProcessEvents();
    UpdateCommandStates();
}

MessageAnswer TfrmKARUMDIParent::CloseProjectWithPrompt() {
    // With no project open there is nothing to close, and the answer is Yes.
    if (!manager_->IsProjectOpen()) return MessageAnswer::Yes;
    // A refusal because a run is in progress counts as Cancel, so closing the window is stopped
    // too.
    if (RefusedDuringRun(*this)) return MessageAnswer::Cancel;
    MessageAnswer answer = MessageAnswer::Yes;
    // Changes to the desktop alone are enough to ask, even when the project data is unchanged.
    if (manager_->IsModified() || desktopModified_) {
        answer = host_.ShowMessage(MessageKind::Confirmation, "Save changes to the project?",
                                   MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) return answer;
        if (answer == MessageAnswer::Yes) {
            // A failed save keeps the project open, so nothing is lost.
            if (manager_->SaveProject() != 0) return MessageAnswer::Cancel;
            SaveDesktop();
        }
    }
    // This is reached for both Yes and No. No closes the project without saving.
    CloseAllViews();
    manager_->CloseProject();
    SetProjectOpenState(false);
    // Cleared so the next project starts with an unchanged desktop.
    desktopModified_ = false;
    UpdateCommandStates();
    // Returns Yes when nothing needed saving, otherwise the person's Yes or No.
    return answer;
}

void TfrmKARUMDIParent::SaveProjectFile() {
    try {
        SaveDesktop();
    } catch (const std::exception& error) {
        // The project itself is still saved: losing the window arrangement
        // is better than losing the data.
        host_.ShowMessage(MessageKind::Error, error.what());
    }
    try {
        // The returned code is not checked here.
        manager_->SaveProject();
    } catch (const std::exception&) {
        // The manager reports its own save failures.
    }
    UpdateCommandStates();
}

void TfrmKARUMDIParent::SaveProjectAs(const QString& fileName) {
    try {
        // If this throws, the desktop, title and recent list stay as they were and only the error
        // is shown.
        manager_->SaveProjectAs(fileName.toStdString());
        SaveDesktop();
        setWindowTitle(kApplicationTitle + QStringLiteral(" - ") +
                       QString::fromStdString(manager_->GetProjectFileName()));
        AddRecentFile(QString::fromStdString(manager_->GetProjectFileName()));
    } catch (const std::exception& error) {
        host_.ShowMessage(MessageKind::Error, error.what());
    }
    UpdateCommandStates();
}

void TfrmKARUMDIParent::SetProjectOpenState(bool open) {
    // Repeating the current state does nothing, so the title is not rewritten.
    if (open == projectOpen_) return;
    if (open)
        setWindowTitle(kApplicationTitle + QStringLiteral(" - ") +
                       QString::fromStdString(manager_->GetProjectFileName()));
    else
        setWindowTitle(QStringLiteral("VOZE Builder (vUVO Version ") + ProgramVersion() + QStringLiteral(")"));
    projectOpen_ = open;
}

// --- Status bar ---------------------------------------------------------------

void TfrmKARUMDIParent::BeginProgress(const QString& text, int maximum, bool disableWindow) {
    statusPanel_->setText(text);
    progressBar_->setMaximum(maximum);
    progressBar_->setValue(0);
    progressBar_->show();
    // Events are processed before the optional disable, so the label and bar are painted first.
    host_.ProcessEvents();
    // EndProgress enables the window again, whether or not it was disabled here.
    if (disableWindow) setEnabled(false);
}

void TfrmKARUMDIParent::SetProgress(int position) { progressBar_->setValue(position); }

void TfrmKARUMDIParent::ShowStatus(const QString& text) {
    statusPanel_->setText(text);
    // Events are processed so the new text is painted while long work holds the thread.
    host_.ProcessEvents();
}

void TfrmKARUMDIParent::EndProgress() {
    setEnabled(true);
    progressBar_->hide();
}

QString TfrmKARUMDIParent::StatusText() const { return statusPanel_->text(); }

}  // namespace dorirav
