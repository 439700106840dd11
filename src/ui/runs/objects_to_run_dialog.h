#pragma once
// "Select Objects To Run": a check tree of every object below the global
// object; the unchecked ones are left out of runs (their inputs still
// arrive, their models do not run).

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace dorirav {

class TOMEManager;

class TfrmObjectRunSelectDlg : public QDialog {
    Q_OBJECT

public:
    TfrmObjectRunSelectDlg(TOMEManager& manager, QWidget* parent);

    QTreeWidget* Tree() const { return ObTree; }
    // The node of an object; null when the tree does not show it.
    QTreeWidgetItem* NodeOf(const class TOMEDObject* object) const;

    void accept() override;

private:
    void Build();

    TOMEManager& manager_;
    QTreeWidget* ObTree;
};

}  // namespace dorirav
