/*
 * The run library window: a tree view over TRunLibraryModel, a right-click menu and the commands
 * that act on the current node. Project notices go to the model one at a time. A Refresh notice
 * instead rebuilds the model and puts back the current node and the top visible row by their row
 * paths (PathOf, then IndexAt), loading runs as the path passes through them. Every change of the
 * current node, and every model reset, runs SelectionChanged. That step enables the actions and
 * caches valueSelected_, which the View* queries from the frame return. Keys and context-menu
 * events are taken by an event filter on the tree and on its viewport.
 */
#include "ui/runs/run_library_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QTreeView>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "project/value_text.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"
#include "ui/runs/run_library_model.h"
#include "ui/runs/value_text_dialog.h"

namespace dorirav {

namespace {

using NodeKind = TRunLibraryModel::NodeKind;

// The tree takes no typed characters: there is no incremental search.
class TRunLibraryTree final : public QTreeView {
public:
    using QTreeView::QTreeView;
    void keyboardSearch(const QString&) override {}
};

}  // namespace

// Members are built in declaration order, which this list follows, so the model exists before the
// tree and the tree before the menu.
TfrmRunLibraryView::TfrmRunLibraryView(TfrmKARUMDIParent& frame, RunPropertiesEditor editRun)
    : TfrmKARUMDIChild(view_kind::RunLibrary, QStringLiteral("&Run Library")),
      frame_(frame),
      editRun_(std::move(editRun)),
      model_(new TRunLibraryModel(frame.Manager(), this)),
      TreeViewRunLibrary(new TRunLibraryTree(this)),
      popup_(new QMenu(this)) {
    setWindowTitle(QStringLiteral("Run Library"));
    setWindowIcon(CommandIcon(Command::ViewRunLibrary));
    TreeViewRunLibrary->setModel(model_);
    TreeViewRunLibrary->setHeaderHidden(true);
    TreeViewRunLibrary->setUniformRowHeights(true);
    // Nodes are never edited in place. Drags can leave the tree, using the model's mimeData, but
    // nothing can be dropped into it.
    TreeViewRunLibrary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewRunLibrary->setDragEnabled(true);
    TreeViewRunLibrary->setDragDropMode(QAbstractItemView::DragOnly);
    TreeViewRunLibrary->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The library's own background (228, 228, 228).
    QPalette palette = TreeViewRunLibrary->palette();
    palette.setColor(QPalette::Base, QColor(228, 228, 228));
    TreeViewRunLibrary->setPalette(palette);
    setWidget(TreeViewRunLibrary);
    // Both objects are watched: key presses reach the tree itself, while mouse context-menu events
    // arrive at its viewport.
    TreeViewRunLibrary->installEventFilter(this);
    TreeViewRunLibrary->viewport()->installEventFilter(this);
    // selectionModel() belongs to the model set above, so this connection must come after
    // setModel.
    connect(TreeViewRunLibrary->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmRunLibraryView::SelectionChanged);
    // A reset leaves no current node, so every command is disabled until something is picked
    // again.
    connect(model_, &QAbstractItemModel::modelReset, this, &TfrmRunLibraryView::SelectionChanged);
    // After a reload the run's rebuilt nodes are opened all the way down.
    connect(model_, &TRunLibraryModel::RunReloaded, this,
            [this](const QModelIndex& run) { TreeViewRunLibrary->expandRecursively(run); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        // New nodes inside an open branch open too, as the branch was.
        if (!TreeViewRunLibrary->isExpanded(parent) || model_->KindOf(parent) == NodeKind::Root) return;
        // Rows added directly under the root, which are new runs, stay closed. Each new row inside
        // an open branch is opened with everything below it.
        for (int row = first; row <= last; ++row) TreeViewRunLibrary->expandRecursively(model_->index(row, 0, parent));
    });
    // A double click does what Enter does: it edits a run or opens a value.
    connect(TreeViewRunLibrary, &QTreeView::doubleClicked, this, [this] { RunDefaultCommand(); });

    // Actions that take a ValueView cannot use NewAction's handler, which takes no argument. They
    // get nullptr there and a lambda below.
    ActnEditRun = NewAction(QStringLiteral("&Edit run..."), QStringLiteral("Edit the selected run"),
                            &TfrmRunLibraryView::ExecuteEditRun);
    ActnDeleteRun = NewAction(QStringLiteral("&Delete run"), QStringLiteral("Delete the selected run"),
                              &TfrmRunLibraryView::ExecuteDeleteRun);
    ActnDeleteSaved = NewAction(QStringLiteral("Delete saved data"), QStringLiteral("Delete the selected saved data value"),
                                &TfrmRunLibraryView::ExecuteDeleteSaved);
    ActnViewValue = NewAction(QStringLiteral("View &value"), QStringLiteral("Automatically view the selected value"),
                              nullptr);
    connect(ActnViewValue, &QAction::triggered, this, [this] { OpenSelected(ValueView::Default); });
    ActnViewRaster = NewAction(QStringLiteral("View value as a &raster"),
                               QStringLiteral("Open the selected value in a raster view"), nullptr);
    connect(ActnViewRaster, &QAction::triggered, this, [this] { OpenSelected(ValueView::Raster); });
    ActnViewNumeric = NewAction(QStringLiteral("View value as &numeric"),
                                QStringLiteral("Open the selected value in a numeric view"), nullptr);
    connect(ActnViewNumeric, &QAction::triggered, this, [this] { OpenSelected(ValueView::Numeric); });
    ActnViewGraph = NewAction(QStringLiteral("View value as a g&raph"),
                              QStringLiteral("Open the selected value in a graph view"), nullptr);
    connect(ActnViewGraph, &QAction::triggered, this, [this] { OpenSelected(ValueView::Graph); });
    ActnExportValue = NewAction(QStringLiteral("&Export..."), QStringLiteral("Export the selected value to a file"),
                                &TfrmRunLibraryView::ExecuteExport);
    ActnCopyValue = NewAction(QStringLiteral("Copy"), QStringLiteral("Copy the selected value to the clipboard"),
                              &TfrmRunLibraryView::ExecuteCopy);
    // Find has no hint, so its tooltip falls back to the caption.
    ActnFind = NewAction(QStringLiteral("Find..."), QString(), &TfrmRunLibraryView::ExecuteFind);

    ActnEditRun->setIcon(BuiltInIcon(QStringLiteral("document-edit")));
    ActnDeleteRun->setIcon(BuiltInIcon(QStringLiteral("edit-delete"), icon_ink::Stop));
    ActnDeleteSaved->setIcon(BuiltInIcon(QStringLiteral("edit-delete"), icon_ink::Stop));
    ActnViewValue->setIcon(CommandIcon(Command::ViewValueAuto));
    ActnViewRaster->setIcon(CommandIcon(Command::ViewValueRaster));
    ActnViewNumeric->setIcon(CommandIcon(Command::ViewValueNumeric));
    ActnViewGraph->setIcon(CommandIcon(Command::ViewValueGraph));
    ActnCopyValue->setIcon(CommandIcon(Command::EditCopy));
    ActnFind->setIcon(CommandIcon(Command::EditFind));

    popup_->addAction(ActnEditRun);
    popup_->addAction(ActnDeleteRun);
    runsMenu_ = popup_->addMenu(QStringLiteral("Runs"));
    popup_->addSeparator();
    popup_->addAction(ActnDeleteSaved);
    QMenu* valueMenu = popup_->addMenu(QStringLiteral("&Value"));
    for (QAction* action : {ActnViewValue, ActnViewRaster, ActnViewNumeric, ActnViewGraph}) valueMenu->addAction(action);
    valueMenu->addSeparator();
    valueMenu->addAction(ActnExportValue);
    valueMenu->addAction(ActnCopyValue);
    popup_->addSeparator();
    popup_->addAction(ActnFind);
    MergePopupMenu(popup_);
    // The merged menu's own copy of "Runs" is filled as it opens.
    if (QMenu* merged = ViewMenu())
        connect(merged, &QMenu::aboutToShow, this, [this, merged] {
            // The copy is found by title, so any submenu of the merged menu titled like runsMenu_
            // is filled the same way.
            for (QAction* action : merged->actions())
                if (action->menu() != nullptr && action->menu()->title() == runsMenu_->title())
                    FillRunsMenu(*action->menu());
        });
    connect(runsMenu_, &QMenu::aboutToShow, this, [this] { FillRunsMenu(*runsMenu_); });
    // This sets the first enabled state of the actions from the current index, which is empty at
    // this point.
    SelectionChanged();
}

// The action is owned by the view. With an empty hint the tooltip shows the caption, and the
// handler is connected only when one is given.
QAction* TfrmRunLibraryView::NewAction(const QString& caption, const QString& hint,
                                       void (TfrmRunLibraryView::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    if (handler != nullptr) connect(action, &QAction::triggered, this, handler);
    return action;
}

// --- Following the project --------------------------------------------------------

void TfrmRunLibraryView::ProjectChanged(int kind, const ChangeNotice* note) {
    // The first Refresh always builds the tree, because built_ is still false. Later ones rebuild
    // it only while the clock is stopped. Every other kind is passed to the model node by node.
    if (kind == kind::Refresh) {
        // While a run goes on its notices keep the tree current; the full
        // refresh after each step would only close what the person opened.
        if (!built_ || frame_.Manager().GetRunClock().IsStopped()) RefreshAll();
        built_ = true;
        return;
    }
    model_->Apply(kind, note);
}

// The rows from the top level down to the node; empty for an invalid index. The path outlives a
// rebuild, whereas the index does not.
std::vector<int> TfrmRunLibraryView::PathOf(const QModelIndex& index) const {
    std::vector<int> path;
    for (QModelIndex at = index; at.isValid(); at = at.parent()) path.insert(path.begin(), at.row());
    return path;
}

// Each node on the path goes through Load before its children are asked for, so rows below a run
// that was never built can still be reached. A row that no longer exists ends the walk at its
// parent. For example, a path whose second step is row 4, after a rebuild that left three runs,
// returns the node at the first step.
QModelIndex TfrmRunLibraryView::IndexAt(const std::vector<int>& path) const {
    QModelIndex at;
    for (int row : path) {
        model_->Load(at);
        const QModelIndex next = model_->index(row, 0, at);
        if (!next.isValid()) break;
        at = next;
    }
    return at;
}

void TfrmRunLibraryView::RefreshAll() {
    // Both paths are taken before Rebuild, because the old indexes mean nothing afterwards. The
    // node at (1, 1) of the viewport is the topmost visible row.
    const std::vector<int> selected = PathOf(TreeViewRunLibrary->currentIndex());
    const std::vector<int> top = PathOf(TreeViewRunLibrary->indexAt(QPoint(1, 1)));
    model_->Rebuild();
    ExpandAsRefreshed();
    if (!selected.empty()) TreeViewRunLibrary->setCurrentIndex(IndexAt(selected));
    // The old top row is scrolled back to the top, so the person keeps their place after a
    // refresh.
    if (!top.empty()) TreeViewRunLibrary->scrollTo(IndexAt(top), QAbstractItemView::PositionAtTop);
    SelectionChanged();
}

void TfrmRunLibraryView::ExpandAsRefreshed() {
    const QModelIndex root = model_->RootIndex();
    // With at most 2000 saved values every run is loaded and the whole tree opened; 2000 opens
    // everything, 2001 opens only the root, with its runs listed closed.
    if (model_->SavedValueCount() <= kExpandAllLimit) {
        for (int row = 0; row < model_->rowCount(root); ++row) model_->Load(model_->index(row, 0, root));
        TreeViewRunLibrary->expandAll();
    } else {
        TreeViewRunLibrary->expand(root);
    }
}

// An invalid index does nothing, so a failed search leaves the current node where it was.
// Ancestors are opened first so that the node is visible when it is scrolled to.
void TfrmRunLibraryView::SelectIndex(const QModelIndex& index) {
    if (!index.isValid()) return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        TreeViewRunLibrary->expand(parent);
    TreeViewRunLibrary->setCurrentIndex(index);
    TreeViewRunLibrary->scrollTo(index);
}

// --- Selection and commands -------------------------------------------------------

TOMEValue* TfrmRunLibraryView::SelectedValue() const { return model_->ValueOf(TreeViewRunLibrary->currentIndex()); }

// Run commands are enabled only on a run node, and value commands only on a value node.
// valueSelected_ keeps the answer for the View* queries.
void TfrmRunLibraryView::SelectionChanged() {
    const QModelIndex current = TreeViewRunLibrary->currentIndex();
    const bool run = model_->RunOf(current) != nullptr;
    valueSelected_ = SelectedValue() != nullptr;
    for (QAction* action : {ActnEditRun, ActnDeleteRun}) action->setEnabled(run);
    for (QAction* action : {ActnDeleteSaved, ActnViewValue, ActnViewRaster, ActnViewNumeric, ActnViewGraph,
                            ActnExportValue, ActnCopyValue})
        action->setEnabled(valueSelected_);
    frame_.UpdateCommandStates();
}

// The Runs submenu is rebuilt each time, so it lists the runs as they are now.
void TfrmRunLibraryView::PreparePopup() {
    SelectionChanged();
    FillRunsMenu(*runsMenu_);
}

void TfrmRunLibraryView::FillRunsMenu(QMenu& menu) {
    menu.clear();
    const QModelIndex root = model_->RootIndex();
    // At most kMaxRunsInMenu (99) runs are listed, taken from the top.
    const int count = std::min(model_->rowCount(root), kMaxRunsInMenu);
    for (int row = 0; row < count; ++row) {
        const QModelIndex run = model_->index(row, 0, root);
        // The caption is "&N caption", where N is the row plus one; the & makes N the menu's
        // accelerator.
        QAction* action = menu.addAction(QStringLiteral("&%1 %2").arg(row + 1).arg(run.data().toString()));
        connect(action, &QAction::triggered, this, [this, action] {
            // The number before the first blank names the run.
            bool ok = false;
            // For example, "&3 Run B" gives "&3" before the first blank, which becomes 3 without
            // the &, and selects row 2 of the root. Text that does not parse selects nothing.
            const int number = action->text().section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('&')).toInt(&ok);
            if (ok) SelectIndex(model_->index(number - 1, 0, model_->RootIndex()));
        });
    }
}

// The window title is the value's location text. If the chosen kind of view cannot be opened for
// this frame, the value goes to a text dialog instead.
void TfrmRunLibraryView::OpenSelected(ValueView how) {
    TOMEValue* value = SelectedValue();
    if (value == nullptr) return;
    const QString title = QString::fromStdString(value->LocationText());
    bool available = false;
    switch (how) {
    case ValueView::Default: available = CanOpenValueView(frame_, *value); break;
    case ValueView::Raster: available = CanOpenRasterView(frame_); break;
    case ValueView::Numeric: available = CanOpenNumericView(frame_); break;
    case ValueView::Graph: available = CanOpenGraphView(frame_); break;
    }
    // Without the value views the value is still shown, as text.
    if (!available) {
        ShowValueText(*value, title);
        return;
    }
    switch (how) {
    case ValueView::Default: OpenValueView(frame_, *value, title); break;
    case ValueView::Raster: OpenRasterView(frame_, *value, title); break;
    case ValueView::Numeric: OpenNumericView(frame_, *value, title); break;
    case ValueView::Graph: OpenGraphView(frame_, *value, title); break;
    }
}

void TfrmRunLibraryView::ShowValueText(TOMEValue& value, const QString& title) {
    const TOMEParseRes* saved = value.ParseResParent();
    // A value that belongs to saved data is captioned with that saved data's name; any other value
    // uses the given title.
    const QString caption = saved != nullptr ? QString::fromStdString(saved->MakeParseResName()) : title;
    auto* dialog = new TValueTextDialog(value, caption, &frame_);
    dialog->show();
}

// With queryOnly nothing opens. The answer reflects the node as of the last SelectionChanged.
bool TfrmRunLibraryView::ViewAuto(bool queryOnly) {
    if (!queryOnly) OpenSelected(ValueView::Default);
    return valueSelected_;
}

bool TfrmRunLibraryView::ViewAsGraph(bool queryOnly) {
    if (!queryOnly) OpenSelected(ValueView::Graph);
    return valueSelected_;
}

bool TfrmRunLibraryView::ViewAsRaster(bool queryOnly) {
    if (!queryOnly) OpenSelected(ValueView::Raster);
    return valueSelected_;
}

bool TfrmRunLibraryView::ViewAsNumeric(bool queryOnly) {
    if (!queryOnly) OpenSelected(ValueView::Numeric);
    return valueSelected_;
}

void TfrmRunLibraryView::ExecuteEditRun() {
    // Does nothing unless the current node is a run; the same holds for the delete commands below
    // with their own kinds.
    if (TOMEParseLib* run = model_->RunOf(TreeViewRunLibrary->currentIndex())) EditRunProperties(frame_, *run, editRun_);
}

void TfrmRunLibraryView::ExecuteDeleteRun() {
    if (TOMEParseLib* run = model_->RunOf(TreeViewRunLibrary->currentIndex())) DeleteRun(frame_, *run);
}

void TfrmRunLibraryView::ExecuteDeleteSaved() {
    if (TOMEParseRes* saved = model_->SavedValueOf(TreeViewRunLibrary->currentIndex())) DeleteSavedData(frame_, *saved);
}

bool TfrmRunLibraryView::ExportSelectedValue(const QString& fileName) {
    const TOMEValue* value = SelectedValue();
    if (value == nullptr) return false;
    // Any std::exception from writing is shown to the person as an error, and false is returned.
    try {
        value->ExportToFile(fileName.toStdString());
        return true;
    } catch (const std::exception& error) {
        frame_.Host().ShowMessage(MessageKind::Error, error.what());
        return false;
    }
}

void TfrmRunLibraryView::ExecuteExport() {
    if (SelectedValue() == nullptr) return;
    QFileDialog dialog(&frame_, QStringLiteral("Export value"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Spreadsheet files (*.csv)"), QStringLiteral("All files (*)")});
    // A name typed without an extension gets .csv. A cancelled dialog, or one with no file,
    // exports nothing.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    ExportSelectedValue(dialog.selectedFiles().constFirst());
}

void TfrmRunLibraryView::ExecuteCopy() {
    if (const TOMEValue* value = SelectedValue())
        QGuiApplication::clipboard()->setText(QString::fromStdString(ValueToText(value)));
}

bool TfrmRunLibraryView::Find(const QString& text) {
    // Empty text returns false at once and leaves lastSearch_ as it was, so FindNext with no
    // earlier search finds nothing.
    if (text.isEmpty()) return false;
    lastSearch_ = text;
    // The search starts after the current node, so repeating it steps through the matches one by
    // one.
    const QModelIndex found = model_->FindAfter(TreeViewRunLibrary->currentIndex(), text);
    SelectIndex(found);
    return found.isValid();
}

void TfrmRunLibraryView::ExecuteFind() {
    bool ok = false;
    const QString text = QInputDialog::getText(
        &frame_, QStringLiteral("Search Tree (from current node)"),
        QStringLiteral("String to match on (note Ctrl F3 repeats search, Shift F3 is new search)"), QLineEdit::Normal,
        lastSearch_, &ok);
    if (ok) Find(text);
}

// Runs open their properties and values open in the default view. Every other kind of node ignores
// the command.
void TfrmRunLibraryView::RunDefaultCommand() {
    const QModelIndex current = TreeViewRunLibrary->currentIndex();
    if (model_->RunOf(current) != nullptr)
        ExecuteEditRun();
    else if (model_->ValueOf(current) != nullptr)
        OpenSelected(ValueView::Default);
}

void TfrmRunLibraryView::RunDeleteCommand() {
    const QModelIndex current = TreeViewRunLibrary->currentIndex();
    if (model_->RunOf(current) != nullptr)
        ExecuteDeleteRun();
    else if (model_->SavedValueOf(current) != nullptr)
        ExecuteDeleteSaved();
}

bool TfrmRunLibraryView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // The keyboard menu key opens the search box instead of the popup.
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            ExecuteFind();
            return true;
        }
        const QPoint at = TreeViewRunLibrary->viewport()->mapFromGlobal(menuEvent->globalPos());
        // A right click on a node makes it current first, so the menu's commands act on that node.
        if (const QModelIndex index = TreeViewRunLibrary->indexAt(at); index.isValid())
            TreeViewRunLibrary->setCurrentIndex(index);
        if (mdiArea() != nullptr) mdiArea()->setActiveSubWindow(this);
        PreparePopup();
        popup_->exec(menuEvent->globalPos());
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == TreeViewRunLibrary) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped, so the F3 cases below compare only Ctrl or Shift.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        // Return, Enter and Delete are consumed whatever the modifiers; plain F3 and other
        // combinations pass on.
        case Qt::Key_Enter: RunDefaultCommand(); return true;
        case Qt::Key_Delete: RunDeleteCommand(); return true;
        case Qt::Key_F3:
            if (modifiers == Qt::ControlModifier) {
                FindNext();
                return true;
            }
            if (modifiers == Qt::ShiftModifier) {
                ExecuteFind();
                return true;
            }
            return false;
        default: return false;
        }
    }
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

}  // namespace dorirav
