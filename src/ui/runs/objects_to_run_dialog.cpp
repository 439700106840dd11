/*
 * Builds, at construction, a check tree from the global object's children downwards, one node per
 * object. Each node is checked unless the manager's not-to-run list excludes its object, and it
 * carries the object's pointer under Qt::UserRole. On OK, accept rebuilds that list from scratch
 * out of the unchecked nodes and marks the project modified; Cancel leaves the list as it was.
 */
#include "ui/runs/objects_to_run_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "project/manager.h"

namespace dorirav {

namespace {

TOMEDObject* ObjectOf(const QTreeWidgetItem* node) {
    // Reverses the pointer-to-quintptr store done in Build. It is meaningful only on object nodes,
    // since the root carries no data.
    return reinterpret_cast<TOMEDObject*>(node->data(0, Qt::UserRole).value<quintptr>());
}

}  // namespace

TfrmObjectRunSelectDlg::TfrmObjectRunSelectDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager), ObTree(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("Select Objects To Run"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("Note: Objects that are selected by checking their checkbox will be run "
                                           "when the system is run.  Objects that are not checked will be disabled."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    ObTree->setHeaderHidden(true);
    layout->addWidget(ObTree, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 480);
    Build();
}

void TfrmObjectRunSelectDlg::Build() {
    ObTree->clear();
    // clear() deletes the previous items before the root is added again.
    auto* root = new QTreeWidgetItem(ObTree, {QStringLiteral("Available Domain Objects")});
    // The root shows a box that never changes.
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The root is not user-checkable, so its unchecked box cannot be toggled, and both accept and
    // NodeOf skip it by its missing parent.
    root->setCheckState(0, Qt::Unchecked);
    const TObjectsNotToRunClass& notToRun = manager_.GetObjectsNotToRun();
    // A generic lambda cannot call itself by name, so it is handed itself as `self`. The recursion
    // follows Children, giving every descendant of the global object a node.
    const auto addChildren = [&](auto& self, QTreeWidgetItem* parentNode, const TOMEDObject& parent) -> void {
        for (TOMEDObject* object : parent.Children) {
            auto* node = new QTreeWidgetItem(parentNode, {QString::fromStdString(object->ObjectName())});
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            node->setCheckState(0, notToRun.IsExcluded(object) ? Qt::Unchecked : Qt::Checked);
            node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
            self(self, node, *object);
        }
    };
    // Without a global object the tree holds only the root.
    if (const TOMEDObject* global = manager_.GetGlobalObject()) addChildren(addChildren, root, *global);
    ObTree->expandAll();
}

QTreeWidgetItem* TfrmObjectRunSelectDlg::NodeOf(const TOMEDObject* object) const {
    for (QTreeWidgetItemIterator it(ObTree); *it != nullptr; ++it)
        if ((*it)->parent() != nullptr && ObjectOf(*it) == object) return *it;
    return nullptr;
}

void TfrmObjectRunSelectDlg::accept() {
    TObjectsNotToRunClass& notToRun = manager_.GetObjectsNotToRun();
    // The list is cleared first, so objects that were checked again leave it; afterwards it holds
    // exactly the unchecked objects.
    notToRun.ClearAll();
    for (QTreeWidgetItemIterator it(ObTree); *it != nullptr; ++it)
        if ((*it)->parent() != nullptr && (*it)->checkState(0) == Qt::Unchecked) notToRun.Exclude(ObjectOf(*it));
    // The project is marked modified on every OK, even when no box changed.
    manager_.SetModified();
    QDialog::accept();
}

}  // namespace dorirav
