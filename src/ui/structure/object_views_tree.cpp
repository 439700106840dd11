/*
 * Shows the model's nodes in a QTreeView and adds hints, drags, drops and in-place scalar editing.
 * The constructor ties the model's expand requests and text changes to the view. Apply passes
 * change notices to the model, except Refresh, which rebuilds. Hints are picked by node kind. A
 * drop passes only when drops are on and CanLink accepts the pair, and it ends in ValueDropped.
 * ScalarEditDelegate opens only through EditScalar, since edit triggers are off, and it keeps its
 * open editor for CommitOpenEdit.
 */
#include "ui/structure/object_views_tree.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/structure/object_views_icon.h"
#include "ui/structure/object_views_text.h"
#include "ui/structure/object_views_values.h"
#include "ui/structure/value_drag.h"

namespace dorirav {

namespace {

const QColor kBackground(228, 228, 228);

// A link node shows the link from the side of the instance it hangs under.
bool LinkNodeIsIncoming(const QModelIndex& node, const TOMEDataLink& link) {
    return TObjectTree::DataInstanceOf(node.parent()) == link.Destination;
}

}  // namespace

// Edits the scalar of a data instance node in place: the editor shows the
// number alone, and a number that fits the value's precision is stored with
// SetScalar; the node's text follows from the change notice.
class ScalarEditDelegate final : public QStyledItemDelegate {
public:
    explicit ScalarEditDelegate(TObjectTree& tree) : QStyledItemDelegate(&tree), tree_(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // With no editor for anything but a scalar with data, edit() opens nothing, which
        // EditScalar reads back through OpenEditor.
        if (ScalarOf(index) == nullptr) return nullptr;
        // editor_ is a QPointer, so it turns null once the editor is destroyed, and OpenEditor
        // then reports no open edit.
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
        // A problem text leaves the value unchanged and shows a warning. The model argument is
        // unused, because the value is set directly.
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
        TOMEDataInst* instance = TObjectTree::DataInstanceOf(index);
        TOMEValue* value = instance != nullptr ? instance->Value : nullptr;
        return value != nullptr && value->IsScalar() && value->HasData() ? value : nullptr;
    }

    TObjectTree& tree_;
    mutable QPointer<QWidget> editor_;
};

TObjectTree::TObjectTree(TOMEManager& manager, QWidget* parent)
    : QTreeView(parent), manager_(manager), model_(new TObjectTreeModel(manager, this)) {
    setModel(model_);
    setHeaderHidden(true);
    // Rows are laid out without asking each node for its size: a large
    // project's tree is then laid out without making every node's text.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No user gesture opens an editor; EditScalar calls edit() itself.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setItemDelegate(new ScalarEditDelegate(*this));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kBackground);
    setPalette(colours);
    connect(model_, &TObjectTreeModel::ExpandRequested, this, [this](const QModelIndex& node) { expand(node); });
    connect(model_, &TObjectTreeModel::TextsChanged, viewport(), [this] { viewport()->update(); });
}

void TObjectTree::SetRootObject(TOMEDObject* object) {
    model_->SetRootObject(object);
    Rebuild();
}

void TObjectTree::SetAcceptsValueDrops(bool accept) {
    acceptsDrops_ = accept;
    // Both the view and its viewport take the flag, since drag events reach the viewport.
    setAcceptDrops(accept);
    viewport()->setAcceptDrops(accept);
    setDragDropMode(accept ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
}

void TObjectTree::Rebuild() {
    // Positions are read before the model rebuild invalidates the current indexes. The top row is
    // the one at the viewport's top left corner.
    const int selected = model_->DepthFirstPosition(currentIndex());
    const int top = model_->DepthFirstPosition(indexAt(QPoint(0, 0)));
    setUpdatesEnabled(false);
    model_->Rebuild();
    expandAll();
    // A position the rebuilt tree no longer has gives an invalid index, and that restore step is
    // skipped.
    if (const QModelIndex node = model_->AtDepthFirstPosition(selected); node.isValid()) setCurrentIndex(node);
    if (const QModelIndex node = model_->AtDepthFirstPosition(top); node.isValid())
        scrollTo(node, QAbstractItemView::PositionAtTop);
    setUpdatesEnabled(true);
}

void TObjectTree::Apply(int kind, const ChangeNotice* note) {
    if (kind == kind::Refresh) {
        // A Refresh that arrives while the run clock is not stopped is dropped. Other kinds reach
        // the model at any time.
        if (!manager_.GetRunClock().IsStopped()) return;
        Rebuild();
        return;
    }
    model_->Apply(kind, note);
}

// --- Hints, dragging, dropping and editing ---------------------------------------

bool TObjectTree::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex node = indexAt(help->pos());
    std::string hint;
    // Only a hover over the node's own rectangle gives a hint; empty space on its row hides any
    // shown hint.
    if (node.isValid() && visualRect(node).contains(help->pos())) {
        switch (KindOf(node)) {
        case NodeKind::Class: hint = ClassHint(*ClassOf(node)); break;
        case NodeKind::Object: hint = ObjectHint(*ObjectOf(node)); break;
        case NodeKind::DataInstance: hint = DataInstanceHint(*DataInstanceOf(node)); break;
        case NodeKind::SavedValue: hint = SavedValueHint(*SavedValueOf(node)); break;
        case NodeKind::ChildObject: hint = ChildObjectHint(*ObjectOf(node)); break;
        // LinkHint wants to know whether the node hangs under the source, which is the opposite of
        // incoming.
        case NodeKind::Link: hint = LinkHint(*LinkOf(node), !LinkNodeIsIncoming(node, *LinkOf(node))); break;
        case NodeKind::Section: break;
        }
    }
    if (hint.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromStdString(hint), viewport(), visualRect(node));
    return true;
}

void TObjectTree::startDrag(Qt::DropActions) {
    const TOMEValue* value = ValueOf(currentIndex());
    // Only the current node's value is dragged, and not when its IndexOf is negative.
    if (value == nullptr || value->IndexOf() < 0) return;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the released mime data.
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
    // Entering accepts any value drag that belongs to an instance. The target is checked in
    // dragMoveEvent.
    if (acceptsDrops_ && DraggedInstance(event->mimeData(), manager_) != nullptr) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TObjectTree::dragMoveEvent(QDragMoveEvent* event) {
    TOMEDataInst* source = acceptsDrops_ ? DraggedInstance(event->mimeData(), manager_) : nullptr;
    TOMEDataInst* target = DataInstanceOf(indexAt(event->position().toPoint()));
    if (source != nullptr && CanLink(source, target, manager_)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TObjectTree::dropEvent(QDropEvent* event) {
    TOMEDataInst* source = acceptsDrops_ ? DraggedInstance(event->mimeData(), manager_) : nullptr;
    // The pair is checked again at the drop position before ValueDropped is emitted.
    TOMEDataInst* target = DataInstanceOf(indexAt(event->position().toPoint()));
    if (source == nullptr || !CanLink(source, target, manager_)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    emit ValueDropped(source, target);
}

bool TObjectTree::EditScalar(const QModelIndex& node) {
    // This is the delegate's ScalarOf test, so false here means no editor would open.
    const TOMEValue* value = DataInstanceOf(node) != nullptr ? ValueOf(node) : nullptr;
    if (value == nullptr || !value->IsScalar() || !value->HasData()) return false;
    setCurrentIndex(node);
    QAbstractItemView::edit(node);
    return static_cast<ScalarEditDelegate*>(itemDelegate())->OpenEditor() != nullptr;
}

void TObjectTree::CommitOpenEdit() {
    QWidget* editor = static_cast<ScalarEditDelegate*>(itemDelegate())->OpenEditor();
    if (editor == nullptr) return;
    // commitData makes the delegate's setModelData store the text before the editor closes.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace dorirav
