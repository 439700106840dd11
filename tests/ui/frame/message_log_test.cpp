// The message log view: its rows follow the run message log, its pop-up
// command clears both, and its menu joins the main menu while it is active.
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "frame_test_registry.h"
#include "scripted_host.h"
#include "ui/frame/main_window.h"
#include "ui/frame/message_log_view.h"

namespace dorirav::testing {

namespace {

// Reads the top-level menu bar entries in their on-screen order and keeps the text as written,
// ampersand mnemonics included, so the comparisons below use "&Run" and "&Messages" rather than
// "Run" and "Messages".
QStringList MenuTitles(QMainWindow& window) {
    QStringList titles;
    for (QAction* action : window.menuBar()->actions()) titles.append(action->text());
    return titles;
}

}  // namespace

class MessageLogTest : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTheRunLogAndClearAllEmptiesBoth() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        QTemporaryDir folder;
        window.NewProjectFile(QDir(folder.path()).filePath(QStringLiteral("Log.zud")));
        // The messages are cleared after NewProjectFile and one is logged before the view exists,
        // so a count of 1 shows that the view loads messages already in the run state when it
        // opens.
        TheRunState().ClearMessages();
        TheRunState().LogSystemInfo("before the view opened");

        auto* log = qobject_cast<TfrmMessageLogView*>(window.OpenView(view_kind::MessageLog));
        QVERIFY(log != nullptr);
        QCOMPARE(log->RowCount(), 1);

        const RunMessage arrived{"Warning", message_category::Numeric, "12:30", "Division by zero",
                                 "Line 4 of model M in object O"};
        // The window passes a newly logged message to the open view, which appends it, so the
        // count goes from 1 to 2 and the new message is top-level item 1; the four columns checked
        // are level, time, text and location, and the category has no column of its own.
        window.MessageLogged(arrived);
        QCOMPARE(log->RowCount(), 2);
        auto* rows = log->findChild<QTreeWidget*>(QStringLiteral("lbMessages"));
        const QTreeWidgetItem* row = rows->topLevelItem(1);
        QCOMPARE(row->text(0), QStringLiteral("Warning"));
        QCOMPARE(row->text(1), QStringLiteral("12:30"));
        QCOMPARE(row->text(2), QStringLiteral("Division by zero"));
        QCOMPARE(row->text(3), QStringLiteral("Line 4 of model M in object O"));

        // One action empties both the view and the shared run state, so after it the row count is
        // 0 and TheRunState().Messages() is empty.
        log->findChild<QAction*>(QStringLiteral("ActnClearAll"))->trigger();
        QCOMPARE(log->RowCount(), 0);
        QVERIFY(TheRunState().Messages().empty());
    }

    void viewMenuStandsBetweenEditAndRunWhileActive() {
        ScriptedHost host;
        TfrmKARUMDIParent window(host);
        QTemporaryDir folder;
        window.NewProjectFile(QDir(folder.path()).filePath(QStringLiteral("Menu.zud")));
        // The plain titles are taken after the project opens but before any view is open, so they
        // are the reference for both comparisons below.
        const QStringList plain = MenuTitles(window);

        window.OpenView(view_kind::MessageLog);
        QStringList merged = plain;
        // Inserting at the index of "&Run" puts "&Messages" directly before Run, after whichever
        // entry precedes Run in the plain list.
        merged.insert(plain.indexOf(QStringLiteral("&Run")), QStringLiteral("&Messages"));
        QCOMPARE(MenuTitles(window), merged);

        // Closing the view must undo the merge completely, so the titles have to match the plain
        // list exactly.
        window.CloseAllViews();
        QCOMPARE(MenuTitles(window), plain);
    }
};

// A namespace-scope static object of RegisterFrameTest<MessageLogTest>, constructed during static
// initialization before main runs.
static const RegisterFrameTest<MessageLogTest> registered;

}  // namespace dorirav::testing

#include "message_log_test.moc"
