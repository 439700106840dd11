#pragma once
// Turns the formula of one model into tokens for the parser: skips white
// space and comments, recognises keywords, built-in names, operators,
// identifiers and numeric literals, and enters identifiers into the symbol
// table as they are scanned.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_messages.h"

namespace dorirav {

class SymbolTable;
struct SymbolEntry;

// The semantic value of a token: the symbol of an identifier; the value of a
// literal; the character code of a single-character token; otherwise the
// token's own number.
struct TokenValue {
    double number = 0.0;
    SymbolEntry* symbol = nullptr;
};

// A lexeme together with the characters read ahead to decide it may hold at
// most this many characters.
inline constexpr std::size_t kTokenBufferSize = 100;

// How a token is written: a keyword's spelling (the short one for the
// precisions), an operator, or the character of a single-character token.
// Empty for identifiers, literals and unknown numbers.
std::string TokenSpelling(int token);

class Scanner final : public PositionSource {
public:
    Scanner(SymbolTable& symbols, CompileMessages& messages);

    // Binds the scanner to a formula given as its lines and starts at the top.
    void Reset(std::vector<std::string> lines);
    // As Reset, reading the caller's lines, which must outlive the scan.
    void ResetBorrowed(std::span<const std::string> lines);

    // The next token number (0 at the end of input), with its value. Reports
    // unknown characters and goes on; throws CompileAbandoned (after
    // reporting) on an over-long lexeme or a comment left open at the end.
    int Next(TokenValue& value);

    SourcePosition CurrentPosition() const override { return {line_, column_}; }
    int LineCount() const { return static_cast<int>(lines_.size()); }

    // Called with the 0-based index of each line as reading moves onto it.
    void SetLineObserver(std::function<void(int)> observer) { lineObserver_ = std::move(observer); }

private:
    static constexpr int kEnd = -1;

    // Reads on through the current line while `accept` takes its characters,
    // as that many calls of Advance (keep) or Read (not keep) would. Stops at
    // the line end, with characters pushed back, or before the token buffer
    // would overflow: the caller's own reads deal with those.
    template <typename Accept>
    void ReadRun(Accept accept, bool keep);
    int ReadRaw();
    int Read();
    int Advance();
    void Retreat(std::size_t count);
    void Fatal(const char* message);

    void SkipBlockComment();
    void SkipLineComment();
    int ScanInLine(TokenValue& value);
    int ScanWord(TokenValue& value);
    int WordToken(std::string_view word, TokenValue& value);
    int ScanNumber(TokenValue& value);
    void ScanDigits();
    int ScanOperator(int c, TokenValue& value);

    SymbolTable& symbols_;
    CompileMessages& messages_;

    std::vector<std::string> ownedLines_;
    std::span<const std::string> lines_;
    int line_ = 0;
    int column_ = 0;
    std::size_t next_ = 0;
    bool lineFeedPending_ = false;
    bool lastFromLine_ = false;  // the last character read came from lines_[line_][next_ - 1]
    std::string pushedBack_;  // characters to read again, the next one last
    std::string text_;        // the token buffer: lexeme and read-ahead
    std::function<void(int)> lineObserver_;
};

}  // namespace dorirav
