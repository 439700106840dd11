// The raster legend and drawing tools without a window: cell colours in
// both legend modes, configuring from a value's range, the values the
// buttons paint with, flood fill, spray and ellipse cells.
#include <QtTest>
#include <memory>

#include "frame_test_registry.h"
#include "model/value.h"
#include "ui/values/raster_legend.h"
#include "ui/values/raster_tools.h"

namespace dorirav::testing {

namespace {

// Builds a width by height matrix of the given precision and sets every element to v, walking x
// from 1 to width and y from 1 to height, since elements are addressed from 1 in both directions.
std::unique_ptr<TOMEValue> Filled(int width, int height, double v, ValuePrecType precision = VP_DOUBLE) {
    auto value = std::make_unique<TOMEValue>(width, precision, VF_MATRIX, height);
    for (int x = 1; x <= width; ++x)
        for (int y = 1; y <= height; ++y) value->SetElement(x, y, v);
    return value;
}

// Makes a continuous legend spanning low to high whose colours run from black to maxColour, which
// packs red in the low byte and green in the next, so a colour halfway along is half of each part.
RasterLegend Ramp(double low, double high) {
    RasterLegend legend;
    legend.mode = LegendMode::Continuous;
    legend.minNumber = low;
    legend.maxNumber = high;
    legend.minColour = 0;               // black
    legend.maxColour = 30 | (60 << 8);  // red 30, green 60
    return legend;
}

}  // namespace

class RasterLogicTest : public QObject {
    Q_OBJECT

private slots:
    // With the ramp 0..30, 15.5 lies in band 15, and band 15 of 30 gives 15/30 of red 30 and green
    // 60, that is qRgb(15, 30, 0). Values outside the range clamp to the end bands, and -9999
    // counts as undefined and is drawn grey.
    void continuousCellColours_data() {
        QTest::addColumn<double>("element");
        QTest::addColumn<int>("band");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("minimum") << 0.0 << 0 << qRgb(0, 0, 0);
        QTest::newRow("inside band 15") << 15.5 << 15 << qRgb(15, 30, 0);
        QTest::newRow("maximum") << 30.0 << 30 << qRgb(30, 60, 0);
        QTest::newRow("above clamps") << 40.0 << 30 << qRgb(30, 60, 0);
        QTest::newRow("below clamps") << -5.0 << 0 << qRgb(0, 0, 0);
        QTest::newRow("undefined") << -9999.0 << 0 << ToRgb(colour::Grey);
    }
    void continuousCellColours() {
        QFETCH(double, element);
        const RasterLegend legend = Ramp(0, 30);
        const CellColouring colouring(legend);
        QTEST(colouring(element), "colour");
        // The band is only checked for defined elements, since -9999 takes the undefined grey
        // rather than any band's colour.
        if (element != -9999) QTEST(colouring.Band(element), "band");
    }

    // When the minimum equals the maximum the span is zero, yet every element, here 7 above the
    // range, still takes the minimum colour.
    void aFlatRampPaintsTheMinimumColour() {
        const RasterLegend legend = Ramp(5, 5);
        QCOMPARE(CellColouring(legend)(7), qRgb(0, 0, 0));
    }

    // With classes, an element equal to a class value takes that class's palette entry, here 3.0
    // to entry 4, and anything else is black. Without classes the palette is indexed by the
    // value's whole part plus one, so 3.7 gives 4 and 199 gives 200, while 200 and above or
    // negatives are black.
    void discreteCellColours_data() {
        QTest::addColumn<bool>("classes");
        QTest::addColumn<double>("element");
        QTest::addColumn<int>("paletteIndex");  // 0: black
        QTest::newRow("class value") << true << 3.0 << 4;
        QTest::newRow("no class equals") << true << 3.5 << 0;
        QTest::newRow("undefined is no class") << true << -9999.0 << 0;
        QTest::newRow("no classes: palette by value") << false << 3.7 << 4;
        QTest::newRow("no classes: 199") << false << 199.0 << 200;
        QTest::newRow("no classes: 200 is black") << false << 200.0 << 0;
        QTest::newRow("no classes: negative is black") << false << -1.0 << 0;
    }
    void discreteCellColours() {
        QFETCH(bool, classes);
        QFETCH(double, element);
        QFETCH(int, paletteIndex);
        RasterLegend legend;
        if (classes) {
            // A byte row holding 0 to 5 gives six classes, so class value 3 is the fourth and
            // takes palette entry 4.
            auto value = Filled(6, 1, 0, VP_BYTE);
            for (int x = 1; x <= 6; ++x) value->SetElement(x, 1, x - 1);
            legend.AutoConfigure(*value);
        }
        // Entry 0 is compared with black directly; the palette is read only for real entries.
        const QRgb expected = paletteIndex == 0 ? qRgb(0, 0, 0) : ToRgb(legend.palette.at(paletteIndex));
        QCOMPARE(CellColouring(legend)(element), expected);
    }

    // In discrete mode the range widens to whole numbers, so 1.2 and 3.5 become 1..4 with four
    // classes. Undefined elements are skipped, so all undefined gives 0..0 with one class, and a
    // range of 2e300 is cut to 200 classes.
    void autoConfigureCoversTheRange_data() {
        QTest::addColumn<QList<double>>("elements");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("classes");
        QTest::newRow("byte 0..5") << QList<double>{0, 1, 2, 3, 4, 5} << false << 0.0 << 5.0 << 6;
        QTest::newRow("fraction rounds up") << QList<double>{1.2, 3.5} << false << 1.0 << 4.0 << 4;
        QTest::newRow("skips undefined") << QList<double>{-9999, 2, 7} << true << 2.0 << 7.0 << 0;
        QTest::newRow("all undefined") << QList<double>{-9999, -9999} << false << 0.0 << 0.0 << 1;
        QTest::newRow("huge range cut to 200") << QList<double>{-1e300, 1e300} << false << -1e300 << 1e300 << 200;
        QTest::newRow("one value") << QList<double>{4, 4} << false << 4.0 << 4.0 << 1;
    }
    void autoConfigureCoversTheRange() {
        QFETCH(QList<double>, elements);
        QFETCH(bool, continuous);
        auto value = Filled(static_cast<int>(elements.size()), 1, 0);
        for (int x = 1; x <= elements.size(); ++x) value->SetElement(x, 1, elements[x - 1]);
        RasterLegend legend;
        legend.mode = continuous ? LegendMode::Continuous : LegendMode::Discrete;
        legend.AutoConfigure(*value);
        QTEST(legend.minNumber, "low");
        QTEST(legend.maxNumber, "high");
        // Continuous mode only fits the range and builds no classes, so the class checks stop
        // here.
        if (continuous) return;
        QTEST(legend.colorCount, "classes");
        // There is one class value per colour, the first at the minimum and, when there is more
        // than one, the last at the maximum.
        QCOMPARE(static_cast<int>(legend.classValues.size()), legend.colorCount);
        QCOMPARE(legend.classValues.front(), legend.minNumber);
        if (legend.colorCount > 1) QCOMPARE(legend.classValues.back(), legend.maxNumber);
    }

    // The left button paints min + fraction * (max - min), then holds it in the precision. For
    // byte, 0.55 gives -999.75 + 1100.055 = 100.305, truncated to 100, and 1.0 gives 1000.35,
    // clamped to 255. The undefined selection paints -9999, which a byte holds as 0.
    void paintValuesAreHeldInThePrecision_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("expected");
        QTest::newRow("byte above range") << int(VP_BYTE) << 1.0 << 255.0;
        QTest::newRow("byte below range") << int(VP_BYTE) << 0.0 << 0.0;
        QTest::newRow("byte truncates") << int(VP_BYTE) << 0.55 << 100.0;
        QTest::newRow("integer below range") << int(VP_INTEGER) << 0.0 << -32767.0;
        QTest::newRow("single rounds") << int(VP_SINGLE) << 0.5 << double(float(-999.75 + 0.5 * 2000.1));
        QTest::newRow("double unchanged") << int(VP_DOUBLE) << 0.5 << -999.75 + 0.5 * 2000.1;
        QTest::newRow("undefined") << int(VP_DOUBLE) << kUndefinedSelection << -9999.0;
        QTest::newRow("undefined held in byte") << int(VP_BYTE) << kUndefinedSelection << 0.0;
    }
    void paintValuesAreHeldInThePrecision() {
        QFETCH(int, precision);
        QFETCH(double, fraction);
        RasterLegend legend;
        legend.mode = LegendMode::Continuous;
        // The integer rows start at -40000 so that fraction 0 falls below the integer range and
        // clamps to -32767.
        legend.minNumber = precision == VP_INTEGER ? -40000 : -999.75;
        legend.maxNumber = -999.75 + 2000.1;
        // The pair is the left and right selections; the right one holds kNoSelection, so the
        // right button has no paint value.
        legend.rampSelection = {fraction, kNoSelection};
        const std::optional<double> paint = legend.PaintValue(MouseButton::Left, static_cast<ValuePrecType>(precision));
        QVERIFY(paint.has_value());
        QTEST(*paint, "expected");
        QVERIFY(!legend.PaintValue(MouseButton::Right, VP_DOUBLE));
    }

    // The matrix 0, 10, 0 gives classes from 0 to 10, and palette entry 11 belongs to class value
    // 10, so the left button paints 10 in that entry's colour. The right selection of 0 selects
    // nothing, so it has no colour.
    void discreteButtonsPaintTheirClass() {
        RasterLegend legend;
        auto value = Filled(3, 1, 0);
        value->SetElement(2, 1, 10);
        legend.AutoConfigure(*value);
        legend.classSelection = {11, 0};
        QCOMPARE(legend.PaintValue(MouseButton::Left, VP_DOUBLE), std::optional<double>(10));
        QCOMPARE(legend.ButtonColour(MouseButton::Left), std::optional<QRgb>(ToRgb(legend.palette.at(11))));
        QVERIFY(!legend.ButtonColour(MouseButton::Right));
    }

    // FloodFill returns the count of cells it changed, here all 1000 * 1000 from the centre.
    // Filling again with the value the region already holds changes nothing and returns 0.
    void floodFillCoversALargeUniformRaster() {
        auto value = Filled(1000, 1000, 3, VP_BYTE);
        QCOMPARE(FloodFill(*value, 500, 500, 7), 1000000LL);
        QCOMPARE(value->GetElement(1, 1), 7.0);
        QCOMPARE(value->GetElement(1000, 1000), 7.0);
        // Its own value changes nothing.
        QCOMPARE(FloodFill(*value, 1, 1, 7), 0LL);
    }

    // The column of 9s at x = 3 splits the 5 by 5 matrix, so a fill from (1, 1) reaches only
    // columns 1 and 2, 2 * 5 = 10 cells. A start at x = 0 lies outside the matrix and fills
    // nothing.
    void floodFillStopsAtOtherValues() {
        auto value = Filled(5, 5, 0);
        for (int y = 1; y <= 5; ++y) value->SetElement(3, y, 9);  // a wall
        QCOMPARE(FloodFill(*value, 1, 1, 4), 10LL);
        QCOMPARE(value->GetElement(2, 5), 4.0);
        QCOMPARE(value->GetElement(3, 3), 9.0);
        QCOMPARE(value->GetElement(4, 1), 0.0);
        QCOMPARE(FloodFill(*value, 0, 1, 4), 0LL);
    }

    // The picker stands in for random draws, so cells near the corner (1, 1) must be dropped when
    // they fall outside the 4 by 4 matrix. A picker that always returns 0 puts all ten cells of a
    // radius 5 spray on the centre.
    void sprayStaysInTheMatrix() {
        int draw = 0;
        const auto cycle = [&draw](int n) { return (draw++ * 7) % n; };
        const std::vector<QPoint> cells = SprayCells(1, 1, 3, 4, 4, cycle);
        QVERIFY(cells.size() <= 6);
        for (const QPoint cell : cells) QVERIFY(QRect(1, 1, 4, 4).contains(cell));
        const auto centre = [](int) { return 0; };
        QCOMPARE(SprayCells(2, 2, 5, 4, 4, centre), std::vector<QPoint>(10, QPoint(2, 2)));
    }

    // The box from (1, 1) to (9, 5) gives centre (5, 3) and half axes 4 and 2. (8, 2) lies at 3
    // and 1 from the centre, 9/16 + 1/4 = 0.8125, so inside; (8, 1) gives 9/16 + 4/4 > 1, so
    // outside.
    void ellipseCells_data() {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<bool>("inside");
        // The ellipse in the box from (1, 1) to (9, 5).
        QTest::newRow("centre") << QPoint(5, 3) << true;
        QTest::newRow("end of the long axis") << QPoint(9, 3) << true;
        QTest::newRow("end of the short axis") << QPoint(5, 1) << true;
        QTest::newRow("corner") << QPoint(1, 1) << false;
        QTest::newRow("inside near the corner") << QPoint(8, 2) << true;
        QTest::newRow("outside near the corner") << QPoint(8, 1) << false;
    }
    void ellipseCells() {
        QFETCH(QPoint, cell);
        QTEST(InsideEllipse(1, 1, 9, 5, cell.x(), cell.y()), "inside");
    }

    // The decimals grow as the span shrinks: a span of 100 gives none, 10 one, 1 two and 0.5
    // three.
    void rangeNumbersFollowTheSpan() {
        QCOMPARE(FormatRangeNumber(12.345, 0, 100), QStringLiteral("12"));
        QCOMPARE(FormatRangeNumber(12.345, 0, 10), QStringLiteral("12.3"));
        QCOMPARE(FormatRangeNumber(12.345, 0, 1), QStringLiteral("12.35"));
        QCOMPARE(FormatRangeNumber(0.12345, 0, 0.5), QStringLiteral("0.123"));
    }
};

// A static object registers the test class with the frame test registry when the program loads.
static RegisterFrameTest<RasterLogicTest> registerRasterLogicTest;

}  // namespace dorirav::testing

#include "raster_logic_test.moc"
