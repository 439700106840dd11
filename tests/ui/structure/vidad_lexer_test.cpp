// The formula colouring: which style each kind of text gets in a real
// editor, comments that span lines, and the stored highlighting settings.
#include <Qsci/qsciscintilla.h>

#include <QSettings>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/structure/vidad_lexer.h"

namespace dorirav::testing {

namespace {

// Colours `text` in an editor and answers the style at byte `position`.
class ColouredText {
public:
    // UTF-8 mode is set before the text, so the positions given to StyleAt are byte offsets into
    // the UTF-8 text. SCI_COLOURISE from 0 to -1 styles the whole document at once, without
    // waiting for the editor to paint.
    explicit ColouredText(const QByteArray& text) {
        editor_.setUtf8(true);
        editor_.setLexer(lexer_);
        editor_.setText(QString::fromUtf8(text));
        editor_.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    }
    // SCI_GETSTYLEAT takes a byte position and answers the style number stored there.
    int StyleAt(int position) const {
        return static_cast<int>(
            editor_.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
    }
    QsciScintilla& Editor() { return editor_; }
    // Styles again from the start of `line` on, as the editor does after an
    // edit there.
    void Recolour(int line) {
        // SCI_POSITIONFROMLINE turns the line number into the byte offset of its first character;
        // the restyle then runs from there to the end (-1).
        const long start =
            editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        editor_.SendScintilla(QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(start), -1L);
    }

private:
    QsciScintilla editor_;
    // The lexer is parented to editor_, so the editor deletes it. editor_ is declared first, so it
    // exists before this initialiser takes its address.
    TVidaDLexer* lexer_ = new TVidaDLexer(&editor_);
};

// Writes the stored settings length; no value removes the stored settings.
void SetStoredLength(std::optional<int> length) {
    // This is the native user-scope store under "DORIRavevid", group "Options", where the
    // stored-highlighting test below expects its settings to be.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("DORIRavevid"));
    store.beginGroup(QStringLiteral("Options"));
    // remove with an empty key inside a group deletes the whole group, not just SyntaxLength.
    if (length)
        store.setValue(QStringLiteral("SyntaxLength"), *length);
    else
        store.remove(QString());
}

}  // namespace

class VidaDLexerTest : public QObject {
    Q_OBJECT

private slots:
    // Each row checks one word of the same formula. The word is found by its first occurrence, and
    // a trailing "(" only ties the search to a call; that byte is not checked.
    void stylesFollowTheScannersWords_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("style");
        const QByteArray formula =
            "function Main()\r\n"
            "{\r\n"
            "  x = sqrt(Rain) + Mean(Flow) * 12.5e-3 + 1.e5; // half\r\n"
            "  Meanvalue = round + CreateMatrix(3, 4, BYTEPRECISION, SINGLE);\r\n"
            "  while (x2 > .5) { x2 = x2 - 1; } return 0;\r\n"
            "}\r\n";
        const struct {
            const char* word;
            int style;
        } cases[] = {
            {"function", vidad_style::Keyword},   {"Main", vidad_style::Default},
            {"sqrt", vidad_style::BuiltIn},       {"Rain", vidad_style::Default},
            {"Mean(", vidad_style::BuiltIn},      {"12.5e-3", vidad_style::Number},
            {"1.e5", vidad_style::Number},        {"// half", vidad_style::LineComment},
            {"Meanvalue", vidad_style::Default},  {"round", vidad_style::Default},
            {"CreateMatrix", vidad_style::BuiltIn}, {"BYTEPRECISION", vidad_style::Precision},
            {"SINGLE", vidad_style::Precision},   {"while", vidad_style::Keyword},
            {"x2", vidad_style::Default},         {".5", vidad_style::Number},
            {"return", vidad_style::Keyword},     {"+", vidad_style::Operator},
        };
        for (const auto& entry : cases)
            QTest::newRow(entry.word) << formula << QByteArray(entry.word) << entry.style;
    }

    void stylesFollowTheScannersWords() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, word);
        QFETCH(int, style);
        ColouredText coloured(text);
        const int at = static_cast<int>(text.indexOf(word));
        QVERIFY(at >= 0);
        // Every byte of the word has the style, not only its first.
        const int length = word.endsWith('(') ? static_cast<int>(word.size()) - 1 : static_cast<int>(word.size());
        for (int offset = 0; offset < length; ++offset) QCOMPARE(coloured.StyleAt(at + offset), style);
    }

    void blockCommentsSpanLinesAndEndWhereTheyClose() {
        const QByteArray text = "a = 1; /* one\r\nwhile sqrt\r\n*/ b = 2;\r\nc = 3;";
        ColouredText coloured(text);
        QCOMPARE(coloured.StyleAt(text.indexOf("while")), vidad_style::Comment);
        QCOMPARE(coloured.StyleAt(text.indexOf("sqrt")), vidad_style::Comment);
        QCOMPARE(coloured.StyleAt(text.indexOf("*/") + 1), vidad_style::Comment);
        QCOMPARE(coloured.StyleAt(text.indexOf("b =")), vidad_style::Default);
        QCOMPARE(coloured.StyleAt(text.indexOf("3")), vidad_style::Number);

        // An edit inside the comment restyles from its own line, which must
        // know that a comment is open there.
        coloured.Editor().insertAt(QStringLiteral(" "), 1, 0);
        coloured.Recolour(1);
        QCOMPARE(coloured.StyleAt(coloured.Editor().text().toUtf8().indexOf("while")), vidad_style::Comment);

        // Closing the comment early restyles the lines after the edit.
        coloured.Editor().insertAt(QStringLiteral("*/"), 0, 13);
        coloured.Recolour(0);
        const QByteArray edited = coloured.Editor().text().toUtf8();
        QCOMPARE(coloured.StyleAt(edited.indexOf("while")), vidad_style::Keyword);
        QCOMPARE(coloured.StyleAt(edited.indexOf("sqrt")), vidad_style::BuiltIn);
    }

    // Runs from ScanVidaDStyles are never empty and their lengths add up to the byte length of the
    // text. This holds for empty text, an unclosed comment, a dangling exponent, stray dots,
    // non-ASCII text and a line comment followed by another line.
    void runsCoverEveryByteOfAnyText() {
        const std::string_view texts[] = {"", "/*", "/* open", "1e", "1e+", "..", "x.y", "ä = 1;", "a//\r\nb"};
        for (std::string_view text : texts) {
            int covered = 0;
            for (const StyledRun& run : ScanVidaDStyles(text, false)) {
                QVERIFY(run.length > 0);
                covered += run.length;
            }
            QCOMPARE(covered, static_cast<int>(text.size()));
        }
        // A number's exponent needs digits; "1e" is a number and a word.
        const std::vector<StyledRun> runs = ScanVidaDStyles("1e", false);
        // Two runs covering two bytes, each at least one byte long, means "1" and "e" are one byte
        // each.
        QCOMPARE(runs.size(), std::size_t{2});
        QCOMPARE(runs[0].style, vidad_style::Number);
    }

    // A look and a base font survive SaveSettings and LoadSettings, and color() reports the loaded
    // look. Truncated, extended, foreign or empty bytes are all refused, and the target keeps its
    // default look, so a failed load applies nothing.
    void settingsRoundTripAndDamagedSettingsChangeNothing() {
        TVidaDLexer source;
        source.SetLook(vidad_style::Keyword, StyleLook{QColor(10, 20, 30), false, true});
        QFont font = source.BaseFont();
        font.setPointSize(14);
        source.SetBaseFont(font);
        const QByteArray bytes = source.SaveSettings();

        TVidaDLexer copy;
        QVERIFY(copy.LoadSettings(bytes));
        QCOMPARE(copy.Look(vidad_style::Keyword), source.Look(vidad_style::Keyword));
        QCOMPARE(copy.BaseFont().pointSize(), 14);
        QCOMPARE(copy.color(vidad_style::Keyword), QColor(10, 20, 30));

        // One byte fewer and one byte more show that the exact length of the saved bytes is
        // checked.
        const QByteArray damagedSettings[] = {bytes.left(bytes.size() - 1), bytes + "x", QByteArray("garbage"), {}};
        for (const QByteArray& damaged : damagedSettings) {
            TVidaDLexer target;
            QVERIFY(!target.LoadSettings(damaged));
            QCOMPARE(target.Look(vidad_style::Keyword), TVidaDLexer::DefaultLooks()[vidad_style::Keyword]);
        }
    }

    // The first part round-trips a changed look through the settings store. Afterwards only
    // SyntaxLength is overwritten, so the stored data from StoreHighlighting stays in place.
    // Getting defaults therefore shows that an implausible length alone, whether zero, negative or
    // a million, makes the load skip it.
    void storedSettingsAreReadOnlyWithAPlausibleLength() {
        TVidaDLexer changed;
        changed.SetLook(vidad_style::Number, StyleLook{QColor(1, 2, 3), true, false});
        StoreHighlighting(changed);
        TVidaDLexer reader;
        LoadStoredHighlighting(reader);
        QCOMPARE(reader.Look(vidad_style::Number), changed.Look(vidad_style::Number));

        const StyleLook defaults = TVidaDLexer::DefaultLooks()[vidad_style::Number];
        for (int length : {0, -5, 1000000}) {
            SetStoredLength(length);
            TVidaDLexer fresh;
            LoadStoredHighlighting(fresh);
            QCOMPARE(fresh.Look(vidad_style::Number), defaults);
        }
        // This clears the Options group so later runs do not start with these settings.
        SetStoredLength(std::nullopt);
    }
};

namespace {
const RegisterFrameTest<VidaDLexerTest> registration;
}

}  // namespace dorirav::testing

#include "vidad_lexer_test.moc"
