// The main window: enabled states of the commands, the save question, the
// caption, the recent-file list and what is remembered between runs.
#include <QMdiArea>
#include <QTemporaryDir>
#include <QtTest>

#include "frame_test_registry.h"
#include "probe_view.h"
#include "scripted_host.h"
#include "ui/frame/about_dialog.h"
#include "ui/frame/main_window.h"
#include "ui/frame/program_registry.h"

namespace dorirav::testing {

namespace {

using enum Command;

// Path of a project file inside the temporary folder. Its desktop is expected beside it as
// Project.dsk.
QString ProjectIn(const QTemporaryDir& folder, const QString& name = QStringLiteral("Project.zud")) {
    return QDir(folder.path()).filePath(name);
}

void ClearProgramKey() { OpenProgramKey()->clear(); }

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function, so the toolbar, placement and recent-file
    // settings always start from an empty key.
    void init() { ClearProgramKey(); }

    void commandStatesFollowProjectAndViews() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        window.show();
        // Registers a factory so the class information view is a ProbeView whose available
        // commands the test can set.
        window.RegisterView(view_kind::ClassInformation, [](TfrmKARUMDIParent&) { return new ProbeView(); });
        const auto enabled = [&window](Command command) { return window.Action(command)->isEnabled(); };

        // Each row gives the command's enabled state in three phases: with no project, with a
        // project but no views, and with a project and the probe view open.
        struct Expectation {
            Command command;
            bool withoutProject;
            bool projectNoViews;
            bool projectWithView;
        };
        // The probe view answers Copy and Print only; opening it changes the
        // desktop, so Save becomes available.
        const Expectation table[] = {
            {FileNew, true, true, true},           {FileOpen, true, true, true},
            {FileExit, true, true, true},          {FileClose, false, true, true},
            {FileSaveAs, false, true, true},       {FileSaveAsPassword, false, true, true},
            {FileSave, false, false, true},        {ViewMessageLog, false, true, true},
            {ViewClassInformation, false, true, true}, {ViewSystem, false, false, false},
            {WindowCascade, false, false, true},   {WindowMinimizeAll, false, false, true},
            {EditCopy, false, false, true},        {EditCut, false, false, false},
            {FilePrint, false, false, true},       {FilePrintPreview, false, false, false},
            {ViewValueRaster, false, false, false}, {EditUndo, false, false, false},
            {RunStart, false, false, false},       {ViewSpatialDataManager, false, false, false},
            {ImportDomainFile, false, true, true}, {ExportClassFile, false, true, true},
        };

        QTemporaryDir folder;
        for (const Expectation& row : table)
            QVERIFY2(enabled(row.command) == row.withoutProject, InfoOf(row.command).name);

        // The new project opens its class information view itself.
        window.NewProjectFile(ProjectIn(folder));
        // A new project opens its class information view; close it to see
        // the states of a project without views.
        QVERIFY(window.FindViewByKind(view_kind::ClassInformation) != nullptr);
        window.CloseAllViews();
        for (const Expectation& row : table)
            QVERIFY2(enabled(row.command) == row.projectNoViews, InfoOf(row.command).name);

        auto* probe = static_cast<ProbeView*>(window.OpenView(view_kind::ClassInformation));
        probe->available = {"EditCopy", "FilePrint"};
        // The probe names the commands it can carry out. The window re-reads that list here so the
        // third column applies.
        window.UpdateCommandStates();
        for (const Expectation& row : table)
            QVERIFY2(enabled(row.command) == row.projectWithView, InfoOf(row.command).name);

        // The copy command is passed to the active view, which records its name.
        window.Action(EditCopy)->trigger();
        QCOMPARE(probe->executed, std::vector<std::string>{"EditCopy"});

        // A command carried out elsewhere is enabled once it has a handler.
        bool started = false;
        // RunStart stays disabled in every phase of the table until a handler is set.
        window.SetCommandHandler(RunStart, [&started] { started = true; });
        QVERIFY(enabled(RunStart));
        window.Action(RunStart)->trigger();
        QVERIFY(started);

        // Closing the last view disables the view commands again.
        probe->close();
        // close only schedules deletion. Delivering the deferred delete and processing events lets
        // the window see the view gone before the states are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(!enabled(WindowCascade));
        QVERIFY(!enabled(EditCopy));
        // No question arose for which nothing had been queued.
        QVERIFY(host.unexpected.empty());
    }

    void saveBecomesAvailableWhenProjectOrDesktopChanges() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        window.show();
        QTemporaryDir folder;
        window.NewProjectFile(ProjectIn(folder));
        // Right after creation nothing counts as changed, so Save is off.
        QVERIFY(!window.Action(FileSave)->isEnabled());

        window.Manager().SetModified();
        QVERIFY(window.Action(FileSave)->isEnabled());
        // Saving writes the project file and the desktop beside it, and clears both modified
        // states.
        window.SaveProjectFile();
        QVERIFY(!window.Action(FileSave)->isEnabled());
        QVERIFY(QFile::exists(ProjectIn(folder)));
        QVERIFY(QFile::exists(ProjectIn(folder, QStringLiteral("Project.dsk"))));

        // Moving the main window changes the desktop.
        window.move(window.pos() + QPoint(15, 10));
        QVERIFY(window.DesktopModified());
        QVERIFY(window.Action(FileSave)->isEnabled());
    }

    void cancelInTheSaveQuestionKeepsEverything() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        QTemporaryDir folder;
        window.NewProjectFile(ProjectIn(folder));
        window.OpenView(view_kind::MessageLog);
        window.Manager().SetModified();
        const QString caption = window.windowTitle();

        // Each Cancel answers one save question. The first comes from closing the project and the
        // second from closing the window, which close then refuses.
        host.QueueAnswer(MessageAnswer::Cancel);
        QCOMPARE(window.CloseProjectWithPrompt(), MessageAnswer::Cancel);
        host.QueueAnswer(MessageAnswer::Cancel);
        QVERIFY(!window.close());

        QCOMPARE(host.messages, (std::vector<std::string>{"Save changes to the project?",
                                                          "Save changes to the project?"}));
        QVERIFY(window.Manager().IsProjectOpen());
        QVERIFY(window.Manager().IsModified());
        QVERIFY(window.FindViewByKind(view_kind::MessageLog) != nullptr);
        QCOMPARE(window.windowTitle(), caption);
        // Nothing was written, so the project file still does not exist.
        QVERIFY(!QFile::exists(ProjectIn(folder)));
    }

    void saveQuestionAnswers() {
        struct Case {
            const char* name;
            bool modify;
            bool openView;  // opening a view changes the desktop
            std::optional<MessageAnswer> answer;  // none: no question expected
            bool fileWritten;
        };
        const Case cases[] = {
            {"unchanged project closes silently", false, false, std::nullopt, false},
            {"a new view alone asks", false, true, MessageAnswer::No, false},
            {"No closes without saving", true, true, MessageAnswer::No, false},
            {"Yes saves project and desktop", true, true, MessageAnswer::Yes, true},
        };
        for (const Case& test : cases) {
            ScriptedHost host;
            TfrmKARUMDIParent window(host);
            window.show();
            QTemporaryDir folder;
            window.NewProjectFile(ProjectIn(folder));
            if (test.openView) window.OpenView(view_kind::MessageLog);
            if (test.modify) window.Manager().SetModified();
            // An answer is queued only where a question is expected.
            if (test.answer) host.QueueAnswer(*test.answer);

            const MessageAnswer answer = window.CloseProjectWithPrompt();
            // When no question is asked, the close counts as Yes.
            QVERIFY2(answer == test.answer.value_or(MessageAnswer::Yes), test.name);
            QVERIFY2(host.messages.size() == (test.answer ? 1u : 0u), test.name);
            QVERIFY2(!window.Manager().IsProjectOpen(), test.name);
            QVERIFY2(window.Views().empty(), test.name);
            QVERIFY2(!window.DesktopModified(), test.name);
            // Only Yes writes the project and desktop files. No, or a silent close, leaves the
            // folder without them.
            QVERIFY2(QFile::exists(ProjectIn(folder)) == test.fileWritten, test.name);
            QVERIFY2(QFile::exists(ProjectIn(folder, QStringLiteral("Project.dsk"))) == test.fileWritten, test.name);
            // With no project open, the caption goes back to the program title with its version.
            QCOMPARE(window.windowTitle(), QStringLiteral("VOZE Builder (vUVO Version ") + ProgramVersion() +
                                               QStringLiteral(")"));
        }
    }

    void failedSaveInTheQuestionKeepsTheProjectOpen() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        QTemporaryDir folder;
        // A project whose folder is gone cannot be saved.
        window.NewProjectFile(QDir(folder.path()).filePath(QStringLiteral("missing/Project.zud")));
        window.Manager().SetModified();
        host.QueueAnswer(MessageAnswer::Yes);

        // Yes is answered but the save fails, so the close reports Cancel. The project stays open
        // and modified, and the failure appears as a message.
        QCOMPARE(window.CloseProjectWithPrompt(), MessageAnswer::Cancel);
        QVERIFY(window.Manager().IsProjectOpen());
        QVERIFY(window.Manager().IsModified());
        QVERIFY(!host.messages.empty());
    }

    void openFailureIsReported() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        QTemporaryDir folder;
        window.OpenProjectFile(ProjectIn(folder, QStringLiteral("absent.zud")));

        // A missing file gives exactly one error message of the form "Error opening databases - …
        // returned "Invalid function"", and the project stays closed.
        QCOMPARE(host.messages.size(), 1u);
        QVERIFY(QString::fromStdString(host.messages[0]).startsWith(QStringLiteral("Error opening databases - ")));
        QVERIFY(QString::fromStdString(host.messages[0]).endsWith(QStringLiteral(" returned \"Invalid function\"")));
        QVERIFY(!window.ProjectOpen());
        QVERIFY(!window.Action(FileClose)->isEnabled());
    }

    void projectCaptionAndReopen() {
        ScriptedHost host;
        QTemporaryDir folder;
        const QString file = ProjectIn(folder);
        {
            // This window is destroyed at the end of the block, so the second window reopens the
            // file from disk alone.
            TfrmKARUMDIParent window(host);
            window.NewProjectFile(file);
            QCOMPARE(window.windowTitle(), TfrmKARUMDIParent::kApplicationTitle + QStringLiteral(" - ") + file);
            window.Manager().SetModified();
            window.SaveProjectFile();
            // After saving there is nothing to ask about, so close succeeds.
            QVERIFY(window.close());
        }
        TfrmKARUMDIParent window(host);
        window.OpenProjectFile(file);
        QVERIFY(window.ProjectOpen());
        QCOMPARE(window.windowTitle(), TfrmKARUMDIParent::kApplicationTitle + QStringLiteral(" - ") + file);
        // A freshly reopened project has nothing to save.
        QVERIFY(!window.Action(FileSave)->isEnabled());
        QVERIFY(host.unexpected.empty());
    }

    void toolbarVisibilityAndPlacementSurviveRestarts() {
        ScriptedHost host;
        QRect placement;
        {
            // By the time this window is gone, its toolbar state and geometry are held in the
            // program key, where the second window finds them on construction.
            TfrmKARUMDIParent window(host);
            QVERIFY(window.GeneralToolbarVisible);
            QVERIFY(window.ViewToolbarVisible);
            window.show();
            // Triggering the action toggles the view toolbar off.
            window.Action(ViewToolbarView)->trigger();
            QVERIFY(!window.ViewToolbarVisible);
            window.setGeometry(40, 50, 700, 500);
            placement = window.geometry();
            QVERIFY(window.close());
        }
        TfrmKARUMDIParent window(host);
        QVERIFY(window.GeneralToolbarVisible);
        QVERIFY(!window.ViewToolbarVisible);
        QVERIFY(!window.Action(ViewToolbarView)->isChecked());
        QCOMPARE(window.geometry(), placement);
    }

    void progressShowsInTheStatusBar() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        QtHost qtHost(TfrmKARUMDIParent::kApplicationTitle);
        // Attaching routes the QtHost's status and progress calls to the window.
        qtHost.Attach(&window, &window);

        window.BeginProgress(QStringLiteral("Compiling..."), 10, true);
        QCOMPARE(window.StatusText(), QStringLiteral("Compiling..."));
        // While this progress runs, the window is disabled.
        QVERIFY(!window.isEnabled());
        qtHost.ShowStatus("Done");
        qtHost.EndProgress();
        // EndProgress re-enables the window but keeps the last status text.
        QCOMPARE(window.StatusText(), QStringLiteral("Done"));
        QVERIFY(window.isEnabled());
    }

    void rangeCheckingStartsOffAndToggles() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        QVERIFY(!window.Action(RunRangeChecking)->isChecked());
        QVERIFY(!window.Manager().GetRangeChecking());
        window.Action(RunRangeChecking)->trigger();
        QVERIFY(window.Action(RunRangeChecking)->isChecked());
        QVERIFY(window.Manager().GetRangeChecking());
    }

    void recentFilesKeepNineNewestFirst() {
        RecentFileList list;
        for (int index = 1; index <= 11; ++index) list.AddFile(QStringLiteral("/p/%1.zud").arg(index));
        // After files 1 to 11, the list holds 11 down to 3, with 1 and 2 dropped. Adding 5 again
        // moves it to the front instead of duplicating it: 5, 11, 10, 9, 8, 7, 6, 4, 3, which is
        // still kMaxEntries.
        list.AddFile(QStringLiteral("/p/5.zud"));
        QCOMPARE(list.Files().size(), RecentFileList::kMaxEntries);
        QCOMPARE(list.Files().first(), QStringLiteral("/p/5.zud"));
        QCOMPARE(list.Files().at(1), QStringLiteral("/p/11.zud"));
        QCOMPARE(list.Files().count(QStringLiteral("/p/5.zud")), 1);

        // The list is written to the program key and read back unchanged.
        list.Save(*OpenProgramKey());
        RecentFileList reloaded;
        reloaded.Load(*OpenProgramKey());
        QCOMPARE(reloaded.Files(), list.Files());
    }

    // A view named on the command line comes from beside the program, or
    // from the installation's plug-in folder when only that one has it.
    void pluginViewsAreFoundBesideTheProgramOrInTheInstallation() {
        ScriptedHost host;
        QTemporaryDir folder;
        const QString file = ProjectIn(folder);
        {
            TfrmKARUMDIParent window(host);
            window.NewProjectFile(file);
            window.Manager().SetModified();
            window.SaveProjectFile();
            QVERIFY(window.close());
        }
        // Each call builds a fresh window, records the path the plug-in opener receives during
        // StartUp, and destroys the window on return.
        const auto openedBy = [&host, &file](const QStringList& arguments) {
            TfrmKARUMDIParent window(host);
            QString opened;
            window.SetPluginViewOpener([&opened](const QString& path) { opened = path; });
            window.StartUp(arguments);
            return opened;
        };
        const QDir programFolder(QCoreApplication::applicationDirPath());
        const QString installedFolder = QDir::cleanPath(programFolder.filePath(QStringLiteral("../lib/dorirav/Plugins")));
        // With no installed copy present, the name resolves under Plugins in the program's own
        // folder, whether or not a file is there.
        QCOMPARE(openedBy({file, QStringLiteral("view.so")}), programFolder.filePath(QStringLiteral("Plugins/view.so")));

        // The test's own lib/ folder beside its program's folder, made and removed here.
        const QString libFolder = QDir::cleanPath(installedFolder + QStringLiteral("/../.."));
        // The test skips rather than touch a lib folder it did not make, because that folder is
        // removed recursively below.
        if (QDir(libFolder).exists()) QSKIP("a lib folder is already beside the test's folder");
        QVERIFY(QDir().mkpath(installedFolder));
        QFile plugin(QDir(installedFolder).filePath(QStringLiteral("view.so")));
        QVERIFY(plugin.open(QIODevice::WriteOnly));
        plugin.close();
        const QString opened = openedBy({file, QStringLiteral("view.so")});
        // The folder is removed before the comparison, so a failing QCOMPARE cannot leave it
        // behind.
        QDir(libFolder).removeRecursively();
        QCOMPARE(opened, QDir(installedFolder).filePath(QStringLiteral("view.so")));
    }

    void memoryIsShownInKilobytesWithThousandsSeparators() {
        const std::pair<std::uint64_t, const char*> cases[] = {
            {0, "0 KB"}, {999, "999 KB"}, {1000, "1,000 KB"}, {16384000, "16,384,000 KB"}};
        // Digits are grouped in threes with commas, so 16384000 becomes "16,384,000 KB" and 999
        // stays ungrouped.
        for (const auto& [kilobytes, text] : cases) QCOMPARE(FormatKilobytes(kilobytes), QString::fromLatin1(text));
    }
};

// The static object adds this class to FrameTests before main runs.
static const RegisterFrameTest<MainWindowTest> registered;

}  // namespace dorirav::testing

#include "main_window_test.moc"
