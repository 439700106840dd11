#pragma once
// The links view: every data link of the project in a table ("Src Object",
// "Src Data", "Percent", "Dest Object", "Dest Data"), sortable by any column,
// kept current as links come and go and objects and templates are renamed.
// "Edit link..." (also a double click or Enter) opens the link dialog for
// the row's two objects.

#include "ui/frame/mdi_child.h"

class QTableView;

namespace dorirav {

class TfrmKARUMDIParent;
class TLinksTableModel;
class TOMEDataLink;

class TfrmLinksView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    explicit TfrmLinksView(TfrmKARUMDIParent& frame);

    void CommitEdits() override {}
    void ProjectChanged(int kind, const ChangeNotice* note) override;

    QTableView* Table() const { return table_; }
    TLinksTableModel& Model() const { return *model_; }
    QAction* EditLinkAction() const { return ActnEditLink; }
    // The link of the current row; null without one.
    TOMEDataLink* CurrentLink() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild();
    void EditCurrentLink();
    void UpdateCommands();

    TfrmKARUMDIParent& frame_;
    TLinksTableModel* model_;
    QTableView* table_;
    QMenu* popup_;
    QAction* ActnEditLink;
};

}  // namespace dorirav
