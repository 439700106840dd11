/*
 * Builds the Run Messages dialog around a RunMessagesEditing working copy of the project's run
 * messages. List row i always shows working entry i: the constructor, AddMessage and DeleteMessage
 * change the copy and the list together. Edits in the text box or number combo are written into
 * the entry at the current row, and that row's caption is rebuilt at once. ShowLine fills those
 * controls with showing_ set, so the change handlers it sets off do not write back. OK applies the
 * copy to the project and marks it modified; Cancel leaves the project as it was.
 */
#include "ui/runs/run_messages_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "project/manager.h"

namespace dorirav {

namespace {

QString LineOf(const RunMessagesEditing::Entry& entry) {
    return QString::fromStdString(RunMessagesEditing::LineText(entry));
}

// A group box holding one widget.
QGroupBox* Group(const QString& title, QWidget* content, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

}  // namespace

// working_ is built in place from the project's messages, so edits reach the project only through
// accept.
TfrmRunMessagesDlg::TfrmRunMessagesDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent),
      manager_(manager),
      working_(std::in_place, manager.GetFileAccess().RunMessages),
      lbMessages(new QListWidget(this)),
      edtText(new QPlainTextEdit(this)),
      cmbNumber(new QComboBox(this)),
      deleteButton_(new QPushButton(QStringLiteral("&Delete"), this)) {
    setWindowTitle(QStringLiteral("Run Messages"));
    auto* layout = new QGridLayout(this);
    // The list spans rows 0 to 2 of column 0; text, number and Add/Delete are stacked in column 1;
    // the dialog buttons fill row 3 across both columns.
    layout->addWidget(Group(QStringLiteral("Messages"), lbMessages, this), 0, 0, 3, 1);
    layout->addWidget(Group(QStringLiteral("Message Text"), edtText, this), 0, 1);
    layout->addWidget(Group(QStringLiteral("Message Number"), cmbNumber, this), 1, 1);
    auto* addButton = new QPushButton(QStringLiteral("&Add"), this);
    auto* editing = new QHBoxLayout;
    editing->addWidget(addButton);
    editing->addWidget(deleteButton_);
    layout->addLayout(editing, 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    layout->addWidget(buttons, 3, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(addButton, &QPushButton::clicked, this, &TfrmRunMessagesDlg::AddMessage);
    connect(deleteButton_, &QPushButton::clicked, this, &TfrmRunMessagesDlg::DeleteMessage);
    connect(lbMessages, &QListWidget::currentRowChanged, this, &TfrmRunMessagesDlg::SelectionChanged);
    // Skipped while ShowLine is filling the box or when no row is selected; otherwise stores the
    // text and refreshes that row's "NN: text" caption.
    connect(edtText, &QPlainTextEdit::textChanged, this, [this] {
        const int row = lbMessages->currentRow();
        if (showing_ || row < 0) return;
        working_->SetText(row, edtText->toPlainText().toStdString());
        lbMessages->item(row)->setText(LineOf(working_->Entries()[static_cast<std::size_t>(row)]));
    });
    // clear() in ShowLine also fires this with index -1, hence the extra guard; the chosen number
    // is the int stored as the item's data.
    connect(cmbNumber, &QComboBox::currentIndexChanged, this, [this] {
        const int row = lbMessages->currentRow();
        if (showing_ || row < 0 || cmbNumber->currentIndex() < 0) return;
        working_->SetNumber(row, cmbNumber->currentData().toInt());
        lbMessages->item(row)->setText(LineOf(working_->Entries()[static_cast<std::size_t>(row)]));
    });
    resize(520, 320);

    // Rows are appended in entry order, which keeps row index and entry index equal.
    for (const RunMessagesEditing::Entry& entry : working_->Entries()) lbMessages->addItem(LineOf(entry));
    lbMessages->setCurrentRow(lbMessages->count() > 0 ? 0 : -1);
    // Called directly so that the controls start disabled when the list is empty and the row
    // change emits nothing.
    SelectionChanged();
}

void TfrmRunMessagesDlg::SelectionChanged() { ShowLine(lbMessages->currentRow()); }

// Any index outside the entries, such as -1, disables text, number and Delete and empties them.
void TfrmRunMessagesDlg::ShowLine(int index) {
    showing_ = true;
    const bool selected = index >= 0 && index < static_cast<int>(working_->Entries().size());
    for (QWidget* control : {static_cast<QWidget*>(edtText), static_cast<QWidget*>(cmbNumber),
                             static_cast<QWidget*>(deleteButton_)})
        control->setEnabled(selected);
    cmbNumber->clear();
    if (selected) {
        const RunMessagesEditing::Entry& entry = working_->Entries()[static_cast<std::size_t>(index)];
        edtText->setPlainText(QString::fromStdString(entry.Text));
        // NumbersFor leaves out only numbers held by other entries, so the entry's own number is
        // offered and findData finds it; with entries 1, 2 and 5, the entry numbered 2 is offered
        // 2, 3, 4 and 6 to 99.
        for (int number : working_->NumbersFor(index)) cmbNumber->addItem(QString::number(number), number);
        cmbNumber->setCurrentIndex(cmbNumber->findData(entry.Number));
    } else {
        edtText->clear();
    }
    showing_ = false;
}

// Selecting the new last row shows it for editing through currentRowChanged.
void TfrmRunMessagesDlg::AddMessage() {
    if (!working_->Add()) {
        manager_.Host().ShowMessage(MessageKind::Warning, RunMessagesEditing::kTooMany);
        return;
    }
    lbMessages->addItem(LineOf(working_->Entries().back()));
    lbMessages->setCurrentRow(lbMessages->count() - 1);
}

// Asks for confirmation, naming the message's number, before removing anything.
void TfrmRunMessagesDlg::DeleteMessage() {
    const int row = lbMessages->currentRow();
    if (row < 0) return;
    const int number = working_->Entries()[static_cast<std::size_t>(row)].Number;
    if (manager_.Host().ShowMessage(MessageKind::Confirmation,
                                    "Are you sure you wish to delete message #" + std::to_string(number) + "?",
                                    MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // Removed from the working copy and the list at the same row so that indices stay aligned; the
    // selection is then cleared and the controls emptied.
    working_->Remove(row);
    delete lbMessages->takeItem(row);
    lbMessages->setCurrentRow(-1);
    ShowLine(-1);
}

// Replaces the project's messages with the working copy and marks the project modified before
// closing.
void TfrmRunMessagesDlg::accept() {
    working_->ApplyTo(manager_.GetFileAccess().RunMessages);
    manager_.SetModified();
    QDialog::accept();
}

}  // namespace dorirav
