/*
 * Builds one wizard list page and keeps its widgets in step with the Behaviour callbacks, which
 * own the pending items. The list's last row is the new-entry row, and list row i above it matches
 * pending item i, because Add inserts just above that row and Remove drops the item and the row at
 * the same index. Choosing a row runs ApplySelection, which fills and enables the name box and
 * data type buttons. UpdateButtons then sets Add and Remove from the selection and canAdd.
 */
#include "ui/structure/class_wizard_list_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/host_services.h"
#include "model/items_class.h"

namespace dorirav {

TClassWizardListPage::TClassWizardListPage(const QStringList& texts, Behaviour behaviour, HostServices& host,
                                           QWidget* parent)
    : QWidget(parent), behaviour_(std::move(behaviour)), host_(host) {
    auto* layout = new QVBoxLayout(this);
    for (const QString& text : texts) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    list_ = new QListWidget(this);
    list_->addItem(behaviour_.newEntryText);
    layout->addWidget(list_);

    auto* form = new QGridLayout;
    nameBox_ = new QLineEdit(this);
    addButton_ = new QPushButton(tr("&Add"), this);
    removeButton_ = new QPushButton(behaviour_.withDataType ? tr("Remove") : tr("&Remove"), this);
    form->addWidget(new QLabel(tr("Name"), this), 0, 0);
    form->addWidget(nameBox_, 0, 1);
    form->addWidget(addButton_, 0, 2);
    form->addWidget(removeButton_, 1, 2);
    layout->addLayout(form);

    if (behaviour_.withDataType) {
        auto* box = new QGroupBox(tr("Data Type"), this);
        auto* boxLayout = new QGridLayout(box);
        dataTypes_ = new QButtonGroup(box);
        // One radio button per data type from Input to Local, with the type value as its group id
        // and its grid cell taken from that value, two to a row.
        for (int type = datatype::Input; type <= datatype::Local; ++type) {
            auto* button = new QRadioButton(QString::fromStdString(DataTypeName(type)), box);
            dataTypes_->addButton(button, type);
            boxLayout->addWidget(button, type / 2, type % 2);
        }
        dataTypeBox_ = box;
        layout->addWidget(box);
    }

    connect(list_, &QListWidget::currentRowChanged, this, &TClassWizardListPage::ApplySelection);
    connect(nameBox_, &QLineEdit::textChanged, this, &TClassWizardListPage::UpdateButtons);
    connect(addButton_, &QPushButton::clicked, this, &TClassWizardListPage::Add);
    connect(removeButton_, &QPushButton::clicked, this, &TClassWizardListPage::Remove);
    // Row 0 is the new-entry row at this point. ApplySelection is also called directly, so the
    // boxes and buttons are set even if the row change sends no signal.
    list_->setCurrentRow(0);
    ApplySelection();
}

bool TClassWizardListPage::NewEntrySelected() const {
    // Having no current row counts as the new-entry row, so a cleared selection still offers
    // creation.
    return list_->currentRow() < 0 || list_->currentRow() == list_->count() - 1;
}

void TClassWizardListPage::ApplySelection() {
    const bool creating = NewEntrySelected();
    if (creating) {
        nameBox_->setText(behaviour_.defaultName);
        if (dataTypes_ != nullptr) dataTypes_->button(datatype::Local)->setChecked(true);
    } else {
        const auto [name, dataType] = behaviour_.describe(list_->currentRow());
        nameBox_->setText(name);
        if (dataTypes_ != nullptr && dataTypes_->button(dataType) != nullptr)
            dataTypes_->button(dataType)->setChecked(true);
    }
    // Pending items already added are shown read-only; only the new entry's name and type can be
    // edited.
    nameBox_->setEnabled(creating);
    if (dataTypeBox_ != nullptr) dataTypeBox_->setEnabled(creating);
    if (creating) {
        nameBox_->selectAll();
        nameBox_->setFocus();
    }
    UpdateButtons();
}

void TClassWizardListPage::UpdateButtons() {
    addButton_->setEnabled(NewEntrySelected() && behaviour_.canAdd(nameBox_->text().trimmed()));
    removeButton_->setEnabled(!NewEntrySelected());
}

void TClassWizardListPage::Add() {
    const QString name = nameBox_->text().trimmed();
    if (!NewEntrySelected() || !behaviour_.canAdd(name)) return;
    const int dataType = dataTypes_ != nullptr ? dataTypes_->checkedId() : 0;
    // The entry goes just above the new-entry row, and the new-entry row is then current again.
    // That may send no currentRowChanged, so ApplySelection is called by hand to reset the name
    // box to the default.
    list_->insertItem(list_->count() - 1, behaviour_.add(name, dataType));
    list_->setCurrentRow(list_->count() - 1);
    ApplySelection();
}

void TClassWizardListPage::Remove() {
    if (NewEntrySelected()) return;
    if (host_.ShowMessage(MessageKind::Confirmation, behaviour_.removeQuestion.toStdString(), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    const int row = list_->currentRow();
    // The callback drops the pending item before the list row goes, both at the same index.
    // takeItem hands the item over, so it is deleted here.
    behaviour_.remove(row);
    delete list_->takeItem(row);
    ApplySelection();
}

}  // namespace dorirav
