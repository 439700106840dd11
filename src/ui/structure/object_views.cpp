/*
 * Registers with the frame how to make the object information and object data views, and opens an
 * object's data view by asking the frame for that view kind with the object as its subject.
 */
#include "ui/structure/object_views.h"

#include "model/items_object.h"
#include "ui/frame/main_window.h"
#include "ui/structure/object_data_view.h"
#include "ui/structure/object_information_view.h"

namespace dorirav {

void RegisterObjectViews(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::ObjectInformation,
                       [](TfrmKARUMDIParent& owner) { return new TfrmObjectInformationView(owner); });
    frame.RegisterView(view_kind::ObjectData, [](TfrmKARUMDIParent& owner) { return new TfrmObjectDataView(owner); });
}

void OpenObjectDataView(TfrmKARUMDIParent& frame, TOMEDObject& object) {
    frame.OpenView(view_kind::ObjectData, &object);
}

}  // namespace dorirav
