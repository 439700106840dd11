/*
 * Wires the Run menu and the run views into the main window. RegisterRunViews installs the run
 * engine hooks, creates one run properties dialog and one temporal properties dialog parented to
 * the frame, passes the run dialog to run library views through an editor callback, and binds each
 * Run command to a handler. Run ▸ Start toggles: while the clock runs it stops the run through the
 * open run manager view, otherwise it opens that view and starts a run.
 */
#include "ui/runs/run_views.h"

#include <QApplication>

#include "model/calendar.h"
#include "project/manager.h"
#include "project/run_engine.h"
#include "ui/frame/main_window.h"
#include "ui/frame/run_guard.h"
#include "ui/runs/objects_to_run_dialog.h"
#include "ui/runs/run_library_view.h"
#include "ui/runs/run_manager_view.h"
#include "ui/runs/run_messages_dialog.h"
#include "ui/runs/run_properties_dialog.h"
#include "ui/runs/save_values_dialog.h"
#include "ui/runs/temporal_properties_dialog.h"
#include "ui/structure/formula_views.h"

namespace dorirav {

namespace {

// Run ▸ Run description: the name and description the next run will carry.
void EditRunDescription(TfrmKARUMDIParent& frame, TfrmRunPropertiesDlg& dialog) {
    TOMEManager& manager = frame.Manager();
    // One clock reading feeds both the time and the date label.
    const double now = CurrentDateTime();
    // Name and description come from the last saved settings, falling back to "New Run" and an
    // empty text; time and date are only shown, never stored.
    const std::optional<RunProperties> edited = dialog.Edit(RunProperties{
        manager.ReadSettingString("Run", "Last Run Name", "New Run"), "Time: " + FormatDateTime("h:nn:ss", now),
        "Date: " + FormatDateTime("d/m/yyyy", now), manager.ReadSettingString("Run", "Last Run Description", "")});
    // Cancel leaves the stored name and description untouched.
    if (!edited) return;
    manager.WriteSettingString("Run", "Last Run Name", edited->name);
    manager.WriteSettingString("Run", "Last Run Description", edited->description);
}

template <class Dialog>
void ShowSetUpDialog(TfrmKARUMDIParent& frame) {
    // Returns at once, opening nothing, when RefusedDuringRun says so.
    if (RefusedDuringRun(frame)) return;
    Dialog dialog(frame.Manager(), &frame);
    dialog.exec();
    // Command states are refreshed after the dialog closes, whether it was accepted or not.
    frame.UpdateCommandStates();
}

}  // namespace

void StartOrStopRun(TfrmKARUMDIParent& frame) {
    // A clock that is not stopped means a run is on; Start then acts as Stop, and does nothing if
    // no run manager view is open.
    if (!frame.Manager().GetRunClock().IsStopped()) {
        if (auto* manager = qobject_cast<TfrmTemporalRunManagerView*>(frame.FindViewByKind(view_kind::RunManager)))
            manager->StopRun();
        return;
    }
    auto* view = qobject_cast<TfrmTemporalRunManagerView*>(frame.OpenView(view_kind::RunManager));
    // Pending events, such as the new view being shown, are handled before the run begins.
    QApplication::processEvents();
    // If OpenView gives null or another kind of view, qobject_cast yields null and no run starts.
    if (view != nullptr) view->StartProjectRun();
}

void RegisterRunViews(TfrmKARUMDIParent& frame) {
    TOMEManager& manager = frame.Manager();
    manager.GetRunEngine().SetHooks(RunWindowHooks{
        [&frame] { frame.CommitEdits(); },
        [&frame](TOMEModel& model, int) { OpenModelFormula(frame, model); },
        manager.GetCompileHooks(),
    });

    // Both dialogs are kept as long as the window.
    auto* runProperties = new TfrmRunPropertiesDlg(&frame);
    auto* temporalProperties = new TfrmTemporalPropertiesDlg(manager, &frame);
    // Library views get only this callback, so they share the one dialog without depending on its
    // type.
    const RunPropertiesEditor editRun = [runProperties](const RunProperties& properties) {
        return runProperties->Edit(properties);
    };

    frame.RegisterView(view_kind::RunManager,
                       [](TfrmKARUMDIParent& owner) { return new TfrmTemporalRunManagerView(owner); });
    frame.RegisterView(view_kind::RunLibrary,
                       [editRun](TfrmKARUMDIParent& owner) { return new TfrmRunLibraryView(owner, editRun); });
    frame.EntryPoints().editTemporalInformation = [temporalProperties](TOMEValue& value, const QString& title) {
        return temporalProperties->Edit(value, title);
    };

    // Start and Stop are one command; StartOrStopRun decides by the run clock.
    frame.SetCommandHandler(Command::RunStart, [&frame] { StartOrStopRun(frame); });
    frame.SetCommandHandler(Command::RunDescription,
                            [&frame, runProperties] { EditRunDescription(frame, *runProperties); });
    frame.SetCommandHandler(Command::RunDataToSave, [&frame] { ShowSetUpDialog<TfrmSaveRunValuesDlg>(frame); });
    frame.SetCommandHandler(Command::RunObjectsToRun, [&frame] { ShowSetUpDialog<TfrmObjectRunSelectDlg>(frame); });
    // The messages dialog is made anew each time and is not checked by RefusedDuringRun, so it
    // also opens during a run.
    frame.SetCommandHandler(Command::RunMessages, [&frame] {
        TfrmRunMessagesDlg dialog(frame.Manager(), &frame);
        dialog.exec();
    });
}

}  // namespace dorirav
