/*
 * A second, non-interactive view of the canvas's own scene, scaled so that the whole scene
 * rectangle fits, with the area the canvas currently shows drawn over it as a red frame. Instead
 * of letting QGraphicsView paint the items, paintEvent copies a cached pixmap of the scene and
 * then draws the frame. The cache is dropped on refit, and by a single-shot timer that every scene
 * change restarts, so scrolling or zooming the canvas only repaints the frame. Pressing or
 * dragging with the left button centres the canvas on the pointed scene position.
 */
#include "ui/system/diagram_overview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "ui/system/diagram_canvas.h"

namespace dorirav {

namespace {

// How long the diagram must stay unchanged before the overview draws it
// again: the changes of a box being dragged are drawn once, when it stops.
constexpr int kRedrawDelayMs = 150;

}  // namespace

// Shares the canvas's scene rather than a copy, so both views always show the same items.
TDiagramOverview::TDiagramOverview(TDiagramCanvas& canvas, QWidget* parent)
    : QGraphicsView(canvas.scene(), parent), canvas_(canvas) {
    setInteractive(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing, false);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setMinimumSize(120, 90);
    // Scrolling and zooming only move the frame, so the cached picture is kept and only a repaint
    // is asked for.
    const auto follow = [this] { viewport()->update(); };
    connect(canvas_.horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(canvas_.verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(&canvas_, &TDiagramCanvas::ZoomChanged, this, follow);
    // A grown or shrunk scene needs a new fit and a new picture.
    connect(scene(), &QGraphicsScene::sceneRectChanged, this, &TDiagramOverview::Refit);
    redraw_.setSingleShot(true);
    redraw_.setInterval(kRedrawDelayMs);
    connect(&redraw_, &QTimer::timeout, this, [this] {
        picture_ = QPixmap();
        viewport()->update();
    });
    // Each change restarts the timer, so changes less than 150 ms apart keep postponing the redraw
    // until they stop.
    connect(scene(), &QGraphicsScene::changed, this, [this] { redraw_.start(); });
}

void TDiagramOverview::Refit() {
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    picture_ = QPixmap();
}

void TDiagramOverview::paintEvent(QPaintEvent*) {
    // The cache is also rebuilt when its logical size no longer matches the viewport, for example
    // after a resize.
    if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(viewport()->size())) RenderPicture();
    QPainter painter(viewport());
    painter.drawPixmap(0, 0, picture_);
    // drawForeground works in scene coordinates, so the painter takes the view's transform; its
    // rectangle argument is not used.
    painter.setTransform(viewportTransform());
    drawForeground(&painter, QRectF());
}

void TDiagramOverview::RenderPicture() {
    // The pixmap is made in device pixels: a 150×120 viewport at ratio 2 gives a 300×240 pixmap
    // whose logical size stays 150×120, which is the size paintEvent compares against.
    const qreal ratio = devicePixelRatioF();
    picture_ = QPixmap(viewport()->size() * ratio);
    picture_.setDevicePixelRatio(ratio);
    // The pixmap is filled with the viewport's background first, because render only paints items.
    picture_.fill(viewport()->palette().color(viewport()->backgroundRole()));
    QPainter painter(&picture_);
    painter.setTransform(viewportTransform());
    // Renders the scene rectangle onto itself under the fitted transform, so the picture lands
    // where the view itself would draw it.
    scene()->render(&painter, sceneRect(), sceneRect());
}

void TDiagramOverview::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    Refit();
}

void TDiagramOverview::drawForeground(QPainter* painter, const QRectF&) {
    // mapToScene gives a polygon, and its bounding rectangle is the canvas's visible area in scene
    // coordinates.
    const QRectF shown = canvas_.mapToScene(canvas_.viewport()->rect()).boundingRect();
    // Width 0 is a cosmetic pen: one pixel wide at any scale.
    painter->setPen(QPen(QColor(200, 30, 30), 0));
    painter->setBrush(QColor(200, 30, 30, 30));
    painter->drawRect(shown);
}

// The point is mapped through the overview's own transform, then the canvas is scrolled to centre
// on it.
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

// Ignored so that the wheel neither scrolls nor zooms this fitted view and passes to the parent
// instead.
void TDiagramOverview::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace dorirav
