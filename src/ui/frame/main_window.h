#pragma once
// The program's single top-level window: a document area whose child windows
// are the views, with the main menu, two toolbars, the status bar and its
// progress bar. It creates the project manager, turns commands into calls on
// it or on the active view, keeps the commands' enabled states in step, and
// saves and restores the open views with the project (the desktop file).

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "project/manager.h"
#include "ui/frame/command_table.h"
#include "ui/frame/mdi_child.h"
#include "ui/frame/qt_host.h"
#include "ui/frame/view_entry_points.h"

class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QToolBar;

namespace dorirav {

class RecentFileList;
class ResourceLibrary;
class TfrmAboutVOZEDlg;
class TfrmKARUMDIParent;
class TfrmPreferencesDlg;
class TKARUPasswordForm;

// Creates a view of one kind, not yet shown or Ready.
using ViewFactory = std::function<TfrmKARUMDIChild*(TfrmKARUMDIParent& frame)>;

class TfrmKARUMDIParent : public QMainWindow, public ProjectObserver, public ProgressDisplay {
    Q_OBJECT

public:
    static inline const QString kApplicationTitle = QStringLiteral("VOZE Builder (vUVO Version)");

    // `host` answers the questions the window and the project manager ask.
    explicit TfrmKARUMDIParent(HostServices& host);
    ~TfrmKARUMDIParent() override;

    TOMEManager& Manager() { return *manager_; }
    const TOMEManager& Manager() const { return *manager_; }
    HostServices& Host() { return host_; }
    QAction* Action(Command command) const { return actions_.at(command); }
    // One item per tool plug-in goes here.
    QMenu* ToolsMenu() const { return toolsMenu_; }

    // The steps that follow the first showing: the resource library and the
    // command line (a project file and an optional plug-in view).
    void StartUp(const QStringList& arguments);

    // --- Extension points ----------------------------------------------------
    // Views of `kind` can be opened by their commands and restored from the
    // desktop once a factory is registered.
    void RegisterView(std::int32_t kind, ViewFactory factory);
    bool HasView(std::int32_t kind) const { return factories_.contains(kind); }
    // Commands carried out by other parts of the program; without a handler
    // such a command stays disabled.
    void SetCommandHandler(Command command, std::function<void()> handler);
    // Opens the plug-in view library at a full path, for the command line
    // and the auto-start library.
    void SetPluginViewOpener(std::function<void(const QString& path)> opener) { pluginViewOpener_ = std::move(opener); }
    // Restores a plug-in view from its desktop record, of which the kind and
    // the path are read; it reads the rest of the record.
    using PluginViewRestorer = std::function<void(const QString& path, DesktopReader& reader)>;
    void SetPluginViewRestorer(PluginViewRestorer restorer) { pluginViewRestorer_ = std::move(restorer); }

    // The openers behind the shared entry points (view_entry_points.h),
    // installed by the parts of the program that own the views.
    ViewEntryPoints& EntryPoints() { return entryPoints_; }
    const ViewEntryPoints& EntryPoints() const { return entryPoints_; }

    // --- Views ---------------------------------------------------------------
    // In child-window order: the front view first.
    std::vector<TfrmKARUMDIChild*> Views() const;
    TfrmKARUMDIChild* ActiveView() const;
    TfrmKARUMDIChild* FindViewByKind(std::int32_t kind) const;
    TfrmKARUMDIChild* FindView(std::int32_t kind, const TOMEAbstractObject* subject) const;
    // Brings the view of `kind` (and `subject`) forward, or creates it: Ready,
    // subject set, then a full refresh. Null when the kind is not registered.
    TfrmKARUMDIChild* OpenView(std::int32_t kind, TOMEAbstractObject* subject = nullptr);
    // Puts a newly made view into the document area.
    void AddView(TfrmKARUMDIChild* view);
    void CloseAllViews();
    // Delivers a change to every Ready view, from the last child to the first.
    void BroadcastChange(int kind, const ChangeNotice* note);
    // A run message joined the log: the open message log view shows it.
    void MessageLogged(const RunMessage& message) override;

    // --- Project -------------------------------------------------------------
    void NewProjectFile(const QString& fileName);
    void OpenProjectFile(const QString& fileName);
    MessageAnswer CloseProjectWithPrompt();
    void SaveProjectFile();
    void SaveProjectAs(const QString& fileName);
    void SetProjectOpenState(bool open);
    bool ProjectOpen() const { return projectOpen_; }

    // --- Desktop -------------------------------------------------------------
    void SaveDesktop();
    void LoadDesktop();
    void SetDesktopModified(bool flag);
    bool DesktopModified() const { return desktopModified_; }

    void UpdateCommandStates();

    // --- Status bar ----------------------------------------------------------
    void BeginProgress(const QString& text, int maximum) override { BeginProgress(text, maximum, false); }
    void BeginProgress(const QString& text, int maximum, bool disableWindow);
    void SetProgress(int position) override;
    void ShowStatus(const QString& text) override;
    void EndProgress() override;
    QString StatusText() const;

    // --- ProjectObserver -----------------------------------------------------
    void ProjectChanged(const ChangeNotice& notice) override;
    void CommitEdits() override;
    void ModifiedChanged() override { UpdateCommandStates(); }

    bool GeneralToolbarVisible = true;
    bool ViewToolbarVisible = true;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolbars();
    void CreateStatusBar();
    void ConnectCommands();
    void ConnectViewCommand(Command command, bool (TfrmKARUMDIChild::*operation)(bool));
    void ConnectOpenView(Command command, std::int32_t kind, std::function<TOMEAbstractObject*()> subject = {});
    void RestorePlacement();
    void SavePlacement();
    void AddRecentFile(const QString& fileName);
    void UpdateMergedMenu();
    void MarkDesktopByWindow();
    bool CommandAvailable(Command command) const;
    bool ViewAnswers(bool (TfrmKARUMDIChild::*operation)(bool)) const;
    void RestoreDesktopRecords(DesktopReader& reader);
    void OpenPluginView(const QString& fileName);
    // False when the library asked the program to end.
    bool RunAutoStart(const QString& name);

    // Command handlers.
    void ExecuteFileNewAction();
    void ExecuteFileOpenAction();
    void ExecuteFileSaveAction();
    void ExecuteFileSaveAsAction();
    void ExecuteFileSaveAsPasswordAction();
    void ExecuteImportDomainAction();
    void ExecuteImportClassesAction();
    // `mode` is a domain file mode: the whole project or its classes.
    void ExecuteExportAction(int mode);
    void ExecuteFileCloseAction();
    void ExecuteEditPreferencesAction();
    void ExecuteWindowArrangeIconsAction();
    void ExecuteWindowMinimizeAllAction();
    void ExecuteWindowRefreshAction();
    // Opens a page of the user guide, at `section` when one is given.
    void ExecuteHelpAction(const QString& fileName, const QString& section = {});
    void ExecuteHelpAboutAction();
    void OpenRecentFile(const QString& fileName);

    HostServices& host_;
    std::unique_ptr<TOMEManager> manager_;
    std::unique_ptr<ResourceLibrary> resources_;
    QMdiArea* mdiArea_;
    QProgressBar* progressBar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QToolBar* toolbarGeneral_ = nullptr;
    QToolBar* toolbarViews_ = nullptr;
    QMenu* runMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QPointer<QMenu> mergedMenu_;
    std::map<Command, QAction*> actions_;
    std::map<Command, std::function<void()>> handlers_;
    std::map<std::int32_t, ViewFactory> factories_;
    ViewEntryPoints entryPoints_;
    std::function<void(const QString&)> pluginViewOpener_;
    PluginViewRestorer pluginViewRestorer_;
    RecentFileList* recentFiles_;
    TfrmPreferencesDlg* preferences_;
    TfrmAboutVOZEDlg* about_;
    TKARUPasswordForm* passwordForm_;

    bool desktopModified_ = false;
    bool loading_ = false;
    bool projectOpen_ = false;
    // Set while views are closed by the window itself, so that their going
    // does not count as a change of the desktop.
    bool closingViews_ = false;
};

}  // namespace dorirav
