// The raster view in a window: opening on every precision, zooming to about
// 150 pixels, painting through the legend's buttons, switching to the
// numeric view and back, the saved picture, drops, and the desktop record
// with its damaged forms.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/frame/desktop_stream.h"
#include "ui/frame/view_entry_points.h"
#include "ui/structure/value_drag.h"
#include "project/settings.h"
#include "ui/values/colour_schemes.h"
#include "ui/values/numeric_view.h"
#include "ui/values/raster_legend_box.h"
#include "ui/values/raster_view.h"
#include "value_window.h"

namespace dorirav::testing {

namespace {

// Opens a raster view titled "Height in Field"; qobject_cast gives nullptr when no view opens or
// the view opened is not a raster view.
TfrmRasterView* OpenRaster(ValueWindow& fixture, TOMEValue& value) {
    return qobject_cast<TfrmRasterView*>(OpenRasterView(fixture.window, value, QStringLiteral("Height in Field")));
}

// A desktop record of a raster view whose class and palette counts are
// given; the rest is sound.
std::string RasterRecord(std::int32_t classes, std::int32_t colours) {
    // The record runs: placement, two int32s, a bool, the class count with its classes, a bool,
    // three int32s, three doubles, three strings, the colour count with its colours, two strings,
    // a bool and four toolbar states.
    DesktopWriter writer;
    WritePlacement(writer, ViewPlacement{});
    writer.WriteInt32(0);
    writer.WriteInt32(4);
    writer.WriteBool(false);
    writer.WriteInt32(classes);
    // Counts are written as given, even negative, but at most 300 entries follow, so the two
    // billion class row yields a short record and a negative count none, and the reader must
    // refuse the count itself.
    for (int index = 0; index < std::min(classes, 300); ++index) {
        writer.WriteDouble(index);
        writer.WriteString("");
    }
    writer.WriteBool(true);
    for (int index = 0; index < 3; ++index) writer.WriteInt32(0);
    for (int index = 0; index < 3; ++index) writer.WriteDouble(index);
    for (int index = 0; index < 3; ++index) writer.WriteString("");
    writer.WriteInt32(colours);
    // The colour entries are capped at 300 in the same way, so a count of 201 is followed by 201
    // entries.
    for (int index = 0; index < std::min(colours, 300); ++index) writer.WriteInt32(index);
    writer.WriteString("");
    writer.WriteString("Title");
    writer.WriteBool(true);
    for (int index = 0; index < 4; ++index) writer.WriteToolbarState({});
    return writer.Bytes();
}

}  // namespace

class RasterViewTest : public QObject {
    Q_OBJECT

private slots:
    // Each precision is opened once on a 10 by 3 matrix and once on a temporal 10 by 1 one.
    void opensOnEveryPrecision_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("temporal");
        for (const auto& [precision, name] : {std::pair{VP_BYTE, "byte"}, std::pair{VP_INTEGER, "integer"},
                                              std::pair{VP_SINGLE, "single"}, std::pair{VP_DOUBLE, "double"}}) {
            QTest::addRow("%s", name) << int(precision) << false;
            QTest::addRow("%s temporal", name) << int(precision) << true;
        }
    }
    void opensOnEveryPrecision() {
        QFETCH(int, precision);
        QFETCH(bool, temporal);
        ValueWindow fixture;
        // The expected range, 11 up to 40 for three rows or 20 for one, is the fixture matrix's
        // smallest and largest element.
        TOMEValue& value = fixture.Matrix(0, static_cast<ValuePrecType>(precision), 10, temporal ? 1 : 3);
        if (temporal) value.MakeTemporal();
        TfrmRasterView* view = OpenRaster(fixture, value);
        QVERIFY(view != nullptr);
        // 150 div 10 zoom steps from a cell size of 1.
        QCOMPARE(view->Canvas()->CellSize(), 16);
        QCOMPARE(view->Canvas()->CellImage().size(), QSize(10, temporal ? 1 : 3));
        QVERIFY(view->windowTitle().startsWith(QStringLiteral("Raster view of Height in Field - ")));
        QVERIFY(view->StatusText().startsWith(QStringLiteral("Min: 11")));
        // A new view shows the value's range in the shipped continuous
        // scheme's colours.
        QCOMPARE(view->Legend().mode, LegendMode::Continuous);
        QVERIFY(view->ActnContinuous->isChecked());
        QCOMPARE(view->Legend().minNumber, 11.0);
        QCOMPARE(view->Legend().maxNumber, temporal ? 20.0 : 40.0);
        QCOMPARE(view->SchemeName(), QStringLiteral("Elevation"));
        QCOMPARE(view->SchemeList()->currentText(), QStringLiteral("Elevation"));
        const QImage& cells = view->Canvas()->CellImage();
        // The last cell of the last row holds the maximum and the first cell the minimum, so they
        // show the legend's two end colours.
        QCOMPARE(cells.pixel(9, cells.height() - 1), ToRgb(view->Legend().maxColour));
        QCOMPARE(cells.pixel(0, 0), ToRgb(view->Legend().minColour));
        // A scalar is no raster.
        fixture.Data(1).SetScalar(3);
        QVERIFY(OpenRaster(fixture, fixture.Data(1)) == nullptr);
    }

    void zoomStaysWithinItsLimits() {
        ValueWindow fixture;
        // A width of 200 gives 150 div 200 = 0 zoom steps, so the cell size stays 1 and zooming
        // out cannot go below it.
        TfrmRasterView* view = OpenRaster(fixture, fixture.Matrix(0, VP_BYTE, 200, 2));
        QCOMPARE(view->Canvas()->CellSize(), 1);
        view->ZoomOut();
        QCOMPARE(view->Canvas()->CellSize(), 1);
        for (int step = 0; step < 25; ++step) view->ZoomIn();
        // Zooming in stops at a cell size of 20, so the canvas is 200 * 20 by 2 * 20 pixels.
        QCOMPARE(view->Canvas()->CellSize(), 20);
        QCOMPARE(view->Canvas()->size(), QSize(4000, 40));
    }

    void aNewViewTakesTheUsersDefaultScheme() {
        ValueWindow fixture;
        TSettings& settings = fixture.Manager().GetSettings();
        InstallShippedSchemes(settings);
        WriteContinuousScheme(settings, QStringLiteral("Mine"),
                              ContinuousScheme{5, 1, kUndefinedElement, colour::Red, colour::Blue, colour::Grey,
                                               QStringLiteral("Top"), QStringLiteral("Bottom"), QString()});
        SetDefaultScheme(settings, LegendMode::Continuous, QStringLiteral("Mine"));
        TfrmRasterView* view = OpenRaster(fixture, fixture.Matrix(0, VP_INTEGER, 4, 4));
        QCOMPARE(view->SchemeName(), QStringLiteral("Mine"));
        QCOMPARE(view->Legend().maxColour, int(colour::Red));
        QCOMPARE(view->Legend().maxName, QStringLiteral("Top"));
        // The colours are the scheme's; the range is the value's.
        QCOMPARE(view->Legend().maxNumber, 44.0);
        // A default that names no stored scheme falls back to the shipped one.
        SetDefaultScheme(settings, LegendMode::Continuous, QStringLiteral("Gone"));
        // A fresh matrix in slot 1 opens a second view, which takes the shipped scheme since
        // "Gone" is not stored.
        QCOMPARE(OpenRaster(fixture, fixture.Matrix(1, VP_INTEGER, 4, 4))->SchemeName(), QStringLiteral("Elevation"));
    }

    // Each arrow moves the scroll bars by one cell, 7 pixels at the zoom reached below.
    void arrowKeysScrollByOneCell_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QPoint>("step");
        QTest::newRow("down") << int(Qt::Key_Down) << QPoint(0, 7);
        QTest::newRow("right") << int(Qt::Key_Right) << QPoint(7, 0);
        QTest::newRow("up") << int(Qt::Key_Up) << QPoint(0, -7);
        QTest::newRow("left") << int(Qt::Key_Left) << QPoint(-7, 0);
    }
    void arrowKeysScrollByOneCell() {
        QFETCH(int, key);
        QFETCH(QPoint, step);
        ValueWindow fixture;
        TfrmRasterView* view = OpenRaster(fixture, fixture.Matrix(0, VP_BYTE, 400, 400));
        while (view->Canvas()->CellSize() < 7) view->ZoomIn();
        auto* scroll = view->findChild<QScrollArea*>();
        QVERIFY(scroll != nullptr);
        // Both bars start at 100, away from their ends, so a step in any direction is not cut
        // short.
        scroll->horizontalScrollBar()->setValue(100);
        scroll->verticalScrollBar()->setValue(100);
        QTest::keyClick(view->Canvas(), static_cast<Qt::Key>(key));
        QCOMPARE(QPoint(scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value()),
                 QPoint(100, 100) + step);
        // Page and Home/End keys move by what is visible.
        const QSize visible(100, 60);
        // ScrollStep is static: Page Down moves by the visible height, Home by the visible width
        // leftwards, and keys it does not handle give nullopt.
        QCOMPARE(TRasterCanvas::ScrollStep(Qt::Key_PageDown, 7, visible), QPoint(0, 60));
        QCOMPARE(TRasterCanvas::ScrollStep(Qt::Key_Home, 7, visible), QPoint(-100, 0));
        QCOMPARE(TRasterCanvas::ScrollStep(Qt::Key_A, 7, visible), std::nullopt);
    }

    // The 4 by 3 byte matrix holds 11 at (1, 1) and 34 at its last cell, so a fitted ramp spans
    // 11..34.
    void paintingGoesThroughTheLegend() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_BYTE, 4, 3);
        TfrmRasterView* view = OpenRaster(fixture, value);
        TRasterCanvas* canvas = view->Canvas();
        // Without a selection the button paints nothing.
        canvas->Press(QPoint(1, 1), MouseButton::Left);
        canvas->Release();
        QCOMPARE(value.GetElement(1, 1), 11.0);
        // Continuous mode fitted to the value makes a left selection of 1.0 paint the maximum 34,
        // while the right button paints the undefined value.
        view->SetLegendMode(LegendMode::Continuous);
        view->AutoConfigure();
        view->Legend().rampSelection = {1.0, kUndefinedSelection};
        view->RefreshColourPanels();
        QCOMPARE(view->ColourPanelText(MouseButton::Left), QStringLiteral("34.0"));
        // A drag from (2, 1) to (3, 1) paints each cell it passes over.
        canvas->Press(QPoint(2, 1), MouseButton::Left);
        canvas->Move(QPoint(3, 1));
        canvas->Release();
        QCOMPARE(value.GetElement(2, 1), 34.0);
        QCOMPARE(value.GetElement(3, 1), 34.0);
        // Image pixels count from 0, so pixel (2, 0) is cell (3, 1).
        QCOMPARE(canvas->CellImage().pixel(2, 0), ToRgb(view->Legend().maxColour));
        // -9999 does not fit a byte: the undefined value is held at 0.
        canvas->Press(QPoint(1, 2), MouseButton::Right);
        canvas->Release();
        QCOMPARE(value.GetElement(1, 2), 0.0);
        canvas->SetTool(RasterTool::BoxFill);
        canvas->Press(QPoint(1, 3), MouseButton::Left);
        canvas->Move(QPoint(4, 3));
        // The drag only shows the box until the button is let go.
        QCOMPARE(value.GetElement(2, 3), 32.0);
        canvas->Release();
        for (int x = 1; x <= 4; ++x) QCOMPARE(value.GetElement(x, 3), 34.0);
        // The hint gives the cell's 1-based position and its value with one decimal.
        QCOMPARE(canvas->CellHint(QPoint(4, 3)), QStringLiteral("X: 4, Y: 3, Value: 34.0"));
    }

    void switchingToNumericAndBackKeepsTheValue() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_SINGLE, 5, 2);
        // The QPointer turns null once the raster form is deleted, which shows that the switch
        // removed it.
        QPointer<TfrmRasterView> raster = OpenRaster(fixture, value);
        // Each form takes the other's place, maximized as it was.
        raster->showMaximized();
        raster->SwitchToNumeric();
        // The old form is removed by deferred deletion, so posted deletes are run before checking
        // that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(raster.isNull());
        auto* numeric = qobject_cast<TfrmNumericView*>(fixture.window.FindView(view_kind::Numeric, &value));
        QVERIFY(numeric != nullptr);
        QCOMPARE(numeric->TitlePrefix(), QStringLiteral("Height in Field"));
        QVERIFY(numeric->isMaximized());
        numeric->SwitchToRaster();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* back = qobject_cast<TfrmRasterView*>(fixture.window.FindViewByKind(view_kind::Raster));
        QVERIFY(back != nullptr);
        QCOMPARE(back->Value(), &value);
        // The 5 cell wide value asks for 150 div 5 = 30 zoom steps, which the cap of 20 limits, so
        // the cell size is 20.
        QCOMPARE(back->Canvas()->CellSize(), 20);
        QVERIFY(back->isMaximized());
        QVERIFY(fixture.window.FindView(view_kind::Numeric, &value) == nullptr);
    }

    void theSwitchedFormFillsTheAreaOfAMaximizedView() {
        ValueWindow fixture;
        // The main window is sized and shown so that a maximized view gets a real area, and events
        // are processed before each geometry is read.
        fixture.window.resize(900, 700);
        fixture.window.show();
        TOMEValue& value = fixture.Matrix(0, VP_SINGLE, 50, 40);
        TfrmRasterView* raster = OpenRaster(fixture, value);
        raster->showMaximized();
        QApplication::processEvents();
        const QRect filled = raster->geometry();
        raster->SwitchToNumeric();
        auto* numeric = qobject_cast<TfrmNumericView*>(fixture.window.FindView(view_kind::Numeric, &value));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The numeric form takes exactly the area the maximized raster held, and the raster
        // brought back takes it again.
        QCOMPARE(numeric->geometry(), filled);
        numeric->SwitchToRaster();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QCOMPARE(fixture.window.FindViewByKind(view_kind::Raster)->geometry(), filled);
    }

    void savedPictureHoldsRasterAndLegend() {
        ValueWindow fixture;
        TfrmRasterView* view = OpenRaster(fixture, fixture.Matrix(0, VP_BYTE, 10, 10));
        const QString fileName = QDir(fixture.folder.path()).filePath(QStringLiteral("raster.png"));
        QVERIFY(view->SavePicture(fileName));
        const QImage picture(fileName);
        // Ten cells at 16 pixels give 160, so a wider picture holds the legend beside the raster,
        // which begins at its top left corner.
        QVERIFY(picture.width() > 160);
        QCOMPARE(picture.pixel(0, 0), view->Canvas()->CellImage().pixel(0, 0));
        // Writing into a folder that does not exist fails and reports a message through the
        // fixture's host.
        QVERIFY(!view->SavePicture(QDir(fixture.folder.path()).filePath(QStringLiteral("no/such/folder.png"))));
        QVERIFY(fixture.host.messages.back().ends_with(" could not be written."));
    }

    void printsIntoAPdfFile() {
        ValueWindow fixture;
        TfrmRasterView* view = OpenRaster(fixture, fixture.Matrix(0, VP_BYTE, 10, 10));
        const QDir folder(fixture.folder.path());
        QVERIFY(view->PrintToPdf(folder.filePath(QStringLiteral("raster.pdf"))));
        QFile pdf(folder.filePath(QStringLiteral("raster.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // Any PDF file begins with "%PDF-".
        QVERIFY(bytes.startsWith("%PDF-"));
        // The picture goes in as an image.
        QVERIFY(bytes.contains("/Subtype /Image"));
        QVERIFY(!view->PrintToPdf(folder.filePath(QStringLiteral("no/such/folder.pdf"))));
        QVERIFY(fixture.host.messages.back().ends_with(" could not be written."));
    }

    void desktopRecordBringsTheViewBack() {
        ValueWindow fixture;
        TOMEValue& value = fixture.Matrix(0, VP_DOUBLE, 30, 4);
        TfrmRasterView* view = OpenRaster(fixture, value);
        view->SetLegendMode(LegendMode::Continuous);
        view->AutoConfigure();
        view->Legend().maxName = QStringLiteral("Peak");
        // The zoom toolbar is hidden before saving so that its visibility must come back from the
        // record.
        view->ZoomToolbar->hide();
        DesktopWriter writer;
        view->SaveToDesktop(writer);
        DesktopReader reader(writer.Bytes());
        // The record begins with the view kind, which is read here because LoadFromDesktop starts
        // after it.
        QCOMPARE(reader.ReadInt32(), view_kind::Raster);
        TfrmRasterView restored(fixture.window);
        QVERIFY(restored.LoadFromDesktop(reader));
        // Loading must use up the whole record, leaving no bytes behind.
        QCOMPARE(reader.Remaining(), std::size_t{0});
        restored.Ready = true;
        // Initialise, after Ready is set, binds the loaded view to the fixture's value and
        // rebuilds the canvas.
        QVERIFY(restored.Initialise());
        QCOMPARE(restored.Value(), &value);
        // A width of 30 gives 150 div 30 = 5 zoom steps from a cell size of 1, so the cell size is
        // 6.
        QCOMPARE(restored.Canvas()->CellSize(), 6);
        QCOMPARE(restored.Legend().mode, LegendMode::Continuous);
        // The legend as saved, though it was changed after its scheme was
        // chosen; the scheme's name is still shown.
        QCOMPARE(restored.Legend().maxName, QStringLiteral("Peak"));
        QCOMPARE(restored.SchemeList()->currentText(), QStringLiteral("Elevation"));
        QCOMPARE(restored.Legend().maxNumber, view->Legend().maxNumber);
        QCOMPARE(restored.Legend().classValues, view->Legend().classValues);
        QVERIFY(restored.ZoomToolbar->isHidden());
        QCOMPARE(restored.TitlePrefix(), QStringLiteral("Height in Field"));
    }

    // A record with 2 classes and 2 colours loads; 201 colours, a negative count of either kind or
    // two billion classes each make the load throw.
    void damagedRecordsAreRefused_data() {
        QTest::addColumn<int>("classes");
        QTest::addColumn<int>("colours");
        QTest::newRow("too many colours") << 2 << 201;
        QTest::newRow("negative colours") << 2 << -1;
        QTest::newRow("absurd class count") << 2000000000 << 2;
        QTest::newRow("negative class count") << -5 << 2;
    }
    void damagedRecordsAreRefused() {
        QFETCH(int, classes);
        QFETCH(int, colours);
        ValueWindow fixture;
        fixture.Matrix(0, VP_DOUBLE, 3, 3);
        TfrmRasterView view(fixture.window);
        // The sound record is loaded first, so a throw from the damaged one can only come from its
        // counts.
        DesktopReader sound(RasterRecord(2, 2));
        QVERIFY(view.LoadFromDesktop(sound));
        DesktopReader damaged(RasterRecord(classes, colours));
        QVERIFY_THROWS_EXCEPTION(EDesktopFormat, view.LoadFromDesktop(damaged));
    }

    // A dropped matrix replaces the shown value, taking its location as the title and resizing the
    // cell image to its 6 by 2 cells.
    void aDroppedMatrixBecomesTheShownValue() {
        ValueWindow fixture;
        TfrmRasterView* view = OpenRaster(fixture, fixture.Matrix(0, VP_BYTE, 4, 4));
        TOMEValue& other = fixture.Matrix(1, VP_DOUBLE, 6, 2);
        QVERIFY(view->DropValue(*MakeValueDrag(other)));
        QCOMPARE(view->Value(), &other);
        QCOMPARE(view->TitlePrefix(), QString::fromStdString(other.LocationText()));
        QCOMPARE(view->Canvas()->CellImage().size(), QSize(6, 2));
        fixture.Data(2).SetScalar(1);
        // A scalar drag and plain text are both refused, and the shown value stays the matrix
        // dropped before.
        QVERIFY(!view->DropValue(*MakeValueDrag(fixture.Data(2))));
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QVERIFY(!view->DropValue(text));
        QCOMPARE(view->Value(), &other);
    }

    // The schemes stored with the project appear in the list and load by name, each in its own
    // legend mode.
    void schemesComeWithTheProjectAndLoad() {
        ValueWindow fixture;
        TfrmRasterView* view = OpenRaster(fixture, fixture.Matrix(0, VP_BYTE, 8, 2));
        view->SetLegendMode(LegendMode::Continuous);
        QVERIFY(view->SchemeList()->findText(QStringLiteral("Elevation")) >= 0);
        QVERIFY(view->LoadScheme(QStringLiteral("Elevation")));
        QCOMPARE(view->SchemeName(), QStringLiteral("Elevation"));
        // Loading the shipped continuous scheme brings its names, so the maximum is named "High".
        QCOMPARE(view->Legend().maxName, QStringLiteral("High"));
        view->SetLegendMode(LegendMode::Discrete);
        QVERIFY(view->LoadScheme(QStringLiteral("Land use")));
        QCOMPARE(view->Legend().colorCount, 8);
        // A name with no stored scheme does not load and returns false.
        QVERIFY(!view->LoadScheme(QStringLiteral("Nothing stored")));
        view->AutoConfigureColours();
        // Fitting the colours to the value no longer follows a stored scheme, so the scheme name
        // is cleared.
        QVERIFY(view->SchemeName().isEmpty());
    }
};

// A static object registers the test class with the frame test registry when the program loads.
static RegisterFrameTest<RasterViewTest> registerRasterViewTest;

}  // namespace dorirav::testing

#include "raster_view_test.moc"
