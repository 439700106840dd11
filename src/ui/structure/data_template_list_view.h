#pragma once
// The data template list view: every data template of the project in a
// read-only table, sorted by a click on a column header and reversed by a
// second click.

#include "ui/frame/mdi_child.h"

class QTableWidget;

namespace dorirav {

class TOMEDataTemp;
class TOMEManager;

class TfrmDataTemplateListView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    explicit TfrmDataTemplateListView(TOMEManager& manager);

    void CommitEdits() override {}
    void ProjectChanged(int kind, const ChangeNotice* note) override;

    QTableWidget& Table() const { return *table_; }
    // The row that shows the template, -1 when none does.
    int RowOf(const TOMEDataTemp* dataTemplate) const;

private:
    void Rebuild();
    void ShowRow(int row, const TOMEDataTemp& dataTemplate);
    void Resort();

    TOMEManager& manager_;
    QTableWidget* table_;
};

}  // namespace dorirav
