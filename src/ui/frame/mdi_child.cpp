/*
 * Provides the base for every view in the document area. Each edit, value and print operation
 * refuses by default; the main window calls it with true to ask whether it can run and with false
 * to run it, so subclasses override only what they support. Move, resize and window-state events
 * keep the last normal geometry and emit PositionChanged, which the main window uses to mark its
 * desktop as changed. A view's desktop record is its kind, a path for plugin views, and then a
 * placement; LoadFromDesktop reads only the placement because the main window has already read the
 * kind. Popup menus are copied into a per-view menu, which the main window shows in its menu bar.
 */
#include "ui/frame/mdi_child.h"

#include <QEvent>
#include <QMenu>

namespace dorirav {

namespace {

// Copies the items of `from` into `to`; submenus become new menus holding
// the same actions, so both menus trigger the same handlers.
void CopyMenuItems(const QMenu& from, QMenu& to) {
    // Plain actions are shared rather than copied, so triggering from either menu runs the same
    // handler. Each submenu is rebuilt with its enabled and visible state as they stand at copy
    // time, then filled recursively.
    for (QAction* action : from.actions()) {
        if (QMenu* submenu = action->menu()) {
            QMenu* copy = to.addMenu(submenu->icon(), submenu->title());
            copy->menuAction()->setEnabled(action->isEnabled());
            copy->menuAction()->setVisible(action->isVisible());
            CopyMenuItems(*submenu, *copy);
        } else {
            to.addAction(action);
        }
    }
}

}  // namespace

// Kinds not listed here, Plugin among them, return false; desktop restoring then tries the plugin
// restorer for them.
bool view_kind::IsProgramViewKind(std::int32_t kind) {
    switch (kind) {
    case ModelFormula: case ModelSymbols: case Unused: case CompilerOutput: case System: case Numeric:
    case Raster: case Graph: case ClassInformation: case ObjectInformation: case RunLibrary: case RunManager:
    case ObjectData: case TemporalData: case MessageLog: case DataTemplateList: case Links:
        return true;
    default:
        return false;
    }
}

TfrmKARUMDIChild::TfrmKARUMDIChild(std::int32_t viewKind, const QString& menuCaption)
    : viewKind_(viewKind), menuCaption_(menuCaption) {
    // Closing a view therefore deletes it, which fires the destroyed handler that the main window
    // connects in AddView.
    setAttribute(Qt::WA_DeleteOnClose);
}

// The view menu is created without a parent, so the view deletes it.
TfrmKARUMDIChild::~TfrmKARUMDIChild() { delete viewMenu_; }

// These defaults answer false both when asked and when run, so a view that does not override one
// keeps that command disabled.
bool TfrmKARUMDIChild::EditCopy(bool) { return false; }
bool TfrmKARUMDIChild::EditCut(bool) { return false; }
bool TfrmKARUMDIChild::ViewAuto(bool) { return false; }
bool TfrmKARUMDIChild::ViewAsGraph(bool) { return false; }
bool TfrmKARUMDIChild::ViewAsRaster(bool) { return false; }
bool TfrmKARUMDIChild::ViewAsNumeric(bool) { return false; }
bool TfrmKARUMDIChild::EditFind(bool) { return false; }
bool TfrmKARUMDIChild::EditFindNext(bool) { return false; }
bool TfrmKARUMDIChild::EditPaste(bool) { return false; }
bool TfrmKARUMDIChild::FilePrint(bool) { return false; }
bool TfrmKARUMDIChild::FilePrintPreview(bool) { return false; }
bool TfrmKARUMDIChild::EditReplace(bool) { return false; }
// Raster and graph views that do not override this are closed right after being loaded from the
// desktop.
bool TfrmKARUMDIChild::Initialise() { return false; }
void TfrmKARUMDIChild::ProjectChanged(int, const ChangeNotice*) {}
void TfrmKARUMDIChild::PreparePopup() {}
void TfrmKARUMDIChild::SetSubject(TOMEAbstractObject*) {}

bool TfrmKARUMDIChild::GetSelectedDataInstances(std::vector<TOMEDataInst*>& instances) {
    // The vector is emptied even though nothing is selected here.
    instances.clear();
    return false;
}

// Reads the rectangle, the state byte and the visibility in the order WritePlacement writes them;
// changing the order in either function breaks existing desktop files.
ViewPlacement ReadPlacement(DesktopReader& reader) {
    ViewPlacement placement;
    placement.normal = reader.ReadRect();
    placement.state = reader.ReadByte();
    placement.visible = reader.ReadBool();
    return placement;
}

void WritePlacement(DesktopWriter& writer, const ViewPlacement& placement) {
    writer.WriteRect(placement.normal);
    writer.WriteByte(placement.state);
    writer.WriteBool(placement.visible);
}

bool TfrmKARUMDIChild::LoadFromDesktop(DesktopReader& reader) {
    // The main window has already read the kind and any plugin path, so only the placement is left
    // here.
    ApplyPlacement(ReadPlacement(reader));
    return true;
}

void TfrmKARUMDIChild::SaveToDesktop(DesktopWriter& writer) {
    writer.WriteInt32(viewKind_);
    // The path is written only for plugin views that have one, which is exactly when restoring
    // reads it back.
    if (viewKind_ == view_kind::Plugin && !PluginPath.isEmpty()) writer.WriteString(PluginPath.toStdString());
    WritePlacement(writer, Placement());
}

ViewPlacement TfrmKARUMDIChild::Placement() const {
    // When the view is minimised or maximised its current geometry is not the normal one, so the
    // remembered rectangle is used.
    const QRect normal = normalGeometry_.isValid() ? normalGeometry_ : geometry();
    ViewPlacement placement;
    placement.normal = DesktopRect{normal.left(), normal.top(), normal.width(), normal.height()};
    // A normal window leaves state at ViewPlacement's default.
    if (isMinimized())
        placement.state = window_state::Minimised;
    else if (isMaximized())
        placement.state = window_state::Maximised;
    placement.visible = !isHidden();
    return placement;
}

void TfrmKARUMDIChild::ApplyPlacement(const ViewPlacement& placement) {
    const DesktopRect& rect = placement.normal;
    // Returning to normal first makes setGeometry set the normal rectangle. It is recorded before
    // minimising or maximising because RememberNormalGeometry ignores those states.
    showNormal();
    setGeometry(rect.left, rect.top, rect.width, rect.height);
    normalGeometry_ = geometry();
    if (placement.state == window_state::Minimised)
        showMinimized();
    else if (placement.state == window_state::Maximised)
        showMaximized();
    setVisible(placement.visible);
}

void TfrmKARUMDIChild::MergePopupMenu(QMenu* popup) {
    if (popup == nullptr) return;
    // The menu is created on first use, and later popups append their items to it.
    if (viewMenu_ == nullptr) viewMenu_ = new QMenu(menuCaption_);
    CopyMenuItems(*popup, *viewMenu_);
    // PreparePopup runs each time the popup itself is about to open.
    connect(popup, &QMenu::aboutToShow, this, &TfrmKARUMDIChild::PreparePopup);
}

void TfrmKARUMDIChild::RememberNormalGeometry() {
    // The geometry of a minimised or maximised window is not remembered.
    if (!isMinimized() && !isMaximized()) normalGeometry_ = geometry();
}

void TfrmKARUMDIChild::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    RememberNormalGeometry();
    // The signal is emitted after the geometry is remembered, so a handler that reads Placement
    // sees the new rectangle.
    emit PositionChanged();
}

void TfrmKARUMDIChild::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    RememberNormalGeometry();
    emit PositionChanged();
}

void TfrmKARUMDIChild::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    // Minimising, maximising or restoring also counts as a change of position.
    if (event->type() == QEvent::WindowStateChange) emit PositionChanged();
}

}  // namespace dorirav
