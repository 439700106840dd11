/*
 * Shows the symbol table of one model's latest compile in a read-only grid whose rows are selected
 * whole. SetSubject sets the model. Rebuild then takes that model's result from the shared outcome
 * and turns each symbol into a row of strings under the headings from SymbolRowHeadings.
 * ProjectChanged closes the window when the model is removed and rebuilds on a plain refresh.
 */
#include "ui/structure/model_symbols_view.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "ui/structure/formula_compile_outcome.h"  // before the compiler headers it guards
#include "compiler/compile_driver_symbols.h"
#include "model/items.h"

namespace dorirav {

namespace {

constexpr int kColumnPadding = 5;
constexpr int kMinimumColumnWidth = 10;

}  // namespace

TfrmModelSymbolsView::TfrmModelSymbolsView(const TFormulaCompileOutcome& outcome)
    : TfrmKARUMDIChild(view_kind::ModelSymbols, QStringLiteral("View &Info")),
      outcome_(outcome),
      SymbolGrid(new QTableWidget) {
    setWindowTitle(kCaption);
    SymbolGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SymbolGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SymbolGrid->verticalHeader()->hide();
    setWidget(SymbolGrid);
    resize(600, 400);
}

TOMEAbstractObject* TfrmModelSymbolsView::Subject() const { return model_; }

// A subject that is not a model leaves model_ null, and the next Rebuild closes the view.
void TfrmModelSymbolsView::SetSubject(TOMEAbstractObject* subject) { model_ = dynamic_cast<TOMEModel*>(subject); }

void TfrmModelSymbolsView::Rebuild() {
    if (model_ == nullptr || model_->FormulaView == nullptr) {
        close();
        return;
    }
    const SymbolRow& headings = SymbolRowHeadings();
    const CompileResult* result = outcome_.For(model_);
    // With no result for the model yet, the grid keeps its headings but has no rows.
    const std::vector<SymbolRow> rows = result != nullptr ? SymbolRows(result->symbols) : std::vector<SymbolRow>{};

    // clear() drops the header items as well, so the headings are set again on each rebuild.
    SymbolGrid->clear();
    SymbolGrid->setColumnCount(static_cast<int>(headings.size()));
    SymbolGrid->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t column = 0; column < headings.size(); ++column) {
        SymbolGrid->setHorizontalHeaderItem(static_cast<int>(column),
                                            new QTableWidgetItem(QString::fromStdString(headings[column])));
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < headings.size(); ++column) {
            SymbolGrid->setItem(static_cast<int>(row), static_cast<int>(column),
                                new QTableWidgetItem(QString::fromStdString(rows[row][column])));
        }
    }
    SymbolGrid->resizeColumnsToContents();
    for (int column = 0; column < SymbolGrid->columnCount(); ++column) {
        // Each fitted width gets 5 pixels of padding and a floor of 10: 37 becomes 42, and 3
        // becomes 10.
        SymbolGrid->setColumnWidth(column,
                                   std::max(SymbolGrid->columnWidth(column) + kColumnPadding, kMinimumColumnWidth));
    }
}

void TfrmModelSymbolsView::ProjectChanged(int kind, const ChangeNotice* note) {
    if (note != nullptr && note->item == model_ && note->operation == change::Removed) {
        model_ = nullptr;
        close();
        return;
    }
    // Only a refresh that carries no notice rebuilds; other kinds and notices leave the grid as it
    // is.
    if (kind == kind::Refresh && note == nullptr) Rebuild();
}

}  // namespace dorirav
