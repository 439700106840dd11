/*
 * Exercises CompileFormula from formula text to finished result: splitting text into lines,
 * compiling with or without the optimiser, and reading back the image, its slot table, the entry
 * offsets, the messages, the progress callbacks and the symbol rows. The image is the slot area,
 * four bytes per slot, followed directly by the code bytes, and CodeByte reaches into the code
 * part by skipping that area. Failed compiles must leave the image and slots empty and the entries
 * at -1, and each message must carry its line and column as well as its prefixed text. One test
 * checks that optimising each function during the compile gives the same listing as running the
 * optimiser over the whole unoptimised listing afterwards.
 */
#include "compiler/compile_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compile_driver_symbols.h"
#include "compiler/library_table.h"
#include "compiler/optimiser.h"
#include "compiler/symbol_table.h"
#include "compiler/syntax_tree.h"

namespace dorirav {
namespace {

using Lines = std::vector<std::string>;

// Optimisation is on unless a test asks for the raw listing.
CompileResult Compile(const std::string& formula, bool optimise = true) {
    CompileOptions options;
    options.optimise = optimise;
    return CompileFormula(SplitFormulaLines(formula), options);
}

// The message texts without their "Error at line n: " prefix.
Lines Texts(const CompileResult& result) {
    Lines texts;
    for (const CompileMessage& message : result.messages)
        texts.push_back(message.text.substr(message.text.find(": ") + 2));
    return texts;
}

// Throws rather than returning the end iterator, so a missing name fails the test with the name in
// the error.
const CompiledSymbol& Symbol(const CompileResult& result, const std::string& name) {
    const auto found = std::find_if(result.symbols.begin(), result.symbols.end(),
                                    [&](const CompiledSymbol& symbol) { return symbol.name == name; });
    if (found == result.symbols.end()) throw std::runtime_error("no symbol " + name);
    return *found;
}

// The image holds four bytes per slot before the code, so code offset 0 is image byte 4 *
// imageSlots.size(); at() makes an out-of-range offset throw.
std::uint8_t CodeByte(const CompileResult& result, std::int32_t offset) {
    return static_cast<std::uint8_t>(result.image.at(4 * result.imageSlots.size() + static_cast<std::size_t>(offset)));
}

// Three user variables, two constants and one temporary.
const std::string kSmallModel = "function Main() {\nC = A + B;\nA = 2;\nreturn 0;\n}";

// kSmallModel has three variables, two constants (2 and 0) and one temporary for A + B: six slots
// after the library entries, 86 in all.
TEST(CompileDriverImage, SlotsThenCodeEndingWithTheBanner) {
    for (const bool optimise : {true, false}) {
        SCOPED_TRACE(optimise);
        const CompileResult result = Compile(kSmallModel, optimise);
        ASSERT_TRUE(result.converted) << (result.messages.empty() ? "" : result.messages[0].text);
        EXPECT_TRUE(result.messages.empty());
        ASSERT_EQ(result.imageSlots.size(), 86u);

        // Library entries come first, one per LibraryEntry value in order, each flagged as a
        // function.
        for (int k = 0; k < kLibraryEntryCount; ++k) {
            EXPECT_EQ(result.imageSlots[k].name, LibrarySymbolName(static_cast<LibraryEntry>(k)));
            EXPECT_EQ(result.imageSlots[k].flags, symbol_flag::Function);
        }
        // 344 is 4 × 86, so the whole slot area is zero bytes.
        EXPECT_EQ(result.image.substr(0, 344), std::string(344, '\0'));

        std::size_t codeBytes = 0;
        // Each "$" in a byte line marks one code byte, so the count is the code size and the image
        // must be exactly the slot area plus the code.
        for (const std::string& line : result.listing.ByteLines()) codeBytes += std::count(line.begin(), line.end(), '$');
        EXPECT_EQ(result.image.size(), 344 + codeBytes);
        // The last two image bytes are a fixed trailer, compared exactly; the listing's own last
        // text line is the compiler banner.
        EXPECT_EQ(result.image.substr(result.image.size() - 2), std::string("\x01\x05"));
        ASSERT_GE(result.listing.TextLines().size(), 1u);
        EXPECT_EQ(result.listing.TextLines().back(), std::string(kCompilerBanner));

        // Main is the only function, so it starts at code offset 0; with no Initialisation or
        // Finalisation function, those entries stay -1.
        EXPECT_EQ(result.mainEntry, 0);
        EXPECT_EQ(CodeByte(result, result.mainEntry), 0x55);  // push ebp
        EXPECT_EQ(result.initialisationEntry, -1);
        EXPECT_EQ(result.finalisationEntry, -1);
    }
}

TEST(CompileDriverImage, ConstantsCarryTheirValueAndLiteralKind) {
    // 7 and 2.5 become two constants in order of appearance. Only constant slots carry a value and
    // a literal kind; every other slot has 0 for both.
    const CompileResult result = Compile("function Main() {\nx = 7 + 2.5;\nreturn x;\n}");
    ASSERT_TRUE(result.converted);
    std::vector<const ImageSlot*> constants;
    for (const ImageSlot& slot : result.imageSlots) {
        if (slot.name.starts_with("##CONST")) {
            constants.push_back(&slot);
        } else {
            EXPECT_EQ(slot.num, 0.0) << slot.name;
            EXPECT_EQ(slot.numType, 0) << slot.name;
        }
    }
    ASSERT_EQ(constants.size(), 2u);
    EXPECT_EQ(constants[0]->num, 7.0);
    EXPECT_EQ(constants[0]->numType, token::IntegerLiteral);
    EXPECT_EQ(constants[1]->num, 2.5);
    EXPECT_EQ(constants[1]->numType, token::RealLiteral);
}

TEST(CompileDriverImage, LocalVariablesAreMarkedWithinThirtyTwoCharacters) {
    // Local slots are named "<name> - ##LOCAL", cut to 32 characters. The suffix takes 10, so the
    // 30-character name keeps 22 v's (22 + 10 = 32), while v stays whole.
    const std::string longName(30, 'v');
    const CompileResult result = Compile("function f(p) {\nv = p;\n" + longName + " = v;\nreturn " + longName +
                                         ";\n}\nfunction Main() {\nX = f(1);\nreturn X;\n}");
    ASSERT_TRUE(result.converted);
    Lines names;
    for (const ImageSlot& slot : result.imageSlots) names.push_back(slot.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "v - ##LOCAL"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(22, 'v') + " - ##LOCAL"), names.end());
    // A global is not renamed; a parameter has no slot.
    EXPECT_NE(std::find(names.begin(), names.end(), "X"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "p"), names.end());

    // Called on its own, SlotName returns a ##TEMP name unchanged with the flag set, and a plain
    // name unchanged with the flag clear.
    EXPECT_EQ(SlotName("##TEMP3", true), "##TEMP3");
    EXPECT_EQ(SlotName("Rain", false), "Rain");
}

TEST(CompileDriverEntries, EveryEntryPointsAtItsFunctionWithOrWithoutOptimisation) {
    // Initialisation is written first, so it starts at 0. Each entry must equal its function
    // symbol's address and point at push ebp, including after optimisation has moved code.
    const std::string formula =
        "function Initialisation() {\nA = 1;\nreturn 0;\n}\n"
        "function Main() {\nx = A + 1;\nx = x + 1;\nA = x;\nreturn 0;\n}\n"
        "function Finalisation() {\nA = 0;\nreturn 0;\n}";
    for (const bool optimise : {true, false}) {
        SCOPED_TRACE(optimise);
        const CompileResult result = Compile(formula, optimise);
        ASSERT_TRUE(result.converted);
        EXPECT_EQ(result.initialisationEntry, 0);
        EXPECT_EQ(result.mainEntry, Symbol(result, "Main").address);
        EXPECT_EQ(result.finalisationEntry, Symbol(result, "Finalisation").address);
        EXPECT_LT(result.initialisationEntry, result.mainEntry);
        EXPECT_LT(result.mainEntry, result.finalisationEntry);
        for (const std::int32_t entry : {result.initialisationEntry, result.mainEntry, result.finalisationEntry})
            EXPECT_EQ(CodeByte(result, entry), 0x55) << entry;
    }
}

// The compile works out the optimiser's removals function by function as the
// code is generated; they must be exactly those of both passes run over the
// whole unoptimised listing.
TEST(CompileDriverOptimisation, RemovalsFoundPerFunctionMatchThePassesOverTheWholeListing) {
    const std::string formula =
        "function g(a) {\nb = a;\nwhile (b > 0) b--;\nreturn min(b, a) + sqrt(Abs(a));\n}\n"
        "function f(p, &q) {\nq = p * 2 + q;\nif (q > 1) q = q - 1; else q = g(p);\nreturn q;\n}\n"
        "function Main() {\nx = f(A, x) + g(x);\nx = g(f(x, B));\nA = x + 1; A = A * 2;\nreturn g(A);\n}";
    const CompileResult optimised = Compile(formula, true);
    CompileResult wholeListing = Compile(formula, false);
    ASSERT_TRUE(optimised.converted && wholeListing.converted);
    // wholeListing is optimised in place, with an empty label list passed.
    std::vector<Label> noLabels;
    OptimiseListing(wholeListing.listing, noLabels);
    // A fresh unoptimised compile is needed for the size check, since wholeListing has already
    // been shortened.
    EXPECT_LT(optimised.listing.TextLines().size(), Compile(formula, false).listing.TextLines().size());
    EXPECT_EQ(optimised.listing.TextLines(), wholeListing.listing.TextLines());
    EXPECT_EQ(optimised.listing.ByteLines(), wholeListing.listing.ByteLines());
}

TEST(CompileDriverChecks, EntryFunctionProblemsFailTheCompile) {
    struct Row {
        std::string formula;
        Lines messages;
    };
    // Each failure draws exactly one message, marks the result unconverted and leaves the image
    // and slots empty and the entries at -1, even when only Initialisation or Finalisation is at
    // fault.
    const Row rows[] = {
        {"function f() {\nreturn 0;\n}", {"No function \"Main\" defined"}},
        {"function Main(p) {\nreturn p;\n}", {"\"Main\" function cannot have any parameters"}},
        {"function Initialisation(p) {\nreturn p;\n}\nfunction Main() {\nreturn 0;\n}",
         {"\"Initialisation\" function cannot have any parameters"}},
        {"function Main() {\nreturn 0;\n}\nfunction Finalisation(a, b) {\nreturn a;\n}",
         {"\"Finalisation\" function cannot have any parameters"}},
        {"function Main() {\nx = ;\nreturn 0;\n}", {"Syntax error"}},
    };
    for (const Row& row : rows) {
        const CompileResult result = Compile(row.formula);
        EXPECT_EQ(Texts(result), row.messages) << row.formula;
        EXPECT_FALSE(result.converted) << row.formula;
        EXPECT_TRUE(result.image.empty());
        EXPECT_TRUE(result.imageSlots.empty());
        EXPECT_EQ(result.mainEntry, -1);
        EXPECT_EQ(result.initialisationEntry, -1);
    }
}

TEST(CompileDriverChecks, AbandonedParsingFailsWithAMessage) {
    const std::string overlong = "function Main() {\nx = " + std::string(200, '1') + ";\nreturn 0;\n}";
    // An unclosed comment and a 200-digit number both make parsing give up; the result is
    // abandoned and not converted, and its first message still carries the line prefix.
    for (const std::string& formula : {std::string("function Main() {\n/* open comment\nreturn 0;\n}"), overlong}) {
        const CompileResult result = Compile(formula);
        EXPECT_TRUE(result.abandoned) << formula;
        EXPECT_FALSE(result.converted);
        ASSERT_FALSE(result.messages.empty());
        EXPECT_TRUE(result.messages[0].text.starts_with("Error at line ")) << result.messages[0].text;
    }
}

TEST(CompileDriverChecks, MessagesKeepLineAndColumn) {
    const CompileResult result = Compile("function Main() {\n  x = 1 $ 2;\nreturn 0;\n}");
    ASSERT_FALSE(result.messages.empty());
    EXPECT_TRUE(result.messages[0].text.starts_with("Error at line 2: ")) << result.messages[0].text;
    EXPECT_EQ(result.messages[0].line, 2);
    EXPECT_GT(result.messages[0].column, 1);

    // Messages about the formula as a whole point at the end of its last line.
    const CompileResult noMain = Compile("function f() {\nreturn 0;\n}  \n");
    ASSERT_EQ(noMain.messages.size(), 1u);
    EXPECT_EQ(noMain.messages[0].text, "Error at line 3: No function \"Main\" defined");
    EXPECT_EQ(noMain.messages[0].column, 4);
}

// Where the scanner stood when each message was made: after read-ahead given
// back, at line ends and after blanks skipped in one go.
TEST(CompileDriverChecks, MessagesPointWhereReadingStood) {
    struct Row {
        std::string formula;
        Lines messages;  // "line:column text"
    };
    // In the token-overflow row, "function Main() { x = " is 22 characters, so the 101 a's run
    // from column 23 to 123 and the message points at the last one read.
    const Row rows[] = {
        {"function Main() { x = 1e+y; z = 2E-; w = 3d5 q = .e; return x\n}",
         {"1:26 Syntax error", "1:36 Syntax error", "1:47 Syntax error", "1:51 Unknown character (.)",
          "2:1 Syntax error"}},
        {"function Main() { if (a >\n= b) x = 1; y = 1..2; z = a &\n& b; w = a |\n| b; return @ }",
         {"2:2 Syntax error", "2:21 Syntax error", "3:1 Syntax error", "4:1 Unknown character (|)",
          "4:2 Unknown character (|)", "4:4 Syntax error", "4:13 Unknown character (@)", "4:15 Syntax error"}},
        {"function Main() {\ta\t=\tb;\treturn\ta\t}\t$\n\t#",
         {"1:35 Syntax error", "1:37 Unknown character ($)", "2:2 Unknown character (#)"}},
        {"function Main() { x = " + std::string(101, 'a') + "; return 0; }", {"1:123 Token buffer overflow"}},
        // The line end after the last line is read as the start of the next.
        {"function Main() { return 0; }\n/* never closed", {"3:1 end of file in comment"}},
    };
    for (const Row& row : rows) {
        const CompileResult result = Compile(row.formula);
        Lines messages;
        // Each message is rebuilt as "line:column text" so a whole row compares in one check.
        for (const CompileMessage& message : result.messages) {
            messages.push_back(std::to_string(message.line) + ":" + std::to_string(message.column) + " " +
                               message.text.substr(message.text.find(": ") + 2));
        }
        EXPECT_EQ(messages, row.messages) << row.formula;
    }
}

// A 202-line formula gives the progress callback several chances to report. Reported positions
// must never go back and must end at 100, with a single status text for the conversion step.
TEST(CompileDriverProgress, MovesForwardToTheEndAndAnnouncesConversion) {
    std::string formula = "function Main() {\n";
    for (int line = 0; line < 200; ++line) formula += "x = x + 1;\n";
    formula += "return x;\n}";
    std::vector<int> positions;
    Lines statuses;
    CompileOptions options;
    options.progress = [&](int position) { positions.push_back(position); };
    options.status = [&](const std::string& text) { statuses.push_back(text); };
    const CompileResult result = CompileFormula(SplitFormulaLines(formula), options);
    ASSERT_TRUE(result.converted);
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.front(), 0);
    EXPECT_EQ(positions.back(), 100);
    EXPECT_EQ(statuses, Lines{"Converting to code..."});
}

TEST(CompileDriverText, SplitsAtEveryKindOfLineEnd) {
    struct Row {
        std::string text;
        Lines lines;
    };
    // Each of \r\n, \r and \n ends a line, and a final line end adds no empty line. In "\r\r\n"
    // the lone \r ends an empty line before \r\n ends the next one.
    const Row rows[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\r\nc", {"a", "b", "", "c"}},
        {"\n\n", {"", ""}},
    };
    for (const Row& row : rows) EXPECT_EQ(SplitFormulaLines(row.text), row.lines) << row.text;
}

TEST(CompileDriverSymbols, RowsShowValuesFlagsOwnersAndAddresses) {
    // Rows hold name, value, kind, owner and address, sorted by name in descending order. The
    // library function and f show address 0000, p shows [ebp+8], and v shows [edi+] with its own
    // slot address.
    const CompileResult result =
        Compile("function f(p) {\nv = p * 1.25;\nreturn v;\n}\nfunction Main() {\nRain = f(3);\nreturn 0;\n}");
    ASSERT_TRUE(result.converted);
    const std::vector<SymbolRow> rows = SymbolRows(result.symbols);
    ASSERT_EQ(rows.size(), result.symbols.size());
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const SymbolRow& a, const SymbolRow& b) {
        return a[0] > b[0];
    }));
    const auto row = [&](const std::string& name) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const SymbolRow& r) { return r[0] == name; });
        return found == rows.end() ? SymbolRow{} : *found;
    };
    EXPECT_EQ(row("##fnAssign"), (SymbolRow{"##fnAssign", "", "Function", "[global]", "0000"}));
    EXPECT_EQ(row("p"), (SymbolRow{"p", "", "Parameter", "f", "[ebp+8]"}));
    EXPECT_EQ(row("v"), (SymbolRow{"v", "", "Local", "f", "[edi+" + std::to_string(Symbol(result, "v").address) + "]"}));
    EXPECT_EQ(row("Rain")[2], "Global");
    EXPECT_EQ(row("Rain")[3], "[global]");
    EXPECT_EQ(row("f")[2], "Function");
    EXPECT_EQ(row("f")[4], "0000");

    // Constant values appear as text: the integers 0 (from return 0) and 3 plainly, the real 1.25
    // with three decimals. Sorting them makes the check independent of row order.
    Lines constantValues;
    for (const SymbolRow& r : rows)
        if (r[0].starts_with("##CONST")) constantValues.push_back(r[1]);
    std::sort(constantValues.begin(), constantValues.end());
    EXPECT_EQ(constantValues, (Lines{"0", "1.250", "3"}));
}

}  // namespace
}  // namespace dorirav
