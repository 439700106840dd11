#pragma once
// Makes the class information view and the data template list view known
// to the main window (their View commands and desktop records), and lets
// File > Properties show the project summary.

namespace dorirav {

class TfrmKARUMDIParent;

void RegisterClassViews(TfrmKARUMDIParent& frame);

}  // namespace dorirav
