#pragma once
// The drawing of one system: a box per child object of the parent object,
// an arrow per ordered pair of boxes whose objects are joined by data links,
// and the text annotations, kept in step with the project through its
// change notices. It stores and restores its arrangement as the parent
// object's diagram layout and places boxes that have no place yet.

#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/abstract_object.h"
#include "ui/system/diagram_items.h"
#include "ui/system/diagram_layout.h"

namespace dorirav {

class TOMEClass;
class TOMEDataLink;
class TOMEDObject;
class TOMEManager;

// The text an arrow shows for the links between two objects: none without
// links, their percentage when all agree, "-----" as soon as two differ.
QString ArrowText(const std::vector<TOMEDataLink*>& links);

// Which markers an object's box shows.
BoxMarkers MarkersOf(const TOMEDObject& object);

class TSystemDiagram final : public QGraphicsScene, private DiagramWatcher {
    Q_OBJECT

public:
    // Spacing of the automatic arrangement: room for a picture and a label.
    static constexpr QSizeF kLayerSpacing{170, 80};
    static constexpr QPointF kLayerOrigin{50, 50};

    explicit TSystemDiagram(TOMEManager& manager, QObject* parent = nullptr);
    ~TSystemDiagram() override;

    TOMEManager& Manager() const { return manager_; }
    TOMEDObject* ParentObject() const { return parent_; }
    void SetParentObject(TOMEDObject* parent) { parent_ = parent; }

    // --- Arrangement ---------------------------------------------------------
    // Replaces the boxes and annotations by a stored layout (boxes only for
    // present children). False, leaving the diagram empty, when the layout
    // cannot be read; `error` then says why.
    bool RestoreLayout(const std::string& stored, QString& error);
    DiagramLayout CurrentLayout() const;
    std::string StoredLayout() const;
    // Removes every element and the background.
    void ClearDiagram();

    // --- Following the project ---------------------------------------------------
    // Brings boxes, labels, markers and arrows up to date with the parent's
    // children and their links; boxes without a place are arranged by data
    // flow when none has one, otherwise each takes the first free grid point.
    void FullRefresh();
    // One change notice (kinds 0, 4, 6, 7, 17; others are ignored).
    void Apply(int kind, const ChangeNotice& note);
    // The marker style and colours from the project's settings.
    void ReadSettings();
    // The next box added is put here rather than on the grid (none: the grid
    // again).
    void PlaceNextBoxAt(std::optional<QPointF> point) { nextPlace_ = point; }

    // --- Elements ------------------------------------------------------------------
    TObjectBox* BoxOf(std::int32_t objectId) const;
    // In the order they were added.
    const std::vector<TObjectBox*>& Boxes() const { return boxes_; }
    TObjectBox* AddBox(TOMEDObject& object);
    void RemoveBox(TObjectBox* box);
    TLinkArrow* ArrowBetween(const TObjectBox& source, const TObjectBox& destination) const;
    std::size_t ArrowCount() const { return arrows_.size(); }
    const std::vector<TAnnotationBox*>& Annotations() const { return annotations_; }
    TAnnotationBox* AddAnnotation(const AnnotationLook& look, const QRectF& rect);
    void RemoveAnnotation(TAnnotationBox* annotation);

    bool ShowLinkText() const { return showLinkText_; }
    void SetShowLinkText(bool show);

    bool HasBackground() const { return !background_.isNull(); }
    void SetBackground(const QImage& picture);
    void ClearBackground() { SetBackground(QImage()); }
    const QImage& Background() const { return background_; }

    // The hint of a box, an arrow or an arrow's text; empty for others.
    QString HintOf(const QGraphicsItem* item) const;
    // The picture a class's boxes show.
    QPixmap PictureOf(const TOMEClass* someClass);

signals:
    // The parent object was deleted: the diagram has nothing to show.
    void ParentDeleted();
    // The parent object was renamed or the diagram rebuilt.
    void CaptionChanged();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void BoxMoved(TObjectBox& box) override;
    void RefreshBox(TObjectBox& box);
    void RefreshMarkers(TObjectBox* box);
    TObjectBox* NewBox(TOMEDObject& object);
    void AddArrow(TObjectBox& source, TObjectBox& destination, const QString& text);
    void RemoveArrow(TLinkArrow* arrow);
    void RemoveAllArrows();
    // Rebuilds, adds or removes the arrow between the boxes of two objects.
    void UpdateArrow(TObjectBox& source, TObjectBox& destination);
    // Sets out every box in the data-flow arrangement.
    void ArrangeByFlow();
    bool IsChild(const TOMEDObject* object) const;
    void ApplyObjectChange(int change, TOMEDObject& object);
    void ApplyLinkChange(const TOMEDataLink& link);
    void ApplyMembershipChange(int change, TOMEDObject& object);

    TOMEManager& manager_;
    TOMEDObject* parent_ = nullptr;
    MarkerStyle style_;
    bool showLinkText_ = false;
    std::optional<QPointF> nextPlace_;
    std::vector<TObjectBox*> boxes_;
    std::unordered_map<std::int32_t, TObjectBox*> boxById_;
    std::unordered_map<std::uint64_t, TLinkArrow*> arrows_;
    std::vector<TAnnotationBox*> annotations_;
    std::unordered_map<const TOMEClass*, QPixmap> pictures_;
    QImage background_;
};

}  // namespace dorirav
