#pragma once
// Opening the system diagrams, the links view, the link dialogs and the
// import wizard.

namespace dorirav {

class TfrmKARUMDIParent;
class TOMEDObject;

// Lets the frame open and restore the system and links views (View ▸
// System, Data Links List) and installs the openers of the link dialog and
// the import wizard behind the shared entry points.
void RegisterSystemViews(TfrmKARUMDIParent& frame);

// Brings the system view of `parent` forward, or opens one. A delay object
// holds no system of its own and opens nothing.
void OpenSystemView(TfrmKARUMDIParent& frame, TOMEDObject& parent);

}  // namespace dorirav
