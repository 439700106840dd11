/*
 * Lists every data template of the project in a read-only, sortable table with one row per
 * template. Each row's first cell carries the template's address, which RowOf uses to find the row
 * after sorting has moved it. Rebuild refills the whole table on refresh, while single-template
 * notices change just one row. Sorting is switched off while rows are written and restored by
 * Resort, which re-sorts only once a header has been clicked.
 */
#include "ui/structure/data_template_list_view.h"

#include <QHeaderView>
#include <QTableWidget>

#include "model/items.h"
#include "project/manager.h"

namespace dorirav {

namespace {

// The column order matches the header labels set in the constructor.
enum Column { kDisplayName, kClass, kSymbol, kType, kDescription, kColumnCount };

QString Text(const std::string& text) { return QString::fromStdString(text); }

QVariant AddressOf(const TOMEDataTemp* dataTemplate) {
    // The pointer is stored as an integer and only ever compared, never followed.
    return QVariant::fromValue(reinterpret_cast<std::intptr_t>(dataTemplate));
}

}  // namespace

TfrmDataTemplateListView::TfrmDataTemplateListView(TOMEManager& manager)
    : TfrmKARUMDIChild(view_kind::DataTemplateList, tr("&Data Templates")), manager_(manager) {
    setWindowTitle(tr("Data Template List"));
    table_ = new QTableWidget(0, kColumnCount, this);
    table_->setHorizontalHeaderLabels(
        {tr("Data Template"), tr("Class"), tr("Model Symbol Name"), tr("Type"), tr("Description")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setShowGrid(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSortingEnabled(true);
    // No column is sorted until one is clicked: the rows stay in list order.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setWidget(table_);
}

int TfrmDataTemplateListView::RowOf(const TOMEDataTemp* dataTemplate) const {
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->item(row, kDisplayName)->data(Qt::UserRole) == AddressOf(dataTemplate)) return row;
    return -1;
}

void TfrmDataTemplateListView::ShowRow(int row, const TOMEDataTemp& dataTemplate) {
    const QString texts[kColumnCount] = {
        Text(dataTemplate.DisplayName), Text(dataTemplate.Class != nullptr ? dataTemplate.Class->Name : std::string()),
        Text(dataTemplate.Name), Text(dataTemplate.DataTypeName()), Text(dataTemplate.Description)};
    for (int column = 0; column < kColumnCount; ++column) {
        QTableWidgetItem* cell = table_->item(row, column);
        // Cells of a freshly inserted row do not exist yet and are made here; rows that already
        // exist reuse their cells.
        if (cell == nullptr) {
            cell = new QTableWidgetItem;
            table_->setItem(row, column, cell);
        }
        cell->setText(texts[column]);
    }
    table_->item(row, kDisplayName)->setData(Qt::UserRole, AddressOf(&dataTemplate));
}

void TfrmDataTemplateListView::Rebuild() {
    // With sorting on, each cell written could move its row in the middle of filling it, so
    // sorting stays off until Resort.
    table_->setSortingEnabled(false);
    table_->setRowCount(0);
    for (TOMEDataTemp* dataTemplate : manager_.GetFileAccess().DataTemps) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        ShowRow(row, *dataTemplate);
    }
    Resort();
}

void TfrmDataTemplateListView::Resort() {
    table_->setSortingEnabled(true);
    const QHeaderView* header = table_->horizontalHeader();
    if (header->sortIndicatorSection() >= 0)
        table_->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void TfrmDataTemplateListView::ProjectChanged(int kind, const ChangeNotice* note) {
    if (kind == kind::Refresh) {
        // Refresh notices are ignored while the run clock is running.
        if (!manager_.GetRunClock().IsRunning()) Rebuild();
        return;
    }
    if (kind != kind::DataTemp || note == nullptr || note->item == nullptr) return;
    const auto& dataTemplate = static_cast<const TOMEDataTemp&>(*note->item);
    table_->setUpdatesEnabled(false);
    table_->setSortingEnabled(false);
    const int row = RowOf(&dataTemplate);
    // A removed template loses its row. Any other change to a template already shown rewrites its
    // row. An Added template not yet shown gets a row at the end. Other notices about templates
    // that are not shown change nothing.
    if (note->operation == change::Removed) {
        if (row >= 0) table_->removeRow(row);
    } else if (row >= 0) {
        ShowRow(row, dataTemplate);
    } else if (note->operation == change::Added) {
        const int added = table_->rowCount();
        table_->insertRow(added);
        ShowRow(added, dataTemplate);
    }
    Resort();
    table_->setUpdatesEnabled(true);
}

}  // namespace dorirav
