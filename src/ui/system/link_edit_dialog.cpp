/*
 * Edits a link's percentage and comment. A group box offers fixed 100, 75 and 50 percent buttons
 * plus "Other" with a free text field. The dialog presets both from a link, reads them back, and
 * refuses OK while the chosen percentage is not a whole number from 0 to 100.
 */
#include "ui/system/link_edit_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/host_services.h"
#include "model/items_object.h"

namespace dorirav {

namespace {

// Each value is both a button caption and that button's id, which Percentage returns.
constexpr int kChoices[] = {100, 75, 50};

}  // namespace

std::optional<int> ParsePercentage(const QString& text) {
    bool number = false;
    // Surrounding spaces are ignored: " 40 " gives 40, while "101", "4.5" or "" give no value.
    const int value = text.trimmed().toInt(&number);
    if (!number || value < 0 || value > 100) return std::nullopt;
    return value;
}

TPercentageChoice::TPercentageChoice(const QString& title, int other, QWidget* parent)
    : QGroupBox(title, parent),
      buttons_(new QButtonGroup(this)),
      other_(new QRadioButton(QStringLiteral("Other"))),
      otherBox_(new QLineEdit(QString::number(other))) {
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (int choice : kChoices) {
        auto* button = new QRadioButton(QStringLiteral("%1%").arg(choice));
        buttons_->addButton(button, choice);
        layout->addWidget(button, row++, 0, 1, 2);
    }
    buttons_->addButton(other_, -1);
    layout->addWidget(other_, row, 0);
    otherBox_->setMaximumWidth(60);
    layout->addWidget(otherBox_, row, 1);
    // Starts at 100%. The Other field starts with `other` (25 in the link dialog) but is only used
    // once Other is checked.
    buttons_->button(100)->setChecked(true);
    // textEdited fires only on user typing, so typing a number selects Other, while Preset's
    // setText does not.
    connect(otherBox_, &QLineEdit::textEdited, other_, [this] { other_->setChecked(true); });
}

void TPercentageChoice::Preset(int percentage) {
    // A percentage that is not among the fixed ids goes into the Other field, so 60 checks Other
    // and shows "60".
    if (QAbstractButton* button = buttons_->button(percentage); button != nullptr && button != other_) {
        button->setChecked(true);
        return;
    }
    other_->setChecked(true);
    otherBox_->setText(QString::number(percentage));
}

std::optional<int> TPercentageChoice::Percentage() const {
    // A fixed button's id is the percentage. Other is valid only if its text parses.
    if (!other_->isChecked()) return buttons_->checkedId();
    return ParsePercentage(otherBox_->text());
}

TfrmEditLinkDlg::TfrmEditLinkDlg(HostServices& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      choice_(new TPercentageChoice(QStringLiteral("Percentage"), 25)),
      comment_(new QPlainTextEdit) {
    setWindowTitle(QStringLiteral("Edit Link"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(choice_);
    auto* commentBox = new QGroupBox(QStringLiteral("Comment"));
    (new QVBoxLayout(commentBox))->addWidget(comment_);
    layout->addWidget(commentBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmEditLinkDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TfrmEditLinkDlg::Preset(const TOMEDataLink& link) {
    choice_->Preset(link.Percentage);
    comment_->setPlainText(QString::fromStdString(link.Comment));
}

// Gives 0 when the text is invalid. accept refuses that case, so after OK the value is always a
// real choice.
int TfrmEditLinkDlg::Percentage() const { return choice_->Percentage().value_or(0); }

QString TfrmEditLinkDlg::Comment() const { return comment_->toPlainText(); }

void TfrmEditLinkDlg::accept() {
    // The dialog stays open until the percentage is valid.
    if (!choice_->Percentage()) {
        host_.ShowMessage(MessageKind::Error, "Invalid percentage!");
        return;
    }
    QDialog::accept();
}

}  // namespace dorirav
