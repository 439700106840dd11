/*
 * Builds a modal dialog with a name line, an unwrapped description box and time and date labels,
 * and converts between these fields and a RunProperties value. Edit is the usual entry: Preset
 * fills the fields and sets OK's state, exec runs the dialog, and Edited reads the fields back
 * only when the dialog is accepted. OK stays disabled while the name is empty, which both the
 * textChanged handler and Preset enforce.
 */
#include "ui/runs/run_properties_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorirav {

TfrmRunPropertiesDlg::TfrmRunPropertiesDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Run Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QGroupBox(QStringLiteral("Name"), this);
    NameBox = new QLineEdit(name);
    (new QVBoxLayout(name))->addWidget(NameBox);
    auto* description = new QGroupBox(QStringLiteral("Description"), this);
    DescriptionBox = new QPlainTextEdit(description);
    // No wrapping and both scroll bars always on, so long description lines scroll sideways
    // instead of folding.
    DescriptionBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    DescriptionBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DescriptionBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(description))->addWidget(DescriptionBox);
    auto* information = new QGroupBox(QStringLiteral("Information"), this);
    auto* informationLayout = new QHBoxLayout(information);
    TimeBox = new QLabel(QStringLiteral("Time:"), information);
    DateBox = new QLabel(QStringLiteral("Date:"), information);
    informationLayout->addWidget(TimeBox);
    informationLayout->addWidget(DateBox);
    layout->addWidget(name);
    // Stretch factor 1 gives the description all the height the window gains on resize.
    layout->addWidget(description, 1);
    layout->addWidget(information);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OKBN = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs whenever the name's text changes, including changes made by setText in Preset.
    connect(NameBox, &QLineEdit::textChanged, this, [this] { OKBN->setEnabled(!NameBox->text().isEmpty()); });
    layout->addWidget(buttons);
    resize(380, 320);
}

void TfrmRunPropertiesDlg::Preset(const RunProperties& properties) {
    NameBox->setText(QString::fromStdString(properties.name));
    DescriptionBox->setPlainText(QString::fromStdString(properties.description));
    TimeBox->setText(QString::fromStdString(properties.time));
    DateBox->setText(QString::fromStdString(properties.date));
    // Set directly because setText emits textChanged only when the text differs, e.g. presetting
    // an empty name into a box that is already empty.
    OKBN->setEnabled(!NameBox->text().isEmpty());
}

RunProperties TfrmRunPropertiesDlg::Edited() const {
    // Time and date are labels the user cannot edit, so they come back exactly as Preset set them.
    return RunProperties{NameBox->text().toStdString(), TimeBox->text().toStdString(), DateBox->text().toStdString(),
                         DescriptionBox->toPlainText().toStdString()};
}

std::optional<RunProperties> TfrmRunPropertiesDlg::Edit(const RunProperties& properties) {
    Preset(properties);
    NameBox->setFocus();
    // Cancel, Escape or closing the window all return nullopt; only acceptance yields the fields.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return Edited();
}

}  // namespace dorirav
