#pragma once
// The object information view: every class with its objects and, under each
// object, its data instances with their links, its saved run values and its
// child objects. Besides the object and value commands it adds and deletes
// classes and objects, deletes links, and links two data instances when the
// value of one is dropped on the other.

#include "ui/structure/object_views_base.h"

namespace dorirav {

class TfrmObjectInformationView final : public TObjectTreeView {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Object Information");

    explicit TfrmObjectInformationView(TfrmKARUMDIParent& frame);

    bool LoadFromDesktop(DesktopReader& reader) override;

    QAction* AddClassAction() const { return ActnAddClass; }
    QAction* AddObjectAction() const { return ActnAddObject; }
    // The "&Classes" menu that jumps to a class node.
    QMenu* ClassesMenu() const { return classesMenu_; }

protected:
    void RunDefaultCommand(const QModelIndex& node) override;
    void RunDeleteCommand(const QModelIndex& node) override;
    void RunInsertCommand(const QModelIndex& node) override;
    void UpdateCommands() override;

private:
    void CreateActions();
    void BuildPopup();
    void AddExpandMenus(QMenu& menu);
    // Lists the nodes of `kind` (at most 99) as items that select them.
    void FillNavigationMenu(QMenu& menu, NodeKind kind);
    TOMEClass* ClassOfObjectsSection(const QModelIndex& node) const;
    void LinkDroppedValue(TOMEDataInst* source, TOMEDataInst* target);

    QAction* ActnAddClass;
    QAction* ActnEditClass;
    QAction* ActnDeleteClass;
    QAction* ActnAddObject;
    QAction* ActnCloneObject;
    QAction* ActnShowDataTree;
    QAction* ActnAddLink;
    QAction* ActnEditLink;
    QAction* ActnDeleteLink;
    QMenu* classesMenu_ = nullptr;
    QMenu* objectsMenu_ = nullptr;
};

}  // namespace dorirav
