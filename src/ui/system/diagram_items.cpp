/*
 * Draws three kinds of diagram items: an object box (picture, label, markers and frames), a link
 * arrow between two boxes, and a resizable text annotation. By Z value boxes sit above
 * annotations, which sit above arrows. A box reports to its DiagramWatcher whenever its position
 * or picture changes. An arrow holds references to its two boxes and recomputes its end points
 * from their scene rectangles only when Follow is called. Below a legible scale, boxes and arrows
 * draw flat shapes, and both movable items keep their position at or beyond the origin.
 */
#include "ui/system/diagram_items.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "model/items_object.h"

namespace dorirav {

namespace {

// Room around a box's picture for its markers and frames.
constexpr double kMarkerMargin = 10;
constexpr double kLabelGap = 2;
constexpr double kArrowHead = 9;
constexpr double kGripSize = 7;
constexpr QSizeF kSmallestAnnotation(16, 12);

// Below this scale a label's text is a few pixels high and cannot be read:
// boxes and arrows are drawn in outline, which also keeps a diagram of
// many thousand objects quick to draw zoomed out and in the overview.
constexpr double kLegibleScale = 0.4;

// Both made once, since the scene asks every box for its bounds again and
// again, and never destroyed: a font must not outlive the application.
const QFont& LabelFont() {
    static const QFont* font = [] {
        auto* labels = new QFont;
        labels->setPixelSize(11);
        return labels;
    }();
    return *font;
}

const QFontMetricsF& LabelMetrics() {
    static const QFontMetricsF* metrics = new QFontMetricsF(LabelFont());
    return *metrics;
}

// The width of a label as drawn. Shaping a text is slow enough to matter
// for a diagram of many thousand boxes; a label of plain printable ASCII,
// which object names almost always are, adds up the advances of its
// characters instead, each measured once.
double LabelWidth(const QString& label) {
    constexpr char16_t kFirst = u' ';
    constexpr char16_t kLast = u'~';
    // One advance for each of the 95 characters from space to tilde, measured on the first call.
    static std::array<double, kLast - kFirst + 1> advances = [] {
        std::array<double, kLast - kFirst + 1> measured{};
        for (char16_t c = kFirst; c <= kLast; ++c) measured[c - kFirst] = LabelMetrics().horizontalAdvance(QChar(c));
        return measured;
    }();
    double width = 0;
    for (const QChar c : label) {
        // Any other character, such as an accented letter, measures the whole label the slow way.
        // An empty label is 0 wide, and "Tank 2" adds six table entries.
        if (c.unicode() < kFirst || c.unicode() > kLast) return LabelMetrics().horizontalAdvance(label);
        width += advances[c.unicode() - kFirst];
    }
    return width;
}

bool Legible(const QPainter& painter) {
    return QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter.worldTransform()) >= kLegibleScale;
}

QPolygonF Triangle(QPointF a, QPointF b, QPointF c) { return QPolygonF({a, b, c}); }

// Where the segment from the centre of `box` towards `towards` leaves it.
QPointF ExitPoint(const QRectF& box, const QPointF& towards) {
    const QPointF centre = box.center();
    const QPointF delta = towards - centre;
    if (delta.isNull()) return centre;
    const double halfWidth = box.width() / 2;
    const double halfHeight = box.height() / 2;
    // The smaller ratio of half-size to offset reaches the nearer edge; capping at 1 returns
    // `towards` itself when it lies inside the box. For a 100×40 box centred on (50, 20) towards
    // (250, 20), scaleX = 50/200 = 0.25 and scaleY is infinite, giving (100, 20) on the right
    // edge. Towards (60, 25) the ratios 5 and 4 are capped to 1.
    const double scaleX = delta.x() != 0 ? halfWidth / std::abs(delta.x()) : INFINITY;
    const double scaleY = delta.y() != 0 ? halfHeight / std::abs(delta.y()) : INFINITY;
    const double scale = std::min({scaleX, scaleY, 1.0});
    return centre + delta * scale;
}

}  // namespace

// The movable items' itemChange uses this, so no box or annotation lands at a negative coordinate.
QPointF ClampToOrigin(const QPointF& position) {
    return QPointF(std::max(0.0, position.x()), std::max(0.0, position.y()));
}

// --- Object box -------------------------------------------------------------------

TObjectBox::TObjectBox(TOMEDObject& object, const MarkerStyle& style, DiagramWatcher& watcher)
    : object_(object), objectId_(object.ObjectID), style_(style), watcher_(watcher) {
    // ItemSendsGeometryChanges is what makes itemChange receive the position changes it clamps and
    // reports.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
    setZValue(2);
}

void TObjectBox::SetPicture(const QPixmap& picture) {
    // Pixmaps that share their data have the same cache key, so setting the current picture again
    // does nothing.
    if (picture.cacheKey() == picture_.cacheKey()) return;
    // The bounds depend on the picture size, so the scene is told before it changes. The watcher
    // is told afterwards because the box's scene rectangle changed too.
    prepareGeometryChange();
    picture_ = picture;
    watcher_.BoxMoved(*this);
}

void TObjectBox::SetLabel(const QString& label) {
    if (label == label_) return;
    prepareGeometryChange();
    label_ = label;
    // Cached because LabelRect, and so boundingRect, uses it on every call.
    labelWidth_ = LabelWidth(label_);
}

void TObjectBox::SetMarkers(const BoxMarkers& markers) {
    if (markers == markers_) return;
    markers_ = markers;
    // Markers lie inside the 10-unit margin already in the bounds, so a repaint suffices.
    update();
}

void TObjectBox::SetExcluded(bool excluded) {
    if (excluded == excluded_) return;
    excluded_ = excluded;
    update();
}

QRectF TObjectBox::LabelRect() const {
    const double height = LabelMetrics().height();
    const double width = labelWidth_ + 4;
    // Centred under the picture, 2 below it, with 4 of padding: a 32×32 picture with a 40-wide
    // label gives (−6, 34, 44, label height).
    return QRectF(picture_.width() / 2.0 - width / 2, picture_.height() + kLabelGap, width, height);
}

QRectF TObjectBox::boundingRect() const {
    const QRectF picture(QPointF(0, 0), picture_.size());
    // The label may be wider than the picture plus its margins, hence the union.
    return picture.adjusted(-kMarkerMargin, -kMarkerMargin, kMarkerMargin, kMarkerMargin).united(LabelRect());
}

void TObjectBox::PaintMarkers(QPainter& painter) const {
    const double w = picture_.width();
    const double h = picture_.height();
    painter.setPen(Qt::NoPen);
    if (markers_.children && style_.childTags) {
        painter.setBrush(style_.childColour);
        // Three 4×4 squares over the top-right corner mark children; a square with a short stem at
        // the top-left marks a parent.
        for (int i = 0; i < 3; ++i) painter.drawRect(QRectF(w - 14 + 5 * i, -7, 4, 4));
    }
    if (markers_.parent && style_.parentTags) {
        painter.setBrush(style_.parentColour);
        painter.drawRect(QRectF(0, -9, 4, 4));
        painter.setPen(QPen(style_.parentColour, 1));
        painter.drawLine(QPointF(2, -5), QPointF(2, -1));
        painter.setPen(Qt::NoPen);
    }
    if (!style_.linkTags) return;
    painter.setBrush(style_.linkColour);
    const double upper = h * 0.3;
    // Triangles sit at 30% and 70% of the picture height, just outside the left and right edges
    // and within the margin.
    const double lower = h * 0.7;
    // Links with the parent on the left edge, links with children on the
    // right; each triangle points the way the data flows.
    if (markers_.inputFromParent)
        painter.drawPolygon(Triangle({-8, upper - 3}, {-8, upper + 3}, {-2, upper}));
    if (markers_.outputToParent)
        painter.drawPolygon(Triangle({-2, lower - 3}, {-2, lower + 3}, {-8, lower}));
    if (markers_.inputFromChild)
        painter.drawPolygon(Triangle({w + 8, upper - 3}, {w + 8, upper + 3}, {w + 2, upper}));
    if (markers_.outputToChild)
        painter.drawPolygon(Triangle({w + 2, lower - 3}, {w + 2, lower + 3}, {w + 8, lower}));
}

void TObjectBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF picture(QPointF(0, 0), picture_.size());
    // Zoomed out, only the picture area is filled: blue when selected, red when excluded,
    // grey-blue otherwise. Label, markers and frames are skipped.
    if (!Legible(*painter)) {
        const QColor fill = option->state & QStyle::State_Selected ? QColor(0, 90, 200)
                            : excluded_                            ? QColor(200, 60, 60)
                                                                   : QColor(90, 110, 140);
        painter->fillRect(picture, fill);
        return;
    }
    painter->drawPixmap(QPointF(0, 0), picture_);
    painter->setFont(LabelFont());
    painter->setPen(Qt::black);
    painter->drawText(LabelRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label_);
    PaintMarkers(*painter);
    painter->setBrush(Qt::NoBrush);
    if (excluded_) {
        painter->setPen(QPen(Qt::red, 1.5, Qt::DotLine));
        painter->drawRect(picture.adjusted(-3, -3, 3, 3));
    }
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        // The selection frame takes in the label as well as the picture.
        painter->drawRect(picture.united(LabelRect()).adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

QVariant TObjectBox::itemChange(GraphicsItemChange change, const QVariant& value) {
    // The returned clamped point becomes the position actually set, so a drag past the left or top
    // edge stops at 0.
    if (change == ItemPositionChange) return ClampToOrigin(value.toPointF());
    if (change == ItemPositionHasChanged) watcher_.BoxMoved(*this);
    return QGraphicsItem::itemChange(change, value);
}

// --- Link arrow -------------------------------------------------------------------

TLinkArrow::TLinkArrow(TObjectBox& source, TObjectBox& destination, const bool& showText)
    : source_(source), destination_(destination), showText_(showText) {
    // Selectable but not movable; the arrow's place comes only from Follow.
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setZValue(0);
    Follow();
}

void TLinkArrow::SetText(const QString& text) {
    if (text == text_) return;
    prepareGeometryChange();
    text_ = text;
}

void TLinkArrow::Follow() {
    prepareGeometryChange();
    QPointF start = source_.SceneCentre();
    const QPointF end = destination_.SceneCentre();
    // An arrow needs a direction even between boxes on top of each other.
    if (start == end) start.rx() += 1;
    // Each end is where the centre-to-centre line leaves its own box, so the line spans the gap
    // between the boxes.
    line_ = QLineF(ExitPoint(source_.SceneBox(), end), ExitPoint(destination_.SceneBox(), start));
}

QRectF TLinkArrow::TextRect() const {
    // showText_ is a reference to a flag held outside the arrow. Hidden or empty text gives a null
    // rectangle, which the bounds, shape and paint all skip.
    if (!showText_ || text_.isEmpty()) return {};
    const QSizeF size = LabelMetrics().size(Qt::TextSingleLine, text_) + QSizeF(6, 2);
    return QRectF(line_.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF TLinkArrow::boundingRect() const {
    const QRectF line = QRectF(line_.p1(), line_.p2()).normalized();
    return line.adjusted(-kArrowHead, -kArrowHead, kArrowHead, kArrowHead).united(TextRect());
}

QPainterPath TLinkArrow::shape() const {
    QPainterPath path;
    path.moveTo(line_.p1());
    path.lineTo(line_.p2());
    QPainterPathStroker stroker;
    // A 7-wide stroke makes the thin line easy to click, and the text rectangle is clickable too.
    stroker.setWidth(7);
    QPainterPath outline = stroker.createStroke(path);
    if (const QRectF text = TextRect(); !text.isNull()) outline.addRect(text);
    return outline;
}

void TLinkArrow::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const bool selected = option->state & QStyle::State_Selected;
    const QColor colour = selected ? QColor(0, 90, 200) : QColor(40, 40, 40);
    if (!Legible(*painter)) {
        // A width-0 pen gives a one-pixel line at any zoom; no head or text is drawn.
        painter->setPen(QPen(colour, 0));
        painter->drawLine(line_);
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, selected ? 2 : 1));
    painter->drawLine(line_);
    if (line_.length() > 0) {
        // The head is built from the unit vector pointing back from the tip: 9 long and 2 × 0.45 ×
        // 9 = 8.1 wide at its base. A zero-length line has no direction and gets no head.
        const QLineF back = QLineF(line_.p2(), line_.p1()).unitVector();
        const QPointF along = (back.p2() - back.p1()) * kArrowHead;
        const QPointF across(-along.y() * 0.45, along.x() * 0.45);
        painter->setBrush(colour);
        painter->drawPolygon(Triangle(line_.p2(), line_.p2() + along + across, line_.p2() + along - across));
    }
    if (const QRectF text = TextRect(); !text.isNull()) {
        painter->setBrush(Qt::white);
        painter->setPen(QPen(colour, 1));
        painter->drawRect(text);
        painter->setFont(LabelFont());
        painter->drawText(text, Qt::AlignCenter, text_);
    }
}

// --- Annotation -------------------------------------------------------------------

TAnnotationBox::TAnnotationBox(const AnnotationLook& look, const QRectF& rect) : look_(look), size_(rect.size()) {
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
    setAcceptHoverEvents(true);
    setZValue(1);
    setPos(rect.topLeft());
    // An empty rectangle means no size was chosen, so the box is fitted to its text.
    if (size_.isEmpty()) size_ = FittingSize(look_);
}

QSizeF TAnnotationBox::FittingSize(const AnnotationLook& look) {
    // Flags 0 let the metrics lay out each line of a multi-line text. The result is at least
    // 16×12, plus 10×8 to match the 5 and 4 inset used when painting.
    const QSizeF text = QFontMetricsF(look.font).size(0, look.text);
    return text.expandedTo(kSmallestAnnotation) + QSizeF(10, 8);
}

void TAnnotationBox::SetLook(const AnnotationLook& look) {
    prepareGeometryChange();
    // A box still at its fitted size follows the new text; one resized by hand keeps its size.
    if (size_ == FittingSize(look_)) size_ = FittingSize(look);
    look_ = look;
}

// One unit of slack on each side covers the selection frame's pen.
QRectF TAnnotationBox::boundingRect() const { return QRectF(QPointF(0, 0), size_).adjusted(-1, -1, 1, 1); }

void TAnnotationBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF box(QPointF(0, 0), size_);
    if (look_.solid) painter->fillRect(box, look_.colour);
    painter->setFont(look_.font);
    // On a solid background the text takes the colour that reads best.
    painter->setPen(look_.solid && look_.colour.lightnessF() < 0.45 ? Qt::white : Qt::black);
    painter->drawText(box.adjusted(5, 4, -5, -4), static_cast<int>(look_.alignment), look_.text);
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->fillRect(QRectF(box.bottomRight() - QPointF(kGripSize, kGripSize), QSizeF(kGripSize, kGripSize)),
                          QColor(0, 90, 200));
    }
}

QVariant TAnnotationBox::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionChange) return ClampToOrigin(value.toPointF());
    return QGraphicsItem::itemChange(change, value);
}

bool TAnnotationBox::OnGrip(const QPointF& point) const {
    // Only a selected annotation has a grip, tested in item coordinates against the 7×7
    // bottom-right corner drawn by paint.
    return isSelected() && point.x() >= size_.width() - kGripSize && point.y() >= size_.height() - kGripSize;
}

void TAnnotationBox::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    if (OnGrip(event->pos()))
        setCursor(Qt::SizeFDiagCursor);
    else
        unsetCursor();
    QGraphicsItem::hoverMoveEvent(event);
}

void TAnnotationBox::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // A grip press is accepted and not passed on, so the item neither moves nor changes its
    // selection while resizing.
    resizing_ = event->button() == Qt::LeftButton && OnGrip(event->pos());
    if (resizing_) {
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void TAnnotationBox::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!resizing_) return QGraphicsItem::mouseMoveEvent(event);
    prepareGeometryChange();
    // The bottom-right corner follows the mouse in item coordinates, never below 16×12, while the
    // top-left stays put.
    size_ = QSizeF(event->pos().x(), event->pos().y()).expandedTo(kSmallestAnnotation);
}

void TAnnotationBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // The release that ends a resize is consumed; any other release gets the base handling, which
    // finishes a move.
    if (std::exchange(resizing_, false)) return;
    QGraphicsItem::mouseReleaseEvent(event);
}

}  // namespace dorirav
