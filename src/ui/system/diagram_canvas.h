#pragma once
// The widget that shows a system diagram and turns the mouse and keys into
// the diagram's modes: Edit (select, move, resize, rubber band), Link (drag
// from one box to another), Text (click to place or edit an annotation) and
// Zoom (click to zoom in, Shift+click out, drag a rectangle to fit it). The
// wheel zooms in every mode; the arrow keys move the selection from box to
// box.

#include <QGraphicsView>
#include <QHash>
#include <cstdint>

class QGraphicsLineItem;
class QRubberBand;

namespace dorirav {

class TAnnotationBox;
class TObjectBox;
class TSystemDiagram;

enum class DiagramMode : std::uint8_t { Link = 0, Edit = 1, Zoom = 2, Text = 3 };

class TDiagramCanvas final : public QGraphicsView {
    Q_OBJECT

public:
    static constexpr double kMinimumZoom = 0.02;
    static constexpr double kMaximumZoom = 16;

    TDiagramCanvas(TSystemDiagram& diagram, QWidget* parent = nullptr);

    TSystemDiagram& Diagram() const { return diagram_; }
    DiagramMode Mode() const { return mode_; }
    void SetMode(DiagramMode mode);

    // The last place the mouse was over the diagram, in diagram coordinates.
    QPointF LastScenePoint() const { return lastScenePoint_; }
    double Zoom() const { return transform().m11(); }
    // Multiplies the zoom, keeping `anchor` (viewport coordinates) in place.
    void ZoomBy(double factor, QPoint anchor);
    // Shows the diagram's scene rectangle from its origin to beyond its
    // furthest element.
    void FitSceneRect();
    // Selects only `item` (none clears the selection) and shows it.
    void SelectOnly(QGraphicsItem* item);
    // Moves the selection to the nearest box in the direction of an arrow key.
    bool SelectNeighbour(int key);

signals:
    void ModeChanged(DiagramMode mode);
    // Link mode: the person dragged from one box onto another.
    void LinkDrawn(TObjectBox* source, TObjectBox* destination);
    // Text mode: a click on an empty spot (no annotation) or on an annotation.
    void TextClicked(QPointF scenePoint, TAnnotationBox* annotation);
    // Edit mode: a double click on an element (none on an empty spot).
    void ItemActivated(QGraphicsItem* item);
    void MenuRequested(QPoint globalPosition);
    // The person moved or resized elements.
    void LayoutEdited();
    void ZoomChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The topmost box, arrow or annotation at a viewport point.
    QGraphicsItem* ElementAt(QPoint point) const;
    TObjectBox* BoxAt(QPoint point) const;
    void RememberSelection();
    bool SelectionChanged() const;
    void FinishLink(QPoint point);
    void FinishZoom(QMouseEvent* event);

    TSystemDiagram& diagram_;
    DiagramMode mode_ = DiagramMode::Edit;
    QPointF lastScenePoint_;
    // Link mode: the box the drag started on and the line that follows it.
    TObjectBox* linkSource_ = nullptr;
    QGraphicsLineItem* linkLine_ = nullptr;
    // Zoom mode: where the press was and the rectangle being dragged.
    QPoint zoomStart_;
    QRubberBand* zoomBand_ = nullptr;
    // Edit mode: the places of the selected elements when the press began.
    QHash<QGraphicsItem*, QRectF> pressed_;
};

// Where a diagram element stands and how large it is, to notice moves and
// resizes.
QRectF ElementBox(const QGraphicsItem& item);

}  // namespace dorirav
