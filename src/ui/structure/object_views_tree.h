#pragma once
// The tree of the object views. Without a root object it shows every class
// with its objects (the object information tree); with one it shows that
// object's branch alone (the object data tree). Under an object hang its
// data instances with their links, its saved run values and its child
// objects, each group under a section node. The tree follows the project's
// change notices branch by branch, starts drags of the values it shows,
// accepts dropped values on data instances when asked to, and edits scalar
// values in place.

#include <QTreeWidget>
#include <cstdint>

#include "model/abstract_object.h"

namespace dorirav {

class TOMEClass;
class TOMEDataInst;
class TOMEDataLink;
class TOMEDObject;
class TOMEManager;
class TOMEParseRes;
class TOMEValue;

// The data word of a section node; item nodes carry the item's address.
namespace section {
inline constexpr std::intptr_t Classes = -1;
inline constexpr std::intptr_t Objects = -2;
inline constexpr std::intptr_t DataInstances = -3;
inline constexpr std::intptr_t SavedData = -4;
inline constexpr std::intptr_t ChildObjects = -5;
}  // namespace section

enum class NodeKind { Section, Class, Object, DataInstance, SavedValue, ChildObject, Link };

class TObjectTree final : public QTreeWidget {
    Q_OBJECT

public:
    TObjectTree(TOMEManager& manager, QWidget* parent);

    // Makes this an object data tree of `object` (none shows nothing) and
    // rebuilds it.
    void SetRootObject(TOMEDObject* object);
    TOMEDObject* RootObject() const { return root_; }

    // Builds the whole tree anew, keeping the selected and the top row by
    // position.
    void Rebuild();
    // Follows one change notice (`note` is null for kinds without an item).
    void Apply(int kind, const ChangeNotice* note);

    static NodeKind KindOf(const QTreeWidgetItem* node);
    static std::intptr_t DataOf(const QTreeWidgetItem* node);
    // The item of a node of the given kind; null for other nodes.
    static TOMEClass* ClassOf(const QTreeWidgetItem* node);
    // The object of an object or child object node.
    static TOMEDObject* ObjectOf(const QTreeWidgetItem* node);
    static TOMEDataInst* DataInstanceOf(const QTreeWidgetItem* node);
    static TOMEParseRes* SavedValueOf(const QTreeWidgetItem* node);
    static TOMEDataLink* LinkOf(const QTreeWidgetItem* node);
    // The value of a data instance or saved run value node.
    static TOMEValue* ValueOf(const QTreeWidgetItem* node);

    // Every node that shows `item`, in tree order.
    QList<QTreeWidgetItem*> NodesOf(const TOMEAbstractObject* item) const;
    // The object node of `object` (the root in the object data tree).
    QTreeWidgetItem* ObjectNode(const TOMEDObject* object) const;

    // Value drops on data instances: off unless turned on.
    void SetAcceptsValueDrops(bool accept);

    // Opens the in-place editor of a scalar data instance node; false for
    // any other node.
    bool EditScalar(QTreeWidgetItem* node);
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

    // --- Building ---------------------------------------------------------------
    QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, NodeKind kind, std::intptr_t data, int index = -1);
    QTreeWidgetItem* AddSection(QTreeWidgetItem* parent, std::intptr_t marker);
    QTreeWidgetItem* AddClassNode(TOMEClass& someClass, int index);
    QTreeWidgetItem* AddObjectNode(QTreeWidgetItem* parent, TOMEDObject& object, int index = -1);
    void FillObjectBranch(QTreeWidgetItem* objectNode, const TOMEDObject& object);
    void AddInstanceNode(QTreeWidgetItem* sectionNode, TOMEDataInst& instance);
    void FillLinks(QTreeWidgetItem* instanceNode, const TOMEDataInst& instance);
    void RefreshNode(QTreeWidgetItem* node, const TOMEDataInst* leaving = nullptr) const;

    // --- Finding ----------------------------------------------------------------
    QTreeWidgetItem* ClassNode(const TOMEClass* someClass) const;
    static QTreeWidgetItem* ChildWithData(const QTreeWidgetItem* parent, std::intptr_t data);
    // The section under an object node, made (in its place among the
    // sections) when `create` is set and it is missing.
    QTreeWidgetItem* Section(QTreeWidgetItem* objectNode, std::intptr_t marker, bool create);

    // --- Changes ----------------------------------------------------------------
    void ClassChanged(std::uint8_t operation, TOMEClass* someClass);
    void ObjectChanged(std::uint8_t operation, TOMEDObject* object);
    void DataInstanceChanged(std::uint8_t operation, TOMEDataInst* instance);
    void LinkChanged(std::uint8_t operation, TOMEDataLink* link);
    void MembershipChanged(std::uint8_t operation, TOMEDObject* child);
    void SavedValueChanged(std::uint8_t operation, TOMEParseRes* saved);
    void ValueChanged(TOMEValue* value);
    void TemplateChanged(const TOMEAbstractObject* dataTemplate);
    // Removes every node of `item` and the sections this leaves empty.
    void RemoveNodesOf(const TOMEAbstractObject* item);
    void RefreshNodesOf(const TOMEAbstractObject* item, const TOMEDataInst* leaving = nullptr);
    void RefreshLinksOf(const TOMEDataInst& instance);
    void RefreshAll();
    bool RunInProgress() const;

    TOMEManager& manager_;
    TOMEDObject* root_ = nullptr;
    bool objectMode_ = false;
    bool acceptsDrops_ = false;
};

}  // namespace dorirav
