#pragma once
// The program's entry to running: registers the run manager and run library
// views, carries out the Run menu's commands (Start, Run description, Data
// to save, Objects to run, Run messages), connects the run engine to the
// window, and installs the temporal properties dialog behind
// EditTemporalInformation.

namespace dorirav {

class TfrmKARUMDIParent;

void RegisterRunViews(TfrmKARUMDIParent& frame);

// Run ▸ Start: stops the run in progress (after asking), or opens the run
// manager and starts a run.
void StartOrStopRun(TfrmKARUMDIParent& frame);

}  // namespace dorirav
