#pragma once
// The model behind the object trees. Without a root object it holds every
// class with its objects (the object information tree); with one, that
// object's branch alone (the object data tree). Under an object hang its
// data instances with their links, its saved run values and its child
// objects, each group under a section node.
//
// A node is a small record (its kind, the item or section marker it shows,
// its place, its number); its text, colour and icon are worked out only when asked for,
// so that a project of 100,000 objects is laid out without making a text for
// each of its nodes. The model follows the project's change notices branch
// by branch.

#include <QAbstractItemModel>
#include <QIcon>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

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

class TObjectTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    TObjectTreeModel(TOMEManager& manager, QObject* parent);
    ~TObjectTreeModel() override;

    // Makes this an object data tree of `object` (none shows nothing), to
    // be shown from the next rebuild.
    void SetRootObject(TOMEDObject* object);
    TOMEDObject* RootObject() const { return root_; }

    // Builds every node anew.
    void Rebuild();
    // Follows one change notice (`note` is null for kinds without an item).
    void Apply(int kind, const ChangeNotice* note);

    static NodeKind KindOf(const QModelIndex& index);
    static std::intptr_t DataOf(const QModelIndex& index);
    // The item of a node of the given kind; null for other nodes.
    static TOMEClass* ClassOf(const QModelIndex& index);
    // The object of an object or child object node.
    static TOMEDObject* ObjectOf(const QModelIndex& index);
    static TOMEDataInst* DataInstanceOf(const QModelIndex& index);
    static TOMEParseRes* SavedValueOf(const QModelIndex& index);
    static TOMEDataLink* LinkOf(const QModelIndex& index);
    // The value of a data instance or saved run value node.
    static TOMEValue* ValueOf(const QModelIndex& index);

    // Every node that shows `item`, in tree order.
    QModelIndexList NodesOf(const TOMEAbstractObject* item) const;
    // The object node of `object` (the root in the object data tree).
    QModelIndex ObjectNode(const TOMEDObject* object) const;
    // The place of a node among all nodes in depth-first order, parents
    // before children; -1 for none. And the node at such a place.
    int DepthFirstPosition(const QModelIndex& index) const;
    QModelIndex AtDepthFirstPosition(int position) const;
    // The first `most` nodes of `kind` in depth-first order.
    QModelIndexList FirstNodesOfKind(NodeKind kind, int most) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A node the tree shows opened: a branch that was added or refilled.
    void ExpandRequested(const QModelIndex& index);
    // The texts of any number of nodes may have changed (a name shown in
    // many places, a template's colour): cheaper for a view than a
    // dataChanged per node, since texts are made when they are shown.
    void TextsChanged();

private:
    struct Node;
    // A detached branch, given back to the pool unless it is added.
    struct Disposer {
        const TObjectTreeModel* model;
        void operator()(Node* node) const;
    };
    using NodePtr = std::unique_ptr<Node, Disposer>;

    static Node* NodeOf(const QModelIndex& index);
    QModelIndex IndexOf(const Node* node) const;
    QString TextOf(const Node& node) const;
    QColor ColourOf(const Node& node) const;
    QIcon IconOf(const TOMEClass& someClass) const;

    // --- Building detached branches ---------------------------------------------
    NodePtr NewNode(NodeKind kind, std::intptr_t data) const;
    // Frees the node and its branch.
    void Destroy(Node* node) const;
    NodePtr ClassBranch(TOMEClass& someClass, const std::vector<TOMEDObject*>& objectsOfClass) const;
    NodePtr ObjectBranch(TOMEDObject& object, NodeKind kind) const;
    NodePtr InstanceBranch(TOMEDataInst& instance) const;
    static void AddChild(Node& parent, NodePtr child);

    // --- Changing the tree, with the notices to the views -----------------------
    Node& Insert(Node& parent, int row, NodePtr child);
    void Remove(Node& node);
    void RemoveChildren(Node& parent);
    // The section under an object node, made (in its place among the
    // sections) when `create` is set and it is missing.
    Node* Section(Node* objectNode, std::intptr_t marker, bool create);
    // Removes the node and the object section this leaves empty.
    void RemoveWithEmptySection(Node& node);
    void Changed(const Node& node);

    // --- Finding ----------------------------------------------------------------
    Node* ClassNode(const TOMEClass* someClass) const;
    Node* ObjectNodeOf(const TOMEDObject* object) const;
    static Node* ChildWithData(const Node* parent, std::intptr_t data);
    std::vector<Node*> NodesShowing(const TOMEAbstractObject* item) const;
    void IndexBranch(Node& node) const;
    void ForgetBranch(const Node& node) const;

    // --- Changes ----------------------------------------------------------------
    void ClassChanged(std::uint8_t operation, TOMEClass* someClass);
    void ObjectChanged(std::uint8_t operation, TOMEDObject* object);
    void DataInstanceChanged(std::uint8_t operation, TOMEDataInst* instance);
    void LinkChanged(std::uint8_t operation, TOMEDataLink* link);
    void MembershipChanged(std::uint8_t operation, TOMEDObject* child);
    void SavedValueChanged(std::uint8_t operation, TOMEParseRes* saved);
    void ValueChanged(TOMEValue* value);
    void TemplateChanged(const TOMEAbstractObject* dataTemplate);
    void RemoveNodesOf(const TOMEAbstractObject* item);
    void ChangedNodesOf(const TOMEAbstractObject* item);
    bool RunInProgress() const;

    TOMEManager& manager_;
    TOMEDObject* root_ = nullptr;
    bool objectMode_ = false;
    // Where the nodes and their lists of children are kept; made afresh by
    // each rebuild.
    std::unique_ptr<std::pmr::unsynchronized_pool_resource> pool_;
    // Every node by its id, null where a node was freed; the ids of freed
    // nodes are given again. The ids of nodes made together follow each
    // other, so the hashes views keep of indexes (the row times 16 plus the
    // id) find them side by side, where node addresses would collide.
    mutable std::vector<Node*> nodes_;
    mutable std::vector<std::uint32_t> freeIds_;
    // The invisible parent of the top-level nodes.
    NodePtr top_;
    // The nodes of each item, made on the first look-up after a rebuild and
    // kept up to date from then on.
    mutable std::unordered_multimap<const void*, Node*> byItem_;
    mutable bool indexed_ = false;
    mutable std::unordered_map<const TOMEClass*, QIcon> icons_;
};

}  // namespace dorirav
