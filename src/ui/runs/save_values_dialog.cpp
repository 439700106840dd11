/*
 * Edits which data templates and data instances a run saves, and when. Build fills a check tree
 * with two roots from the project's classes and objects. LoadConfiguration checks the nodes of the
 * project's current save entries, and each leaf check reaches Follow through itemChanged; Follow
 * builds a working TOMESaveValue and appends a matching list line. working_ and the list are kept
 * in the same order, so a list row indexes working_ directly. The radio group sets the save time
 * of the selected rows, and accept replaces the project's configuration with the working entries.
 */
#include "ui/runs/save_values_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/items.h"
#include "project/manager.h"

namespace dorirav {

namespace {

using NodeKind = TfrmSaveRunValuesDlg::NodeKind;

// Each tree node stores its NodeKind and the model object it shows under these two roles of column
// 0.
constexpr int kKindRole = Qt::UserRole;
constexpr int kItemRole = Qt::UserRole + 1;

NodeKind KindOf(const QTreeWidgetItem* node) { return static_cast<NodeKind>(node->data(0, kKindRole).toInt()); }

TOMEAbstractObject* ItemOf(const QTreeWidgetItem* node) {
    // The pointer is kept as an integer in the node's data; the node only refers to the object and
    // never deletes it.
    return reinterpret_cast<TOMEAbstractObject*>(node->data(0, kItemRole).value<quintptr>());
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& caption, NodeKind kind,
                         TOMEAbstractObject* item) {
    // Top-level nodes hang from the tree, all others from their parent node; callers pass one or
    // the other.
    auto* node = parent != nullptr ? new QTreeWidgetItem(parent, {caption}) : new QTreeWidgetItem(tree, {caption});
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Nodes start unchecked; LoadConfiguration later checks those of existing entries.
    node->setCheckState(0, Qt::Unchecked);
    node->setData(0, kKindRole, static_cast<int>(kind));
    node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    return node;
}

// A class or object node counts as checked as soon as any one of its children is; no partial state
// is used.
bool AnyChildChecked(const QTreeWidgetItem* parent) {
    for (int child = 0; child < parent->childCount(); ++child)
        if (parent->child(child)->checkState(0) == Qt::Checked) return true;
    return false;
}

// The list line is the entry's own name, which ChooseSaveWhen refreshes after a save time changes.
QString LineOf(const TOMESaveValue& entry) { return QString::fromStdString(entry.MakeSaveValueName()); }

}  // namespace

TfrmSaveRunValuesDlg::TfrmSaveRunValuesDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setWindowTitle(QStringLiteral("Values To Save During Run"));
    auto* layout = new QGridLayout(this);

    SaveWhenRG = new QGroupBox(QStringLiteral("Save When"), this);
    auto* whenLayout = new QHBoxLayout(SaveWhenRG);
    saveWhenButtons_ = new QButtonGroup(this);
    int index = 0;
    // Buttons get ids 0 to 3 in this order; the id is the value passed to SetSaveWhen, so this
    // order fixes what each button means.
    for (const char* caption : {"Save before start", "Save after finish", "Save each time step", "Make a temporal"}) {
        auto* button = new QRadioButton(QString::fromLatin1(caption), SaveWhenRG);
        saveWhenButtons_->addButton(button, index++);
        whenLayout->addWidget(button);
    }
    // idClicked fires only on clicks, not on ShowSaveWhen's setChecked, so showing a time never
    // rewrites entries.
    connect(saveWhenButtons_, &QButtonGroup::idClicked, this, &TfrmSaveRunValuesDlg::ChooseSaveWhen);
    layout->addWidget(SaveWhenRG, 0, 0, 1, 2);

    auto* available = new QGroupBox(QStringLiteral("Available Items To Save"), this);
    TreeAvailableValues = new QTreeWidget(available);
    TreeAvailableValues->setHeaderHidden(true);
    (new QVBoxLayout(available))->addWidget(TreeAvailableValues);
    layout->addWidget(available, 1, 0);

    auto* chosen = new QGroupBox(QStringLiteral("Selected Items To Save"), this);
    auto* chosenLayout = new QVBoxLayout(chosen);
    ListBoxSelectedValues = new QListWidget(chosen);
    // Extended selection lets one save time change, removal or locate cover several entries.
    ListBoxSelectedValues->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chosenLayout->addWidget(ListBoxSelectedValues);
    auto* listButtons = new QHBoxLayout;
    removeButton_ = new QPushButton(QStringLiteral("&Remove"), chosen);
    locateButton_ = new QPushButton(QStringLiteral("&Locate"), chosen);
    listButtons->addWidget(removeButton_);
    listButtons->addWidget(locateButton_);
    listButtons->addStretch(1);
    chosenLayout->addLayout(listButtons);
    layout->addWidget(chosen, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);

    connect(TreeAvailableValues, &QTreeWidget::itemChanged, this, &TfrmSaveRunValuesDlg::NodeChanged);
    connect(ListBoxSelectedValues, &QListWidget::itemSelectionChanged, this,
            &TfrmSaveRunValuesDlg::ListSelectionChanged);
    connect(removeButton_, &QPushButton::clicked, this, &TfrmSaveRunValuesDlg::RemoveSelected);
    connect(locateButton_, &QPushButton::clicked, this, &TfrmSaveRunValuesDlg::LocateSelected);
    resize(820, 480);

    // Build must come first, since LoadConfiguration looks entries up among the finished tree's
    // nodes.
    Build();
    LoadConfiguration();
}

TfrmSaveRunValuesDlg::~TfrmSaveRunValuesDlg() = default;

// Build adds the templates root first and the instances root second, so they are always top-level
// items 0 and 1.
QTreeWidgetItem* TfrmSaveRunValuesDlg::TemplatesRoot() const { return TreeAvailableValues->topLevelItem(0); }
QTreeWidgetItem* TfrmSaveRunValuesDlg::InstancesRoot() const { return TreeAvailableValues->topLevelItem(1); }

void TfrmSaveRunValuesDlg::Build() {
    // Blocks NodeChanged while nodes are added, since checking a node already in the tree emits
    // itemChanged.
    handling_ = true;
    TreeAvailableValues->clear();
    const TOMEFileAccessClass& project = manager_.GetFileAccess();
    QTreeWidgetItem* templates =
        AddNode(nullptr, TreeAvailableValues, QStringLiteral("General data templates"), NodeKind::TemplatesRoot, nullptr);
    for (TOMEClass* someClass : project.Classes) {
        QTreeWidgetItem* classNode =
            AddNode(templates, nullptr, QString::fromStdString(someClass->ClassName()), NodeKind::Class, someClass);
        for (TOMEDataTemp* dataTemplate : someClass->DataTemplates)
            AddNode(classNode, nullptr, QString::fromStdString(dataTemplate->TemplateText()), NodeKind::Template,
                    dataTemplate);
    }
    QTreeWidgetItem* instances = AddNode(nullptr, TreeAvailableValues, QStringLiteral("Specific data instances"),
                                         NodeKind::InstancesRoot, nullptr);
    for (TOMEDObject* object : project.DObjects) {
        // An object without a class shows an empty class name; likewise an instance without a
        // template shows empty text.
        const std::string className = object->Class != nullptr ? object->Class->ClassName() : std::string();
        QTreeWidgetItem* objectNode = AddNode(
            instances, nullptr, QString::fromStdString(object->ObjectName() + ", Class " + className), NodeKind::Object,
            object);
        for (TOMEDataInst* instance : object->DataInstances) {
            const std::string text = instance->DataTemplate != nullptr ? instance->DataTemplate->TemplateText() : "";
            AddNode(objectNode, nullptr, QString::fromStdString(text), NodeKind::Instance, instance);
        }
    }
    handling_ = false;
}

void TfrmSaveRunValuesDlg::LoadConfiguration() {
    ListBoxSelectedValues->clear();
    working_.clear();
    // The group stays disabled until a list row is selected; UpdateButtons decides this later.
    SaveWhenRG->setEnabled(false);
    for (const TOMESaveValue* entry : manager_.GetFileAccess().SaveValues) {
        QTreeWidgetItem* node = NodeOf(*entry);
        // Entries whose template or instance has no node are not taken into the working list, so
        // OK leaves them out of the project.
        if (node == nullptr) continue;
        // Shown first so that Follow, triggered by the check below, gives the new working entry
        // this entry's save time.
        ShowSaveWhen(entry->SaveWhen);
        // Fires NodeChanged, which adds the working entry and list line and checks the parents; a
        // second entry for a node already checked changes nothing and is dropped.
        node->setCheckState(0, Qt::Checked);
        TreeAvailableValues->setCurrentItem(node);
    }
    TreeAvailableValues->expandAll();
    TreeAvailableValues->scrollToTop();
    // Leaves nothing current or selected in the tree after loading.
    TreeAvailableValues->setCurrentItem(nullptr);
    TreeAvailableValues->clearSelection();
    // With nothing selected in the list, this shows no save time and disables Remove, Locate and
    // the group.
    ListSelectionChanged();
}

QTreeWidgetItem* TfrmSaveRunValuesDlg::NodeOf(const TOMESaveValue& entry) const {
    // Instance entries are looked for under the instances root by their object, template entries
    // under the templates root by their class.
    const bool instance = entry.SaveType == SVT_DATAINST;
    const TOMEAbstractObject* leaf = instance ? static_cast<const TOMEAbstractObject*>(entry.DataInst)
                                              : static_cast<const TOMEAbstractObject*>(entry.DataTemp);
    if (leaf == nullptr) return nullptr;
    // The owner is only compared with node pointers, so an owner absent from the tree finds no
    // node.
    const TOMEAbstractObject* owner = instance ? static_cast<const TOMEAbstractObject*>(entry.DataInst->Object)
                                               : static_cast<const TOMEAbstractObject*>(entry.DataTemp->Class);
    const QTreeWidgetItem* root = instance ? InstancesRoot() : TemplatesRoot();
    for (int index = 0; index < root->childCount(); ++index) {
        QTreeWidgetItem* parent = root->child(index);
        if (ItemOf(parent) != owner) continue;
        for (int child = 0; child < parent->childCount(); ++child)
            if (ItemOf(parent->child(child)) == leaf) return parent->child(child);
    }
    return nullptr;
}

int TfrmSaveRunValuesDlg::WorkingIndexOf(const QTreeWidgetItem* leaf) const {
    // Matches by kind and object pointer; the index found is also the entry's list row, and -1
    // means no entry.
    const bool instance = KindOf(leaf) == NodeKind::Instance;
    const TOMEAbstractObject* item = ItemOf(leaf);
    for (std::size_t index = 0; index < working_.size(); ++index) {
        const TOMESaveValue& entry = *working_[index];
        if (instance ? entry.SaveType == SVT_DATAINST && entry.DataInst == item
                     : entry.SaveType == SVT_DATATEMP && entry.DataTemp == item)
            return static_cast<int>(index);
    }
    return -1;
}

// --- Checking ---------------------------------------------------------------------

void TfrmSaveRunValuesDlg::Follow(QTreeWidgetItem* leaf) {
    // Idempotent: a checked leaf that already has an entry, or an unchecked one without, changes
    // nothing.
    const int existing = WorkingIndexOf(leaf);
    const bool checked = leaf->checkState(0) == Qt::Checked;
    if (checked && existing < 0) {
        auto entry = std::make_unique<TOMESaveValue>();
        if (KindOf(leaf) == NodeKind::Instance)
            entry->SetDataInst(static_cast<TOMEDataInst*>(ItemOf(leaf)));
        else
            entry->SetDataTemp(static_cast<TOMEDataTemp*>(ItemOf(leaf)));
        // A new entry takes the time the radio group shows, i.e. that of the selected rows; with
        // none shown it gets savewhen::MakeTemporal.
        const int shown = ShownSaveWhen();
        entry->SetSaveWhen(shown >= 0 ? shown : savewhen::MakeTemporal);
        ListBoxSelectedValues->addItem(LineOf(*entry));
        working_.push_back(std::move(entry));
    } else if (!checked && existing >= 0) {
        working_.erase(working_.begin() + existing);
        // takeItem hands the line over, so it is deleted here; the same index leaves both lists,
        // keeping rows aligned.
        delete ListBoxSelectedValues->takeItem(existing);
    }
}

void TfrmSaveRunValuesDlg::CheckFromChildren(QTreeWidgetItem* parent) {
    // Example: unchecking the last checked template of a class unchecks the class node too.
    if (parent != nullptr) parent->setCheckState(0, AnyChildChecked(parent) ? Qt::Checked : Qt::Unchecked);
}

void TfrmSaveRunValuesDlg::NodeChanged(QTreeWidgetItem* node) {
    // Reentrant calls come from the setCheckState calls below and are ignored.
    if (handling_) return;
    // The check marks set here on other nodes are not handled again.
    handling_ = true;
    const Qt::CheckState state = node->checkState(0);
    switch (KindOf(node)) {
    case NodeKind::TemplatesRoot:
    case NodeKind::InstancesRoot:
        // A root check is copied to every class or object and every leaf below it, each leaf
        // followed; the root itself keeps the state the user gave it.
        for (int index = 0; index < node->childCount(); ++index) {
            QTreeWidgetItem* parent = node->child(index);
            parent->setCheckState(0, state);
            for (int child = 0; child < parent->childCount(); ++child) {
                parent->child(child)->setCheckState(0, state);
                Follow(parent->child(child));
            }
        }
        break;
    case NodeKind::Class:
    case NodeKind::Object:
        for (int child = 0; child < node->childCount(); ++child) {
            node->child(child)->setCheckState(0, state);
            Follow(node->child(child));
        }
        // The parent here is the root, which then shows whether any class or object under it is
        // checked.
        CheckFromChildren(node->parent());
        break;
    case NodeKind::Template:
    case NodeKind::Instance:
        Follow(node);
        CheckFromChildren(node->parent());
        // The grandparent is the root, updated after the class or object node so that it sees that
        // node's new state.
        CheckFromChildren(node->parent()->parent());
        break;
    }
    handling_ = false;
    UpdateButtons();
}

// --- The list of chosen entries -------------------------------------------------

int TfrmSaveRunValuesDlg::ShownSaveWhen() const { return saveWhenButtons_->checkedId(); }

void TfrmSaveRunValuesDlg::ShowSaveWhen(int saveWhen) {
    // An exclusive group cannot show none; it stops being one meanwhile.
    saveWhenButtons_->setExclusive(false);
    // Each button is checked only if its id equals saveWhen, so -1 leaves every button unchecked.
    for (QAbstractButton* button : saveWhenButtons_->buttons())
        button->setChecked(saveWhenButtons_->id(button) == saveWhen);
    saveWhenButtons_->setExclusive(true);
}

void TfrmSaveRunValuesDlg::ListSelectionChanged() {
    UpdateButtons();
    // shared ends as the save time all selected rows have, or -1 if they differ. Example: rows at
    // 2, 2, 0 give 2, then 2, then -1, and the loop stops.
    int shared = -1;
    bool first = true;
    for (int row = 0; row < ListBoxSelectedValues->count(); ++row) {
        if (!ListBoxSelectedValues->item(row)->isSelected()) continue;
        const int when = working_[static_cast<std::size_t>(row)]->SaveWhen;
        shared = first || shared == when ? when : -1;
        if (!first && shared == -1) break;
        first = false;
    }
    // No selected row shows no time.
    ShowSaveWhen(first ? -1 : shared);
}

void TfrmSaveRunValuesDlg::UpdateButtons() {
    const bool selected = !ListBoxSelectedValues->selectedItems().isEmpty();
    // Remove, Locate and the save time group all need at least one selected row.
    for (QWidget* control : {static_cast<QWidget*>(removeButton_), static_cast<QWidget*>(locateButton_),
                             static_cast<QWidget*>(SaveWhenRG)})
        control->setEnabled(selected);
}

void TfrmSaveRunValuesDlg::ChooseSaveWhen(int saveWhen) {
    // Only selected rows change; ShowSaveWhen then keeps the group showing the chosen time.
    for (int row = 0; row < ListBoxSelectedValues->count(); ++row) {
        QListWidgetItem* line = ListBoxSelectedValues->item(row);
        if (!line->isSelected()) continue;
        TOMESaveValue& entry = *working_[static_cast<std::size_t>(row)];
        entry.SetSaveWhen(saveWhen);
        line->setText(LineOf(entry));
    }
    ShowSaveWhen(saveWhen);
}

void TfrmSaveRunValuesDlg::RemoveSelected() {
    // Walks backwards so erasing a row does not shift the rows still to be visited.
    for (int row = ListBoxSelectedValues->count() - 1; row >= 0; --row) {
        if (!ListBoxSelectedValues->item(row)->isSelected()) continue;
        QTreeWidgetItem* node = NodeOf(*working_[static_cast<std::size_t>(row)]);
        if (node == nullptr) continue;
        working_.erase(working_.begin() + row);
        delete ListBoxSelectedValues->takeItem(row);
        // Unchecked only after the row is gone, so the NodeChanged this fires finds no entry in
        // Follow and only updates the parent checks.
        node->setCheckState(0, Qt::Unchecked);
    }
    UpdateButtons();
}

void TfrmSaveRunValuesDlg::LocateSelected() {
    // With several rows selected, the last one that has a node ends as the tree's current item.
    for (int row = 0; row < ListBoxSelectedValues->count(); ++row) {
        if (!ListBoxSelectedValues->item(row)->isSelected()) continue;
        if (QTreeWidgetItem* node = NodeOf(*working_[static_cast<std::size_t>(row)])) {
            TreeAvailableValues->scrollToItem(node);
            TreeAvailableValues->setFocus();
            TreeAvailableValues->setCurrentItem(node);
        }
    }
}

// Cancel does not come here, so the project's entries change only on OK.
void TfrmSaveRunValuesDlg::accept() {
    // The project's entries are cleared and replaced by the working ones in list order; each entry
    // AddSaveValue accepts is released from working_, and any it refuses is deleted by clear.
    manager_.ClearSaveValues();
    for (std::unique_ptr<TOMESaveValue>& entry : working_)
        if (manager_.AddSaveValue(entry.get())) entry.release();
    working_.clear();
    QDialog::accept();
}

}  // namespace dorirav
