// The stored arrangement of a system diagram and where new boxes go.
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/system/diagram_layout.h"
#include "ui/system/diagram_placement.h"

namespace dorirav::testing {

class DiagramLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Encoding and then decoding must give an equal layout. It covers fractional box coordinates,
    // an annotation with quotes, a dash and accented letters, a bold italic font, right-and-bottom
    // alignment and a colour, a default annotation, and a PNG background held as bytes.
    void aLayoutReadsBackExactly() {
        DiagramLayout layout;
        layout.boxes = {{3, QRectF(50, 90, 16, 16)}, {12, QRectF(0.5, 1234.25, 32, 32)}};
        AnnotationLook look;
        look.text = QStringLiteral("Gauge \"B\" – upstream, ünïcode");
        look.font = QFont(QStringLiteral("Serif"), 14, QFont::Bold, true);
        look.alignment = Qt::AlignRight | Qt::AlignBottom;
        look.solid = true;
        look.colour = QColor(10, 200, 30);
        layout.annotations = {{look, QRectF(200, 10, 120, 40)}, {AnnotationLook(), QRectF(5, 5, 60, 20)}};
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The buffer writes the PNG bytes straight into layout.background; it must be open for
        // writing before the save.
        QBuffer buffer(&layout.background);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");

        QString error;
        // On failure DecodeLayout leaves no value and fills error, which QVERIFY2 prints.
        const std::optional<DiagramLayout> read = DecodeLayout(EncodeLayout(layout), error);
        QVERIFY2(read.has_value(), qPrintable(error));
        QCOMPARE(*read, layout);
    }

    void anUnreadableLayoutSaysWhy_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // This is a valid opening with the format name and version 1 but nothing closed; the rows
        // append to it to reach one particular check.
        const QByteArray head = R"({"format":"dorirav-system-layout","version":1,)";
        // The length is given explicitly because the data contains a zero byte, at which the
        // length-less constructor would stop.
        QTest::newRow("older binary form") << QByteArray("\x07TDCDiagram\x00\x01", 14) << "not a layout";
        QTest::newRow("another program's JSON") << QByteArray(R"({"boxes":[]})") << "not a layout";
        // A version other than 1 is refused, and the message names the version that was found.
        QTest::newRow("later version") << QByteArray(R"({"format":"dorirav-system-layout","version":2})")
                                       << "version 2";
        QTest::newRow("cut short") << head + R"("boxes":[{"object":1,"x":)" << "not a layout";
        QTest::newRow("box without place") << head + R"("boxes":[{"object":1}],"annotations":[]})" << "is missing";
        // An object id of 1.5 is refused even though the JSON parses as a number.
        QTest::newRow("fractional id") << head + R"("boxes":[{"object":1.5,"x":0,"y":0,"width":1,"height":1}],)"
                                                 R"("annotations":[]})"
                                       << "whole number";
        // 1e300 is a valid JSON number but is refused as a coordinate.
        QTest::newRow("huge coordinate") << head + R"("boxes":[{"object":1,"x":1e300,"y":0,"width":1,"height":1}],)"
                                                   R"("annotations":[]})"
                                         << "out of range";
        // "middle" is not among the horizontal alignment words that the decoder accepts.
        QTest::newRow("unknown alignment")
            << head + R"("boxes":[],"annotations":[{"text":"a","font":"Serif,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1",)"
                      R"("horizontal":"middle","vertical":"top","background":"clear","colour":"#ffffff",)"
                      R"("x":0,"y":0,"width":9,"height":9}]})"
            << "alignment";
        // "@@@" cannot be decoded into picture bytes.
        QTest::newRow("damaged picture") << head + R"("boxes":[],"annotations":[],"background":"@@@"})" << "damaged";
    }

    void anUnreadableLayoutSaysWhy() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!DecodeLayout(text, error).has_value());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // Points are 40 apart starting at 50, and the grid grows from 1x1 to 2x2 to 3x3. Each growth
    // step fills its new row (y = 130: x 50, 90) before its new column (x = 130: y 50, 90, 130).
    // Inside the 2x2 grid the order is (50,90) then (90,50) then (90,90).
    void newBoxesFillAGrowingGrid() {
        std::vector<QPointF> corners;
        for (int i = 0; i < 9; ++i) corners.push_back(FreeGridPoint(corners));
        const std::vector<QPointF> expected = {{50, 50}, {50, 90}, {90, 50}, {90, 90}, {50, 130},
                                               {90, 130}, {130, 50}, {130, 90}, {130, 130}};
        QCOMPARE(corners, expected);
        // A box nearly on a grid point takes it; one 40 away does not.
        QCOMPARE(FreeGridPoint({{60, 50}}), QPointF(50, 90));
        // The box at (90,50) is 40 from (50,50), which therefore stays free.
        QCOMPARE(FreeGridPoint({{90, 50}}), QPointF(50, 50));
    }

    // Each box's x is origin x plus its layer times the step width: 10, 110, 210, 310. Box 3 is on
    // layer 3, not 1, so the edge 0 -> 3 does not pull it left, since 2 -> 3 must also point
    // rightwards. Neither the back edge 3 -> 1 nor the self-loop 2 -> 2 pushes any box further
    // right.
    void flowRunsFromSourcesOnTheLeftToSinksOnTheRight() {
        // 0 -> 1 -> 2 -> 3, 0 -> 3, and a loop 3 -> 1 closed back; 4 stands alone.
        const std::vector<std::pair<int, int>> edges = {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {3, 1}, {2, 2}};
        const std::vector<QPointF> places = LayeredPositions(5, edges, QPointF(10, 20), QSizeF(100, 50));
        QCOMPARE(places.size(), std::size_t(5));
        QCOMPARE(places[0].x(), 10.0);
        QCOMPARE(places[1].x(), 110.0);
        QCOMPARE(places[2].x(), 210.0);
        QCOMPARE(places[3].x(), 310.0);
        // The box without links is set out below the flow.
        QVERIFY(places[4].y() > std::max({places[0].y(), places[1].y(), places[2].y(), places[3].y()}));
        // With no boxes the result is empty, whatever the origin and step.
        QVERIFY(LayeredPositions(0, {}, {}, QSizeF(1, 1)).empty());
    }
};

static const RegisterFrameTest<DiagramLayoutTest> registered;

}  // namespace dorirav::testing

#include "diagram_layout_test.moc"
