#pragma once
// "Run Messages": the numbered texts that models show by number. The dialog
// edits a working copy; OK puts it into the project.

#include <QDialog>
#include <optional>

#include "ui/runs/run_messages_editing.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace dorirav {

class HostServices;
class TOMEManager;

class TfrmRunMessagesDlg : public QDialog {
    Q_OBJECT

public:
    TfrmRunMessagesDlg(TOMEManager& manager, QWidget* parent);

    const RunMessagesEditing& Working() const { return *working_; }
    QListWidget* MessageList() const { return lbMessages; }
    QPlainTextEdit* TextBox() const { return edtText; }
    QComboBox* NumberBox() const { return cmbNumber; }

    void AddMessage();
    void DeleteMessage();
    void accept() override;

private:
    void SelectionChanged();
    void ShowLine(int index);

    TOMEManager& manager_;
    std::optional<RunMessagesEditing> working_;
    bool showing_ = false;
    QListWidget* lbMessages;
    QPlainTextEdit* edtText;
    QComboBox* cmbNumber;
    QPushButton* deleteButton_;
};

}  // namespace dorirav
