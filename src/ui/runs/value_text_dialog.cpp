/*
 * Shows a value's description and its text form in a read-only, fixed-width dialog that deletes
 * itself on close, with a button that copies only the text form to the clipboard.
 */
#include "ui/runs/value_text_dialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/value.h"
#include "project/value_text.h"

namespace dorirav {

TValueTextDialog::TValueTextDialog(const TOMEValue& value, const QString& title, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
    setWindowTitle(title);
    // The dialog frees itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The text is taken now: the dialog may outlive the value.
    const QString valueText = QString::fromStdString(ValueToText(&value));
    text_->setPlainText(QString::fromStdString(value.Describe()) + QStringLiteral("\n\n") + valueText);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    // The lambda holds its own copy of the text, so Copy still works after the value is gone.
    connect(copy, &QPushButton::clicked, this,
            [valueText] { QGuiApplication::clipboard()->setText(valueText); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 320);
}

// Returns the whole shown text, description included, unlike the Copy button.
QString TValueTextDialog::Text() const { return text_->toPlainText(); }

}  // namespace dorirav
