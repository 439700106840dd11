// The main window's views: opening, finding, closing, delivering changes,
// and the desktop file that stores them with the project.
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <algorithm>
#include <utility>

#include "ui/frame/desktop_stream.h"
#include "ui/frame/main_window.h"
#include "ui/frame/message_log_view.h"

namespace dorirav {

namespace {

// Bytes of the placement part of a view record.
constexpr std::size_t kPlacementSize = 18;

// A desktop is small; anything larger than this is not one of ours.
constexpr qint64 kMaxDesktopSize = 64 * 1024 * 1024;

// Records of these kinds are not restored; only their placement bytes are skipped, so the next
// record can be read.
bool IsSkippedKind(std::int32_t kind) {
    return kind == view_kind::ModelSymbols || kind == view_kind::Unused || kind == view_kind::CompilerOutput;
}

// Raster and graph views must also be initialised after their record is read, and they are closed
// when that fails.
bool InitialisedAfterLoad(std::int32_t kind) { return kind == view_kind::Raster || kind == view_kind::Graph; }

// Restores the cursor however the desktop reading ends.
class BusyCursor {
public:
    // Sets the busy state on construction; the destructor clears it unless Restore already did.
    explicit BusyCursor(HostServices& host) : host_(host) { host_.SetBusy(true); }
    ~BusyCursor() { Restore(); }
    // Restore can be called early, for example before a message box, because busy_ makes sure the
    // host is told only once.
    void Restore() {
        if (busy_) host_.SetBusy(false);
        busy_ = false;
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    HostServices& host_;
    bool busy_ = true;
};

}  // namespace

// --- Views ----------------------------------------------------------------------

std::vector<TfrmKARUMDIChild*> TfrmKARUMDIParent::Views() const {
    // StackingOrder lists windows back to front, so reading it backwards puts the topmost view
    // first; subwindows that are not views are left out.
    std::vector<TfrmKARUMDIChild*> views;
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if (auto* view = qobject_cast<TfrmKARUMDIChild*>(*window)) views.push_back(view);
    return views;
}

TfrmKARUMDIChild* TfrmKARUMDIParent::ActiveView() const {
    // Returns null when no subwindow is current or when the current one is not a view.
    return qobject_cast<TfrmKARUMDIChild*>(mdiArea_->currentSubWindow());
}

TfrmKARUMDIChild* TfrmKARUMDIParent::FindViewByKind(std::int32_t kind) const {
    // When several views share a kind, the topmost one is returned.
    for (TfrmKARUMDIChild* view : Views())
        if (view->ViewKind() == kind) return view;
    return nullptr;
}

TfrmKARUMDIChild* TfrmKARUMDIParent::FindView(std::int32_t kind, const TOMEAbstractObject* subject) const {
    // Subjects are compared by pointer, so a null subject matches only views that have no subject.
    for (TfrmKARUMDIChild* view : Views())
        if (view->ViewKind() == kind && view->Subject() == subject) return view;
    return nullptr;
}

TfrmKARUMDIChild* TfrmKARUMDIParent::OpenView(std::int32_t kind, TOMEAbstractObject* subject) {
    // A view already open for the same kind and subject is brought forward instead of a second one
    // being opened.
    if (TfrmKARUMDIChild* existing = FindView(kind, subject)) {
        if (existing->isMinimized()) existing->showNormal();
        existing->show();
        mdiArea_->setActiveSubWindow(existing);
        return existing;
    }
    const auto factory = factories_.find(kind);
    // A kind without a registered factory opens nothing, and the caller gets null.
    if (factory == factories_.end()) return nullptr;
    TfrmKARUMDIChild* view = factory->second(*this);
    AddView(view);
    // Ready is set before the first refresh so that broadcasts reach the view, and the subject is
    // set before it so that the refresh covers the right object.
    view->Ready = true;
    view->SetSubject(subject);
    view->ProjectChanged(kind::Refresh, nullptr);
    // A new view gets room enough to read; the document area cascades it.
    const QSize area = mdiArea_->viewport()->size();
    // Worked case: in a 1000 by 800 viewport, a 300 by 200 view grows to 600 by 600, which is at
    // least three fifths of the width and three quarters of the height, and is then capped at the
    // viewport size.
    view->resize(view->size().expandedTo(QSize(area.width() * 3 / 5, area.height() * 3 / 4)).boundedTo(area));
    view->show();
    // Kept wholly inside the document area, so that no scroll bar appears.
    view->move(std::clamp(view->x(), 0, std::max(0, area.width() - view->width())),
               std::clamp(view->y(), 0, std::max(0, area.height() - view->height())));
    mdiArea_->setActiveSubWindow(view);
    return view;
}

void TfrmKARUMDIParent::AddView(TfrmKARUMDIChild* view) {
    mdiArea_->addSubWindow(view);
    // Each move or resize of the view reaches MarkDesktopByWindow.
    connect(view, &TfrmKARUMDIChild::PositionChanged, this, &TfrmKARUMDIParent::MarkDesktopByWindow);
    connect(view, &QObject::destroyed, this, [this] {
        // Views closed together by CloseAllViews count as no change of the desktop.
        if (closingViews_) return;
        // Closing a single view changes the desktop, except while a desktop is being loaded.
        if (projectOpen_ && !loading_) desktopModified_ = true;
        // The window list changes only once the view is gone.
        QMetaObject::invokeMethod(this, &TfrmKARUMDIParent::UpdateCommandStates, Qt::QueuedConnection);
    });
    UpdateCommandStates();
}

void TfrmKARUMDIParent::CloseAllViews() {
    // The previous flag is kept and put back, so a nested call does not end an outer close early.
    const bool wasClosing = closingViews_;
    closingViews_ = true;
    const std::vector<TfrmKARUMDIChild*> views = Views();
    // Views are closed from the bottom of the stack upward.
    for (auto view = views.rbegin(); view != views.rend(); ++view) {
        (*view)->close();
        // Closing frees the view at once, so the command states below see
        // the views that are left.
        delete *view;
    }
    closingViews_ = wasClosing;
    // The merged menu may belong to a view that is now gone, so it is rebuilt from the active
    // view, if there is one.
    UpdateMergedMenu();
    UpdateCommandStates();
}

void TfrmKARUMDIParent::UpdateMergedMenu() {
    // Only the previous menu's action is removed from the bar; the menu itself stays with its
    // view.
    if (mergedMenu_) menuBar()->removeAction(mergedMenu_->menuAction());
    mergedMenu_ = nullptr;
    TfrmKARUMDIChild* view = ActiveView();
    if (view == nullptr || view->ViewMenu() == nullptr) return;
    mergedMenu_ = view->ViewMenu();
    // The view's menu goes just before the Run menu.
    menuBar()->insertMenu(runMenu_->menuAction(), mergedMenu_);
}

void TfrmKARUMDIParent::BroadcastChange(int kind, const ChangeNotice* note) {
    const std::vector<TfrmKARUMDIChild*> views = Views();
    // A QPointer turns null if its view is deleted while an earlier view handles the change, and
    // such views are skipped; views that are not yet Ready are skipped too.
    std::vector<QPointer<TfrmKARUMDIChild>> targets(views.begin(), views.end());
    // Changes are delivered from the bottom of the stack, so the topmost view hears last.
    for (auto view = targets.rbegin(); view != targets.rend(); ++view) {
        if (!*view || !(*view)->Ready) continue;
        try {
            (*view)->ProjectChanged(kind, note);
        } catch (...) {
            // One view's failure must not keep the change from the others.
        }
    }
    // A full refresh runs only when the project has become modified while Save is still disabled,
    // not after every change.
    if (projectOpen_ && manager_->IsModified() && !Action(Command::FileSave)->isEnabled()) UpdateCommandStates();
}

void TfrmKARUMDIParent::ProjectChanged(const ChangeNotice& notice) {
    const bool hasItem = notice.operation != change::Clock;
    BroadcastChange(notice.kind, hasItem ? &notice : nullptr);
}

void TfrmKARUMDIParent::CommitEdits() {
    for (TfrmKARUMDIChild* view : Views()) view->CommitEdits();
}

// Only the topmost message log view gets the message; with none open, the message is dropped.
void TfrmKARUMDIParent::MessageLogged(const RunMessage& message) {
    if (auto* log = qobject_cast<TfrmMessageLogView*>(FindViewByKind(view_kind::MessageLog))) log->Append(message);
}

void TfrmKARUMDIParent::SetDesktopModified(bool flag) {
    // Marking an already modified desktop again returns at once, so moves and resizes do not
    // refresh every command state each time; clearing the flag always refreshes.
    if (flag && desktopModified_) return;
    desktopModified_ = flag;
    UpdateCommandStates();
}

// --- Desktop file ---------------------------------------------------------------

void TfrmKARUMDIParent::SaveDesktop() {
    // The file holds the version, then the main window's rectangle, then one record per view.
    DesktopWriter writer;
    writer.WriteInt32(kDesktopVersion);
    // When the window is minimised or maximised, its restored-size geometry is stored so that
    // loading gives a usable window.
    const QRect normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    writer.WriteRect(DesktopRect{normal.left(), normal.top(), normal.width(), normal.height()});
    const std::vector<TfrmKARUMDIChild*> views = Views();
    // View records are written from the bottom of the stack first.
    for (auto view = views.rbegin(); view != views.rend(); ++view) (*view)->SaveToDesktop(writer);

    const QString path = QString::fromStdString(manager_->GetDesktopFileName());
    QFile file(path);
    const QByteArray bytes(writer.Bytes().data(), static_cast<qsizetype>(writer.Bytes().size()));
    // A failed open or a short write throws, and the desktop stays marked as modified.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("Could not write the desktop file " + path.toStdString());
    SetDesktopModified(false);
}

void TfrmKARUMDIParent::LoadDesktop() {
    BusyCursor busy(host_);
    // Placing the restored windows is no change of the desktop.
    const bool wasLoading = std::exchange(loading_, true);
    // The guard puts loading_ back on every exit, early returns and exceptions alike.
    const auto restoreLoading = qScopeGuard([this, wasLoading] { loading_ = wasLoading; });
    // The project is added to the recent files before the desktop is read, so a missing desktop
    // does not keep it out of the list.
    AddRecentFile(QString::fromStdString(manager_->GetProjectFileName()));
    CloseAllViews();
    // Closing the old views counts as no desktop change for the new project.
    desktopModified_ = false;

    QFile file(QString::fromStdString(manager_->GetDesktopFileName()));
    // A missing desktop file, or one larger than kMaxDesktopSize, leaves a blank desktop without
    // any message.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDesktopSize) return;
    const QByteArray bytes = file.readAll();
    file.close();
    DesktopReader reader(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    try {
        if (reader.ReadInt32() != kDesktopVersion) {
            // The cursor is restored before the warning so it is not busy while the message waits.
            busy.Restore();
            host_.ShowMessage(MessageKind::Warning,
                              "Warning: The desktop file version is incorrect and cannot be loaded.\n"
                              "A blank desktop will be used instead.");
            return;
        }
        const DesktopRect window = reader.ReadRect();
        setGeometry(window.left, window.top, window.width, window.height);
        RestoreDesktopRecords(reader);
    } catch (...) {
        // Any read failure drops the views restored so far, leaving a blank desktop rather than a
        // partial one.
        CloseAllViews();
    }
    // This is reached after a full or a failed read, not after the early returns above.
    UpdateCommandStates();
}

void TfrmKARUMDIParent::RestoreDesktopRecords(DesktopReader& reader) {
    // Records are read until no kind number is left.
    while (const std::optional<std::int32_t> kind = reader.TryReadInt32()) {
        if (IsSkippedKind(*kind)) {
            reader.Skip(kPlacementSize);
            continue;
        }
        if (*kind == view_kind::MessageLog) {
            // OpenView reuses a log view that is already open rather than adding a second one.
            if (TfrmKARUMDIChild* log = OpenView(view_kind::MessageLog)) log->LoadFromDesktop(reader);
            continue;
        }
        const auto factory = factories_.find(*kind);
        if (factory == factories_.end()) {
            // Only the maker of a view knows how long its record is, so the
            // records after one that cannot be restored are out of reach.
            if (view_kind::IsProgramViewKind(*kind) || !pluginViewRestorer_) return;
            // A plugin view's record starts with the path that SaveToDesktop wrote; an empty path
            // also ends restoring.
            const QString path = QString::fromStdString(reader.ReadString());
            if (path.isEmpty()) return;
            pluginViewRestorer_(path, reader);
            continue;
        }
        TfrmKARUMDIChild* view = factory->second(*this);
        AddView(view);
        // Ready is set only once the record is read, so broadcasts do not reach a half-restored
        // view.
        view->LoadFromDesktop(reader);
        view->Ready = true;
        if (InitialisedAfterLoad(*kind) && !view->Initialise()) view->close();
    }
}

}  // namespace dorirav
