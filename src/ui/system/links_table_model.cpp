/*
 * Presents the project's data links as a five-column table. Each row holds a raw link pointer, and
 * cell text is read from the link each time it is shown. sort records the column and order so that
 * Rebuild can sort again, and it moves persistent indexes so the selection follows its link.
 * Append, Remove and Refresh keep the rows in step with single-link changes. Append always adds at
 * the end, whatever sort is in force.
 */
#include "ui/system/links_table_model.h"

#include <QCollator>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <numeric>

#include "model/items.h"
#include "model/project_data.h"

namespace dorirav {

namespace {

// Listed in the order of the Column enum, which headerData uses to index this array.
const char* const kHeaders[] = {"Src Object", "Src Data", "Percent", "Dest Object", "Dest Data"};

// Drawn once in the constructor and shown only in the "Src Object" column.
QIcon LinkIcon() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 60, 90), 1.5));
    painter.setBrush(QColor(200, 220, 250));
    painter.drawRect(QRectF(1.5, 1.5, 5, 5));
    painter.drawRect(QRectF(9.5, 9.5, 5, 5));
    painter.drawLine(QPointF(6.5, 6.5), QPointF(9.5, 9.5));
    return QIcon(picture);
}

// Empty when the instance or its object is null.
QString ObjectNameOf(const TOMEDataInst* instance) {
    return instance != nullptr && instance->Object != nullptr ? QString::fromStdString(instance->Object->ObjectName())
                                                              : QString();
}

QString DisplayNameOf(const TOMEDataInst* instance) {
    return instance != nullptr && instance->DataTemplate != nullptr
               ? QString::fromStdString(instance->DataTemplate->DisplayName)
               : QString();
}

}  // namespace

TLinksTableModel::TLinksTableModel(QObject* parent) : QAbstractTableModel(parent), linkIcon_(LinkIcon()) {}

int TLinksTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent never has rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TLinksTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// A column outside the enum gives empty text.
QString TLinksTableModel::CellText(const TOMEDataLink& link, int column) {
    switch (column) {
    case SourceObject: return ObjectNameOf(link.Source);
    case SourceData: return DisplayNameOf(link.Source);
    case Percent: return QString::number(link.Percentage);
    case DestinationObject: return ObjectNameOf(link.Destination);
    case DestinationData: return DisplayNameOf(link.Destination);
    default: return {};
    }
}

QVariant TLinksTableModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row out of range gives an empty value. The percentage is
    // right-aligned, and the icon appears only in the first column.
    const TOMEDataLink* link = index.isValid() ? LinkAt(index.row()) : nullptr;
    if (link == nullptr) return {};
    if (role == Qt::DisplayRole) return CellText(*link, index.column());
    if (role == Qt::DecorationRole && index.column() == SourceObject) return linkIcon_;
    if (role == Qt::TextAlignmentRole && index.column() == Percent)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TLinksTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(kHeaders[section]);
}

TOMEDataLink* TLinksTableModel::LinkAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)] : nullptr;
}

// Linear search that returns -1 when the link is absent. Append uses it to refuse duplicates.
int TLinksTableModel::RowOf(const TOMEDataLink* link) const {
    const auto found = std::find(rows_.begin(), rows_.end(), link);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// Notes which link each persistent index pointed to, sorts, then points each index at the new row
// of the same link. For example, a selected link moving from row 0 to row 3 keeps (0, c) as (3,
// c).
void TLinksTableModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<TOMEDataLink*> linksBefore;
    linksBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) linksBefore.push_back(LinkAt(index.row()));
    SortRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(RowOf(linksBefore[static_cast<std::size_t>(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// With no sort column (-1) the rows keep their order. A permutation of row numbers is
// stable-sorted, so equal keys keep their previous order.
void TLinksTableModel::SortRows() {
    if (sortColumn_ < 0 || sortColumn_ >= ColumnCount) return;
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Percentages compare as numbers: 50, 100 and 75 sort as 50, 75, 100, or as 100, 75, 50 when
    // descending.
    if (sortColumn_ == Percent) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int left = rows_[a]->Percentage;
            const int right = rows_[b]->Percentage;
            return descending ? right < left : left < right;
        });
    } else {
        // One collator key per row is built before sorting, so comparisons do not redo the locale
        // collation each time.
        QCollator collator;
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows_.size());
        for (const TOMEDataLink* link : rows_) keys.push_back(collator.sortKey(CellText(*link, sortColumn_)));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int compared = keys[a].compare(keys[b]);
            return descending ? compared > 0 : compared < 0;
        });
    }
    std::vector<TOMEDataLink*> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i : order) sorted.push_back(rows_[i]);
    rows_ = std::move(sorted);
}

void TLinksTableModel::Rebuild(const TOMEProjectData& project) {
    beginResetModel();
    // Takes the project's links in list order, then applies the sort in force, if any.
    rows_.assign(project.DataLinks.begin(), project.DataLinks.end());
    SortRows();
    endResetModel();
}

void TLinksTableModel::Append(TOMEDataLink* link) {
    // Null links and links already present are ignored.
    if (link == nullptr || RowOf(link) >= 0) return;
    const int row = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back(link);
    endInsertRows();
}

void TLinksTableModel::Remove(const TOMEDataLink* link) {
    const int row = RowOf(link);
    if (row < 0) return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void TLinksTableModel::Refresh(const TOMEDataLink* link) {
    const int row = RowOf(link);
    // Repaints the whole row, since any column may have changed.
    if (row >= 0) emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TLinksTableModel::RefreshAll() {
    // Skipped when empty, because rowCount() - 1 would be -1.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

}  // namespace dorirav
