// The class icons of the trees and the numbers typed for scalars.
#include <QImage>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/structure/object_views_icon.h"
#include "ui/structure/object_views_values.h"

namespace dorirav::testing {

namespace {

// Left half red, right half blue.
QImage HalvesImage(int size) {
    // Columns with x below size / 2 are red and the rest blue, so a size of 4 gives two red
    // columns then two blue ones.
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.setPixel(x, y, x < size / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

}  // namespace

class ObjectViewsHelpersTest : public QObject {
    Q_OBJECT

private slots:
    // The two middle pixels are the only ones that depend on the scaling. At 64 the colour split
    // falls exactly between icon columns 7 and 8, so both stay pure. At 4 both are mixes whose red
    // and blue sum to 255, with column 7 about 62% red and column 8 the mirror.
    void treeIconsAreSixteenSquareWithABlackFrame() {
        struct Case {
            int size;
            QRgb leftOfMiddle;
            QRgb rightOfMiddle;
        };
        // Shrinking averages whole boxes, so the halves stay pure; stretching
        // blends the two source pixels nearest to each target pixel.
        const Case cases[] = {
            {64, qRgb(255, 0, 0), qRgb(0, 0, 255)},
            {4, qRgb(159, 0, 96), qRgb(96, 0, 159)},
        };
        for (const Case& test : cases) {
            // The source is square, so the icon checks below show that any square size ends up 16
            // by 16.
            const QImage icon = MakeTreeIcon(HalvesImage(test.size));
            QCOMPARE(icon.size(), QSize(16, 16));
            QCOMPARE(icon.format(), QImage::Format_RGB32);
            for (int i = 0; i < 16; ++i) {
                // Only the top row (y = 0) and the right column (x = 15) are checked for black;
                // the other two edges are not asserted here.
                QCOMPARE(icon.pixel(i, 0), qRgb(0, 0, 0));
                QCOMPARE(icon.pixel(15, i), qRgb(0, 0, 0));
            }
            // Columns 2 and 13 lie well inside each half, so they keep the pure source colour at
            // both sizes.
            QCOMPARE(icon.pixel(2, 8), qRgb(255, 0, 0));
            QCOMPARE(icon.pixel(13, 8), qRgb(0, 0, 255));
            QCOMPARE(icon.pixel(7, 8), test.leftOfMiddle);
            QCOMPARE(icon.pixel(8, 8), test.rightOfMiddle);
        }
        // A null picture yields a null icon rather than an empty framed square.
        QVERIFY(MakeTreeIcon(QImage()).isNull());
    }

    // Each case either yields a number and no problem text, or no number and a problem; the
    // assertion below ties the two together. Surrounding spaces are accepted, while a unit suffix,
    // "nan" and empty text are refused. The range depends on precision: byte takes 0 to 255,
    // integer refuses fractions and 40000, and 1e39 is too large for single but is accepted as
    // double.
    void typedScalarsMustFitTheValuesPrecision() {
        struct Case {
            const char* typed;
            ValuePrecType precision;
            std::optional<double> number;
        };
        const Case cases[] = {
            {" 12.5 ", VP_DOUBLE, 12.5},         {"-3", VP_INTEGER, -3.0},          {"255", VP_BYTE, 255.0},
            {"256", VP_BYTE, std::nullopt},      {"-1", VP_BYTE, std::nullopt},     {"1.5", VP_INTEGER, std::nullopt},
            {"40000", VP_INTEGER, std::nullopt}, {"1e39", VP_SINGLE, std::nullopt}, {"1e39", VP_DOUBLE, 1e39},
            {"", VP_DOUBLE, std::nullopt},       {"7kg", VP_DOUBLE, std::nullopt},  {"nan", VP_DOUBLE, std::nullopt},
        };
        for (const Case& test : cases) {
            // "Rain" is only the name that the problem message uses to refer to the value.
            const ScalarEntry entry = ReadScalarEntry(test.typed, test.precision, "Rain");
            QCOMPARE(entry.number, test.number);
            QCOMPARE(entry.problem.empty(), test.number.has_value());
        }
        // The message joins the name, the precision and the accepted range with " - ".
        QCOMPARE(ReadScalarEntry("300", VP_BYTE, "Rain").problem,
                 std::string("Rain has byte precision - Enter a value between 0 and 255"));
    }
};

static const RegisterFrameTest<ObjectViewsHelpersTest> registered;

}  // namespace dorirav::testing

#include "object_views_helpers_test.moc"
