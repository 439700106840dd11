#pragma once
// The run clock: the period of a system run, the date and step it has reached,
// and whether it is running, paused or stopped. The run engine drives it, the
// run manager starts, pauses and stops it, and the run-time library reads the
// current date and step from it.

#include <cstdint>
#include <functional>
#include <utility>

#include "model/abstract_object.h"

namespace dorirav {

// Values of TOMETemporalManager::RunState.
namespace run_state {
inline constexpr std::uint8_t Running = 0;
inline constexpr std::uint8_t Stopped = 1;
inline constexpr std::uint8_t Paused = 2;
}  // namespace run_state

class TOMETemporalManager {
public:
    // Where the clock sends its notices (the project manager's Notify).
    using NoticeSink = std::function<void(const ChangeNotice&)>;

    explicit TOMETemporalManager(NoticeSink notify = {}) : notify_(std::move(notify)) {}

    bool IsRunning() const { return RunState == run_state::Running; }
    bool IsStopped() const { return RunState == run_state::Stopped; }
    bool IsPaused() const { return RunState == run_state::Paused; }

    // Starting (or resuming) makes the clock run; stopping announces the end
    // of the run, once.
    void SetRunning(bool running);
    // Pausing acts only on a running clock, resuming only on a paused one.
    void SetPaused(bool paused);
    // Announces that a step is about to run.
    void NotifyStep();
    // Records that the step with 0-based index `step` has run and moves the
    // date on to the next step, unless that was the last step.
    void AdvanceStep(int step);

    bool Temporal = false;  // the project has temporal data, so the run spans dates
    std::uint8_t RunState = run_state::Stopped;
    double CurrentDate = 0;  // days since 30 December 1899, fraction = time of day
    double FirstDate = 0;    // earliest start of the temporal data
    bool InputsOnly = false; // the period is computed from input data only
    double LastDate = 0;     // end of the temporal data plus one step
    double StartDate = 0;    // first date of the run
    std::int32_t StepCount = 0;    // main steps of the run
    std::int32_t CurrentStep = 0;  // steps completed
    double EndDate = 0;            // last date of the run
    double FoundStep = 1.0;        // shortest step length in the temporal data
    double StepLength = 0;         // step length of the run, in days
    std::int32_t FoundStepCount = 0;  // steps from FirstDate to LastDate
    bool RunFailed = false;           // the last run failed or was refused

private:
    void SendNotice(std::uint8_t noticeKind) const;

    NoticeSink notify_;
};

}  // namespace dorirav
