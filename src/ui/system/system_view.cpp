/*
 * An MDI child that shows and edits the system diagram of one object. A QMainWindow embedded as a
 * plain widget hosts the mode toolbar and the overview toolbar around the canvas. Canvas signals
 * lead to link dialogs, activation and edits, and diagram signals update the caption or close the
 * view. The arrangement is written back to the parent object on commit and on close unless
 * `layoutKept_` is set. Desktop saving and loading use one fixed field order.
 */
#include "ui/system/system_view.h"

#include <QActionGroup>
#include <QBuffer>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

#include "model/items.h"
#include "project/manager.h"
#include "runtime/run_messages.h"
#include "ui/frame/main_window.h"
#include "ui/system/diagram_overview.h"
#include "ui/system/system_diagram.h"
#include "ui/system/system_icons.h"

namespace dorirav {

namespace {

// What the desktop keeps of a toolbar: where it is and whether it shows.
void WriteToolbar(DesktopWriter& writer, const QToolBar& toolbar) {
    const QRect place = toolbar.geometry();
    // The rectangle is written so the desktop record has the same shape as other toolbars; reading
    // discards it.
    writer.WriteRect(DesktopRect{place.left(), place.top(), place.width(), place.height()});
    writer.WriteBool(!toolbar.isHidden());
}

bool ReadToolbarVisible(DesktopReader& reader) {
    reader.ReadRect();
    return reader.ReadBool();
}

}  // namespace

TfrmSystemView::TfrmSystemView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::System, QStringLiteral("&System")),
      frame_(frame),
      diagram_(new TSystemDiagram(frame.Manager(), this)),
      body_(new QMainWindow),
      canvas_(new TDiagramCanvas(*diagram_)) {
    // Without Qt::Widget the QMainWindow would act as a top-level window, not as this child's
    // contents.
    body_->setWindowFlags(Qt::Widget);
    body_->setCentralWidget(canvas_);
    setWidget(body_);
    CreateActions();
    CreateMenu();
    CreateToolbars();
    ConnectCanvas();
    connect(diagram_, &TSystemDiagram::CaptionChanged, this, &TfrmSystemView::UpdateCaption);
    connect(diagram_, &TSystemDiagram::ParentDeleted, this, [this] {
        // `parent_` is cleared before closing, so the StoreLayout in closeEvent writes nothing to
        // the deleted object.
        parent_ = nullptr;
        close();
    });
    // The Enable button depends on which boxes are selected.
    connect(diagram_, &QGraphicsScene::selectionChanged, this, &TfrmSystemView::UpdateEnableAction);
    UpdateCaption();
    UpdateCommands();
}

TfrmSystemView::~TfrmSystemView() {
    // Clearing the drawing changes its selection: nothing here may follow.
    diagram_->disconnect(this);
}

void TfrmSystemView::CreateToolbars() {
    modeToolbar_ = new QToolBar(QStringLiteral("Edit mode"), body_);
    modeToolbar_->setObjectName(QStringLiteral("EditModeToolbar"));
    modeToolbar_->setMovable(false);
    modeToolbar_->addActions({ActnModeEdit, ActnModeLink, ActnModeText, ActnModeZoom});
    modeToolbar_->addSeparator();
    modeToolbar_->addAction(ActnEnable);
    body_->addToolBar(Qt::LeftToolBarArea, modeToolbar_);

    overviewToolbar_ = new QToolBar(QStringLiteral("Overview"), body_);
    overviewToolbar_->setObjectName(QStringLiteral("OverviewToolbar"));
    overviewToolbar_->setMovable(false);
    overview_ = new TDiagramOverview(*canvas_);
    overviewToolbar_->addWidget(overview_);
    body_->addToolBar(Qt::RightToolBarArea, overviewToolbar_);

    // The toggles follow the bars however they are shown or hidden.
    for (const auto& [toolbar, toggle] : {std::pair{modeToolbar_, ActnModeToolbar}, {overviewToolbar_, ActnOverviewToolbar}}) {
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, toolbar, &QToolBar::setVisible);
        connect(toolbar, &QToolBar::visibilityChanged, toggle, [toggle = toggle, toolbar = toolbar] {
            // isHidden reports an explicit hide, unlike isVisible, which is also false while the
            // view itself is not shown.
            toggle->setChecked(!toolbar->isHidden());
        });
    }
}

void TfrmSystemView::ConnectCanvas() {
    connect(canvas_, &TDiagramCanvas::ModeChanged, this, [this](DiagramMode mode) {
        // Checks the mode action whose data matches the mode the canvas switched to.
        for (QAction* action : modes_->actions())
            if (action->data().toInt() == static_cast<int>(mode)) action->setChecked(true);
    });
    connect(canvas_, &TDiagramCanvas::LinkDrawn, this, [this](TObjectBox* source, TObjectBox* destination) {
        // Drawing a link between two boxes opens the link dialog for their two objects.
        EditLinks(frame_, &source->Object(), &destination->Object(), nullptr, nullptr, nullptr);
    });
    connect(canvas_, &TDiagramCanvas::TextClicked, this, &TfrmSystemView::ExecuteTextClick);
    connect(canvas_, &TDiagramCanvas::ItemActivated, this, &TfrmSystemView::ExecuteActivate);
    connect(canvas_, &TDiagramCanvas::MenuRequested, this, &TfrmSystemView::OpenPopup);
    connect(canvas_, &TDiagramCanvas::LayoutEdited, this, &TfrmSystemView::DrawingEdited);
}

// --- Subject and caption -------------------------------------------------------------

TOMEAbstractObject* TfrmSystemView::Subject() const { return parent_; }

TOMEDObject* TfrmSystemView::ParentObject() const { return parent_; }

void TfrmSystemView::SetSubject(TOMEAbstractObject* subject) {
    // A subject that is not a TOMEDObject gives null, and the view then shows nothing.
    parent_ = dynamic_cast<TOMEDObject*>(subject);
    diagram_->SetParentObject(parent_);
    // Each new subject starts with its layout open to saving again.
    layoutKept_ = false;
    diagram_->ClearDiagram();
    if (parent_ != nullptr && !parent_->DiagramLayout.empty()) {
        QString error;
        if (!diagram_->RestoreLayout(parent_->DiagramLayout, error)) {
            // The stored form stays as it was until the person changes the
            // drawing, so that nothing is lost by merely looking.
            layoutKept_ = true;
            TheRunState().LogSystemInfo("The arrangement of the system view of " + parent_->ObjectName() +
                                        " cannot be read (" + error.toStdString() +
                                        "); its boxes are arranged automatically.");
        }
    }
    // Any boxes a failed restore left unplaced come from FullRefresh, which arranges by data flow
    // when there are no boxes.
    UpdateCaption();
}

void TfrmSystemView::UpdateCaption() {
    if (parent_ == nullptr) {
        setWindowTitle(QStringLiteral("System"));
        return;
    }
    // An object with no parent is the top of the project and is called the main system.
    setWindowTitle(parent_->Parent != nullptr ? QStringLiteral("System for ") + QString::fromStdString(parent_->ObjectName())
                                              : QStringLiteral("Main system"));
}

// --- View operations -------------------------------------------------------------------

void TfrmSystemView::CommitEdits() { StoreLayout(); }

void TfrmSystemView::StoreLayout() {
    // Skipped while an unreadable stored layout is being kept, so merely opening the view cannot
    // overwrite it.
    if (parent_ != nullptr && !layoutKept_) parent_->SetDiagramLayout(diagram_->StoredLayout());
}

void TfrmSystemView::DrawingEdited() {
    // Once the drawing is edited, the current arrangement replaces even a stored layout that could
    // not be read.
    layoutKept_ = false;
    canvas_->FitSceneRect();
    frame_.Manager().SetModified();
}

void TfrmSystemView::closeEvent(QCloseEvent* event) {
    StoreLayout();
    TfrmKARUMDIChild::closeEvent(event);
}

void TfrmSystemView::ProjectChanged(int kind, const ChangeNotice* note) {
    // Notices that arrive before the view is ready are dropped.
    if (!Ready) return;
    if (parent_ == nullptr) {
        // This also closes a view restored from the desktop whose object no longer exists.
        close();
        return;
    }
    // A run changes values, not the drawing; it is brought up to date after.
    if (!frame_.Manager().GetRunClock().IsStopped()) return;
    if (kind == kind::Refresh) {
        diagram_->FullRefresh();
        canvas_->FitSceneRect();
    } else if (note != nullptr) {
        diagram_->Apply(kind, *note);
    }
    // Refreshes and exclusion changes can change the Enable button's state even when the selection
    // is unchanged.
    if (kind == kind::Refresh || kind == kind::NotToRun) UpdateEnableAction();
}

void TfrmSystemView::SaveToDesktop(DesktopWriter& writer) {
    TfrmKARUMDIChild::SaveToDesktop(writer);
    // The fields are written in the order LoadFromDesktop reads them. -1 stands for no parent.
    writer.WriteInt32(parent_ != nullptr ? parent_->ObjectID : -1);
    writer.WriteBool(diagram_->ShowLinkText());
    writer.WriteBool(diagram_->HasBackground());
    // The picture bytes are present only after a true flag, which LoadFromDesktop tests before
    // reading them.
    if (diagram_->HasBackground()) {
        QByteArray picture;
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        diagram_->Background().save(&buffer, "PNG");
        writer.WriteString(std::string_view(picture.constData(), static_cast<std::size_t>(picture.size())));
    }
    WriteToolbar(writer, *modeToolbar_);
    WriteToolbar(writer, *overviewToolbar_);
}

bool TfrmSystemView::LoadFromDesktop(DesktopReader& reader) {
    const bool loaded = TfrmKARUMDIChild::LoadFromDesktop(reader);
    // Every field is read before any is used, so the stream stays in step even when the object is
    // gone.
    const std::int32_t parentId = reader.ReadInt32();
    const bool showLinkText = reader.ReadBool();
    QImage background;
    if (reader.ReadBool()) {
        const std::string picture = reader.ReadString();
        background.loadFromData(reinterpret_cast<const uchar*>(picture.data()), static_cast<int>(picture.size()), "PNG");
    }
    const bool modeVisible = ReadToolbarVisible(reader);
    const bool overviewVisible = ReadToolbarVisible(reader);
    // A view of an object that is gone has nothing to show; it closes on
    // the first notice.
    SetSubject(frame_.Manager().GetDObjectByID(parentId));
    diagram_->SetShowLinkText(showLinkText);
    ActnShowLinkText->setChecked(showLinkText);
    // A background saved with the desktop replaces any background that SetSubject restored from
    // the layout.
    if (!background.isNull()) diagram_->SetBackground(background);
    ActnModeToolbar->setChecked(modeVisible);
    ActnOverviewToolbar->setChecked(overviewVisible);
    return loaded;
}

void TfrmSystemView::PreparePopup() { UpdateCommands(); }

void TfrmSystemView::SetMode(DiagramMode mode) { canvas_->SetMode(mode); }

// --- Selection ---------------------------------------------------------------------------

namespace {

template <class Item>
std::vector<Item*> SelectedOfType(const QGraphicsScene& scene, int type) {
    std::vector<Item*> items;
    for (QGraphicsItem* item : scene.selectedItems())
        if (item->type() == type) items.push_back(static_cast<Item*>(item));
    return items;
}

}  // namespace

std::vector<TObjectBox*> TfrmSystemView::SelectedBoxes() const {
    return SelectedOfType<TObjectBox>(*diagram_, diagram_item::Box);
}

std::vector<TLinkArrow*> TfrmSystemView::SelectedArrows() const {
    return SelectedOfType<TLinkArrow>(*diagram_, diagram_item::Arrow);
}

std::vector<TAnnotationBox*> TfrmSystemView::SelectedAnnotations() const {
    return SelectedOfType<TAnnotationBox>(*diagram_, diagram_item::Annotation);
}

TOMEDObject* TfrmSystemView::SingleSelectedObject() const {
    const std::vector<TObjectBox*> boxes = SelectedBoxes();
    return boxes.size() == 1 ? &boxes.front()->Object() : nullptr;
}

QGraphicsItem* TfrmSystemView::SoleSelection() const {
    const QList<QGraphicsItem*> selected = diagram_->selectedItems();
    // Returns the one selected item of any kind, or null for none or several.
    return selected.size() == 1 ? selected.constFirst() : nullptr;
}

void TfrmSystemView::UpdateEnableAction() {
    const std::vector<TObjectBox*> boxes = SelectedBoxes();
    const TObjectsNotToRunClass& notToRun = frame_.Manager().GetObjectsNotToRun();
    std::size_t excluded = 0;
    for (const TObjectBox* box : boxes) excluded += notToRun.IsExcluded(&box->Object()) ? 1 : 0;
    // Example: three boxes selected with one excluded gives Mixed, so the button is checked with
    // the framed icon. None excluded gives Exclude and unchecked, and all excluded gives Include
    // and checked.
    enableAction_ = boxes.empty()                ? enable_action::None
                    : excluded == 0              ? enable_action::Exclude
                    : excluded == boxes.size()   ? enable_action::Include
                                                 : enable_action::Mixed;
    ActnEnable->setEnabled(enableAction_ != enable_action::None);
    ActnEnable->setChecked(enableAction_ == enable_action::Include || enableAction_ == enable_action::Mixed);
    ActnEnable->setIcon(EnableIcon(enableAction_ == enable_action::Mixed));
}

}  // namespace dorirav
