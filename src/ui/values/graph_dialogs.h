#pragma once
// The graph view's dialogs: choosing a function series, and choosing several
// values to graph at once (the configure dialog has a file of its own).

#include <QDialog>
#include <vector>

#include "ui/values/graph_configure_dialog.h"
#include "ui/values/graph_functions.h"
#include "ui/values/graph_view.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace dorirav {

class TfrmKARUMDIChild;
class TOMEDataInst;
class TOMEManager;

// "Add New Function Series": the function, the series it works on and the
// period of the functions that take one.
class TfrmAddFunctionSeriesDlg : public QDialog {
    Q_OBJECT

public:
    TfrmAddFunctionSeriesDlg(const QStringList& seriesTitles, QWidget* parent = nullptr);
    GraphFunction Function() const;
    // -1 for every series.
    int Source() const;
    int Period() const;
    QListWidget* FunctionList() const { return functions_; }
    QComboBox* SourceBox() const { return source_; }
    QSpinBox* PeriodBox() const { return period_; }

private:
    QListWidget* functions_;
    QComboBox* source_;
    QSpinBox* period_;
};

// "Select Multiple Data To Graph": every one-row matrix of every object,
// preset with the data the active view shows.
class TfrmMultiGraphDataDlg : public QDialog {
    Q_OBJECT

public:
    TfrmMultiGraphDataDlg(TOMEManager& manager, TfrmKARUMDIChild* activeView, QWidget* parent = nullptr);
    QListWidget* DataCB() const { return dataList_; }
    QPushButton* CreateButton() const { return create_; }
    std::vector<TOMEDataInst*> CheckedInstances() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateCreateButton();

    QListWidget* dataList_;
    QPushButton* create_;
    std::vector<TOMEDataInst*> instances_;
};

// Puts a new graph view with its series into the window, Ready, with room
// enough to read, in front.
void ShowNewGraph(TfrmKARUMDIParent& frame, TfrmGraphView& view);
// A new graph view of the checked data, or null when none could be graphed.
TfrmGraphView* CreateMultiGraph(TfrmKARUMDIParent& frame, const std::vector<TOMEDataInst*>& instances);
// The multi-graph dialog over the active view, then the graph.
void ShowMultiGraphSelection(TfrmKARUMDIParent& frame, TfrmKARUMDIChild* view);

}  // namespace dorirav
