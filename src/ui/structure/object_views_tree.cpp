#include "ui/structure/object_views_tree.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/structure/object_views_icon.h"
#include "ui/structure/object_views_text.h"
#include "ui/structure/object_views_values.h"
#include "ui/structure/value_drag.h"

namespace dorirav {

namespace {

constexpr int kKindRole = Qt::UserRole + 1;

const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBackground(228, 228, 228);

// Colours in the project settings are stored red in the low byte.
QColor FromColourRef(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QColor TemplateColourOf(const TOMEDataInst* instance) {
    return instance != nullptr && instance->DataTemplate != nullptr
               ? FromColourRef(instance->DataTemplate->TemplateColour())
               : kBlack;
}

QString SectionText(std::intptr_t marker) {
    switch (marker) {
    case section::Classes: return QStringLiteral("Classes");
    case section::Objects: return QStringLiteral("Objects");
    case section::DataInstances: return QStringLiteral("Data Instances");
    case section::SavedData: return QStringLiteral("Saved Data");
    default: return QStringLiteral("Child Objects");
    }
}

// Sections under an object that go when their last child goes.
bool IsObjectSection(const QTreeWidgetItem* node) {
    if (node == nullptr || TObjectTree::KindOf(node) != NodeKind::Section) return false;
    const std::intptr_t marker = TObjectTree::DataOf(node);
    return marker == section::DataInstances || marker == section::SavedData || marker == section::ChildObjects;
}

template <class T>
T* ItemAs(const QTreeWidgetItem* node, NodeKind kind) {
    if (node == nullptr || TObjectTree::KindOf(node) != kind) return nullptr;
    return reinterpret_cast<T*>(TObjectTree::DataOf(node));
}

// A link node shows the link from the side of the instance it hangs under.
bool LinkNodeIsIncoming(const QTreeWidgetItem* node, const TOMEDataLink& link) {
    return TObjectTree::DataInstanceOf(node->parent()) == link.Destination;
}

// Absolute position of a node in depth-first order; -1 for none.
int AbsoluteIndexOf(QTreeWidget& tree, const QTreeWidgetItem* node) {
    int index = 0;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it, ++index)
        if (*it == node) return index;
    return -1;
}

QTreeWidgetItem* NodeAtAbsoluteIndex(QTreeWidget& tree, int wanted) {
    if (wanted < 0) return nullptr;
    int index = 0;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it, ++index)
        if (index == wanted) return *it;
    return nullptr;
}

}  // namespace

// Edits the scalar of a data instance node in place: the editor shows the
// number alone, and a number that fits the value's precision is stored with
// SetScalar; the node's text follows from the change notice.
class ScalarEditDelegate final : public QStyledItemDelegate {
public:
    explicit ScalarEditDelegate(TObjectTree& tree) : QStyledItemDelegate(&tree), tree_(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (ScalarOf(index) == nullptr) return nullptr;
        editor_ = new QLineEdit(parent);
        return editor_;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const TOMEValue* value = ScalarOf(index);
        if (value == nullptr) return;
        static_cast<QLineEdit*>(editor)->setText(
            QString::fromStdString(FormatElement(value->Precision(), value->GetScalar())));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        TOMEValue* value = ScalarOf(index);
        if (value == nullptr) return;
        const TOMEDataInst* instance = value->DataInstParent();
        const std::string name = instance->DataTemplate != nullptr ? instance->DataTemplate->DisplayName : "";
        const ScalarEntry entry =
            ReadScalarEntry(static_cast<QLineEdit*>(editor)->text().toStdString(), value->Precision(), name);
        if (entry.number)
            value->SetScalar(*entry.number);
        else
            tree_.manager_.Host().ShowMessage(MessageKind::Warning, entry.problem);
    }

    QWidget* OpenEditor() const { return editor_; }

private:
    TOMEValue* ScalarOf(const QModelIndex& index) const {
        TOMEDataInst* instance = TObjectTree::DataInstanceOf(tree_.itemFromIndex(index));
        TOMEValue* value = instance != nullptr ? instance->Value : nullptr;
        return value != nullptr && value->IsScalar() && value->HasData() ? value : nullptr;
    }

    TObjectTree& tree_;
    mutable QPointer<QWidget> editor_;
};

TObjectTree::TObjectTree(TOMEManager& manager, QWidget* parent) : QTreeWidget(parent), manager_(manager) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setItemDelegate(new ScalarEditDelegate(*this));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kBackground);
    setPalette(colours);
}

void TObjectTree::SetRootObject(TOMEDObject* object) {
    objectMode_ = true;
    root_ = object;
    Rebuild();
}

void TObjectTree::SetAcceptsValueDrops(bool accept) {
    acceptsDrops_ = accept;
    setAcceptDrops(accept);
    viewport()->setAcceptDrops(accept);
    setDragDropMode(accept ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
}

bool TObjectTree::RunInProgress() const { return !manager_.GetRunClock().IsStopped(); }

// --- Node data ------------------------------------------------------------------

NodeKind TObjectTree::KindOf(const QTreeWidgetItem* node) {
    return static_cast<NodeKind>(node->data(0, kKindRole).toInt());
}

std::intptr_t TObjectTree::DataOf(const QTreeWidgetItem* node) {
    return static_cast<std::intptr_t>(node->data(0, Qt::UserRole).toLongLong());
}

TOMEClass* TObjectTree::ClassOf(const QTreeWidgetItem* node) { return ItemAs<TOMEClass>(node, NodeKind::Class); }

TOMEDObject* TObjectTree::ObjectOf(const QTreeWidgetItem* node) {
    if (TOMEDObject* object = ItemAs<TOMEDObject>(node, NodeKind::Object)) return object;
    return ItemAs<TOMEDObject>(node, NodeKind::ChildObject);
}

TOMEDataInst* TObjectTree::DataInstanceOf(const QTreeWidgetItem* node) {
    return ItemAs<TOMEDataInst>(node, NodeKind::DataInstance);
}

TOMEParseRes* TObjectTree::SavedValueOf(const QTreeWidgetItem* node) {
    return ItemAs<TOMEParseRes>(node, NodeKind::SavedValue);
}

TOMEDataLink* TObjectTree::LinkOf(const QTreeWidgetItem* node) { return ItemAs<TOMEDataLink>(node, NodeKind::Link); }

TOMEValue* TObjectTree::ValueOf(const QTreeWidgetItem* node) {
    if (const TOMEDataInst* instance = DataInstanceOf(node)) return instance->Value;
    if (const TOMEParseRes* saved = SavedValueOf(node)) return saved->Value;
    return nullptr;
}

// --- Building -------------------------------------------------------------------

QTreeWidgetItem* TObjectTree::NewNode(QTreeWidgetItem* parent, NodeKind kind, std::intptr_t data, int index) {
    auto* node = new QTreeWidgetItem();
    node->setData(0, Qt::UserRole, static_cast<qlonglong>(data));
    node->setData(0, kKindRole, static_cast<int>(kind));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (kind == NodeKind::DataInstance) flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (kind == NodeKind::SavedValue) flags |= Qt::ItemIsDragEnabled;
    node->setFlags(flags);
    if (parent == nullptr)
        insertTopLevelItem(index < 0 ? topLevelItemCount() : index, node);
    else
        parent->insertChild(index < 0 ? parent->childCount() : index, node);
    RefreshNode(node);
    return node;
}

QTreeWidgetItem* TObjectTree::AddSection(QTreeWidgetItem* parent, std::intptr_t marker) {
    int index = 0;
    if (parent != nullptr)
        while (index < parent->childCount() && DataOf(parent->child(index)) > marker) ++index;
    return NewNode(parent, NodeKind::Section, marker, index);
}

QTreeWidgetItem* TObjectTree::AddClassNode(TOMEClass& someClass, int index) {
    QTreeWidgetItem* node =
        NewNode(topLevelItem(0), NodeKind::Class, reinterpret_cast<std::intptr_t>(&someClass), index);
    QTreeWidgetItem* objects = AddSection(node, section::Objects);
    for (TOMEDObject* object : manager_.GetDObjectsOfClass(&someClass)) AddObjectNode(objects, *object);
    return node;
}

QTreeWidgetItem* TObjectTree::AddObjectNode(QTreeWidgetItem* parent, TOMEDObject& object, int index) {
    QTreeWidgetItem* node = NewNode(parent, NodeKind::Object, reinterpret_cast<std::intptr_t>(&object), index);
    FillObjectBranch(node, object);
    return node;
}

void TObjectTree::FillObjectBranch(QTreeWidgetItem* objectNode, const TOMEDObject& object) {
    qDeleteAll(objectNode->takeChildren());
    if (!object.DataInstances.Empty()) {
        QTreeWidgetItem* instances = AddSection(objectNode, section::DataInstances);
        for (TOMEDataInst* instance : SortedDataInstances(object)) AddInstanceNode(instances, *instance);
    }
    if (!object.RunValues.Empty()) {
        QTreeWidgetItem* saved = AddSection(objectNode, section::SavedData);
        for (TOMEParseRes* value : object.RunValues)
            NewNode(saved, NodeKind::SavedValue, reinterpret_cast<std::intptr_t>(value));
    }
    if (!object.Children.Empty()) {
        QTreeWidgetItem* children = AddSection(objectNode, section::ChildObjects);
        for (TOMEDObject* child : object.Children)
            NewNode(children, NodeKind::ChildObject, reinterpret_cast<std::intptr_t>(child));
    }
}

void TObjectTree::AddInstanceNode(QTreeWidgetItem* sectionNode, TOMEDataInst& instance) {
    int index = 0;
    while (index < sectionNode->childCount() && !ComesBefore(instance, *DataInstanceOf(sectionNode->child(index))))
        ++index;
    QTreeWidgetItem* node =
        NewNode(sectionNode, NodeKind::DataInstance, reinterpret_cast<std::intptr_t>(&instance), index);
    FillLinks(node, instance);
}

void TObjectTree::FillLinks(QTreeWidgetItem* instanceNode, const TOMEDataInst& instance) {
    qDeleteAll(instanceNode->takeChildren());
    for (TOMEDataLink* link : instance.IncomingLinks)
        NewNode(instanceNode, NodeKind::Link, reinterpret_cast<std::intptr_t>(link));
    for (TOMEDataLink* link : instance.OutgoingLinks)
        NewNode(instanceNode, NodeKind::Link, reinterpret_cast<std::intptr_t>(link));
}

void TObjectTree::RefreshNode(QTreeWidgetItem* node, const TOMEDataInst* leaving) const {
    QString text;
    QColor colour = kBlack;
    switch (KindOf(node)) {
    case NodeKind::Section:
        text = SectionText(DataOf(node));
        if (DataOf(node) != section::Classes) colour = kGrey;
        break;
    case NodeKind::Class: {
        const TOMEClass* someClass = ClassOf(node);
        text = QString::fromStdString(someClass->ClassName());
        const QImage icon = ClassTreeIcon(*someClass);
        node->setIcon(0, icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
        break;
    }
    case NodeKind::Object: {
        const TOMEDObject* object = ObjectOf(node);
        const auto& notToRun = manager_.GetObjectsNotToRun();
        // The object data tree shows the no-data mark in the caption instead.
        const bool markNoData = !(objectMode_ && node->parent() == nullptr);
        text = QString::fromStdString(ObjectNodeText(*object, notToRun, markNoData, leaving));
        if (notToRun.IsExcluded(object)) colour = kRed;
        break;
    }
    case NodeKind::DataInstance: {
        const TOMEDataInst* instance = DataInstanceOf(node);
        text = QString::fromStdString(instance->DataInstText());
        colour = TemplateInUse(*instance) ? TemplateColourOf(instance) : kGrey;
        break;
    }
    case NodeKind::SavedValue: text = QString::fromStdString(SavedValueOf(node)->MakeParseResName()); break;
    case NodeKind::ChildObject: text = QString::fromStdString(ObjectOf(node)->MembershipText()); break;
    case NodeKind::Link: {
        const TOMEDataLink* link = LinkOf(node);
        text = QString::fromStdString(LinkNodeText(*link, LinkNodeIsIncoming(node, *link)));
        colour = TemplateColourOf(link->Destination);
        break;
    }
    }
    node->setText(0, text);
    node->setForeground(0, colour);
}

void TObjectTree::Rebuild() {
    const int selected = AbsoluteIndexOf(*this, currentItem());
    const int top = AbsoluteIndexOf(*this, itemAt(0, 0));
    setUpdatesEnabled(false);
    clear();
    if (objectMode_) {
        // An object that left the project while no notices flowed is gone.
        if (!manager_.GetFileAccess().DObjects.Contains(root_)) root_ = nullptr;
        if (root_ != nullptr) AddObjectNode(nullptr, *root_);
    } else {
        NewNode(nullptr, NodeKind::Section, section::Classes);
        std::vector<TOMEClass*> classes(manager_.GetFileAccess().Classes.begin(),
                                        manager_.GetFileAccess().Classes.end());
        std::stable_sort(classes.begin(), classes.end(),
                         [](const TOMEClass* a, const TOMEClass* b) { return a->ClassID < b->ClassID; });
        for (TOMEClass* someClass : classes) AddClassNode(*someClass, -1);
    }
    expandAll();
    if (QTreeWidgetItem* node = NodeAtAbsoluteIndex(*this, selected)) setCurrentItem(node);
    if (QTreeWidgetItem* node = NodeAtAbsoluteIndex(*this, top)) scrollToItem(node, QAbstractItemView::PositionAtTop);
    setUpdatesEnabled(true);
}

// --- Finding --------------------------------------------------------------------

QTreeWidgetItem* TObjectTree::ChildWithData(const QTreeWidgetItem* parent, std::intptr_t data) {
    if (parent == nullptr) return nullptr;
    for (int index = 0; index < parent->childCount(); ++index)
        if (DataOf(parent->child(index)) == data) return parent->child(index);
    return nullptr;
}

QTreeWidgetItem* TObjectTree::ClassNode(const TOMEClass* someClass) const {
    if (objectMode_ || someClass == nullptr) return nullptr;
    return ChildWithData(topLevelItem(0), reinterpret_cast<std::intptr_t>(someClass));
}

QTreeWidgetItem* TObjectTree::ObjectNode(const TOMEDObject* object) const {
    if (object == nullptr) return nullptr;
    const auto data = reinterpret_cast<std::intptr_t>(object);
    if (objectMode_) {
        QTreeWidgetItem* root = topLevelItem(0);
        return root != nullptr && DataOf(root) == data ? root : nullptr;
    }
    return ChildWithData(ChildWithData(ClassNode(object->Class), section::Objects), data);
}

QTreeWidgetItem* TObjectTree::Section(QTreeWidgetItem* objectNode, std::intptr_t marker, bool create) {
    if (objectNode == nullptr) return nullptr;
    if (QTreeWidgetItem* existing = ChildWithData(objectNode, marker)) return existing;
    if (!create) return nullptr;
    QTreeWidgetItem* node = AddSection(objectNode, marker);
    objectNode->setExpanded(true);
    node->setExpanded(true);
    return node;
}

QList<QTreeWidgetItem*> TObjectTree::NodesOf(const TOMEAbstractObject* item) const {
    QList<QTreeWidgetItem*> nodes;
    const auto data = reinterpret_cast<std::intptr_t>(item);
    for (QTreeWidgetItemIterator it(const_cast<TObjectTree*>(this)); *it != nullptr; ++it)
        if (KindOf(*it) != NodeKind::Section && DataOf(*it) == data) nodes.append(*it);
    return nodes;
}

// --- Changes --------------------------------------------------------------------

void TObjectTree::Apply(int kind, const ChangeNotice* note) {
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
        if (operation == change::Removed) break;
        if (auto* value = dynamic_cast<TOMEValue*>(item)) ValueChanged(value);
        break;
    case kind::NotToRun: RefreshNodesOf(item); break;
    default: break;
    }
}

void TObjectTree::ClassChanged(std::uint8_t operation, TOMEClass* someClass) {
    if (objectMode_ || topLevelItem(0) == nullptr) return;
    if (operation == change::Removed) return RemoveNodesOf(someClass);
    if (operation == change::Changed) return RefreshNodesOf(someClass);
    if (ClassNode(someClass) != nullptr) return;
    QTreeWidgetItem* classes = topLevelItem(0);
    int index = 0;
    while (index < classes->childCount() && ClassOf(classes->child(index))->ClassID <= someClass->ClassID) ++index;
    AddClassNode(*someClass, index)->setExpanded(true);
    classes->setExpanded(true);
}

void TObjectTree::ObjectChanged(std::uint8_t operation, TOMEDObject* object) {
    if (operation == change::Removed) return RemoveNodesOf(object);
    QTreeWidgetItem* node = ObjectNode(object);
    if (operation == change::Changed) {
        // An object given another class moves to that class.
        if (node == nullptr && !objectMode_) {
            RemoveNodesOf(object);
            operation = change::Added;
        } else {
            if (RunInProgress())
                RefreshNodesOf(object);
            else
                RefreshAll();  // the name shows in links and child nodes too
            return;
        }
    }
    if (objectMode_ || node != nullptr) return;
    QTreeWidgetItem* objects = ChildWithData(ClassNode(object->Class), section::Objects);
    if (objects == nullptr) return;
    const int position = object->IndexOf();
    int index = 0;
    while (index < objects->childCount() && ObjectOf(objects->child(index))->IndexOf() < position) ++index;
    AddObjectNode(objects, *object, index)->setExpanded(true);
    objects->setExpanded(true);
}

void TObjectTree::DataInstanceChanged(std::uint8_t operation, TOMEDataInst* instance) {
    if (operation == change::Removed) {
        RemoveNodesOf(instance);
        if (QTreeWidgetItem* objectNode = ObjectNode(instance->Object)) RefreshNode(objectNode, instance);
        return;
    }
    if (operation == change::Changed) return RefreshNodesOf(instance);
    QTreeWidgetItem* objectNode = ObjectNode(instance->Object);
    if (objectNode == nullptr) return;
    QTreeWidgetItem* instances = Section(objectNode, section::DataInstances, true);
    if (ChildWithData(instances, reinterpret_cast<std::intptr_t>(instance)) == nullptr)
        AddInstanceNode(instances, *instance);
    RefreshNode(objectNode);
}

void TObjectTree::LinkChanged(std::uint8_t operation, TOMEDataLink* link) {
    RemoveNodesOf(link);
    if (operation == change::Removed) return;
    for (const TOMEDataInst* end : {link->Source, link->Destination}) {
        if (end == nullptr) continue;
        for (QTreeWidgetItem* node : NodesOf(end)) {
            FillLinks(node, *end);
            node->setExpanded(true);
        }
    }
}

void TObjectTree::MembershipChanged(std::uint8_t operation, TOMEDObject* child) {
    const auto data = reinterpret_cast<std::intptr_t>(child);
    if (operation == change::Removed) {
        for (QTreeWidgetItem* node : NodesOf(child)) {
            if (KindOf(node) != NodeKind::ChildObject) continue;
            QTreeWidgetItem* parent = node->parent();
            delete node;
            if (IsObjectSection(parent) && parent->childCount() == 0) delete parent;
        }
        return;
    }
    TOMEDObject* parent = child->Parent;
    QTreeWidgetItem* children = Section(ObjectNode(parent), section::ChildObjects, true);
    if (children == nullptr || ChildWithData(children, data) != nullptr) return;
    const int index = std::clamp(parent->Children.IndexOfItem(child), 0, children->childCount());
    NewNode(children, NodeKind::ChildObject, data, index);
}

void TObjectTree::SavedValueChanged(std::uint8_t operation, TOMEParseRes* saved) {
    if (operation == change::Removed) return RemoveNodesOf(saved);
    if (operation == change::Changed) return RefreshNodesOf(saved);
    const TOMEDObject* object = saved->ParentData != nullptr ? saved->ParentData->Object : nullptr;
    QTreeWidgetItem* savedSection = Section(ObjectNode(object), section::SavedData, true);
    const auto data = reinterpret_cast<std::intptr_t>(saved);
    if (savedSection == nullptr || ChildWithData(savedSection, data) != nullptr) return;
    const int index = std::clamp(object->RunValues.IndexOfItem(saved), 0, savedSection->childCount());
    NewNode(savedSection, NodeKind::SavedValue, data, index);
}

void TObjectTree::ValueChanged(TOMEValue* value) {
    // During a run only scalars are followed: matrices change too often.
    if (RunInProgress() && !value->IsScalar()) return;
    if (const TOMEParseRes* saved = value->ParseResParent()) return RefreshNodesOf(saved);
    const TOMEDataInst* instance = value->DataInstParent();
    if (instance == nullptr) return;
    QTreeWidgetItem* objectNode = ObjectNode(instance->Object);
    if (objectNode == nullptr) return;
    RefreshNode(objectNode);
    const auto data = reinterpret_cast<std::intptr_t>(instance);
    if (QTreeWidgetItem* node = ChildWithData(Section(objectNode, section::DataInstances, false), data)) {
        RefreshNode(node);
        for (int index = 0; index < node->childCount(); ++index) RefreshNode(node->child(index));
    }
    // The links' other ends show this value too.
    RefreshLinksOf(*instance);
}

void TObjectTree::RefreshLinksOf(const TOMEDataInst& instance) {
    const auto refreshAtOtherEnd = [this](const TOMEDataLink* link, const TOMEDataInst* other) {
        if (other == nullptr) return;
        QTreeWidgetItem* otherObject = ObjectNode(other->Object);
        QTreeWidgetItem* otherNode =
            ChildWithData(Section(otherObject, section::DataInstances, false), reinterpret_cast<std::intptr_t>(other));
        if (QTreeWidgetItem* node = ChildWithData(otherNode, reinterpret_cast<std::intptr_t>(link))) RefreshNode(node);
    };
    for (const TOMEDataLink* link : instance.IncomingLinks) refreshAtOtherEnd(link, link->Source);
    for (const TOMEDataLink* link : instance.OutgoingLinks) refreshAtOtherEnd(link, link->Destination);
}

void TObjectTree::TemplateChanged(const TOMEAbstractObject* dataTemplate) {
    const auto uses = [dataTemplate](const TOMEDataInst* instance) {
        return instance != nullptr && instance->DataTemplate == dataTemplate;
    };
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        const TOMEDataLink* link = LinkOf(*it);
        if (uses(DataInstanceOf(*it)) || (link != nullptr && (uses(link->Source) || uses(link->Destination))))
            RefreshNode(*it);
    }
}

void TObjectTree::RemoveNodesOf(const TOMEAbstractObject* item) {
    const QList<QTreeWidgetItem*> nodes = NodesOf(item);
    // Deepest first, so that no node is freed before its descendants.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        QTreeWidgetItem* parent = (*node)->parent();
        delete *node;
        if (IsObjectSection(parent) && parent->childCount() == 0) delete parent;
    }
}

void TObjectTree::RefreshNodesOf(const TOMEAbstractObject* item, const TOMEDataInst* leaving) {
    for (QTreeWidgetItem* node : NodesOf(item)) RefreshNode(node, leaving);
}

void TObjectTree::RefreshAll() {
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) RefreshNode(*it);
}

// --- Hints, dragging, dropping and editing ---------------------------------------

bool TObjectTree::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QTreeWidgetItem* node = itemAt(help->pos());
    std::string hint;
    if (node != nullptr && visualItemRect(node).contains(help->pos())) {
        switch (KindOf(node)) {
        case NodeKind::Class: hint = ClassHint(*ClassOf(node)); break;
        case NodeKind::Object: hint = ObjectHint(*ObjectOf(node)); break;
        case NodeKind::DataInstance: hint = DataInstanceHint(*DataInstanceOf(node)); break;
        case NodeKind::SavedValue: hint = SavedValueHint(*SavedValueOf(node)); break;
        case NodeKind::ChildObject: hint = ChildObjectHint(*ObjectOf(node)); break;
        case NodeKind::Link: hint = LinkHint(*LinkOf(node), !LinkNodeIsIncoming(node, *LinkOf(node))); break;
        case NodeKind::Section: break;
        }
    }
    if (hint.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromStdString(hint), viewport(), visualItemRect(node));
    return true;
}

void TObjectTree::startDrag(Qt::DropActions) {
    const TOMEValue* value = ValueOf(currentItem());
    if (value == nullptr || value->IndexOf() < 0) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeValueDrag(*value).release());
    drag->exec(Qt::LinkAction | Qt::CopyAction, Qt::LinkAction);
}

namespace {

// The data instance whose value a drag carries; null for anything else.
TOMEDataInst* DraggedInstance(const QMimeData* data, TOMEManager& manager) {
    if (data == nullptr) return nullptr;
    const std::optional<DraggedValue> dragged = DraggedValueOf(*data, manager.GetFileAccess());
    return dragged ? dragged->value->DataInstParent() : nullptr;
}

}  // namespace

void TObjectTree::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrops_ && DraggedInstance(event->mimeData(), manager_) != nullptr) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TObjectTree::dragMoveEvent(QDragMoveEvent* event) {
    TOMEDataInst* source = acceptsDrops_ ? DraggedInstance(event->mimeData(), manager_) : nullptr;
    TOMEDataInst* target = DataInstanceOf(itemAt(event->position().toPoint()));
    if (source != nullptr && CanLink(source, target, manager_)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TObjectTree::dropEvent(QDropEvent* event) {
    TOMEDataInst* source = acceptsDrops_ ? DraggedInstance(event->mimeData(), manager_) : nullptr;
    TOMEDataInst* target = DataInstanceOf(itemAt(event->position().toPoint()));
    if (source == nullptr || !CanLink(source, target, manager_)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    emit ValueDropped(source, target);
}

bool TObjectTree::EditScalar(QTreeWidgetItem* node) {
    const TOMEValue* value = DataInstanceOf(node) != nullptr ? ValueOf(node) : nullptr;
    if (value == nullptr || !value->IsScalar() || !value->HasData()) return false;
    setCurrentItem(node);
    editItem(node, 0);
    return static_cast<ScalarEditDelegate*>(itemDelegate())->OpenEditor() != nullptr;
}

void TObjectTree::CommitOpenEdit() {
    QWidget* editor = static_cast<ScalarEditDelegate*>(itemDelegate())->OpenEditor();
    if (editor == nullptr) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace dorirav
