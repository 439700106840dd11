// The system view: boxes and arrows following the project, placement, the
// Enable and Delete commands, the stored arrangement and its fallback.
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "frame_test_registry.h"
#include "runtime/run_messages.h"
#include "system_fixture.h"
#include "ui/system/annotation_dialog.h"
#include "ui/system/diagram_overview.h"

namespace dorirav::testing {

// Each slot builds its own project and opens system views through the fixture's window.
class SystemViewTest : public QObject {
    Q_OBJECT

private slots:
    // The main system shows the global object's three children. Inner belongs to Gorge and gets no
    // box here. Two of the three links join boxes in the same view and become arrows; Inner's link
    // to its parent shows only as markers on Gorge.
    void showsABoxPerChildAndAnArrowPerLinkedPair() {
        SystemProject project;
        TOMEDObject* upper = project.Cell("Upper");
        TOMEDObject* gorge = project.Cell("Gorge");
        TOMEDObject* outlet = project.Cell("Outlet");
        TOMEDObject* inner = project.Cell("Inner", gorge);
        project.Connect(upper, gorge, 50);
        project.Connect(gorge, outlet);
        project.Connect(inner, gorge);
        TfrmSystemView* view = project.OpenSystem();
        QVERIFY(view != nullptr);
        QCOMPARE(view->windowTitle(), QStringLiteral("Main system"));
        TSystemDiagram& diagram = view->Diagram();
        QCOMPARE(diagram.Boxes().size(), std::size_t(3));
        QCOMPARE(diagram.ArrowCount(), std::size_t(2));
        // Laid out by flow: each box right of the one that feeds it.
        QVERIFY(BoxOf(*view, upper)->x() < BoxOf(*view, gorge)->x());
        QVERIFY(BoxOf(*view, gorge)->x() < BoxOf(*view, outlet)->x());
        QCOMPARE(BoxOf(*view, gorge)->Markers().children, true);
        QCOMPARE(BoxOf(*view, gorge)->Markers().inputFromChild, true);
        QCOMPARE(BoxOf(*view, upper)->Markers().children, false);

        // A second link with another percentage turns the text into dashes.
        TLinkArrow* arrow = diagram.ArrowBetween(*BoxOf(*view, upper), *BoxOf(*view, gorge));
        // With one link between the pair, the arrow shows its percentage.
        QCOMPARE(arrow->Text(), QStringLiteral("50"));
        project.AddTemplate(project.cell, "Spare", datatype::Input);
        // A second link between the same pair, to Gorge's Spare input at 100%, keeps a single
        // arrow. Because the two percentages differ, the text turns to dashes.
        auto* third = new TOMEDataLink;
        third->SetSource(project.DataOf(upper, "Out"));
        third->SetDestination(project.DataOf(gorge, "Spare"));
        third->SetPercentage(100);
        QCOMPARE(project.Manager().AddDataLink(third), 0);
        QCOMPARE(diagram.ArrowCount(), std::size_t(2));
        QCOMPARE(arrow->Text(), QStringLiteral("-----"));
        // With no links, the arrow text is empty.
        QCOMPARE(ArrowText({}), QString());

        // Deleting both links between the pair removes the arrow.
        project.Manager().DeleteDataLink(third);
        // Once the 100% link is gone, the remaining link's 50 shows again.
        QCOMPARE(arrow->Text(), QStringLiteral("50"));
        project.Manager().DeleteDataLink(project.Manager().GetLinksBetween(upper, gorge).front());
        QVERIFY(diagram.ArrowBetween(*BoxOf(*view, upper), *BoxOf(*view, gorge)) == nullptr);

        // Gorge's own system is titled with its name. It shows only Inner, marked as having a
        // parent and an output going to it.
        OpenSystemView(project.window, *gorge);
        auto* inside = qobject_cast<TfrmSystemView*>(project.window.FindView(view_kind::System, gorge));
        QVERIFY(inside != nullptr);
        QCOMPARE(inside->windowTitle(), QStringLiteral("System for Gorge"));
        QCOMPARE(inside->Diagram().Boxes().size(), std::size_t(1));
        QCOMPARE(BoxOf(*inside, inner)->Markers().parent, true);
        QCOMPARE(BoxOf(*inside, inner)->Markers().outputToParent, true);
    }

    // Nine boxes added one at a time on a 40-unit grid starting at (50, 50).
    void boxesAddedOneByOneFillTheGrid() {
        SystemProject project;
        TfrmSystemView* view = project.OpenSystem();
        std::vector<TOMEDObject*> objects;
        for (int i = 0; i < 9; ++i) objects.push_back(project.Cell("Cell " + std::to_string(i)));
        // Each ring grows the square by adding a new row below and then a new column to the right.
        // So 1 box fills 1x1, the next 3 fill 2x2 (ending at (90, 90)), and the next 5 fill 3x3
        // (ending at (130, 130)).
        const QPointF expected[] = {{50, 50}, {50, 90}, {90, 50}, {90, 90}, {50, 130},
                                    {90, 130}, {130, 50}, {130, 90}, {130, 130}};
        for (int i = 0; i < 9; ++i) QCOMPARE(BoxOf(*view, objects[static_cast<std::size_t>(i)])->pos(), expected[i]);
        // At the mouse instead when asked to.
        view->Diagram().PlaceNextBoxAt(QPointF(300, 5));
        QCOMPARE(BoxOf(*view, project.Cell("At the mouse"))->pos(), QPointF(300, 5));
        QCOMPARE(BoxOf(*view, project.Cell("Back on the grid"))->pos(), QPointF(50, 170));
    }

    // Deleting objects from a group's system, then deleting the group itself.
    void deletingObjectsRemovesBoxesAndArrowsAndTheParentClosesTheView() {
        SystemProject project;
        TOMEDObject* group = project.Cell("Group");
        TOMEDObject* a = project.Cell("A", group);
        TOMEDObject* b = project.Cell("B", group);
        TOMEDObject* c = project.Cell("C", group);
        project.Connect(a, b);
        project.Connect(b, c);
        TfrmSystemView* view = project.OpenSystem(group);
        QCOMPARE(view->Diagram().ArrowCount(), std::size_t(2));

        // Delete with objects and an arrow selected: each step asks and
        // reads the selection again (A's arrow goes with A).
        BoxOf(*view, a)->setSelected(true);
        view->Diagram().ArrowBetween(*BoxOf(*view, a), *BoxOf(*view, b))->setSelected(true);
        view->Diagram().ArrowBetween(*BoxOf(*view, b), *BoxOf(*view, c))->setSelected(true);
        view->Diagram().AddAnnotation(AnnotationLook(), QRectF(10, 10, 50, 20))->setSelected(true);
        // The three answers are used in order. The first two agree to deleting A (its arrow goes
        // with it) and the remaining B to C arrow. The third refuses deleting the annotation, so
        // one annotation is left.
        project.host.QueueAnswer(MessageAnswer::Yes);
        project.host.QueueAnswer(MessageAnswer::Yes);
        project.host.QueueAnswer(MessageAnswer::No);
        const int deletedID = a->ObjectID;
        view->ObjectDeleteAction()->trigger();
        // All three queued answers were used, so the command asked exactly three times.
        QVERIFY(project.host.AllAnswersUsed());
        QCOMPARE(project.host.messages.back(), std::string("Are you sure you want to delete the selected text?"));
        QVERIFY(project.Manager().GetDObjectByID(deletedID) == nullptr);
        QVERIFY(project.Manager().GetLinksBetween(b, c).empty());
        QCOMPARE(view->Diagram().Boxes().size(), std::size_t(2));
        QCOMPARE(view->Diagram().ArrowCount(), std::size_t(0));
        QCOMPARE(view->Diagram().Annotations().size(), std::size_t(1));

        // The QPointer turns null once the view is destroyed. Deleting the shown group closes the
        // view, and QTRY_VERIFY waits in case the close is deferred.
        QPointer<TfrmSystemView> watched(view);
        project.Manager().DeleteDObject(group);
        QTRY_VERIFY(watched.isNull());
    }

    // The delay object is built by hand from the manager's delay class and placed under the global
    // object.
    void aDelayObjectHasNoSystemOfItsOwn() {
        SystemProject project;
        auto* delay = new TOMEDObject;
        delay->SetClass(project.Manager().GetDelayClass());
        delay->SetName("Late");
        project.Manager().AddDObject(delay);
        delay->SetParent(project.Manager().GetGlobalObject());
        TfrmSystemView* view = project.OpenSystem();
        view->Canvas().SelectOnly(BoxOf(*view, delay));
        view->PreparePopup();
        // For a delay object the popup disables "show its system", and the open call makes no
        // view.
        QVERIFY(!view->ShowObjectSystemAction()->isEnabled());
        OpenSystemView(project.window, *delay);
        QVERIFY(project.window.FindView(view_kind::System, delay) == nullptr);
    }

    // The Enable command's state depends on whether the selected objects are excluded.
    void enableFollowsTheSelectionAndExcludesAMix() {
        SystemProject project;
        TOMEDObject* running = project.Cell("Running");
        TOMEDObject* resting = project.Cell("Resting");
        TObjectsNotToRunClass& notToRun = project.Manager().GetObjectsNotToRun();
        notToRun.Exclude(resting);
        TfrmSystemView* view = project.OpenSystem();
        QVERIFY(BoxOf(*view, resting)->Excluded());
        QVERIFY(!BoxOf(*view, running)->Excluded());
        // With nothing selected there is no action, so the command is disabled.
        QCOMPARE(view->EnableAction(), enable_action::None);
        QVERIFY(!view->EnableCommand()->isEnabled());

        BoxOf(*view, running)->setSelected(true);
        // Selecting only a running object offers to exclude it. Adding an excluded object makes
        // the selection mixed, and the command shows as checked.
        QCOMPARE(view->EnableAction(), enable_action::Exclude);
        BoxOf(*view, resting)->setSelected(true);
        QCOMPARE(view->EnableAction(), enable_action::Mixed);
        QVERIFY(view->EnableCommand()->isChecked());
        // Triggering on a mixed selection excludes every selected object, after which the next
        // action is Include. Triggering again includes both.
        view->EnableCommand()->trigger();
        QVERIFY(notToRun.IsExcluded(running) && notToRun.IsExcluded(resting));
        QVERIFY(BoxOf(*view, running)->Excluded());
        QCOMPARE(view->EnableAction(), enable_action::Include);
        view->EnableCommand()->trigger();
        QVERIFY(!notToRun.IsExcluded(running) && !notToRun.IsExcluded(resting));
        QVERIFY(!BoxOf(*view, resting)->Excluded());
    }

    // Box positions, annotations and the link-text setting are saved with the project.
    void theArrangementSurvivesSavingAndReopening() {
        SystemProject project;
        TOMEDObject* a = project.Cell("A");
        TOMEDObject* b = project.Cell("B");
        project.Connect(a, b);
        TfrmSystemView* view = project.OpenSystem();
        BoxOf(*view, a)->setPos(QPointF(-20, 300));  // clamped to the origin's side
        QCOMPARE(BoxOf(*view, a)->pos(), QPointF(0, 300));
        view->Diagram().AddAnnotation(AnnotationLook(), QRectF(400, 20, 90, 30));
        // Turning on link text is part of the saved arrangement.
        view->ShowLinkTextAction()->trigger();
        const int savedID = a->ObjectID;
        const QString file = QString::fromStdString(project.Manager().GetProjectFileName());
        project.window.SaveProjectFile();
        QVERIFY(!project.Manager().IsModified());

        // Everything is closed, then the saved file is reopened, which brings back a system view.
        // The object keeps its ID, so A is found again by the saved ID.
        project.window.CloseAllViews();
        project.Manager().CloseProject();
        project.window.OpenProjectFile(file);
        auto* reopened = qobject_cast<TfrmSystemView*>(project.window.FindViewByKind(view_kind::System));
        QVERIFY(reopened != nullptr);
        TOMEDObject* a2 = project.Manager().GetDObjectByID(savedID);
        QCOMPARE(BoxOf(*reopened, a2)->pos(), QPointF(0, 300));
        QCOMPARE(reopened->Diagram().Annotations().size(), std::size_t(1));
        QCOMPARE(reopened->Diagram().Annotations().front()->SceneBox(), QRectF(400, 20, 90, 30));
        QVERIFY(reopened->Diagram().ShowLinkText());
        QCOMPARE(reopened->Diagram().ArrowCount(), std::size_t(1));
    }

    // A stored layout that cannot be decoded falls back to the flow layout, with A left of B. A
    // run message saying it "cannot be read" is logged.
    void anUnreadableArrangementIsLoggedAndKeptUntilTheDrawingChanges() {
        SystemProject project;
        TOMEDObject* a = project.Cell("A");
        TOMEDObject* b = project.Cell("B");
        project.Connect(a, b);
        TOMEDObject* global = project.Manager().GetGlobalObject();
        const std::string damaged = "\x07TDCDiagram damaged";
        global->SetDiagramLayout(damaged);
        TheRunState().ClearMessages();
        TfrmSystemView* view = project.OpenSystem();
        QCOMPARE(view->Diagram().Boxes().size(), std::size_t(2));
        QVERIFY(BoxOf(*view, a)->x() < BoxOf(*view, b)->x());
        QVERIFY(!TheRunState().Messages().empty());
        QVERIFY(QString::fromStdString(TheRunState().Messages().back().text).contains(QStringLiteral("cannot be read")));

        // Committing without any change to the drawing leaves the stored layout exactly as it was.
        view->CommitEdits();
        QCOMPARE(global->DiagramLayout, damaged);
        // Moving a box is a change of the drawing: from now on it is written.
        emit view->Canvas().LayoutEdited();
        // After an edit, committing replaces the stored layout with one that DecodeLayout accepts.
        view->CommitEdits();
        QString error;
        QVERIFY(DecodeLayout(QByteArray::fromStdString(global->DiagramLayout), error).has_value());
    }

    // A text click opens the annotation dialog with "New annotation" and the "Clear" style. Empty
    // text disables OK, and style index 0 gives a solid look.
    void aTextClickPlacesAnAnnotationThroughItsDialog() {
        SystemProject project;
        TfrmSystemView* view = project.OpenSystem();
        WhenModal<TfrmTextAnnotationPropertiesDlg>([](TfrmTextAnnotationPropertiesDlg& dialog) {
            QCOMPARE(dialog.TextBox()->text(), QStringLiteral("New annotation"));
            QCOMPARE(dialog.StyleBox()->currentText(), QStringLiteral("Clear"));
            dialog.TextBox()->clear();
            QVERIFY(!dialog.OkButton()->isEnabled());
            dialog.TextBox()->setText(QStringLiteral("Weir"));
            dialog.StyleBox()->setCurrentIndex(0);
            dialog.OkButton()->click();
        });
        emit view->Canvas().TextClicked(QPointF(120, 60), nullptr);
        QCOMPARE(view->Diagram().Annotations().size(), std::size_t(1));
        const TAnnotationBox* note = view->Diagram().Annotations().front();
        QCOMPARE(note->Look().text, QStringLiteral("Weir"));
        QVERIFY(note->Look().solid);
        // The annotation is placed at the clicked point, and the project counts as modified.
        QCOMPARE(note->pos(), QPointF(120, 60));
        QVERIFY(project.Manager().IsModified());
    }

    // Selecting a box changes how it is drawn but not the scene's bounds. The overview must still
    // repaint, and QTRY_VERIFY waits for that repaint.
    void theOverviewFollowsAChangeThatLeavesTheDiagramsBoundsAlone() {
        SystemProject project;
        TOMEDObject* a = project.Cell("A");
        project.Connect(a, project.Cell("B"));
        TfrmSystemView* view = project.OpenSystem();
        auto* overview = view->findChild<TDiagramOverview*>();
        QVERIFY(overview != nullptr);
        const QImage before = overview->viewport()->grab().toImage();
        BoxOf(*view, a)->setSelected(true);
        QTRY_VERIFY(overview->viewport()->grab().toImage() != before);
    }

    // One row for each supported picture format, chosen by the file suffix.
    void savesTheWholeDiagramAsAPicture_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("bitmap") << QStringLiteral("bmp");
        QTest::newRow("png") << QStringLiteral("png");
        QTest::newRow("svg") << QStringLiteral("svg");
    }

    void savesTheWholeDiagramAsAPicture() {
        QFETCH(QString, suffix);
        SystemProject project;
        project.Connect(project.Cell("A"), project.Cell("B"));
        TfrmSystemView* view = project.OpenSystem();
        const QString file = QDir(project.folder.path()).filePath(QStringLiteral("system.") + suffix);
        QVERIFY(view->SaveViewToFile(file));
        QVERIFY(QFileInfo(file).size() > 0);
        // Bitmap and PNG files must load back as images. SVG is only checked to be non-empty.
        if (suffix != QLatin1String("svg")) QVERIFY(!QImage(file).isNull());
        // A path inside a folder that does not exist makes saving fail and report the failure
        // through the host.
        QVERIFY(!view->SaveViewToFile(QDir(project.folder.path()).filePath(QStringLiteral("nowhere/x.png"))));
        QVERIFY(project.host.messages.back().starts_with("Could not save the system view to "));
    }
};

// The static object is built at program start and registers this test class with the frame test
// registry.
static const RegisterFrameTest<SystemViewTest> registered;

}  // namespace dorirav::testing

#include "system_view_test.moc"
