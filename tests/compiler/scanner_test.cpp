/*
 * Feeds text lines to the Scanner and checks each token kind, value and message it yields. Scan
 * turns the whole token stream into readable strings and, for every operator or keyword token,
 * checks that its value's number equals its kind. The tests cover keyword kinds, operators,
 * longest match and letter case, numeric literal forms, unknown characters with their positions,
 * the message cap, the 32-character identifier limit, the lexeme length limit, comments and random
 * bytes.
 */
#include "compiler/scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compile_messages.h"
#include "compiler/symbol_table.h"
#include "compiler/syntax_tree.h"

namespace dorirav {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

class ScannerTest : public ::testing::Test {
protected:
    ScannerTest() {
        symbols.Initialise();
        // Messages report the position the scanner has reached.
        messages.SetPositionSource(&scanner);
    }

    // Every token of `text`, written as its spelling, "id:" + name,
    // "int:" / "real:" + value.
    std::vector<std::string> Scan(const std::string& text) {
        scanner.Reset(Lines(text));
        std::vector<std::string> tokens;
        TokenValue value;
        for (int kind = scanner.Next(value); kind != token::EndOfInput; kind = scanner.Next(value)) {
            std::ostringstream out;
            if (kind == token::Identifier) {
                out << "id:" << value.symbol->name;
            } else if (kind == token::IntegerLiteral || kind == token::RealLiteral) {
                out << (kind == token::IntegerLiteral ? "int:" : "real:") << value.number;
            } else {
                // Keywords and operators carry their own kind as value.number; literals carry
                // their value and identifiers their symbol.
                EXPECT_EQ(value.number, kind) << "value of " << TokenSpelling(kind);
                out << TokenSpelling(kind);
            }
            tokens.push_back(out.str());
        }
        return tokens;
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        // Full texts, position prefix included.
        for (const CompileMessage& message : messages.Messages()) texts.push_back(message.text);
        return texts;
    }

    CompileMessages messages;
    SymbolTable symbols{messages};
    Scanner scanner{symbols, messages};
};

using Tokens = std::vector<std::string>;

TEST_F(ScannerTest, EveryKeywordGivesItsOwnToken) {
    // Expected kinds are compared as raw numbers; pairs such as BYTE and BYTEPRECISION share one
    // kind.
    const std::vector<std::pair<std::string, int>> keywords = {
        {"byte", 260}, {"integer", 261}, {"double", 262}, {"CreateMatrix", 263}, {"while", 264},
        {"if", 265}, {"else", 266}, {"return", 267}, {"function", 268}, {"switch", 269},
        {"case", 270}, {"default", 271}, {"MatrixWidth", 273}, {"MatrixHeight", 274},
        {"RefreshScreen", 275}, {"single", 276}, {"ln", 277}, {"log10", 278}, {"for", 279},
        {"CurrentHour", 282}, {"CurrentDay", 283}, {"CurrentWeek", 284}, {"CurrentFortnight", 285},
        {"CurrentMonth", 286}, {"CurrentYear", 287}, {"InitialiseTemporal", 288}, {"exp", 289},
        {"sin", 290}, {"cos", 291}, {"tan", 292}, {"arcsin", 293}, {"arccos", 294},
        {"BYTE", 295}, {"BYTEPRECISION", 295}, {"INTEGER", 296}, {"INTEGERPRECISION", 296},
        {"SINGLE", 297}, {"SINGLEPRECISION", 297}, {"DOUBLE", 298}, {"DOUBLEPRECISION", 298},
        {"arctan", 299}, {"power", 300}, {"sqrt", 301}, {"pi", 302}, {"TimeStepLength", 303},
        {"rand", 304}, {"odd", 305}, {"even", 306}, {"div", 307}, {"mod", 308}, {"min", 309},
        {"max", 310}, {"QuickSort", 311}, {"ASCENDING", 312}, {"DESCENDING", 313}, {"ROW", 314},
        {"COL", 315}, {"ShowMessage", 316}, {"SimplexLP", 317}, {"MAXIMISE", 318},
        {"MINIMISE", 319}, {"GridSum", 320}, {"GridDiff", 321}, {"GridProd", 322},
        {"GridDiv", 323}, {"Transpose", 324}, {"SliceRow", 325}, {"SliceCol", 326},
        {"WhereTo", 327}, {"NumberOfDaysInMonth", 328}, {"NumberOfDaysInYear", 329},
        {"DayOfMonth", 330}, {"Round", 331}, {"Trunc", 332}, {"Identity", 333},
        {"InitialiseMatrix", 334}, {"MatrixInverse", 335}, {"Abs", 336}, {"Median", 337},
        {"Mean", 338}, {"ZeroMedian", 339}, {"ZeroMean", 340}, {"ZeroValues", 341},
        {"ERASE", 348}, {"NOERASE", 349},
    };
    for (const auto& [spelling, expected] : keywords) {
        scanner.Reset({spelling});
        TokenValue value;
        // Each keyword alone must give its kind, carry it as its value, and then end the input.
        EXPECT_EQ(scanner.Next(value), expected) << spelling;
        EXPECT_EQ(value.number, expected) << spelling;
        EXPECT_EQ(scanner.Next(value), token::EndOfInput) << spelling;
    }
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ScannerTest, OperatorsAndPunctuation) {
    EXPECT_EQ(Scan("! ( ) * + , - / : ; < = > [ ] { } & >= <= == != || && ++ --"),
              (Tokens{"!", "(", ")", "*", "+", ",", "-", "/", ":", ";", "<", "=", ">", "[", "]", "{", "}",
                      "&", ">=", "<=", "==", "!=", "||", "&&", "++", "--"}));
    // A lone & is a token of its own, not an error.
    scanner.Reset({"&"});
    TokenValue value;
    EXPECT_EQ(scanner.Next(value), token::Ampersand);
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ScannerTest, LongestMatchAndRulePriorities) {
    const std::vector<std::pair<std::string, Tokens>> cases = {
        {"Meanvalue", {"id:Meanvalue"}},
        {"mean MEAN Mean", {"id:mean", "id:MEAN", "Mean"}},
        {"round Round", {"id:round", "Round"}},
        {"a--b", {"id:a", "--", "id:b"}},
        {"a---b", {"id:a", "--", "-", "id:b"}},
        {"x>=y=z", {"id:x", ">=", "id:y", "=", "id:z"}},
        {"_x1 x_2", {"id:_x1", "id:x_2"}},
        {"12abc", {"int:12", "id:abc"}},
        {"3e4x", {"real:30000", "id:x"}},
        {"1e", {"int:1", "id:e"}},
        {"1.5e+", {"real:1.5", "id:e", "+"}},
        {"2E-x", {"int:2", "id:E", "-", "id:x"}},
        {"1..2", {"real:1", "real:0.2"}},
        {"a/b", {"id:a", "/", "id:b"}},
        {"x//comment", {"id:x"}},
        {"x/* a\nb */y", {"id:x", "id:y"}},
        {"/* a **/ x", {"id:x"}},
        {"/*/ still in comment */ x", {"id:x"}},
        {"a // one\nb", {"id:a", "id:b"}},
        {"\ta \r b", {"id:a", "id:b"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Scan(text), expected) << text;
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ScannerTest, NumericLiterals) {
    // Leading zeros are ignored, D and d act like E, a leading or trailing dot makes a real, and
    // 1e999 overflows to inf while 1e-999 becomes 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"7", "int:7"},        {"007", "int:7"},       {"12.", "real:12"},    {"12.5", "real:12.5"},
        {"12.5e-3", "real:0.0125"}, {".5", "real:0.5"},  {".5E2", "real:50"},   {"3e4", "real:30000"},
        {"1.5D2", "real:150"}, {"1.5E2", "real:150"},  {"1.5d-1", "real:0.15"}, {"1.e5", "real:100000"},
        {"2e+2", "real:200"},  {"1e999", "real:inf"},  {"1e-999", "real:0"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Scan(text), Tokens{expected}) << text;
}

TEST_F(ScannerTest, UnknownCharactersAreReportedAndSkipped) {
    // Each unknown character is reported with its line and skipped; a dot with no digit after it
    // and a single | are unknown. Columns count from 1, so the $ in "a $ b" is at column 3.
    EXPECT_EQ(Scan("a $ b\n  .x | y"), (Tokens{"id:a", "id:b", "id:x", "id:y"}));
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Error at line 1: Unknown character ($)",
                                                        "Error at line 2: Unknown character (.)",
                                                        "Error at line 2: Unknown character (|)"}));
    EXPECT_EQ(messages.Messages()[0].column, 3);
    EXPECT_EQ(messages.Messages()[1].line, 2);
}

TEST_F(ScannerTest, MessagesStopAtTheirLimit) {
    // Three times the cap in errors leaves kMaxMessages messages plus one closing Too many errors
    // line.
    Scan(std::string(3 * CompileMessages::kMaxMessages, '$'));
    ASSERT_EQ(messages.Messages().size(), CompileMessages::kMaxMessages + 1);
    EXPECT_EQ(messages.Messages().back().text, "Error at line 1: Too many errors; the rest are not shown");
}

TEST_F(ScannerTest, ReportsPositionOfTheCharacterLastRead) {
    Scan("x\ny\n   $");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].line, 3);
    EXPECT_EQ(messages.Messages()[0].column, 4);
}

TEST_F(ScannerTest, EmptyFormulaEndsAtOnce) {
    // No lines and one empty line both end at once, and EndOfInput repeats on further calls.
    for (const std::vector<std::string>& lines : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        scanner.Reset(lines);
        TokenValue value;
        EXPECT_EQ(scanner.Next(value), token::EndOfInput);
        EXPECT_EQ(scanner.Next(value), token::EndOfInput);
    }
}

TEST_F(ScannerTest, IdentifiersAreSignificantTo32Characters) {
    // Only the first 32 characters count: two longer names with the same 32 v's scan as one
    // identifier, and any name with that stem finds the same symbol.
    const std::string stem(32, 'v');
    const Tokens tokens = Scan(stem + "abcdefgh " + stem + "zz");
    EXPECT_EQ(tokens, (Tokens{"id:" + stem, "id:" + stem}));
    EXPECT_EQ(symbols.Find(stem + "anything"), symbols.Find(stem));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ScannerTest, OverlongLexemeAbandonsTheCompile) {
    // 99 characters is the longest lexeme accepted; 100 letters, 150 digits or a 122-character
    // real throw CompileAbandoned with one Token buffer overflow message.
    const std::vector<std::string> fits = {std::string(99, 'a'), std::string(99, '1')};
    for (const std::string& text : fits) EXPECT_NO_THROW(Scan(text)) << text.size();

    const std::vector<std::string> tooLong = {std::string(100, 'a'), std::string(150, '9'),
                                              "1." + std::string(120, '5')};
    for (const std::string& text : tooLong) {
        // Cleared each time because the fixture's messages are shared, so exactly one message is
        // expected per lexeme.
        messages.Clear();
        try {
            Scan("x = " + text + " ;");
            ADD_FAILURE() << "accepted a lexeme of " << text.size() << " characters";
        } catch (const CompileAbandoned& abandoned) {
            EXPECT_STREQ(abandoned.what(), "yylex: Token buffer overflow");
        }
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Error at line 1: Token buffer overflow"});
    }
}

TEST_F(ScannerTest, LongCommentsAndLinesAreFine) {
    // Comments are not limited like lexemes: 5000 characters inside either kind of comment pass,
    // and a line of 20000 a+ pairs yields 40000 tokens.
    EXPECT_EQ(Scan("/*" + std::string(5000, '*') + "*/ a // " + std::string(5000, 'c')), Tokens{"id:a"});
    std::string longLine;
    for (int i = 0; i < 20000; ++i) longLine += "a+";
    EXPECT_EQ(Scan(longLine).size(), 40000u);
}

TEST_F(ScannerTest, UnclosedCommentAbandonsTheCompile) {
    // An unclosed comment throws CompileAbandoned and leaves exactly one message.
    try {
        Scan("x = 1;\n/* never closed\nstill open");
        ADD_FAILURE() << "accepted an unclosed comment";
    } catch (const CompileAbandoned& abandoned) {
        EXPECT_STREQ(abandoned.what(), "yylex: end of file in comment");
    }
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].text.find("end of file in comment"), std::string::npos);
}

TEST_F(ScannerTest, ArbitraryBytesNeverBreakTheScanner) {
    // Seed 7 makes the runs repeatable. Each round is 20 lines of under 200 random bytes, and the
    // count bound fails a scanner that keeps returning tokens without ever ending.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> lines(20);
        for (std::string& line : lines) {
            line.resize(random() % 200);
            for (char& c : line) c = static_cast<char>(random() % 256);
        }
        scanner.Reset(lines);
        TokenValue value;
        try {
            int count = 0;
            while (scanner.Next(value) != token::EndOfInput) ASSERT_LT(++count, 10000);
        } catch (const CompileAbandoned&) {
            // An unclosed comment or an overlong lexeme: a clean stop.
        }
    }
}

}  // namespace
}  // namespace dorirav
