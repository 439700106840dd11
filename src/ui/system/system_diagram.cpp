/*
 * Draws one system as a Qt graphics scene: a box per child of the parent object, one arrow per
 * ordered pair of boxes joined by data links, free text annotations and an optional background
 * picture. FullRefresh rebuilds everything from the project, and Apply patches single change
 * notices into the drawing. Boxes are listed in `boxes_` and indexed by object ID in `boxById_`.
 * Arrows sit in `arrows_`, keyed by their two IDs, and each also appears in the `arrows` list of
 * both end boxes, so every add and remove edits all three places together. Class pictures are
 * cached per class until FullRefresh or a class change clears them.
 */
#include "ui/system/system_diagram.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "model/items.h"
#include "project/manager.h"
#include "ui/system/diagram_placement.h"

namespace dorirav {

namespace {

constexpr int kDefaultPictureSize = 32;

// Packs the source ID into the high 32 bits and the destination into the low 32, so (3, 5) gives
// 0x0000000300000005 and (5, 3) a different key: each direction gets its own arrow. The cast
// through uint32 stops a negative ID from sign-extending over the other half.
std::uint64_t ArrowKey(std::int32_t source, std::int32_t destination) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(source)) << 32) |
           static_cast<std::uint32_t>(destination);
}

QColor SettingColour(const TOMEManager& manager, const char* key) {
    // The setting holds red in its low byte, green in the next and blue in the third, so 0x0000FF
    // is pure red. A missing setting reads as 0, which is black.
    const auto value = static_cast<std::uint32_t>(manager.ReadSettingInteger("Colours", key, 0));
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QPixmap DecodeBitmap(const std::string& bytes) {
    // An empty string gives a null pixmap without any attempt to decode it. Bytes that are not a
    // readable BMP also leave the pixmap null, which callers test for.
    QPixmap picture;
    if (!bytes.empty())
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()), "BMP");
    return picture;
}

// A plain tile for a class whose picture cannot be found anywhere.
QPixmap PlaceholderPicture() {
    QPixmap picture(kDefaultPictureSize, kDefaultPictureSize);
    picture.fill(QColor(225, 230, 240));
    QPainter painter(&picture);
    painter.setPen(QColor(90, 100, 120));
    painter.drawRect(0, 0, kDefaultPictureSize - 1, kDefaultPictureSize - 1);
    return picture;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Example: three links at 40, 40 and 40 show "40", while 40, 40 and 60 show "-----". Only the
// first link's value is compared against the others.
QString ArrowText(const std::vector<TOMEDataLink*>& links) {
    if (links.empty()) return {};
    const std::int32_t first = links.front()->Percentage;
    const bool agree = std::all_of(links.begin(), links.end(),
                                   [first](const TOMEDataLink* link) { return link->Percentage == first; });
    return agree ? QString::number(first) : QStringLiteral("-----");
}

// The parent marker needs a parent with a nonzero ID. Links whose far end is null are skipped. A
// link counts as "from parent" when its source is this object's own parent, and as "from child"
// when the source's parent is this object; outgoing links are treated the same way.
BoxMarkers MarkersOf(const TOMEDObject& object) {
    BoxMarkers markers;
    markers.children = !object.Children.Empty();
    markers.parent = object.Parent != nullptr && object.Parent->ObjectID != 0;
    for (const TOMEDataLink* link : object.IncomingLinks) {
        const TOMEDObject* source = link->SourceObject();
        if (source == nullptr) continue;
        markers.inputFromParent |= source == object.Parent;
        markers.inputFromChild |= source->Parent == &object;
    }
    for (const TOMEDataLink* link : object.OutgoingLinks) {
        const TOMEDObject* destination = link->DestinationObject();
        if (destination == nullptr) continue;
        markers.outputToParent |= destination == object.Parent;
        markers.outputToChild |= destination->Parent == &object;
    }
    return markers;
}

TSystemDiagram::TSystemDiagram(TOMEManager& manager, QObject* parent) : QGraphicsScene(parent), manager_(manager) {
    // Boxes are added in bulk and rarely moved; the index is built once. Its
    // depth would otherwise grow with the number of items, to a quarter of a
    // million cells for 100,000 objects and their arrows, which take longer
    // to build than they save; 4,096 cells keep finding the items of a page
    // quick at any size.
    setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    setBspTreeDepth(12);
}

TSystemDiagram::~TSystemDiagram() {
    // The items refer to each other; they go before the containers do.
    clear();
}

// --- Arrangement ------------------------------------------------------------------

void TSystemDiagram::ClearDiagram() {
    // clear() deletes every item the scene owns, so the containers would otherwise hold dangling
    // pointers. They are emptied right after it. The picture cache and `parent_` are kept.
    clear();
    boxes_.clear();
    boxById_.clear();
    arrows_.clear();
    annotations_.clear();
    background_ = QImage();
}

bool TSystemDiagram::RestoreLayout(const std::string& stored, QString& error) {
    // The diagram is emptied first, so every failure return below leaves it empty, as the header
    // promises.
    ClearDiagram();
    const std::optional<DiagramLayout> layout =
        DecodeLayout(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())), error);
    if (!layout) return false;
    QImage background;
    // The background is decoded before any box is made, so an unreadable picture fails with the
    // diagram still empty.
    if (!layout->background.isEmpty() && !background.loadFromData(layout->background, "PNG")) {
        error = QStringLiteral("its background picture cannot be read");
        return false;
    }
    std::unordered_map<std::int32_t, TOMEDObject*> children;
    if (parent_ != nullptr)
        for (TOMEDObject* child : parent_->Children) children.emplace(child->ObjectID, child);
    for (const BoxPlace& place : layout->boxes) {
        const auto child = children.find(place.objectId);
        // Boxes are made only for IDs that are current children, and only once each. Stored places
        // of objects that are gone are dropped. Children without a stored place get one at the
        // next FullRefresh.
        if (child == children.end() || boxById_.contains(place.objectId)) continue;
        // NewBox is used rather than AddBox, so a pending PlaceNextBoxAt point is not used up by a
        // restore.
        NewBox(*child->second)->setPos(ClampToOrigin(place.rect.topLeft()));
    }
    for (const AnnotationPlace& annotation : layout->annotations) AddAnnotation(annotation.look, annotation.rect);
    SetBackground(background);
    return true;
}

DiagramLayout TSystemDiagram::CurrentLayout() const {
    DiagramLayout layout;
    // Boxes are written in `boxes_` order, each with its scene rectangle.
    for (const TObjectBox* box : boxes_) layout.boxes.push_back({box->ObjectId(), box->SceneBox()});
    for (const TAnnotationBox* annotation : annotations_)
        layout.annotations.push_back({annotation->Look(), annotation->SceneBox()});
    // The background is stored as PNG bytes, and only when one is set; an empty byte array means
    // none.
    if (!background_.isNull()) {
        QBuffer buffer(&layout.background);
        buffer.open(QIODevice::WriteOnly);
        background_.save(&buffer, "PNG");
    }
    return layout;
}

std::string TSystemDiagram::StoredLayout() const { return EncodeLayout(CurrentLayout()).toStdString(); }

void TSystemDiagram::SetBackground(const QImage& picture) {
    background_ = picture;
    invalidate(sceneRect(), BackgroundLayer);
}

void TSystemDiagram::drawBackground(QPainter* painter, const QRectF& rect) {
    // The background picture is drawn at the scene origin at its own size, over white. It is not
    // scaled to the scene.
    painter->fillRect(rect, Qt::white);
    if (!background_.isNull()) painter->drawImage(QPointF(0, 0), background_);
}

// --- Following the project ------------------------------------------------------------

void TSystemDiagram::ReadSettings() {
    // Each tag kind defaults to shown (1) when the project has no setting for it.
    style_.linkTags = manager_.ReadSettingInteger("Tags", "Link tags", 1) != 0;
    style_.parentTags = manager_.ReadSettingInteger("Tags", "Parent tags", 1) != 0;
    style_.childTags = manager_.ReadSettingInteger("Tags", "Child tags", 1) != 0;
    style_.linkColour = SettingColour(manager_, "Link tags");
    style_.parentColour = SettingColour(manager_, "Parent tags");
    style_.childColour = SettingColour(manager_, "Child tags");
    // Repaints so that existing boxes pick up the new style and colours.
    update();
}

bool TSystemDiagram::IsChild(const TOMEDObject* object) const {
    // False when no parent is set, even for an object whose own Parent is null.
    return object != nullptr && parent_ != nullptr && object->Parent == parent_;
}

void TSystemDiagram::FullRefresh() {
    if (parent_ == nullptr) return;
    // The caption is refreshed first, since a rebuild may follow a rename of the parent.
    emit CaptionChanged();
    ReadSettings();
    // The cache is emptied so class pictures are read again.
    pictures_.clear();
    // Arrows are always rebuilt from scratch further down, instead of being patched.
    RemoveAllArrows();
    // Taken before any box is added: only a diagram with no boxes at all is arranged by data flow.
    const bool fresh = boxes_.empty();
    std::vector<TOMEDObject*> unplaced;
    std::unordered_set<std::int32_t> children;
    for (TOMEDObject* child : parent_->Children) {
        children.insert(child->ObjectID);
        if (TObjectBox* box = BoxOf(child->ObjectID))
            RefreshBox(*box);
        else
            unplaced.push_back(child);
    }
    // Boxes of objects that are no longer children.
    for (std::size_t i = boxes_.size(); i-- > 0;)
        if (!children.contains(boxes_[i]->ObjectId())) RemoveBox(boxes_[i]);
    if (fresh) {
        // NewBox leaves each box at the default position, and ArrangeByFlow then places every box,
        // including any kept ones.
        for (TOMEDObject* child : unplaced) NewBox(*child);
        ArrangeByFlow();
    } else {
        // AddBox puts each new child on the first free grid point, or at a pending PlaceNextBoxAt
        // point for the first one.
        for (TOMEDObject* child : unplaced) AddBox(*child);
    }
    for (TObjectBox* box : boxes_) {
        // Links are grouped by destination so that several links to the same box share one arrow.
        // Links to objects without a box in this diagram are skipped.
        std::unordered_map<std::int32_t, std::vector<TOMEDataLink*>> linksTo;
        for (TOMEDataLink* link : box->Object().OutgoingLinks)
            if (const TOMEDObject* destination = link->DestinationObject(); destination != nullptr)
                if (boxById_.contains(destination->ObjectID)) linksTo[destination->ObjectID].push_back(link);
        for (const auto& [destination, links] : linksTo) AddArrow(*box, *boxById_.at(destination), ArrowText(links));
    }
}

void TSystemDiagram::ArrangeByFlow() {
    std::unordered_map<std::int32_t, int> index;
    // Maps each object ID to its box's position in `boxes_`, so edges can be given as index pairs.
    for (std::size_t i = 0; i < boxes_.size(); ++i) index.emplace(boxes_[i]->ObjectId(), static_cast<int>(i));
    std::vector<std::pair<int, int>> edges;
    // Each link between two boxes adds one edge, so two links between the same pair add the edge
    // twice.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        for (const TOMEDataLink* link : boxes_[i]->Object().OutgoingLinks)
            if (const TOMEDObject* destination = link->DestinationObject(); destination != nullptr)
                if (const auto to = index.find(destination->ObjectID); to != index.end())
                    edges.emplace_back(static_cast<int>(i), to->second);
    const std::vector<QPointF> places =
        LayeredPositions(static_cast<int>(boxes_.size()), edges, kLayerOrigin, kLayerSpacing);
    // The positions come back in box index order: places[i] belongs to boxes_[i].
    for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setPos(places[i]);
}

void TSystemDiagram::Apply(int kind, const ChangeNotice& note) {
    // Notices are ignored while no parent is shown and when they carry no item.
    if (parent_ == nullptr || note.item == nullptr) return;
    switch (kind) {
    case kind::Class:
        // Only a changed class matters here. Its cached picture is dropped first, so PictureOf
        // decodes the new icon.
        if (note.operation != change::Changed) return;
        pictures_.erase(static_cast<const TOMEClass*>(note.item));
        for (TObjectBox* box : boxes_)
            if (box->Object().Class == note.item) box->SetPicture(PictureOf(box->Object().Class));
        return;
    case kind::DObject: return ApplyObjectChange(note.operation, *static_cast<TOMEDObject*>(note.item));
    case kind::DataLink: return ApplyLinkChange(*static_cast<const TOMEDataLink*>(note.item));
    case kind::Membership: return ApplyMembershipChange(note.operation, *static_cast<TOMEDObject*>(note.item));
    case kind::NotToRun:
        if (TObjectBox* box = BoxOf(static_cast<const TOMEDObject*>(note.item)->ObjectID))
            box->SetExcluded(note.operation == change::Added);
        return;
    default: return;
    }
}

void TSystemDiagram::ApplyObjectChange(int change, TOMEDObject& object) {
    // Changes to the parent object itself are handled here and never reach the box code below.
    if (&object == parent_) {
        if (change == change::Removed) {
            // `parent_` is cleared before ClearDiagram and the signal, so that every later Apply
            // returns early.
            parent_ = nullptr;
            ClearDiagram();
            emit ParentDeleted();
        } else if (change == change::Changed) {
            emit CaptionChanged();
        }
        return;
    }
    TObjectBox* box = BoxOf(object.ObjectID);
    switch (change) {
    case change::Added:
        if (box == nullptr && IsChild(&object)) AddBox(object);
        break;
    case change::Removed:
        // The box is removed only if it shows this very object, not merely another one with the
        // same ID.
        if (box != nullptr && &box->Object() == &object) RemoveBox(box);
        break;
    case change::Changed:
        if (box != nullptr) RefreshBox(*box);
        break;
    default: break;
    }
}

void TSystemDiagram::ApplyLinkChange(const TOMEDataLink& link) {
    // One path serves added, changed and removed links: UpdateArrow asks the manager for the links
    // still between the two objects and adds, retexts or removes the arrow to match.
    const TOMEDObject* from = link.SourceObject();
    const TOMEDObject* to = link.DestinationObject();
    TObjectBox* source = from != nullptr && IsChild(from) ? BoxOf(from->ObjectID) : nullptr;
    TObjectBox* destination = to != nullptr && IsChild(to) ? BoxOf(to->ObjectID) : nullptr;
    if (source != nullptr && destination != nullptr) UpdateArrow(*source, *destination);
    // A link that crosses a level shows on the box at its upper end.
    if (source == nullptr && from != nullptr && IsChild(from->Parent)) source = BoxOf(from->Parent->ObjectID);
    if (destination == nullptr && to != nullptr && IsChild(to->Parent)) destination = BoxOf(to->Parent->ObjectID);
    RefreshMarkers(source);
    RefreshMarkers(destination);
}

void TSystemDiagram::ApplyMembershipChange(int change, TOMEDObject& object) {
    if (IsChild(&object)) {
        TObjectBox* box = BoxOf(object.ObjectID);
        if (change == change::Added && box == nullptr) AddBox(object);
        if (change == change::Removed && box != nullptr) RemoveBox(box);
    }
    // The parent's box, if this diagram has one, refreshes its child markers. BoxOf returns null
    // otherwise, and RefreshMarkers ignores null.
    if (object.Parent != nullptr && object.Parent->ObjectID > 0) RefreshMarkers(BoxOf(object.Parent->ObjectID));
}

// --- Elements ------------------------------------------------------------------------

TObjectBox* TSystemDiagram::BoxOf(std::int32_t objectId) const {
    const auto box = boxById_.find(objectId);
    return box != boxById_.end() ? box->second : nullptr;
}

QPixmap TSystemDiagram::PictureOf(const TOMEClass* someClass) {
    // The cache is keyed by class pointer, and that includes null for objects without a class.
    const auto cached = pictures_.find(someClass);
    if (cached != pictures_.end()) return cached->second;
    QPixmap picture = someClass != nullptr ? DecodeBitmap(someClass->Icon) : QPixmap();
    // A class without a readable picture of its own shows the default one.
    if (picture.isNull()) picture = DecodeBitmap(manager_.LoadResourceBitmap("DEFAULTICON"));
    // The last fallback is used when the resource bitmap is also missing or unreadable, so a box
    // always gets a non-null picture.
    if (picture.isNull()) picture = PlaceholderPicture();
    pictures_.emplace(someClass, picture);
    return picture;
}

TObjectBox* TSystemDiagram::NewBox(TOMEDObject& object) {
    // The box is registered in both containers before RefreshBox. Callers check BoxOf first,
    // because emplace would keep an existing entry for the same ID.
    auto* box = new TObjectBox(object, style_, *this);
    boxes_.push_back(box);
    boxById_.emplace(object.ObjectID, box);
    RefreshBox(*box);
    addItem(box);
    return box;
}

TObjectBox* TSystemDiagram::AddBox(TOMEDObject& object) {
    QPointF place;
    if (nextPlace_) {
        // A pending point is used once: std::exchange clears it, so the next box goes back to the
        // grid.
        place = ClampToOrigin(*std::exchange(nextPlace_, std::nullopt));
    } else {
        std::vector<QPointF> corners;
        corners.reserve(boxes_.size());
        for (const TObjectBox* box : boxes_) corners.push_back(box->pos());
        // The free point is worked out from the existing boxes' positions before the new box joins
        // them.
        place = FreeGridPoint(corners);
    }
    TObjectBox* box = NewBox(object);
    box->setPos(place);
    return box;
}

// Sets the picture, label, excluded state and markers from the object's current state.
void TSystemDiagram::RefreshBox(TObjectBox& box) {
    const TOMEDObject& object = box.Object();
    box.SetPicture(PictureOf(object.Class));
    box.SetLabel(Text(object.ObjectModelLabel()));
    box.SetExcluded(manager_.GetObjectsNotToRun().IsExcluded(&object));
    RefreshMarkers(&box);
}

void TSystemDiagram::RefreshMarkers(TObjectBox* box) {
    if (box != nullptr) box->SetMarkers(MarkersOf(box->Object()));
}

void TSystemDiagram::RemoveBox(TObjectBox* box) {
    while (!box->arrows.empty()) RemoveArrow(box->arrows.back());
    // The box's entries are erased from the containers before it is deleted, so no lookup is left
    // pointing at a freed box.
    boxes_.erase(std::find(boxes_.begin(), boxes_.end(), box));
    boxById_.erase(box->ObjectId());
    delete box;
}

TLinkArrow* TSystemDiagram::ArrowBetween(const TObjectBox& source, const TObjectBox& destination) const {
    const auto arrow = arrows_.find(ArrowKey(source.ObjectId(), destination.ObjectId()));
    return arrow != arrows_.end() ? arrow->second : nullptr;
}

void TSystemDiagram::AddArrow(TObjectBox& source, TObjectBox& destination, const QString& text) {
    // New arrows receive the current show-text setting when they are built.
    auto* arrow = new TLinkArrow(source, destination, showLinkText_);
    arrow->SetText(text);
    arrows_.emplace(ArrowKey(source.ObjectId(), destination.ObjectId()), arrow);
    source.arrows.push_back(arrow);
    // A link from an object to itself gives an arrow with both ends on the same box. It is listed
    // only once there, so RemoveArrow's two removals do not double-count it.
    if (&destination != &source) destination.arrows.push_back(arrow);
    addItem(arrow);
}

void TSystemDiagram::RemoveArrow(TLinkArrow* arrow) {
    // Removes the arrow from the lists of both end boxes; for a self-arrow both ends are the same
    // box.
    for (TObjectBox* end : {&arrow->Source(), &arrow->Destination()})
        end->arrows.erase(std::remove(end->arrows.begin(), end->arrows.end(), arrow), end->arrows.end());
    arrows_.erase(ArrowKey(arrow->Source().ObjectId(), arrow->Destination().ObjectId()));
    delete arrow;
}

void TSystemDiagram::RemoveAllArrows() {
    // The arrows are deleted directly, and every box list is then emptied at once, instead of
    // editing each list one arrow at a time.
    for (const auto& [key, arrow] : arrows_) delete arrow;
    arrows_.clear();
    for (TObjectBox* box : boxes_) box->arrows.clear();
}

void TSystemDiagram::UpdateArrow(TObjectBox& source, TObjectBox& destination) {
    const std::vector<TOMEDataLink*> links = manager_.GetLinksBetween(&source.Object(), &destination.Object());
    TLinkArrow* arrow = ArrowBetween(source, destination);
    // No links left removes the arrow, an existing arrow just gets its text updated, and otherwise
    // a new arrow is added.
    if (links.empty()) {
        if (arrow != nullptr) RemoveArrow(arrow);
    } else if (arrow != nullptr) {
        arrow->SetText(ArrowText(links));
    } else {
        AddArrow(source, destination, ArrowText(links));
    }
}

void TSystemDiagram::SetShowLinkText(bool show) {
    if (show == showLinkText_) return;
    showLinkText_ = show;
    // Existing arrows are made to Follow again so they lay themselves out under the new setting.
    for (const auto& [key, arrow] : arrows_) arrow->Follow();
}

TAnnotationBox* TSystemDiagram::AddAnnotation(const AnnotationLook& look, const QRectF& rect) {
    auto* annotation = new TAnnotationBox(look, rect);
    annotations_.push_back(annotation);
    addItem(annotation);
    return annotation;
}

void TSystemDiagram::RemoveAnnotation(TAnnotationBox* annotation) {
    const auto found = std::find(annotations_.begin(), annotations_.end(), annotation);
    // A pointer this diagram does not hold is ignored.
    if (found == annotations_.end()) return;
    annotations_.erase(found);
    delete annotation;
}

void TSystemDiagram::BoxMoved(TObjectBox& box) {
    // Moving a box makes every arrow attached to it follow.
    for (TLinkArrow* arrow : box.arrows) arrow->Follow();
}

// --- Hints ----------------------------------------------------------------------------

QString TSystemDiagram::HintOf(const QGraphicsItem* item) const {
    if (item == nullptr) return {};
    if (item->type() == diagram_item::Box) {
        const TOMEDObject& object = static_cast<const TObjectBox*>(item)->Object();
        // The description is used when there is one, else the object's name. Lines for class and
        // model follow, with "none" for a missing model.
        QString hint = Text(object.Description.empty() ? object.ObjectName() : object.Description);
        hint += QStringLiteral("\nClass: ") + Text(object.Class != nullptr ? object.Class->ClassName() : "");
        hint += QStringLiteral("\nModel: ") + (object.Model != nullptr ? Text(object.Model->Name) : QStringLiteral("none"));
        if (!object.IncomingLinks.Empty() || !object.OutgoingLinks.Empty())
            hint += QLatin1Char('\n') + Text(object.ObjectLinksText()).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return hint;
    }
    if (item->type() == diagram_item::Arrow) {
        const auto* arrow = static_cast<const TLinkArrow*>(item);
        QStringList lines;
        // The links are asked from the manager each time a hint is built, one line per link
        // between the arrow's two objects.
        for (const TOMEDataLink* link : manager_.GetLinksBetween(&arrow->Source().Object(), &arrow->Destination().Object()))
            lines << Text(link->LinkText());
        return lines.join(QLatin1Char('\n'));
    }
    return {};
}

}  // namespace dorirav
