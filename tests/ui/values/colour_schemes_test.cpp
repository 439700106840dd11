// Colour schemes in the settings file: written and read back exactly,
// names the file cannot carry refused, deleting keeps the other names'
// keys and forgets a default, damaged sections read as absent or are
// ignored, and the shipped schemes arrive only in a project without any.
#include <QtTest>

#include "frame_test_registry.h"
#include "project/ini_file.h"
#include "project/settings.h"
#include "ui/values/colour_schemes.h"

namespace dorirav::testing {

namespace {

// Wraps TSettings with a freshly opened file, so the scheme calls have an open file to read and
// write.
struct OpenSettings {
    OpenSettings() { settings.OpenNewFile(); }
    TSettings settings;
};

// Three classes chosen to strain the round trip: a fractional value, a tiny negative one, and an
// empty name in the last class.
DiscreteScheme Soils() {
    return DiscreteScheme{{{0.125, 255, QStringLiteral("Clay")},
                           {2, 65280, QStringLiteral("Loam")},
                           {-1e-7, 16711680, QString()}}};
}

}  // namespace

class ColourSchemesTest : public QObject {
    Q_OBJECT

private slots:
    void discreteSchemeRoundTrips() {
        OpenSettings open;
        WriteDiscreteScheme(open.settings, QStringLiteral("Soils"), Soils());
        // Three keys per class make nine, and the name joins the list that SchemeNames reads.
        QCOMPARE(open.settings.File()->Keys("Soils Discrete Colour Scheme").size(), std::size_t{9});
        QCOMPARE(SchemeNames(open.settings, LegendMode::Discrete), QStringList{QStringLiteral("Soils")});
        const std::optional<DiscreteScheme> read = ReadDiscreteScheme(open.settings, QStringLiteral("Soils"));
        QVERIFY(read.has_value());
        QCOMPARE(read->classes.size(), std::size_t{3});
        // Compared exactly, so 0.125 and -1e-7 must survive the settings file without rounding,
        // and the empty name must stay empty.
        for (std::size_t index = 0; index < 3; ++index) {
            QCOMPARE(read->classes[index].value, Soils().classes[index].value);
            QCOMPARE(read->classes[index].colour, Soils().classes[index].colour);
            QCOMPARE(read->classes[index].name, Soils().classes[index].name);
        }
        // Writing again under the same name lists it once.
        WriteDiscreteScheme(open.settings, QStringLiteral("Soils"), Soils());
        QCOMPARE(SchemeNames(open.settings, LegendMode::Discrete).size(), 1);
    }

    void continuousSchemeRoundTripsIntoALegend() {
        OpenSettings open;
        // Aggregate order: the maximum, minimum and undefined numbers, then three colours and
        // three names. The maximum colour is 255 and the undefined name is "None".
        const ContinuousScheme written{0.1, -2.5, -9999, 255, 16711680, 8421504, QStringLiteral("Hot"),
                                       QStringLiteral("Cold"), QStringLiteral("None")};
        WriteContinuousScheme(open.settings, QStringLiteral("Heat"), written);
        RasterLegend legend;
        // The scheme passes into a legend and back out through ContinuousSchemeOf, so ApplyScheme
        // and ContinuousSchemeOf must both keep every field checked below. The read result is
        // dereferenced unchecked because the scheme was just written.
        ApplyScheme(legend, *ReadContinuousScheme(open.settings, QStringLiteral("Heat")));
        const ContinuousScheme read = ContinuousSchemeOf(legend);
        QCOMPARE(read.maxNumber, 0.1);
        QCOMPARE(read.minNumber, -2.5);
        QCOMPARE(read.undefNumber, -9999.0);
        QCOMPARE(read.maxColour, 255);
        QCOMPARE(read.undefName, QStringLiteral("None"));
    }

    void unreadableSectionsReadAsAbsent() {
        OpenSettings open;
        // NumberMax holds text that is not a number. The scheme still reads, with maxNumber at
        // 1.0, while the readable NumberMin of -3 is kept.
        open.settings.WriteString("Bad Continuous Colour Scheme", "NumberMax", "high");
        open.settings.WriteString("Bad Continuous Colour Scheme", "NumberMin", "-3");
        const std::optional<ContinuousScheme> bad = ReadContinuousScheme(open.settings, QStringLiteral("Bad"));
        QVERIFY(bad.has_value());
        QCOMPARE(bad->maxNumber, 1.0);
        QCOMPARE(bad->minNumber, -3.0);
        // A discrete section with only Number1, and no colour or name, reads as absent, as does a
        // section that was never written.
        open.settings.WriteString("One Discrete Colour Scheme", "Number1", "4");
        QVERIFY(!ReadDiscreteScheme(open.settings, QStringLiteral("One")));
        QVERIFY(!ReadDiscreteScheme(open.settings, QStringLiteral("Missing")));
        // More than 200 classes in a section: 200 are loaded.
        for (int index = 1; index <= 210; ++index) {
            // Keys count from 1, as Number1 above does. Each class gets a number, an integer
            // colour and an empty name.
            const std::string number = std::to_string(index);
            open.settings.WriteString("Many Discrete Colour Scheme", "Number" + number, number);
            open.settings.WriteInteger("Many Discrete Colour Scheme", "Colour" + number, index);
            open.settings.WriteString("Many Discrete Colour Scheme", "Name" + number, "");
        }
        QCOMPARE(ReadDiscreteScheme(open.settings, QStringLiteral("Many"))->classes.size(), std::size_t{200});
    }

    // Scheme names go into section headers such as "Soils Discrete Colour Scheme". Brackets, an
    // equals sign, a line break, a leading blank and the empty name are refused, while "Soils 2",
    // with an inner blank and a digit, passes.
    void namesTheFileCannotCarryAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "Soils 2" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("bracket") << "Soils [old]" << true;
        QTest::newRow("equals") << "a=b" << true;
        QTest::newRow("line break") << "two\nlines" << true;
        QTest::newRow("leading blank") << " Soils" << true;
    }
    void namesTheFileCannotCarryAreRefused() {
        QFETCH(QString, name);
        // A name is refused when SchemeNameProblem returns any text; an empty result means the
        // name is usable.
        QTEST(!SchemeNameProblem(name).isEmpty(), "refused");
    }

    void deletingKeepsTheOtherKeysAndForgetsTheDefault() {
        OpenSettings open;
        // Deleting B from the list 1, 2, 3 leaves keys "1" and "3" without closing the gap. It
        // also removes B's own section and clears the discrete default, because that default named
        // B.
        for (const char* name : {"A", "B", "C"}) WriteDiscreteScheme(open.settings, QString::fromUtf8(name), Soils());
        SetDefaultScheme(open.settings, LegendMode::Discrete, QStringLiteral("B"));
        DeleteScheme(open.settings, LegendMode::Discrete, QStringLiteral("B"));
        QCOMPARE(open.settings.File()->Keys("Discrete Colour Schemes"), (std::vector<std::string>{"1", "3"}));
        QCOMPARE(SchemeNames(open.settings, LegendMode::Discrete), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        QVERIFY(!open.settings.File()->SectionExists("B Discrete Colour Scheme"));
        QVERIFY(DefaultScheme(open.settings, LegendMode::Discrete).isEmpty());
        // A new name renumbers the list.
        WriteDiscreteScheme(open.settings, QStringLiteral("D"), Soils());
        QCOMPARE(open.settings.File()->Keys("Discrete Colour Schemes"), (std::vector<std::string>{"1", "2", "3"}));
    }

    void shippedSchemesArriveOnlyWhereNoneAre() {
        OpenSettings open;
        // A fresh file receives one continuous and two discrete shipped schemes, with Anomaly
        // holding seven classes. After Elevation is deleted, a second install does not bring it
        // back while the discrete schemes remain.
        InstallShippedSchemes(open.settings);
        QCOMPARE(SchemeNames(open.settings, LegendMode::Continuous), QStringList{QStringLiteral("Elevation")});
        QCOMPARE(SchemeNames(open.settings, LegendMode::Discrete),
                 (QStringList{QStringLiteral("Land use"), QStringLiteral("Anomaly")}));
        QCOMPARE(ReadDiscreteScheme(open.settings, QStringLiteral("Anomaly"))->classes.size(), std::size_t{7});
        DeleteScheme(open.settings, LegendMode::Continuous, QStringLiteral("Elevation"));
        InstallShippedSchemes(open.settings);
        QVERIFY(SchemeNames(open.settings, LegendMode::Continuous).isEmpty());
    }
};

// Static object built at program start, with the test class as RegisterFrameTest's template
// argument.
static RegisterFrameTest<ColourSchemesTest> registerColourSchemesTest;

}  // namespace dorirav::testing

#include "colour_schemes_test.moc"
