// The class wizard: the class name check on leaving the first page, the
// pending template and model lists, and what Finish creates; and the
// identifier rule that turns names into model symbols.
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "frame_test_registry.h"
#include "item_commands_fixture.h"
#include "ui/structure/class_wizard.h"
#include "ui/structure/class_wizard_list_page.h"
#include "ui/structure/make_identifier.h"

namespace dorirav::testing {

namespace {

// Selects the last row, the placeholder for a new entry, then enters the name and presses Add;
// with dataType left at -1 the default type button stays chosen, and button ids are datatype
// values.
void AddEntry(TClassWizardListPage& page, const QString& name, int dataType = -1) {
    page.List()->setCurrentRow(page.List()->count() - 1);
    page.NameBox()->setText(name);
    if (dataType >= 0) page.DataTypeGroup()->button(dataType)->click();
    QVERIFY(page.AddButton()->isEnabled());
    page.AddButton()->click();
}

}  // namespace

class ClassWizardTest : public QObject {
    Q_OBJECT

private slots:
    void makeIdentifierKeepsLettersDigitsAndUnderscores() {
        const std::vector<std::pair<std::string, std::string>> cases = {
            {" 2nd flow rate!", "nd_flow_rate_"},
            {"Flow (m3/s)", "Flow__m3_s_"},
            {"Level_2", "Level_2"},
            {"_9 ", ""},
            {"", ""},
        };
        for (const auto& [text, identifier] : cases) QCOMPARE(MakeIdentifier(text), identifier);
        QVERIFY(IsIdentifier("Level_2"));
        // An identifier must be non-empty and begin with a letter.
        QVERIFY(!IsIdentifier("2nd"));
        QVERIFY(!IsIdentifier(""));
    }

    void refusesAClassNameThatIsUsedOrBlank() {
        StructureFrame frame;
        frame.AddClass("New class");
        TfrmClassWizardDlg wizard(frame.Manager(), nullptr);
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Class Wizard - Page 1 of 5"));
        for (const QString& name : {QStringLiteral("New class"), QStringLiteral("   ")}) {
            // Clearing first makes each pass expect exactly one message.
            frame.host.messages.clear();
            wizard.NameBox()->setText(name);
            QVERIFY(!wizard.Next());
            // A refused name keeps the wizard on page 0 and Next returns false.
            QCOMPARE(wizard.CurrentPage(), 0);
            QCOMPARE(frame.host.messages, std::vector<std::string>{"You must enter a unique name for the Class!"});
        }
        wizard.NameBox()->setText(QStringLiteral("Reservoirs"));
        QVERIFY(wizard.Next());
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Class Wizard - Page 2 of 5"));
    }

    void pendingListsRefuseClashesAndAskBeforeRemoving() {
        StructureFrame frame;
        TfrmClassWizardDlg wizard(frame.Manager(), nullptr);
        TClassWizardListPage& templates = wizard.TemplatePage();
        templates.List()->setCurrentRow(templates.List()->count() - 1);
        // The placeholder row offers a default name and the Local type.
        QCOMPARE(templates.NameBox()->text(), QStringLiteral("New data template"));
        QCOMPARE(templates.DataTypeGroup()->checkedId(), int(datatype::Local));
        AddEntry(templates, QStringLiteral("Flow rate"));

        // Same display name, same identifier, or no identifier at all.
        for (const QString& name : {QStringLiteral(" Flow rate "), QStringLiteral("Flow-rate"), QStringLiteral("42")}) {
            templates.NameBox()->setText(name);
            QVERIFY2(!templates.AddButton()->isEnabled(), qPrintable(name));
        }

        templates.List()->setCurrentRow(0);
        // An added entry's name can't be edited, only removed.
        QVERIFY(!templates.NameBox()->isEnabled());
        QCOMPARE(templates.NameBox()->text(), QStringLiteral("Flow rate"));
        frame.host.QueueAnswer(MessageAnswer::No);
        templates.RemoveButton()->click();
        // Answering No keeps it: the entry plus the placeholder row make 2.
        QCOMPARE(templates.List()->count(), 2);
        QCOMPARE(frame.host.messages.back(),
                 std::string("Are you sure you want to remove the selected data template?"));
        templates.List()->setCurrentRow(0);
        frame.host.QueueAnswer(MessageAnswer::Yes);
        templates.RemoveButton()->click();
        QCOMPARE(templates.List()->count(), 1);

        TClassWizardListPage& models = wizard.ModelPage();
        AddEntry(models, QStringLiteral("Fill"));
        models.NameBox()->setText(QStringLiteral(" Fill"));
        // The model page refuses a name that matches an added one once trimmed, just as the
        // template page does.
        QVERIFY(!models.AddButton()->isEnabled());
        QVERIFY(frame.host.unexpected.empty());
    }

    void finishCreatesTheClassWithItsTemplatesAndModels() {
        StructureFrame frame;
        TfrmClassWizardDlg wizard(frame.Manager(), nullptr);
        wizard.NameBox()->setText(QStringLiteral("  Reservoirs "));
        wizard.DescriptionBox()->setPlainText(QStringLiteral("Stores water"));
        QVERIFY(wizard.Next());
        // The second Next reaches the template page, since the first only leaves the name page.
        QVERIFY(wizard.Next());
        AddEntry(wizard.TemplatePage(), QStringLiteral("Flow (m3/s)"), datatype::Input);
        AddEntry(wizard.TemplatePage(), QStringLiteral("Storage"));
        QVERIFY(wizard.Next());
        AddEntry(wizard.ModelPage(), QStringLiteral("Release"));
        // Finish is enabled only on the last page.
        QVERIFY(!wizard.FinishButton()->isEnabled());
        QVERIFY(wizard.Next());
        QVERIFY(wizard.FinishButton()->isEnabled());

        TOMEClass* created = wizard.Finish();
        QVERIFY(created != nullptr && created->InMainList);
        // The class name is trimmed, and each template's Name is MakeIdentifier of its display
        // name: "Flow (m3/s)" gives Flow__m3_s_.
        QCOMPARE(created->Name, std::string("Reservoirs"));
        QCOMPARE(created->Description, std::string("Stores water"));
        QCOMPARE(created->DataTemplates.Count(), 2);
        const TOMEDataTemp* flow = created->DataTemplates.ItemAt(0);
        QCOMPARE(flow->Name, std::string("Flow__m3_s_"));
        QCOMPARE(flow->DisplayName, std::string("Flow (m3/s)"));
        QCOMPARE(flow->DataType, datatype::Input);
        QCOMPARE(flow->Description, std::string("Created by the Class Wizard"));
        // Storage was added without a type, so it keeps the default Local.
        QCOMPARE(created->DataTemplates.ItemAt(1)->DataType, datatype::Local);
        QCOMPARE(created->Models.Count(), 1);
        QCOMPARE(created->Models.ItemAt(0)->Name, std::string("Release"));
        QVERIFY(created->Models.ItemAt(0)->InMainList);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }

    void cancellingCreatesNothing() {
        StructureFrame frame;
        const int classes = frame.Project().Classes.Count();
        const int templates = frame.Project().DataTemps.Count();
        {
            TfrmClassWizardDlg wizard(frame.Manager(), nullptr);
            QVERIFY(wizard.Next());
            QVERIFY(wizard.Next());
            AddEntry(wizard.TemplatePage(), QStringLiteral("Level"));
            wizard.reject();
        }
        QCOMPARE(frame.Project().Classes.Count(), classes);
        QCOMPARE(frame.Project().DataTemps.Count(), templates);
    }
};

namespace {
// This static object registers the test class with the frame test runner when the program starts.
const RegisterFrameTest<ClassWizardTest> registerClassWizardTest;
}  // namespace

}  // namespace dorirav::testing

#include "class_wizard_test.moc"
