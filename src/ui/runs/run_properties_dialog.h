#pragma once
// "Run Properties": the name and description of a saved run, or of the next
// run, with the time and date it was made. OK needs a name.

#include <QDialog>

#include "ui/structure/item_commands.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dorirav {

class TfrmRunPropertiesDlg : public QDialog {
    Q_OBJECT

public:
    explicit TfrmRunPropertiesDlg(QWidget* parent);

    // Shows the fields; the edited ones on OK, none on Cancel.
    std::optional<RunProperties> Edit(const RunProperties& properties);
    void Preset(const RunProperties& properties);
    RunProperties Edited() const;

    QLineEdit* NameEdit() const { return NameBox; }
    QPlainTextEdit* DescriptionEdit() const { return DescriptionBox; }
    QPushButton* OkButton() const { return OKBN; }

private:
    QLineEdit* NameBox;
    QPlainTextEdit* DescriptionBox;
    QLabel* TimeBox;
    QLabel* DateBox;
    QPushButton* OKBN;
};

}  // namespace dorirav
