#pragma once
// The tree of the object views over a TObjectTreeModel: every class with
// its objects, or one object's branch alone. The tree opens fully expanded,
// follows the project's change notices through its model, starts drags of
// the values it shows, accepts dropped values on data instances when asked
// to, and edits scalar values in place.

#include <QTreeView>

#include "ui/structure/object_tree_model.h"

namespace dorirav {

class TObjectTree final : public QTreeView {
    Q_OBJECT

public:
    TObjectTree(TOMEManager& manager, QWidget* parent);

    TObjectTreeModel& Model() const { return *model_; }

    // Makes this an object data tree of `object` (none shows nothing) and
    // rebuilds it.
    void SetRootObject(TOMEDObject* object);
    TOMEDObject* RootObject() const { return model_->RootObject(); }

    // Builds the whole tree anew, fully expanded, keeping the selected and
    // the top row by position.
    void Rebuild();
    // Follows one change notice (`note` is null for kinds without an item).
    void Apply(int kind, const ChangeNotice* note);

    static NodeKind KindOf(const QModelIndex& node) { return TObjectTreeModel::KindOf(node); }
    static std::intptr_t DataOf(const QModelIndex& node) { return TObjectTreeModel::DataOf(node); }
    static TOMEClass* ClassOf(const QModelIndex& node) { return TObjectTreeModel::ClassOf(node); }
    static TOMEDObject* ObjectOf(const QModelIndex& node) { return TObjectTreeModel::ObjectOf(node); }
    static TOMEDataInst* DataInstanceOf(const QModelIndex& node) { return TObjectTreeModel::DataInstanceOf(node); }
    static TOMEParseRes* SavedValueOf(const QModelIndex& node) { return TObjectTreeModel::SavedValueOf(node); }
    static TOMEDataLink* LinkOf(const QModelIndex& node) { return TObjectTreeModel::LinkOf(node); }
    static TOMEValue* ValueOf(const QModelIndex& node) { return TObjectTreeModel::ValueOf(node); }

    // Every node that shows `item`, in tree order.
    QModelIndexList NodesOf(const TOMEAbstractObject* item) const { return model_->NodesOf(item); }
    // The object node of `object` (the root in the object data tree).
    QModelIndex ObjectNode(const TOMEDObject* object) const { return model_->ObjectNode(object); }

    // Value drops on data instances: off unless turned on.
    void SetAcceptsValueDrops(bool accept);

    // Opens the in-place editor of a scalar data instance node; false for
    // any other node.
    bool EditScalar(const QModelIndex& node);
    // Stores what an open in-place editor holds and closes it.
    void CommitOpenEdit();
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

signals:
    // A value of `source` was dropped on `target`, which CanLink accepts.
    void ValueDropped(TOMEDataInst* source, TOMEDataInst* target);

protected:
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class ScalarEditDelegate;

    TOMEManager& manager_;
    TObjectTreeModel* model_;
    bool acceptsDrops_ = false;
};

}  // namespace dorirav
