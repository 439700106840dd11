// The model library dialogs: choosing classes to write, and the import
// wizard that shows a library and adds the chosen classes.
#include <QListWidget>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include "frame_test_registry.h"
#include "project_window.h"
#include "ui/frame/model_library_dialogs.h"

namespace dorirav::testing {

namespace {

// An open project with two classes of its own: Bucket (one model, one
// template) and Empty.
struct LibraryProject : ProjectWindow {
    // Builds the fixture in a fixed order: the new project is opened first, then classes are
    // added. Bucket is kept so a test can rename it later. The model Drain belongs to Bucket, and
    // its Main sets Flow to Rain / 2. The template Flow carries the description that the import
    // wizard later shows as a tooltip. Empty has no models, which gives it the "NO MODELS"
    // tooltip.
    LibraryProject() {
        OpenNewProject();
        bucket = AddClass("Bucket");
        auto* model = new TOMEModel();
        model->SetClass(bucket);
        model->SetName("Drain");
        model->SetFormula("function Main() {\n  Flow = Rain / 2;\n  return 0;\n}\n");
        Manager().AddModel(model);
        auto* flow = new TOMEDataTemp();
        flow->SetClass(bucket);
        flow->SetName("Flow");
        flow->SetDescription("What leaves the bucket");
        Manager().AddDataTemp(flow);
        AddClass("Empty");
    }

    // Files are joined onto the fixture's own temporary folder, so libraries written by a test are
    // removed when the QTemporaryDir is destroyed.
    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    TOMEClass* bucket = nullptr;
};

// Reads only column 0 of the top-level items, in row order; child items are ignored.
QStringList Names(const QTreeWidget& list) {
    QStringList names;
    for (int row = 0; row < list.topLevelItemCount(); ++row) names << list.topLevelItem(row)->text(0);
    return names;
}

}  // namespace

class ModelLibraryDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void creationNeedsACheckedClassAndAName() {
        LibraryProject project;
        TfrmCreateModelLibraryDlg dialog(project.Manager());
        QCOMPARE(dialog.ClassLB->count(), 2);
        QCOMPARE(dialog.ClassLB->item(0)->toolTip(), QStringLiteral("Bucket contains - Drain"));
        QCOMPARE(dialog.ClassLB->item(1)->toolTip(), QStringLiteral("Empty contains - NO MODELS"));
        // OK needs at least one checked class and a library name that is not blank; a name of
        // three spaces still leaves OK disabled.
        QVERIFY(!dialog.OkEnabled());
        dialog.ClassLB->item(0)->setCheckState(Qt::Checked);
        QVERIFY(!dialog.OkEnabled());
        dialog.EditLibraryName->setText(QStringLiteral("   "));
        QVERIFY(!dialog.OkEnabled());
        dialog.EditLibraryName->setText(QStringLiteral("Buckets"));
        QVERIFY(dialog.OkEnabled());
        dialog.show();
        // The dialog has to be shown, exposed and active so that the Ctrl+A key click reaches the
        // focused class list, which then checks both classes.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        dialog.ClassLB->setFocus();
        QTest::keyClick(dialog.ClassLB, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(dialog.CheckedClasses().size(), std::size_t{2});
    }

    void importWizardAddsChosenClassesWithoutConflicts() {
        LibraryProject project;
        const QString file = project.Path(QStringLiteral("buckets.mdl"));
        {
            // The creation dialog lives in its own scope, so it is gone before the wizard reads
            // the file that WriteTo produced.
            TfrmCreateModelLibraryDlg dialog(project.Manager());
            dialog.ClassLB->item(0)->setCheckState(Qt::Checked);
            dialog.ClassLB->item(1)->setCheckState(Qt::Checked);
            dialog.EditLibraryName->setText(QStringLiteral("Buckets"));
            QVERIFY(dialog.WriteTo(file));
        }

        TfrmModelLibraryImport wizard(project.Manager());
        QVERIFY(!wizard.OkEnabled());
        // Loading a missing file reports through the host with a message starting "Could not load
        // model library\rError: " and leaves OK disabled.
        wizard.Load(project.Path(QStringLiteral("missing.mdl")));
        QVERIFY(project.host.messages.back().starts_with("Could not load model library\rError: "));
        QVERIFY(!wizard.OkEnabled());

        wizard.Load(file);
        QCOMPARE(Names(*wizard.lvClasses), (QStringList{QStringLiteral("Bucket"), QStringLiteral("Empty")}));
        // Both names are taken in the project the library came from.
        QCOMPARE(wizard.Conflicts(), (QStringList{QStringLiteral("Cannot import duplicate class - Bucket"),
                                                  QStringLiteral("Cannot import duplicate class - Empty")}));
        QCOMPARE(wizard.lbConflicts->count(), 2);
        QVERIFY(!wizard.OkEnabled());

        // Selecting Bucket in the class list fills the model and template lists for that class
        // only.
        wizard.lvClasses->setCurrentItem(wizard.lvClasses->topLevelItem(0));
        QCOMPARE(Names(*wizard.lvModels), QStringList{QStringLiteral("Drain")});
        QCOMPARE(wizard.lvDataTemps->topLevelItem(0)->text(0), QStringLiteral("Flow"));
        QCOMPARE(wizard.lvDataTemps->topLevelItem(0)->toolTip(0), QStringLiteral("What leaves the bucket"));

        // Both conflicts clear for different reasons: renaming the project's own Bucket frees the
        // name, and unchecking Empty means its clash is no longer counted, because conflicts are
        // reported only for checked classes.
        project.bucket->SetName("Old bucket");
        wizard.lvClasses->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QVERIFY(wizard.Conflicts().isEmpty());
        QVERIFY(wizard.OkEnabled());
        // Accepting appends exactly one class, which is last in the list, and its first model is
        // already compiled on arrival.
        const int before = project.Manager().GetFileAccess().Classes.Count();
        wizard.accept();
        QCOMPARE(project.Manager().GetFileAccess().Classes.Count(), before + 1);
        TOMEClass* imported = project.Manager().GetFileAccess().Classes.Last();
        QCOMPARE(imported->Name, std::string("Bucket"));
        QVERIFY(imported->Models.ItemAt(0)->IsCompiled());
    }
};

static const RegisterFrameTest<ModelLibraryDialogsTest> registered;

}  // namespace dorirav::testing

#include "model_library_dialogs_test.moc"
