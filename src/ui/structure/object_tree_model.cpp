/*
 * Shows the project in a one-column Qt tree: either every class with its objects, or, after
 * SetRootObject, a single object's data tree. Nodes come from a pmr pool and are numbered; a
 * node's number is its QModelIndex internal id and its slot in nodes_, and freed numbers are
 * reused. Rebuild makes the whole tree inside a model reset. Apply then keeps it current by
 * turning each change notice into node inserts, removals or dataChanged signals. Finding the nodes
 * that show an item uses byItem_, which is built on first need after a Rebuild and then kept in
 * step by Insert, Remove and the link refill.
 */
#include "ui/structure/object_tree_model.h"

#include <QBrush>
#include <QColor>
#include <QPixmap>
#include <algorithm>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/structure/object_views_icon.h"
#include "ui/structure/object_views_text.h"

namespace dorirav {

// A node and its list of children live in the model's node pool; a node
// owns its children.
struct TObjectTreeModel::Node {
    // The children vector draws from the same pool, so its storage also goes when the pool is
    // replaced.
    Node(NodeKind nodeKind, std::intptr_t nodeData, std::pmr::memory_resource* pool)
        : kind(nodeKind), data(nodeData), children(pool) {}

    // Null only for the top node, which no view sees; PathOf and IndexOf rely on that.
    Node* parent = nullptr;
    // Index in the parent's children, read by IndexOf; Insert, Remove and AddChild keep it equal
    // to the node's real position.
    int row = 0;
    // The node's place in the model's table of nodes: the internal id of
    // its index.
    std::uint32_t id = 0;
    // For Section nodes data is a section marker; for every other kind it is the shown item's
    // pointer as an integer.
    NodeKind kind;
    std::intptr_t data;
    std::pmr::vector<Node*> children;
};

// The NodePtr deleter hands the node and all its descendants back to the model, which frees their
// ids and memory.
void TObjectTreeModel::Disposer::operator()(Node* node) const { model->Destroy(node); }

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);

// Colours in the project settings are stored red in the low byte.
QColor FromColourRef(std::uint32_t colour) {
    // Example: 0x00336699 gives red 0x99, green 0x66, blue 0x33; the top byte is ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// Black when there is no instance or it has no template.
QColor TemplateColourOf(const TOMEDataInst* instance) {
    return instance != nullptr && instance->DataTemplate != nullptr
               ? FromColourRef(instance->DataTemplate->TemplateColour())
               : kBlack;
}

// Any marker not listed, ChildObjects included, reads "Child Objects".
QString SectionText(std::intptr_t marker) {
    switch (marker) {
    case section::Classes: return QStringLiteral("Classes");
    case section::Objects: return QStringLiteral("Objects");
    case section::DataInstances: return QStringLiteral("Data Instances");
    case section::SavedData: return QStringLiteral("Saved Data");
    default: return QStringLiteral("Child Objects");
    }
}

// Only the three per-object sections; the Classes and Objects sections are kept even when emptied.
bool IsObjectSectionMarker(std::intptr_t marker) {
    return marker == section::DataInstances || marker == section::SavedData || marker == section::ChildObjects;
}

// Gives an item pointer the same integer form as Node::data, so comparing with a node's data finds
// the node showing that item.
template <class T>
std::intptr_t Word(T* item) {
    return reinterpret_cast<std::intptr_t>(item);
}

}  // namespace

// top_ is made by NewNode, which allocates from pool_ and registers in nodes_, so those must be
// ready first.
TObjectTreeModel::TObjectTreeModel(TOMEManager& manager, QObject* parent)
    : QAbstractItemModel(parent),
      manager_(manager),
      pool_(std::make_unique<std::pmr::unsynchronized_pool_resource>()),
      top_(NewNode(NodeKind::Section, 0)) {}

// The nodes go with their pool, without visiting each.
TObjectTreeModel::~TObjectTreeModel() { static_cast<void>(top_.release()); }

// Switches to object mode for good; nothing changes in the tree until the next Rebuild.
void TObjectTreeModel::SetRootObject(TOMEDObject* object) {
    objectMode_ = true;
    root_ = object;
}

// A run counts as in progress while the project's run clock is not stopped.
bool TObjectTreeModel::RunInProgress() const { return !manager_.GetRunClock().IsStopped(); }

// --- Node data ------------------------------------------------------------------

TObjectTreeModel::Node* TObjectTreeModel::NodeOf(const QModelIndex& index) {
    // Static so free functions can read a node from any index; it looks the id up in the table of
    // the index's own model.
    if (!index.isValid()) return nullptr;
    const std::vector<Node*>& nodes = static_cast<const TObjectTreeModel*>(index.model())->nodes_;
    const quintptr id = index.internalId();
    // An id beyond the table, or the slot of a destroyed node, gives null, so a stale index yields
    // nothing unless its id was reused.
    return id < nodes.size() ? nodes[id] : nullptr;
}

QModelIndex TObjectTreeModel::IndexOf(const Node* node) const {
    // The top node and null both map to the invalid root index.
    if (node == nullptr || node == top_.get()) return {};
    return createIndex(node->row, 0, static_cast<quintptr>(node->id));
}

NodeKind TObjectTreeModel::KindOf(const QModelIndex& index) {
    const Node* node = NodeOf(index);
    // An invalid index reports Section, the same kind as the root.
    return node != nullptr ? node->kind : NodeKind::Section;
}

std::intptr_t TObjectTreeModel::DataOf(const QModelIndex& index) {
    const Node* node = NodeOf(index);
    return node != nullptr ? node->data : 0;
}

namespace {

template <class T>
T* ItemAs(const QModelIndex& index, NodeKind kind) {
    // The kind check ensures the data word is cast only to the type that kind holds.
    if (!index.isValid() || TObjectTreeModel::KindOf(index) != kind) return nullptr;
    return reinterpret_cast<T*>(TObjectTreeModel::DataOf(index));
}

}  // namespace

TOMEClass* TObjectTreeModel::ClassOf(const QModelIndex& index) { return ItemAs<TOMEClass>(index, NodeKind::Class); }

TOMEDObject* TObjectTreeModel::ObjectOf(const QModelIndex& index) {
    // Both Object and ChildObject nodes hold an object pointer.
    if (TOMEDObject* object = ItemAs<TOMEDObject>(index, NodeKind::Object)) return object;
    return ItemAs<TOMEDObject>(index, NodeKind::ChildObject);
}

TOMEDataInst* TObjectTreeModel::DataInstanceOf(const QModelIndex& index) {
    return ItemAs<TOMEDataInst>(index, NodeKind::DataInstance);
}

TOMEParseRes* TObjectTreeModel::SavedValueOf(const QModelIndex& index) {
    return ItemAs<TOMEParseRes>(index, NodeKind::SavedValue);
}

TOMEDataLink* TObjectTreeModel::LinkOf(const QModelIndex& index) {
    return ItemAs<TOMEDataLink>(index, NodeKind::Link);
}

TOMEValue* TObjectTreeModel::ValueOf(const QModelIndex& index) {
    // Only data instance and saved value nodes carry a value; every other kind gives null.
    if (const TOMEDataInst* instance = DataInstanceOf(index)) return instance->Value;
    if (const TOMEParseRes* saved = SavedValueOf(index)) return saved->Value;
    return nullptr;
}

// --- QAbstractItemModel ---------------------------------------------------------

QModelIndex TObjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // An invalid parent stands for the top node; only column 0 exists, and out-of-range rows give
    // an invalid index.
    const Node* owner = parent.isValid() ? NodeOf(parent) : top_.get();
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= owner->children.size()) return {};
    return createIndex(row, 0, static_cast<quintptr>(owner->children[static_cast<std::size_t>(row)]->id));
}

QModelIndex TObjectTreeModel::parent(const QModelIndex& child) const {
    const Node* node = NodeOf(child);
    // Nodes directly under top get the invalid index as parent, through IndexOf.
    return node != nullptr ? IndexOf(node->parent) : QModelIndex();
}

int TObjectTreeModel::rowCount(const QModelIndex& parent) const {
    // Qt convention: only column 0 items have children.
    if (parent.column() > 0) return 0;
    const Node* owner = parent.isValid() ? NodeOf(parent) : top_.get();
    return static_cast<int>(owner->children.size());
}

int TObjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TObjectTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

Qt::ItemFlags TObjectTreeModel::flags(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    if (node == nullptr) return Qt::NoItemFlags;
    // All real nodes can be selected; only instances can be edited, and only instances and saved
    // values can be dragged.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (node->kind) {
    case NodeKind::DataInstance: flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled; break;
    case NodeKind::SavedValue: flags |= Qt::ItemIsDragEnabled; break;
    default: break;
    }
    // A node without children is a leaf until it gains some: a view need
    // not remember it as expanded, which spares a fully expanded tree an
    // entry for each leaf. A branch that gains children asks to be expanded.
    if (node->children.empty()) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant TObjectTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = NodeOf(index);
    if (node == nullptr) return {};
    switch (role) {
    case Qt::DisplayRole: return TextOf(*node);
    case Qt::ForegroundRole: return QBrush(ColourOf(*node));
    case Qt::DecorationRole:
        // Only class nodes have an icon.
        if (node->kind == NodeKind::Class) return IconOf(*reinterpret_cast<const TOMEClass*>(node->data));
        return {};
    // The raw data word: an item pointer, or a marker for sections.
    case Qt::UserRole: return static_cast<qlonglong>(node->data);
    default: return {};
    }
}

QString TObjectTreeModel::TextOf(const Node& node) const {
    switch (node.kind) {
    case NodeKind::Section: return SectionText(node.data);
    case NodeKind::Class:
        return QString::fromStdString(reinterpret_cast<const TOMEClass*>(node.data)->ClassName());
    case NodeKind::Object: {
        // The object data tree shows the no-data mark in the caption instead.
        const bool markNoData = !(objectMode_ && node.parent == top_.get());
        return QString::fromStdString(ObjectNodeText(*reinterpret_cast<const TOMEDObject*>(node.data),
                                                     manager_.GetObjectsNotToRun(), markNoData));
    }
    case NodeKind::DataInstance:
        return QString::fromStdString(reinterpret_cast<const TOMEDataInst*>(node.data)->DataInstText());
    case NodeKind::SavedValue:
        return QString::fromStdString(reinterpret_cast<const TOMEParseRes*>(node.data)->MakeParseResName());
    case NodeKind::ChildObject:
        return QString::fromStdString(reinterpret_cast<const TOMEDObject*>(node.data)->MembershipText());
    case NodeKind::Link: {
        const auto* link = reinterpret_cast<const TOMEDataLink*>(node.data);
        // A link node shows the link from the side of the instance it hangs under.
        const bool incoming = node.parent != nullptr && node.parent->data == Word(link->Destination);
        return QString::fromStdString(LinkNodeText(*link, incoming));
    }
    }
    return {};
}

QColor TObjectTreeModel::ColourOf(const Node& node) const {
    switch (node.kind) {
    // Sections are grey except Classes; excluded objects are red; instances are grey unless their
    // template is in use; links take the colour of their destination's template.
    case NodeKind::Section: return node.data == section::Classes ? kBlack : kGrey;
    case NodeKind::Object:
        return manager_.GetObjectsNotToRun().IsExcluded(reinterpret_cast<const TOMEDObject*>(node.data)) ? kRed
                                                                                                          : kBlack;
    case NodeKind::DataInstance: {
        const auto* instance = reinterpret_cast<const TOMEDataInst*>(node.data);
        return TemplateInUse(*instance) ? TemplateColourOf(instance) : kGrey;
    }
    case NodeKind::Link: return TemplateColourOf(reinterpret_cast<const TOMEDataLink*>(node.data)->Destination);
    default: return kBlack;
    }
}

QIcon TObjectTreeModel::IconOf(const TOMEClass& someClass) const {
    // icons_ is a cache keyed by class; Rebuild clears it, and ClassChanged drops one class's
    // entry.
    auto found = icons_.find(&someClass);
    if (found == icons_.end()) {
        const QImage icon = ClassTreeIcon(someClass);
        // A null image caches an empty icon, so the class's icon is not made again.
        found = icons_.emplace(&someClass, icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon))).first;
    }
    return found->second;
}

// --- Building -------------------------------------------------------------------

TObjectTreeModel::NodePtr TObjectTreeModel::NewNode(NodeKind kind, std::intptr_t data) const {
    // Placement new in the pool; Destroy runs the destructor and returns the memory.
    void* place = pool_->allocate(sizeof(Node), alignof(Node));
    Node* node = new (place) Node(kind, data, pool_.get());
    // Ids are reused last-freed first. Example: table size 5 and freeIds_ {2}: the new node gets
    // 2; the next one gets 5 and the table grows to 6.
    if (freeIds_.empty()) {
        node->id = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back(node);
    } else {
        node->id = freeIds_.back();
        freeIds_.pop_back();
        nodes_[node->id] = node;
    }
    return NodePtr(node, Disposer{this});
}

void TObjectTreeModel::Destroy(Node* node) const {
    // Descendants go first; the node is not taken out of its parent's children, which the caller
    // must do.
    for (Node* child : node->children) Destroy(child);
    // Clearing the slot makes NodeOf return null for old indexes with this id until the id is
    // reused.
    nodes_[node->id] = nullptr;
    freeIds_.push_back(node->id);
    node->~Node();
    pool_->deallocate(node, sizeof(Node), alignof(Node));
}

void TObjectTreeModel::AddChild(Node& parent, NodePtr child) {
    // Appends without model signals, so it is only used on branches not yet shown or inside a
    // reset. Example: a parent with 2 children gives the new one row 2.
    child->parent = &parent;
    child->row = static_cast<int>(parent.children.size());
    parent.children.push_back(child.release());
}

TObjectTreeModel::NodePtr TObjectTreeModel::ClassBranch(TOMEClass& someClass,
                                                         const std::vector<TOMEDObject*>& objectsOfClass) const {
    // Every class node has exactly one Objects section, even when the class has no objects.
    NodePtr node = NewNode(NodeKind::Class, Word(&someClass));
    NodePtr objects = NewNode(NodeKind::Section, section::Objects);
    for (TOMEDObject* object : objectsOfClass) AddChild(*objects, ObjectBranch(*object, NodeKind::Object));
    AddChild(*node, std::move(objects));
    return node;
}

TObjectTreeModel::NodePtr TObjectTreeModel::ObjectBranch(TOMEDObject& object, NodeKind kind) const {
    NodePtr node = NewNode(kind, Word(&object));
    // A ChildObject node is a leaf that only names the child; the child's own data hangs under its
    // Object node.
    if (kind != NodeKind::Object) return node;
    // Each section is made only when non-empty, in the order instances, saved data, child objects.
    if (!object.DataInstances.Empty()) {
        NodePtr instances = NewNode(NodeKind::Section, section::DataInstances);
        for (TOMEDataInst* instance : SortedDataInstances(object)) AddChild(*instances, InstanceBranch(*instance));
        AddChild(*node, std::move(instances));
    }
    if (!object.RunValues.Empty()) {
        NodePtr saved = NewNode(NodeKind::Section, section::SavedData);
        for (TOMEParseRes* value : object.RunValues) AddChild(*saved, NewNode(NodeKind::SavedValue, Word(value)));
        AddChild(*node, std::move(saved));
    }
    if (!object.Children.Empty()) {
        NodePtr children = NewNode(NodeKind::Section, section::ChildObjects);
        for (TOMEDObject* child : object.Children) AddChild(*children, NewNode(NodeKind::ChildObject, Word(child)));
        AddChild(*node, std::move(children));
    }
    return node;
}

TObjectTreeModel::NodePtr TObjectTreeModel::InstanceBranch(TOMEDataInst& instance) const {
    // Incoming links are listed first, then outgoing ones.
    NodePtr node = NewNode(NodeKind::DataInstance, Word(&instance));
    for (TOMEDataLink* link : instance.IncomingLinks) AddChild(*node, NewNode(NodeKind::Link, Word(link)));
    for (TOMEDataLink* link : instance.OutgoingLinks) AddChild(*node, NewNode(NodeKind::Link, Word(link)));
    return node;
}

void TObjectTreeModel::Rebuild() {
    // The old nodes are freed with the old pool, not through Destroy.
    beginResetModel();
    // The old nodes go with their pool; the new ones lie side by side in a
    // fresh one, and are numbered, in the order a view walks them.
    static_cast<void>(top_.release());
    pool_ = std::make_unique<std::pmr::unsynchronized_pool_resource>();
    nodes_.clear();
    freeIds_.clear();
    top_ = NewNode(NodeKind::Section, 0);
    // The item index is built again on first use, by NodesShowing.
    byItem_.clear();
    indexed_ = false;
    icons_.clear();
    if (objectMode_) {
        // An object that left the project while no notices flowed is gone.
        if (!manager_.GetFileAccess().DObjects.Contains(root_)) root_ = nullptr;
        if (root_ != nullptr) AddChild(*top_, ObjectBranch(*root_, NodeKind::Object));
    } else {
        NodePtr classes = NewNode(NodeKind::Section, section::Classes);
        std::vector<TOMEClass*> sorted(manager_.GetFileAccess().Classes.begin(),
                                       manager_.GetFileAccess().Classes.end());
        // Stable, so classes with equal ClassID keep their project order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TOMEClass* a, const TOMEClass* b) { return a->ClassID < b->ClassID; });
        // The objects of every class in one pass over the project's objects.
        std::unordered_map<const TOMEClass*, std::vector<TOMEDObject*>> objectsOf;
        // An object whose class is not in the project's class list is grouped here but never
        // shown.
        for (TOMEDObject* object : manager_.GetFileAccess().DObjects) objectsOf[object->Class].push_back(object);
        // Indexing the map also makes an empty list for a class with no objects.
        for (TOMEClass* someClass : sorted) AddChild(*classes, ClassBranch(*someClass, objectsOf[someClass]));
        AddChild(*top_, std::move(classes));
    }
    endResetModel();
}

// --- Changing -------------------------------------------------------------------

TObjectTreeModel::Node& TObjectTreeModel::Insert(Node& parent, int row, NodePtr child) {
    // Example: row 7 under 3 children is clamped to 3, an append.
    row = std::clamp(row, 0, static_cast<int>(parent.children.size()));
    beginInsertRows(IndexOf(&parent), row, row);
    child->parent = &parent;
    Node& inserted = **parent.children.insert(parent.children.begin() + row, child.release());
    // Every later sibling shifts down by one, so its stored row is renumbered.
    for (std::size_t i = static_cast<std::size_t>(row); i < parent.children.size(); ++i)
        parent.children[i]->row = static_cast<int>(i);
    // If the index is not built yet, the new branch will be picked up when it is.
    if (indexed_) IndexBranch(inserted);
    endInsertRows();
    return inserted;
}

void TObjectTreeModel::Remove(Node& node) {
    // The node must have a parent; the top node is never removed this way.
    Node& parent = *node.parent;
    const int row = node.row;
    beginRemoveRows(IndexOf(&parent), row, row);
    // Must run before Destroy, since it reads the branch's data.
    if (indexed_) ForgetBranch(node);
    parent.children.erase(parent.children.begin() + row);
    Destroy(&node);
    // Later siblings move up by one row.
    for (std::size_t i = static_cast<std::size_t>(row); i < parent.children.size(); ++i)
        parent.children[i]->row = static_cast<int>(i);
    endRemoveRows();
}

void TObjectTreeModel::RemoveChildren(Node& parent) {
    if (parent.children.empty()) return;
    // One signal covers the whole range of rows.
    beginRemoveRows(IndexOf(&parent), 0, static_cast<int>(parent.children.size()) - 1);
    if (indexed_)
        for (const Node* child : parent.children) ForgetBranch(*child);
    for (Node* child : parent.children) Destroy(child);
    parent.children.clear();
    endRemoveRows();
}

void TObjectTreeModel::RemoveWithEmptySection(Node& node) {
    Node* parent = node.parent;
    // Example: removing an object's last saved value also removes its "Saved Data" section.
    Remove(node);
    if (parent->kind == NodeKind::Section && IsObjectSectionMarker(parent->data) && parent->children.empty())
        Remove(*parent);
}

TObjectTreeModel::Node* TObjectTreeModel::Section(Node* objectNode, std::intptr_t marker, bool create) {
    // A null object node, such as an object not shown, gives null.
    if (objectNode == nullptr) return nullptr;
    if (Node* existing = ChildWithData(objectNode, marker)) return existing;
    if (!create) return nullptr;
    // The new section goes before the first child whose marker is not greater, so sections stay
    // ordered by descending marker.
    int row = 0;
    while (static_cast<std::size_t>(row) < objectNode->children.size() &&
           objectNode->children[static_cast<std::size_t>(row)]->data > marker)
        ++row;
    Node& node = Insert(*objectNode, row, NewNode(NodeKind::Section, marker));
    // Asks a view to open the object and the new section so the added row is seen.
    emit ExpandRequested(IndexOf(objectNode));
    emit ExpandRequested(IndexOf(&node));
    return &node;
}

void TObjectTreeModel::Changed(const Node& node) {
    const QModelIndex index = IndexOf(&node);
    // The top node has no index, so nothing is emitted for it.
    if (index.isValid()) emit dataChanged(index, index);
}

// --- Finding --------------------------------------------------------------------

TObjectTreeModel::Node* TObjectTreeModel::ChildWithData(const Node* parent, std::intptr_t data) {
    // Linear search for the first child with that data word; a null parent gives null.
    if (parent == nullptr) return nullptr;
    for (Node* child : parent->children)
        if (child->data == data) return child;
    return nullptr;
}

TObjectTreeModel::Node* TObjectTreeModel::ClassNode(const TOMEClass* someClass) const {
    // In class mode the Classes section is top's first child.
    if (objectMode_ || someClass == nullptr || top_->children.empty()) return nullptr;
    return ChildWithData(top_->children.front(), Word(someClass));
}

TObjectTreeModel::Node* TObjectTreeModel::ObjectNodeOf(const TOMEDObject* object) const {
    if (object == nullptr) return nullptr;
    if (objectMode_) {
        // In object mode only the root node can match.
        Node* root = top_->children.empty() ? nullptr : top_->children.front();
        return root != nullptr && root->data == Word(object) ? root : nullptr;
    }
    for (Node* node : NodesShowing(object)) {
        // Under the "Objects" section of the object's class; an object given
        // another class is not found until it is moved there.
        if (node->kind != NodeKind::Object) continue;
        // An Object node sits under its class's Objects section, so its grandparent is the class
        // node.
        const Node* classNode = node->parent != nullptr ? node->parent->parent : nullptr;
        // Only the first Object node in depth-first order is checked.
        return classNode != nullptr && classNode->data == Word(object->Class) ? node : nullptr;
    }
    return nullptr;
}

QModelIndex TObjectTreeModel::ObjectNode(const TOMEDObject* object) const { return IndexOf(ObjectNodeOf(object)); }

void TObjectTreeModel::IndexBranch(Node& node) const {
    // Section nodes are not indexed, as their data is a marker, not a pointer. A multimap is used
    // because one item can be shown by several nodes, such as an object's node and its
    // child-object node, or a link under both its ends.
    if (node.kind != NodeKind::Section) byItem_.emplace(reinterpret_cast<const void*>(node.data), &node);
    for (Node* child : node.children) IndexBranch(*child);
}

void TObjectTreeModel::ForgetBranch(const Node& node) const {
    if (node.kind != NodeKind::Section) {
        // Only this node's entry is dropped; other nodes showing the same item stay indexed.
        auto [first, last] = byItem_.equal_range(reinterpret_cast<const void*>(node.data));
        for (auto it = first; it != last; ++it)
            if (it->second == &node) {
                byItem_.erase(it);
                break;
            }
    }
    for (const Node* child : node.children) ForgetBranch(*child);
}

namespace {

// The rows from the top down to the node: ordering them orders the nodes
// depth-first.
template <class NodeType>
std::vector<int> PathOf(const NodeType* node) {
    // Example: rows 0, 2, 1 from the top give {0,2,1}; since {0,2} < {0,2,1} < {1}, a parent sorts
    // before its children and those before later siblings.
    std::vector<int> path;
    for (; node->parent != nullptr; node = node->parent) path.push_back(node->row);
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

std::vector<TObjectTreeModel::Node*> TObjectTreeModel::NodesShowing(const TOMEAbstractObject* item) const {
    // The index is built only on first use after a Rebuild; from then on Insert, Remove and the
    // link refill keep it current.
    if (!indexed_) {
        byItem_.clear();
        IndexBranch(*top_);
        indexed_ = true;
    }
    std::vector<Node*> nodes;
    auto [first, last] = byItem_.equal_range(static_cast<const void*>(item));
    for (auto it = first; it != last; ++it) nodes.push_back(it->second);
    // Sorting puts the nodes in depth-first order, which RemoveNodesOf and ObjectNodeOf rely on.
    if (nodes.size() > 1)
        std::sort(nodes.begin(), nodes.end(), [](const Node* a, const Node* b) { return PathOf(a) < PathOf(b); });
    return nodes;
}

QModelIndexList TObjectTreeModel::NodesOf(const TOMEAbstractObject* item) const {
    QModelIndexList nodes;
    for (const Node* node : NodesShowing(item)) nodes.append(IndexOf(node));
    return nodes;
}

namespace {

// Visits the nodes below `top` depth-first until `visit` returns true; the
// node it stopped at, or null.
template <class NodeType, class Visit>
const NodeType* WalkDepthFirst(const NodeType& top, Visit visit) {
    std::vector<const NodeType*> pending;
    // Children are pushed in reverse so the first child is popped first, giving pre-order; the top
    // node itself is never visited.
    for (auto child = top.children.rbegin(); child != top.children.rend(); ++child) pending.push_back(*child);
    while (!pending.empty()) {
        const NodeType* node = pending.back();
        pending.pop_back();
        if (visit(*node)) return node;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(*child);
    }
    return nullptr;
}

}  // namespace

// Counts every node below top, collapsed ones too. Example: top with A (child A1) and B gives A 0,
// A1 1, B 2. An unknown index gives -1.
int TObjectTreeModel::DepthFirstPosition(const QModelIndex& index) const {
    const Node* wanted = NodeOf(index);
    if (wanted == nullptr) return -1;
    int position = 0;
    const Node* found = WalkDepthFirst(*top_, [&](const Node& node) {
        if (&node == wanted) return true;
        ++position;
        return false;
    });
    return found != nullptr ? position : -1;
}

QModelIndex TObjectTreeModel::AtDepthFirstPosition(int position) const {
    if (position < 0) return {};
    int remaining = position;
    // The node visited when the count hits zero is the one at that position; a position past the
    // end gives the invalid index.
    return IndexOf(WalkDepthFirst(*top_, [&](const Node&) { return remaining-- == 0; }));
}

QModelIndexList TObjectTreeModel::FirstNodesOfKind(NodeKind kind, int most) const {
    QModelIndexList nodes;
    if (most <= 0) return nodes;
    WalkDepthFirst(*top_, [&](const Node& node) {
        if (node.kind == kind) nodes.append(IndexOf(&node));
        // The walk stops as soon as `most` nodes are found.
        return nodes.size() >= most;
    });
    return nodes;
}

// --- Changes --------------------------------------------------------------------

void TObjectTreeModel::Apply(int kind, const ChangeNotice* note) {
    // A full rebuild is skipped during a run; notices with no item are ignored, and dynamic_cast
    // drops notices whose item has the wrong type.
    if (kind == kind::Refresh) {
        if (!RunInProgress()) Rebuild();
        return;
    }
    if (note == nullptr || note->item == nullptr) return;
    TOMEAbstractObject* item = note->item;
    const std::uint8_t operation = note->operation;
    switch (kind) {
    case kind::Class:
        if (auto* someClass = dynamic_cast<TOMEClass*>(item)) ClassChanged(operation, someClass);
        break;
    case kind::DataTemp:
        if (operation == change::Changed) TemplateChanged(item);
        break;
    case kind::DObject:
        if (auto* object = dynamic_cast<TOMEDObject*>(item)) ObjectChanged(operation, object);
        break;
    case kind::DataInst:
        if (auto* instance = dynamic_cast<TOMEDataInst*>(item)) DataInstanceChanged(operation, instance);
        break;
    case kind::DataLink:
        if (auto* link = dynamic_cast<TOMEDataLink*>(item)) LinkChanged(operation, link);
        break;
    case kind::Membership:
        if (auto* child = dynamic_cast<TOMEDObject*>(item)) MembershipChanged(operation, child);
        break;
    case kind::ParseRes:
        if (auto* saved = dynamic_cast<TOMEParseRes*>(item)) SavedValueChanged(operation, saved);
        break;
    case kind::Value:
        // Removed values are ignored; the removal of their instance or saved value is handled by
        // its own notice.
        if (operation == change::Removed) break;
        if (auto* value = dynamic_cast<TOMEValue*>(item)) ValueChanged(value);
        break;
    case kind::NotToRun: ChangedNodesOf(item); break;
    default: break;
    }
}

void TObjectTreeModel::ClassChanged(std::uint8_t operation, TOMEClass* someClass) {
    // Nothing to do in object mode or before the Classes section exists.
    if (objectMode_ || top_->children.empty()) return;
    icons_.erase(someClass);
    if (operation == change::Removed) return RemoveNodesOf(someClass);
    if (operation == change::Changed) return ChangedNodesOf(someClass);
    // An added class that is already shown is not added twice.
    if (ClassNode(someClass) != nullptr) return;
    Node& classes = *top_->children.front();
    int row = 0;
    // The new class goes after every class whose ClassID is less or equal. Example: IDs 1, 3, 3, 5
    // and a new 3 give row 3.
    while (static_cast<std::size_t>(row) < classes.children.size() &&
           reinterpret_cast<const TOMEClass*>(classes.children[static_cast<std::size_t>(row)]->data)->ClassID <=
               someClass->ClassID)
        ++row;
    Node& node = Insert(classes, row, ClassBranch(*someClass, manager_.GetDObjectsOfClass(someClass)));
    emit ExpandRequested(IndexOf(&node));
    emit ExpandRequested(IndexOf(&classes));
}

void TObjectTreeModel::ObjectChanged(std::uint8_t operation, TOMEDObject* object) {
    if (operation == change::Removed) return RemoveNodesOf(object);
    Node* node = ObjectNodeOf(object);
    if (operation == change::Changed) {
        // An object given another class moves to that class.
        if (node == nullptr && !objectMode_) {
            RemoveNodesOf(object);
            operation = change::Added;
        } else {
            // During a run only its own nodes are refreshed; otherwise every text is made afresh.
            if (RunInProgress())
                ChangedNodesOf(object);
            else
                emit TextsChanged();  // the name shows in links and child nodes too
            return;
        }
    }
    // Object mode never adds objects; neither does an object already shown.
    if (objectMode_ || node != nullptr) return;
    Node* objects = ChildWithData(ClassNode(object->Class), section::Objects);
    if (objects == nullptr) return;
    const int position = object->IndexOf();
    int row = 0;
    // Placed by project position. Example: shown positions 0, 2, 5 and a new 3 give row 2.
    while (static_cast<std::size_t>(row) < objects->children.size() &&
           reinterpret_cast<const TOMEDObject*>(objects->children[static_cast<std::size_t>(row)]->data)->IndexOf() <
               position)
        ++row;
    Node& added = Insert(*objects, row, ObjectBranch(*object, NodeKind::Object));
    emit ExpandRequested(IndexOf(&added));
    emit ExpandRequested(IndexOf(objects));
}

void TObjectTreeModel::DataInstanceChanged(std::uint8_t operation, TOMEDataInst* instance) {
    if (operation == change::Removed) {
        RemoveNodesOf(instance);
        // The object node is refreshed too, as its text is made from the object.
        if (Node* objectNode = ObjectNodeOf(instance->Object)) Changed(*objectNode);
        return;
    }
    if (operation == change::Changed) return ChangedNodesOf(instance);
    Node* objectNode = ObjectNodeOf(instance->Object);
    if (objectNode == nullptr) return;
    // Creates the Data Instances section when this is the object's first instance.
    Node* instances = Section(objectNode, section::DataInstances, true);
    if (ChildWithData(instances, Word(instance)) == nullptr) {
        int row = 0;
        // The new instance goes before the first shown instance it ComesBefore, or at the end.
        while (static_cast<std::size_t>(row) < instances->children.size() &&
               !ComesBefore(*instance,
                            *reinterpret_cast<const TOMEDataInst*>(instances->children[static_cast<std::size_t>(row)]->data)))
            ++row;
        Insert(*instances, row, InstanceBranch(*instance));
    }
    Changed(*objectNode);
}

void TObjectTreeModel::LinkChanged(std::uint8_t operation, TOMEDataLink* link) {
    // The link's old nodes are always removed first; a removal ends there.
    RemoveNodesOf(link);
    if (operation == change::Removed) return;
    for (TOMEDataInst* end : {link->Source, link->Destination}) {
        if (end == nullptr) continue;
        for (Node* node : NodesShowing(end)) {
            // The links are listed afresh under each node of the instance.
            RemoveChildren(*node);
            NodePtr filled = InstanceBranch(*end);
            if (!filled->children.empty()) {
                beginInsertRows(IndexOf(node), 0, static_cast<int>(filled->children.size()) - 1);
                // The refill node's children were numbered from 0 by AddChild, which matches their
                // new places, since the node was just emptied.
                for (Node* child : filled->children) {
                    child->parent = node;
                    node->children.push_back(child);
                    if (indexed_) IndexBranch(*child);
                }
                // Emptied so that freeing the refill node when it goes out of scope does not take
                // the moved children with it.
                filled->children.clear();
                endInsertRows();
            }
            emit ExpandRequested(IndexOf(node));
        }
    }
}

void TObjectTreeModel::MembershipChanged(std::uint8_t operation, TOMEDObject* child) {
    if (operation == change::Removed) {
        // Only child-object nodes go; the object's own node stays under its class.
        for (Node* node : NodesShowing(child))
            if (node->kind == NodeKind::ChildObject) RemoveWithEmptySection(*node);
        return;
    }
    TOMEDObject* parent = child->Parent;
    // No section is made when the parent object is not shown, since Section gets null.
    Node* children = Section(ObjectNodeOf(parent), section::ChildObjects, true);
    if (children == nullptr || ChildWithData(children, Word(child)) != nullptr) return;
    // Placed at the child's position among the parent's children; Insert clamps a position past
    // the end.
    Insert(*children, parent->Children.IndexOfItem(child), NewNode(NodeKind::ChildObject, Word(child)));
}

void TObjectTreeModel::SavedValueChanged(std::uint8_t operation, TOMEParseRes* saved) {
    if (operation == change::Removed) return RemoveNodesOf(saved);
    if (operation == change::Changed) return ChangedNodesOf(saved);
    // The owning object comes from the saved value's parent data, if any.
    const TOMEDObject* object = saved->ParentData != nullptr ? saved->ParentData->Object : nullptr;
    Node* savedSection = Section(ObjectNodeOf(object), section::SavedData, true);
    if (savedSection == nullptr || ChildWithData(savedSection, Word(saved)) != nullptr) return;
    Insert(*savedSection, object->RunValues.IndexOfItem(saved), NewNode(NodeKind::SavedValue, Word(saved)));
}

void TObjectTreeModel::ValueChanged(TOMEValue* value) {
    // During a run only scalars are followed: matrices change too often.
    if (RunInProgress() && !value->IsScalar()) return;
    if (const TOMEParseRes* saved = value->ParseResParent()) return ChangedNodesOf(saved);
    const TOMEDataInst* instance = value->DataInstParent();
    if (instance == nullptr) return;
    Node* objectNode = ObjectNodeOf(instance->Object);
    if (objectNode == nullptr) return;
    Changed(*objectNode);
    // The instance node and each of its link nodes show the value.
    if (Node* node = ChildWithData(Section(objectNode, section::DataInstances, false), Word(instance))) {
        Changed(*node);
        for (const Node* linkNode : node->children) Changed(*linkNode);
    }
    // The links' other ends show this value too.
    const auto changedAtOtherEnd = [this](const TOMEDataLink* link, const TOMEDataInst* other) {
        if (other == nullptr) return;
        Node* otherNode =
            ChildWithData(Section(ObjectNodeOf(other->Object), section::DataInstances, false), Word(other));
        if (Node* node = ChildWithData(otherNode, Word(link))) Changed(*node);
    };
    for (const TOMEDataLink* link : instance->IncomingLinks) changedAtOtherEnd(link, link->Source);
    for (const TOMEDataLink* link : instance->OutgoingLinks) changedAtOtherEnd(link, link->Destination);
}

void TObjectTreeModel::TemplateChanged(const TOMEAbstractObject*) {
    // The texts and colours of the instance and link nodes that use the
    // template are made afresh when shown.
    emit TextsChanged();
}

void TObjectTreeModel::RemoveNodesOf(const TOMEAbstractObject* item) {
    const std::vector<Node*> nodes = NodesShowing(item);
    // Deepest first, so that no node is freed before its descendants.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) RemoveWithEmptySection(**node);
}

void TObjectTreeModel::ChangedNodesOf(const TOMEAbstractObject* item) {
    // Emits dataChanged for every node showing the item.
    for (const Node* node : NodesShowing(item)) Changed(*node);
}

}  // namespace dorirav
