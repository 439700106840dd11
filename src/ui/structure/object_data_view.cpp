/*
 * Shows a single object as the root of the shared object tree, with the object and value commands
 * in its context menu. AfterChange reads thisObject_ back from the tree, so the view follows
 * whatever root the tree holds. The caption follows the object, and the desktop record stores the
 * object's index after the base record.
 */
#include "ui/structure/object_data_view.h"

#include <QMenu>

#include "model/items.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/structure/object_views_text.h"

namespace dorirav {

TfrmObjectDataView::TfrmObjectDataView(TfrmKARUMDIParent& frame)
    : TObjectTreeView(frame, view_kind::ObjectData, QStringLiteral("&Data"), true) {
    AddSharedObjectCommands(*popup_);
    popup_->addActions({ActnShowSystem, ActnEditScalars, ActnEditFormula, ActnEnabledInRun});
    popup_->addSeparator();
    AddSharedValueCommands(*popup_);
    popup_->addSeparator();
    AddFindCommand(*popup_);
    MergePopupMenu(popup_);
    // Starting with no object sets the caption to "Object Data" and puts the commands in their
    // no-object state.
    SetThisObject(nullptr);
}

void TfrmObjectDataView::SetThisObject(TOMEDObject* object) {
    // The tree holds the object; AfterChange then copies it back into thisObject_.
    tree_->SetRootObject(object);
    AfterChange();
    UpdateCommands();
}

TOMEAbstractObject* TfrmObjectDataView::Subject() const { return thisObject_; }

void TfrmObjectDataView::SetSubject(TOMEAbstractObject* subject) { SetThisObject(dynamic_cast<TOMEDObject*>(subject)); }

void TfrmObjectDataView::ProjectChanged(int kind, const ChangeNotice* note) {
    // Once Ready is false, the view ignores every later notice.
    if (!Ready) return;
    if (kind == kind::DObject && note != nullptr && note->item == thisObject_ && thisObject_ != nullptr &&
        note->operation == change::Removed) {
        // Nothing may reach the object from here on, before the window goes.
        Ready = false;
        tree_->SetRootObject(nullptr);
        thisObject_ = nullptr;
        close();
        return;
    }
    TObjectTreeView::ProjectChanged(kind, note);
}

void TfrmObjectDataView::AfterChange() {
    // The tree lets go of an object that left the project.
    thisObject_ = tree_->RootObject();
    UpdateCaption();
}

void TfrmObjectDataView::UpdateCaption() {
    setWindowTitle(thisObject_ != nullptr ? QString::fromStdString(ObjectDataCaption(*thisObject_))
                                          : QStringLiteral("Object Data"));
}

void TfrmObjectDataView::SaveToDesktop(DesktopWriter& writer) {
    TObjectTreeView::SaveToDesktop(writer);
    // -1 records a view with no object. LoadFromDesktop reads this value after the base record, so
    // both methods must keep this order.
    writer.WriteInt32(thisObject_ != nullptr ? thisObject_->IndexOf() : -1);
}

bool TfrmObjectDataView::LoadFromDesktop(DesktopReader& reader) {
    const bool loaded = TObjectTreeView::LoadFromDesktop(reader);
    // An index that names no object leaves the view empty.
    SetThisObject(frame_.Manager().GetFileAccess().DObjects.ItemAt(reader.ReadInt32()));
    return loaded;
}

}  // namespace dorirav
