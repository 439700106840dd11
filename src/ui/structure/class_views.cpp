/*
 * Registers factories that create the class information and data template list views, and binds
 * File > Properties to the project summary.
 */
#include "ui/structure/class_views.h"

#include "ui/frame/main_window.h"
#include "ui/structure/class_information_view.h"
#include "ui/structure/data_template_list_view.h"
#include "ui/structure/item_commands.h"

namespace dorirav {

void RegisterClassViews(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::ClassInformation,
                       [](TfrmKARUMDIParent& owner) { return new TfrmClassInformationView(owner); });
    frame.RegisterView(view_kind::DataTemplateList,
                       [](TfrmKARUMDIParent& owner) { return new TfrmDataTemplateListView(owner.Manager()); });
    // The frame is captured by reference, so it must outlive its own command handler.
    frame.SetCommandHandler(Command::FileProperties, [&frame] { ShowProjectProperties(frame); });
}

}  // namespace dorirav
