/*
 * Registers how the frame builds the system and links views, and fills the frame's shared entry
 * points. The link and import callbacks each build their dialog on the stack, load it and run it
 * modally until it closes. The import command opens the wizard with no preset instance.
 */
#include "ui/system/system_views.h"

#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/system/import_wizard.h"
#include "ui/system/links_dialog.h"
#include "ui/system/links_view.h"
#include "ui/system/system_view.h"

namespace dorirav {

void RegisterSystemViews(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::System, [](TfrmKARUMDIParent& owner) { return new TfrmSystemView(owner); });
    frame.RegisterView(view_kind::Links, [](TfrmKARUMDIParent& owner) { return new TfrmLinksView(owner); });
    ViewEntryPoints& open = frame.EntryPoints();
    // The callbacks hold a reference to the frame, so they work only while the frame lives.
    open.editLinks = [&frame](TOMEDObject* source, TOMEDObject* destination, TOMEDataInst* sourceData,
                              TOMEDataLink* link, TOMEDataInst* destinationData) {
        TfrmEditLinksDlg dialog(frame.Manager(), frame.Host(), &frame);
        dialog.Prepare(source, destination, sourceData, link, destinationData);
        dialog.exec();
    };
    open.importWizard = [&frame](TOMEDataInst* instance) {
        TfrmImportWizardDlg wizard(frame.Manager(), frame.Host(), &frame);
        wizard.Preset(instance);
        wizard.exec();
    };
    frame.SetCommandHandler(Command::ImportDataWizard, [&frame] { OpenImportWizard(frame, nullptr); });
}

void OpenSystemView(TfrmKARUMDIParent& frame, TOMEDObject& parent) {
    if (!IsDelayObject(&parent)) frame.OpenView(view_kind::System, &parent);
}

}  // namespace dorirav
