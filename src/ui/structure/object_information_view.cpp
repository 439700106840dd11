/*
 * Shows the whole project as a tree of classes, objects and the sections under each object, and
 * adds class, object and link commands to the shared object and value commands. CreateActions
 * makes the actions, and each handler reads the selection when it is triggered. BuildPopup places
 * the actions in the context menu, along with navigation menus that are refilled on each opening
 * and Expand and Collapse menus built from kLevels. UpdateCommands enables the actions from the
 * selected node, and the Run*Command overrides send the default, delete and insert commands to
 * them before falling back to the base view.
 */
#include "ui/structure/object_information_view.h"

#include <QMenu>

#include "model/items.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"
#include "ui/frame/view_utilities.h"
#include "ui/structure/item_commands.h"
#include "ui/structure/object_views.h"
#include "ui/structure/value_drag.h"

namespace dorirav {

namespace {

constexpr int kMostNavigationItems = 99;

// The object whose branch holds the node: the nearest object node above it.
TOMEDObject* BranchObjectOf(QModelIndex node) {
    // The walk starts at the node itself, so an object node gives its own object. A node with no
    // object at or above it, such as a class, gives null.
    for (; node.isValid(); node = node.parent())
        if (TObjectTree::KindOf(node) == NodeKind::Object) return TObjectTree::ObjectOf(node);
    return nullptr;
}

// One entry of the Expand and Collapse menus: the tree level it works on and,
// for the sections under an object, the section it concerns.
struct LevelEntry {
    const char* expandCaption;
    const char* collapseCaption;
    // Lower-case noun used in both status texts, as in "Collapse all saved data".
    const char* what;
    // Level and section passed to ExpandTreeLevel; 0 where the row concerns no section.
    int expandLevel;
    std::intptr_t expandParent;
    // Level and section passed to CollapseTreeLevel.
    int collapseLevel;
    std::intptr_t collapseData;
};

// The first two rows use the same level for both menus. In the others the collapse level is one
// less: data instances expand at 5 and collapse at 4, and links expand at 6 and collapse at 5.
constexpr LevelEntry kLevels[] = {
    {"&Classes", "&Classes (all)", "classes", 1, 0, 1, 0},
    {"&Objects", "&Objects", "objects", 3, 0, 3, 0},
    {"&Data instances", "&Data instances", "data instances", 5, section::DataInstances, 4, section::DataInstances},
    {"&Saved data", "&Saved data", "saved data", 5, section::SavedData, 4, section::SavedData},
    {"&Child objects", "&Child objects", "child objects", 5, section::ChildObjects, 4, section::ChildObjects},
    {"&Links", "&Links", "links", 6, 0, 5, 0},
};

}  // namespace

TfrmObjectInformationView::TfrmObjectInformationView(TfrmKARUMDIParent& frame)
    : TObjectTreeView(frame, view_kind::ObjectInformation, QStringLiteral("&Object"), false) {
    setWindowTitle(kCaption);
    tree_->SetAcceptsValueDrops(true);
    connect(tree_, &TObjectTree::ValueDropped, this, &TfrmObjectInformationView::LinkDroppedValue);
    CreateActions();
    BuildPopup();
    MergePopupMenu(popup_);
    UpdateCommands();
}

void TfrmObjectInformationView::CreateActions() {
    ActnAddClass =
        NewAction(QStringLiteral("Add &class..."), QStringLiteral("Add a new class"), [this] { AddClass(frame_); });
    // Each handler looks up the selected node when it runs and does nothing unless that node has
    // the kind it needs.
    ActnEditClass = NewAction(QStringLiteral("Edit c&lass..."), QStringLiteral("Edit the selected class"), [this] {
        if (TOMEClass* someClass = TObjectTree::ClassOf(SelectedNode())) EditClass(frame_, *someClass);
    });
    ActnDeleteClass = NewAction(QStringLiteral("Delete cl&ass"), QStringLiteral("Delete the selected class"), [this] {
        if (TOMEClass* someClass = TObjectTree::ClassOf(SelectedNode())) DeleteClass(frame_, *someClass);
    });
    ActnAddObject = NewAction(QStringLiteral("Add &object..."), QStringLiteral("Add a new object"), [this] {
        // The new object goes under the class of the selected Objects section, with the global
        // object as its parent.
        if (TOMEClass* someClass = ClassOfObjectsSection(SelectedNode()))
            AddObject(frame_, someClass, frame_.Manager().GetGlobalObject());
    });
    ActnCloneObject = NewAction(QStringLiteral("&Clone object"),
                                QStringLiteral("Clone the selected object(s) and their children"), [this] {
                                    TOMEDObject* object = SelectedObject();
                                    // An object with no parent is not cloned; a clone is placed
                                    // under the same parent as the original.
                                    if (object != nullptr && object->Parent != nullptr)
                                        CloneObject(frame_, *object, *object->Parent);
                                });
    ActnShowDataTree = NewAction(QStringLiteral("Show data &tree"), QString(), [this] {
        if (TOMEDObject* object = SelectedObject()) OpenObjectDataView(frame_, *object);
    });
    ActnAddLink = NewAction(QStringLiteral("Add data &link..."), QStringLiteral("Add a new data link"), [this] {
        const QModelIndex node = SelectedNode();
        // Passes the object whose branch holds the selection and, when a data instance is
        // selected, that instance; the other arguments stay null.
        EditLinks(frame_, BranchObjectOf(node), nullptr, TObjectTree::DataInstanceOf(node), nullptr,
                  nullptr);
    });
    ActnEditLink =
        NewAction(QStringLiteral("Edit data l&ink..."), QStringLiteral("Edit the selected data link"), [this] {
            if (TOMEDataLink* link = TObjectTree::LinkOf(SelectedNode()))
                EditLinks(frame_, link->SourceObject(), link->DestinationObject(), nullptr, link, nullptr);
        });
    ActnDeleteLink =
        NewAction(QStringLiteral("Delete data li&nk"), QStringLiteral("Delete the selected data link"), [this] {
            if (TOMEDataLink* link = TObjectTree::LinkOf(SelectedNode())) DeleteDataLink(frame_, *link);
        });
}

void TfrmObjectInformationView::BuildPopup() {
    popup_->addActions({ActnAddClass, ActnEditClass, ActnDeleteClass});
    popup_->addSeparator();
    popup_->addAction(ActnAddObject);
    AddSharedObjectCommands(*popup_);
    popup_->addActions(
        {ActnCloneObject, ActnShowDataTree, ActnShowSystem, ActnEditScalars, ActnEditFormula, ActnEnabledInRun});
    popup_->addSeparator();
    AddSharedValueCommands(*popup_);
    popup_->addSeparator();
    popup_->addActions({ActnAddLink, ActnEditLink, ActnDeleteLink});
    popup_->addSeparator();
    classesMenu_ = popup_->addMenu(QStringLiteral("&Classes"));
    objectsMenu_ = popup_->addMenu(QStringLiteral("&Objects"));
    // Filled on aboutToShow, so each opening lists the nodes of the tree as it is at that moment.
    connect(classesMenu_, &QMenu::aboutToShow, this, [this] { FillNavigationMenu(*classesMenu_, NodeKind::Class); });
    connect(objectsMenu_, &QMenu::aboutToShow, this, [this] { FillNavigationMenu(*objectsMenu_, NodeKind::Object); });
    AddExpandMenus(*popup_);
    popup_->addSeparator();
    AddFindCommand(*popup_);
}

void TfrmObjectInformationView::AddExpandMenus(QMenu& menu) {
    QMenu* expand = menu.addMenu(QStringLiteral("&Expand"));
    QMenu* collapse = menu.addMenu(QStringLiteral("&Collapse"));
    for (const LevelEntry& entry : kLevels) {
        const QString what = QString::fromUtf8(entry.what);
        // Each action captures its own copy of the row. For example, the saved data row gives
        // "&Saved data" with the status text "Expand all saved data".
        expand->addAction(NewAction(QString::fromUtf8(entry.expandCaption), "Expand all " + what,
                                    [this, entry] { ExpandTreeLevel(*tree_, entry.expandLevel, entry.expandParent); }));
        collapse->addAction(NewAction(QString::fromUtf8(entry.collapseCaption), "Collapse all " + what, [this, entry] {
            CollapseTreeLevel(*tree_, entry.collapseLevel, entry.collapseData);
        }));
    }
}

void TfrmObjectInformationView::FillNavigationMenu(QMenu& menu, NodeKind kind) {
    menu.clear();
    int number = 0;
    // Entries are numbered from 1 as mnemonics, so the third node shows as "&3" followed by its
    // text.
    for (const QModelIndex& node : tree_->Model().FirstNodesOfKind(kind, kMostNavigationItems)) {
        ++number;
        // The node may go while the menu is open.
        const QPersistentModelIndex target(node);
        menu.addAction(QStringLiteral("&%1 %2").arg(number).arg(node.data().toString()), this, [this, target] {
            if (!target.isValid()) return;
            tree_->setCurrentIndex(target);
            tree_->scrollTo(target);
        });
    }
}

TOMEClass* TfrmObjectInformationView::ClassOfObjectsSection(const QModelIndex& node) const {
    // Only a Section node carrying section::Objects qualifies, and its parent is then taken as the
    // class node.
    if (!node.isValid() || TObjectTree::KindOf(node) != NodeKind::Section ||
        TObjectTree::DataOf(node) != section::Objects)
        return nullptr;
    return TObjectTree::ClassOf(node.parent());
}

void TfrmObjectInformationView::UpdateCommands() {
    TObjectTreeView::UpdateCommands();
    const QModelIndex node = SelectedNode();
    // A root here is any top-level node, one whose parent is invalid.
    const bool onRoot = node.isValid() && !node.parent().isValid();
    const bool onClass = TObjectTree::ClassOf(node) != nullptr;
    const TOMEDObject* object = SelectedObject();
    ActnAddClass->setEnabled(!node.isValid() || onRoot);
    ActnEditClass->setEnabled(onClass);
    ActnDeleteClass->setEnabled(onClass);
    ActnAddObject->setEnabled(ClassOfObjectsSection(node) != nullptr);
    ActnCloneObject->setEnabled(object != nullptr && object->Parent != nullptr);
    ActnShowDataTree->setEnabled(object != nullptr);
    ActnDeleteLink->setEnabled(TObjectTree::LinkOf(node) != nullptr);
    // Adding and editing links need the editLinks entry point; deleting a link does not.
    const bool linkDialog = static_cast<bool>(frame_.EntryPoints().editLinks);
    ActnAddLink->setEnabled(linkDialog);
    ActnEditLink->setEnabled(linkDialog && TObjectTree::LinkOf(node) != nullptr);
}

void TfrmObjectInformationView::RunDefaultCommand(const QModelIndex& node) {
    // Class and link nodes run their own edit commands; every other node falls back to the base
    // view's default.
    if (TObjectTree::ClassOf(node) != nullptr)
        ActnEditClass->trigger();
    else if (TObjectTree::LinkOf(node) != nullptr)
        ActnEditLink->trigger();
    else
        TObjectTreeView::RunDefaultCommand(node);
}

void TfrmObjectInformationView::RunDeleteCommand(const QModelIndex& node) {
    // Same routing as the default command, but with the delete actions.
    if (TObjectTree::ClassOf(node) != nullptr)
        ActnDeleteClass->trigger();
    else if (TObjectTree::LinkOf(node) != nullptr)
        ActnDeleteLink->trigger();
    else
        TObjectTreeView::RunDeleteCommand(node);
}

void TfrmObjectInformationView::RunInsertCommand(const QModelIndex& node) {
    // Insert adds a class on a top-level node or an object on an Objects section. Any other node
    // does nothing, and the base view is not called.
    if (node.isValid() && !node.parent().isValid())
        ActnAddClass->trigger();
    else if (ClassOfObjectsSection(node) != nullptr)
        ActnAddObject->trigger();
}

void TfrmObjectInformationView::LinkDroppedValue(TOMEDataInst* source, TOMEDataInst* target) {
    // With the link dialog the user chooses the percentage; without it the
    // value is linked whole.
    if (frame_.EntryPoints().editLinks) {
        EditLinks(frame_, source->Object, target->Object, source, nullptr, target);
        return;
    }
    // The dorirav:: qualification calls the free function of this name, not this member.
    dorirav::LinkDroppedValue(frame_.Manager(), frame_.Host(), *source, *target);
}

bool TfrmObjectInformationView::LoadFromDesktop(DesktopReader& reader) {
    const bool loaded = TObjectTreeView::LoadFromDesktop(reader);
    // The tree is rebuilt after the base record is read, and the commands are then refreshed for
    // the new tree.
    tree_->Rebuild();
    UpdateCommands();
    return loaded;
}

}  // namespace dorirav
