// The run library view's tree as runs, objects and saved values come and go,
// its commands, and the values-to-save dialog's round trip.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "frame_test_registry.h"
#include "run_window.h"
#include "ui/runs/run_library_model.h"
#include "ui/runs/run_library_view.h"
#include "ui/runs/run_manager_view.h"
#include "ui/runs/save_values_dialog.h"

namespace dorirav::testing {

namespace {

// The captions of the tree, depth first, indented two spaces a level.
QStringList Outline(const QAbstractItemModel& model, const QModelIndex& parent = {}, int depth = 0) {
    // This walks column 0 only and recurses into each row before moving to the next, so a node's
    // children follow it directly.
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
        lines << Outline(model, index, depth + 1);
    }
    return lines;
}

}  // namespace

class RunLibraryTest : public QObject {
    Q_OBJECT

    // Two tanks run over three days, then the library view opened.
    static TfrmRunLibraryView* RunAndOpen(RunWindow& fixture, int days = 3) {
        // The finish thumb moves to position days, so the default of 3 gives three saved steps per
        // tank.
        auto* manager = qobject_cast<TfrmTemporalRunManagerView*>(fixture.window.OpenView(view_kind::RunManager));
        manager->Period().MoveThumb(SliderThumb::Finish, days);
        manager->StartProjectRun();
        // The library view opens after the run has ended, so it shows the finished run.
        return qobject_cast<TfrmRunLibraryView*>(fixture.window.OpenView(view_kind::RunLibrary));
    }

private slots:
    void theTreeFollowsRenamesAndDeletions() {
        RunWindow fixture;
        fixture.AddTanks(2);
        TfrmRunLibraryView* view = RunAndOpen(fixture);
        QVERIFY(view != nullptr);
        TOMEParseLib* run = fixture.LastRun();
        const QString runCaption = QString::fromStdString(run->MakeParseLibName());
        const QStringList whole{QStringLiteral("Runs"),
                                QStringLiteral("  ") + runCaption,
                                QStringLiteral("    Objects"),
                                QStringLiteral("      T1"),
                                QStringLiteral("        Saved Data"),
                                QStringLiteral("          Level - Run New Run - Step 1"),
                                QStringLiteral("          Level - Run New Run - Step 2"),
                                QStringLiteral("          Level - Run New Run - Step 3"),
                                QStringLiteral("      T2"),
                                QStringLiteral("        Saved Data"),
                                QStringLiteral("          Level - Run New Run - Step 1"),
                                QStringLiteral("          Level - Run New Run - Step 2"),
                                QStringLiteral("          Level - Run New Run - Step 3")};
        // Each tank gets an object node holding its saved Level values, one per step.
        QCOMPARE(Outline(*view->Model()), whole);

        TOMEManager& manager = fixture.Manager();
        fixture.tanks[1]->SetName("Second");
        run->SetName("Dry");
        // Row 8 is T2's line, since Runs, the run, Objects, T1, its Saved Data and three steps
        // come first. Renames show without reopening the view.
        QCOMPARE(Outline(*view->Model()).at(8), QStringLiteral("      Second"));
        // The run caption begins with the new name followed by " (".
        QVERIFY(Outline(*view->Model()).at(1).startsWith(QStringLiteral("  Dry (")));

        // Deleting every saved value of T1 leaves its object node.
        for (int step = 2; step >= 0; --step) manager.DeleteParseRes(fixture.tanks[0]->RunValues.ItemAt(step));
        // T1 keeps its node with no Saved Data below it, so Second follows directly.
        QCOMPARE(Outline(*view->Model()).mid(2, 3),
                 (QStringList{QStringLiteral("    Objects"), QStringLiteral("      T1"), QStringLiteral("      Second")}));

        // Saved values of deleted data move under "(deleted data)"; the run
        // is regrouped, so the object without values goes.
        manager.DeleteDataInst(fixture.tanks[1]->DataInstances.ItemAt(1));
        const QStringList outline = Outline(*view->Model());
        QCOMPARE(outline.mid(2, 4), (QStringList{QStringLiteral("    Objects"), QStringLiteral("      (deleted data)"),
                                                 QStringLiteral("        Saved Data"),
                                                 QStringLiteral("           - Run Dry - Step 1")}));
        // From innermost to outermost, the indexes are the run, Objects and "(deleted data)", and
        // that last node should still be expanded after regrouping.
        QVERIFY(view->Tree()->isExpanded(view->Model()->index(0, 0, view->Model()->index(0, 0, view->Model()->index(
                                                                                   0, 0, view->Model()->RootIndex())))));

        manager.DeleteDObject(fixture.tanks[1]);
        // T2's values already live under "(deleted data)", so deleting the object changes nothing.
        QCOMPARE(Outline(*view->Model()), outline);
        manager.DeleteParseLib(run);
        // Deleting the run leaves only the Runs node.
        QCOMPARE(Outline(*view->Model()), QStringList{QStringLiteral("Runs")});
    }

    void aViewOpenedDuringARunShowsTheLibraryAndFollowsTheRun() {
        RunWindow fixture;
        fixture.AddTanks(1);
        auto* manager = qobject_cast<TfrmTemporalRunManagerView*>(fixture.window.OpenView(view_kind::RunManager));
        manager->StartProjectRun();
        TfrmRunLibraryView* view = nullptr;
        // The callback runs during the second run and opens the view once, at step 2. At that
        // point the library already holds both the first run and the one under way.
        fixture.host.onEvents = [&] {
            if (view != nullptr || fixture.Manager().GetRunClock().CurrentStep != 2) return;
            view = qobject_cast<TfrmRunLibraryView*>(fixture.window.OpenView(view_kind::RunLibrary));
            QCOMPARE(view->Model()->rowCount(view->Model()->RootIndex()), 2);
            // The run under way is open in the tree and grows step by step.
            view->SelectIndex(view->Model()->index(1, 0, view->Model()->RootIndex()));
            view->Tree()->expandRecursively(view->Tree()->currentIndex());
        };
        manager->StartProjectRun();
        fixture.host.onEvents = nullptr;
        QVERIFY(view != nullptr);
        // Both runs reach step 10 for the tank, so the line appears once under each run. The
        // second of these lines was added while the view was open.
        QCOMPARE(Outline(*view->Model()).count(QStringLiteral("          Level - Run New Run - Step 10")), 2);
    }

    void commandsFollowTheSelection() {
        RunWindow fixture;
        fixture.AddTanks(1);
        TfrmRunLibraryView* view = RunAndOpen(fixture);
        TRunLibraryModel& model = *view->Model();
        const QModelIndex run = model.index(0, 0, model.RootIndex());
        view->SelectIndex(run);
        // With a run selected, editing is offered but viewing a value is not.
        QVERIFY(view->ActnEditRun->isEnabled());
        QVERIFY(!view->ActnViewValue->isEnabled());
        QVERIFY(!view->ViewAuto(true));

        // The search ignores case and selects the matching saved value.
        QVERIFY(view->Find(QStringLiteral("step 2")));
        QVERIFY(view->ValueSelected());
        QVERIFY(view->ViewAsNumeric(true));
        QCOMPARE(view->Tree()->currentIndex().data().toString(), QStringLiteral("Level - Run New Run - Step 2"));
        // No other node contains "step 2".
        QVERIFY(view->FindNext() == false);
        // The search goes on from the selected node.
        QVERIFY(view->Find(QStringLiteral("LEVEL")));
        QCOMPARE(view->Tree()->currentIndex().data().toString(), QStringLiteral("Level - Run New Run - Step 3"));

        // Without the value views the value opens as text.
        view->ActnViewValue->trigger();
        // The value opens in a dialog that is a child of the main window.
        QVERIFY(fixture.window.findChild<QDialog*>() != nullptr);

        const QString file = QDir(fixture.folder.path()).filePath(QStringLiteral("level.csv"));
        QVERIFY(view->ExportSelectedValue(file));
        std::ifstream in(file.toStdString());
        std::stringstream text;
        text << in.rdbuf();
        // Level at step 3: 1 + 2 + 3, a byte.
        QCOMPARE(QString::fromStdString(text.str()), QStringLiteral("6\n"));
        // Exporting into a folder that does not exist returns false.
        QVERIFY(!view->ExportSelectedValue(QStringLiteral("/no/such/folder/level.csv")));

        // The queued Yes answers the delete confirmation, so the selected step 3 value goes and 2
        // remain.
        fixture.host.QueueAnswer(MessageAnswer::Yes);
        view->ActnDeleteSaved->trigger();
        QCOMPARE(fixture.LastRun()->ParseResults.Count(), 2);
    }

    void theRunsMenuHoldsTheFirstNinetyNine() {
        RunWindow fixture;
        // This makes 120 runs, more than the menu shows.
        for (int number = 1; number <= 120; ++number) {
            auto* run = new TOMEParseLib();
            run->SetName("Run " + std::to_string(number));
            fixture.Manager().AddParseLib(run);
        }
        auto* view = qobject_cast<TfrmRunLibraryView*>(fixture.window.OpenView(view_kind::RunLibrary));
        view->PreparePopup();
        // Action 9 is Run 10 with the accelerator "&10", and triggering action 41 selects Run 42,
        // one past its index.
        QCOMPARE(view->RunsMenu()->actions().size(), 99);
        QVERIFY(view->RunsMenu()->actions().at(9)->text().startsWith(QStringLiteral("&10 Run 10 (")));
        view->RunsMenu()->actions().at(41)->trigger();
        QCOMPARE(view->Model()->RunOf(view->Tree()->currentIndex())->Name, std::string("Run 42"));
    }

    void valuesToSaveRoundTripUnchanged() {
        RunWindow fixture;
        fixture.AddTanks(2);
        TOMEManager& manager = fixture.Manager();
        auto* instance = new TOMESaveValue();
        instance->SetDataInst(fixture.tanks[1]->DataInstances.ItemAt(0));
        instance->SetSaveWhen(savewhen::BeforeStart);
        manager.AddSaveValue(instance);
        // This lists the manager's save-value names, so the configuration can be compared before
        // and after each dialog.
        const auto configuration = [&manager] {
            QStringList lines;
            for (const TOMESaveValue* entry : manager.GetFileAccess().SaveValues)
                lines << QString::fromStdString(entry->MakeSaveValueName());
            return lines;
        };
        const QStringList before = configuration();
        QCOMPARE(before, (QStringList{QStringLiteral("\"Level\", Class \"Tank\" - Each time step"),
                                      QStringLiteral("\"Rate\", Object \"T2\" - Before start")}));
        {
            // The dialog lives in its own block, so it is destroyed after accept and before the
            // check that follows.
            TfrmSaveRunValuesDlg dialog(manager, &fixture.window);
            QCOMPARE(dialog.SelectedList()->count(), 2);
            QCOMPARE(dialog.SelectedList()->item(1)->text(), before.at(1));
            // With nothing selected, no save time is shown.
            QCOMPARE(dialog.ShownSaveWhen(), -1);
            dialog.accept();
        }
        // Accepting without changes writes back the same configuration.
        QCOMPARE(configuration(), before);

        TfrmSaveRunValuesDlg dialog(manager, &fixture.window);
        // Every instance of every object, then none.
        const int instances = manager.GetFileAccess().DataInsts.Count();
        QCOMPARE(dialog.InstancesRoot()->checkState(0), Qt::Checked);
        dialog.InstancesRoot()->setCheckState(0, Qt::Unchecked);
        // Unchecking the instances root leaves one entry: the T2 instance line goes while the
        // class-level line stays.
        QCOMPARE(dialog.Working().size(), std::size_t{1});
        dialog.InstancesRoot()->setCheckState(0, Qt::Checked);
        // Checking the root again adds every data instance, giving 1 + instances entries in all.
        QCOMPARE(static_cast<int>(dialog.Working().size()), 1 + instances);
        // Two lines of different save times show none; choosing one sets both.
        dialog.SelectedList()->item(0)->setSelected(true);
        dialog.SelectedList()->item(1)->setSelected(true);
        QCOMPARE(dialog.ShownSaveWhen(), -1);
        dialog.ChooseSaveWhen(savewhen::AfterFinish);
        QCOMPARE(dialog.Working()[0]->SaveWhen, savewhen::AfterFinish);
        // Both selected entries take the chosen save time.
        QCOMPARE(dialog.Working()[1]->SaveWhen, savewhen::AfterFinish);
        QVERIFY(dialog.SelectedList()->item(0)->text().endsWith(QStringLiteral(" - After finish")));
        dialog.RemoveSelected();
        // Removing the two selected lines from 1 + instances entries leaves instances - 1.
        QCOMPARE(static_cast<int>(dialog.Working().size()), instances - 1);
        // The class line is gone, so the templates root is unchecked.
        QCOMPARE(dialog.TemplatesRoot()->checkState(0), Qt::Unchecked);
        dialog.reject();
        // Rejecting discards the working copy, so the manager's configuration is unchanged.
        QCOMPARE(configuration(), before);
    }
};

namespace {
// This static RegisterFrameTest object for RunLibraryTest has internal linkage and is built before
// main runs.
const RegisterFrameTest<RunLibraryTest> registration;
}  // namespace

}  // namespace dorirav::testing

#include "run_library_test.moc"
