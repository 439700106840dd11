// The screenshot tour's run views and dialogs: the run manager before and
// during a run, the run library after it, and the run set-up dialogs.
#include <QTimer>

#include "model/items.h"
#include "model/value.h"
#include "screenshots.h"
#include "screenshots_camera.h"
#include "ui/runs/objects_to_run_dialog.h"
#include "ui/runs/run_library_view.h"
#include "ui/runs/run_manager_view.h"
#include "ui/runs/run_messages_dialog.h"
#include "ui/runs/run_properties_dialog.h"
#include "ui/runs/save_values_dialog.h"
#include "ui/runs/temporal_properties_dialog.h"

namespace dorirav {

namespace {

// The first temporal value of the project's data, for the temporal
// properties dialog.
TOMEValue* FirstTemporalValue(TOMEManager& manager) {
    // Instances are visited in project order and those without a value are skipped; nullptr means
    // no value is temporal, and then the temporal properties dialog gets no picture.
    for (TOMEDataInst* instance : manager.GetFileAccess().DataInsts)
        if (instance->Value != nullptr && instance->Value->IsTemporal()) return instance->Value;
    return nullptr;
}

}  // namespace

void TakeRunViews(TfrmKARUMDIParent& window, Camera& camera) {
    TOMEManager& manager = window.Manager();
    // qobject_cast gives nullptr when the opened view is not a run manager; the camera is still
    // handed that view before the check ends the tour of runs.
    auto* runManager = qobject_cast<TfrmTemporalRunManagerView*>(window.OpenView(view_kind::RunManager));
    camera.TakeView(window, runManager, QStringLiteral("run-manager"));
    if (runManager == nullptr) return;

    // A picture a third of the way through a run.
    const TOMETemporalManager& clock = manager.GetRunClock();
    // QTimer timeouts are delivered only while the event loop turns, so this polling depends on
    // StartProjectRun letting events be processed while it runs.
    QTimer during;
    during.setInterval(10);
    QObject::connect(&during, &QTimer::timeout, &window, [&] {
        // With StepCount 300, steps up to 99 return early (99 * 3 = 297 < 300) and step 100 (300)
        // takes the picture; a stopped clock is skipped.
        if (clock.IsStopped() || clock.CurrentStep * 3 < clock.StepCount) return;
        // Stopping before taking the picture keeps it to one, even if more timeouts are already
        // queued.
        during.stop();
        camera.Take(window, QStringLiteral("run-manager-running"));
    });
    during.start();
    runManager->StartProjectRun();
    // A run that ended before a third of its steps leaves the timer running, so it is stopped
    // here.
    during.stop();
    camera.TakeView(window, runManager, QStringLiteral("run-manager-finished"));

    auto* library = qobject_cast<TfrmRunLibraryView*>(window.OpenView(view_kind::RunLibrary));
    camera.TakeView(window, library, QStringLiteral("run-library"));

    TfrmSaveRunValuesDlg saveValues(manager, &window);
    camera.TakeDialog(saveValues, QStringLiteral("values-to-save"));
    TfrmObjectRunSelectDlg objects(manager, &window);
    camera.TakeDialog(objects, QStringLiteral("objects-to-run"));
    TfrmRunMessagesDlg messages(manager, &window);
    messages.AddMessage();
    camera.TakeDialog(messages, QStringLiteral("run-messages"));
    TfrmRunPropertiesDlg properties(&window);
    // The last parse library is the latest run; with none the dialog is pictured with its
    // defaults.
    if (const TOMEParseLib* run = manager.GetFileAccess().ParseLibs.Last())
        properties.Preset(RunProperties{run->Name, "Time: " + run->Time, "Date: " + run->Date, run->Description});
    camera.TakeDialog(properties, QStringLiteral("run-properties"));
    if (TOMEValue* value = FirstTemporalValue(manager)) {
        TfrmTemporalPropertiesDlg temporal(manager, &window);
        temporal.Prepare(*value, QString::fromStdString(value->LocationText()));
        camera.TakeDialog(temporal, QStringLiteral("temporal-properties"));
    }
}

}  // namespace dorirav
