#include "ui/system/system_views.h"

#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/system/system_view.h"

namespace dorirav {

void RegisterSystemViews(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::System, [](TfrmKARUMDIParent& owner) { return new TfrmSystemView(owner); });
}

void OpenSystemView(TfrmKARUMDIParent& frame, TOMEDObject& parent) {
    if (!IsDelayObject(&parent)) frame.OpenView(view_kind::System, &parent);
}

}  // namespace dorirav
