#pragma once
// The run library view: every saved run with, below it, the objects whose
// data it saved and their saved values. From here runs are renamed and
// deleted, and saved values opened in the value views, exported, copied,
// dragged and deleted. One at most.

#include <QModelIndex>
#include <vector>

#include "ui/frame/mdi_child.h"
#include "ui/structure/item_commands.h"

class QAction;
class QMenu;
class QTreeView;

namespace dorirav {

class TfrmKARUMDIParent;
class TOMEValue;
class TRunLibraryModel;

class TfrmRunLibraryView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    // A full refresh expands every node while the library holds at most
    // this many saved values; a larger one opens with its runs listed.
    static constexpr int kExpandAllLimit = 2000;
    static constexpr int kMaxRunsInMenu = 99;

    TfrmRunLibraryView(TfrmKARUMDIParent& frame, RunPropertiesEditor editRun);

    void CommitEdits() override {}
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    bool ViewAuto(bool queryOnly) override;
    bool ViewAsGraph(bool queryOnly) override;
    bool ViewAsRaster(bool queryOnly) override;
    bool ViewAsNumeric(bool queryOnly) override;
    void PreparePopup() override;

    QTreeView* Tree() const { return TreeViewRunLibrary; }
    TRunLibraryModel* Model() const { return model_; }
    QMenu* PopupMenu() const { return popup_; }
    QMenu* RunsMenu() const { return runsMenu_; }
    bool ValueSelected() const { return valueSelected_; }
    TOMEValue* SelectedValue() const;

    // Selects the node, expanding its ancestors and scrolling it into view.
    void SelectIndex(const QModelIndex& index);
    // The node after the selected one whose caption holds `text`; false
    // when there is none.
    bool Find(const QString& text);
    bool FindNext() { return Find(lastSearch_); }
    // Writes the selected value as the file's extension says; false, after
    // saying why, when it cannot be written.
    bool ExportSelectedValue(const QString& fileName);

    QAction* ActnEditRun;
    QAction* ActnDeleteRun;
    QAction* ActnDeleteSaved;
    QAction* ActnViewValue;
    QAction* ActnViewRaster;
    QAction* ActnViewNumeric;
    QAction* ActnViewGraph;
    QAction* ActnExportValue;
    QAction* ActnCopyValue;
    QAction* ActnFind;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class ValueView { Default, Raster, Numeric, Graph };

    QAction* NewAction(const QString& caption, const QString& hint, void (TfrmRunLibraryView::*handler)());
    void RefreshAll();
    void ExpandAsRefreshed();
    void SelectionChanged();
    void FillRunsMenu(QMenu& menu);
    void OpenSelected(ValueView how);
    void ShowValueText(TOMEValue& value, const QString& title);
    void ExecuteEditRun();
    void ExecuteDeleteRun();
    void ExecuteDeleteSaved();
    void ExecuteExport();
    void ExecuteCopy();
    void ExecuteFind();
    void RunDefaultCommand();
    void RunDeleteCommand();
    std::vector<int> PathOf(const QModelIndex& index) const;
    QModelIndex IndexAt(const std::vector<int>& path) const;

    TfrmKARUMDIParent& frame_;
    RunPropertiesEditor editRun_;
    TRunLibraryModel* model_;
    QTreeView* TreeViewRunLibrary;
    QMenu* popup_;
    QMenu* runsMenu_;
    QString lastSearch_;
    bool valueSelected_ = false;
    // The tree was built once; a view opened during a run builds it at once.
    bool built_ = false;
};

}  // namespace dorirav
