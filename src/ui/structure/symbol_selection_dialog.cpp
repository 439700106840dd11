/*
 * Supplies the two name lists for the formula editor's insert commands and the dialog that offers
 * them. FormulaFunctionNames is a fixed list built once and shared. FormulaVariableNames is built
 * on each call from the template names of the model's class and a global class. The dialog is
 * reusable: Prepare refills it for each choice. The OK button is enabled only while an item is
 * selected. A double-click accepts the dialog, and SelectedText reads the result after exec
 * returns.
 */
#include "ui/structure/symbol_selection_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/items.h"

namespace dorirav {

// Built on first use and returned by reference, so every caller shares the one list.
const QStringList& FormulaFunctionNames() {
    // "ShowMessage()" and "DayOfMonth" are the spellings the compiler
    // accepts: the language has no ShowError, and DayOfMonth takes no
    // parentheses.
    static const QStringList names = {
        QStringLiteral("byte()"),           QStringLiteral("integer()"),
        QStringLiteral("single()"),         QStringLiteral("double()"),
        QStringLiteral("CurrentHour"),      QStringLiteral("CurrentDay"),
        QStringLiteral("CurrentWeek"),      QStringLiteral("CurrentFortnight"),
        QStringLiteral("CurrentMonth"),     QStringLiteral("CurrentYear"),
        QStringLiteral("TimeStepLength"),   QStringLiteral("CreateMatrix()"),
        QStringLiteral("MatrixWidth()"),    QStringLiteral("MatrixHeight()"),
        QStringLiteral("ln()"),             QStringLiteral("log10()"),
        QStringLiteral("exp()"),            QStringLiteral("sqrt()"),
        QStringLiteral("power()"),          QStringLiteral("sin()"),
        QStringLiteral("cos()"),            QStringLiteral("tan()"),
        QStringLiteral("arcsin()"),         QStringLiteral("arccos()"),
        QStringLiteral("arctan()"),         QStringLiteral("pi"),
        QStringLiteral("rand()"),           QStringLiteral("odd()"),
        QStringLiteral("even()"),           QStringLiteral("div()"),
        QStringLiteral("mod()"),            QStringLiteral("min()"),
        QStringLiteral("max()"),            QStringLiteral("InitialiseTemporal()"),
        QStringLiteral("if"),               QStringLiteral("else"),
        QStringLiteral("for"),              QStringLiteral("while"),
        QStringLiteral("switch"),           QStringLiteral("function"),
        QStringLiteral("GridSum()"),        QStringLiteral("GridDiff()"),
        QStringLiteral("GridProd()"),       QStringLiteral("GridDiv()"),
        QStringLiteral("Transpose()"),      QStringLiteral("SliceRow()"),
        QStringLiteral("SliceCol()"),       QStringLiteral("WhereTo()"),
        QStringLiteral("QuickSort()"),      QStringLiteral("ShowMessage()"),
        QStringLiteral("SimplexLP()"),      QStringLiteral("NumberOfDaysInMonth()"),
        QStringLiteral("NumberOfDaysInYear()"), QStringLiteral("DayOfMonth"),
        QStringLiteral("Round()"),          QStringLiteral("Trunc()"),
        QStringLiteral("Identity()"),       QStringLiteral("InitialiseMatrix()"),
        QStringLiteral("MatrixInverse()"),  QStringLiteral("Abs()"),
        QStringLiteral("Median()"),         QStringLiteral("Mean()"),
        QStringLiteral("ZeroMedian()"),     QStringLiteral("ZeroMean()"),
        QStringLiteral("ZeroValues()"),
    };
    return names;
}

// Names are kept in order, those of the model's class first. A null class is skipped. Nothing is
// merged, so a name in both classes is listed twice.
QStringList FormulaVariableNames(const TOMEModel& model, const TOMEClass* globalClass) {
    QStringList names;
    // The cast gives the initializer list a single element type, so that the model's class and
    // `globalClass` can be walked together.
    for (const TOMEClass* owner : {static_cast<const TOMEClass*>(model.Class), globalClass}) {
        if (owner == nullptr) continue;
        for (const TOMEDataTemp* dataTemp : owner->DataTemplates) names.append(QString::fromStdString(dataTemp->Name));
    }
    return names;
}

// The group box, list and button box are made without a parent. The layouts below reparent them to
// the dialog, which then owns and deletes them.
TfrmVarFnSelectDlg::TfrmVarFnSelectDlg(QWidget* parent)
    : QDialog(parent), grpItems_(new QGroupBox), lbItems_(new QListWidget) {
    setWindowTitle(tr("Select"));
    grpItems_->setObjectName(QStringLiteral("grpItems"));
    lbItems_->setObjectName(QStringLiteral("lbItems"));
    auto* groupLayout = new QVBoxLayout(grpItems_);
    groupLayout->addWidget(lbItems_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The OK button is kept so that UpdateOkButton can enable and disable it.
    btnOK_ = buttons->button(QDialogButtonBox::Ok);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpItems_);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every selection change updates the OK button, so OK is never enabled with nothing selected.
    connect(lbItems_, &QListWidget::itemSelectionChanged, this, &TfrmVarFnSelectDlg::UpdateOkButton);
    // A double-click has already selected the item, so the accepted dialog has a SelectedText.
    connect(lbItems_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Safe to call again between runs of the dialog. Old items are cleared before the new names are
// added.
void TfrmVarFnSelectDlg::Prepare(const QString& caption, const QString& groupCaption, const QStringList& names) {
    setWindowTitle(caption);
    grpItems_->setTitle(groupCaption);
    lbItems_->clear();
    lbItems_->addItems(names);
    // Clearing the current row and the selection leaves no preselected item. The explicit
    // UpdateOkButton call is needed because clearing an already empty selection emits no signal.
    lbItems_->setCurrentRow(-1);
    lbItems_->clearSelection();
    UpdateOkButton();
}

// Returns the first selected item's text, or an empty string when nothing is selected.
QString TfrmVarFnSelectDlg::SelectedText() const {
    const QList<QListWidgetItem*> selected = lbItems_->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

void TfrmVarFnSelectDlg::UpdateOkButton() { btnOK_->setEnabled(!lbItems_->selectedItems().isEmpty()); }

}  // namespace dorirav
