#pragma once
// The class information view: the project's class library as a tree, from
// which classes, data templates and models are added, edited, deleted and
// cloned, model formulas opened and the class wizard started.

#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "ui/frame/mdi_child.h"

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace dorirav {

class TClassTree;
class TfrmKARUMDIParent;

class TfrmClassInformationView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    explicit TfrmClassInformationView(TfrmKARUMDIParent& frame);

    void CommitEdits() override {}
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    void PreparePopup() override;
    bool EditFind(bool queryOnly) override;
    bool EditFindNext(bool queryOnly) override;

    // Whether a pop-up command applies to the selected node (null: none).
    using NodeTest = std::function<bool(const QTreeWidgetItem*)>;

    TClassTree& Tree() const { return *tree_; }
    QMenu& Popup() const { return *popup_; }
    // The pop-up command with this caption (as in the menu, with its "&").
    QAction* CommandAction(const QString& caption) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPopup();
    void FillNavigation(QMenu& menu, bool models);
    void ShowPopupAt(const QPoint& treePosition);
    // At the middle of the selected node, when that node is fully visible.
    void ShowPopupForSelected();
    // Enter or a double click.
    void OpenSelected();
    void DeleteSelected();
    void InsertAtSelected();
    void Find();
    void FindNext();
    QTreeWidgetItem* Selected() const;

    TfrmKARUMDIParent& frame_;
    TClassTree* tree_;
    QMenu* popup_;
    std::vector<std::pair<QAction*, NodeTest>> commands_;
    QMenu* classesMenu_ = nullptr;
    QMenu* modelsMenu_ = nullptr;
    QString lastSearch_;
};

}  // namespace dorirav
