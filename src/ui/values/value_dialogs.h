#pragma once
// The two small dialogs that edit a value as a whole: "Resize matrix"
// (width, height and a default for new or all elements) and the dialog that
// edits every scalar value of one object at once. Both check every box on
// OK and stay open, saying what is wrong, until the boxes make sense.

#include <QDialog>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace dorirav {

class HostServices;
class TOMEDObject;
class TOMEValue;

class TfrmResizeMatrixDlg : public QDialog {
    Q_OBJECT

public:
    TfrmResizeMatrixDlg(HostServices& host, QWidget* parent = nullptr);

    // Fills the boxes from the value that OK will resize.
    void Prepare(TOMEValue& value);
    // OK: resizes the value when every box is right; false (dialog open,
    // value untouched) after saying which box is wrong.
    bool Apply();
    void accept() override;

    QLineEdit* WidthEdit;
    QLineEdit* HeightEdit;
    QLineEdit* DefaultEdit;
    QRadioButton* WholeMatrix;
    QRadioButton* NewCells;

private:
    HostServices& host_;
    TOMEValue* value_ = nullptr;
};

class TfrmEditScalarsDlg : public QDialog {
    Q_OBJECT

public:
    TfrmEditScalarsDlg(HostServices& host, QWidget* parent = nullptr);

    // One row per scalar value of the object, in its data order.
    void Prepare(TOMEDObject& object);
    // Checks one box; false after saying what fits its precision.
    bool CheckBox(int row);
    // Checks every box, then stores them all; false with nothing stored
    // when a box is wrong.
    bool Apply();
    void accept() override;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    QLineEdit* Edit(int row) const { return rows_.at(row).edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        TOMEValue* value;
        QLineEdit* edit;
        QString name;
    };

    HostServices& host_;
    QWidget* rowsPanel_;
    std::vector<Row> rows_;
    bool checking_ = false;
};

}  // namespace dorirav
