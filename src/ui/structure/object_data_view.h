#pragma once
// The object data view: one object's data instances with their links, its
// saved run values and its child objects, with the object and value
// commands for that object. Opened for the global object it is the global
// data view. It closes when its object is deleted.

#include "ui/structure/object_views_base.h"

namespace dorirav {

class TfrmObjectDataView final : public TObjectTreeView {
    Q_OBJECT

public:
    explicit TfrmObjectDataView(TfrmKARUMDIParent& frame);

    TOMEDObject* ThisObject() const { return thisObject_; }
    void SetThisObject(TOMEDObject* object);

    TOMEAbstractObject* Subject() const override;
    void SetSubject(TOMEAbstractObject* subject) override;
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    // The record adds the object's place in the project's object list.
    void SaveToDesktop(DesktopWriter& writer) override;
    bool LoadFromDesktop(DesktopReader& reader) override;

protected:
    // Every object command acts on the view's object.
    TOMEDObject* SelectedObject() const override { return thisObject_; }
    void AfterChange() override;

private:
    void UpdateCaption();

    TOMEDObject* thisObject_ = nullptr;
};

}  // namespace dorirav
