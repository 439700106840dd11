#pragma once
// Syntax colouring of model formulas in the formula editor: statement
// keywords, built-in names, precision words, numbers, operators and comments,
// scanned by the same word and number rules as the compiler's scanner. The
// colours and font styles are the highlighting settings, which can be saved
// as bytes and kept per user.

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QColor>
#include <array>
#include <string_view>
#include <vector>

namespace dorirav {

namespace vidad_style {
inline constexpr int Default = 0;
inline constexpr int Comment = 1;      // a /* */ comment
inline constexpr int LineComment = 2;  // a // comment
inline constexpr int Number = 3;
inline constexpr int Keyword = 4;      // statement words: if, while, function, ...
inline constexpr int BuiltIn = 5;      // built-in functions and names: sqrt, CurrentDay, ...
inline constexpr int Precision = 6;    // BYTE, INTEGERPRECISION, ...
inline constexpr int Operator = 7;
inline constexpr int Count = 8;
}  // namespace vidad_style

// A stretch of formula bytes in one style.
struct StyledRun {
    int length = 0;
    int style = vidad_style::Default;
};

// Splits `text` into styled runs that together cover every byte. With
// `insideComment` the text continues a /* comment begun before it.
std::vector<StyledRun> ScanVidaDStyles(std::string_view text, bool insideComment);

// How one style is drawn.
struct StyleLook {
    QColor colour;
    bool bold = false;
    bool italic = false;
    bool operator==(const StyleLook&) const = default;
};

class TVidaDLexer final : public QsciLexerCustom {
    Q_OBJECT

public:
    explicit TVidaDLexer(QObject* parent = nullptr);

    const char* language() const override { return "VidaD"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;

    const StyleLook& Look(int style) const { return looks_.at(static_cast<std::size_t>(style)); }
    void SetLook(int style, const StyleLook& look);
    QFont BaseFont() const { return baseFont_; }
    void SetBaseFont(const QFont& font);

    // The highlighting settings as bytes, and back. Loading refuses bytes
    // that are not a whole, valid settings record and then changes nothing.
    QByteArray SaveSettings() const;
    bool LoadSettings(const QByteArray& bytes);

    static std::array<StyleLook, vidad_style::Count> DefaultLooks();
    static QFont DefaultBaseFont();

private:
    void ApplyLooks();

    std::array<StyleLook, vidad_style::Count> looks_;
    QFont baseFont_;
};

// The highlighting settings kept for the user: loaded into `lexer` when the
// stored length is above 0 and below 1000000 and the bytes are valid;
// anything else leaves the lexer as it is. Storage failures are ignored.
void LoadStoredHighlighting(TVidaDLexer& lexer);
void StoreHighlighting(const TVidaDLexer& lexer);

}  // namespace dorirav
