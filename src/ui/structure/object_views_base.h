#pragma once
// What the object information view and the object data view share: the
// object tree, the pop-up commands on objects, saved data and values, the
// mouse and keys of the tree, searching, and the change notices.

#include <QAction>
#include <QString>
#include <vector>

#include "ui/frame/mdi_child.h"
#include "ui/structure/object_views_tree.h"

class QMenu;

namespace dorirav {

class TfrmKARUMDIParent;

class TObjectTreeView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    TObjectTree& Tree() const { return *tree_; }
    QMenu* PopupMenu() const { return popup_; }
    // True while the selected node is a data instance or a saved run value.
    bool ValueSelected() const;

    // --- View operations -----------------------------------------------------
    bool ViewAuto(bool queryOnly) override;
    bool ViewAsGraph(bool queryOnly) override;
    bool ViewAsRaster(bool queryOnly) override;
    bool ViewAsNumeric(bool queryOnly) override;
    bool GetSelectedDataInstances(std::vector<TOMEDataInst*>& instances) override;
    // Stores a scalar that is being edited in place.
    void CommitEdits() override;
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    void PreparePopup() override;

    // --- Commands, for the menus and for those who drive the view ---------------
    // The value of the selected node and the file or clipboard.
    bool ImportSelectedValue(const QString& fileName);
    bool ExportSelectedValue(const QString& fileName);
    void CopySelectedValue();
    bool PasteIntoSelectedValue();
    // Excludes the selected object from runs, or includes it again.
    void ToggleSelectedObjectInRuns();
    // Selects the next node after the selected one whose text holds `text`.
    bool FindNext(const QString& text);

    // The shared commands, by caption role.
    QAction* EditObjectAction() const { return ActnEditObject; }
    QAction* EnabledInRunAction() const { return ActnEnabledInRun; }
    QAction* CopyValueAction() const { return ActnCopyValue; }
    QAction* ImportRasterAction() const { return ActnImportRaster; }
    QAction* ExportRasterAction() const { return ActnExportRaster; }
    QAction* PasteValueAction() const { return ActnPasteValue; }

protected:
    // `dataView` picks the object data view's captions of the shared commands.
    TObjectTreeView(TfrmKARUMDIParent& frame, std::int32_t kind, const QString& menuCaption, bool dataView);

    // The node under the selection's own commands (Enter, double click,
    // Delete, Insert); each view adds its own node kinds.
    virtual void RunDefaultCommand(const QModelIndex& node);
    virtual void RunDeleteCommand(const QModelIndex& node);
    virtual void RunInsertCommand(const QModelIndex&) {}
    // Enables the commands for the selected node.
    virtual void UpdateCommands();
    // After the tree followed a change.
    virtual void AfterChange() {}

    // The object of the selected object node: an object or, in the object
    // data view, the root.
    virtual TOMEDObject* SelectedObject() const;
    TOMEValue* SelectedValue() const;
    QModelIndex SelectedNode() const;

    // A command owned by the view, its hint shown in the status bar.
    template <class Handler>
    QAction* NewAction(const QString& caption, const QString& hint, Handler handler) {
        auto* action = new QAction(caption, this);
        action->setStatusTip(hint);
        action->setToolTip(hint.isEmpty() ? caption : hint);
        connect(action, &QAction::triggered, this, handler);
        return action;
    }
    // A command whose work belongs to a view or dialog not yet part of the
    // program: it is listed but stays disabled.
    QAction* UnavailableAction(const QString& caption, const QString& hint);

    void AddSharedObjectCommands(QMenu& menu);
    void AddSharedValueCommands(QMenu& menu);
    void AddFindCommand(QMenu& menu);
    void OpenPopupAt(const QPoint& globalPosition);

    bool eventFilter(QObject* watched, QEvent* event) override;

    TfrmKARUMDIParent& frame_;
    TObjectTree* tree_;
    QMenu* popup_;
    // The object data view: its captions and its narrower import commands.
    bool dataView_;

    QAction* ActnEditObject;
    QAction* ActnDeleteObject;
    QAction* ActnShowSystem;
    QAction* ActnEditScalars;
    QAction* ActnEditFormula;
    QAction* ActnEnabledInRun;
    QAction* ActnDeleteSaved;
    QAction* ActnViewValue;
    QAction* ActnViewRaster;
    QAction* ActnViewNumeric;
    QAction* ActnViewGraph;
    QAction* ActnEditScalar;
    QAction* ActnImportValue;
    QAction* ActnImportWizard;
    QAction* ActnExportValue;
    QAction* ActnImportRaster;
    QAction* ActnExportRaster;
    QAction* ActnCopyValue;
    QAction* ActnPasteValue;
    QAction* ActnEditTemporal;
    QAction* ActnFind;
    QAction* ActnFindNext;

private:
    void CreateSharedActions(bool dataView);
    void ExecuteImportValue();
    void ExecuteExportValue();
    void ExecuteImportRaster();
    void ExecuteExportRaster();
    void ExecuteEditFormula();
    void ExecuteFind();
    // The view-value commands answer while a value is selected and the
    // command is available.
    bool AnswerValueCommand(QAction* action, bool queryOnly);
    bool HandleKey(QKeyEvent& event);

    QString lastSearch_;
};

}  // namespace dorirav
