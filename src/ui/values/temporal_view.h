#pragma once
// The temporal data view: every temporal value of the project as a bar on a
// common time axis, like a Gantt chart, one row per value with the data it
// belongs to as its label and its data template's colour. From a row the
// pop-up menu (or a double click) edits the value's temporal information or
// opens it in a graph or a numeric view. One such view per program.

#include <QImage>
#include <QWidget>
#include <vector>

#include "ui/frame/mdi_child.h"
#include "ui/values/temporal_layout.h"

class QAction;
class QMenu;
class QScrollArea;

namespace dorirav {

class TfrmKARUMDIParent;
class TfrmTemporalDataView;

// The chart's picture, with the hints and the mouse.
class TTemporalCanvas : public QWidget {
    Q_OBJECT

public:
    explicit TTemporalCanvas(TfrmTemporalDataView& view);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TfrmTemporalDataView& view_;
};

class TfrmTemporalDataView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    explicit TfrmTemporalDataView(TfrmKARUMDIParent& frame);

    void ProjectChanged(int kind, const ChangeNotice* note) override;
    void CommitEdits() override {}
    void PreparePopup() override;

    const std::vector<TemporalRow>& Rows() const { return rows_; }
    const TemporalAxis& Axis() const { return axis_; }
    const GanttLayout& Layout() const { return layout_; }
    const QImage& Picture() const { return picture_; }
    // The row at a point of the picture; -1 for none.
    int RowAtPoint(QPoint point) const;
    // The hint at a point of the picture.
    QString HintAt(QPoint point) const;
    // The commands on the row the pop-up menu opened over.
    void SetPopupRow(int row) { popupRow_ = row; }
    void EditRow(int row);

    QAction* ActnEditTemporal;
    QAction* ActnViewGraph;
    QAction* ActnViewNumeric;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TTemporalCanvas;

    // The rows of every temporal definition but `leaving`.
    void Rebuild(const TOMEAbstractObject* leaving = nullptr);
    // Draws the picture again when the width it needs changed.
    void Draw(bool force);
    const TemporalRow* PopupRow() const;

    TfrmKARUMDIParent& frame_;
    QScrollArea* scroll_;
    TTemporalCanvas* canvas_;
    QMenu* popup_;
    std::vector<TemporalRow> rows_;
    TemporalAxis axis_;
    GanttLayout layout_;
    QImage picture_;
    int popupRow_ = -1;
    bool rebuildPending_ = false;
};

void RegisterTemporalDataView(TfrmKARUMDIParent& frame);

}  // namespace dorirav
