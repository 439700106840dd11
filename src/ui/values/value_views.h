#pragma once
// The program's value views: registers the numeric view (and, as they are
// built, the raster view) with the window and installs the openers behind
// the value entry points: the numeric view, the Resize matrix dialog and
// the scalar values dialog.

namespace dorirav {

class TfrmKARUMDIParent;

void RegisterValueViews(TfrmKARUMDIParent& frame);

}  // namespace dorirav
