/*
 * Edits a model's name and description. OK stays disabled until the trimmed name is non-empty and
 * the manager reports it unique for the model passed to Preset. UpdateOk runs on every edit of the
 * name. Until Preset sets a model, OK stays off, so Preset must run before the dialog is shown.
 */
#include "ui/structure/model_properties_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "project/manager.h"

namespace dorirav {

TfrmModelPropertiesDlg::TfrmModelPropertiesDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setWindowTitle(tr("Model Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nameBox_ = new QLineEdit(this);
    descriptionBox_ = new QPlainTextEdit(this);
    form->addRow(tr("Name"), nameBox_);
    form->addRow(tr("Description"), descriptionBox_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(nameBox_, &QLineEdit::textChanged, this, &TfrmModelPropertiesDlg::UpdateOk);
}

void TfrmModelPropertiesDlg::Preset(const std::string& name, const std::string& description,
                                    const TOMEModel& model) {
    // Set before the text, so the UpdateOk that textChanged triggers already sees the model.
    model_ = &model;
    nameBox_->setText(QString::fromStdString(name));
    descriptionBox_->setPlainText(QString::fromStdString(description));
    // Also called directly, because setText emits no textChanged when the text is unchanged.
    UpdateOk();
    nameBox_->selectAll();
    nameBox_->setFocus();
}

// Surrounding blanks are dropped, so "  Growth " is checked and returned as "Growth".
std::string TfrmModelPropertiesDlg::Name() const { return nameBox_->text().trimmed().toStdString(); }

std::string TfrmModelPropertiesDlg::Description() const { return descriptionBox_->toPlainText().toStdString(); }

bool TfrmModelPropertiesDlg::OkEnabled() const { return okButton_->isEnabled(); }

void TfrmModelPropertiesDlg::UpdateOk() {
    const std::string name = Name();
    okButton_->setEnabled(model_ != nullptr && !name.empty() && manager_.IsModelNameUnique(name, model_));
}

}  // namespace dorirav
