#include "ui/system/diagram_overview.h"

#include <QMouseEvent>
#include <QScrollBar>

#include "ui/system/diagram_canvas.h"

namespace dorirav {

TDiagramOverview::TDiagramOverview(TDiagramCanvas& canvas, QWidget* parent)
    : QGraphicsView(canvas.scene(), parent), canvas_(canvas) {
    setInteractive(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing, false);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setMinimumSize(120, 90);
    const auto follow = [this] { viewport()->update(); };
    connect(canvas_.horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(canvas_.verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(&canvas_, &TDiagramCanvas::ZoomChanged, this, follow);
    connect(scene(), &QGraphicsScene::sceneRectChanged, this, &TDiagramOverview::Refit);
}

void TDiagramOverview::Refit() { fitInView(sceneRect(), Qt::KeepAspectRatio); }

void TDiagramOverview::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    Refit();
}

void TDiagramOverview::drawForeground(QPainter* painter, const QRectF&) {
    const QRectF shown = canvas_.mapToScene(canvas_.viewport()->rect()).boundingRect();
    painter->setPen(QPen(QColor(200, 30, 30), 0));
    painter->setBrush(QColor(200, 30, 30, 30));
    painter->drawRect(shown);
}

void TDiagramOverview::CentreCanvasAt(QPoint point) {
    canvas_.centerOn(mapToScene(point));
    viewport()->update();
}

void TDiagramOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) CentreCanvasAt(event->position().toPoint());
}

void TDiagramOverview::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) CentreCanvasAt(event->position().toPoint());
}

void TDiagramOverview::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace dorirav
