/*
 * A modal password dialog with one masked edit, plus a second edit and its label that are shown
 * only in confirm mode. Ask resets the edits, sets the mode and runs the dialog. In confirm mode,
 * accept refuses to close until both entries match. Password reads the first edit.
 */
#include "ui/frame/password_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorirav {

namespace {

QLineEdit* MakePasswordEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // Both edits take at most kMaxLength characters, the limit the label states, and mask what is
    // typed.
    edit->setMaxLength(TKARUPasswordForm::kMaxLength);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

TKARUPasswordForm::TKARUPasswordForm(QWidget* parent)
    : QDialog(parent), PasswordEdit(MakePasswordEdit(this)),
      ReenterLabel(new QLabel(QStringLiteral("Reenter Password"), this)),
      ReenterPasswordEdit(MakePasswordEdit(this)) {
    setWindowTitle(QStringLiteral("ZUD Password"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    ReenterPasswordEdit->setObjectName(QStringLiteral("ReenterPasswordEdit"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter Password (up to 10 characters)"), this));
    layout->addWidget(PasswordEdit);
    layout->addWidget(ReenterLabel);
    layout->addWidget(ReenterPasswordEdit);
    layout->addWidget(buttons);
    // A fixed size lets the dialog shrink and grow as Ask hides or shows the reenter row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<QString> TKARUPasswordForm::Ask(bool confirm) {
    // The mode is stored for accept, which compares the second entry only in confirm mode.
    confirm_ = confirm;
    PasswordEdit->clear();
    ReenterPasswordEdit->clear();
    ReenterLabel->setVisible(confirm);
    ReenterPasswordEdit->setVisible(confirm);
    PasswordEdit->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return Password();
}

QString TKARUPasswordForm::Password() const { return PasswordEdit->text(); }

void TKARUPasswordForm::accept() {
    // On a mismatch both edits are emptied and the dialog stays open for a fresh attempt.
    if (confirm_ && PasswordEdit->text() != ReenterPasswordEdit->text()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The passwords do not match, please reenter"));
        PasswordEdit->clear();
        ReenterPasswordEdit->clear();
        PasswordEdit->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace dorirav
