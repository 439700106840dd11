// The Configure Colour Scheme dialog: classes from the legend, adding up to
// 200 and deleting after the question, refused ramp edits, saving with the
// overwrite question, deleting and marking the default, and a raster view
// taking the dialog's legend.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "frame_test_registry.h"
#include "project/settings.h"
#include "ui/frame/view_entry_points.h"
#include "ui/values/colour_scheme_dialog.h"
#include "ui/values/raster_view.h"
#include "value_window.h"

namespace dorirav::testing {

namespace {

// The dialog is declared last, so settings and host are built before it is constructed from them.
// OpenNewFile runs in the body, after the dialog exists, and gives the scheme calls below a file
// to write into.
struct DialogFixture {
    DialogFixture() : dialog(settings, host) { settings.OpenNewFile(); }
    TSettings settings;
    ScriptedHost host;
    TfrmConfigureColourSchemeDlg dialog;
};

// A 3 by 1 byte matrix holding 1, 2 and 3 goes through AutoConfigure. The tests below expect the
// resulting legend to give three discrete classes, the last shown as "3.00".
RasterLegend ThreeClasses() {
    RasterLegend legend;
    TOMEValue value(3, VP_BYTE, VF_MATRIX, 1);
    for (int x = 1; x <= 3; ++x) value.SetElement(x, 1, x);
    legend.AutoConfigure(value);
    return legend;
}

}  // namespace

class ColourSchemeDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Three classes fill three grid rows, row 2 column 0 shows the third value with two decimals,
    // and a legend of classes selects the discrete radio button.
    void classesComeFromTheLegend() {
        DialogFixture fixture;
        fixture.dialog.Prepare(ThreeClasses(), QString());
        QCOMPARE(fixture.dialog.Grid->rowCount(), 3);
        QCOMPARE(fixture.dialog.Grid->item(2, 0)->text(), QStringLiteral("3.00"));
        QVERIFY(fixture.dialog.DiscreteType->isChecked());
        // A legend without classes offers one blue class.
        DialogFixture empty;
        empty.dialog.Prepare(RasterLegend(), QString());
        QCOMPARE(empty.dialog.Classes().classes.size(), std::size_t{1});
        QCOMPARE(empty.dialog.Classes().classes.front().colour, colour::Blue);
    }

    // With row 0 (value 1) current, the added class lands at index 1 with value 2.0 and colour
    // blue. Adding then stops at 200: the Add button turns off, and a further AddClass leaves the
    // count at 200.
    void classesAreAddedUpTo200AndDeletedAfterAsking() {
        DialogFixture fixture;
        fixture.dialog.Prepare(ThreeClasses(), QString());
        fixture.dialog.Grid->setCurrentCell(0, 0);
        fixture.dialog.AddClass();
        QCOMPARE(fixture.dialog.Classes().classes.at(1).value, 2.0);
        QCOMPARE(fixture.dialog.Classes().classes.at(1).colour, colour::Blue);
        while (fixture.dialog.Classes().classes.size() < 200) fixture.dialog.AddClass();
        QVERIFY(!fixture.dialog.AddButton->isEnabled());
        fixture.dialog.AddClass();
        QCOMPARE(fixture.dialog.Classes().classes.size(), std::size_t{200});
        // Each DeleteClass asks the host once. The queued No makes it return false and keep all
        // 200 classes, and the Yes removes one. AllAnswersUsed confirms that both answers were
        // taken.
        fixture.host.QueueAnswer(MessageAnswer::No);
        QVERIFY(!fixture.dialog.DeleteClass());
        fixture.host.QueueAnswer(MessageAnswer::Yes);
        QVERIFY(fixture.dialog.DeleteClass());
        QCOMPARE(fixture.dialog.Classes().classes.size(), std::size_t{199});
        QVERIFY(fixture.host.AllAnswersUsed());
    }

    // Row 0 edits the ramp maximum, row 1 the minimum and row 2 the undefined value, against a
    // ramp from 0 to 10. A maximum of -1 or a minimum of 11 would cross the other end and is
    // refused. The undefined value takes any number but not the text "low".
    void rampEditsKeepMinimumBelowMaximum_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("max above min") << 0 << "50" << true;
        QTest::newRow("max below min") << 0 << "-1" << false;
        QTest::newRow("min above max") << 1 << "11" << false;
        QTest::newRow("min below max") << 1 << "-4.5" << true;
        QTest::newRow("undefined anything") << 2 << "-9999" << true;
        QTest::newRow("not a number") << 2 << "low" << false;
    }
    void rampEditsKeepMinimumBelowMaximum() {
        QFETCH(int, row);
        QFETCH(QString, text);
        DialogFixture fixture;
        RasterLegend legend;
        legend.mode = LegendMode::Continuous;
        legend.minNumber = 0;
        legend.maxNumber = 10;
        fixture.dialog.Prepare(legend, QString());
        QTEST(fixture.dialog.EditCell(row, 0, text), "accepted");
        // Checked after every edit, refused or not, so a refused edit must still leave the ends in
        // order.
        QVERIFY(fixture.dialog.Ramp().minNumber <= fixture.dialog.Ramp().maxNumber);
    }

    void savingAsksBeforeOverwriting() {
        DialogFixture fixture;
        fixture.dialog.Prepare(ThreeClasses(), QString());
        // A new name is accepted without a question. After saving, the section holds nine keys,
        // three for each class of the legend, and the saved name becomes the selection.
        QVERIFY(fixture.dialog.AcceptName(QStringLiteral("Soils")));
        fixture.dialog.SaveSchemeAs(QStringLiteral("Soils"));
        QCOMPARE(fixture.dialog.SelectedScheme(), QStringLiteral("Soils"));
        QCOMPARE(fixture.settings.File()->Keys("Soils Discrete Colour Scheme").size(), std::size_t{9});
        // Empty and bracketed names are refused outright. An existing name asks the host the
        // overwrite question, and the answer decides whether the name is accepted.
        QVERIFY(!fixture.dialog.AcceptName(QString()));
        QVERIFY(!fixture.dialog.AcceptName(QStringLiteral("[x]")));
        fixture.host.QueueAnswer(MessageAnswer::No);
        QVERIFY(!fixture.dialog.AcceptName(QStringLiteral("Soils")));
        QCOMPARE(fixture.host.messages.back(),
                 std::string("The \"Soils\" colour scheme already exists.  Do you wish to overwrite it?"));
        fixture.host.QueueAnswer(MessageAnswer::Yes);
        QVERIFY(fixture.dialog.AcceptName(QStringLiteral("Soils")));
    }

    // ToggleDefault marks the selected scheme as the discrete default. Deleting it after a Yes
    // empties the list and clears the default, and toggling with nothing selected leaves the box
    // unchecked.
    void defaultFollowsTheSelectionAndDeleteForgetsIt() {
        DialogFixture fixture;
        fixture.dialog.Prepare(ThreeClasses(), QString());
        fixture.dialog.SaveSchemeAs(QStringLiteral("Soils"));
        fixture.dialog.ToggleDefault();
        QVERIFY(fixture.dialog.DefaultBox->isChecked());
        QCOMPARE(DefaultScheme(fixture.settings, LegendMode::Discrete), QStringLiteral("Soils"));
        fixture.host.QueueAnswer(MessageAnswer::Yes);
        fixture.dialog.DeleteSelectedScheme();
        QCOMPARE(fixture.host.messages.back(),
                 std::string("Are you sure you want to delete the Soils Discrete Colour Scheme?"));
        QCOMPARE(fixture.dialog.SchemeList->count(), 0);
        QVERIFY(DefaultScheme(fixture.settings, LegendMode::Discrete).isEmpty());
        fixture.dialog.ToggleDefault();
        QVERIFY(!fixture.dialog.DefaultBox->isChecked());
    }

    // The dialog starts from the open view's legend and scheme name. In continuous mode class 0
    // sets the ramp's maximum colour, so black shows up as maxColour after ApplySchemeDialog. The
    // mode, the new name and an entry in the view's scheme list come across with it.
    void aRasterViewTakesTheDialogsLegend() {
        ValueWindow window;
        auto* view = qobject_cast<TfrmRasterView*>(
            OpenRasterView(window.window, window.Matrix(0, VP_BYTE, 3, 1), QStringLiteral("Height")));
        TfrmConfigureColourSchemeDlg dialog(window.Manager().GetSettings(), window.host);
        dialog.Prepare(view->Legend(), view->SchemeName());
        dialog.SetMode(LegendMode::Continuous);
        dialog.SetClassColour(0, colour::Black);
        dialog.SaveSchemeAs(QStringLiteral("Dark top"));
        view->ApplySchemeDialog(dialog);
        QCOMPARE(view->Legend().mode, LegendMode::Continuous);
        QCOMPARE(view->Legend().maxColour, colour::Black);
        QCOMPARE(view->SchemeName(), QStringLiteral("Dark top"));
        QVERIFY(view->SchemeList()->findText(QStringLiteral("Dark top")) >= 0);
    }
};

// Static object built at program start, with the test class as RegisterFrameTest's template
// argument.
static RegisterFrameTest<ColourSchemeDialogTest> registerColourSchemeDialogTest;

}  // namespace dorirav::testing

#include "colour_scheme_dialog_test.moc"
