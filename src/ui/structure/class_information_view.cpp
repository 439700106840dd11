/*
 * Shows the project's class tree in a docked child view and drives every class, data template and
 * model command from it. Each pop-up command is registered with a test on the selected node, so
 * the same test decides both whether the menu item is enabled and whether a trigger actually runs.
 * Mouse, keyboard and context-menu input arrives through an event filter on the tree and its
 * viewport. That input is routed to open, delete, insert, pop-up and search helpers, which act on
 * the current item. Project changes are passed straight to the tree, and the search text persists
 * across Find and FindNext calls.
 */
#include "ui/structure/class_information_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <functional>

#include "model/items.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_utilities.h"
#include "ui/structure/class_information_tree.h"
#include "ui/structure/class_wizard.h"
#include "ui/structure/formula_views.h"
#include "ui/structure/item_commands.h"

namespace dorirav {

namespace {

// Caps each navigation submenu, so the numeric accelerators run from 1 to 99.
constexpr int kMaxNavigationEntries = 99;

// A null node fails the test, so kind-specific commands are disabled when nothing is selected.
TfrmClassInformationView::NodeTest IsKind(ClassNodeKind kind) {
    return [kind](const QTreeWidgetItem* node) { return node != nullptr && TClassTree::KindOf(node) == kind; };
}

// A missing selection counts as the root, so adding a class stays possible with no node selected.
bool NothingOrRoot(const QTreeWidgetItem* node) {
    return node == nullptr || TClassTree::KindOf(node) == ClassNodeKind::Root;
}

}  // namespace

TfrmClassInformationView::TfrmClassInformationView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::ClassInformation, tr("&Classes")), frame_(frame) {
    setWindowTitle(tr("Class Information"));
    // The filters go on both the tree and its viewport, because mouse context-menu events reach
    // the viewport while key events reach the tree.
    tree_ = new TClassTree(frame.Manager(), this);
    setWidget(tree_);
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    // Built last, after tree_ exists: the menu lambdas and Level actions dereference tree_.
    BuildPopup();
}

QTreeWidgetItem* TfrmClassInformationView::Selected() const { return tree_->currentItem(); }

void TfrmClassInformationView::BuildPopup() {
    popup_ = new QMenu(tr("&Classes"), this);
    // Each command's enable test is stored in commands_ for PreparePopup and also captured by the
    // trigger handler. The handler re-checks it against the selection at trigger time, since the
    // enabled state is only refreshed when a menu opens.
    const auto add = [this](const QString& caption, const QString& hint, const NodeTest& enabledWhen,
                            std::function<void(QTreeWidgetItem*)> run) {
        QAction* action = popup_->addAction(caption);
        action->setStatusTip(hint);
        action->setToolTip(hint);
        commands_.emplace_back(action, enabledWhen);
        connect(action, &QAction::triggered, this, [this, enabledWhen, run] {
            QTreeWidgetItem* node = Selected();
            if (enabledWhen(node)) run(node);
        });
    };
    add(tr("Add &class..."), tr("Add a new class"), NothingOrRoot, [this](QTreeWidgetItem*) { AddClass(frame_); });
    add(tr("Add class &wizard..."), QString(), NothingOrRoot, [this](QTreeWidgetItem*) { RunClassWizard(frame_); });
    add(tr("Edit c&lass..."), tr("Edit the selected class"), IsKind(ClassNodeKind::Class),
        [this](QTreeWidgetItem* node) { EditClass(frame_, *TClassTree::ClassOf(node)); });
    add(tr("Delete cl&ass"), tr("Delete the selected class"), IsKind(ClassNodeKind::Class),
        [this](QTreeWidgetItem* node) { DeleteClass(frame_, *TClassTree::ClassOf(node)); });
    popup_->addSeparator();
    add(tr("Add &model..."), tr("Add a new model"), IsKind(ClassNodeKind::Models),
        [this](QTreeWidgetItem* node) { AddModel(frame_, *TClassTree::OwningClassOf(node)); });
    add(tr("Clone m&odel"), tr("Clone the selected model"), IsKind(ClassNodeKind::Model),
        [this](QTreeWidgetItem* node) { CloneModel(frame_, *TClassTree::ModelOf(node)); });
    add(tr("Edit mo&del..."), tr("Edit the selected model"), IsKind(ClassNodeKind::Model),
        [this](QTreeWidgetItem* node) { EditModel(frame_, *TClassTree::ModelOf(node)); });
    add(tr("Delete mod&el"), tr("Delete the selected model"), IsKind(ClassNodeKind::Model),
        [this](QTreeWidgetItem* node) { DeleteModel(frame_, *TClassTree::ModelOf(node)); });
    add(tr("Edit model &formula"), tr("Edit the formula of the selected model"), IsKind(ClassNodeKind::Model),
        [this](QTreeWidgetItem* node) { OpenModelFormula(frame_, *TClassTree::ModelOf(node)); });
    popup_->addSeparator();
    add(tr("Add &data template..."), tr("Add a new data template"), IsKind(ClassNodeKind::DataTemplates),
        [this](QTreeWidgetItem* node) { AddDataTemplate(frame_, *TClassTree::OwningClassOf(node)); });
    add(tr("Edit d&ata template..."), tr("Edit the selected data template"), IsKind(ClassNodeKind::DataTemplate),
        [this](QTreeWidgetItem* node) { EditDataTemplate(frame_, *TClassTree::DataTemplateOf(node)); });
    add(tr("Delete da&ta template"), tr("Delete the selected data template"), IsKind(ClassNodeKind::DataTemplate),
        [this](QTreeWidgetItem* node) { DeleteDataTemplate(frame_, *TClassTree::DataTemplateOf(node)); });
    popup_->addSeparator();

    // These submenus are rebuilt from the tree each time they open, so they list the classes or
    // models present at that moment.
    classesMenu_ = popup_->addMenu(tr("&Classes"));
    modelsMenu_ = popup_->addMenu(tr("&Models"));
    connect(classesMenu_, &QMenu::aboutToShow, this, [this] { FillNavigation(*classesMenu_, false); });
    connect(modelsMenu_, &QMenu::aboutToShow, this, [this] { FillNavigation(*modelsMenu_, true); });

    // For Classes both values are zero; the section levels pass the section constant instead.
    struct Level {
        QString caption;
        int level;
        std::intptr_t expandUnder;
        std::intptr_t collapseData;
    };
    const Level levels[] = {{tr("Classes"), 1, 0, 0},
                            {tr("Data Templates"), 3, class_section::DataTemplates, class_section::DataTemplates},
                            {tr("Models"), 3, class_section::Models, class_section::Models}};
    QMenu* expand = popup_->addMenu(tr("Expand"));
    QMenu* collapse = popup_->addMenu(tr("Collapse"));
    for (const Level& level : levels) {
        connect(expand->addAction(level.caption), &QAction::triggered, this,
                [this, level] { ExpandTreeLevel(*tree_, level.level, level.expandUnder); });
        // Collapsing the sections hides the levels below them.
        const int collapseLevel = level.collapseData == 0 ? level.level : level.level - 1;
        connect(collapse->addAction(level.caption), &QAction::triggered, this,
                [this, collapseLevel, level] { CollapseTreeLevel(*tree_, collapseLevel, level.collapseData); });
    }
    connect(popup_->addAction(tr("Find...")), &QAction::triggered, this, [this] { Find(); });

    // When the base view supplies a view menu, its opening refreshes the enabled states from the
    // same tests as the pop-up.
    MergePopupMenu(popup_);
    if (ViewMenu() != nullptr) connect(ViewMenu(), &QMenu::aboutToShow, this, &TfrmClassInformationView::PreparePopup);
}

// Only top-level actions of the pop-up are searched, and the first action whose text matches
// exactly, "&" included, is returned.
QAction* TfrmClassInformationView::CommandAction(const QString& caption) const {
    for (QAction* action : popup_->actions())
        if (action->text() == caption) return action;
    return nullptr;
}

void TfrmClassInformationView::PreparePopup() {
    const QTreeWidgetItem* node = Selected();
    for (const auto& [action, enabledWhen] : commands_) action->setEnabled(enabledWhen(node));
}

void TfrmClassInformationView::FillNavigation(QMenu& menu, bool models) {
    menu.clear();
    int number = 0;
    // Walks the tree in iteration order, numbering only the matching nodes. The loop stops once 99
    // entries exist, even if more nodes of that kind follow.
    for (QTreeWidgetItemIterator it(tree_); *it && number < kMaxNavigationEntries; ++it) {
        const ClassNodeKind kind = TClassTree::KindOf(*it);
        if (kind != (models ? ClassNodeKind::Model : ClassNodeKind::Class)) continue;
        ++number;
        QTreeWidgetItem* node = *it;
        // For example, the third class named "Pump" becomes "&3 Pump", with 3 as its keyboard
        // accelerator.
        connect(menu.addAction(QStringLiteral("&%1 %2").arg(number).arg(node->text(0))), &QAction::triggered, this,
                [this, node] {
                    tree_->setCurrentItem(node);
                    tree_->scrollToItem(node);
                });
    }
}

void TfrmClassInformationView::ProjectChanged(int kind, const ChangeNotice* note) { tree_->Apply(kind, note); }

// treePosition is in viewport coordinates; it is mapped to global coordinates for QMenu::popup.
void TfrmClassInformationView::ShowPopupAt(const QPoint& treePosition) {
    PreparePopup();
    popup_->popup(tree_->viewport()->mapToGlobal(treePosition));
}

void TfrmClassInformationView::ShowPopupForSelected() {
    QTreeWidgetItem* node = Selected();
    if (node == nullptr) return;
    const QRect rect = tree_->visualItemRect(node);
    // Nothing is shown when the node is scrolled out or only partly visible.
    if (tree_->viewport()->rect().contains(rect)) ShowPopupAt(rect.center());
}

void TfrmClassInformationView::OpenSelected() {
    QTreeWidgetItem* node = Selected();
    if (node == nullptr) return;
    // A model opens its formula rather than its properties dialog. Other kinds, such as section
    // nodes, are ignored.
    switch (TClassTree::KindOf(node)) {
    case ClassNodeKind::Class: return EditClass(frame_, *TClassTree::ClassOf(node));
    case ClassNodeKind::DataTemplate: return EditDataTemplate(frame_, *TClassTree::DataTemplateOf(node));
    case ClassNodeKind::Model: return OpenModelFormula(frame_, *TClassTree::ModelOf(node));
    default: return;
    }
}

void TfrmClassInformationView::DeleteSelected() {
    QTreeWidgetItem* node = Selected();
    if (node == nullptr) return;
    switch (TClassTree::KindOf(node)) {
    case ClassNodeKind::Class: return DeleteClass(frame_, *TClassTree::ClassOf(node));
    case ClassNodeKind::DataTemplate: return DeleteDataTemplate(frame_, *TClassTree::DataTemplateOf(node));
    case ClassNodeKind::Model: return DeleteModel(frame_, *TClassTree::ModelOf(node));
    default: return;
    }
}

// Unlike the pop-up's Add class, a null selection adds nothing here; only section nodes and the
// root take an insert.
void TfrmClassInformationView::InsertAtSelected() {
    QTreeWidgetItem* node = Selected();
    if (node == nullptr) return;
    switch (TClassTree::KindOf(node)) {
    case ClassNodeKind::Root: AddClass(frame_); return;
    case ClassNodeKind::DataTemplates: AddDataTemplate(frame_, *TClassTree::OwningClassOf(node)); return;
    case ClassNodeKind::Models: AddModel(frame_, *TClassTree::OwningClassOf(node)); return;
    default: return;
    }
}

// queryOnly asks only whether the command is available; Find is always available.
bool TfrmClassInformationView::EditFind(bool queryOnly) {
    if (!queryOnly) Find();
    return true;
}

bool TfrmClassInformationView::EditFindNext(bool queryOnly) {
    // FindNext is unavailable until a non-empty search text has been stored.
    if (lastSearch_.isEmpty()) return false;
    if (!queryOnly) FindNext();
    return true;
}

void TfrmClassInformationView::Find() {
    const std::optional<std::string> text =
        frame_.Host().AskText("Search Tree (from current node)",
                              "String to match on (note Ctrl F3 repeats search, Shift F3 is new search)",
                              lastSearch_.toStdString());
    // A cancelled prompt keeps the previous search text. An accepted empty text clears it, which
    // then disables FindNext.
    if (!text) return;
    lastSearch_ = QString::fromStdString(*text);
    FindNext();
}

void TfrmClassInformationView::FindNext() {
    if (lastSearch_.isEmpty()) return;
    if (QTreeWidgetItem* found = FindTreeNode(*tree_, lastSearch_, true, Selected())) tree_->setCurrentItem(found);
}

bool TfrmClassInformationView::eventFilter(QObject* watched, QEvent* event) {
    // Context-menu events are consumed from both watched objects, so the tree never shows a menu
    // of its own.
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (menuEvent->reason() == QContextMenuEvent::Mouse) {
            // Positions from the tree widget itself are mapped into viewport coordinates, which
            // itemAt and ShowPopupAt expect.
            const QPoint position = watched == tree_ ? tree_->viewport()->mapFrom(tree_, menuEvent->pos())
                                                     : menuEvent->pos();
            // Right-clicking a node selects it first, so the enable tests see the clicked node.
            // Clicking empty space keeps the old selection.
            if (QTreeWidgetItem* node = tree_->itemAt(position)) tree_->setCurrentItem(node);
            ShowPopupAt(position);
        } else {
            // A keyboard-invoked menu opens at the selected node instead of the mouse position.
            ShowPopupForSelected();
        }
        return true;
    }
    if (watched != tree_ || event->type() != QEvent::KeyPress) return TfrmKARUMDIChild::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad is masked out so keypad keys match the same modifier tests as the main keyboard.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: OpenSelected(); return true;
    case Qt::Key_Delete: DeleteSelected(); return true;
    case Qt::Key_Insert: InsertAtSelected(); return true;
    case Qt::Key_F10:
        // Only Shift+F10 opens the menu. Other F10 combinations return false so the event is
        // handled normally.
        if (modifiers != Qt::ShiftModifier) return false;
        ShowPopupForSelected();
        return true;
    case Qt::Key_F3:
        // Shift+F3 prompts for a new search and Ctrl+F3 repeats the last one. Unmodified F3 falls
        // through unhandled.
        if (modifiers == Qt::ShiftModifier) Find();
        else if (modifiers == Qt::ControlModifier) FindNext();
        else return false;
        return true;
    // Unhandled keys return false so the tree keeps its own navigation.
    default: return false;
    }
}

}  // namespace dorirav
