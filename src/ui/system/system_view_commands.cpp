// The system view's commands: what each does and when it is available.
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <cmath>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"
#include "ui/structure/formula_views.h"
#include "ui/structure/item_commands.h"
#include "ui/structure/object_views.h"
#include "ui/system/annotation_dialog.h"
#include "ui/system/system_diagram.h"
#include "ui/system/system_icons.h"
#include "ui/system/system_view.h"
#include "ui/system/system_views.h"

namespace dorirav {

namespace {

// The largest picture "Save view to file" writes, in pixels; larger
// diagrams are scaled down to it.
constexpr double kMaxPicturePixels = 64e6;
// Each side of a bitmap is held to 30000 pixels as well as the total pixel count. SaveViewToFile
// takes the smallest of the scales these limits give, so whichever limit is tightest wins.
constexpr double kMaxPictureSide = 30000;
// The Object Data submenu lists at most 99 data instances, numbered from 1. Any instances after
// the 99th are left out.
constexpr int kMaxObjectDataItems = 99;

// Returns true as soon as one data instance has a value that reports itself scalar; null values
// are skipped. An object with no instances gives false, which keeps "Edit all scalar values"
// disabled.
bool HasScalarValue(const TOMEDObject& object) {
    for (const TOMEDataInst* instance : object.DataInstances)
        if (instance->Value != nullptr && instance->Value->IsScalar()) return true;
    return false;
}

// The part of the diagram a picture or a print shows.
QRectF DrawnArea(const QGraphicsScene& scene) {
    // Unites the items' bounds with a 1x1 square at the origin, so the origin is always inside and
    // an empty scene still has an area, then adds a 10-unit margin. Example: items spanning
    // (50,50)-(150,100) give (0,0)-(150,100), then (-10,-10)-(160,110), 170 by 120. An empty scene
    // gives 21 by 21.
    return scene.itemsBoundingRect().united(QRectF(0, 0, 1, 1)).adjusted(-10, -10, 10, 10);
}

// The owner becomes the action's Qt parent. When the hint is empty, the tooltip is the caption
// without its mnemonic ampersands, so "&Edit" shows as "Edit".
QAction* NewViewAction(QObject* owner, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, owner);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    return action;
}

}  // namespace

// Must run after canvas_ and diagram_ exist: every action is added to the canvas, and the
// diagram's selection signal is connected at the end.
void TfrmSystemView::CreateActions() {
    // The handler may take the triggered signal's checked flag or nothing; connect accepts either
    // form.
    const auto make = [this](const char* caption, const char* hint, auto handler) {
        QAction* action = NewViewAction(this, QString::fromUtf8(caption), QString::fromUtf8(hint));
        connect(action, &QAction::triggered, this, handler);
        // Shortcuts work while the diagram has the focus.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        canvas_->addAction(action);
        return action;
    };
    // Wraps a per-object command into a slot with no arguments, which runs the command over the
    // selected boxes through ForEachSelectedObject.
    const auto forObject = [this](auto command) { return [this, command] { ForEachSelectedObject(command); }; };

    // Insert adds an object while the canvas has the focus.
    ActnObjectAdd = make("&Add...", "Add a new domain object", [this] { ExecuteAddObject(); });
    ActnObjectAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    // The handler would run for every selected object, but UpdateCommands enables it only when
    // SingleSelectedObject finds exactly one.
    ActnObjectEdit = make("&Edit...", "Edit the selected domain object",
                          forObject([this](TOMEDObject& object) { EditObject(frame_, object); }));
    ActnObjectDelete = make("&Delete", "Delete the selected domain object", [this] { ExecuteDelete(); });
    ActnObjectClone = make("&Clone object", "Clone the selected object(s) and their children",
                           [this] { ExecuteCloneObjects(); });
    ActnShowDataTree = make("Show data &tree", "Open a data tree for the selected domain object",
                            forObject([this](TOMEDObject& object) { OpenObjectDataView(frame_, object); }));
    ActnShowSystem = make("&Show object system", "Open another system view for this domain object",
                          forObject([this](TOMEDObject& object) { OpenSystemView(frame_, object); }));
    ActnShowSystem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    ActnEditScalars = make("Edit all scalar values", "Edit all the scalar values for this object",
                           forObject([this](TOMEDObject& object) { EditScalarValues(frame_, object); }));
    ActnEditFormula = make("Edit &model formula", "Edit the selected domain object's model formula",
                           forObject([this](TOMEDObject& object) { OpenObjectModelFormula(frame_, object); }));
    // Both class commands skip objects that have no class.
    ActnEditClass = make("Edit &class...", "Edit the selected domain object's class", forObject([this](TOMEDObject& object) {
        if (object.Class != nullptr) EditClass(frame_, *object.Class);
    }));
    ActnAddTemplate = make("Add &data template...", "Add a new data template to the selected domain object",
                           forObject([this](TOMEDObject& object) {
                               if (object.Class != nullptr) AddDataTemplate(frame_, *object.Class);
                           }));

    // Adding a link creates nothing here; it only switches the canvas to link mode.
    ActnLinkAdd = make("&Add", "Add a new link", [this] { SetMode(DiagramMode::Link); });
    // Acts only when the one selected item is an arrow. The static_cast relies on that type()
    // check.
    ActnLinkEdit = make("&Edit...", "Edit the selected link", [this] {
        if (QGraphicsItem* item = SoleSelection(); item != nullptr && item->type() == diagram_item::Arrow)
            ExecuteEditLink(*static_cast<TLinkArrow*>(item));
    });
    ActnObjectLinks = make("&Links...", "Edit the links to and from this object", [this] {
        // Passes only the selected object to EditLinks, with the other four arguments null.
        if (TOMEDObject* object = SingleSelectedObject()) EditLinks(frame_, object, nullptr, nullptr, nullptr, nullptr);
    });
    ActnLinkDelete = make("&Delete", "Delete the selected link", [this] { ExecuteDelete(); });
    // This handler takes the new checked state. After the diagram's setting changes, the view runs
    // its own change handler with the Refresh kind.
    ActnShowLinkText = make("&Show link text", "Toggle text on links", [this](bool checked) {
        diagram_->SetShowLinkText(checked);
        ProjectChanged(kind::Refresh, nullptr);
    });
    ActnShowLinkText->setCheckable(true);

    ActnAnnotationAdd = make("&Add", "Add text annotation to the view", [this] { SetMode(DiagramMode::Text); });
    // Acts only when exactly one annotation is selected.
    ActnAnnotationEdit = make("&Edit", "", [this] {
        if (const std::vector<TAnnotationBox*> annotations = SelectedAnnotations(); annotations.size() == 1)
            EditAnnotation(*annotations.front());
    });
    // All three delete commands share ExecuteDelete, which handles each selected kind in turn.
    ActnAnnotationDelete = make("&Delete", "", [this] { ExecuteDelete(); });

    ActnBackground = make("Select &background image...", "", [this] { ExecuteBackground(); });
    // The triggered handlers of both toolbar toggles are empty; here they only become checkable.
    ActnModeToolbar = make("Edit &mode toolbar", "Toggle mode toolbar", [] {});
    ActnModeToolbar->setCheckable(true);
    ActnOverviewToolbar = make("&Overview toolbar", "Toggle overview toolbar", [] {});
    ActnOverviewToolbar->setCheckable(true);
    ActnSaveToFile = make("&Save view to file...", "", [this] { ExecuteSaveToFile(); });
    // Ctrl+S saves the picture of the view. Because of the shortcut context, it applies only while
    // the focus is inside the canvas.
    ActnSaveToFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    // A QActionGroup is exclusive by default, so checking one mode unchecks the others.
    modes_ = new QActionGroup(this);
    // Captures make by reference, which is safe only because this lambda is used inside
    // CreateActions. The action's data holds the mode as an int, so an action maps back to its
    // DiagramMode.
    const auto mode = [this, &make](const char* caption, const char* hint, DiagramMode value) {
        QAction* action = make(caption, hint, [this, value] { SetMode(value); });
        action->setCheckable(true);
        action->setIcon(ModeIcon(value));
        action->setData(static_cast<int>(value));
        modes_->addAction(action);
        return action;
    };
    ActnModeEdit = mode("&Edit", "Edit objects and links", DiagramMode::Edit);
    // Shift+Esc returns to edit mode.
    ActnModeEdit->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Escape));
    ActnModeLink = mode("&Link", "Create new links", DiagramMode::Link);
    ActnModeText = mode("&Text", "Place text annotations on the view", DiagramMode::Text);
    ActnModeZoom = mode("&Zoom", "Zoom in or out of the system view", DiagramMode::Zoom);
    // Edit mode starts checked.
    ActnModeEdit->setChecked(true);
    // Enable is checkable and starts with the unchecked icon.
    ActnEnable = make("&Enable", "Enable/disable the selected objects", [this] { ExecuteEnable(); });
    ActnEnable->setCheckable(true);
    ActnEnable->setIcon(EnableIcon(false));

    // Every selection change recomputes which commands are enabled and which own Enter and Del.
    connect(diagram_, &QGraphicsScene::selectionChanged, this, &TfrmSystemView::UpdateCommands);
}

// After MergePopupMenu, ViewMenu may hold a second copy of these entries. The code below finds its
// Object Data submenu by comparing titles.
void TfrmSystemView::CreateMenu() {
    popup_ = new QMenu(this);
    popup_->addActions({ActnObjectAdd, ActnObjectEdit, ActnObjectDelete, ActnObjectClone});
    objectDataMenu_ = popup_->addMenu(QStringLiteral("&Object Data"));
    popup_->addActions({ActnShowDataTree, ActnShowSystem, ActnEditScalars, ActnEditFormula, ActnEditClass,
                        ActnAddTemplate});
    popup_->addSeparator();
    QMenu* links = popup_->addMenu(QStringLiteral("&Links"));
    links->addActions({ActnLinkAdd, ActnLinkEdit, ActnObjectLinks, ActnLinkDelete});
    links->addSeparator();
    links->addAction(ActnShowLinkText);
    QMenu* annotations = popup_->addMenu(QStringLiteral("&Annotations"));
    annotations->addActions({ActnAnnotationAdd, ActnAnnotationEdit, ActnAnnotationDelete});
    QMenu* settings = popup_->addMenu(QStringLiteral("&View settings"));
    settings->addActions({ActnBackground, ActnModeToolbar, ActnOverviewToolbar});
    popup_->addSeparator();
    popup_->addAction(ActnSaveToFile);
    MergePopupMenu(popup_);

    // The object data items depend on the selection: both copies of the
    // submenu are filled as they open.
    connect(objectDataMenu_, &QMenu::aboutToShow, this, [this] { FillObjectDataMenu(*objectDataMenu_); });
    // The merged menu refreshes the commands itself before opening. Its Object Data copy is filled
    // on opening, just like the popup's own submenu.
    if (QMenu* merged = ViewMenu()) {
        connect(merged, &QMenu::aboutToShow, this, &TfrmSystemView::UpdateCommands);
        for (QAction* item : merged->actions())
            if (QMenu* submenu = item->menu(); submenu != nullptr && submenu->title() == objectDataMenu_->title())
                connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { FillObjectDataMenu(*submenu); });
    }
}

// "single" is the one selected object, from SingleSelectedObject. "sole" is the one selected item
// of any kind, from SoleSelection. Commands that act on one object test single, while Show object
// system and Edit link test sole's type.
void TfrmSystemView::UpdateCommands() {
    const std::vector<TObjectBox*> boxes = SelectedBoxes();
    const TOMEDObject* single = SingleSelectedObject();
    const QGraphicsItem* sole = SoleSelection();
    const bool oneObject = single != nullptr;
    const bool soleArrow = sole != nullptr && sole->type() == diagram_item::Arrow;
    const bool soleObject = sole != nullptr && sole->type() == diagram_item::Box;
    const std::size_t annotations = SelectedAnnotations().size();
    const bool arrows = !SelectedArrows().empty();

    ActnObjectEdit->setEnabled(oneObject);
    ActnObjectDelete->setEnabled(!boxes.empty());
    ActnObjectClone->setEnabled(!boxes.empty());
    const bool hasData = oneObject && !single->DataInstances.Empty();
    objectDataMenu_->menuAction()->setEnabled(hasData);
    if (QMenu* merged = ViewMenu())
        for (QAction* item : merged->actions())
            if (item->menu() != nullptr && item->menu()->title() == objectDataMenu_->title()) item->setEnabled(hasData);
    for (QAction* action : {ActnShowDataTree, ActnEditFormula, ActnEditClass, ActnAddTemplate, ActnObjectLinks})
        action->setEnabled(oneObject);
    // Needs the one selected item to be a box whose object IsDelayObject rejects.
    ActnShowSystem->setEnabled(soleObject && !IsDelayObject(single));
    // Also needs the frame's editScalars entry point to be set.
    ActnEditScalars->setEnabled(oneObject && HasScalarValue(*single) &&
                                static_cast<bool>(frame_.EntryPoints().editScalars));
    ActnLinkEdit->setEnabled(soleArrow);
    ActnLinkDelete->setEnabled(arrows);
    ActnAnnotationEdit->setEnabled(annotations == 1);
    ActnAnnotationDelete->setEnabled(annotations > 0);
    // The caption follows the background state, and ExecuteBackground makes the same test to
    // choose between removing and selecting.
    ActnBackground->setText(diagram_->HasBackground() ? QStringLiteral("Remove &background image")
                                                      : QStringLiteral("Select &background image..."));

    // Enter and Del belong to whichever edit and delete command applies.
    QAction* edit = ActnObjectEdit->isEnabled()       ? ActnObjectEdit
                    : ActnLinkEdit->isEnabled()       ? ActnLinkEdit
                    : ActnAnnotationEdit->isEnabled() ? ActnAnnotationEdit
                                                      : nullptr;
    // Enter and Return go to the first enabled edit command, in the order object, link,
    // annotation, and are taken from the others. Example: with only an arrow selected, object edit
    // is disabled and link edit enabled, so Return edits the link.
    for (QAction* action : {ActnObjectEdit, ActnLinkEdit, ActnAnnotationEdit})
        action->setShortcuts(action == edit ? QList<QKeySequence>{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}
                                            : QList<QKeySequence>{});
    // Del is given the same way. Example: with a box and an arrow selected, object delete owns
    // Del, but ExecuteDelete still offers to delete the links.
    QAction* remove = ActnObjectDelete->isEnabled() ? ActnObjectDelete
                      : ActnLinkDelete->isEnabled() ? ActnLinkDelete
                      : ActnAnnotationDelete->isEnabled() ? ActnAnnotationDelete
                                                          : nullptr;
    // The commands that do not own Del get an empty shortcut, so one key press never matches two
    // actions.
    for (QAction* action : {ActnObjectDelete, ActnLinkDelete, ActnAnnotationDelete})
        action->setShortcut(action == remove ? QKeySequence(QKeySequence::Delete) : QKeySequence());
}

// The IDs are collected before any command runs; an ID that no longer resolves is skipped.
template <class Command>
void TfrmSystemView::ForEachSelectedObject(Command command) {
    std::vector<std::int32_t> ids;
    for (const TObjectBox* box : SelectedBoxes()) ids.push_back(box->ObjectId());
    // A command may open dialogs that change the project: each object is
    // looked up again by its ID before its turn.
    for (std::int32_t id : ids)
        if (TOMEDObject* object = frame_.Manager().GetDObjectByID(id)) command(*object);
}

// Makes this subwindow the active one and refreshes the commands before showing the menu. popup()
// returns at once, without waiting for a choice.
void TfrmSystemView::OpenPopup(QPoint globalPosition) {
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    UpdateCommands();
    popup_->popup(globalPosition);
}

// The menu is rebuilt each time it opens, and stays empty unless exactly one object is selected.
// Each entry is "&n" followed by the instance's text, so the third instance reads "&3 ...".
void TfrmSystemView::FillObjectDataMenu(QMenu& menu) {
    menu.clear();
    const TOMEDObject* object = SingleSelectedObject();
    if (object == nullptr) return;
    int number = 0;
    for (TOMEDataInst* instance : object->DataInstances) {
        // The 100th instance ends the list.
        if (++number > kMaxObjectDataItems) break;
        // Each entry is numbered from 1 and carries the instance's own text.
        QAction* item = menu.addAction(QStringLiteral("&%1 %2").arg(number).arg(QString::fromStdString(instance->DataInstText())));
        TOMEValue* value = instance->Value;
        // An entry is disabled when its value is null or CanOpenValueView refuses it.
        item->setEnabled(value != nullptr && CanOpenValueView(frame_, *value));
        connect(item, &QAction::triggered, this, [this, value] {
            OpenValueView(frame_, *value, QString::fromStdString(value->LocationText()));
        });
    }
}

// --- Objects ---------------------------------------------------------------------------

void TfrmSystemView::ExecuteAddObject() {
    // Without a parent object there is nowhere to add, so nothing happens.
    if (parent_ == nullptr) return;
    // The new box is placed at the last scene point the canvas recorded. The placement is cleared
    // afterwards so later additions do not reuse it.
    diagram_->PlaceNextBoxAt(canvas_->LastScenePoint());
    TOMEDObject* added = AddObject(frame_, nullptr, parent_);
    diagram_->PlaceNextBoxAt(std::nullopt);
    // The new box is selected only when AddObject returns an object.
    if (added != nullptr) canvas_->SelectOnly(diagram_->BoxOf(added->ObjectID));
}

// Each selected object is cloned into its own parent. Objects with no parent are skipped.
void TfrmSystemView::ExecuteCloneObjects() {
    ForEachSelectedObject([this](TOMEDObject& object) {
        if (object.Parent != nullptr) CloneObject(frame_, object, *object.Parent);
    });
}

// Objects are included only when enableAction_ is Include, meaning every selected object is
// excluded; for Exclude and Mixed all of them are excluded. Example: with two selected objects,
// one excluded, the action is Mixed and both end up excluded. UpdateEnableAction then recomputes
// the state.
void TfrmSystemView::ExecuteEnable() {
    TObjectsNotToRunClass& notToRun = frame_.Manager().GetObjectsNotToRun();
    const bool include = enableAction_ == enable_action::Include;
    ForEachSelectedObject([&](TOMEDObject& object) {
        if (include)
            notToRun.Include(&object);
        else
            notToRun.Exclude(&object);
    });
    UpdateEnableAction();
}

void TfrmSystemView::ExecuteDelete() {
    HostServices& host = frame_.Host();
    TOMEManager& manager = frame_.Manager();
    const auto confirmed = [&host](const char* question) {
        return host.ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) == MessageAnswer::Yes;
    };
    // Each step reads the selection again: deleting objects takes their
    // arrows with them.
    if (!SelectedBoxes().empty() && confirmed("Are you sure you want to delete the selected object(s)?")) {
        // IDs are gathered before any deletion, and each is resolved again just before deleting;
        // IDs that no longer resolve are skipped.
        std::vector<std::int32_t> ids;
        for (const TObjectBox* box : SelectedBoxes()) ids.push_back(box->ObjectId());
        for (std::int32_t id : ids)
            if (TOMEDObject* object = manager.GetDObjectByID(id)) manager.DeleteDObject(object);
    }
    // The arrow selection is read after the objects are gone, so arrows removed along with them
    // are no longer asked about.
    if (!SelectedArrows().empty() && confirmed("Are you sure you want to delete all the selected links?")) {
        // Pairs of endpoint IDs are stored, and every link between each pair is deleted, not just
        // the first one.
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        for (const TLinkArrow* arrow : SelectedArrows())
            pairs.emplace_back(arrow->Source().ObjectId(), arrow->Destination().ObjectId());
        for (const auto& [from, to] : pairs)
            for (TOMEDataLink* link : manager.GetLinksBetween(manager.GetDObjectByID(from), manager.GetDObjectByID(to)))
                manager.DeleteDataLink(link);
    }
    // Annotations belong only to the drawing. Removing them goes through DrawingEdited, so the
    // layout is written again and the project counts as changed.
    if (!SelectedAnnotations().empty() && confirmed("Are you sure you want to delete the selected text?")) {
        for (TAnnotationBox* annotation : SelectedAnnotations()) diagram_->RemoveAnnotation(annotation);
        DrawingEdited();
    }
}

// Activating a box opens its object's data tree, an arrow opens the link editor, and an annotation
// opens its dialog; items of other types are ignored.
void TfrmSystemView::ExecuteActivate(QGraphicsItem* item) {
    if (item == nullptr) return;
    switch (item->type()) {
    case diagram_item::Box: OpenObjectDataView(frame_, static_cast<TObjectBox*>(item)->Object()); break;
    case diagram_item::Arrow: ExecuteEditLink(*static_cast<TLinkArrow*>(item)); break;
    case diagram_item::Annotation: EditAnnotation(*static_cast<TAnnotationBox*>(item)); break;
    default: break;
    }
}

// --- Links -----------------------------------------------------------------------------

void TfrmSystemView::ExecuteEditLink(TLinkArrow& arrow) {
    // Takes the two objects from the arrow's ends.
    TOMEDObject& source = arrow.Source().Object();
    TOMEDObject& destination = arrow.Destination().Object();
    const std::vector<TOMEDataLink*> links = frame_.Manager().GetLinksBetween(&source, &destination);
    // The first link found between the two objects is passed to EditLinks, or null when there is
    // none.
    EditLinks(frame_, &source, &destination, nullptr, links.empty() ? nullptr : links.front(), nullptr);
}

// --- Annotations -----------------------------------------------------------------------

std::optional<AnnotationLook> TfrmSystemView::AskAnnotation(const AnnotationLook& look) {
    // The dialog starts from the given look; cancelling returns nullopt.
    TfrmTextAnnotationPropertiesDlg dialog(this);
    dialog.Preset(look);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Look();
}

// Clicking an existing annotation edits it. Otherwise the dialog opens with a default look, and on
// OK the annotation is placed at the point with an empty size and selected; cancelling adds
// nothing.
void TfrmSystemView::ExecuteTextClick(QPointF point, TAnnotationBox* annotation) {
    if (annotation != nullptr) return EditAnnotation(*annotation);
    const std::optional<AnnotationLook> look = AskAnnotation(AnnotationLook());
    if (!look) return;
    canvas_->SelectOnly(diagram_->AddAnnotation(*look, QRectF(point, QSizeF())));
    DrawingEdited();
}

void TfrmSystemView::EditAnnotation(TAnnotationBox& annotation) {
    const std::optional<AnnotationLook> look = AskAnnotation(annotation.Look());
    if (!look) return;
    annotation.SetLook(*look);
    DrawingEdited();
}

// --- The view as a whole ---------------------------------------------------------------

void TfrmSystemView::ExecuteBackground() {
    // The command toggles: an existing background is removed, otherwise a picture is asked for.
    if (diagram_->HasBackground()) {
        diagram_->ClearBackground();
    } else {
        const QString fileName = QFileDialog::getOpenFileName(
            this, QStringLiteral("Choose a background image"), QString(),
            QStringLiteral("Bitmaps (*.bmp);;Pictures (*.bmp *.png *.jpg *.jpeg)"));
        // Cancelling the file dialog changes nothing.
        if (fileName.isEmpty()) return;
        QImage picture;
        // A file that will not load leaves the background as it was, after an error message.
        if (!picture.load(fileName)) {
            frame_.Host().ShowMessage(MessageKind::Error, "Could not load background bitmap!");
            return;
        }
        diagram_->SetBackground(picture);
    }
    // Both branches count as a drawing edit. UpdateCommands then switches the caption between
    // select and remove.
    DrawingEdited();
    UpdateCommands();
}

void TfrmSystemView::ExecuteSaveToFile() {
    QString filter;
    QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save system view to file..."), QString(),
        QStringLiteral("Bitmaps (*.bmp);;PNG pictures (*.png);;SVG drawings (*.svg)"), &filter);
    if (fileName.isEmpty()) return;
    // A name without an extension takes the chosen form's.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += filter.contains(QLatin1String("svg")) ? QStringLiteral(".svg")
                    : filter.contains(QLatin1String("png")) ? QStringLiteral(".png")
                                                             : QStringLiteral(".bmp");
    // The result is not checked here, because SaveViewToFile shows its own error message.
    SaveViewToFile(fileName);
}

bool TfrmSystemView::SaveViewToFile(const QString& fileName) {
    // The selection is cleared so its highlighting is left out of the picture, then restored
    // afterwards.
    const QRectF area = DrawnArea(*diagram_);
    const QList<QGraphicsItem*> selected = diagram_->selectedItems();
    diagram_->clearSelection();
    bool saved = false;
    // The extension is compared without regard to case, so ".SVG" also writes a drawing.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator drawing;
        drawing.setFileName(fileName);
        drawing.setSize(area.size().toSize());
        drawing.setViewBox(QRectF(QPointF(0, 0), area.size()));
        drawing.setTitle(windowTitle());
        QPainter painter;
        if (painter.begin(&drawing)) {
            diagram_->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
            // Success needs both a finished painter and a non-empty file on disk.
            saved = painter.end() && QFileInfo(fileName).size() > 0;
        }
    } else {
        // Example: an area of 10000 by 8000 is 80e6 pixels. The pixel limit gives sqrt(64e6/80e6),
        // about 0.894, and the side limits give 3 and 3.75, so the scale is 0.894 and the bitmap
        // about 8944 by 7155. An area of 40000 by 100 is scaled by 0.75 to 30000 by 75.
        const double scale = std::min({1.0, std::sqrt(kMaxPicturePixels / (area.width() * area.height())),
                                       kMaxPictureSide / area.width(), kMaxPictureSide / area.height()});
        // expandedTo keeps the bitmap at least 1x1. A null image means it could not be allocated,
        // and saving then counts as failed.
        QImage picture((area.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        if (!picture.isNull()) {
            // RGB32 has no alpha, so the bitmap is filled with white before drawing.
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            diagram_->render(&painter, QRectF(picture.rect()), area);
            painter.end();
            // Qt picks the file format from the extension.
            saved = picture.save(fileName);
        }
    }
    // The earlier selection is restored whether or not saving worked.
    for (QGraphicsItem* item : selected) item->setSelected(true);
    if (!saved)
        frame_.Host().ShowMessage(MessageKind::Error, "Could not save the system view to " + fileName.toStdString());
    return saved;
}

// A query always answers that printing is possible. A cancelled print dialog also returns true.
// With a null target rectangle, render uses the whole printer page.
bool TfrmSystemView::FilePrint(bool queryOnly) {
    if (queryOnly) return true;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return true;
    QPainter painter(&printer);
    diagram_->render(&painter, QRectF(), DrawnArea(*diagram_));
    return true;
}

}  // namespace dorirav
