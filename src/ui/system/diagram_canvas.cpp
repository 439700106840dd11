/*
 * Turns mouse, wheel and key input on a view of the system diagram into selection, moves, links,
 * annotation clicks and zoom, depending on mode_. Each mouse event first records lastScenePoint_,
 * which the keyboard menu keys later use as the menu position. A left press, its moves and its
 * release form one gesture, and the per-mode state between those calls lives in the link, zoom and
 * pressed_ fields. Edit snapshots the selected elements on press and compares them on release,
 * Link draws a temporary line, and Zoom tells a click from a dragged rectangle. Every zoom change
 * goes through ZoomBy.
 */
#include "ui/system/diagram_canvas.h"

#include <QContextMenuEvent>
#include <QGraphicsLineItem>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/frame/resource_library.h"
#include "ui/system/system_diagram.h"

namespace dorirav {

namespace {

// Each wheel notch multiplies the zoom by 1.15; a click or the +/- keys use 1.5 or its inverse.
constexpr double kWheelStep = 1.15;
constexpr double kClickZoom = 1.5;
// A zoom-mode drag shorter than this is a click.
constexpr int kDragDistance = 4;

// Only boxes, arrows and annotations count, so the temporary link line and other scene items are
// passed over when hit-testing.
bool IsElement(const QGraphicsItem* item) {
    return item != nullptr && (item->type() == diagram_item::Box || item->type() == diagram_item::Arrow ||
                               item->type() == diagram_item::Annotation);
}

// The cursor slot of each mode among the program's cursors.
int CursorSlot(DiagramMode mode) {
    switch (mode) {
    case DiagramMode::Link: return 8;
    case DiagramMode::Zoom: return 1;
    case DiagramMode::Text: return 9;
    case DiagramMode::Edit: break;
    }
    return 7;
}

}  // namespace

QRectF ElementBox(const QGraphicsItem& item) {
    // Boxes and annotations give their scene rectangle, so both moves and resizes change it. Any
    // other item, arrows included, gets an empty rectangle at its position, so only a move would
    // show.
    switch (item.type()) {
    case diagram_item::Box: return static_cast<const TObjectBox&>(item).SceneBox();
    case diagram_item::Annotation: return static_cast<const TAnnotationBox&>(item).SceneBox();
    default: return QRectF(item.pos(), QSizeF());
    }
}

TDiagramCanvas::TDiagramCanvas(TSystemDiagram& diagram, QWidget* parent) : QGraphicsView(&diagram, parent), diagram_(diagram) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setCacheMode(QGraphicsView::CacheNone);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // mode_ already starts as Edit, so no ModeChanged is emitted here; the call applies the drag
    // mode and cursor.
    SetMode(DiagramMode::Edit);
}

void TDiagramCanvas::SetMode(DiagramMode mode) {
    const bool changed = mode != mode_;
    mode_ = mode;
    // Only Edit lets the view draw its own rubber band; the other modes handle the left button
    // themselves.
    setDragMode(mode == DiagramMode::Edit ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
    viewport()->setCursor(ProgramCursor(CursorSlot(mode)));
    if (changed) emit ModeChanged(mode);
}

void TDiagramCanvas::ZoomBy(double factor, QPoint anchor) {
    // Zoom reads the horizontal scale m11, so the view is taken to be scaled evenly. At zoom 1 a
    // factor of 1.5 gives 1.5. At the 16 limit the same factor clamps back to 16, and the call
    // returns without scaling or signalling.
    const double target = std::clamp(Zoom() * factor, kMinimumZoom, kMaximumZoom);
    if (target == Zoom()) return;
    const QPointF fixed = mapToScene(anchor);
    // Under NoAnchor the view does not shift itself while scaling; the scroll correction below
    // places the anchor instead.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    scale(target / Zoom(), target / Zoom());
    // Keep the anchored diagram point under the same viewport point.
    const QPointF moved = mapFromScene(fixed);
    // moved − anchor is how far, in viewport pixels, the anchored point drifted, so scrolling by
    // that much puts it back.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + static_cast<int>(std::lround(moved.x() - anchor.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(std::lround(moved.y() - anchor.y())));
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    emit ZoomChanged();
}

void TDiagramCanvas::FitSceneRect() {
    const QRectF items = diagram_.itemsBoundingRect();
    // Runs from the origin to 50 past the furthest item edge, at least 1 before the margin, and
    // always covers the background picture. Items reaching (300, 200) with an 800×600 background
    // give 800×600; an empty diagram with no background gives 51×51.
    diagram_.setSceneRect(QRectF(0, 0, std::max(items.right(), 1.0) + 50, std::max(items.bottom(), 1.0) + 50)
                              .united(QRectF(QPointF(0, 0), QSizeF(diagram_.Background().size()))));
}

void TDiagramCanvas::SelectOnly(QGraphicsItem* item) {
    diagram_.clearSelection();
    if (item == nullptr) return;
    item->setSelected(true);
    item->setFocus();
    ensureVisible(item, 20, 20);
}

QGraphicsItem* TDiagramCanvas::ElementAt(QPoint point) const {
    // items() lists hits topmost first, so the first element found is the one drawn on top.
    for (QGraphicsItem* item : items(point))
        if (IsElement(item)) return item;
    return nullptr;
}

TObjectBox* TDiagramCanvas::BoxAt(QPoint point) const {
    for (QGraphicsItem* item : items(point))
        if (item->type() == diagram_item::Box) return static_cast<TObjectBox*>(item);
    return nullptr;
}

bool TDiagramCanvas::SelectNeighbour(int key) {
    // Starts from the first selected box. With none selected, the diagram's first box is chosen
    // and the call reports success, or false if there are no boxes.
    const QList<QGraphicsItem*> selected = diagram_.selectedItems();
    const auto current = std::find_if(selected.begin(), selected.end(),
                                      [](const QGraphicsItem* item) { return item->type() == diagram_item::Box; });
    if (current == selected.end()) {
        if (diagram_.Boxes().empty()) return false;
        SelectOnly(diagram_.Boxes().front());
        return true;
    }
    const QPointF from = static_cast<TObjectBox*>(*current)->SceneCentre();
    const QPointF direction = key == Qt::Key_Left    ? QPointF(-1, 0)
                              : key == Qt::Key_Right ? QPointF(1, 0)
                              : key == Qt::Key_Up    ? QPointF(0, -1)
                                                     : QPointF(0, 1);
    TObjectBox* best = nullptr;
    double bestScore = INFINITY;
    for (TObjectBox* box : diagram_.Boxes()) {
        const QPointF delta = box->SceneCentre() - from;
        const double along = QPointF::dotProduct(delta, direction);
        const double across = std::abs(delta.x() * direction.y() - delta.y() * direction.x());
        // Within the quarter that the key points into; nearer and straighter wins.
        if (along <= 0 || across > along) continue;
        // along is the distance in the key's direction and across the sideways distance. Boxes
        // behind the start (the start itself included) are skipped, and so are boxes more sideways
        // than forward. Sideways counts double: on Right, a box at (+100, 0) scores 100 and beats
        // one at (+60, +50) scoring 160, while (+30, +40) lies outside the quarter.
        const double score = along + 2 * across;
        if (score < bestScore) {
            bestScore = score;
            best = box;
        }
    }
    if (best == nullptr) return false;
    SelectOnly(best);
    return true;
}

void TDiagramCanvas::RememberSelection() {
    pressed_.clear();
    // Runs after the view has handled the press, so the snapshot already includes an item the
    // press has just selected.
    for (QGraphicsItem* item : diagram_.selectedItems()) pressed_.insert(item, ElementBox(*item));
}

bool TDiagramCanvas::SelectionChanged() const {
    for (auto entry = pressed_.begin(); entry != pressed_.end(); ++entry)
        if (diagram_.items().contains(entry.key()) && ElementBox(*entry.key()) != entry.value()) return true;
    return false;
}

void TDiagramCanvas::mousePressEvent(QMouseEvent* event) {
    lastScenePoint_ = mapToScene(event->position().toPoint());
    setFocus();
    if (event->button() != Qt::LeftButton) return QGraphicsView::mousePressEvent(event);
    switch (mode_) {
    case DiagramMode::Edit:
        QGraphicsView::mousePressEvent(event);
        RememberSelection();
        return;
    case DiagramMode::Link:
        // A press that misses every box starts no link, and the release then emits nothing.
        linkSource_ = BoxAt(event->position().toPoint());
        if (linkSource_ != nullptr) {
            linkLine_ = diagram_.addLine(QLineF(linkSource_->SceneCentre(), lastScenePoint_),
                                         QPen(QColor(0, 90, 200), 1, Qt::DashLine));
            linkLine_->setZValue(10);
        }
        return;
    case DiagramMode::Text: {
        QGraphicsItem* item = ElementAt(event->position().toPoint());
        // Only an annotation on top is passed on; a click on a box or arrow reports null, just
        // like an empty spot.
        emit TextClicked(lastScenePoint_, item != nullptr && item->type() == diagram_item::Annotation
                                              ? static_cast<TAnnotationBox*>(item)
                                              : nullptr);
        return;
    }
    case DiagramMode::Zoom:
        zoomStart_ = event->position().toPoint();
        return;
    }
}

void TDiagramCanvas::mouseMoveEvent(QMouseEvent* event) {
    lastScenePoint_ = mapToScene(event->position().toPoint());
    // Runs on every move, pressed or not, because mouse tracking is on.
    if (mode_ == DiagramMode::Link && linkLine_ != nullptr) {
        linkLine_->setLine(QLineF(linkSource_->SceneCentre(), lastScenePoint_));
        return;
    }
    if (mode_ == DiagramMode::Zoom && (event->buttons() & Qt::LeftButton)) {
        const QRect band = QRect(zoomStart_, event->position().toPoint()).normalized();
        // While both sides stay under 4 pixels the gesture is still a click and no band is shown.
        if (band.width() < kDragDistance && band.height() < kDragDistance) return;
        if (zoomBand_ == nullptr) zoomBand_ = new QRubberBand(QRubberBand::Rectangle, viewport());
        zoomBand_->setGeometry(band);
        zoomBand_->show();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void TDiagramCanvas::mouseReleaseEvent(QMouseEvent* event) {
    lastScenePoint_ = mapToScene(event->position().toPoint());
    if (event->button() != Qt::LeftButton) return QGraphicsView::mouseReleaseEvent(event);
    switch (mode_) {
    case DiagramMode::Edit: {
        // The view finishes its own move or rubber band first, so the comparison sees the final
        // positions.
        QGraphicsView::mouseReleaseEvent(event);
        const bool moved = SelectionChanged();
        pressed_.clear();
        if (moved) {
            FitSceneRect();
            emit LayoutEdited();
        }
        return;
    }
    case DiagramMode::Link: return FinishLink(event->position().toPoint());
    case DiagramMode::Zoom: return FinishZoom(event);
    case DiagramMode::Text: return;
    }
}

void TDiagramCanvas::FinishLink(QPoint point) {
    // Both fields are cleared whatever the outcome. Releasing on the source box or off any box
    // draws no link.
    TObjectBox* source = std::exchange(linkSource_, nullptr);
    delete std::exchange(linkLine_, nullptr);
    TObjectBox* destination = BoxAt(point);
    if (source != nullptr && destination != nullptr && destination != source) emit LinkDrawn(source, destination);
}

void TDiagramCanvas::FinishZoom(QMouseEvent* event) {
    if (zoomBand_ != nullptr && zoomBand_->isVisible()) {
        const QRectF target = mapToScene(zoomBand_->geometry()).boundingRect();
        zoomBand_->hide();
        // The absolute zoom that fits the rectangle both ways: an 800×600 viewport over a 400×200
        // rectangle gives min(2, 3) = 2. ZoomBy multiplies, so it gets factor / Zoom(), and
        // centerOn then centres the rectangle.
        const double factor = std::min(viewport()->width() / target.width(), viewport()->height() / target.height());
        ZoomBy(factor / Zoom(), zoomBand_->geometry().center());
        centerOn(target.center());
        return;
    }
    // Without a drag, Shift or Ctrl zooms out by 1/1.5 around the clicked point; otherwise it
    // zooms in by 1.5.
    const bool out = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    ZoomBy(out ? 1 / kClickZoom : kClickZoom, event->position().toPoint());
}

void TDiagramCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (mode_ != DiagramMode::Edit || event->button() != Qt::LeftButton) return;
    emit ItemActivated(ElementAt(event->position().toPoint()));
}

void TDiagramCanvas::wheelEvent(QWheelEvent* event) {
    // A standard notch is 120 units, so two notches give 1.15² ≈ 1.32 and negative deltas zoom
    // out. Smaller deltas round to 0 and are ignored, and the wheel is never passed on for
    // scrolling.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    ZoomBy(std::pow(kWheelStep, steps), event->position().toPoint());
    event->accept();
}

void TDiagramCanvas::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so keypad keys compare like the main ones.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        // In Edit mode, or with modifiers, Escape goes to the view's default handling.
        if (mode_ != DiagramMode::Edit && modifiers == Qt::NoModifier) {
            SetMode(DiagramMode::Edit);
            return;
        }
        break;
    case Qt::Key_Menu:
        emit MenuRequested(mapToGlobal(mapFromScene(lastScenePoint_)));
        return;
    case Qt::Key_F10:
        if (modifiers == Qt::ShiftModifier) {
            emit MenuRequested(mapToGlobal(mapFromScene(lastScenePoint_)));
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (modifiers == Qt::NoModifier) {
            // Unmodified arrows are consumed even when no neighbour is found, so they never scroll
            // the view.
            SelectNeighbour(event->key());
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomBy(kClickZoom, viewport()->rect().center());
        return;
    case Qt::Key_Minus:
        ZoomBy(1 / kClickZoom, viewport()->rect().center());
        return;
    default: break;
    }
    QGraphicsView::keyPressEvent(event);
}

void TDiagramCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        lastScenePoint_ = mapToScene(event->pos());
        // The menu acts on what was clicked when that was not selected yet.
        QGraphicsItem* item = ElementAt(event->pos());
        // A right click on an unselected element makes it the only selection; on a selected one
        // the whole selection is kept.
        if (item != nullptr && !item->isSelected()) SelectOnly(item);
        emit MenuRequested(event->globalPos());
    } else {
        emit MenuRequested(mapToGlobal(mapFromScene(lastScenePoint_)));
    }
    event->accept();
}

bool TDiagramCanvas::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // ElementAt may return null. An empty hint hides any tooltip, and the event is consumed
        // either way so the view shows none of its own.
        const QString hint = diagram_.HintOf(ElementAt(help->pos()));
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport());
        return true;
    }
    return QGraphicsView::viewportEvent(event);
}

}  // namespace dorirav
