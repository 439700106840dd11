/*
 * Implements the tree view shared by the object information and object data windows. The
 * constructor makes each command once as a QAction. UpdateCommands enables, checks or relabels
 * those actions from the current node, and runs again whenever the current node, the model, the
 * clipboard or the project changes. Double-clicks, the Return, Enter, Delete and menu keys,
 * right-clicks and the frame's View requests all work through these actions and the current node.
 * The Add...Commands helpers place groups of the same actions into menus supplied by the caller,
 * so every menu stays in step with one enabled state.
 */
#include "ui/structure/object_views_base.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "project/value_text.h"
#include "ui/frame/file_dialogs.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"
#include "ui/frame/view_utilities.h"
#include "ui/structure/formula_views.h"
#include "ui/structure/item_commands.h"
#include "ui/structure/object_views_values.h"

namespace dorirav {

namespace {

// Picks a caption or hint by view kind: the first text is for the information view, the second for
// the data view.
QString Pick(bool dataView, const char* informationText, const char* dataText) {
    return QString::fromUtf8(dataView ? dataText : informationText);
}

// True when at least one data instance of the object holds a scalar value. An object with no
// instances, or whose instances have no value, gives false. This is what gates the
// edit-all-scalars command.
bool HasScalarValue(const TOMEDObject& object) {
    for (const TOMEDataInst* instance : object.DataInstances)
        if (instance->Value != nullptr && instance->Value->IsScalar()) return true;
    return false;
}

}  // namespace

TObjectTreeView::TObjectTreeView(TfrmKARUMDIParent& frame, std::int32_t kind, const QString& menuCaption, bool dataView)
    : TfrmKARUMDIChild(kind, menuCaption),
      frame_(frame),
      tree_(new TObjectTree(frame.Manager(), this)),
      popup_(new QMenu(this)),
      dataView_(dataView) {
    setWidget(tree_);
    CreateSharedActions(dataView);
    // Key presses reach the tree widget, but context menu events reach its viewport, so both are
    // filtered; see eventFilter.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    // Every command's state depends on the current node, so the commands are refreshed whenever it
    // changes.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateCommands(); });
    // A rebuild replaces every node, the selected one too.
    connect(&tree_->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateCommands(); });
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) { RunDefaultCommand(node); });
    // Paste depends on whether the clipboard holds text, so a clipboard change refreshes the
    // commands even when the selection stays the same.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateCommands(); });
}

// Makes a disabled action with a caption and a status hint, parented to the view so it is freed
// with it.
QAction* TObjectTreeView::UnavailableAction(const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, this);
    action->setStatusTip(hint);
    action->setEnabled(false);
    return action;
}

void TObjectTreeView::CreateSharedActions(bool dataView) {
    // Wraps an object command so it runs only while the current node is an object node. With any
    // other node, a child object node included, triggering it does nothing.
    const auto withObject = [this](auto command) {
        return [this, command] {
            if (TOMEDObject* object = SelectedObject()) command(*object);
        };
    };
    ActnEditObject = NewAction(Pick(dataView, "Edit o&bject...", "&Edit object..."),
                               Pick(dataView, "Edit the selected object", "Edit the domain object"),
                               withObject([this](TOMEDObject& object) { EditObject(frame_, object); }));
    ActnDeleteObject = NewAction(Pick(dataView, "Delete ob&ject...", "&Delete object"),
                                 Pick(dataView, "Delete the selected object", "Delete the domain object"),
                                 withObject([this](TOMEDObject& object) { DeleteObject(frame_, object); }));
    ActnShowSystem = NewAction(
        QStringLiteral("&Show object system"),
        Pick(dataView, "Open a system view for the selected object", "Open a system view for this domain object"),
        withObject([this](TOMEDObject& object) { frame_.OpenView(view_kind::System, &object); }));
    ActnEditScalars = NewAction(Pick(dataView, "Edit all scalar values", "Edit &all scalar values"),
                                QStringLiteral("Edit all the scalar values for this object"),
                                withObject([this](TOMEDObject& object) { EditScalarValues(frame_, object); }));
    ActnEditFormula = NewAction(QStringLiteral("Edit &model formula"),
                                Pick(dataView, "Edit the model formula attached to this domain object",
                                     "Edit the model formula for the model in this domain object"),
                                [this] { ExecuteEditFormula(); });
    ActnEnabledInRun = NewAction(
        QStringLiteral("Enabled in &run"),
        Pick(dataView, "Toggle the enabled status of this object", "Toggle the enabled status of this domain object"),
        [this] { ToggleSelectedObjectInRuns(); });
    // Checkable so the menu can show whether the selected object takes part in runs.
    // UpdateCommands sets the check from the not-to-run list, so the mark follows the list, not
    // the last toggle.
    ActnEnabledInRun->setCheckable(true);
    ActnDeleteSaved =
        NewAction(QStringLiteral("Delete saved data"),
                  Pick(dataView, "Delete the selected saved data value", "Delete the selected saved data"), [this] {
                      if (TOMEParseRes* saved = TObjectTree::SavedValueOf(SelectedNode()))
                          DeleteSavedData(frame_, *saved);
                  });

    // Wraps a value command so it runs only with a value selected, passing the value's location
    // text as the title of the view it opens.
    const auto withValue = [this](auto open) {
        return [this, open] {
            if (TOMEValue* value = SelectedValue()) open(*value, QString::fromStdString(value->LocationText()));
        };
    };
    ActnViewValue = NewAction(QStringLiteral("View &value"), QStringLiteral("Automatically view the selected value"),
                              withValue([this](TOMEValue& value, const QString& title) {
                                  OpenValueView(frame_, value, title);
                              }));
    ActnViewRaster = NewAction(QStringLiteral("View value as a &raster"),
                               QStringLiteral("Open the selected value in a raster view"),
                               withValue([this](TOMEValue& value, const QString& title) {
                                   OpenRasterView(frame_, value, title);
                               }));
    ActnViewNumeric = NewAction(QStringLiteral("View value as &numeric"),
                                QStringLiteral("Open the selected value in a numeric view"),
                                withValue([this](TOMEValue& value, const QString& title) {
                                    OpenNumericView(frame_, value, title);
                                }));
    ActnViewGraph = NewAction(Pick(dataView, "View value as a &graph", "View value as a g&raph"),
                              QStringLiteral("Open the selected value in a graph view"),
                              withValue([this](TOMEValue& value, const QString& title) {
                                  OpenGraphView(frame_, value, title);
                              }));
    ActnEditScalar = NewAction(QStringLiteral("Edit &scalar value"),
                               QStringLiteral("Type a new number for the selected scalar value"),
                               [this] { tree_->EditScalar(SelectedNode()); });
    ActnEditScalar->setShortcut(QKeySequence(Qt::Key_F2));
    ActnImportValue =
        NewAction(QStringLiteral("&Import..."), QStringLiteral("Import from a file into the selected value"),
                  [this] { ExecuteImportValue(); });
    ActnImportWizard = NewAction(QStringLiteral("Import &wizard..."),
                                 QStringLiteral("Use the import wizard to load the selected value"), [this] {
                                     // The import wizard needs a data instance node; a saved value
                                     // node has a value but no instance, so nothing happens there.
                                     if (TOMEDataInst* instance = TObjectTree::DataInstanceOf(SelectedNode()))
                                         OpenImportWizard(frame_, instance);
                                 });
    ActnExportValue = NewAction(QStringLiteral("&Export..."), QStringLiteral("Export the selected value to a file"),
                                [this] { ExecuteExportValue(); });
    ActnImportRaster = NewAction(QStringLiteral("I&mport raster..."),
                                 QStringLiteral("Read a GIS raster (GeoTIFF, ASCII grid, ...) into the selected value"),
                                 [this] { ExecuteImportRaster(); });
    ActnExportRaster = NewAction(QStringLiteral("Export r&aster..."),
                                 QStringLiteral("Write the selected value as a GeoTIFF or an ASCII grid"),
                                 [this] { ExecuteExportRaster(); });
    ActnCopyValue = NewAction(QStringLiteral("&Copy"), QStringLiteral("Copy the selected value to the clipboard"),
                              [this] { CopySelectedValue(); });
    ActnCopyValue->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ActnPasteValue =
        NewAction(QStringLiteral("&Paste"), QStringLiteral("Paste the clipboard contents into the selected value"),
                  [this] { PasteIntoSelectedValue(); });
    ActnPasteValue->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    ActnEditTemporal = NewAction(
        QStringLiteral("Edit Temporal Information"),
        dataView ? QStringLiteral("Modify the temporal information for the selected value") : QString(),
        withValue([this](TOMEValue& value, const QString& title) { EditTemporalInformation(frame_, value, title); }));

    // Shift+F3 asks for a new search text; Ctrl+F3 repeats the last one from the current node.
    ActnFind = NewAction(QStringLiteral("Find..."), QString(), [this] { ExecuteFind(); });
    ActnFind->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    ActnFindNext = NewAction(QStringLiteral("Find next"), QString(), [this] { FindNext(lastSearch_); });
    ActnFindNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));

    // These shortcuts are added to the tree with a widget-with-children context, so they fire only
    // while the tree or a child of it, such as an in-place editor, has focus, and not while
    // another view of the frame is active.
    for (QAction* action : {ActnEditScalar, ActnCopyValue, ActnPasteValue, ActnFind, ActnFindNext}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tree_->addAction(action);
    }
}

// Each helper puts a group of the shared actions into the menu it is given. One action may sit in
// several menus and keeps a single enabled state.
void TObjectTreeView::AddSharedObjectCommands(QMenu& menu) { menu.addActions({ActnEditObject, ActnDeleteObject}); }

// Saved-data deletion goes first, then a Value submenu grouped as viewing, file import and export,
// raster import and export, clipboard, and temporal information.
void TObjectTreeView::AddSharedValueCommands(QMenu& menu) {
    menu.addAction(ActnDeleteSaved);
    QMenu* values = menu.addMenu(QStringLiteral("&Value"));
    values->addActions({ActnViewValue, ActnViewRaster, ActnViewNumeric, ActnViewGraph, ActnEditScalar});
    values->addSeparator();
    values->addActions({ActnImportValue, ActnImportWizard, ActnExportValue});
    values->addActions({ActnImportRaster, ActnExportRaster});
    values->addSeparator();
    values->addActions({ActnCopyValue, ActnPasteValue});
    values->addSeparator();
    values->addAction(ActnEditTemporal);
}

void TObjectTreeView::AddFindCommand(QMenu& menu) { menu.addAction(ActnFind); }

// --- Selection ------------------------------------------------------------------

QModelIndex TObjectTreeView::SelectedNode() const { return tree_->currentIndex(); }

// Only a node of kind Object counts. Child object nodes and every other kind give null, so the
// object commands stay disabled on them.
TOMEDObject* TObjectTreeView::SelectedObject() const {
    const QModelIndex node = SelectedNode();
    return node.isValid() && TObjectTree::KindOf(node) == NodeKind::Object ? TObjectTree::ObjectOf(node) : nullptr;
}

TOMEValue* TObjectTreeView::SelectedValue() const { return TObjectTree::ValueOf(SelectedNode()); }

bool TObjectTreeView::ValueSelected() const { return SelectedValue() != nullptr; }

// Sets every shared action from the current node. The value comes from a data instance or saved
// value node, and the object only from an object node, so at most one of object and value is set.
void TObjectTreeView::UpdateCommands() {
    const QModelIndex node = SelectedNode();
    const TOMEDObject* object = SelectedObject();
    const TOMEValue* value = SelectedValue();
    const bool instance = TObjectTree::DataInstanceOf(node) != nullptr;
    // The import target: in the data view only a data instance node; in the information view any
    // node with a value, a saved run value included.
    const bool importable = dataView_ ? instance : value != nullptr;

    for (QAction* action : {ActnEditObject, ActnDeleteObject, ActnEditFormula, ActnEnabledInRun})
        action->setEnabled(object != nullptr);
    ActnShowSystem->setEnabled(object != nullptr && frame_.HasView(view_kind::System));
    // Editing all scalars also needs the frame to offer an edit-scalars entry point; an empty
    // entry point disables it.
    ActnEditScalars->setEnabled(object != nullptr && HasScalarValue(*object) &&
                                static_cast<bool>(frame_.EntryPoints().editScalars));
    const ViewEntryPoints& open = frame_.EntryPoints();
    ActnViewValue->setEnabled(value != nullptr && CanOpenValueView(frame_, *value));
    ActnViewRaster->setEnabled(value != nullptr && CanOpenRasterView(frame_));
    ActnViewNumeric->setEnabled(value != nullptr && CanOpenNumericView(frame_));
    ActnViewGraph->setEnabled(value != nullptr && CanOpenGraphView(frame_));
    ActnImportWizard->setEnabled(instance && static_cast<bool>(open.importWizard));
    ActnEditTemporal->setEnabled(static_cast<bool>(open.editTemporalInformation));
    // Checked when the object is not on the manager's list of objects not to run; with no object
    // selected, the check is cleared.
    ActnEnabledInRun->setChecked(object != nullptr && !frame_.Manager().GetObjectsNotToRun().IsExcluded(object));
    ActnDeleteSaved->setEnabled(TObjectTree::SavedValueOf(node) != nullptr);
    // In-place scalar editing needs a data instance whose value is a scalar that already holds
    // data.
    ActnEditScalar->setEnabled(instance && value != nullptr && value->IsScalar() && value->HasData());
    ActnImportValue->setEnabled(importable);
    ActnExportValue->setEnabled(value != nullptr);
    ActnImportRaster->setEnabled(instance && value != nullptr);
    ActnExportRaster->setEnabled(value != nullptr && value->HasData());
    ActnCopyValue->setEnabled(value != nullptr);
    // mimeData may be null, so it is checked before asking whether it has text.
    ActnPasteValue->setEnabled(value != nullptr && QGuiApplication::clipboard()->mimeData() != nullptr &&
                               QGuiApplication::clipboard()->mimeData()->hasText());
    // Temporal information applies to a one-row matrix. A value 1 high and 12 wide shows the
    // command, labelled Add or Modify by whether it is already temporal; a 3-high matrix or any
    // non-matrix value hides it.
    const bool series = value != nullptr && value->IsMatrix() && value->Height() == 1;
    ActnEditTemporal->setVisible(series);
    if (series)
        ActnEditTemporal->setText(value->IsTemporal() ? QStringLiteral("Modify &temporal information...")
                                                      : QStringLiteral("Add &temporal information..."));
}

// --- View operations ------------------------------------------------------------

bool TObjectTreeView::AnswerValueCommand(QAction* action, bool queryOnly) {
    // Answers the frame's View commands. With queryOnly it only reports whether the command
    // applies; otherwise it also triggers it. The action's enabled state from the latest
    // UpdateCommands decides both.
    if (!ValueSelected() || !action->isEnabled()) return false;
    if (!queryOnly) action->trigger();
    return true;
}

bool TObjectTreeView::ViewAuto(bool queryOnly) { return AnswerValueCommand(ActnViewValue, queryOnly); }
bool TObjectTreeView::ViewAsGraph(bool queryOnly) { return AnswerValueCommand(ActnViewGraph, queryOnly); }
bool TObjectTreeView::ViewAsRaster(bool queryOnly) { return AnswerValueCommand(ActnViewRaster, queryOnly); }
bool TObjectTreeView::ViewAsNumeric(bool queryOnly) { return AnswerValueCommand(ActnViewNumeric, queryOnly); }

// Reports at most one instance, the one of the current node. The vector is cleared first, so a
// false result leaves it empty.
bool TObjectTreeView::GetSelectedDataInstances(std::vector<TOMEDataInst*>& instances) {
    instances.clear();
    if (TOMEDataInst* instance = TObjectTree::DataInstanceOf(SelectedNode())) instances.push_back(instance);
    return !instances.empty();
}

void TObjectTreeView::CommitEdits() { tree_->CommitOpenEdit(); }

void TObjectTreeView::ProjectChanged(int kind, const ChangeNotice* note) {
    // Nothing is applied until the view is Ready.
    if (!Ready) return;
    tree_->Apply(kind, note);
    AfterChange();
    // Applying the notice may remove or replace the current node, so commands are refreshed last.
    UpdateCommands();
}

void TObjectTreeView::PreparePopup() { UpdateCommands(); }

// --- Commands -------------------------------------------------------------------

bool TObjectTreeView::ImportSelectedValue(const QString& fileName) {
    TOMEValue* value = SelectedValue();
    // False without importing when no value is selected; otherwise the import's own result.
    return value != nullptr && ImportValueFile(*value, fileName.toStdString(), frame_.Host());
}

bool TObjectTreeView::ExportSelectedValue(const QString& fileName) {
    const TOMEValue* value = SelectedValue();
    return value != nullptr && ExportValueFile(*value, fileName.toStdString(), frame_.Host());
}

void TObjectTreeView::CopySelectedValue() {
    const TOMEValue* value = SelectedValue();
    if (value == nullptr) return;
    // A busy indicator is held on the host while the value is turned into text and set on the
    // clipboard.
    BusyScope busy(frame_.Host());
    QGuiApplication::clipboard()->setText(QString::fromStdString(ValueToText(value)));
}

bool TObjectTreeView::PasteIntoSelectedValue() {
    TOMEValue* value = SelectedValue();
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard or no selected value returns false without calling the paste.
    return value != nullptr && !text.isEmpty() && PasteValueText(*value, text.toStdString(), frame_.Host());
}

// Flips the selected object's place on the not-to-run list. The check mark of Enabled in run
// follows at the next UpdateCommands.
void TObjectTreeView::ToggleSelectedObjectInRuns() {
    TOMEDObject* object = SelectedObject();
    if (object == nullptr) return;
    TObjectsNotToRunClass& notToRun = frame_.Manager().GetObjectsNotToRun();
    if (notToRun.IsExcluded(object))
        notToRun.Include(object);
    else
        notToRun.Exclude(object);
}

bool TObjectTreeView::FindNext(const QString& text) {
    // An empty text returns false without searching. The search starts from the current node. A
    // match becomes the current node, which in turn refreshes the commands through currentChanged.
    if (text.isEmpty()) return false;
    const QModelIndex found = FindTreeIndex(*tree_, text, true, SelectedNode());
    if (found.isValid()) tree_->setCurrentIndex(found);
    return found.isValid();
}

void TObjectTreeView::ExecuteImportValue() {
    if (const std::optional<QString> fileName = AskImportValueFile(this)) ImportSelectedValue(*fileName);
}

void TObjectTreeView::ExecuteExportValue() {
    if (const std::optional<QString> fileName = AskExportValueFile(this)) ExportSelectedValue(*fileName);
}

void TObjectTreeView::ExecuteImportRaster() {
    // Raster import needs a data instance node, while raster export takes any selected value.
    TOMEDataInst* instance = TObjectTree::DataInstanceOf(SelectedNode());
    if (instance == nullptr) return;
    if (const std::optional<QString> fileName = AskImportRasterFile(this))
        ImportRasterFile(frame_.Manager(), *instance, fileName->toStdString(), frame_.Host());
}

void TObjectTreeView::ExecuteExportRaster() {
    const TOMEValue* value = SelectedValue();
    if (value == nullptr) return;
    if (const std::optional<QString> fileName = AskExportRasterFile(this))
        ExportRasterFile(frame_.Manager(), *value, fileName->toStdString(), frame_.Host());
}

void TObjectTreeView::ExecuteEditFormula() {
    if (TOMEDObject* object = SelectedObject()) OpenObjectModelFormula(frame_, *object);
}

void TObjectTreeView::ExecuteFind() {
    // Offers the last search as the default text. Cancelling leaves the last search unchanged;
    // otherwise the new text is kept so Find next can repeat it.
    const std::optional<std::string> text = frame_.Host().AskText(
        "Search Tree (from current node)", "String to match on (note Ctrl F3 repeats search, Shift F3 is new search)",
        lastSearch_.toStdString());
    if (!text) return;
    lastSearch_ = QString::fromStdString(*text);
    FindNext(lastSearch_);
}

// --- Mouse and keys -------------------------------------------------------------

void TObjectTreeView::RunDefaultCommand(const QModelIndex& node) {
    // The default action for double-click and for Return or Enter. An object is edited. A data
    // instance is edited in place when EditScalar accepts it, else viewed. A saved value is
    // viewed. Sections, classes, child objects and links do nothing.
    if (!node.isValid()) return;
    switch (TObjectTree::KindOf(node)) {
    case NodeKind::Object: ActnEditObject->trigger(); break;
    case NodeKind::DataInstance:
        // A scalar is quickest changed where it is shown.
        if (!tree_->EditScalar(node)) ActnViewValue->trigger();
        break;
    case NodeKind::SavedValue: ActnViewValue->trigger(); break;
    default: break;
    }
}

void TObjectTreeView::RunDeleteCommand(const QModelIndex& node) {
    if (!node.isValid()) return;
    // Delete acts only on object and saved value nodes; other kinds ignore the key, though
    // HandleKey still consumes it.
    switch (TObjectTree::KindOf(node)) {
    case NodeKind::Object: ActnDeleteObject->trigger(); break;
    case NodeKind::SavedValue: ActnDeleteSaved->trigger(); break;
    default: break;
    }
}

void TObjectTreeView::OpenPopupAt(const QPoint& globalPosition) {
    tree_->setFocus();
    popup_->popup(globalPosition);
}

bool TObjectTreeView::HandleKey(QKeyEvent& event) {
    // While an in-place editor is open, its keys are left to it.
    if (tree_->Editing()) return false;
    const QModelIndex node = SelectedNode();
    // The keypad flag is masked so that keypad Enter counts as an unmodified key.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = event.key() == Qt::Key_Menu || (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    if (menuKey) {
        // Only for a node the person can see whole.
        if (node.isValid() && tree_->viewport()->rect().contains(tree_->visualRect(node)))
            OpenPopupAt(tree_->viewport()->mapToGlobal(tree_->visualRect(node).center()));
        return true;
    }
    // Return, Enter, Delete and Insert act only without modifiers, so combinations reach the
    // tree's own key handling.
    if (modifiers != Qt::NoModifier) return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: RunDefaultCommand(node); return true;
    case Qt::Key_Delete: RunDeleteCommand(node); return true;
    case Qt::Key_Insert: RunInsertCommand(node); return true;
    default: return false;
    }
}

bool TObjectTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        // A key the view handles is consumed before the tree sees it; any other key passes on to
        // the base filter.
        if (HandleKey(*static_cast<QKeyEvent*>(event))) return true;
    } else if (watched == tree_->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A right-click first makes the node under the pointer current, so the popup's commands
        // apply to it; a click on empty space keeps the current node. Context menu events for any
        // other reason are swallowed, since the keyboard opens the popup through HandleKey.
        if (menuEvent->reason() == QContextMenuEvent::Mouse) {
            if (const QModelIndex node = tree_->indexAt(menuEvent->pos()); node.isValid())
                tree_->setCurrentIndex(node);
            OpenPopupAt(menuEvent->globalPos());
        }
        return true;
    }
    // Events not handled above, including key presses HandleKey declined, go to the base class
    // filter.
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

}  // namespace dorirav
