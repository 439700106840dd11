/*
 * Lets the user link data instances of two objects and edit or delete the links between them. The
 * source object comes from a combo box, and the destination combo box is refilled from the
 * source's siblings, children or parent, depending on the relationship button. The source list
 * shows the source's instances that produce output, and the destination list shows the
 * destination's instances that accept input. Dropping a source entry on a destination entry calls
 * Establish, which makes the link through MakeLink. Each list and combo box entry carries a raw
 * pointer to its model item. The preparing_ flag stops the signal handlers while boxes are being
 * filled, so each change runs SourceChanged, DestinationChanged and then RefreshLists only once.
 */
#include "ui/system/links_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragMoveEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/items.h"
#include "project/manager.h"
#include "ui/structure/value_drag.h"
#include "ui/system/link_edit_dialog.h"

namespace dorirav {

namespace {

// Turns an entry's data back into the pointer DataOf stored. Nothing checks the type, so the
// caller must ask for the type that was stored.
template <class Item>
Item* PointerOf(const QVariant& data) {
    return reinterpret_cast<Item*>(data.value<quintptr>());
}

// Stores the pointer as an integer, so any item pointer fits in a QVariant without registering
// pointer types.
template <class Item>
QVariant DataOf(Item* item) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(item));
}

// Gives empty text when the instance or its template is null, so entries for half-built instances
// still show.
QString TemplateTextOf(const TOMEDataInst* instance) {
    return instance != nullptr && instance->DataTemplate != nullptr
               ? QString::fromStdString(instance->DataTemplate->TemplateText())
               : QString();
}

// Joins the source and destination template texts with an arrow and adds the percentage. For
// example, a percentage of 25 ends the text with " (25%)".
QString LinkEntryText(const TOMEDataLink& link) {
    return TemplateTextOf(link.Source) + QStringLiteral(" -> ") + TemplateTextOf(link.Destination) +
           QStringLiteral(" (%1%)").arg(link.Percentage);
}

// Selects the entry whose data equals item. When nothing matches, including a null item, it falls
// back to the first entry.
void SelectData(QComboBox& box, const void* item) {
    const int index = box.findData(DataOf(const_cast<void*>(item)));
    box.setCurrentIndex(index >= 0 ? index : 0);
}

void AddObjectEntry(QComboBox& box, TOMEDObject* object) {
    box.addItem(QString::fromStdString(object->ObjectName()), DataOf(object));
}

// Finds the entry holding item by a linear scan. A null item returns null at once, so a null
// preset never selects anything.
QListWidgetItem* FindEntry(const QListWidget& list, const void* item) {
    if (item == nullptr) return nullptr;
    for (int row = 0; row < list.count(); ++row)
        if (PointerOf<void>(list.item(row)->data(Qt::UserRole)) == item) return list.item(row);
    return nullptr;
}

}  // namespace

// --- The list that takes dragged instances ---------------------------------------------

TLinkTargetList::TLinkTargetList(QListWidget& source, QWidget* parent) : QListWidget(parent), source_(source) {
    // The drop indicator is hidden because a drop lands on an item, not between rows.
    setAcceptDrops(true);
    setDropIndicatorShown(false);
}

// Returns a target only for drags from the paired source list, only over an item, and only when
// accepts is set and agrees. A missing accepts refuses every drop.
QListWidgetItem* TLinkTargetList::TargetOf(QDropEvent& event) const {
    if (event.source() != &source_) return nullptr;
    QListWidgetItem* target = itemAt(event.position().toPoint());
    return target != nullptr && accepts && accepts(target) ? target : nullptr;
}

// Any drag from the source list is let in here, even away from an item, so that dragMoveEvent can
// judge each position.
void TLinkTargetList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == &source_)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Checks again at every position, so the cursor shows a refusal over items the link rules reject.
void TLinkTargetList::dragMoveEvent(QDragMoveEvent* event) {
    if (TargetOf(*event) != nullptr)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TLinkTargetList::dropEvent(QDropEvent* event) {
    QListWidgetItem* target = TargetOf(*event);
    if (target == nullptr) {
        event->ignore();
        return;
    }
    // Reports a copy, so the dragged entry stays in the source list.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Runs only after the drop was accepted and only when a handler is set.
    if (dropped) dropped(target);
}

// --- The dialog --------------------------------------------------------------------------

TfrmEditLinksDlg::TfrmEditLinksDlg(TOMEManager& manager, HostServices& host, QWidget* parent)
    : QDialog(parent),
      manager_(manager),
      host_(host),
      sourceBox_(new QComboBox),
      destinationBox_(new QComboBox),
      sourceList_(new QListWidget),
      destinationList_(new TLinkTargetList(*sourceList_)),
      linkList_(new QListWidget),
      sibling_(new QRadioButton(QStringLiteral("Sibling"))),
      child_(new QRadioButton(QStringLiteral("Child"))),
      parent_(new QRadioButton(QStringLiteral("Parent"))),
      choice_(new TPercentageChoice(QString(), 25)),
      comment_(new QPlainTextEdit),
      deleteButton_(new QPushButton(QStringLiteral("&Delete"))),
      editButton_(new QPushButton(QStringLiteral("&Edit"))) {
    setWindowTitle(QStringLiteral("Links (Edit, Add, Delete)"));
    auto* layout = new QVBoxLayout(this);

    auto* establish = new QGroupBox(QStringLiteral("Establish Links"));
    auto* establishLayout = new QVBoxLayout(establish);
    auto* howTo = new QLabel(QStringLiteral("To establish a link relationship click on a \"from\" data instance, drag "
                                            "and release on a \"to\" data instance"));
    howTo->setWordWrap(true);
    establishLayout->addWidget(howTo);
    auto* sides = new QHBoxLayout;
    auto* from = new QGroupBox(QStringLiteral("From"));
    auto* fromLayout = new QVBoxLayout(from);
    fromLayout->addWidget(sourceBox_);
    fromLayout->addWidget(sourceList_);
    fromLayout->addWidget(choice_);
    auto* to = new QGroupBox(QStringLiteral("To"));
    auto* toLayout = new QVBoxLayout(to);
    toLayout->addWidget(destinationBox_);
    toLayout->addWidget(destinationList_);
    auto* relationship = new QHBoxLayout;
    // Uses clicked rather than toggled: setChecked calls in SourceChanged do not emit clicked, so
    // switching buttons in code cannot call SourceChanged again.
    for (QRadioButton* button : {sibling_, child_, parent_}) {
        relationship->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this] {
            if (!preparing_) SourceChanged();
        });
    }
    toLayout->addLayout(relationship);
    sides->addWidget(from);
    sides->addWidget(to);
    establishLayout->addLayout(sides);
    layout->addWidget(establish);

    auto* links = new QGroupBox(QStringLiteral("Links"));
    auto* linksLayout = new QVBoxLayout(links);
    linksLayout->addWidget(new QLabel(QStringLiteral("You can change the % and add comments by editing the highlighted link")));
    linksLayout->addWidget(linkList_);
    auto* linkButtons = new QHBoxLayout;
    linkButtons->addStretch();
    linkButtons->addWidget(deleteButton_);
    linkButtons->addWidget(editButton_);
    linksLayout->addLayout(linkButtons);
    layout->addWidget(links);

    auto* comments = new QGroupBox(QStringLiteral("Comments"));
    (new QVBoxLayout(comments))->addWidget(comment_);
    comment_->setReadOnly(true);
    comment_->setMaximumHeight(70);
    layout->addWidget(comments);

    // There is no OK button, because links are stored as they are made. Close rejects, and Help
    // stays disabled.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Help);
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    sibling_->setChecked(true);
    sourceList_->setDragEnabled(true);
    sourceList_->setDragDropMode(QAbstractItemView::DragOnly);
    // Extended selection lets one Delete remove several links.
    linkList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The filter catches the Delete key on the link list; see eventFilter.
    linkList_->installEventFilter(this);
    // Pressing an entry to start a drag makes it the current item, so the current source entry is
    // the instance being dragged.
    destinationList_->accepts = [this](QListWidgetItem* target) {
        return CanLink(InstanceOf(sourceList_->currentItem()), InstanceOf(target), manager_);
    };
    destinationList_->dropped = [this](QListWidgetItem* target) {
        Establish(InstanceOf(sourceList_->currentItem()), InstanceOf(target));
    };
    // Both combo box handlers do nothing while preparing_ is set, so clearing and refilling a box
    // does not trigger a refresh for every entry.
    connect(sourceBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (!preparing_) SourceChanged();
    });
    connect(destinationBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (!preparing_) DestinationChanged();
    });
    connect(linkList_, &QListWidget::itemSelectionChanged, this, &TfrmEditLinksDlg::UpdateLinkButtons);
    connect(linkList_, &QListWidget::itemDoubleClicked, this, &TfrmEditLinksDlg::EditCurrentLink);
    connect(deleteButton_, &QPushButton::clicked, this, &TfrmEditLinksDlg::DeleteSelectedLinks);
    connect(editButton_, &QPushButton::clicked, this, &TfrmEditLinksDlg::EditCurrentLink);
    resize(620, 560);
}

TOMEDataInst* TfrmEditLinksDlg::InstanceOf(const QListWidgetItem* item) {
    return item != nullptr ? PointerOf<TOMEDataInst>(item->data(Qt::UserRole)) : nullptr;
}

TOMEDataLink* TfrmEditLinksDlg::LinkOf(const QListWidgetItem* item) {
    return item != nullptr ? PointerOf<TOMEDataLink>(item->data(Qt::UserRole)) : nullptr;
}

// Checks Child when the destination's parent is the source, Parent when the source's parent is the
// destination, and Sibling otherwise. It enables all three buttons; SourceChanged then disables
// the ones the source cannot use.
void TfrmEditLinksDlg::ChooseRelationship(TOMEDObject* source, TOMEDObject* destination) {
    QRadioButton* chosen = sibling_;
    if (source != nullptr && destination != nullptr) {
        if (destination->Parent == source)
            chosen = child_;
        else if (source->Parent == destination)
            chosen = parent_;
    }
    chosen->setChecked(true);
    for (QRadioButton* button : {sibling_, child_, parent_}) button->setEnabled(true);
}

void TfrmEditLinksDlg::Prepare(TOMEDObject* source, TOMEDObject* destination, TOMEDataInst* sourceData,
                               TOMEDataLink* link, TOMEDataInst* destinationData) {
    // Keeps the handlers quiet while the source box is filled, then calls SourceChanged once
    // explicitly.
    preparing_ = true;
    // Remembered so that SourceChanged can select this object when it refills the destination box.
    presetDestination_ = destination;
    ChooseRelationship(source, destination);
    sourceBox_->clear();
    // Every object but the global one, which takes part in no link.
    const TOMEDObject* global = manager_.GetGlobalObject();
    for (TOMEDObject* object : manager_.ObjectChoices(true))
        if (object != global) AddObjectEntry(*sourceBox_, object);
    SelectData(*sourceBox_, source);
    SourceChanged();
    preparing_ = false;

    // Runs only after the lists are filled, so the preset link and instances can be found among
    // their entries.
    if (QListWidgetItem* entry = FindEntry(*linkList_, link)) linkList_->setCurrentItem(entry);
    QListWidgetItem* from = FindEntry(*sourceList_, sourceData);
    QListWidgetItem* to = FindEntry(*destinationList_, destinationData);
    if (from != nullptr) sourceList_->setCurrentItem(from);
    if (to != nullptr) destinationList_->setCurrentItem(to);
    // When both preset instances exist in the lists, the link is made at once with the current
    // percentage.
    if (from != nullptr && to != nullptr) {
        Establish(InstanceOf(from), InstanceOf(to));
    } else if (sourceList_->count() == 1 && destinationList_->count() == 1 && linkList_->count() == 0 &&
               source != nullptr && source == source_ && destination != nullptr && destination == destination_) {
        sourceList_->setCurrentRow(0);
        destinationList_->setCurrentRow(0);
        Establish(InstanceOf(sourceList_->item(0)), InstanceOf(destinationList_->item(0)));
    }
}

void TfrmEditLinksDlg::SourceChanged() {
    // Saves and restores the previous flag rather than clearing it. Inside Prepare the flag stays
    // set, and DestinationChanged below still runs exactly once.
    source_ = PointerOf<TOMEDObject>(sourceBox_->currentData());
    const bool filling = std::exchange(preparing_, true);
    destinationBox_->clear();
    TOMEDObject* parent = source_ != nullptr ? source_->Parent : nullptr;
    // A source with no parent, or whose parent is of the global class, cannot use Parent; a
    // checked Parent falls back to Sibling.
    const bool topLevel = parent == nullptr || IsGlobalClass(parent->Class);
    parent_->setEnabled(!topLevel);
    if (topLevel && parent_->isChecked()) sibling_->setChecked(true);
    // Child needs at least one child, and a checked Child falls back to Sibling.
    const bool hasChildren = source_ != nullptr && !source_->Children.Empty();
    child_->setEnabled(hasChildren);
    if (!hasChildren && child_->isChecked()) sibling_->setChecked(true);
    if (source_ != nullptr) {
        // When Sibling is checked but the source has no parent, nothing is added, so the
        // destination box stays empty.
        if (sibling_->isChecked() && parent != nullptr) {
            for (TOMEDObject* sibling : parent->Children)
                if (sibling != source_) AddObjectEntry(*destinationBox_, sibling);
        } else if (child_->isChecked()) {
            for (TOMEDObject* child : source_->Children) AddObjectEntry(*destinationBox_, child);
        } else if (parent_->isChecked()) {
            // The parent is non-null here, because a top-level source had Parent unchecked above.
            AddObjectEntry(*destinationBox_, parent);
        }
    }
    // Selects the preset destination if the new entries contain it, otherwise the first entry.
    SelectData(*destinationBox_, presetDestination_);
    preparing_ = filling;
    DestinationChanged();
}

void TfrmEditLinksDlg::DestinationChanged() {
    destination_ = PointerOf<TOMEDObject>(destinationBox_->currentData());
    RefreshLists();
}

// Rebuilds all three lists from source_ and destination_. Instances without a template are
// skipped, and a null object leaves its list empty.
void TfrmEditLinksDlg::RefreshLists() {
    sourceList_->clear();
    destinationList_->clear();
    linkList_->clear();
    // The member pointer picks the test: ProducesOutput for the "from" side and AcceptsInput for
    // the "to" side.
    const auto fill = [](QListWidget& list, const TOMEDObject* object, bool (TOMEDataTemp::*fits)() const) {
        if (object == nullptr) return;
        for (TOMEDataInst* instance : object->DataInstances)
            if (instance->DataTemplate != nullptr && (instance->DataTemplate->*fits)()) {
                auto* entry = new QListWidgetItem(TemplateTextOf(instance), &list);
                entry->setData(Qt::UserRole, DataOf(instance));
            }
    };
    fill(*sourceList_, source_, &TOMEDataTemp::ProducesOutput);
    fill(*destinationList_, destination_, &TOMEDataTemp::AcceptsInput);
    if (source_ != nullptr && destination_ != nullptr) {
        const std::vector<TOMEDataLink*> links = manager_.GetLinksBetween(source_, destination_);
        // Links are added in the reverse of the order GetLinksBetween returns them.
        for (auto link = links.rbegin(); link != links.rend(); ++link) AddLinkEntry(**link);
    }
    UpdateLinkButtons();
}

void TfrmEditLinksDlg::AddLinkEntry(TOMEDataLink& link) {
    auto* entry = new QListWidgetItem(LinkEntryText(link), linkList_);
    entry->setData(Qt::UserRole, DataOf(&link));
}

// Delete needs any selection, while Edit needs exactly one. The comment box shows the comment of a
// single selected link, and is empty otherwise.
void TfrmEditLinksDlg::UpdateLinkButtons() {
    const QList<QListWidgetItem*> selected = linkList_->selectedItems();
    deleteButton_->setEnabled(!selected.isEmpty());
    editButton_->setEnabled(selected.size() == 1);
    const TOMEDataLink* link = selected.size() == 1 ? LinkOf(selected.constFirst()) : nullptr;
    comment_->setPlainText(link != nullptr ? QString::fromStdString(link->Comment) : QString());
}

bool TfrmEditLinksDlg::Establish(TOMEDataInst* sourceData, TOMEDataInst* destinationData) {
    // The percentage is checked before the instances, so an invalid percentage is reported even
    // for a drop with no instance.
    const std::optional<int> percentage = choice_->Percentage();
    if (!percentage) {
        host_.ShowMessage(MessageKind::Error, "Invalid percentage!");
        return false;
    }
    if (sourceData == nullptr || destinationData == nullptr) {
        host_.ShowMessage(MessageKind::Error, "This link is not valid!");
        return false;
    }
    TOMEDataLink* link = MakeLink(manager_, host_, *sourceData, *destinationData, *percentage);
    // A new link goes to the end of the list. When MakeLink returns null, the list is left as it
    // was.
    if (link != nullptr) AddLinkEntry(*link);
    UpdateLinkButtons();
    return link != nullptr;
}

void TfrmEditLinksDlg::DeleteSelectedLinks() {
    if (linkList_->selectedItems().isEmpty()) return;
    if (host_.ShowMessage(MessageKind::Confirmation, "Are you sure you want to delete the selected links?",
                          MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // Walks rows from last to first (count - 1 down to 0), so deleting an entry never shifts the
    // rows still to be visited.
    for (int row = linkList_->count(); row-- > 0;) {
        QListWidgetItem* entry = linkList_->item(row);
        if (!entry->isSelected()) continue;
        // The link pointer is read before its entry is deleted.
        TOMEDataLink* link = LinkOf(entry);
        delete entry;
        manager_.DeleteDataLink(link);
    }
    UpdateLinkButtons();
}

void TfrmEditLinksDlg::EditCurrentLink() {
    // Acts on the current item, not the selection, so it also works from a double-click.
    QListWidgetItem* entry = linkList_->currentItem();
    TOMEDataLink* link = LinkOf(entry);
    if (link == nullptr) return;
    TfrmEditLinkDlg dialog(host_, this);
    dialog.Preset(*link);
    // On Cancel nothing changes. On acceptance the link takes the new percentage and comment, and
    // its entry text is rebuilt to match.
    if (dialog.exec() != QDialog::Accepted) return;
    link->SetPercentage(dialog.Percentage());
    link->SetComment(dialog.Comment().toStdString());
    entry->setText(LinkEntryText(*link));
    UpdateLinkButtons();
}

// Delete on the link list deletes the selected links and is consumed there. Every other event goes
// to QDialog.
bool TfrmEditLinksDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == linkList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedLinks();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace dorirav
