#include "runtime/run_clock.h"

#include "model/calendar.h"

namespace dorirav {

void TOMETemporalManager::SetRunning(bool running) {
    if (running) {
        RunState = run_state::Running;
        return;
    }
    if (IsStopped()) return;
    RunState = run_state::Stopped;
    SendNotice(kind::RunEnded);
}

void TOMETemporalManager::SetPaused(bool paused) {
    // Pausing a stopped clock would leave it "running" after a resume with no
    // run in progress, which refuses every later run; so only a running clock
    // pauses.
    if (paused && IsRunning())
        RunState = run_state::Paused;
    else if (!paused && IsPaused())
        RunState = run_state::Running;
}

void TOMETemporalManager::NotifyStep() { SendNotice(kind::StepAdvanced); }

void TOMETemporalManager::AdvanceStep(int step) {
    // After the last step the date stays on it, so the finalisation pass
    // sees the date of the last step.
    if (step + 1 != StepCount) CurrentDate = NextStepDate(StepLength, CurrentDate);
    CurrentStep = step + 1;
    SendNotice(kind::StepAdvanced);
}

void TOMETemporalManager::SendNotice(std::uint8_t noticeKind) const {
    if (notify_) notify_(ChangeNotice{change::Clock, noticeKind, 0, 0, nullptr});
}

}  // namespace dorirav
