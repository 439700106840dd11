#pragma once
// The rows of the links view: one per data link, in the order of the
// project's link list until sorted. Texts are read from the links when
// shown, so renamed objects and templates need only a repaint. Sorting
// works on keys made once per sort ("Percent" as numbers, the other columns
// as text in the user's locale), so that a hundred thousand links sort in a
// blink.

#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

namespace dorirav {

class TOMEDataLink;
class TOMEProjectData;

class TLinksTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { SourceObject, SourceData, Percent, DestinationObject, DestinationData, ColumnCount };

    explicit TLinksTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Every link of the project, in list order (sorted again when a sort
    // is in force).
    void Rebuild(const TOMEProjectData& project);
    void Append(TOMEDataLink* link);
    void Remove(const TOMEDataLink* link);
    void Refresh(const TOMEDataLink* link);
    // Names shown in the rows changed: repaint them all.
    void RefreshAll();

    TOMEDataLink* LinkAt(int row) const;
    // The text a cell shows.
    static QString CellText(const TOMEDataLink& link, int column);

private:
    int RowOf(const TOMEDataLink* link) const;
    void SortRows();

    std::vector<TOMEDataLink*> rows_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QIcon linkIcon_;
};

}  // namespace dorirav
