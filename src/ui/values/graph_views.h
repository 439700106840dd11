#pragma once
// The program's entry to graphs: registers the graph view (and its desktop
// records), installs the graph entry point behind every "view as graph"
// command, and carries out View > Multi-Graph View.

namespace dorirav {

class TfrmKARUMDIParent;

void RegisterGraphViews(TfrmKARUMDIParent& frame);

}  // namespace dorirav
