/*
 * Presents the project's run library as a tree model with a single top node, "Runs". Under it is
 * one node per run, filled lazily through canFetchMore and fetchMore. A filled run holds an
 * Objects section, then one Object node per object with saved values (a null item stands for
 * deleted data), then a Saved Data section, then the Value nodes. The nodes are Node structs owned
 * through unique_ptr from root_, and every model index carries its Node as the internal pointer.
 * After Rebuild, Apply keeps the tree in step with the project's change notices, inserting,
 * removing or repainting nodes with the begin and end calls Qt requires.
 */
#include "ui/runs/run_library_model.h"

#include <QMimeData>
#include <algorithm>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "project/run_library.h"
#include "ui/frame/command_icons.h"
#include "ui/structure/value_drag.h"

namespace dorirav {

// Each node owns its children. parent is a plain back pointer, which holds because a child is
// freed with, or before, the node that owns it.
struct TRunLibraryModel::Node {
    Node(NodeKind nodeKind, TOMEAbstractObject* nodeItem, Node* parentNode)
        : kind(nodeKind), item(nodeItem), parent(parentNode) {}

    NodeKind kind;
    // The run, object or saved value; null for the root, the sections and
    // the object node of deleted data.
    TOMEAbstractObject* item = nullptr;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Run nodes start empty and are filled on first use.
    bool loaded = true;
};

// root_ lives as long as the model; Rebuild replaces only its children, so the root node itself
// never changes.
TRunLibraryModel::TRunLibraryModel(TOMEManager& manager, QObject* parent)
    : QAbstractItemModel(parent), manager_(manager), root_(std::make_unique<Node>(NodeKind::Root, nullptr, nullptr)) {}

TRunLibraryModel::~TRunLibraryModel() = default;

// --- Building -----------------------------------------------------------------------

void TRunLibraryModel::Rebuild() {
    // A reset is used because every child of the root is replaced, and indexes into the freed
    // nodes would otherwise dangle.
    beginResetModel();
    root_->children.clear();
    for (TOMEParseLib* run : manager_.GetFileAccess().ParseLibs) {
        Node& node = *root_->children.emplace_back(std::make_unique<Node>(NodeKind::Run, run, root_.get()));
        // Runs are only listed here; their contents come from fetchMore when a view or a search
        // needs them.
        node.loaded = false;
    }
    endResetModel();
}

TRunLibraryModel::Node& TRunLibraryModel::AddChild(Node& parent, int row, NodeKind kind, TOMEAbstractObject* item) {
    auto node = std::make_unique<Node>(kind, item, &parent);
    // insert returns an iterator to the new unique_ptr, and the double dereference yields the
    // node. The node is heap-allocated, so the returned reference survives any reallocation of the
    // vector.
    return **parent.children.insert(parent.children.begin() + row, std::move(node));
}

void TRunLibraryModel::Fill(Node& run) {
    run.loaded = true;
    // loaded is set before grouping, so a run whose values form no groups stays loaded with no
    // children.
    const std::vector<SavedValueGroup> groups = GroupSavedValues(*static_cast<TOMEParseLib*>(run.item));
    if (groups.empty()) return;
    // All groups share a single Objects node at row 0. Each object gets one Saved Data section
    // that holds its values in the group's order.
    Node& objects = AddChild(run, 0, NodeKind::Objects, nullptr);
    for (const SavedValueGroup& group : groups) {
        Node& object = AddChild(objects, static_cast<int>(objects.children.size()), NodeKind::Object, group.object);
        Node& savedData = AddChild(object, 0, NodeKind::SavedData, nullptr);
        for (TOMEParseRes* saved : group.values)
            AddChild(savedData, static_cast<int>(savedData.children.size()), NodeKind::Value, saved);
    }
}

void TRunLibraryModel::Load(const QModelIndex& run) {
    // Lets a caller make sure a run's children exist, for instance before selecting one of its
    // values, without waiting for a view to ask.
    if (canFetchMore(run)) fetchMore(run);
}

bool TRunLibraryModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    return node != nullptr && !node->loaded;
}

void TRunLibraryModel::fetchMore(const QModelIndex& parent) {
    Node* node = NodeOf(parent);
    // Also keeps a second call from building the same run twice.
    if (node == nullptr || node->loaded) return;
    const auto* run = static_cast<const TOMEParseLib*>(node->item);
    // A run with no saved results is marked loaded without rows, so hasChildren stops offering an
    // expander for it.
    if (run->ParseResults.Empty()) {
        node->loaded = true;
        return;
    }
    // Fill adds one direct child to the run, the Objects section at row 0, and builds everything
    // below it in the same step.
    beginInsertRows(parent, 0, 0);
    Fill(*node);
    endInsertRows();
}

// --- Looking up -------------------------------------------------------------------

TRunLibraryModel::Node* TRunLibraryModel::NodeOf(const QModelIndex& index) const {
    // The internal pointer is the Node given to createIndex; an invalid index stands for the level
    // above the root.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

int TRunLibraryModel::RowOf(const Node* node) {
    // The root is the only node without a parent, and it is alone at row 0.
    if (node->parent == nullptr) return 0;
    const auto& siblings = node->parent->children;
    // The search is linear in the number of siblings.
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [node](const std::unique_ptr<Node>& sibling) { return sibling.get() == node; });
    return static_cast<int>(found - siblings.begin());
}

QModelIndex TRunLibraryModel::IndexOf(const Node* node) const {
    // const_cast is needed because createIndex takes a non-const pointer; the node is not changed
    // through it here.
    return node == nullptr ? QModelIndex() : createIndex(RowOf(node), 0, const_cast<Node*>(node));
}

QModelIndex TRunLibraryModel::RootIndex() const { return IndexOf(root_.get()); }

TRunLibraryModel::Node* TRunLibraryModel::RunNode(const TOMEAbstractObject* run) const {
    // Only the top level is searched, since runs are always direct children of the root.
    for (const std::unique_ptr<Node>& node : root_->children)
        if (node->item == run) return node.get();
    return nullptr;
}

QModelIndex TRunLibraryModel::IndexOfRun(const TOMEParseLib* run) const { return IndexOf(RunNode(run)); }

TRunLibraryModel::NodeKind TRunLibraryModel::KindOf(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    // An invalid index reads as Root, the same answer as for the root node itself.
    return node != nullptr ? node->kind : NodeKind::Root;
}

TOMEParseLib* TRunLibraryModel::RunOf(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    return node != nullptr && node->kind == NodeKind::Run ? static_cast<TOMEParseLib*>(node->item) : nullptr;
}

TOMEDObject* TRunLibraryModel::ObjectOf(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    return node != nullptr && node->kind == NodeKind::Object ? static_cast<TOMEDObject*>(node->item) : nullptr;
}

TOMEParseRes* TRunLibraryModel::SavedValueOf(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    return node != nullptr && node->kind == NodeKind::Value ? static_cast<TOMEParseRes*>(node->item) : nullptr;
}

TOMEValue* TRunLibraryModel::ValueOf(const QModelIndex& index) const {
    const TOMEParseRes* saved = SavedValueOf(index);
    // Null for any node other than a saved value, and for a saved result that holds no value.
    return saved != nullptr ? saved->Value : nullptr;
}

// Counts every saved result in the project, whether or not its run has been loaded into the tree.
int TRunLibraryModel::SavedValueCount() const { return manager_.GetFileAccess().ParseResults.Count(); }

// Only nodes already built are searched, so values of runs not yet loaded are not found. One item
// can sit in several nodes, such as an object under several runs.
std::vector<TRunLibraryModel::Node*> TRunLibraryModel::NodesOf(const TOMEAbstractObject* item) const {
    std::vector<Node*> found;
    const auto visit = [&](auto& self, Node& node) -> void {
        if (node.item == item) found.push_back(&node);
        for (const std::unique_ptr<Node>& child : node.children) self(self, *child);
    };
    visit(visit, *root_);
    return found;
}

QModelIndex TRunLibraryModel::FindAfter(const QModelIndex& after, const QString& text) {
    // The node after `node` in depth-first order, loading runs on the way.
    const auto next = [this](Node* node) -> Node* {
        // The node is loaded before its children are read, so the search also descends into runs
        // that were never opened; fetchMore announces those rows to views as usual.
        if (!node->loaded) fetchMore(IndexOf(node));
        if (!node->children.empty()) return node->children.front().get();
        // With no children, the walk climbs until an ancestor has a next sibling; climbing past
        // the root ends the walk with null.
        for (; node->parent != nullptr; node = node->parent) {
            const int row = RowOf(node) + 1;
            if (row < static_cast<int>(node->parent->children.size()))
                return node->parent->children[static_cast<std::size_t>(row)].get();
        }
        return nullptr;
    };
    // With an invalid `after`, the root ("Runs") is tested first; otherwise testing starts after
    // `after`, so repeated calls step from one match to the next.
    Node* node = after.isValid() ? next(NodeOf(after)) : root_.get();
    for (; node != nullptr; node = next(node))
        if (CaptionOf(*node).contains(text, Qt::CaseInsensitive)) return IndexOf(node);
    return {};
}

// --- Following the project --------------------------------------------------------

void TRunLibraryModel::RemoveNode(Node& node) {
    Node* parent = node.parent;
    const int row = RowOf(&node);
    // Erasing the unique_ptr frees the node's whole subtree.
    beginRemoveRows(IndexOf(parent), row, row);
    parent->children.erase(parent->children.begin() + row);
    endRemoveRows();
}

void TRunLibraryModel::Changed(Node& node) {
    const QModelIndex index = IndexOf(&node);
    emit dataChanged(index, index);
}

void TRunLibraryModel::SavedValueAdded(TOMEParseRes& saved) {
    Node* run = RunNode(saved.Run);
    // A value belonging to a run that is not listed is ignored.
    if (run == nullptr) return;
    if (!run->loaded) {
        // Built with the rest when the run is opened; only its expander changes.
        Changed(*run);
        return;
    }
    // A value whose data has been deleted goes under an Object node with a null item, which is
    // shown with the deleted data caption.
    TOMEDObject* object = saved.ParentData != nullptr ? saved.ParentData->Object : nullptr;
    if (run->children.empty()) {
        beginInsertRows(IndexOf(run), 0, 0);
        AddChild(*run, 0, NodeKind::Objects, nullptr);
        endInsertRows();
    }
    Node& objects = *run->children.front();
    // Matched by item pointer, so a null object finds the deleted-data node.
    auto found = std::find_if(objects.children.begin(), objects.children.end(),
                              [object](const std::unique_ptr<Node>& node) { return node->item == object; });
    Node* objectNode = found != objects.children.end() ? found->get() : nullptr;
    if (objectNode == nullptr) {
        // Objects stay in project order, the deleted data last.
        int row = 0;
        const int count = static_cast<int>(objects.children.size());
        while (row < count) {
            const auto* other = static_cast<const TOMEDObject*>(objects.children[static_cast<std::size_t>(row)]->item);
            // Example: with object rows of IndexOf 1 and 4 followed by the deleted-data node, a
            // new object of index 3 stops at row 1, before 4. A null object passes every object
            // row and lands at the end.
            if (other == nullptr || (object != nullptr && other->IndexOf() > object->IndexOf())) break;
            ++row;
        }
        beginInsertRows(IndexOf(&objects), row, row);
        objectNode = &AddChild(objects, row, NodeKind::Object, object);
        endInsertRows();
    }
    // A newly inserted object node starts empty, so its Saved Data section is created here.
    if (objectNode->children.empty()) {
        beginInsertRows(IndexOf(objectNode), 0, 0);
        AddChild(*objectNode, 0, NodeKind::SavedData, nullptr);
        endInsertRows();
    }
    Node& savedData = *objectNode->children.front();
    // A notice for a value that is already shown, for example one that Fill has just built, adds
    // nothing.
    for (const std::unique_ptr<Node>& node : savedData.children)
        if (node->item == &saved) return;
    const int row = static_cast<int>(savedData.children.size());
    beginInsertRows(IndexOf(&savedData), row, row);
    AddChild(savedData, row, NodeKind::Value, &saved);
    endInsertRows();
}

void TRunLibraryModel::SavedValueRemoved(const TOMEAbstractObject* saved) {
    // NodesOf collects the pointers before anything is removed. Each Value node is removed,
    // followed by its Saved Data section when that leaves it empty; the Object node above is kept.
    for (Node* node : NodesOf(saved)) {
        if (node->kind != NodeKind::Value) continue;
        Node* savedData = node->parent;
        RemoveNode(*node);
        if (savedData->children.empty()) RemoveNode(*savedData);
    }
}

void TRunLibraryModel::Reload(Node& run) {
    const QModelIndex index = IndexOf(&run);
    // A run with no children has no range to remove, so the removal is skipped.
    if (!run.children.empty()) {
        beginRemoveRows(index, 0, static_cast<int>(run.children.size()) - 1);
        run.children.clear();
        endRemoveRows();
    }
    // Marking the run unloaded and fetching again regroups its values from the current data.
    run.loaded = false;
    fetchMore(index);
    emit RunReloaded(index);
}

void TRunLibraryModel::ReloadRunsWithDeletedData() {
    for (const std::unique_ptr<Node>& run : root_->children) {
        // Unloaded runs are skipped, because they are built from current data whenever they are
        // opened.
        if (!run->loaded) continue;
        bool stale = false;
        const auto visit = [&](auto& self, const Node& node, const Node* object) -> void {
            if (node.kind == NodeKind::Object) object = &node;
            // A value is stale when it still sits under a real object while its ParentData is now
            // null, that is, when it belongs under the deleted-data node.
            if (node.kind == NodeKind::Value && object != nullptr && object->item != nullptr &&
                static_cast<const TOMEParseRes*>(node.item)->ParentData == nullptr)
                stale = true;
            for (const std::unique_ptr<Node>& child : node.children) self(self, *child, object);
        };
        visit(visit, *run, nullptr);
        if (stale) Reload(*run);
    }
}

void TRunLibraryModel::Apply(int kind, const ChangeNotice* note) {
    // Refresh rebuilds the whole tree and needs no notice.
    if (kind == kind::Refresh) {
        Rebuild();
        return;
    }
    if (note == nullptr) return;
    switch (kind) {
    case kind::ParseLib:
        // An Added notice for a run that is already listed is ignored, as is any other operation
        // on a run that is not listed.
        if (note->operation == change::Added && RunNode(note->item) == nullptr) {
            const int row = static_cast<int>(root_->children.size());
            beginInsertRows(RootIndex(), row, row);
            AddChild(*root_, row, NodeKind::Run, note->item).loaded = false;
            endInsertRows();
        } else if (Node* run = RunNode(note->item)) {
            if (note->operation == change::Removed)
                RemoveNode(*run);
            else if (note->operation == change::Changed)
                Changed(*run);
        }
        return;
    case kind::ParseRes:
        if (note->operation == change::Added) {
            SavedValueAdded(*static_cast<TOMEParseRes*>(note->item));
        } else if (note->operation == change::Removed) {
            SavedValueRemoved(note->item);
        } else if (note->operation == change::Changed) {
            for (Node* node : NodesOf(note->item)) Changed(*node);
        }
        return;
    case kind::DObject:
        // An object can appear under several runs, so every Object node that carries it is
        // handled.
        for (Node* node : NodesOf(note->item)) {
            if (node->kind != NodeKind::Object) continue;
            if (note->operation == change::Removed)
                RemoveNode(*node);
            else if (note->operation == change::Changed)
                Changed(*node);
        }
        return;
    case kind::DataInst:
        // Deleting a data instance reloads the loaded runs whose values are affected, instead of
        // moving their nodes one by one.
        if (note->operation == change::Removed) ReloadRunsWithDeletedData();
        return;
    default: return;
    }
}

// --- QAbstractItemModel -----------------------------------------------------------

QModelIndex TRunLibraryModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // The invisible top level holds a single row: the root node captioned "Runs".
    if (!parent.isValid()) return row == 0 ? RootIndex() : QModelIndex();
    const Node* node = NodeOf(parent);
    // NodeOf gives a node here because parent is valid.
    if (row >= static_cast<int>(node->children.size())) return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TRunLibraryModel::parent(const QModelIndex& child) const {
    const Node* node = NodeOf(child);
    return node == nullptr ? QModelIndex() : IndexOf(node->parent);
}

int TRunLibraryModel::rowCount(const QModelIndex& parent) const {
    // There is exactly one row above the root.
    if (!parent.isValid()) return 1;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int TRunLibraryModel::columnCount(const QModelIndex&) const { return 1; }

bool TRunLibraryModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return true;
    const Node* node = NodeOf(parent);
    // Only run nodes are ever unloaded, so the item can be read as a run. The run shows an
    // expander whenever it has saved results, before they are built.
    if (!node->loaded) return !static_cast<const TOMEParseLib*>(node->item)->ParseResults.Empty();
    return !node->children.empty();
}

QString TRunLibraryModel::CaptionOf(const Node& node) const {
    switch (node.kind) {
    case NodeKind::Root: return QStringLiteral("Runs");
    case NodeKind::Run: return QString::fromStdString(static_cast<const TOMEParseLib*>(node.item)->MakeParseLibName());
    case NodeKind::Objects: return QStringLiteral("Objects");
    case NodeKind::Object:
        return node.item != nullptr
                   ? QString::fromStdString(static_cast<const TOMEDObject*>(node.item)->ObjectName())
                   : QString::fromLatin1(kDeletedDataCaption);
    case NodeKind::SavedData: return QStringLiteral("Saved Data");
    case NodeKind::Value: return QString::fromStdString(static_cast<const TOMEParseRes*>(node.item)->MakeParseResName());
    }
    return {};
}

QVariant TRunLibraryModel::data(const QModelIndex& index, int role) const {
    const Node* node = NodeOf(index);
    if (node == nullptr) return {};
    if (role == Qt::DisplayRole) return CaptionOf(*node);
    if (role == Qt::DecorationRole) {
        // Drawn once: the tree asks for them on every paint.
        static const QIcon runIcon = CommandIcon(Command::ViewRunLibrary);
        static const QIcon objectIcon = CommandIcon(Command::ViewObjectInformation);
        static const QIcon valueIcon = CommandIcon(Command::ViewValueNumeric);
        switch (node->kind) {
        case NodeKind::Run: return runIcon;
        // The deleted-data node gets no icon.
        case NodeKind::Object: return node->item != nullptr ? objectIcon : QVariant();
        case NodeKind::Value: return valueIcon;
        default: return {};
        }
    }
    return {};
}

Qt::ItemFlags TRunLibraryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only nodes of saved values that hold a value can be dragged.
    if (ValueOf(index) != nullptr) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TRunLibraryModel::mimeTypes() const { return {kValueMimeType}; }

QMimeData* TRunLibraryModel::mimeData(const QModelIndexList& indexes) const {
    for (const QModelIndex& index : indexes)
        if (const TOMEValue* value = ValueOf(index); value != nullptr && value->IndexOf() >= 0)
            return MakeValueDrag(*value).release();
    return nullptr;
}

}  // namespace dorirav
