// The object data view: one object's branch, editing a scalar in place,
// moving values through the clipboard and files, switching the object out of
// runs, and closing with its object.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPointer>

#include "frame_test_registry.h"
#include "object_views_fixture.h"
#include "ui/structure/object_data_view.h"
#include "ui/structure/object_views_values.h"

namespace dorirav::testing {

namespace {

// A catchment with a byte and a double scalar under the global object.
struct Catchment : ObjectViewsProject {
    // Builds the fixture in a fixed order: the three templates go on the class before the object
    // is added, and the branch test expects all three as Data Instances under Upper. The view is
    // opened on that object and then looked up in the window by kind and object.
    Catchment() {
        TOMEClass* owner = AddClass("Catchment");
        AddTemplate(owner, "Rain", datatype::Input, VP_DOUBLE);
        AddTemplate(owner, "Days", datatype::Input, VP_BYTE);
        AddTemplate(owner, "Flow", datatype::Output, VP_DOUBLE);
        object = AddObject(owner, "Upper");
        OpenObjectDataView(window, *object);
        // The cast gives null when no view of the right type is found; only the branch test checks
        // for that, so later tests rely on the open having worked.
        view = qobject_cast<TfrmObjectDataView*>(window.FindView(view_kind::ObjectData, object));
    }

    // Goes from the object through DataOf to that data instance's value, so reads and writes in
    // the tests act on the project and not on the view.
    TOMEValue* ValueOf(const char* name) { return DataOf(object, name)->Value; }
    // Takes the first node whose text starts with the name and makes it current, because the copy,
    // paste, export and import actions all act on the selected value. The node is returned so it
    // can be handed to TypeScalar.
    QModelIndex Select(const char* name) {
        const QModelIndex node = NodeStartingWith(view->Tree(), QString::fromUtf8(name));
        view->Tree().setCurrentIndex(node);
        return node;
    }

    // Set once by the constructor; the fixture builds everything it uses.
    TOMEDObject* object;
    // Null if the open in the constructor did not produce an object data view.
    TfrmObjectDataView* view;
};

// Types `text` into the in-place editor of `node` and presses Enter.
void TypeScalar(TObjectTree& tree, const QModelIndex& node, const QString& text) {
    // Closed editors go later; only the new one may be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A failed QVERIFY here returns only from this helper; the test records the failure and the
    // calling loop goes on to its next case.
    QVERIFY(tree.EditScalar(node));
    // Takes the first line edit under the viewport, so it relies on the deferred deletes above
    // having removed any older editor.
    auto* editor = tree.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->setText(text);
    // Enter is what commits the edit; the scalar is stored, or refused with a message, after the
    // event loop runs.
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once the key has been handled.
    QCoreApplication::processEvents();
}

}  // namespace

class ObjectDataViewTest : public QObject {
    Q_OBJECT

private slots:
    // The caption ends in "No data!" while nothing has been stored; the edit test shows that
    // suffix is gone once a scalar has been set.
    void showsOneObjectsBranchUnderItsCaption() {
        Catchment project;
        QVERIFY(project.view != nullptr);
        QCOMPARE(project.view->windowTitle(), QStringLiteral("Object Data - Upper - child of VOZE Globals - No data!"));
        TObjectTree& tree = project.view->Tree();
        // Only one top-level row: the object's own node, not the whole project.
        QCOMPARE(tree.model()->rowCount(), 1);
        const QModelIndex root = tree.model()->index(0, 0);
        QCOMPARE(TextOf(root), QStringLiteral("Upper"));
        QCOMPARE(TextOf(ChildOf(root, 0)), QStringLiteral("Data Instances"));
        // Rain, Days and Flow, one row for each template on the class.
        QCOMPARE(tree.model()->rowCount(ChildOf(root, 0)), 3);
        QVERIFY(tree.isExpanded(ChildOf(root, 0)));
        // Opening it again brings the same window forward.
        OpenObjectDataView(project.window, *project.object);
        QCOMPARE(project.window.Views().size(), 1u);
    }

    // Each case checks the stored scalar and the number of messages. For example, "wet" is not a
    // number, so Rain keeps 12.5; "300" and "7.5" are both refused for the byte Days, so it stays
    // at 0; "31" fits and is stored.
    void aScalarEditedInPlaceIsStoredWhenItFitsItsPrecision() {
        Catchment project;
        TObjectTree& tree = project.view->Tree();
        struct Case {
            const char* node;
            const char* typed;
            double stored;
            bool refused;
        };
        const Case cases[] = {
            {"Rain", "12.5", 12.5, false}, {"Rain", "wet", 12.5, true}, {"Days", "300", 0, true},
            {"Days", "7.5", 0, true},      {"Days", "31", 31, false},
        };
        for (const Case& test : cases) {
            // Cleared for each case so that the count covers only this case's refusal.
            project.host.messages.clear();
            TypeScalar(tree, project.Select(test.node), QString::fromUtf8(test.typed));
            QCOMPARE(project.ValueOf(test.node)->GetScalar(), test.stored);
            QCOMPARE(project.host.messages.size(), test.refused ? 1u : 0u);
        }
        // After a value has been stored the "No data!" suffix is gone from the caption.
        QCOMPARE(project.view->windowTitle(), QStringLiteral("Object Data - Upper - child of VOZE Globals"));
        // The node's text is redrawn with the new value after the edit.
        QVERIFY(TextOf(NodeStartingWith(tree, QStringLiteral("Rain"))).startsWith(QStringLiteral("Rain: 12.5")));
    }

    // Commits an editor that is still open, without pressing Enter, through the window.
    void anEditInProgressReachesTheProjectOnCommit() {
        Catchment project;
        TObjectTree& tree = project.view->Tree();
        QVERIFY(tree.EditScalar(project.Select("Rain")));
        tree.viewport()->findChild<QLineEdit*>()->setText(QStringLiteral("4"));
        // CommitEdits must push the editor's text into the project and close the editor as well.
        project.window.CommitEdits();
        QCOMPARE(project.ValueOf("Rain")->GetScalar(), 4.0);
        QVERIFY(!tree.Editing());
    }

    // A scalar copied from Rain is pasted onto Flow; text that is not a value is then refused and
    // Flow is left unchanged.
    void copyThenPasteCarriesAValueToAnotherInstance() {
        Catchment project;
        project.ValueOf("Rain")->SetScalar(3.25);
        project.Select("Rain");
        project.view->CopyValueAction()->trigger();
        // The clipboard carries the value as text that names its kind.
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("SCALAR")));

        project.Select("Flow");
        // Paste is offered on Flow because the clipboard now holds a value.
        QVERIFY(project.view->PasteValueAction()->isEnabled());
        project.view->PasteValueAction()->trigger();
        QCOMPARE(project.ValueOf("Flow")->GetScalar(), 3.25);
        QVERIFY(TextOf(NodeStartingWith(project.view->Tree(), QStringLiteral("Flow"))).contains(QStringLiteral("3.25")));

        // Plain text that does not parse as a value makes the paste fail with exactly one message,
        // and Flow keeps 3.25.
        QApplication::clipboard()->setText(QStringLiteral("not a value"));
        QVERIFY(!project.view->PasteIntoSelectedValue());
        QCOMPARE(project.ValueOf("Flow")->GetScalar(), 3.25);
        QCOMPARE(project.host.messages.size(), 1u);
    }

    // The exported file is read back into a different instance, then three failing calls are
    // checked: a missing file, a file that is not a data file, and an export to a .doc name.
    void valuesGoToFilesAndComeBack() {
        Catchment project;
        const QDir folder(project.folder.path());
        project.ValueOf("Rain")->SetScalar(6.5);
        project.Select("Rain");
        // Rain is selected, so its 6.5 is written; Flow is selected before the import, so the same
        // file lands there.
        QVERIFY(project.view->ExportSelectedValue(folder.filePath(QStringLiteral("rain.val"))));
        project.Select("Flow");
        QVERIFY(project.view->ImportSelectedValue(folder.filePath(QStringLiteral("rain.val"))));
        QCOMPARE(project.ValueOf("Flow")->GetScalar(), 6.5);

        // A file with plain text, which exists but is not a data file.
        QFile junk(folder.filePath(QStringLiteral("junk.val")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("hello\n");
        junk.close();
        // The paths are kept as std::string because the messages are compared as path plus fixed
        // text.
        const std::string missing = folder.filePath(QStringLiteral("missing.val")).toStdString();
        const std::string invalid = folder.filePath(QStringLiteral("junk.val")).toStdString();
        project.host.messages.clear();
        QVERIFY(!project.view->ImportSelectedValue(QString::fromStdString(missing)));
        QVERIFY(!project.view->ImportSelectedValue(QString::fromStdString(invalid)));
        // Export under a .doc name fails with a third message; its wording is not checked.
        QVERIFY(!project.view->ExportSelectedValue(folder.filePath(QStringLiteral("flow.doc"))));
        QCOMPARE(project.host.messages.size(), 3u);
        QCOMPARE(project.host.messages[0], missing + " is not available");
        QCOMPARE(project.host.messages[1], invalid + " is not a valid VOZE data file");
        // None of the failed imports touched Flow.
        QCOMPARE(project.ValueOf("Flow")->GetScalar(), 6.5);
    }

    // A 3 by 2 matrix goes through both a .tif and an .asc file into Flow. Cells are addressed
    // from 1: row 2 holds 1.5, 3.0 and 4.5, and cell (2,1) holds -9999, which must come back
    // unchanged.
    void rastersGoToFilesAndComeBack() {
        Catchment project;
        const QDir folder(project.folder.path());
        TOMEValue& rain = *project.ValueOf("Rain");
        rain.Resize(3, 2);
        rain.MakeMatrix();
        for (int x = 1; x <= 3; ++x) rain.SetElement(x, 2, x * 1.5);
        rain.SetElement(2, 1, -9999);
        project.Select("Rain");
        // Both raster actions are offered for a matrix value, but the round trip calls the file
        // functions directly.
        QVERIFY(project.view->ExportRasterAction()->isEnabled());
        QVERIFY(project.view->ImportRasterAction()->isEnabled());
        // Each format overwrites Flow, so each pass checks its own import.
        for (const char* name : {"rain.tif", "rain.asc"}) {
            const std::string file = folder.filePath(QString::fromUtf8(name)).toStdString();
            QVERIFY(ExportRasterFile(project.Manager(), rain, file, project.host));
            QVERIFY(ImportRasterFile(project.Manager(), *project.DataOf(project.object, "Flow"), file, project.host));
            QCOMPARE(project.ValueOf("Flow")->Width(), 3);
            // 3 × 1.5 = 4.5 at column 3 of row 2.
            QCOMPARE(project.ValueOf("Flow")->GetElement(3, 2), 4.5);
            QCOMPARE(project.ValueOf("Flow")->GetElement(2, 1), -9999.0);
        }
        QVERIFY(project.host.messages.empty());

        const std::string missing = folder.filePath(QStringLiteral("missing.tif")).toStdString();
        // Reading a missing raster fails with one message, and Flow keeps the 4.5 from the last
        // good import.
        QVERIFY(!ImportRasterFile(project.Manager(), *project.DataOf(project.object, "Flow"), missing, project.host));
        QCOMPARE(project.host.messages.size(), 1u);
        QVERIFY(project.host.messages[0].find("cannot be read as a raster") != std::string::npos);
        QCOMPARE(project.ValueOf("Flow")->GetElement(3, 2), 4.5);
    }

    // The toggle starts checked, and each trigger flips the object's entry in the project's
    // not-to-run list together with the view's root text and colour.
    void enabledInRunSwitchesTheObjectOutOfRunsAndBack() {
        Catchment project;
        const TObjectsNotToRunClass& notToRun = project.Manager().GetObjectsNotToRun();
        QAction* toggle = project.view->EnabledInRunAction();
        QVERIFY(toggle->isEnabled() && toggle->isChecked());

        toggle->trigger();
        QVERIFY(notToRun.IsExcluded(project.object));
        QVERIFY(!toggle->isChecked());
        const QModelIndex root = project.view->Tree().model()->index(0, 0);
        // An excluded object shows " - disabled" and is drawn in red.
        QCOMPARE(TextOf(root), QStringLiteral("Upper - disabled"));
        QCOMPARE(root.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));

        toggle->trigger();
        QVERIFY(!notToRun.IsExcluded(project.object));
        QCOMPARE(TextOf(project.view->Tree().model()->index(0, 0)), QStringLiteral("Upper"));
    }

    // Deleting the object closes its view. The view is deleted later, so the deferred deletes are
    // sent before the QPointer is checked.
    void deletingItsObjectClosesTheView() {
        Catchment project;
        const QPointer<TfrmObjectDataView> view = project.view;
        project.Manager().DeleteDObject(project.object);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
        QVERIFY(project.window.Views().empty());
    }

    // Saves the desktop, overwrites the object index at the end of its record, and reloads. The
    // view is still made, but with no object and an empty tree.
    void aDesktopIndexThatNamesNoObjectLeavesTheViewEmpty() {
        Catchment project;
        project.window.SaveDesktop();
        QFile desktop(QString::fromStdString(project.Manager().GetDesktopFileName()));
        QVERIFY(desktop.open(QIODevice::ReadWrite));
        QByteArray bytes = desktop.readAll();
        // The record ends with the object's index: make it name no object.
        const qint32 noObject = 9999;
        // Replaces the last four bytes with the same number of bytes, so the file keeps its length
        // and writing it again from offset 0 leaves nothing stale behind.
        bytes.replace(bytes.size() - 4, 4, reinterpret_cast<const char*>(&noObject), 4);
        desktop.seek(0);
        desktop.write(bytes);
        desktop.close();

        // Reloading rebuilds the views from the changed file.
        project.window.LoadDesktop();
        auto* view = qobject_cast<TfrmObjectDataView*>(project.window.FindViewByKind(view_kind::ObjectData));
        QVERIFY(view != nullptr);
        QVERIFY(view->ThisObject() == nullptr);
        QCOMPARE(view->Tree().model()->rowCount(), 0);
    }
};

// A static registration so the frame test runner finds this class without further code.
static const RegisterFrameTest<ObjectDataViewTest> registered;

}  // namespace dorirav::testing

#include "object_data_view_test.moc"
