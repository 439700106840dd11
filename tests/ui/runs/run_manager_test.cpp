// Runs started from the run manager: a whole run, a run stopped part way,
// the refusals while a run goes on, and the set-up dialogs.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "frame_test_registry.h"
#include "run_window.h"
#include "ui/frame/run_guard.h"
#include "ui/runs/objects_to_run_dialog.h"
#include "ui/runs/run_manager_view.h"
#include "ui/runs/run_messages_dialog.h"
#include "ui/runs/run_widgets.h"
#include "ui/runs/temporal_properties_dialog.h"
#include "ui/structure/item_commands.h"
#include "ui/values/date_panel.h"

namespace dorirav::testing {

// Each slot builds its own RunWindow, so no run, clock or queued answer carries over from one slot
// to the next.
class RunManagerTest : public QObject {
    Q_OBJECT

    static TfrmTemporalRunManagerView* OpenManager(RunWindow& fixture) {
        // qobject_cast gives null if the view opened for the run manager kind is not a
        // TfrmTemporalRunManagerView, which the first slot checks.
        return qobject_cast<TfrmTemporalRunManagerView*>(fixture.window.OpenView(view_kind::RunManager));
    }

private slots:
    void aRunStartedFromTheViewCompletes() {
        RunWindow fixture;
        fixture.AddTanks(2);
        TfrmTemporalRunManagerView* view = OpenManager(fixture);
        QVERIFY(view != nullptr);
        QCOMPARE(view->windowTitle(), QStringLiteral("Temporal Run Manager"));
        // The ten steps come from the ten daily Rate entries that AddTanks gives every tank (kDays
        // is 10).
        QCOMPARE(view->Slider()->Caption(), QStringLiteral("10 time steps"));

        // The checks that follow run as soon as click returns, so the whole run has ended before
        // click returns.
        view->StartButton()->click();
        const TOMETemporalManager& clock = fixture.Manager().GetRunClock();
        QVERIFY(clock.IsStopped());
        QVERIFY(!clock.RunFailed);
        QCOMPARE(clock.CurrentStep, 10);
        QCOMPARE(fixture.RunCount(), 1);
        // Two tanks times ten steps with Level saved at every step gives 20 parse results.
        QCOMPARE(fixture.LastRun()->ParseResults.Count(), 20);
        // Level sums the rates 1..10.
        QCOMPARE(fixture.tanks[0]->DataInstances.ItemAt(1)->Value->GetScalar(), 55.0);
        // After a finished run the controls go back to idle: Start enabled and captioned Start
        // again, Stop disabled.
        QVERIFY(view->StartButton()->isEnabled());
        QCOMPARE(view->StartButton()->text(), QStringLiteral("Start"));
        QVERIFY(!view->StopButton()->isEnabled());
        // Only the start of the gauge caption is fixed, so any text after the step count does not
        // matter.
        QVERIFY(view->Gauge()->Caption().startsWith(QStringLiteral("Completed 10 of 10 steps")));
        QVERIFY(fixture.host.unexpected.empty());
    }

    void aRunStoppedInStepThreeEndsThereAndLeavesTheProjectConsistent() {
        RunWindow fixture;
        fixture.AddTanks(2);
        TfrmTemporalRunManagerView* view = OpenManager(fixture);
        TOMETemporalManager& clock = fixture.Manager().GetRunClock();
        // asked makes the stop sequence run once, although the host calls onEvents many times
        // during the run.
        bool asked = false;
        fixture.host.onEvents = [&] {
            // Events during step 3, before its step is counted.
            if (asked || clock.CurrentStep != 2 || clock.IsStopped()) return;
            asked = true;
            // Each StopRun asks for confirmation and takes the next queued answer, so the first
            // one (No) leaves the clock running.
            fixture.host.QueueAnswer(MessageAnswer::No);
            view->StopRun();  // No: the run goes on
            QVERIFY(clock.IsRunning());
            fixture.host.QueueAnswer(MessageAnswer::Yes);
            view->StopRun();
        };
        view->StartProjectRun();
        // The callback is cleared so the second run at the end goes on without being stopped.
        fixture.host.onEvents = nullptr;

        QVERIFY(asked);
        QVERIFY(clock.IsStopped());
        QVERIFY(!clock.RunFailed);
        // The step in progress when Yes came still completes and is counted, so the clock ends on
        // 3, not 2.
        QCOMPARE(clock.CurrentStep, 3);
        // Two tanks times three finished steps gives 6 results, and T2's Level is 1+2+3 = 6.
        QCOMPARE(fixture.LastRun()->ParseResults.Count(), 6);
        QCOMPARE(fixture.tanks[1]->DataInstances.ItemAt(1)->Value->GetScalar(), 6.0);
        for (TOMEDObject* tank : fixture.tanks) QCOMPARE(tank->RunValues.Count(), 3);
        // The stop request is cleared once the run has stopped; otherwise the next run would stop
        // at once, which the full second run below rules out.
        QVERIFY(!TheRunState().StopRequested);
        QVERIFY(view->StartButton()->isEnabled());

        // The next run goes to the end.
        view->StartProjectRun();
        QCOMPARE(fixture.RunCount(), 2);
        QCOMPARE(fixture.LastRun()->ParseResults.Count(), 20);
    }

    void stopEndsRunContinuouslyAndStartWaitsForAStoppedClock() {
        RunWindow fixture;
        fixture.AddTanks(1);
        // Without temporal data a run is one step and may repeat.
        TOMEValue& rate = *fixture.tanks[0]->DataInstances.ItemAt(0)->Value;
        // Clearing the temporal series and making Rate the scalar 2 leaves no time axis, so each
        // run is a single step.
        rate.ClearTemporal();
        rate.MakeScalar();
        rate.SetScalar(2);
        TfrmTemporalRunManagerView* view = OpenManager(fixture);
        // Without temporal data the title drops the word Temporal.
        QCOMPARE(view->windowTitle(), QStringLiteral("Run Manager"));
        view->RunContinuouslyBox()->setChecked(true);
        TOMETemporalManager& clock = fixture.Manager().GetRunClock();
        int events = 0;
        fixture.host.onEvents = [&] {
            // events is only counted while the clock runs, and once it passes 4 it never equals 4
            // again, so the body runs once, during whichever repeated run reaches the fourth
            // event.
            if (clock.IsStopped() || ++events != 4) return;
            // Paused, Start must not run a second run inside this one.
            view->PauseRun();
            QVERIFY(clock.IsPaused());
            const int runs = fixture.RunCount();
            view->StartProjectRun();
            // This consumes the No queued before the run started, so the paused run is neither
            // stopped nor restarted.
            StartOrStopRun(fixture.window);  // asks to stop; the answer is No
            QCOMPARE(fixture.RunCount(), runs);
            view->ResumeRun();
            // Answers are used in queue order: the earlier No went to StartOrStopRun, and this Yes
            // goes to StopRun.
            fixture.host.QueueAnswer(MessageAnswer::Yes);
            view->StopRun();
        };
        fixture.host.QueueAnswer(MessageAnswer::No);
        view->StartProjectRun();
        fixture.host.onEvents = nullptr;
        // Stopping also unchecks Run continuously, which is what ends the chain of repeated runs.
        QVERIFY(!view->RunContinuouslyBox()->isChecked());
        QVERIFY(clock.IsStopped());
        QVERIFY(fixture.host.AllAnswersUsed());
        // Only at least one run is checked, because how many one-step runs end before the fourth
        // event depends on event timing.
        QVERIFY(fixture.RunCount() >= 1);
    }

    void anEmptyPeriodIsRefused() {
        RunWindow fixture;
        fixture.AddTanks(1);
        TfrmTemporalRunManagerView* view = OpenManager(fixture);
        // A finish equal to the start leaves a period of no steps.
        view->Period().SetFinish(view->Period().Start());
        view->StartProjectRun();
        QCOMPARE(fixture.RunCount(), 0);
        // The refusal shows kEmptyPeriod, no parse library is added and the clock stays stopped.
        QCOMPARE(fixture.host.messages.back(), std::string(TfrmTemporalRunManagerView::kEmptyPeriod));
        QVERIFY(fixture.Manager().GetRunClock().IsStopped());
    }

    void commandsThatCouldFreeWhatARunUsesAreRefused() {
        RunWindow fixture;
        fixture.AddTanks(2);
        // A first run, to have a run library entry and a saved value.
        TfrmTemporalRunManagerView* view = OpenManager(fixture);
        // A full first run gives earlier, a run library entry with saved values for the refused
        // deletes to aim at.
        view->StartProjectRun();
        TOMEParseLib* earlier = fixture.LastRun();
        TOMEManager& manager = fixture.Manager();
        TfrmKARUMDIParent& window = fixture.window;
        bool checked = false;
        fixture.host.onEvents = [&] {
            if (checked || manager.GetRunClock().IsStopped()) return;
            checked = true;
            QVERIFY(RunInProgress(window));
            // before marks where the messages of the refused commands begin.
            const std::size_t before = fixture.host.messages.size();
            // DeleteRun, DeleteSavedData, DeleteObject, DeleteModel, DeleteClass, AddObject and
            // CloseProjectWithPrompt are seven refusals, each adding one kRefusedDuringRun
            // message, hence before + 7.
            DeleteRun(window, *earlier);
            DeleteSavedData(window, *earlier->ParseResults.ItemAt(0));
            DeleteObject(window, *fixture.tanks[0]);
            DeleteModel(window, *fixture.model);
            DeleteClass(window, *fixture.tank);
            // A refused AddObject creates nothing and returns null.
            QCOMPARE(AddObject(window, fixture.tank, nullptr), nullptr);
            QCOMPARE(window.CloseProjectWithPrompt(), MessageAnswer::Cancel);
            QCOMPARE(fixture.host.messages.size(), before + 7);
            for (std::size_t message = before; message < fixture.host.messages.size(); ++message)
                QCOMPARE(fixture.host.messages[message], std::string(kRefusedDuringRun));
            // Compiling is refused with its own message, kCompileDuringRunRefused, not the shared
            // one.
            CompileModel(manager, *fixture.model, kCompileBatch);
            QCOMPARE(fixture.host.messages.back(), std::string(kCompileDuringRunRefused));
            for (Command command : {Command::FileNew, Command::FileOpen, Command::FileClose, Command::ImportDomainFile,
                                    Command::RunCompileAll, Command::RunDataToSave, Command::RunObjectsToRun})
                QVERIFY2(!window.Action(command)->isEnabled(), InfoOf(command).name);
            QVERIFY(!view->StartButton()->isEnabled());
            // Closing the run manager during a run is refused, so the view is still found
            // afterwards.
            view->close();
            QVERIFY(window.FindViewByKind(view_kind::RunManager) != nullptr);
        };
        view->StartProjectRun();
        fixture.host.onEvents = nullptr;
        QVERIFY(checked);
        QCOMPARE(fixture.RunCount(), 2);
        // The object count is still 3, so the refused DeleteObject removed nothing.
        QCOMPARE(manager.GetFileAccess().DObjects.Count(), 3);
        // The earlier run keeps all 20 results and the model is still compiled, so neither
        // DeleteSavedData nor the refused compile changed anything.
        QCOMPARE(earlier->ParseResults.Count(), 20);
        QVERIFY(fixture.model->IsCompiled());
        // Once the run ends, these commands are enabled again.
        for (Command command : {Command::FileNew, Command::FileClose, Command::RunDataToSave})
            QVERIFY2(window.Action(command)->isEnabled(), InfoOf(command).name);
    }

    void objectsLeftOutOfRunsAreTheUncheckedOnes() {
        RunWindow fixture;
        fixture.AddTanks(2);
        // Inner is a second-level object under T1, to show that exclusion does not pass from
        // parent to child.
        auto* child = new TOMEDObject();
        child->SetClass(fixture.tank);
        child->SetName("Inner");
        fixture.Manager().AddDObject(child);
        child->SetParent(fixture.tanks[0]);
        TfrmObjectRunSelectDlg dialog(fixture.Manager(), &fixture.window);
        QCOMPARE(dialog.Tree()->topLevelItem(0)->text(0), QStringLiteral("Available Domain Objects"));
        // The global object gets no node, so it cannot be excluded from runs.
        QCOMPARE(dialog.NodeOf(fixture.Manager().GetGlobalObject()), nullptr);
        // Unchecking a parent leaves its children checked.
        dialog.NodeOf(fixture.tanks[0])->setCheckState(0, Qt::Unchecked);
        QCOMPARE(dialog.NodeOf(child)->checkState(0), Qt::Checked);
        // accept writes the unchecked objects to the project's not-to-run set.
        dialog.accept();
        const TObjectsNotToRunClass& notToRun = fixture.Manager().GetObjectsNotToRun();
        QVERIFY(notToRun.IsExcluded(fixture.tanks[0]));
        QVERIFY(!notToRun.IsExcluded(child));
        QVERIFY(!notToRun.IsExcluded(fixture.tanks[1]));

        // A new dialog builds its check states from the stored set, so T1 comes back unchecked.
        TfrmObjectRunSelectDlg again(fixture.Manager(), &fixture.window);
        QCOMPARE(again.NodeOf(fixture.tanks[0])->checkState(0), Qt::Unchecked);
    }

    void runMessagesAreNumberedAndKeptOnOk() {
        RunWindow fixture;
        TModelRunMessagesList& messages = fixture.Manager().GetFileAccess().RunMessages;
        // The five messages get the numbers 1 to 5.
        for (int number = 1; number <= 5; ++number) messages.Add("Text " + std::to_string(number), number);
        TfrmRunMessagesDlg dialog(fixture.Manager(), &fixture.window);
        QCOMPARE(dialog.MessageList()->count(), 5);
        // Each row shows the number in two digits, a colon and the text.
        QCOMPARE(dialog.MessageList()->item(0)->text(), QStringLiteral("01: Text 1"));
        dialog.MessageList()->setCurrentRow(2);
        QCOMPARE(dialog.NumberBox()->count(), 95);
        fixture.host.QueueAnswer(MessageAnswer::Yes);
        // Row 2 holds message #3, which the confirmation text names.
        dialog.DeleteMessage();
        QCOMPARE(fixture.host.messages.back(), std::string("Are you sure you wish to delete message #3?"));
        dialog.AddMessage();
        // The new message takes number 3, which the deletion just freed.
        QCOMPARE(dialog.MessageList()->currentItem()->text(), QStringLiteral("03: New message"));
        dialog.TextBox()->setPlainText(QStringLiteral("Dry spell"));
        // Until accept, the dialog's edits leave the project's list alone: still 5 messages, and
        // #3 still reads Text 3.
        QCOMPARE(messages.Count(), 5);
        QCOMPARE(messages.MessageText(3), std::string("Text 3"));
        dialog.accept();
        // accept writes the edits back, so #3 now holds the new text and the project is marked
        // modified.
        QCOMPARE(messages.MessageText(3), std::string("Dry spell"));
        QVERIFY(fixture.Manager().IsModified());
    }

    void temporalPropertiesOfferTimeSeriesForOneRowMatrices() {
        RunWindow fixture;
        TfrmTemporalPropertiesDlg dialog(fixture.Manager(), &fixture.window);
        // With 3 as the last argument the temporal choice stays disabled; the second value, with
        // 1, enables it.
        TOMEValue wide(12, VP_DOUBLE, VF_MATRIX, 3);
        dialog.Prepare(wide, QStringLiteral("Rate"));
        QVERIFY(!dialog.TemporalChoice()->isEnabled());

        TOMEValue row(12, VP_DOUBLE, VF_MATRIX, 1);
        dialog.Prepare(row, QStringLiteral("Rate"));
        QVERIFY(dialog.TemporalChoice()->isEnabled());
        // A newly prepared value starts on the non-temporal choice.
        QVERIFY(dialog.NonTemporalChoice()->isChecked());
        dialog.TemporalChoice()->setChecked(true);
        dialog.StartPanel()->SetDate(*EncodeDate(2001, 3, 17));
        dialog.IncrementBox()->setCurrentIndex(SK_MONTHLY);
        // Choosing monthly steps moves the start of 17 March 2001 to the first of its month, and
        // the stop becomes 11 months on, 1 February 2002, the last of the value's 12 steps.
        QCOMPARE(dialog.StartPanel()->GetDate(), *EncodeDate(2001, 3, 1));
        QCOMPARE(dialog.StopPanel()->GetDate(), *EncodeDate(2002, 2, 1));
        dialog.accept();
        QVERIFY(row.IsTemporal());
        QCOMPARE(row.Temporal()->StartDate(), *EncodeDate(2001, 3, 1));
        // SameStep compares step lengths instead of using ==.
        QVERIFY(SameStep(row.Temporal()->StepLength(), kMonthlyStep));
    }
};

namespace {
// This static object registers the test class with the frame test runner when the program starts.
const RegisterFrameTest<RunManagerTest> registration;
}  // namespace

}  // namespace dorirav::testing

#include "run_manager_test.moc"
