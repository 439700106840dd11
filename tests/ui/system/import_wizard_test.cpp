// The import wizard's pages, refusals and finish.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include "frame_test_registry.h"
#include "model/calendar.h"
#include "model/temporal.h"
#include "system_fixture.h"
#include "ui/system/import_wizard.h"
#include "ui/values/date_panel.h"

namespace dorirav::testing {

namespace {

// Adds to the system fixture a cell named "Target", whose "In" instance receives the imported
// value. It also adds helpers that write input files and open the wizard.
struct WizardProject : SystemProject {
    WizardProject() : target(Cell("Target")) {}

    // Writes text to a file with the given name in the project's folder and returns the full path,
    // ready to type into the wizard's name box.
    QString Write(const char* name, const char* text) {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
    // Builds the wizard over the project's manager, host and window, and shows it so the page and
    // visibility checks see a live dialog. The caller owns it, so it is destroyed when the test
    // ends.
    std::unique_ptr<TfrmImportWizardDlg> Wizard() {
        auto wizard = std::make_unique<TfrmImportWizardDlg>(Manager(), host, &window);
        wizard->show();
        return wizard;
    }

    TOMEDObject* target;
};

}  // namespace

// Each slot builds its own project and wizard, so no state carries from one test to the next.
class ImportWizardTest : public QObject {
    Q_OBJECT

private slots:
    // Page 1 stays incomplete both with no name and with a path to a file that does not exist.
    // Asking for the next page with an empty name keeps the wizard on page 0 and reports through
    // the host.
    void aFileIsNeededBeforePageTwo() {
        WizardProject project;
        auto wizard = project.Wizard();
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Import Wizard - Page 1 of 5"));
        QVERIFY(!wizard->currentPage()->isComplete());
        wizard->NameBox()->setText(QDir(project.folder.path()).filePath(QStringLiteral("missing.csv")));
        QVERIFY(!wizard->currentPage()->isComplete());
        wizard->NameBox()->clear();
        wizard->next();
        QCOMPARE(wizard->currentId(), 0);
        QCOMPARE(project.host.messages.back(), std::string("You must choose a valid file first!"));
    }

    // The blank middle line is skipped, so "1,2,3" and "4,5,6" give a value 3 wide and 2 high, and
    // preview cell (1, 2) shows the last number, 6.
    void pageTwoParsesAsTheChoicesChange() {
        WizardProject project;
        auto wizard = project.Wizard();
        wizard->NameBox()->setText(project.Write("grid.csv", "1,2,3\n\n4,5,6\n"));
        QVERIFY(wizard->currentPage()->isComplete());
        wizard->next();
        QCOMPARE(wizard->currentId(), 1);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Import Wizard - Page 2 of 5"));
        const TOMEValue* value = wizard->ParsedValue();
        QVERIFY(value != nullptr);
        QCOMPARE(value->Width(), 3);
        QCOMPARE(value->Height(), 2);
        QCOMPARE(wizard->Preview().rowCount(), 2);
        QCOMPARE(wizard->Preview().index(1, 2).data().toString(), QStringLiteral("6"));

        // Transposing makes the value 2 wide, and the 3 from the first row's third column is then
        // read at (1, 3).
        wizard->TransposeBox()->setChecked(true);
        QCOMPARE(wizard->ParsedValue()->Width(), 2);
        QCOMPARE(wizard->ParsedValue()->GetElement(1, 3), 3.0);
        wizard->TransposeBox()->setChecked(false);
        // A start row of 3 is refused for this file. The parsed value is cleared, the error names
        // the start row, the preview keeps one row, and page 2 will not advance without a value.
        wizard->StartRowBox()->setValue(3);
        QVERIFY(wizard->ParsedValue() == nullptr);
        QVERIFY(wizard->ParseError().contains(QStringLiteral("start row lies past its end")));
        QCOMPARE(wizard->Preview().rowCount(), 1);
        wizard->next();
        QCOMPARE(wizard->currentId(), 1);
        QCOMPARE(project.host.messages.back(),
                 std::string("You have not imported a value yet!  Check the filename or the import settings."));
    }

    // A file holding only blank and space-only lines gives no value, only an error.
    void anEmptyFileMakesNoValue() {
        WizardProject project;
        auto wizard = project.Wizard();
        wizard->NameBox()->setText(project.Write("empty.csv", "\n \n"));
        wizard->next();
        QVERIFY(wizard->ParsedValue() == nullptr);
        QVERIFY(wizard->ParseError().contains(QStringLiteral("holds no data")));
    }

    void aOneRowValueBecomesTemporalAndIsStoredAtFinish() {
        WizardProject project;
        auto wizard = project.Wizard();
        // The text line "skip me" is passed over by starting at row 2, which leaves one row of
        // twelve numbers.
        wizard->NameBox()->setText(project.Write("series.txt", "skip me\n1 2 3 4 5 6 7 8 9 10 11 12\n"));
        wizard->FileFormatBox()->setCurrentIndex(2);  // space delimited
        wizard->next();
        // The format chosen on page 1 sets the matching separator on page 2.
        QCOMPARE(wizard->Separators()->checkedId(), static_cast<int>(ImportSeparator::Space));
        wizard->StartRowBox()->setValue(2);
        wizard->next();
        QCOMPARE(wizard->currentId(), 2);
        // A one-row value makes the temporal option available.
        QVERIFY(wizard->TemporalBox()->isEnabled());
        wizard->Precisions()->button(VP_INTEGER)->click();
        wizard->TemporalBox()->setChecked(true);
        // Monthly steps move a 15 March 2001 start to 1 March 2001. The stop date becomes 1
        // February 2002, which gives twelve months for the twelve columns.
        wizard->StartPanel()->SetDate(*EncodeDate(2001, 3, 15));
        wizard->Increments()->button(SK_MONTHLY)->click();
        QCOMPARE(wizard->StartPanel()->GetDate(), *EncodeDate(2001, 3, 1));
        QCOMPARE(wizard->StopPanel()->GetDate(), *EncodeDate(2002, 2, 1));
        QVERIFY(wizard->ParsedValue()->IsTemporal());
        QCOMPARE(wizard->ParsedValue()->Precision(), VP_INTEGER);
        wizard->next();

        QCOMPARE(wizard->currentId(), 3);
        wizard->next();
        // Page 4 refuses to move on until a data instance is chosen.
        QCOMPARE(wizard->currentId(), 3);
        QCOMPARE(project.host.messages.back(), std::string("You must attach the imported data to a data instance first!"));
        TOMEDataInst* instance = project.DataOf(project.target, "In");
        // Presetting the Target's "In" instance shows it in the box as "In in Target".
        wizard->Preset(instance);
        QCOMPARE(wizard->InstanceBox()->currentText(), QStringLiteral("In in Target"));
        wizard->next();
        QCOMPARE(wizard->currentId(), 4);

        // "Import more data" stores the value and starts again at page 1.
        wizard->ImportMoreBox()->setChecked(true);
        wizard->accept();
        // The stored value keeps all twelve columns and the temporal start, and its last element
        // (12, 1) is 12. The run clock turns temporal as well.
        const TOMEValue* stored = instance->Value;
        QCOMPARE(stored->Width(), 12);
        QVERIFY(stored->IsTemporal());
        QCOMPARE(stored->Temporal()->StartDate(), *EncodeDate(2001, 3, 1));
        QCOMPARE(stored->GetElement(12, 1), 12.0);
        QVERIFY(project.Manager().GetRunClock().Temporal);
        // After storing, the wizard resets itself: it is back on page 0 and still visible, with no
        // value, start row 1 and no instance selected.
        QCOMPARE(wizard->currentId(), 0);
        QVERIFY(wizard->isVisible());
        QVERIFY(wizard->ParsedValue() == nullptr);
        QCOMPARE(wizard->StartRowBox()->value(), 1);
        QCOMPARE(wizard->InstanceBox()->currentIndex(), -1);
    }
};

// The static object is built at program start and registers this test class with the frame test
// registry.
static const RegisterFrameTest<ImportWizardTest> registered;

}  // namespace dorirav::testing

#include "import_wizard_test.moc"
