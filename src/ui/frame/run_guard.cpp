#include "ui/frame/run_guard.h"

#include "ui/frame/main_window.h"

namespace dorirav {

namespace {

// Kept on the window itself, so that the guard needs no state of its own.
constexpr const char* kRunStarting = "runStarting";

}  // namespace

bool RunInProgress(const TfrmKARUMDIParent& frame) {
    return !frame.Manager().GetRunClock().IsStopped() || frame.property(kRunStarting).toBool();
}

void SetRunStarting(TfrmKARUMDIParent& frame, bool starting) {
    frame.setProperty(kRunStarting, starting);
    frame.UpdateCommandStates();
}

bool RefusedDuringRun(TfrmKARUMDIParent& frame) {
    if (!RunInProgress(frame)) return false;
    frame.Host().ShowMessage(MessageKind::Information, kRefusedDuringRun);
    return true;
}

}  // namespace dorirav
