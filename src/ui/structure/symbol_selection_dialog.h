#pragma once
// The selection dialog behind the formula view's "Insert variable" and
// "Insert function" commands, with the two lists it offers.

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace dorirav {

class TOMEClass;
class TOMEModel;

// The names "Insert function" offers, each inserted as it stands.
const QStringList& FormulaFunctionNames();
// The template names of the model's class, then those of `globalClass`.
QStringList FormulaVariableNames(const TOMEModel& model, const TOMEClass* globalClass);

class TfrmVarFnSelectDlg final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmVarFnSelectDlg(QWidget* parent = nullptr);

    // Fills the dialog for one choice; nothing is selected.
    void Prepare(const QString& caption, const QString& groupCaption, const QStringList& names);
    // The chosen name; empty when none is selected.
    QString SelectedText() const;

private:
    void UpdateOkButton();

    QGroupBox* grpItems_;
    QListWidget* lbItems_;
    QPushButton* btnOK_;
};

}  // namespace dorirav
