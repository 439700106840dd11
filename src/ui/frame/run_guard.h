#pragma once
// While a run is in progress or paused, the engine holds on to the project's
// objects, models and run library entry between its steps. Commands that
// could free or replace any of them (closing or replacing the project,
// deleting or editing items, compiling) are disabled meanwhile, and refused
// with a message when they are reached another way.

namespace dorirav {

class TfrmKARUMDIParent;

inline constexpr const char* kRefusedDuringRun = "This cannot be done while a run is in progress. Stop the run first.";

// True from the moment a run is started (its first question included) to
// the end of the last of a series of runs, and while the clock runs or waits
// in a pause.
bool RunInProgress(const TfrmKARUMDIParent& frame);
// Set by whatever starts runs for the time it is starting and running them;
// the commands' states follow.
void SetRunStarting(TfrmKARUMDIParent& frame, bool starting);

// Tells the person why when a run is in progress; true when the command must
// not go on.
bool RefusedDuringRun(TfrmKARUMDIParent& frame);

}  // namespace dorirav
