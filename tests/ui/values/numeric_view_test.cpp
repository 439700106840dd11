// The numeric view and its dialogs in a window: opening on every precision,
// scalar, matrix and temporal; typing into a cell; the commands; the
// precision refusal; import and export; the desktop record; the Resize
// matrix and scalar values dialogs.
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/frame/desktop_stream.h"
#include "ui/frame/view_entry_points.h"
#include "ui/values/numeric_table_model.h"
#include "ui/values/numeric_view.h"
#include "ui/values/value_dialogs.h"
#include "value_window.h"

namespace dorirav::testing {

namespace {

// The default title "Field" matches the title prefix that the tests check. If the window opened is
// not a TfrmNumericView, qobject_cast gives null.
TfrmNumericView* OpenNumeric(ValueWindow& fixture, TOMEValue& value, const QString& title = QStringLiteral("Field")) {
    return qobject_cast<TfrmNumericView*>(OpenNumericView(fixture.window, value, title));
}

// Model indices are 0-based rows and columns, while value elements are 1-based column and row:
// Cell(view, 0, 1) shows element (2,1).
QString Cell(TfrmNumericView& view, int row, int column) {
    return view.Model()->index(row, column).data().toString();
}

}  // namespace

// Opens the numeric view and its dialogs on values from a ValueWindow fixture and drives them
// through actions, the grid and the cell editor.
class NumericViewTest : public QObject {
    Q_OBJECT

private slots:
    // The four precisions and three kinds give twelve rows. The expected texts match elements
    // holding ten times the row plus the column: a 3-wide, 2-high matrix ends in "23", and a
    // 4-wide temporal row ends in "14". A temporal value is shown as one row of 4 columns, not
    // turned on its side.
    void opensOnEveryPrecisionAndKind_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("lastCell");
        for (const auto& [precision, name] : {std::pair{VP_BYTE, "byte"}, std::pair{VP_INTEGER, "integer"},
                                              std::pair{VP_SINGLE, "single"}, std::pair{VP_DOUBLE, "double"}}) {
            QTest::addRow("%s scalar", name) << int(precision) << "scalar" << 1 << 1 << "7";
            QTest::addRow("%s matrix", name) << int(precision) << "matrix" << 2 << 3 << "23";
            QTest::addRow("%s temporal", name) << int(precision) << "temporal" << 1 << 4 << "14";
        }
    }
    // Every kind uses data slot 0 of the fixture. Transpose is enabled only for the matrix kind,
    // and the temporal command only for the temporal kind. Opening the same value again must
    // return the view that is already open.
    void opensOnEveryPrecisionAndKind() {
        QFETCH(int, precision);
        QFETCH(QString, kind);
        ValueWindow fixture;
        TOMEValue* value = nullptr;
        if (kind == QLatin1String("scalar")) {
            value = &fixture.Data(0);
            value->SetPrecision(static_cast<ValuePrecType>(precision), true);
            value->SetScalar(7);
        } else if (kind == QLatin1String("matrix")) {
            value = &fixture.Matrix(0, static_cast<ValuePrecType>(precision), 3, 2);
        } else {
            value = &fixture.Matrix(0, static_cast<ValuePrecType>(precision), 4, 1);
            value->MakeTemporal();
        }
        TfrmNumericView* view = OpenNumeric(fixture, *value);
        QVERIFY(view != nullptr);
        QTEST(view->Model()->rowCount(), "rows");
        QTEST(view->Model()->columnCount(), "columns");
        QTEST(Cell(*view, view->Model()->rowCount() - 1, view->Model()->columnCount() - 1), "lastCell");
        QVERIFY(view->windowTitle().startsWith(QStringLiteral("Field - ")));
        QVERIFY(view->StatusText().startsWith(QStringLiteral("Min: ")));
        QCOMPARE(view->ActnTranspose->isEnabled(), kind == QLatin1String("matrix"));
        QCOMPARE(view->ActnTemporal->isEnabled(), kind == QLatin1String("temporal"));
        // One view per value.
        QCOMPARE(OpenNumeric(fixture, *value), view);
    }

    // In a Byte cell the '.' key is refused, so typing "1.5" leaves "15". Each accepted key is
    // stored straight away. The 2-by-2 elements then hold 15, 12, 21 and 22, so the status shows
    // min 12, max 22, and the mean of 17.5 as 17.
    void typingStoresTheNumberAndRefusesBadKeys() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_BYTE, 2, 2);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        QTableView* grid = view->Grid();
        grid->setFocus();
        grid->setCurrentIndex(view->Model()->index(0, 0));
        grid->edit(grid->currentIndex());
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("1.5"));
        QCOMPARE(editor->text(), QStringLiteral("15"));
        // Stored while typing, before the edit ends.
        QCOMPARE(value.GetElement(1, 1), 15.0);
        QTest::keyClick(editor, Qt::Key_Return);
        // Enter moves on to the right.
        QCOMPARE(grid->currentIndex(), view->Model()->index(0, 1));
        QCOMPARE(Cell(*view, 0, 0), QStringLiteral("15"));
        QCOMPARE(view->StatusText(), QStringLiteral("Min: 12, Max: 22, Avg: 17"));
    }

    // While a scalar is being typed, its one column widens: it becomes wider than before and at
    // least as wide as the full text in the editor's font. The editor itself grows to match.
    void aScalarCellGrowsWithItsText() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Data(0);
        value.SetPrecision(VP_DOUBLE, true);
        value.SetScalar(7);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        QTableView* grid = view->Grid();
        grid->setCurrentIndex(view->Model()->index(0, 0));
        grid->edit(grid->currentIndex());
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        const int startWidth = grid->columnWidth(0);
        editor->selectAll();
        const QString longNumber = QStringLiteral("-1234567.89012345");
        QTest::keyClicks(editor, longNumber);
        QCOMPARE(editor->text(), longNumber);
        const int needed = editor->fontMetrics().horizontalAdvance(longNumber);
        QVERIFY(grid->columnWidth(0) > startWidth);
        QVERIFY(grid->columnWidth(0) >= needed);
        QVERIFY(editor->width() >= needed);
    }

    // A second view is opened on slot 1 so that another subwindow can take focus. The editor is
    // held in a QPointer because ending the edit may delete it; either a deleted or a hidden
    // editor counts as ended.
    void leavingTheViewEndsTheCellEdit() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_BYTE, 2, 2);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        TfrmNumericView* other = OpenNumeric(fixture, fixture.Matrix(1, VP_BYTE, 2, 2), QStringLiteral("Other"));
        view->mdiArea()->setActiveSubWindow(view);
        QTableView* grid = view->Grid();
        grid->setCurrentIndex(view->Model()->index(0, 0));
        grid->edit(grid->currentIndex());
        QPointer<QLineEdit> editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr && editor->isVisible());
        view->mdiArea()->setActiveSubWindow(other);
        QVERIFY(editor.isNull() || !editor->isVisible());
    }

    // The text is kept when the cell is at least 4 pixels wider than it needs. At 3 pixels wider
    // it becomes a run of 26 '#', which is not one per character of the 21-character number.
    void aNumberTooWideForItsCellShowsHashSigns() {
        const QFontMetrics metrics(QApplication::font());
        const QString number = QStringLiteral("1.23456789012345E-200");
        const int width = metrics.horizontalAdvance(number);
        QCOMPARE(FittedCellText(number, metrics, width + 4), number);
        QCOMPARE(FittedCellText(number, metrics, width + 3), QString(26, QLatin1Char('#')));
    }

    // A tiny double makes the fitted width differ from the default of 64. Toggling column 0 fits
    // it. The corner (-1) looks at column 0: since it is fitted, every column goes back to 64, and
    // a second corner toggle fits them all.
    void columnWidthsToggleBetweenDefaultAndFit() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_DOUBLE, 2, 1);
        value.SetElement(1, 1, 1.23456789012345e-200);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        view->ToggleColumnWidth(0);
        QCOMPARE(view->Grid()->columnWidth(0), view->FitColumnWidth());
        // The corner decides by the first column: all go back, then all fit.
        view->ToggleColumnWidth(-1);
        QCOMPARE(view->Grid()->columnWidth(1), 64);
        view->ToggleColumnWidth(-1);
        QCOMPARE(view->Grid()->columnWidth(0), view->FitColumnWidth());
        QCOMPARE(view->Grid()->columnWidth(1), view->FitColumnWidth());
    }

    // The current cell is in column index 1, so the new column goes in at element column 2 and is
    // filled with zero. Deleting a row leaves one row, which disables Delete row and enables the
    // temporal command. Transposing the 4-by-1 value gives 1 by 4, which disables Delete column.
    // The Scalar and Matrix commands switch the display, and the toolbar command relabels itself.
    void commandsChangeTheValueAndTheirStates() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_INTEGER, 3, 2);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        view->Grid()->setCurrentIndex(view->Model()->index(0, 1));
        view->ActnInsertColumn->trigger();
        QCOMPARE(value.Width(), 4);
        QCOMPARE(value.GetElement(2, 1), 0.0);
        QCOMPARE(view->Model()->columnCount(), 4);
        view->ActnDeleteRow->trigger();
        QCOMPARE(value.Height(), 1);
        QVERIFY(!view->ActnDeleteRow->isEnabled());
        QVERIFY(view->ActnTemporal->isEnabled());
        view->ActnTranspose->trigger();
        QCOMPARE(value.Width(), 1);
        QCOMPARE(value.Height(), 4);
        QVERIFY(!view->ActnDeleteColumn->isEnabled());
        view->ActnScalar->trigger();
        QVERIFY(view->ShowsScalar());
        QVERIFY(!view->ActnInsertRow->isEnabled());
        QVERIFY(view->ActnScalar->isChecked());
        view->ActnMatrix->trigger();
        QVERIFY(!view->ShowsScalar());
        view->ActnToolbar->trigger();
        QVERIFY(view->Toolbar()->isHidden());
        QCOMPARE(view->ActnToolbar->text(), QStringLiteral("Show toolbar"));
    }

    // Element (2,1) holds 300, which is beyond Byte's 0 .. 255, so switching to Byte is refused.
    // The value stays Double, the Double action stays checked, and the host gets a message naming
    // the value's location. Integer can hold 300, so that switch succeeds and the cell still shows
    // 300.
    void aPrecisionThatCannotHoldTheElementsIsRefused() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_DOUBLE, 2, 1);
        value.SetElement(2, 1, 300);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        view->ActnByte->trigger();
        QCOMPARE(value.Precision(), VP_DOUBLE);
        QVERIFY(view->ActnDouble->isChecked());
        QCOMPARE(fixture.host.messages.back(),
                 value.LocationText() + " contains values that are beyond the range of Byte");
        view->ActnInteger->trigger();
        QCOMPARE(value.Precision(), VP_INTEGER);
        QCOMPARE(Cell(*view, 0, 1), QStringLiteral("300"));
    }

    // The current cell is at element column 1, row 2. The paste "1\t999" fails as a whole: element
    // (2,2) keeps 22 even though 1 alone would fit in Byte. A valid paste fills (1,2) and (2,2).
    // Text in the value text form replaces the value entirely, here with a 1-wide, 2-high Double
    // matrix.
    void pasteIsCheckedAgainstThePrecision() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_BYTE, 2, 2);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        view->Grid()->setCurrentIndex(view->Model()->index(1, 0));
        QVERIFY(!view->PasteText(QStringLiteral("1\t999\n")));
        QCOMPARE(value.GetElement(2, 2), 22.0);
        QVERIFY(fixture.host.messages.back().find("999 is beyond the range of Byte") != std::string::npos);
        QVERIFY(view->PasteText(QStringLiteral("5\t6\n")));
        QCOMPARE(value.GetElement(1, 2), 5.0);
        QCOMPARE(value.GetElement(2, 2), 6.0);
        // A whole value in the value text form replaces the value.
        QVERIFY(view->PasteText(QStringLiteral("DOUBLE MATRIX 0 1 2 1.5 2.5")));
        QCOMPARE(value.Width(), 1);
        QCOMPARE(view->Model()->rowCount(), 2);
    }

    // A missing file and a file that is not a value file each leave a message naming the path.
    // Exporting, changing element (1,1) to 99 and importing again brings back 11, and the view
    // shows it without being reopened.
    void importAndExportReportWhatCannotBeDone() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_DOUBLE, 2, 1);
        TfrmNumericView* view = OpenNumeric(fixture, value);
        const QString missing = QDir(fixture.folder.path()).filePath(QStringLiteral("missing.val"));
        QVERIFY(!view->ImportFrom(missing));
        QCOMPARE(fixture.host.messages.back(), missing.toStdString() + " is not available");
        const QString notValue = QDir(fixture.folder.path()).filePath(QStringLiteral("text.val"));
        QFile file(notValue);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        file.close();
        QVERIFY(!view->ImportFrom(notValue));
        QCOMPARE(fixture.host.messages.back(), notValue.toStdString() + " is not a valid VOZE data file");
        const QString exported = QDir(fixture.folder.path()).filePath(QStringLiteral("out.val"));
        QVERIFY(view->ExportTo(exported));
        value.SetElement(1, 1, 99);
        QVERIFY(view->ImportFrom(exported));
        QCOMPARE(value.GetElement(1, 1), 11.0);
        QCOMPARE(Cell(*view, 0, 0), QStringLiteral("11"));
    }

    // The record starts with the view kind, which is read here as the window's loader would,
    // before LoadFromDesktop reads the rest. The checks show that the rest is read to the very end
    // and that it restores the same value object, the title prefix, the hidden toolbar and the
    // value's 3 rows.
    void desktopRecordBringsTheViewBack() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(1, VP_SINGLE, 2, 3);
        TfrmNumericView* view = OpenNumeric(fixture, value, QStringLiteral("Slope in Field"));
        view->ActnToolbar->trigger();
        DesktopWriter writer;
        view->SaveToDesktop(writer);
        fixture.window.CloseAllViews();
        QCoreApplication::processEvents();

        DesktopReader reader(writer.Bytes());
        QCOMPARE(reader.ReadInt32(), view_kind::Numeric);
        TfrmNumericView restored(fixture.window);
        restored.LoadFromDesktop(reader);
        QCOMPARE(reader.Remaining(), std::size_t{0});
        QCOMPARE(restored.Value(), &value);
        QCOMPARE(restored.TitlePrefix(), QStringLiteral("Slope in Field"));
        QVERIFY(restored.Toolbar()->isHidden());
        QCOMPARE(restored.Model()->rowCount(), 3);
    }

    // The record is built by hand in the order that SaveToDesktop's reader expects: kind,
    // placement, title, a value number (9999) that names no value, and toolbar state. Loading
    // leaves the view with no value and schedules its deletion, which only takes effect once
    // deferred deletes are delivered.
    void aRecordNamingNoValueClosesTheView() {
        ValueWindow fixture;
        DesktopWriter writer;
        writer.WriteInt32(view_kind::Numeric);
        WritePlacement(writer, ViewPlacement{});
        writer.WriteString("Gone");
        writer.WriteInt32(9999);
        writer.WriteToolbarState({});
        DesktopReader reader(writer.Bytes());
        reader.ReadInt32();
        auto* view = new TfrmNumericView(fixture.window);
        QPointer<TfrmNumericView> watch(view);
        view->LoadFromDesktop(reader);
        QVERIFY(view->Value() == nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watch.isNull());
    }

    // A double and a toolbar state read back exactly as written. Reading past the last byte throws
    // EDesktopFormat rather than returning a value.
    void desktopStreamCarriesDoublesAndToolbars() {
        DesktopWriter writer;
        writer.WriteDouble(0.125);
        writer.WriteDouble(-9999);
        writer.WriteToolbarState({Qt::LeftToolBarArea, 3, false});
        DesktopReader reader(writer.Bytes());
        QCOMPARE(reader.ReadDouble(), 0.125);
        QCOMPARE(reader.ReadDouble(), -9999.0);
        QCOMPARE(reader.ReadToolbarState(), (DesktopToolbarState{Qt::LeftToolBarArea, 3, false}));
        QVERIFY_THROWS_EXCEPTION(EDesktopFormat, reader.ReadDouble());
    }

    // The view follows changes made to the value from outside it. Deleting the fixture object that
    // owns the value closes the view, and the QPointer sees this once deferred deletes are
    // delivered.
    void theValueGoingAwayClosesTheView() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_DOUBLE, 2, 2);
        QPointer<TfrmNumericView> view = OpenNumeric(fixture, value);
        value.SetElement(1, 1, 42);
        QCOMPARE(Cell(*view, 0, 0), QStringLiteral("42"));
        fixture.Manager().DeleteObject(fixture.object);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
    }

    // Each row makes one box invalid, and the message names that box. A width of 0 and a negative
    // height are refused, and so is a default of 256 for a Byte value.
    void resizeDialogChecksEveryBox_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("message");
        QTest::newRow("width not a number") << "x" << "2" << "0" << "Error in \"Width\" value";
        QTest::newRow("width zero") << "0" << "2" << "0" << "Error in \"Width\" value";
        QTest::newRow("height negative") << "2" << "-3" << "0" << "Error in \"Height\" value";
        QTest::newRow("default not a number") << "2" << "2" << "a" << "Error in \"Default\" value";
        QTest::newRow("default beyond byte") << "2" << "2" << "256" << "Error in \"Default\" value";
    }
    // Apply must fail with the expected message and must leave the value at 2 by 2.
    void resizeDialogChecksEveryBox() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, defaultValue);
        QFETCH(QString, message);
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_BYTE, 2, 2);
        TfrmResizeMatrixDlg dialog(fixture.host);
        dialog.Prepare(value);
        dialog.WidthEdit->setText(width);
        dialog.HeightEdit->setText(height);
        dialog.DefaultEdit->setText(defaultValue);
        QVERIFY(!dialog.Apply());
        QCOMPARE(QString::fromStdString(fixture.host.messages.back()), message);
        QCOMPARE(value.Width(), 2);
        QCOMPARE(value.Height(), 2);
    }

    // Prepare fills the boxes from the value, so Width starts at "2". Accepting the dialog applies
    // the resize: the old element (2,2) keeps 22, and the new cells, such as (3,3) and (1,3), get
    // the default 7.
    void resizeDialogFillsTheNewCells() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_BYTE, 2, 2);
        TfrmResizeMatrixDlg dialog(fixture.host);
        dialog.Prepare(value);
        QCOMPARE(dialog.WidthEdit->text(), QStringLiteral("2"));
        dialog.WidthEdit->setText(QStringLiteral("3"));
        dialog.HeightEdit->setText(QStringLiteral("3"));
        dialog.DefaultEdit->setText(QStringLiteral("7"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(value.GetElement(2, 2), 22.0);
        QCOMPARE(value.GetElement(3, 3), 7.0);
        QCOMPARE(value.GetElement(1, 3), 7.0);
    }

    // Each row gives the text typed for a scalar of one precision and whether the dialog accepts
    // it. Integer refuses -32768 and anything beyond 16 bits, and it refuses fractions. Double
    // accepts any finite number, and an empty box is refused.
    void scalarDialogChecksEachPrecision_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("byte in range") << int(VP_BYTE) << "255" << true;
        QTest::newRow("byte beyond") << int(VP_BYTE) << "256" << false;
        QTest::newRow("byte negative") << int(VP_BYTE) << "-1" << false;
        QTest::newRow("integer lowest") << int(VP_INTEGER) << "-32767" << true;
        QTest::newRow("integer stored as 0") << int(VP_INTEGER) << "-32768" << false;
        QTest::newRow("integer beyond 16 bits") << int(VP_INTEGER) << "40000" << false;
        QTest::newRow("integer fraction") << int(VP_INTEGER) << "2.5" << false;
        QTest::newRow("single beyond") << int(VP_SINGLE) << "1e39" << false;
        QTest::newRow("double anything finite") << int(VP_DOUBLE) << "1e300" << true;
        QTest::newRow("empty") << int(VP_DOUBLE) << "" << false;
    }
    // Slot 1 holds the scalar 1 at the precision under test, and row 1 of the dialog edits it. On
    // refusal the scalar keeps 1 and the message starts with the data's name; on acceptance the
    // host gets no message at all.
    void scalarDialogChecksEachPrecision() {
        QFETCH(int, precision);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ValueWindow fixture;
        fixture.Data(1).SetPrecision(static_cast<ValuePrecType>(precision), true);
        fixture.Data(1).SetScalar(1);
        fixture.Matrix(2, VP_DOUBLE, 2, 2);  // not a scalar: no row
        TfrmEditScalarsDlg dialog(fixture.host);
        dialog.Prepare(*fixture.object);
        QCOMPARE(dialog.RowCount(), 3);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit scalar values for - Field"));
        dialog.Edit(1)->setText(text);
        QCOMPARE(dialog.Apply(), accepted);
        if (accepted) {
            QCOMPARE(fixture.Data(1).GetScalar(), text.toDouble());
        } else {
            QCOMPARE(fixture.Data(1).GetScalar(), 1.0);
            QVERIFY(fixture.host.messages.back().starts_with("Slope has "));
        }
        QCOMPARE(fixture.host.messages.empty(), accepted);
    }
};

// A static RegisterFrameTest object for this class, constructed before main runs, just as for the
// editing tests.
static RegisterFrameTest<NumericViewTest> registerNumericViewTest;

}  // namespace dorirav::testing

#include "numeric_view_test.moc"
