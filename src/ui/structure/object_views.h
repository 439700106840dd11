#pragma once
// Opening the object information and object data views.

namespace dorirav {

class TfrmKARUMDIParent;
class TOMEDObject;

// Lets the frame open and restore both views; the View menu's "Object
// Information" and "Global Data" commands then open them.
void RegisterObjectViews(TfrmKARUMDIParent& frame);

// Brings the data view of `object` forward, or opens one.
void OpenObjectDataView(TfrmKARUMDIParent& frame, TOMEDObject& object);

}  // namespace dorirav
