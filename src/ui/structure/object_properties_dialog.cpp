/*
 * Edits a domain object's name, description, class, parent and model, both for a new object and
 * for an existing one. PresetNew or PresetEdit must run before the dialog is shown: they set or
 * clear editing_ and fill every box through Preset. The combo boxes carry raw item pointers as
 * item data. The filling_ flag mutes the selection handlers while boxes are refilled, so those
 * changes raise no messages and start no chain of updates. Choosing a class refills the models,
 * and every change checks again whether OK may be enabled.
 */
#include "ui/structure/object_properties_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "project/manager.h"

namespace dorirav {

namespace {

template <class Item>
Item* ItemOf(const QComboBox& box, int index) {
    // currentIndex() is -1 when nothing is selected, so a box with no selection gives null.
    if (index < 0) return nullptr;
    // Casts the pointer stored by AddItem back to Item, so a box must be read with the type it was
    // filled with.
    return static_cast<Item*>(box.itemData(index).value<void*>());
}

template <class Item>
void AddItem(QComboBox& box, const std::string& text, Item* item) {
    box.addItem(QString::fromStdString(text), QVariant::fromValue(static_cast<void*>(item)));
}

void Select(QComboBox& box, const void* item) {
    // A null item, or one that is not in the box, leaves nothing selected (index -1).
    box.setCurrentIndex(item == nullptr ? -1 : box.findData(QVariant::fromValue(const_cast<void*>(item))));
}

}  // namespace

TfrmObjectPropertiesDlg::TfrmObjectPropertiesDlg(TOMEManager& manager, Actions actions, QWidget* parent)
    : QDialog(parent), manager_(manager), actions_(std::move(actions)) {
    setWindowTitle(tr("Object Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nameBox_ = new QLineEdit(this);
    nameBox_->setToolTip(tr("Name of domain object - must be unique in the project!"));
    descriptionBox_ = new QPlainTextEdit(this);
    classBox_ = new QComboBox(this);
    newClassButton_ = new QPushButton(tr("New..."), this);
    auto* classRow = new QHBoxLayout;
    classRow->addWidget(classBox_, 1);
    classRow->addWidget(newClassButton_);
    parentBox_ = new QComboBox(this);
    modelBox_ = new QComboBox(this);
    form->addRow(tr("Name"), nameBox_);
    form->addRow(tr("Description"), descriptionBox_);
    form->addRow(tr("Class"), classRow);
    form->addRow(tr("Parent Object"), parentBox_);
    form->addRow(tr("Model"), modelBox_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    // An ActionRole button does not close the dialog; it passes the edited object to the caller's
    // showDataTree action.
    dataTreeButton_ = buttons->addButton(tr("Show data tree"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(nameBox_, &QLineEdit::textChanged, this, &TfrmObjectPropertiesDlg::UpdateOk);
    connect(classBox_, &QComboBox::currentIndexChanged, this, &TfrmObjectPropertiesDlg::ClassChosen);
    connect(parentBox_, &QComboBox::currentIndexChanged, this, &TfrmObjectPropertiesDlg::ParentChosen);
    connect(modelBox_, &QComboBox::currentIndexChanged, this, &TfrmObjectPropertiesDlg::ModelChosen);
    connect(newClassButton_, &QPushButton::clicked, this, &TfrmObjectPropertiesDlg::NewClass);
    connect(dataTreeButton_, &QPushButton::clicked, this, [this] {
        if (editing_ != nullptr && actions_.showDataTree) actions_.showDataTree(*editing_);
    });
}

void TfrmObjectPropertiesDlg::PresetNew(const std::string& name, TOMEClass* objectClass, TOMEDObject* parent) {
    editing_ = nullptr;
    Preset(name, std::string(), objectClass, parent, nullptr);
}

void TfrmObjectPropertiesDlg::PresetEdit(TOMEDObject& object) {
    editing_ = &object;
    Preset(object.Name, object.Description, object.Class, object.Parent, object.Model);
}

void TfrmObjectPropertiesDlg::Preset(const std::string& name, const std::string& description,
                                     TOMEClass* objectClass, TOMEDObject* parent, TOMEModel* model) {
    {
        // Mutes the handlers while the boxes are filled; the flag's previous value comes back when
        // the block ends.
        const QScopedValueRollback<bool> quiet(filling_, true);
        nameBox_->setText(QString::fromStdString(name));
        descriptionBox_->setPlainText(QString::fromStdString(description));
        // The class goes in before the models, because FillModelCombo lists the models of the
        // chosen class.
        FillClassCombo(objectClass);
        FillModelCombo(model);
        FillObjectCombo(parent);
    }
    const bool adding = editing_ == nullptr;
    // Class and parent can only be chosen for a new object. An existing object keeps them and gets
    // the data tree button instead.
    classBox_->setEnabled(adding);
    newClassButton_->setEnabled(adding);
    parentBox_->setEnabled(adding);
    dataTreeButton_->setEnabled(!adding);
    UpdateOk();
    nameBox_->selectAll();
    nameBox_->setFocus();
}

void TfrmObjectPropertiesDlg::FillClassCombo(TOMEClass* selected) {
    classBox_->clear();
    for (TOMEClass* item : manager_.ClassChoices(true)) AddItem(*classBox_, item->Name, item);
    Select(*classBox_, selected);
}

void TfrmObjectPropertiesDlg::FillModelCombo(TOMEModel* selected) {
    modelBox_->clear();
    // Entry 0 is always "No model" with a null pointer, so ChosenModel gives null for it.
    AddItem<TOMEModel>(*modelBox_, "No model", nullptr);
    if (TOMEClass* chosen = ChosenClass())
        for (TOMEModel* model : chosen->Models) AddItem(*modelBox_, model->Name, model);
    const int index = selected == nullptr ? -1 : modelBox_->findData(QVariant::fromValue(static_cast<void*>(selected)));
    // A null model, or one the class does not list, falls back to "No model": findData's -1
    // becomes 0.
    modelBox_->setCurrentIndex(std::max(0, index));
}

void TfrmObjectPropertiesDlg::FillObjectCombo(TOMEDObject* selected) {
    parentBox_->clear();
    // Unlike the model box, this box has no null entry, so index 0 is the first object offered.
    for (TOMEDObject* item : manager_.ObjectChoices(false)) AddItem(*parentBox_, item->ObjectName(), item);
    Select(*parentBox_, selected);
}

std::string TfrmObjectPropertiesDlg::Name() const { return nameBox_->text().trimmed().toStdString(); }

std::string TfrmObjectPropertiesDlg::Description() const { return descriptionBox_->toPlainText().toStdString(); }

TOMEClass* TfrmObjectPropertiesDlg::ChosenClass() const {
    return ItemOf<TOMEClass>(*classBox_, classBox_->currentIndex());
}

TOMEDObject* TfrmObjectPropertiesDlg::ChosenParent() const {
    return ItemOf<TOMEDObject>(*parentBox_, parentBox_->currentIndex());
}

TOMEModel* TfrmObjectPropertiesDlg::ChosenModel() const {
    return ItemOf<TOMEModel>(*modelBox_, modelBox_->currentIndex());
}

bool TfrmObjectPropertiesDlg::OkEnabled() const { return okButton_->isEnabled(); }

void TfrmObjectPropertiesDlg::ClassChosen() {
    if (filling_) return;
    // Kept so that the model survives a change of class when the new class also lists it.
    TOMEModel* previous = ChosenModel();
    {
        const QScopedValueRollback<bool> quiet(filling_, true);
        FillModelCombo(previous);
        TOMEClass* chosen = ChosenClass();
        // For a class whose ClassID is kDelayClassID, the first real model (index 1) is chosen
        // when the class has any.
        if (chosen != nullptr && chosen->ClassID == kDelayClassID && modelBox_->count() > 1)
            modelBox_->setCurrentIndex(1);
    }
    UpdateOk();
}

void TfrmObjectPropertiesDlg::ParentChosen(int index) {
    if (filling_) return;
    // Index 0 is not checked. It is also where a rejected parent is reset to, so the handler call
    // the reset causes passes.
    if (index > 0) {
        TOMEDObject* parent = ChosenParent();
        if (parent != nullptr && parent->Model != nullptr) {
            manager_.Host().ShowMessage(MessageKind::Error,
                                        "The parent object has a model, so this object cannot be its child!");
            parentBox_->setCurrentIndex(0);
        }
    }
    UpdateOk();
}

void TfrmObjectPropertiesDlg::ModelChosen(int index) {
    if (filling_) return;
    // Only an edited object can already have children, so a new object may take any model.
    if (editing_ != nullptr && index > 0 && editing_->Children.Count() > 0) {
        manager_.Host().ShowMessage(MessageKind::Error, "This object has children, so cannot have a model!");
        modelBox_->setCurrentIndex(0);
    }
    UpdateOk();
}

void TfrmObjectPropertiesDlg::NewClass() {
    if (!actions_.newClass) return;
    TOMEClass* created = actions_.newClass();
    if (created == nullptr) return;
    {
        const QScopedValueRollback<bool> quiet(filling_, true);
        FillClassCombo(created);
    }
    // Called explicitly because the refill above ran muted; this makes the models follow the new
    // class.
    ClassChosen();
}

void TfrmObjectPropertiesDlg::UpdateOk() {
    const std::string name = Name();
    // Uniqueness is checked with the edited object (null when adding) and the chosen parent. OK
    // also needs a class and a parent.
    okButton_->setEnabled(ChosenClass() != nullptr && ChosenParent() != nullptr && !name.empty() &&
                          manager_.IsObjectNameUnique(name, editing_, ChosenParent()));
}

}  // namespace dorirav
