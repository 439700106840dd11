/*
 * Highlights formula text in a QScintilla editor. ScanVidaDStyles cuts the text into runs of
 * styles: comments, words classed against the scanner's own token spellings, numbers and
 * operators. styleText feeds it from the start of the line containing the edited range, and
 * carries a still-open block comment across the line break. Each style's colour and boldness live
 * in looks_, with one base font. SetLook, SetBaseFont and LoadSettings all push changes to the
 * editor through ApplyLooks. Settings are kept as a tagged, versioned byte record in QSettings,
 * stored with its length, and LoadSettings adopts a record only when every field checks out.
 */
#include "ui/structure/vidad_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <QDataStream>
#include <QIODevice>
#include <QSettings>
#include <set>
#include <string>

#include "compiler/scanner.h"
#include "compiler/syntax_tree.h"

namespace dorirav {

namespace {

// Tag and version at the head of a settings record.
constexpr quint32 kSettingsTag = 0x56444c58;  // "VDLX"
// A record of any other version is refused by LoadSettings, and the defaults stay in place.
constexpr quint16 kSettingsVersion = 1;
// Upper bound on the stored length. Larger or non-positive lengths are ignored when loading.
constexpr int kMaxStoredLength = 1000000;

const QString kOptionsOrganisation = QStringLiteral("DORIRavevid");
const QString kOptionsGroup = QStringLiteral("Options");
const QString kLengthKey = QStringLiteral("SyntaxLength");
const QString kSettingsKey = QStringLiteral("SyntaxHighlighting");

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordCharacter(char c) { return IsLetter(c) || IsDigit(c); }
// Characters outside this set, such as '.', '"' or '#', that start no number or word get the
// Default style.
bool IsOperator(char c) { return std::string_view("!()*+,-/:;<=>[]{}&|").find(c) != std::string_view::npos; }

// Word matching is case-sensitive: the sets use std::less on exact spellings.
const std::set<std::string, std::less<>>& StatementWords() {
    static const std::set<std::string, std::less<>> words = {"while", "if",     "else",    "return", "function",
                                                             "switch", "case", "default", "for"};
    return words;
}

const std::set<std::string, std::less<>>& PrecisionWords() {
    static const std::set<std::string, std::less<>> words = {"BYTE",   "BYTEPRECISION",   "INTEGER", "INTEGERPRECISION",
                                                             "SINGLE", "SINGLEPRECISION", "DOUBLE",  "DOUBLEPRECISION"};
    return words;
}

// Every other word the scanner knows: conversions, functions and named
// constants, taken from its own token table so the two never drift apart.
const std::set<std::string, std::less<>>& BuiltInWords() {
    static const std::set<std::string, std::less<>> words = [] {
        std::set<std::string, std::less<>> names;
        // Walks every token number from ByteConversion through NoErase. Spellings that do not
        // start with a letter, such as operators, are skipped, and so are words already classed as
        // statements or precisions.
        for (int number = token::ByteConversion; number <= token::NoErase; ++number) {
            const std::string spelling = TokenSpelling(number);
            if (spelling.empty() || !IsLetter(spelling.front())) continue;
            if (StatementWords().contains(spelling) || PrecisionWords().contains(spelling)) continue;
            names.insert(spelling);
        }
        return names;
    }();
    return words;
}

// Statement words take precedence over precision words, and precision words over built-in words.
// Unknown identifiers get Default.
int WordStyle(std::string_view word) {
    if (StatementWords().contains(word)) return vidad_style::Keyword;
    if (PrecisionWords().contains(word)) return vidad_style::Precision;
    if (BuiltInWords().contains(word)) return vidad_style::BuiltIn;
    return vidad_style::Default;
}

// The length of the numeric literal at `at` (0 when there is none): digits
// with an optional fraction, or a point with digits, then an optional
// exponent (E, e, D or d, an optional sign and digits).
std::size_t NumberLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    const auto skipDigits = [&] {
        const std::size_t from = end;
        while (end < text.size() && IsDigit(text[end])) ++end;
        return end > from;
    };
    const bool integerDigits = skipDigits();
    if (end < text.size() && text[end] == '.') {
        ++end;
        // A point counts only when digits come before or after it. "." alone is not a number.
        if (!skipDigits() && !integerDigits) return 0;
    } else if (!integerDigits) {
        return 0;
    }
    if (end < text.size() && std::string_view("EeDd").find(text[end]) != std::string_view::npos) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        // The exponent is taken only when a digit follows the letter and optional sign. Otherwise
        // `end` stays before the letter.
        if (exponent < text.size() && IsDigit(text[exponent])) {
            end = exponent;
            skipDigits();
        }
    }
    return end - at;
}

// Collects styled runs and merges neighbours of the same style. For example, "a b" becomes one
// Default run of length 3, not three runs.
class RunBuilder {
public:
    void Add(std::size_t length, int style) {
        // Zero-length runs are dropped. This happens when a line begins with text already closed
        // by an open comment of length 0.
        if (length == 0) return;
        if (!runs_.empty() && runs_.back().style == style) {
            runs_.back().length += static_cast<int>(length);
        } else {
            runs_.push_back({static_cast<int>(length), style});
        }
    }
    std::vector<StyledRun> Take() { return std::move(runs_); }

private:
    std::vector<StyledRun> runs_;
};

}  // namespace

// Every character of `text` is covered exactly once, so the sum of run lengths equals text.size().
// That is the total styleText hands to setStyling.
std::vector<StyledRun> ScanVidaDStyles(std::string_view text, bool insideComment) {
    RunBuilder runs;
    std::size_t at = 0;
    if (insideComment) {
        const std::size_t close = text.find("*/");
        at = close == std::string_view::npos ? text.size() : close + 2;
        runs.Add(at, vidad_style::Comment);
    }
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        const char c = rest.front();
        std::size_t length = 1;
        int style = vidad_style::Default;
        if (rest.starts_with("/*")) {
            const std::size_t close = rest.find("*/", 2);
            length = close == std::string_view::npos ? rest.size() : close + 2;
            style = vidad_style::Comment;
        } else if (rest.starts_with("//")) {
            const std::size_t lineEnd = rest.find_first_of("\r\n");
            length = lineEnd == std::string_view::npos ? rest.size() : lineEnd;
            style = vidad_style::LineComment;
        } else if (IsLetter(c)) {
            length = 1;
            while (length < rest.size() && IsWordCharacter(rest[length])) ++length;
            style = WordStyle(rest.substr(0, length));
        } else if (const std::size_t number = NumberLength(text, at); number > 0) {
            length = number;
            style = vidad_style::Number;
        } else if (IsOperator(c)) {
            style = vidad_style::Operator;
        }
        runs.Add(length, style);
        at += length;
    }
    return runs.Take();
}

TVidaDLexer::TVidaDLexer(QObject* parent)
    : QsciLexerCustom(parent), looks_(DefaultLooks()), baseFont_(DefaultBaseFont()) {
    ApplyLooks();
}

QString TVidaDLexer::description(int style) const {
    switch (style) {
    case vidad_style::Default: return QStringLiteral("Default");
    case vidad_style::Comment: return QStringLiteral("Comment");
    case vidad_style::LineComment: return QStringLiteral("Line comment");
    case vidad_style::Number: return QStringLiteral("Number");
    case vidad_style::Keyword: return QStringLiteral("Keyword");
    case vidad_style::BuiltIn: return QStringLiteral("Built-in name");
    case vidad_style::Precision: return QStringLiteral("Precision word");
    case vidad_style::Operator: return QStringLiteral("Operator");
    default: return {};
    }
}

// Scintilla calls this with the range that needs styling. Styling always restarts at a line start,
// so the range given to startStyling may begin before `start`.
void TVidaDLexer::styleText(int start, int end) {
    QsciScintilla* owner = editor();
    if (owner == nullptr || end <= start) return;
    // Restart at the beginning of the line so that words and numbers are
    // never cut. The line break before it belongs to a /* comment only when
    // that comment is still open.
    const long line = owner->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    start = static_cast<int>(
        owner->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    const bool insideComment =
        start > 0 && owner->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(start - 1)) ==
                         vidad_style::Comment;

    // One extra byte holds the terminating NUL that SCI_GETTEXTRANGE writes. It is then cut off so
    // the view covers only the text.
    QByteArray bytes(end - start + 1, '\0');
    owner->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.truncate(end - start);

    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    startStyling(start);
    for (const StyledRun& run : ScanVidaDStyles(text, insideComment)) {
        setStyling(run.length, run.style);
    }
}

// Out-of-range styles fall back to the base lexer's colour.
QColor TVidaDLexer::defaultColor(int style) const {
    return style >= 0 && style < vidad_style::Count ? Look(style).colour : QsciLexerCustom::defaultColor(style);
}

// Every style shares the base font's family and size; only bold and italic differ per style.
QFont TVidaDLexer::defaultFont(int style) const {
    QFont font = baseFont_;
    if (style >= 0 && style < vidad_style::Count) {
        font.setBold(Look(style).bold);
        font.setItalic(Look(style).italic);
    }
    return font;
}

// at() throws std::out_of_range for a style outside the table, before anything changes.
void TVidaDLexer::SetLook(int style, const StyleLook& look) {
    looks_.at(static_cast<std::size_t>(style)) = look;
    ApplyLooks();
}

void TVidaDLexer::SetBaseFont(const QFont& font) {
    baseFont_ = font;
    ApplyLooks();
}

// Pushes the current looks and base font into the editor's style table. Every setter calls this,
// so changes show at once.
void TVidaDLexer::ApplyLooks() {
    for (int style = 0; style < vidad_style::Count; ++style) {
        setColor(defaultColor(style), style);
        setFont(defaultFont(style), style);
    }
}

std::array<StyleLook, vidad_style::Count> TVidaDLexer::DefaultLooks() {
    std::array<StyleLook, vidad_style::Count> looks;
    looks[vidad_style::Default] = {QColor(Qt::black), false, false};
    looks[vidad_style::Comment] = {QColor(0, 128, 0), false, true};
    looks[vidad_style::LineComment] = {QColor(0, 128, 0), false, true};
    looks[vidad_style::Number] = {QColor(128, 0, 128), false, false};
    looks[vidad_style::Keyword] = {QColor(0, 0, 160), true, false};
    looks[vidad_style::BuiltIn] = {QColor(0, 112, 128), false, false};
    looks[vidad_style::Precision] = {QColor(160, 0, 0), true, false};
    looks[vidad_style::Operator] = {QColor(Qt::black), false, false};
    return looks;
}

QFont TVidaDLexer::DefaultBaseFont() {
    QFont font(QStringLiteral("Monospace"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// The layout is tag, version, font family, point size, style count, then colour, bold and italic
// for each style. LoadSettings reads this same order.
QByteArray TVidaDLexer::SaveSettings() const {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << kSettingsTag << kSettingsVersion << baseFont_.family() << qint32(baseFont_.pointSize())
           << qint32(vidad_style::Count);
    for (const StyleLook& look : looks_) stream << look.colour << look.bold << look.italic;
    return bytes;
}

bool TVidaDLexer::LoadSettings(const QByteArray& bytes) {
    QDataStream stream(bytes);
    quint32 tag = 0;
    quint16 version = 0;
    QString family;
    qint32 pointSize = 0;
    qint32 count = 0;
    // The header is checked first. A record for a different number of styles, or with a point size
    // outside 1 to 200, is refused.
    stream >> tag >> version >> family >> pointSize >> count;
    if (stream.status() != QDataStream::Ok || tag != kSettingsTag || version != kSettingsVersion ||
        count != vidad_style::Count || pointSize < 1 || pointSize > 200) {
        return false;
    }
    std::array<StyleLook, vidad_style::Count> looks;
    for (StyleLook& look : looks) {
        stream >> look.colour >> look.bold >> look.italic;
        if (!look.colour.isValid()) return false;
    }
    // Trailing bytes are also refused. Nothing is adopted until all fields have been read and
    // checked, so a bad record leaves the lexer unchanged.
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) return false;
    looks_ = looks;
    // The font starts from the default each time, so a stored empty family keeps the default
    // family.
    baseFont_ = DefaultBaseFont();
    if (!family.isEmpty()) baseFont_.setFamily(family);
    baseFont_.setPointSize(pointSize);
    ApplyLooks();
    return true;
}

// The separately stored length must be a positive number below kMaxStoredLength and no longer than
// the stored bytes. Only that many bytes are read. Any failed check keeps the current look.
void LoadStoredHighlighting(TVidaDLexer& lexer) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOptionsOrganisation);
    store.beginGroup(kOptionsGroup);
    bool isNumber = false;
    const int length = store.value(kLengthKey, 0).toInt(&isNumber);
    if (!isNumber || length <= 0 || length >= kMaxStoredLength) return;
    const QByteArray bytes = store.value(kSettingsKey).toByteArray();
    if (bytes.size() < length) return;
    lexer.LoadSettings(bytes.left(length));
}

// The length is written next to the bytes, so LoadStoredHighlighting can check the record before
// reading it.
void StoreHighlighting(const TVidaDLexer& lexer) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOptionsOrganisation);
    store.beginGroup(kOptionsGroup);
    const QByteArray bytes = lexer.SaveSettings();
    store.setValue(kLengthKey, static_cast<int>(bytes.size()));
    store.setValue(kSettingsKey, bytes);
}

}  // namespace dorirav
