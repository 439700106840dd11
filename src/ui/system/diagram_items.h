#pragma once
// The elements of a system diagram: an object's box (its class picture, its
// label and the markers of its hierarchy and links), the arrow that stands
// for the links from one object to another, and a free text annotation.

#include <QColor>
#include <QGraphicsItem>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <vector>

#include "ui/system/diagram_layout.h"

namespace dorirav {

class TLinkArrow;
class TOMEDObject;

namespace diagram_item {
inline constexpr int Box = QGraphicsItem::UserType + 1;
inline constexpr int Arrow = QGraphicsItem::UserType + 2;
inline constexpr int Annotation = QGraphicsItem::UserType + 3;
}  // namespace diagram_item

// Which markers an object's box shows.
struct BoxMarkers {
    bool children = false;
    bool parent = false;
    bool inputFromParent = false;
    bool outputToParent = false;
    bool inputFromChild = false;
    bool outputToChild = false;
    bool operator==(const BoxMarkers&) const = default;
};

// How the markers are drawn, from the project's settings; shared by every
// box of a diagram.
struct MarkerStyle {
    bool linkTags = true;
    bool parentTags = true;
    bool childTags = true;
    QColor linkColour = Qt::black;
    QColor parentColour = Qt::black;
    QColor childColour = Qt::black;
};

// Called after an item moved, so that the diagram can follow.
class DiagramWatcher {
public:
    virtual ~DiagramWatcher() = default;
    virtual void BoxMoved(class TObjectBox& box) = 0;
};

class TObjectBox final : public QGraphicsItem {
public:
    TObjectBox(TOMEDObject& object, const MarkerStyle& style, DiagramWatcher& watcher);

    int type() const override { return diagram_item::Box; }
    // The object stays valid while the box exists: the diagram removes the
    // box when the object's removal is announced.
    TOMEDObject& Object() const { return object_; }
    std::int32_t ObjectId() const { return objectId_; }

    // The class picture; the box takes its size.
    void SetPicture(const QPixmap& picture);
    void SetLabel(const QString& label);
    const QString& Label() const { return label_; }
    void SetMarkers(const BoxMarkers& markers);
    const BoxMarkers& Markers() const { return markers_; }
    // Excluded from runs: framed by a red dotted rectangle.
    void SetExcluded(bool excluded);
    bool Excluded() const { return excluded_; }

    // The picture's rectangle in scene coordinates: what the layout stores.
    QRectF SceneBox() const { return QRectF(pos(), picture_.size()); }
    QPointF SceneCentre() const { return SceneBox().center(); }

    // The arrows that start or end here, kept by the diagram.
    std::vector<TLinkArrow*> arrows;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QRectF LabelRect() const;
    void PaintMarkers(QPainter& painter) const;

    TOMEDObject& object_;
    std::int32_t objectId_;
    const MarkerStyle& style_;
    DiagramWatcher& watcher_;
    QPixmap picture_;
    QString label_;
    double labelWidth_ = 0;
    BoxMarkers markers_;
    bool excluded_ = false;
};

// The links from the source box's object to the destination box's object.
class TLinkArrow final : public QGraphicsItem {
public:
    TLinkArrow(TObjectBox& source, TObjectBox& destination, const bool& showText);

    int type() const override { return diagram_item::Arrow; }
    TObjectBox& Source() const { return source_; }
    TObjectBox& Destination() const { return destination_; }

    // The text shown on the arrow while link texts are shown.
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    // The boxes moved or the text was switched: recompute the geometry.
    void Follow();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF TextRect() const;

    TObjectBox& source_;
    TObjectBox& destination_;
    const bool& showText_;
    QString text_;
    QLineF line_;
};

class TAnnotationBox final : public QGraphicsItem {
public:
    TAnnotationBox(const AnnotationLook& look, const QRectF& rect);

    int type() const override { return diagram_item::Annotation; }
    const AnnotationLook& Look() const { return look_; }
    // A new look; a box still of its first size is fitted to the new text.
    void SetLook(const AnnotationLook& look);
    QRectF SceneBox() const { return QRectF(pos(), size_); }
    // The size the text needs, with a small margin.
    static QSizeF FittingSize(const AnnotationLook& look);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool OnGrip(const QPointF& point) const;

    AnnotationLook look_;
    QSizeF size_;
    bool resizing_ = false;
};

// Clamps a new item position so that the item stays right of and below the
// diagram's origin.
QPointF ClampToOrigin(const QPointF& position);

}  // namespace dorirav
