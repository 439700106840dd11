#pragma once
// The overview box of a system diagram: the whole diagram scaled to fit,
// with a frame around the part the diagram's window shows. Pressing or
// dragging in it moves that part.

#include <QGraphicsView>
#include <QPixmap>
#include <QTimer>

namespace dorirav {

class TDiagramCanvas;

class TDiagramOverview final : public QGraphicsView {
    Q_OBJECT

public:
    explicit TDiagramOverview(TDiagramCanvas& canvas, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(150, 120); }
    // Fits the whole diagram again (after it grew or shrank).
    void Refit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void CentreCanvasAt(QPoint point);
    void RenderPicture();

    TDiagramCanvas& canvas_;
    // The whole diagram drawn at the overview's scale, drawn again a moment
    // after the diagram last changed: moving the frame as the diagram's
    // window scrolls repaints this picture, not every item of the diagram.
    QPixmap picture_;
    QTimer redraw_;
};

}  // namespace dorirav
