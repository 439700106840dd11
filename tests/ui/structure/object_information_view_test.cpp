// The object information view: its tree following the project's changes,
// values dropped on data instances becoming links, its commands and its
// desktop record.
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include "frame_test_registry.h"
#include "object_views_fixture.h"
#include "ui/structure/object_data_view.h"
#include "ui/structure/object_information_view.h"
#include "ui/structure/object_views_text.h"
#include "ui/structure/value_drag.h"

namespace dorirav::testing {

namespace {

// Opens the information view through the window by kind; the cast gives null if what opens is not
// that view.
TfrmObjectInformationView* OpenInformation(ObjectViewsProject& project) {
    return qobject_cast<TfrmObjectInformationView*>(project.window.OpenView(view_kind::ObjectInformation));
}

// What a tree built from nothing shows for the project as it is now.
QStringList FreshLines(ObjectViewsProject& project) {
    // A fresh tree on the same manager with no parent widget, rebuilt from scratch so it can be
    // set beside the live view.
    TObjectTree fresh(project.Manager(), nullptr);
    fresh.Rebuild();
    return TreeLines(fresh);
}

// True when the model's places and its look-up of nodes by item agree with a
// plain walk over every node: each node is found again from its parent and
// row, and each item's nodes (an object's node among them) are those the
// walk finds carrying it.
bool AgreesWithAWalk(const TObjectTree& tree) {
    // Walks every node once, then checks each item's lookup against what the walk found.
    const TObjectTreeModel& model = tree.Model();
    QHash<std::intptr_t, QModelIndexList> carrying;
    for (const QModelIndex& node : TreeNodes(tree)) {
        // Each node must come back from its parent and row.
        if (model.index(node.row(), 0, node.parent()) != node) return false;
        // Section nodes are skipped because they carry no item; the others are grouped by the item
        // they carry.
        if (TObjectTree::KindOf(node) != NodeKind::Section) carrying[TObjectTree::DataOf(node)] << node;
    }
    for (auto item = carrying.cbegin(); item != carrying.cend(); ++item) {
        // The lists are compared in order, so NodesOf must give an item's nodes in the order the
        // walk meets them.
        if (model.NodesOf(reinterpret_cast<const TOMEAbstractObject*>(item.key())) != item.value()) return false;
        for (const QModelIndex& node : item.value())
            if (TObjectTree::KindOf(node) == NodeKind::Object && model.ObjectNode(TObjectTree::ObjectOf(node)) != node)
                return false;
    }
    return true;
}

// Drags `data` over `target` and, when it is accepted there and `drop` is
// set, drops it. True when the tree accepted the drag (and the drop).
bool DragOnto(QTreeView& tree, const QMimeData& data, const QModelIndex& target, bool drop) {
    // Scrolled into view first, so the centre of its rect is a point inside the viewport.
    tree.scrollTo(target);
    const QPoint at = tree.visualRect(target).center();
    // The drag offers both link and copy.
    const Qt::DropActions actions = Qt::LinkAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    // A drag refused on enter gets no move event.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &move);
    // Without a drop, the result is whether the move was accepted.
    if (!move.isAccepted() || !drop) return move.isAccepted();
    QDropEvent dropped(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &dropped);
    return dropped.isAccepted();
}

// Two sibling cells with an output and an input each.
struct Cells : ObjectViewsProject {
    // Alpha and Beta are both Cells, so each gets an Out and an In instance.
    Cells() {
        cell = AddClass("Cell");
        AddTemplate(cell, "Out", datatype::Output);
        AddTemplate(cell, "In", datatype::Input);
        alpha = AddObject(cell, "Alpha");
        beta = AddObject(cell, "Beta");
    }
    // Kept so that tests can add templates and objects to this class later.
    TOMEClass* cell;
    TOMEDObject* alpha;
    TOMEDObject* beta;
};

}  // namespace

class ObjectInformationViewTest : public QObject {
    Q_OBJECT

private slots:
    // Applies each change in turn and compares the live tree with a tree rebuilt from nothing,
    // then checks that its lookups agree with a walk. QVERIFY2 names the step that failed.
    void treeFollowsEachChangeAsAFullRebuildWould() {
        Cells project;
        TfrmObjectInformationView* view = OpenInformation(project);
        QVERIFY(view != nullptr);
        TOMEManager& manager = project.Manager();
        TOMEDataInst* alphaOut = project.DataOf(project.alpha, "Out");
        TOMEDataInst* betaIn = project.DataOf(project.beta, "In");

        struct Step {
            const char* what;
            std::function<void()> change;
        };
        // Filled in by early steps and used by later ones, so the steps must run in this order:
        // Pond is made in Lake, and the run is saved and then deleted.
        TOMEClass* lake = nullptr;
        TOMEDObject* pond = nullptr;
        TOMEParseLib* run = nullptr;
        // The steps cover both growth and removal; the last one adds Delta and then Epsilon under
        // it after nodes have been freed.
        const Step steps[] = {
            {"add a class with a template",
             [&] {
                 lake = project.AddClass("Lake");
                 project.AddTemplate(lake, "Level", datatype::InputOutput);
             }},
            {"add an object", [&] { pond = project.AddObject(lake, "Pond"); }},
            {"add a child object", [&] { project.AddObject(project.cell, "Gamma", project.beta); }},
            {"rename an object", [&] { project.alpha->SetName("Upper"); }},
            {"rename a class", [&] { project.cell->SetName("Catchment"); }},
            {"add a template to a class with objects",
             [&] { project.AddTemplate(project.cell, "Area", datatype::Local); }},
            {"link two instances", [&] { QCOMPARE(project.Link(alphaOut, betaIn), 0); }},
            {"change a link", [&] { manager.GetFileAccess().DataLinks.ItemAt(0)->SetPercentage(40); }},
            {"set a scalar", [&] { alphaOut->Value->SetScalar(2.5); }},
            {"save a run value",
             [&] {
                 // A saved run value: a named run, a result tying that run to Alpha's Out, and a
                 // copy of the value parented to that result. release hands the copy to the
                 // manager, which ends up with all three.
                 run = new TOMEParseLib();
                 run->SetName("First");
                 manager.AddParseLib(run);
                 auto* saved = new TOMEParseRes();
                 saved->SetRun(run);
                 saved->SetParentData(alphaOut);
                 manager.AddParseRes(saved);
                 std::unique_ptr<TOMEValue> copy = alphaOut->Value->Clone();
                 copy->SetParent(saved);
                 manager.AddValue(copy.release());
             }},
            {"exclude an object from runs", [&] { manager.GetObjectsNotToRun().Exclude(project.beta); }},
            {"move an object under another", [&] { pond->SetParent(project.alpha); }},
            {"delete a saved run", [&] { manager.DeleteParseLib(run); }},
            {"delete a link", [&] { manager.DeleteDataLink(manager.GetFileAccess().DataLinks.ItemAt(0)); }},
            {"delete an object with a child", [&] { manager.DeleteDObject(project.beta); }},
            {"delete a template", [&] { manager.DeleteDataTemp(project.cell->DataTemplates.ItemAt(0)); }},
            {"delete a class with objects", [&] { manager.DeleteClass(lake); }},
            {"add objects where nodes were freed",
             [&] { project.AddObject(project.cell, "Epsilon", project.AddObject(project.cell, "Delta")); }},
        };
        // Each step is checked before the next one changes the project again.
        for (const Step& step : steps) {
            step.change();
            QVERIFY2(TreeLines(view->Tree()) == FreshLines(project), step.what);
            QVERIFY2(AgreesWithAWalk(view->Tree()), step.what);
        }
        const QStringList lines = TreeLines(view->Tree());
        // Alpha now shows as Upper; Beta went with its child; Pond went with the Lake class.
        QVERIFY(!lines.filter(QStringLiteral("Upper")).isEmpty());
        QVERIFY(lines.filter(QStringLiteral("Beta")).isEmpty());
        QVERIFY(lines.filter(QStringLiteral("Pond")).isEmpty());
    }

    // Cell is listed before Delay Class, and each object's instances show inputs before outputs.
    void classesAreOrderedByIdAndInstancesInputFirst() {
        Cells project;
        project.AddTemplate(project.cell, "a", datatype::Input);
        project.AddTemplate(project.cell, "b", datatype::Output);
        TfrmObjectInformationView* view = OpenInformation(project);
        const QModelIndex root = view->Tree().model()->index(0, 0);
        QCOMPARE(TextOf(root), QStringLiteral("Classes"));
        QCOMPARE(TextOf(ChildOf(root, 0)), QStringLiteral("Cell"));
        QCOMPARE(TextOf(ChildOf(root, 1)), QStringLiteral("Delay Class"));
        const QModelIndex alpha = NodeStartingWith(view->Tree(), QStringLiteral("Alpha"));
        // An object with no stored value carries the "No data!" suffix.
        QCOMPARE(TextOf(alpha), QStringLiteral("Alpha - No data!"));
        const QModelIndex instances = ChildOf(alpha, 0);
        QStringList names;
        for (int row = 0; row < view->Tree().model()->rowCount(instances); ++row)
            names << TextOf(ChildOf(instances, row)).section(QLatin1Char(':'), 0, 0);
        // a and b were added after In and Out, yet the inputs a and In come before the outputs b
        // and Out.
        QCOMPARE(names, (QStringList{"a", "In", "b", "Out"}));
    }

    // Dragging Alpha's Out is refused over Beta's Out and over Beta's node, and accepted and
    // dropped on Beta's In, making one link at 100%.
    void droppingAnOutputOnASiblingsInputLinksThem() {
        Cells project;
        TfrmObjectInformationView* view = OpenInformation(project);
        TObjectTree& tree = view->Tree();
        TOMEDataInst* alphaOut = project.DataOf(project.alpha, "Out");
        // The drag data is built from Alpha's Out value, as a real drag would carry it.
        const std::unique_ptr<QMimeData> drag = MakeValueDrag(*alphaOut->Value);
        QModelIndex beta = NodeStartingWith(tree, QStringLiteral("Beta"));

        QVERIFY(!DragOnto(tree, *drag, NodeStartingWith(tree, QStringLiteral("Out"), beta), false));
        QVERIFY(!DragOnto(tree, *drag, beta, false));
        // The third argument limits the search to Beta's branch, so Alpha's own In is not picked.
        QVERIFY(DragOnto(tree, *drag, NodeStartingWith(tree, QStringLiteral("In"), beta), true));

        const TOMEMainDataLinkList& links = project.Manager().GetFileAccess().DataLinks;
        QCOMPARE(links.Count(), 1);
        QCOMPARE(links.ItemAt(0)->Source, alphaOut);
        QCOMPARE(links.ItemAt(0)->Destination, project.DataOf(project.beta, "In"));
        QCOMPARE(links.ItemAt(0)->Percentage, 100);
        const QModelIndex alpha = NodeStartingWith(tree, QStringLiteral("Alpha"));
        // The new link appears under Alpha as a node naming its target and percentage.
        QVERIFY(NodeStartingWith(tree, QStringLiteral("-> In of Beta - 100%"), alpha).isValid());
        // The same link again is not offered.
        beta = NodeStartingWith(tree, QStringLiteral("Beta"));
        // Once the link exists, dragging the same value onto the same input is refused.
        QVERIFY(!DragOnto(tree, *drag, NodeStartingWith(tree, QStringLiteral("In"), beta), false));
        QVERIFY(project.host.messages.empty());
    }

    // Alpha's Out already feeds Beta's In, so linking Beta's Out to Alpha's In is refused. The
    // drop itself is still accepted; the refusal comes as a message and no link is added.
    void aDropThatWouldCloseALoopIsRefusedWithItsReason() {
        Cells project;
        QCOMPARE(project.Link(project.DataOf(project.alpha, "Out"), project.DataOf(project.beta, "In")), 0);
        TfrmObjectInformationView* view = OpenInformation(project);
        TObjectTree& tree = view->Tree();
        const std::unique_ptr<QMimeData> drag = MakeValueDrag(*project.DataOf(project.beta, "Out")->Value);
        const QModelIndex alpha = NodeStartingWith(tree, QStringLiteral("Alpha"));
        QVERIFY(DragOnto(tree, *drag, NodeStartingWith(tree, QStringLiteral("In"), alpha), true));

        QCOMPARE(project.Manager().GetFileAccess().DataLinks.Count(), 1);
        QCOMPARE(project.host.messages.size(), 1u);
        QCOMPARE(project.host.messages.front(),
                 std::string("Cannot create link Beta: Out -> Alpha: In since it would cause a circular link!"));
    }

    // Each selected node enables only its own command: Classes enables adding a class, Objects
    // adding an object, an object node editing it, and an instance node copying its value.
    void commandsFollowTheSelectedNode() {
        Cells project;
        TfrmObjectInformationView* view = OpenInformation(project);
        TObjectTree& tree = view->Tree();
        struct Case {
            const char* node;
            bool addClass, addObject, editObject, copyValue;
        };
        const Case cases[] = {
            {"Classes", true, false, false, false},
            {"Objects", false, true, false, false},
            {"Alpha", false, false, true, false},
            {"Out", false, false, false, true},
        };
        for (const Case& test : cases) {
            tree.setCurrentIndex(NodeStartingWith(tree, QString::fromUtf8(test.node)));
            QCOMPARE(view->AddClassAction()->isEnabled(), test.addClass);
            QCOMPARE(view->AddObjectAction()->isEnabled(), test.addObject);
            QCOMPARE(view->EditObjectAction()->isEnabled(), test.editObject);
            QCOMPARE(view->CopyValueAction()->isEnabled(), test.copyValue);
        }
    }

    // Gamma and Delta are children of Alpha. Gamma links to both Alpha and Delta, but only its
    // link to Alpha is listed in its hint.
    void hintsNameWhatANodeIsAndHowItIsLinked() {
        Cells project;
        TOMEDObject* gamma = project.AddObject(project.cell, "Gamma", project.alpha);
        TOMEDObject* delta = project.AddObject(project.cell, "Delta", project.alpha);
        QCOMPARE(project.Link(project.DataOf(gamma, "Out"), project.DataOf(project.alpha, "In")), 0);
        // A link to a sibling is no link to the parent.
        QCOMPARE(project.Link(project.DataOf(gamma, "Out"), project.DataOf(delta, "In")), 0);
        project.alpha->SetDescription("Top cell");
        // The first link added, Gamma's Out to Alpha's In.
        const TOMEDataLink& link = *project.Manager().GetFileAccess().DataLinks.ItemAt(0);

        // The global object's hint has no Parent line. Delta's hint shows only its name, since its
        // own instances link to nothing, and the same link is described from its source with true
        // and from its destination with false.
        const std::pair<std::string, std::string> cases[] = {
            {ObjectHint(*project.alpha), "Object: Alpha\nParent: VOZE Globals\nClass: Cell\nModel: None\nTop cell"},
            {ObjectHint(*project.Manager().GetGlobalObject()),
             "Object: VOZE Globals\nClass: Global Class\nModel: None\n"
             "Main object for storing global data"},
            {ChildObjectHint(*gamma), "Child object: Gamma\nLinks to Alpha: 100%: Out -> In"},
            {ChildObjectHint(*delta), "Child object: Delta"},
            {LinkHint(link, true), "Link to: In of Alpha\nType: Input"},
            {LinkHint(link, false), "Link from: Out of Gamma\nType: Output"},
        };
        for (const auto& [hint, expected] : cases) QCOMPARE(hint, expected);
    }

    // The menu is filled when it is about to show, so the signal is emitted by hand. Of 120
    // classes only 99 are listed, numbered from &1, and triggering the fifth entry selects Class
    // 4.
    void navigationMenuListsAtMostNinetyNineClasses() {
        ObjectViewsProject project;
        for (int index = 0; index < 120; ++index) project.AddClass("Class " + std::to_string(index));
        TfrmObjectInformationView* view = OpenInformation(project);
        emit view->ClassesMenu()->aboutToShow();
        QCOMPARE(view->ClassesMenu()->actions().size(), 99);
        QCOMPARE(view->ClassesMenu()->actions().front()->text(), QStringLiteral("&1 Class 0"));
        view->ClassesMenu()->actions().at(4)->trigger();
        QCOMPARE(TextOf(view->Tree().currentIndex()), QStringLiteral("Class 4"));
    }

    // Saves the information view with Beta selected, plus object data views for Beta and for the
    // global object, then reloads and checks that all three return.
    void bothViewsComeBackFromTheDesktop() {
        Cells project;
        TfrmObjectInformationView* information = OpenInformation(project);
        information->Tree().setCurrentIndex(NodeStartingWith(information->Tree(), QStringLiteral("Beta")));
        const QStringList informationLines = TreeLines(information->Tree());
        OpenObjectDataView(project.window, *project.beta);
        project.window.OpenView(view_kind::ObjectData, project.Manager().GetGlobalObject());
        project.window.SaveDesktop();
        // The new view may take the old one's address once that is freed.
        const QPointer<TfrmObjectInformationView> before(information);

        project.window.LoadDesktop();
        auto* restored =
            qobject_cast<TfrmObjectInformationView*>(project.window.FindViewByKind(view_kind::ObjectInformation));
        // Either the old view is gone or the restored one is a different object.
        QVERIFY(restored != nullptr && (before.isNull() || restored != before));
        QCOMPARE(TreeLines(restored->Tree()), informationLines);
        QVERIFY(project.window.FindView(view_kind::ObjectData, project.beta) != nullptr);
        auto* global = qobject_cast<TfrmObjectDataView*>(
            project.window.FindView(view_kind::ObjectData, project.Manager().GetGlobalObject()));
        QVERIFY(global != nullptr);
        // The global object's data view is captioned Global Data, not Object Data.
        QVERIFY(global->windowTitle().startsWith(QStringLiteral("Global Data")));
        // A restored view follows changes like a new one.
        project.AddObject(project.cell, "Delta");
        // The restored tree matches a fresh one after the project changes.
        QCOMPARE(TreeLines(restored->Tree()), FreshLines(project));
    }
};

// A static registration so the frame test runner picks up this class.
static const RegisterFrameTest<ObjectInformationViewTest> registered;

}  // namespace dorirav::testing

#include "object_information_view_test.moc"
