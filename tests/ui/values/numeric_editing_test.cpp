// The numeric view's editing rules without a window: the keys a cell takes,
// rows and columns inserted and deleted, resizing with a default,
// transposing, and the tab-separated text of the clipboard.
#include <QtTest>
#include <memory>

#include "frame_test_registry.h"
#include "model/value.h"
#include "ui/values/numeric_editing.h"

namespace dorirav::testing {

namespace {

// A free-standing matrix given row by row.
std::unique_ptr<TOMEValue> MatrixOf(const QList<QList<double>>& rows, ValuePrecType precision = VP_DOUBLE) {
    // The width comes from the first row's length and the height from the number of rows, so there
    // must be at least one row and every row must be at least as long as the first. Elements are
    // 1-based and addressed as column x, row y: {{1,2,3},{4,5,6}} gives width 3, height 2, and
    // element (3,1) holds 3.
    auto value = std::make_unique<TOMEValue>(static_cast<int>(rows.first().size()), precision, VF_MATRIX,
                                             static_cast<int>(rows.size()));
    for (int y = 1; y <= rows.size(); ++y)
        for (int x = 1; x <= rows.first().size(); ++x) value->SetElement(x, y, rows[y - 1][x - 1]);
    return value;
}

// Reads a value back into the same row-by-row shape that MatrixOf takes, so one QCOMPARE can check
// a whole matrix. It walks Height() rows of Width() elements, starting at element 1.
QList<QList<double>> RowsOf(const TOMEValue& value) {
    QList<QList<double>> rows;
    for (int y = 1; y <= value.Height(); ++y) {
        QList<double> row;
        for (int x = 1; x <= value.Width(); ++x) row.append(value.GetElement(x, y));
        rows.append(row);
    }
    return rows;
}

using Rows = QList<QList<double>>;

}  // namespace

// Checks the editing functions directly on free-standing values, so no view, window or project is
// opened.
class NumericEditingTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the text already in the cell, the caret position, the key typed there and
    // whether AcceptsKey should let it in. The bounds show up in the cases: integer "-3276" plus
    // "7" makes -32767 and is accepted, while "8" makes -32768 and is refused. Single "4E3" plus
    // "8" makes 4E38, which is beyond Single but within Double. Double "2E30" plus "9" makes
    // 2E309, which is beyond Double.
    void keysAreCheckedAsTyped_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("byte digit") << int(VP_BYTE) << "1" << 1 << "5" << true;
        QTest::newRow("byte over 255") << int(VP_BYTE) << "25" << 2 << "6" << false;
        QTest::newRow("byte point") << int(VP_BYTE) << "1" << 1 << "." << false;
        QTest::newRow("byte minus") << int(VP_BYTE) << "" << 0 << "-" << false;
        QTest::newRow("byte exponent") << int(VP_BYTE) << "1" << 1 << "E" << false;
        QTest::newRow("integer lowest") << int(VP_INTEGER) << "-3276" << 5 << "7" << true;
        QTest::newRow("integer below lowest") << int(VP_INTEGER) << "-3276" << 5 << "8" << false;
        QTest::newRow("integer over 32767") << int(VP_INTEGER) << "3276" << 4 << "8" << false;
        QTest::newRow("integer minus at start") << int(VP_INTEGER) << "3" << 0 << "-" << true;
        QTest::newRow("integer second minus") << int(VP_INTEGER) << "-3" << 0 << "-" << false;
        QTest::newRow("integer minus inside") << int(VP_INTEGER) << "3" << 1 << "-" << false;
        QTest::newRow("single exponent sign") << int(VP_SINGLE) << "2E5" << 2 << "-" << true;
        QTest::newRow("single minus before minus") << int(VP_SINGLE) << "-3" << 0 << "-" << false;
        QTest::newRow("single second exponent sign") << int(VP_SINGLE) << "2E-5" << 2 << "-" << false;
        QTest::newRow("single digit before sign") << int(VP_SINGLE) << "-3" << 0 << "7" << false;
        QTest::newRow("single digit between E and sign") << int(VP_SINGLE) << "2E-5" << 2 << "7" << false;
        QTest::newRow("single beyond range") << int(VP_SINGLE) << "4E3" << 3 << "8" << false;
        QTest::newRow("double within range") << int(VP_DOUBLE) << "4E3" << 3 << "8" << true;
        QTest::newRow("double beyond range") << int(VP_DOUBLE) << "2E30" << 4 << "9" << false;
        QTest::newRow("lower-case e") << int(VP_DOUBLE) << "2" << 1 << "e" << true;
        QTest::newRow("second exponent") << int(VP_DOUBLE) << "2E1" << 3 << "E" << false;
        QTest::newRow("exponent before point") << int(VP_DOUBLE) << "2.5" << 0 << "E" << false;
        QTest::newRow("point") << int(VP_DOUBLE) << "2" << 1 << "." << true;
        QTest::newRow("second point") << int(VP_DOUBLE) << "2.5" << 3 << "." << false;
        QTest::newRow("point after exponent") << int(VP_DOUBLE) << "2E5" << 3 << "." << false;
        QTest::newRow("letter") << int(VP_DOUBLE) << "2" << 1 << "x" << false;
    }
    // Only the first character of `key` is offered, and '.' is passed as the decimal separator for
    // every row.
    void keysAreCheckedAsTyped() {
        QFETCH(int, precision);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, key);
        QTEST(AcceptsKey(static_cast<ValuePrecType>(precision), text, caret, key.at(0), QLatin1Char('.')), "accepted");
    }

    // The separator passed in is honoured, but "2.5" with ',' as the separator still parses and
    // the surrounding spaces are ignored. A lone sign, or a number that overflows a double, gives
    // an empty optional rather than a number.
    void cellTextUsesTheLocaleSeparator() {
        QCOMPARE(ParseCellText(QStringLiteral("1,5"), QLatin1Char(',')), std::optional<double>(1.5));
        QCOMPARE(ParseCellText(QStringLiteral(" 2.5 "), QLatin1Char(',')), std::optional<double>(2.5));
        QVERIFY(!ParseCellText(QStringLiteral("-"), QLatin1Char('.')));
        QVERIFY(!ParseCellText(QStringLiteral("1e999"), QLatin1Char('.')));
    }

    // Every row starts from the 3-wide, 2-high matrix {{1,2,3},{4,5,6}}, and `at` is a 1-based
    // position. An inserted column or row goes in before the one at `at` and is filled with zeros.
    // Deleting column 4 of a 3-wide matrix returns false and leaves every element as it was.
    void rowsAndColumnsAreInsertedAndDeleted_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("done");
        QTest::addColumn<Rows>("expected");
        QTest::newRow("insert column 2") << "insert column" << 2 << true << Rows{{1, 0, 2, 3}, {4, 0, 5, 6}};
        QTest::newRow("insert column 1") << "insert column" << 1 << true << Rows{{0, 1, 2, 3}, {0, 4, 5, 6}};
        QTest::newRow("insert row 1") << "insert row" << 1 << true << Rows{{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};
        QTest::newRow("insert row 2") << "insert row" << 2 << true << Rows{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}};
        QTest::newRow("delete column 1") << "delete column" << 1 << true << Rows{{2, 3}, {5, 6}};
        QTest::newRow("delete column 3") << "delete column" << 3 << true << Rows{{1, 2}, {4, 5}};
        QTest::newRow("delete row 1") << "delete row" << 1 << true << Rows{{4, 5, 6}};
        QTest::newRow("column outside") << "delete column" << 4 << false << Rows{{1, 2, 3}, {4, 5, 6}};
    }
    // The command strings are distinct, so at most one call runs, and `done` stays false for an
    // unknown command.
    void rowsAndColumnsAreInsertedAndDeleted() {
        QFETCH(QString, command);
        QFETCH(int, at);
        auto value = MatrixOf({{1, 2, 3}, {4, 5, 6}});
        bool done = false;
        if (command == QLatin1String("insert column")) done = InsertColumn(*value, at);
        if (command == QLatin1String("insert row")) done = InsertRow(*value, at);
        if (command == QLatin1String("delete column")) done = DeleteColumn(*value, at);
        if (command == QLatin1String("delete row")) done = DeleteRow(*value, at);
        QTEST(done, "done");
        QTEST(RowsOf(*value), "expected");
    }

    // Deleting the only row of a 1-high matrix, or the only column of a 1-wide one, is refused,
    // and the elements are kept.
    void theLastRowOrColumnStays() {
        auto value = MatrixOf({{1, 2}});
        QVERIFY(!DeleteRow(*value, 1));
        auto column = MatrixOf({{1}, {2}});
        QVERIFY(!DeleteColumn(*column, 1));
        QCOMPARE(RowsOf(*column), (Rows{{1}, {2}}));
    }

    // Every row resizes {{1,2},{3,4}} with default 7. With `whole` false, old elements keep their
    // positions and only the new cells get 7. With `whole` true, every cell becomes 7, even when
    // the size does not change. A width or height below 1 is refused and the matrix stays as it
    // was.
    void resizingFillsWithTheDefault_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("done");
        QTest::addColumn<Rows>("expected");
        QTest::newRow("grow new cells") << 3 << 3 << false << true << Rows{{1, 2, 7}, {3, 4, 7}, {7, 7, 7}};
        QTest::newRow("grow whole") << 3 << 1 << true << true << Rows{{7, 7, 7}};
        QTest::newRow("shrink") << 1 << 2 << false << true << Rows{{1}, {3}};
        QTest::newRow("same size whole") << 2 << 2 << true << true << Rows{{7, 7}, {7, 7}};
        QTest::newRow("zero width refused") << 0 << 2 << false << false << Rows{{1, 2}, {3, 4}};
        QTest::newRow("negative height refused") << 2 << -1 << true << false << Rows{{1, 2}, {3, 4}};
    }
    // Growing to 3 by 3 without `whole` keeps 1, 2, 3 and 4 in the top-left corner and gives the
    // five new cells 7. Shrinking to width 1 keeps the first column, {1} and {3}.
    void resizingFillsWithTheDefault() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, whole);
        auto value = MatrixOf({{1, 2}, {3, 4}});
        QTEST(ResizeWithDefault(*value, width, height, 7, whole), "done");
        QTEST(RowsOf(*value), "expected");
    }

    // A 3-wide, 2-high Integer matrix becomes 2-wide and 3-high: element (x,y) moves to (y,x). A
    // one-row matrix made temporal is refused and stays 3 by 1.
    void transposeTurnsRowsIntoColumns() {
        auto value = MatrixOf({{1, 2, 3}, {4, 5, 6}}, VP_INTEGER);
        QVERIFY(TransposeValue(*value));
        QCOMPARE(RowsOf(*value), (Rows{{1, 4}, {2, 5}, {3, 6}}));
        auto temporal = MatrixOf({{1, 2, 3}});
        temporal->MakeTemporal();
        QVERIFY(!TransposeValue(*temporal));
        QCOMPARE(RowsOf(*temporal), (Rows{{1, 2, 3}}));
    }

    // In the text form, each row ends in a newline and its fields are separated by tabs, with
    // numbers written in their short form (1.5, -2). The 2-by-2 block is pasted with its top-left
    // field at column 2, row 2 of the 3-by-3 target, so row 1 and column 1 keep their zeros.
    void tabTextRoundTripsThroughAPaste() {
        auto source = MatrixOf({{1.5, -2}, {3, 4.25}});
        const QString text = ElementsAsTabText(*source);
        QCOMPARE(text, QStringLiteral("1.5\t-2\n3\t4.25\n"));
        auto target = MatrixOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        const PastedBlock block = ReadTabText(text, VP_DOUBLE, QLatin1Char('.'));
        QVERIFY(block.problem.isEmpty());
        PasteBlock(*target, 2, 2, block);
        // Fields beyond the matrix are left out.
        QCOMPARE(RowsOf(*target), (Rows{{0, 0, 0}, {0, 1.5, -2}, {0, 3, 4.25}}));
    }

    // Each row expects the problem text that ReadTabText reports. A fraction in Byte is reported
    // as out of range, and the Integer range is given as -32767 .. 32767, so -32768 is refused.
    // Text with no fields reports that the clipboard holds no numbers.
    void pastedTextIsCheckedLikeTypedText_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("byte too big") << int(VP_BYTE) << "1\t256" << "256 is beyond the range of Byte (0 .. 255)";
        QTest::newRow("byte fraction") << int(VP_BYTE) << "1.5" << "1.5 is beyond the range of Byte (0 .. 255)";
        QTest::newRow("integer too small") << int(VP_INTEGER) << "-32768"
                                           << "-32768 is beyond the range of Integer (-32767 .. 32767)";
        QTest::newRow("single too big") << int(VP_SINGLE) << "1e39"
                                        << "1e39 is beyond the range of Single (-3.4028235e+38 .. 3.4028235e+38)";
        QTest::newRow("not a number") << int(VP_DOUBLE) << "1\tabc" << "\"abc\" is not a number";
        QTest::newRow("empty") << int(VP_DOUBLE) << "\n" << "The clipboard holds no numbers";
    }
    // Whenever a problem is reported, the block carries no rows at all, even when fields before
    // the bad one were valid, such as the "1" in "1\t256".
    void pastedTextIsCheckedLikeTypedText() {
        QFETCH(int, precision);
        QFETCH(QString, text);
        const PastedBlock block = ReadTabText(text, static_cast<ValuePrecType>(precision), QLatin1Char('.'));
        QTEST(block.problem, "problem");
        QVERIFY(block.rows.empty());
    }
};

// A static RegisterFrameTest object for this class, constructed before main runs; nothing else in
// this file names the test class.
static RegisterFrameTest<NumericEditingTest> registerNumericEditingTest;

}  // namespace dorirav::testing

#include "numeric_editing_test.moc"
