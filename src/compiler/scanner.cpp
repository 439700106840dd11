/*
 * Turns the lines of one formula into tokens along two paths that must leave the same scanner
 * state. Next first tries ScanInLine, which reads a word, a plain number or an operator straight
 * out of the current line. Anything else goes character by character through Read and Advance,
 * with ReadRun taking whole runs at once. Characters come from the line (next_ moves on), from
 * pushedBack_, or as the carriage return and line feed that ReadRaw makes at each line end, and
 * Retreat gives read-ahead back. text_ holds the lexeme plus its read-ahead and is capped at
 * kTokenBufferSize; going past the cap ends the compile through Fatal.
 */
#include "compiler/scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "compiler/symbol_table.h"
#include "compiler/syntax_tree.h"

namespace dorirav {

namespace {

using KeywordTable = std::unordered_map<std::string_view, int, NameHash>;

// Built once, on first use. Several spellings may map to one token (BYTE and BYTEPRECISION), which
// TokenSpelling settles by taking the shortest. Lookups are case-sensitive, so byte and BYTE are
// different tokens.
const KeywordTable& Keywords() {
    static const KeywordTable keywords = {
        {"byte", token::ByteConversion},
        {"integer", token::IntegerConversion},
        {"double", token::DoubleConversion},
        {"single", token::SingleConversion},
        {"CreateMatrix", token::CreateMatrix},
        {"while", token::While},
        {"if", token::If},
        {"else", token::Else},
        {"return", token::Return},
        {"function", token::Function},
        {"switch", token::Switch},
        {"case", token::Case},
        {"default", token::Default},
        {"for", token::For},
        {"MatrixWidth", token::MatrixWidth},
        {"MatrixHeight", token::MatrixHeight},
        {"RefreshScreen", token::RefreshScreen},
        {"ln", token::Ln},
        {"log10", token::Log10},
        {"CurrentHour", token::CurrentHour},
        {"CurrentDay", token::CurrentDay},
        {"CurrentWeek", token::CurrentWeek},
        {"CurrentFortnight", token::CurrentFortnight},
        {"CurrentMonth", token::CurrentMonth},
        {"CurrentYear", token::CurrentYear},
        {"InitialiseTemporal", token::InitialiseTemporal},
        {"exp", token::Exp},
        {"sin", token::Sin},
        {"cos", token::Cos},
        {"tan", token::Tan},
        {"arcsin", token::Arcsin},
        {"arccos", token::Arccos},
        {"arctan", token::Arctan},
        {"BYTE", token::BytePrecision},
        {"BYTEPRECISION", token::BytePrecision},
        {"INTEGER", token::IntegerPrecision},
        {"INTEGERPRECISION", token::IntegerPrecision},
        {"SINGLE", token::SinglePrecision},
        {"SINGLEPRECISION", token::SinglePrecision},
        {"DOUBLE", token::DoublePrecision},
        {"DOUBLEPRECISION", token::DoublePrecision},
        {"power", token::Power},
        {"sqrt", token::Sqrt},
        {"pi", token::Pi},
        {"TimeStepLength", token::TimeStepLength},
        {"rand", token::Rand},
        {"odd", token::Odd},
        {"even", token::Even},
        {"div", token::Div},
        {"mod", token::Mod},
        {"min", token::Min},
        {"max", token::Max},
        {"QuickSort", token::QuickSort},
        {"ASCENDING", token::Ascending},
        {"DESCENDING", token::Descending},
        {"ROW", token::Row},
        {"COL", token::Col},
        {"ShowMessage", token::ShowMessage},
        {"SimplexLP", token::SimplexLP},
        {"MAXIMISE", token::Maximise},
        {"MINIMISE", token::Minimise},
        {"GridSum", token::GridSum},
        {"GridDiff", token::GridDiff},
        {"GridProd", token::GridProd},
        {"GridDiv", token::GridDiv},
        {"Transpose", token::Transpose},
        {"SliceRow", token::SliceRow},
        {"SliceCol", token::SliceCol},
        {"WhereTo", token::WhereTo},
        {"NumberOfDaysInMonth", token::NumberOfDaysInMonth},
        {"NumberOfDaysInYear", token::NumberOfDaysInYear},
        {"DayOfMonth", token::DayOfMonth},
        {"Round", token::Round},
        {"Trunc", token::Trunc},
        {"Identity", token::Identity},
        {"InitialiseMatrix", token::InitialiseMatrix},
        {"MatrixInverse", token::MatrixInverse},
        {"Abs", token::Abs},
        {"Median", token::Median},
        {"Mean", token::Mean},
        {"ZeroMedian", token::ZeroMedian},
        {"ZeroMean", token::ZeroMean},
        {"ZeroValues", token::ZeroValues},
        {"ERASE", token::Erase},
        {"NOERASE", token::NoErase},
    };
    return keywords;
}

// Bit n of a first character's entry is set when a keyword of n characters
// starts with it: most identifiers are told apart from keywords without a
// lookup.
bool MayBeKeyword(std::string_view word) {
    // For example, index (5 characters) starts with i, whose entry has bits only for if (2) and
    // integer (7), so it skips the lookup. The word it sets bit 2, so it is looked up and not
    // found.
    static const std::array<std::uint32_t, 128> shapes = [] {
        std::array<std::uint32_t, 128> table{};
        for (const auto& [text, number] : Keywords()) table[static_cast<unsigned char>(text[0])] |= 1u << text.size();
        return table;
    }();
    // word must not be empty; both callers pass words that start with a letter. The size check
    // keeps the shift below 32 bits, and bytes of 128 and up are never keyword starts.
    const auto first = static_cast<unsigned char>(word[0]);
    return word.size() < 32 && first < shapes.size() && (shapes[first] >> word.size() & 1u) != 0;
}

// Character classes, looked up rather than compared: the scanner asks for
// every character of the formula.
enum CharacterClass : std::uint8_t { kLetter = 1, kDigit = 2, kBlank = 4 };
// Space and tab are the only blanks; the carriage return and line feed that ReadRaw makes are
// skipped by Next instead. Every other byte, non-ASCII ones included, has class 0.
constexpr std::array<std::uint8_t, 256> kCharacterClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = kLetter;
    for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = kLetter;
    classes['_'] = kLetter;
    for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kDigit;
    classes[' '] = kBlank;
    classes['\t'] = kBlank;
    return classes;
}();

// True when `c` (a character, or kEnd) is of one of the classes.
bool IsOf(int c, std::uint8_t classes) {
    // kEnd (-1) falls outside the range and belongs to no class, so lookahead loops stop at the
    // end of input.
    return c >= 0 && c < 256 && (kCharacterClasses[static_cast<std::size_t>(c)] & classes) != 0;
}
bool IsLetter(int c) { return IsOf(c, kLetter); }
bool IsDigit(int c) { return IsOf(c, kDigit); }
bool IsWordCharacter(int c) { return IsOf(c, kLetter | kDigit); }

// A numeric lexeme (digits, point, fraction, E or D exponent) as a double.
double LiteralValue(std::string text) {
    bool negativeExponent = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        // The D exponent marker becomes e, the only one from_chars understands: 2D-3 becomes 2e-3,
        // or 0.002. negativeExponent is taken from the character after the marker.
        if (c == 'D' || c == 'd' || c == 'e' || c == 'E') {
            c = 'e';
            negativeExponent = i + 1 < text.size() && text[i + 1] == '-';
        }
    }
    double value = 0.0;
    // On out-of-range input from_chars leaves value untouched, so the result is picked below:
    // 1D400 gives HUGE_VAL and 1d-400 gives 0.0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // Only the exponent can take a literal out of range.
    if (error == std::errc::result_out_of_range) return negativeExponent ? 0.0 : HUGE_VAL;
    return value;
}

// Answers 0 when the two characters make no operator, including when second is kEnd. ScanInLine,
// ScanOperator and TokenSpelling all decide pairs through this one switch.
int SinglePairToken(int first, int second) {
    switch (first) {
    case '>': return second == '=' ? token::GreaterEqual : 0;
    case '<': return second == '=' ? token::LessEqual : 0;
    case '=': return second == '=' ? token::Equal : 0;
    case '!': return second == '=' ? token::NotEqual : 0;
    case '|': return second == '|' ? token::Or : 0;
    case '&': return second == '&' ? token::And : 0;
    case '+': return second == '+' ? token::Increment : 0;
    case '-': return second == '-' ? token::Decrement : 0;
    default: return 0;
    }
}

// Which characters may start a two-character operator and which are tokens
// on their own, looked up per character rather than searched for.
class CharacterSet {
public:
    // Usable in constant expressions, so both sets below are built at compile time. Contains is
    // false for kEnd and for bytes of 128 and up.
    constexpr explicit CharacterSet(std::string_view members) {
        for (const char c : members) members_[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool Contains(int c) const { return c >= 0 && c < 128 && members_[static_cast<std::size_t>(c)]; }

private:
    std::array<bool, 128> members_{};
};

// Neither & nor | is a member. A lone & becomes token::Ampersand in ScanOperator, and a lone | is
// reported as unknown.
constexpr CharacterSet kSingleCharacterTokens("!()*+,-/:;<=>[]{}");
constexpr CharacterSet kPairStarts("><=!|&+-");

}  // namespace

// Tries the token classes in turn: character codes, then the eight pairs found by asking
// SinglePairToken, then Ampersand, then the keywords. Among keywords the shortest spelling wins,
// so BytePrecision reads BYTE. When nothing matches, spelling stays empty.
std::string TokenSpelling(int token) {
    if (token > 0 && token < 256) return std::string(1, static_cast<char>(token));
    static constexpr std::string_view kPairs[] = {">=", "<=", "==", "!=", "||", "&&", "++", "--"};
    for (std::string_view pair : kPairs) {
        if (SinglePairToken(pair[0], pair[1]) == token) return std::string(pair);
    }
    if (token == token::Ampersand) return "&";
    std::string_view spelling;
    for (const auto& [text, number] : Keywords()) {
        if (number == token && (spelling.empty() || text.size() < spelling.size())) spelling = text;
    }
    return std::string(spelling);
}

Scanner::Scanner(SymbolTable& symbols, CompileMessages& messages)
    : symbols_(symbols), messages_(messages) {
    // text_ never grows past kTokenBufferSize, so reserving it here keeps scanning from
    // reallocating it.
    text_.reserve(kTokenBufferSize);
}

void Scanner::Reset(std::vector<std::string> lines) {
    // Moving the lines into ownedLines_ and then borrowing them lets both entry points share one
    // reset.
    ownedLines_ = std::move(lines);
    ResetBorrowed(ownedLines_);
}

void Scanner::ResetBorrowed(std::span<const std::string> lines) {
    // Borrowing another caller's lines drops any formula kept from an earlier Reset. When called
    // from Reset the data pointers match, so the lines just moved in are kept.
    if (lines.data() != ownedLines_.data()) ownedLines_.clear();
    lines_ = lines;
    line_ = 0;
    column_ = 0;
    next_ = 0;
    lineFeedPending_ = false;
    lastFromLine_ = false;
    // Pushed-back characters and a half-built lexeme from an earlier scan, including one ended by
    // CompileAbandoned, are dropped.
    pushedBack_.clear();
    text_.clear();
}

template <typename Accept>
void Scanner::ReadRun(Accept accept, bool keep) {
    // Only characters of the current line can be taken in bulk. Pushed-back characters, a pending
    // line feed or the end of input leave everything to the caller's per-character reads.
    if (!pushedBack_.empty() || lineFeedPending_ || line_ >= static_cast<int>(lines_.size())) return;
    const std::string& text = lines_[static_cast<std::size_t>(line_)];
    // With keep, room is what text_ can still take, e.g. 97 with 3 characters already buffered;
    // the caller's next Advance then meets the overflow check itself. Without keep, the rest of
    // the line may be skipped.
    const std::size_t room = keep ? kTokenBufferSize - text_.size() : text.size();
    const std::size_t limit = std::min(text.size(), next_ + room);
    std::size_t end = next_;
    while (end < limit && accept(static_cast<unsigned char>(text[end]))) ++end;
    if (end == next_) return;
    if (keep) text_.append(text, next_, end - next_);
    // Leaves column_, next_ and lastFromLine_ as a Read of the last accepted character would, so
    // Retreat's fast path still works afterwards.
    column_ = static_cast<int>(end - 1);
    next_ = end;
    lastFromLine_ = true;
}

// Each line's characters, then a carriage return and a line feed; the line
// index moves on with the carriage return.
int Scanner::ReadRaw() {
    lastFromLine_ = false;
    if (lineFeedPending_) {
        lineFeedPending_ = false;
        next_ = 0;
        column_ = 0;
        return '\n';
    }
    // With no lines at all this answers kEnd at once. Otherwise the last line's carriage return
    // and line feed come first, then kEnd on every later call.
    if (line_ >= static_cast<int>(lines_.size())) return kEnd;
    const std::string& text = lines_[static_cast<std::size_t>(line_)];
    if (next_ < text.size()) {
        column_ = static_cast<int>(next_);
        lastFromLine_ = true;
        return static_cast<unsigned char>(text[next_++]);
    }
    ++line_;
    column_ = 0;
    lineFeedPending_ = true;
    // The observer fires on the carriage return that ends the previous line, and not after the
    // last line. ReadRun and ScanInLine never cross a line end, so every move onto a line passes
    // through here.
    if (lineObserver_ && line_ < static_cast<int>(lines_.size())) lineObserver_(line_);
    return '\r';
}

int Scanner::Read() {
    if (pushedBack_.empty()) return ReadRaw();
    const int c = static_cast<unsigned char>(pushedBack_.back());
    pushedBack_.pop_back();
    // A given-back character has no place in the line, so lastFromLine_ is cleared and Retreat
    // cannot step back over it.
    lastFromLine_ = false;
    return c;
}

// Reads the next character into the token buffer.
int Scanner::Advance() {
    const int c = Read();
    if (c == kEnd) return kEnd;
    // text_ may hold kTokenBufferSize characters; one more ends the compile before anything is
    // appended. kEnd is never stored.
    if (text_.size() >= kTokenBufferSize) Fatal("Token buffer overflow");
    text_.push_back(static_cast<char>(c));
    return c;
}

// Gives the last `count` characters of the token buffer back to the input.
void Scanner::Retreat(std::size_t count) {
    // The character just read from the line goes back by stepping back over
    // it; reading it again leaves the position exactly as reading it did.
    if (count > 0 && lastFromLine_ && pushedBack_.empty()) {
        // For example, after reading ab+ with the + taken from the line, next_ moves back onto the
        // +. column_ still points at it, as a fresh read of it would set it.
        text_.pop_back();
        --next_;
        lastFromLine_ = false;
        --count;
    }
    // The remaining characters go onto pushedBack_ last first, so the earliest ends up at the back
    // and is read again first: giving back e+ pushes + and then e.
    for (; count > 0; --count) {
        pushedBack_.push_back(text_.back());
        text_.pop_back();
    }
}

void Scanner::Fatal(const char* message) {
    messages_.Report(message);
    // The message goes to messages_ first; the exception then carries it with a yylex: prefix, and
    // Fatal never returns.
    throw CompileAbandoned(std::string("yylex: ") + message);
}

int Scanner::Next(TokenValue& value) {
    // Cleared on every call, so a token that sets neither field, such as EndOfInput, has number 0
    // and a null symbol.
    value = TokenValue{};
    for (;;) {
        text_.clear();
        // ScanInLine may have consumed blanks even when it answers 0; the character path then
        // carries on from the first non-blank.
        if (const int token = ScanInLine(value)) return token;
        const int c = Advance();
        switch (c) {
        case kEnd: return token::EndOfInput;
        // Carriage return and line feed are the line ends made by ReadRaw; they separate tokens as
        // blanks do.
        case '\t': case '\r': case ' ': case '\n': continue;
        default: break;
        }
        if (c == '/') {
            // The lookahead after / is read with Read rather than Advance, so it never enters
            // text_. When it opens no comment it is pushed back, and / goes on through
            // ScanOperator as the division token.
            const int following = Read();
            if (following == '*') { SkipBlockComment(); continue; }
            if (following == '/') { SkipLineComment(); continue; }
            if (following != kEnd) pushedBack_.push_back(static_cast<char>(following));
        }
        if (IsLetter(c)) return ScanWord(value);
        if (IsDigit(c)) return ScanNumber(value);
        // A point starts a number only before a digit: .5 scans as RealLiteral 0.5, while a lone
        // point falls through to ScanOperator and is reported as unknown.
        if (c == '.') {
            const int following = Advance();
            if (following != kEnd) Retreat(1);
            if (IsDigit(following)) return ScanNumber(value);
        }
        if (const int result = ScanOperator(c, value)) return result;
        // After the report the loop scans on, so a stray character costs one message, not the
        // compile.
        messages_.Report("Unknown character (" + std::string(1, static_cast<char>(c)) + ")");
    }
}

void Scanner::SkipBlockComment() {
    bool afterStar = false;
    for (;;) {
        const int c = Read();
        if (c == kEnd) Fatal("end of file in comment");
        if (afterStar && c == '/') return;
        afterStar = c == '*';
    }
}

void Scanner::SkipLineComment() {
    // The rest of the line is skipped in bulk. The loop then reads past the carriage return,
    // leaving only the pending line feed, which Next skips as white space. When characters were
    // pushed back, the loop does all the skipping.
    ReadRun([](int) { return true; }, false);
    for (int c = Read(); c != '\r' && c != kEnd; c = Read()) {
    }
}

// Skips the blanks before the next token on the current line, then reads the
// common tokens straight from the line: a word, a number without exponent or
// an operator, each followed by another character of the same line. Leaves
// the position exactly as the character-by-character path would; answers 0
// for anything else, with only the blanks read.
int Scanner::ScanInLine(TokenValue& value) {
    if (!pushedBack_.empty() || lineFeedPending_ || line_ >= static_cast<int>(lines_.size())) return 0;
    const std::string_view text = lines_[static_cast<std::size_t>(line_)];
    const auto classOf = [&text](std::size_t at) { return kCharacterClasses[static_cast<unsigned char>(text[at])]; };
    std::size_t begin = next_;
    while (begin < text.size() && classOf(begin) == kBlank) ++begin;
    // Skipped blanks move column_ and next_ as the character path would, even when no token
    // follows them.
    if (begin != next_) {
        column_ = static_cast<int>(begin - 1);
        next_ = begin;
        lastFromLine_ = true;
    }
    // A line ending in blanks answers 0, so ReadRaw can produce the line end.
    if (begin >= text.size()) return 0;
    // Tokens stay well inside the token buffer, lookahead included.
    const std::size_t limit = std::min(text.size(), begin + kTokenBufferSize - 8);
    const auto endOfRun = [&](std::size_t at, std::uint8_t classes) {
        while (at < limit && (classOf(at) & classes) != 0) ++at;
        return at;
    };
    // The position after a token whose last read was the character at `lookahead`.
    const auto finish = [&](std::size_t lookahead, std::size_t next) {
        column_ = static_cast<int>(lookahead);
        next_ = next;
        lastFromLine_ = lookahead + 1 == next;
    };
    const int c = static_cast<unsigned char>(text[begin]);
    if (IsLetter(c)) {
        const std::size_t end = endOfRun(begin + 1, kLetter | kDigit);
        // A word reaching the line end or the limit is left to ScanWord, whose lookahead reads the
        // carriage return and moves the line index. Otherwise finish(end, end) matches that
        // lookahead read of text[end] being given back: column_ stays there and lastFromLine_ is
        // false.
        if (end >= limit) return 0;
        finish(end, end);
        return WordToken(text.substr(begin, end - begin), value);
    }
    if (IsDigit(c)) {
        std::size_t end = endOfRun(begin + 1, kDigit);
        const bool real = end < limit && text[end] == '.';
        if (real) end = endOfRun(end + 1, kDigit);
        if (end >= limit) return 0;
        const char following = text[end];
        // Exponents, and anything from_chars does not consume in full, go to ScanNumber, which
        // handles the D marker and the range rules of LiteralValue. For 12.5; the result is
        // RealLiteral 12.5, with column_ on the semicolon.
        if (following == 'E' || following == 'e' || following == 'D' || following == 'd') return 0;
        const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value.number);
        if (stop != text.data() + end || error != std::errc()) return 0;
        finish(end, end);
        return real ? token::RealLiteral : token::IntegerLiteral;
    }
    // A slash may open a comment and a point may start a number, so Next's own checks must see
    // them.
    if (c == '/' || c == '.') return 0;
    if (kPairStarts.Contains(c)) {
        if (begin + 1 >= limit) return 0;
        // A pair such as >= ends with its second character read from the line, so lastFromLine_ is
        // set. A lone < before x matches ScanOperator reading the x and giving it back.
        if (const int pair = SinglePairToken(c, static_cast<unsigned char>(text[begin + 1]))) {
            finish(begin + 1, begin + 2);
            value.number = pair;
            return pair;
        }
        // A lone & becomes token::Ampersand and a lone | is reported as unknown; both are left to
        // the character path.
        if (c == '&' || !kSingleCharacterTokens.Contains(c)) return 0;
        finish(begin + 1, begin + 1);
        value.number = c;
        return c;
    }
    if (!kSingleCharacterTokens.Contains(c)) return 0;
    finish(begin, begin + 1);
    value.number = c;
    return c;
}

int Scanner::ScanWord(TokenValue& value) {
    // ReadRun takes what it can of the run, and the Advance loop reads the rest and always one
    // character more. That extra character is given back unless it is the end of input. A word
    // longer than the buffer ends the compile in Advance.
    ReadRun(IsWordCharacter, true);
    int c;
    do { c = Advance(); } while (IsWordCharacter(c));
    if (c != kEnd) Retreat(1);
    return WordToken(text_, value);
}

int Scanner::WordToken(std::string_view word, TokenValue& value) {
    if (MayBeKeyword(word)) {
        const auto keyword = Keywords().find(word);
        if (keyword != Keywords().end()) {
            value.number = keyword->second;
            return keyword->second;
        }
    }
    // Only the first kMaxNameLength characters name the symbol, so two identifiers that agree that
    // far are the same symbol. Keywords are matched on the full word.
    value.symbol = symbols_.LookUpOrInsert(word.substr(0, kMaxNameLength));
    return token::Identifier;
}

void Scanner::ScanDigits() {
    ReadRun(IsDigit, true);
    int c;
    do { c = Advance(); } while (IsDigit(c));
    if (c != kEnd) Retreat(1);
}

// Called with the first digit, or a point known to be followed by a digit,
// already in the token buffer.
int Scanner::ScanNumber(TokenValue& value) {
    bool real = text_[0] == '.';
    ScanDigits();
    if (!real) {
        const int c = Advance();
        if (c == '.') {
            real = true;
            ScanDigits();
        } else if (c != kEnd) {
            Retreat(1);
        }
    }
    // An exponent needs a digit after the marker and an optional sign. Otherwise everything read
    // after the mantissa is given back: for 3e+x the x returns through Retreat(1) and e+ through
    // Retreat(2), leaving IntegerLiteral 3.
    const int marker = Advance();
    if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
        std::size_t taken = 1;
        int c = Advance();
        if (c == '+' || c == '-') {
            ++taken;
            c = Advance();
        }
        if (c != kEnd) Retreat(1);
        if (IsDigit(c)) {
            // An exponent makes the literal real even without a point: 2E3 is RealLiteral 2000.
            real = true;
            ScanDigits();
        } else {
            Retreat(taken);
        }
    } else if (marker != kEnd) {
        Retreat(1);
    }
    value.number = LiteralValue(text_);
    return real ? token::RealLiteral : token::IntegerLiteral;
}

int Scanner::ScanOperator(int c, TokenValue& value) {
    if (kPairStarts.Contains(c)) {
        // following may be kEnd; SinglePairToken then answers 0 and nothing is given back.
        const int following = Advance();
        if (const int pair = SinglePairToken(c, following)) {
            value.number = pair;
            return pair;
        }
        if (following != kEnd) Retreat(1);
    }
    // A lone & is given its own token number, not its character code.
    if (c == '&') {
        value.number = token::Ampersand;
        return token::Ampersand;
    }
    if (kSingleCharacterTokens.Contains(c)) {
        value.number = c;
        return c;
    }
    return 0;
}

}  // namespace dorirav
