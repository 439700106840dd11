/*
 * Drives ParseModel over source text and checks the trees and messages it produces, with a
 * RecordingSink receiving each finished function. Each Parse call clears messages and recorded
 * functions, reinitialises the symbol table and resets the scanner, so one fixture can parse many
 * programs in turn. The sink renders each body with Render, so precedence, statement shapes,
 * built-ins and calls are compared as strings, while inspect callbacks look at raw nodes. Further
 * tests cover checks made while parsing, error recovery, stack and depth limits, fatal scanner
 * errors, repeated compiles and random input.
 */
#include "compiler/parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compile_messages.h"
#include "compiler/scanner.h"
#include "compiler/symbol_table.h"
#include "compiler/syntax_tree.h"

namespace dorirav {
namespace {

// Names the four structural node kinds, which have no token spelling; every other kind prints as
// its token's spelling.
std::string KindText(int kind) {
    switch (kind) {
    case node_kind::Sequence: return "seq";
    case node_kind::ArgumentList: return "args";
    case node_kind::Call: return "call";
    case node_kind::Element: return "elem";
    default: return TokenSpelling(kind);
    }
}

// A tree as an S-expression: names by name, constants by value, null "_".
std::string Render(const SyntaxNode* node) {
    if (node == nullptr) return "_";
    if (node->kind == node_kind::Name) {
        const std::string& name = node->symbol->name;
        // rfind with position 0 is a prefix test: a name starting with ##CONST is a constant and
        // prints its value with %g, so 2. shows as 2 and 1.5 as 1.5.
        if (name.rfind("##CONST", 0) != 0) return name;
        char text[32];
        std::snprintf(text, sizeof text, "%g", node->symbol->constantValue);
        return text;
    }
    // Trailing null operands are dropped, so an if without else prints as (if a (= x 1)), while a
    // null before a used operand still prints _, as in (if a _ (= x 1)). With nothing left a node
    // prints as its bare kind, as RefreshScreen does, and a call with no arguments prints as (call
    // f).
    std::size_t used = node->operands.size();
    while (used > 0 && node->operands[used - 1] == nullptr) --used;
    if (used == 0) return KindText(node->kind);
    std::string text = "(" + KindText(node->kind);
    for (std::size_t i = 0; i < used; ++i) text += " " + Render(node->operands[i]);
    return text + ")";
}

// One function as the sink received it; body stays empty when rendering is off.
struct GeneratedFunction {
    std::string name;
    std::string body;
    std::vector<std::uint16_t> parameterKinds;
    std::vector<std::int32_t> parameterOffsets;
    std::int32_t address;
};

// Stands in for code generation: records each function as it arrives.
class RecordingSink : public FunctionSink {
public:
    explicit RecordingSink(SymbolTable& symbols) : symbols_(symbols) {}

    // Reports 100 per function recorded so far, so the first function generated gets address 0 and
    // the second 100, as UserFunctionsAndCalls expects.
    int CodeOffset() const override { return 100 * static_cast<int>(functions.size()); }

    void GenerateFunction(SymbolEntry& function, SyntaxNode* body) override {
        GeneratedFunction record{function.name, render ? Render(body) : "", function.parameterKinds, {},
                                 function.address};
        // Parameter offsets are read from the symbol table during the call, while the function's
        // parameters are still in it; after the parse they are gone.
        for (const SymbolEntry* entry : symbols_.Entries()) {
            if (entry->Is(symbol_flag::Parameter)) record.parameterOffsets.push_back(entry->address);
        }
        functions.push_back(record);
        // inspect sees the raw tree, for checks a rendered string cannot show.
        if (inspect) inspect(body);
    }

    std::vector<GeneratedFunction> functions;
    bool render = true;
    std::function<void(SyntaxNode*)> inspect;

private:
    SymbolTable& symbols_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

class ParserTest : public ::testing::Test {
protected:
    ParserTest() { messages.SetPositionSource(&scanner); }

    // Resets every piece of state before parsing, so results never carry over from an earlier
    // Parse.
    int Parse(const std::string& text) {
        messages.Clear();
        sink.functions.clear();
        symbols.Initialise();
        scanner.Reset(Lines(text));
        return ParseModel(scanner, symbols, messages, sink);
    }

    // The tree of Main's body for a body text.
    std::string MainBody(const std::string& body) {
        // Wraps the body in Main; a message or a non-zero result fails the case, but the tree is
        // still returned for comparison.
        EXPECT_EQ(Parse("function Main() {\n" + body + "\n}"), 0) << body;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{}) << body;
        return sink.functions.size() == 1 ? sink.functions[0].body : "no function";
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const CompileMessage& message : messages.Messages()) {
            // Keeps only the text after the first ": ", dropping the position prefix the messages
            // carry.
            texts.push_back(message.text.substr(message.text.find(": ") + 2));
        }
        return texts;
    }

    // Members are built in declaration order, and symbols, scanner and sink each take references
    // to members declared above them, so this order must stay.
    CompileMessages messages;
    SymbolTable symbols{messages};
    Scanner scanner{symbols, messages};
    RecordingSink sink{symbols};
};

using Texts = std::vector<std::string>;

TEST_F(ParserTest, OperatorPrecedenceAndAssociativity) {
    // Unary minus becomes subtraction from 0, comparisons and arithmetic group to the left, &&
    // binds tighter than ||, and ! applies to its operand before ==.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x = a - -b;", "(= x (- a (- 0 b)))"},
        {"x = a || b && c;", "(= x (|| a (&& b c)))"},
        {"x = a && b || c;", "(= x (|| (&& a b) c))"},
        {"x = a < b < c;", "(= x (< (< a b) c))"},
        {"x = a < b == c;", "(= x (== (< a b) c))"},
        {"x = a >= b != c <= d > e;", "(= x (> (<= (!= (>= a b) c) d) e))"},
        {"x = a + b * c - d / e;", "(= x (- (+ a (* b c)) (/ d e)))"},
        {"x = a - b - c;", "(= x (- (- a b) c))"},
        {"x = -a * b;", "(= x (* (- 0 a) b))"},
        {"x = !a == b;", "(= x (== (! a) b))"},
        {"x = !(a > b);", "(= x (! (> a b)))"},
        {"x = (a + b) * c;", "(= x (* (+ a b) c))"},
        {"x = a < b + c;", "(= x (< a (+ b c)))"},
    };
    for (const auto& [body, tree] : cases) EXPECT_EQ(MainBody(body), tree) << body;
}

TEST_F(ParserTest, StatementTrees) {
    // The else goes with the nearer if; an empty statement or block leaves a null operand; switch
    // cases nest, each case holding the next; statement sequences nest to the left; and 2. is a
    // real constant printed as 2.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"if (a) if (b) x = 1; else x = 2;", "(if a (if b (= x 1) (= x 2)))"},
        {"if (a) { x = 1; } else ;", "(if a (= x 1))"},
        {"if (a) ; else x = 1;", "(if a _ (= x 1))"},
        {"while (a > 0) a--;", "(while (> a 0) (-- a))"},
        {"for (i = 0; i < n; i++) s = s + i;", "(for (= i 0) (< i n) (++ i) (= s (+ s i)))"},
        {"for (i; i; m[i, 1] = 2) { }", "(for i i (= (elem m i 1) 2))"},
        {"switch (k) { case 1: x = 1; case -3: { x = 2; y = 3; } default: x = 0; }",
         "(switch k (case 1 (= x 1) (case -3 (seq (= x 2) (= y 3)) (default (= x 0)))))"},
        {"switch (k) { case 2: ; }", "(switch k (case 2))"},
        {"a[i, j] = b[j + 1, i];", "(= (elem a i j) (elem b (+ j 1) i))"},
        {"a = 1; b = 2; c = 3;", "(seq (seq (= a 1) (= b 2)) (= c 3))"},
        {"x = 1; ; { } y = 2;", "(seq (= x 1) (= y 2))"},
        {"x; x++; x--;", "(seq (seq x (++ x)) (-- x))"},
        {"y = 1.5 + 2.;", "(= y (+ 1.5 2))"},
    };
    for (const auto& [body, tree] : cases) EXPECT_EQ(MainBody(body), tree) << body;
}

TEST_F(ParserTest, BuiltInTrees) {
    // DOUBLEPRECISION gives the same token as DOUBLE and so prints as DOUBLE; built-in call
    // statements need no semicolon and chain into sequences.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x = sin(y) + power(a, b);", "(= x (+ (sin y) (power a b)))"},
        {"x = byte(a) * integer(b) * single(c) * double(d);",
         "(= x (* (* (* (byte a) (integer b)) (single c)) (double d)))"},
        {"x = GridSum(a, b, 0) + pi + CurrentYear;", "(= x (+ (+ (GridSum a b 0) pi) CurrentYear))"},
        {"x = SimplexLP(a, b, MAXIMISE, c, d);", "(= x (SimplexLP a b MAXIMISE c d))"},
        {"CreateMatrix(m, 3, 4, DOUBLEPRECISION, ERASE)", "(CreateMatrix m 3 4 DOUBLE ERASE)"},
        {"InitialiseMatrix(m, SINGLE, 0)", "(InitialiseMatrix m SINGLE 0)"},
        {"InitialiseTemporal(m, BYTE, NOERASE)", "(InitialiseTemporal m BYTE NOERASE)"},
        {"QuickSort(m, 1, DESCENDING, COL)", "(QuickSort m 1 DESCENDING COL)"},
        {"WhereTo(tx, ty, 1, 2, dir)", "(WhereTo tx ty 1 2 dir)"},
        {"Identity(m, 2, 2) ShowMessage(m) RefreshScreen",
         "(seq (seq (Identity m 2 2) (ShowMessage m)) RefreshScreen)"},
    };
    for (const auto& [body, tree] : cases) EXPECT_EQ(MainBody(body), tree) << body;
}

TEST_F(ParserTest, UserFunctionsAndCalls) {
    // Arguments nest as left-leaning args lists, and f's parameters get offsets 8, 12 and 16 in
    // declaration order, with the by-reference b given a kind value different from a and c.
    ASSERT_EQ(Parse("function f(a, &b, c) { b = a + c; return b; }\n"
                    "function Main() { f(1, x, 2) y = f(x, z, 3); return y; }"),
              0);
    EXPECT_EQ(MessageTexts(), Texts{});
    ASSERT_EQ(sink.functions.size(), 2u);
    const GeneratedFunction& f = sink.functions[0];
    EXPECT_EQ(f.name, "f");
    EXPECT_EQ(f.body, "(seq (= b (+ a c)) (return b))");
    EXPECT_EQ(f.parameterKinds, (std::vector<std::uint16_t>{2, 18, 2}));
    EXPECT_EQ(f.parameterOffsets, (std::vector<std::int32_t>{8, 12, 16}));
    EXPECT_EQ(f.address, 0);
    EXPECT_EQ(sink.functions[1].body,
              "(seq (seq (call f (args (args 1 x) 2)) (= y (call f (args (args x z) 3)))) (return y))");
    EXPECT_EQ(sink.functions[1].address, 100);
    // Parameters are gone once their function is closed.
    EXPECT_EQ(symbols.Find("c"), nullptr);
}

TEST_F(ParserTest, StepUsedAsValueNamesTheSteppedVariable) {
    // The ++ node used as a value carries the same symbol as the name it steps.
    sink.inspect = [](SyntaxNode* body) {
        const SyntaxNode* step = body->operands[0];
        ASSERT_EQ(step->kind, token::Increment);
        ASSERT_NE(step->symbol, nullptr);
        EXPECT_EQ(step->symbol, step->operands[0]->symbol);
        EXPECT_EQ(step->symbol->name, "x");
    };
    ASSERT_EQ(Parse("function Main() { return x++; }"), 0);
    EXPECT_EQ(sink.functions.at(0).body, "(return (++ x))");
}

TEST_F(ParserTest, NodesCarryTheLineTheyWereMadeOn) {
    std::vector<int> lines;
    sink.inspect = [&](SyntaxNode* body) {
        for (const SyntaxNode* statement : ChainItems(body, node_kind::Sequence)) lines.push_back(statement->line);
    };
    ASSERT_EQ(Parse("function Main()\n{\n  x = 1;\n\n  y = 2\n  ;\n  return y;\n}"), 0);
    EXPECT_EQ(lines, (std::vector<int>{3, 6, 7}));
}

TEST_F(ParserTest, SyntaxThatIsRejected) {
    // Each body must yield Syntax error as its first message; return 1 is appended so the function
    // body still ends normally.
    const std::vector<std::string> bodies = {
        "sin(x);",
        "x = pi();",
        "x = a[1];",
        "a[1, 2];",
        "for (;;) x = 1;",
        "for (i = 0; i < 3) x = 1;",
        "switch (k) { case 2.5: x = 1; }",
        "switch (k) { case k: x = 1; }",
        "switch (k) { default: x = 0; case 1: x = 1; }",
        "switch (k) { }",
        "CreateMatrix(m, 3, 4, 5, ERASE)",
        "x = ShowMessage(y);",
        "(x) = 1;",
        "x++ = 1;",
        "x = y++ ++;",
    };
    for (const std::string& body : bodies) {
        Parse("function Main() { " + body + " return 1; }");
        const Texts texts = MessageTexts();
        EXPECT_TRUE(!texts.empty() && texts[0] == "Syntax error") << body;
    }
}

TEST_F(ParserTest, CallStatementNeedsNoSemicolon) {
    // A call statement ends without a semicolon, and an empty argument list leaves only the
    // callee.
    EXPECT_EQ(MainBody("f(a, b) x = 1;"), "(seq (call f (args a b)) (= x 1))");
    EXPECT_EQ(MainBody("f() f();"), "(seq (call f) (call f))");
}

TEST_F(ParserTest, ChecksMadeWhileParsing) {
    // Every program still parses with result 0; only the messages differ. At top level, statements
    // using only X and Y pass silently, while one reading y does not.
    const std::vector<std::pair<std::string, Texts>> cases = {
        {"function Main() { Main(); return 1; }", {"Function \"Main\" cannot call itself"}},
        {"function f() { return Initialisation(); } function Main() { Finalisation() return 1; }",
         {"Cannot call function \"Initialisation\"", "Cannot call function \"Finalisation\""}},
        {"x = 1;", {"Statement not in a function"}},
        {"X = y;", {"Statement not in a function"}},
        {"X = 1; Y[2, 3] = X;", {}},
        {"return 1;", {"return not in function"}},
        {"function f() { return 1; } function Main() { x = f + 1; f++; return x; }",
         {"Cannot call function \"f\" without the required parameters",
          "Cannot call function \"f\" without the required parameters"}},
        {"function f(Rate) { return 1; }",
         {"Cannot pass global variables into a function.  Hint: Retype this variable with all lower case "
          "characters to make it local."}},
        {"function f(&Rate) { return 1; }",
         {"Cannot pass global variables into a function once they have been declared."}},
        {"function f(a b); function g() { return 1; }", {"Syntax error", "Cannot nest functions"}},
        {"function f(x);\nfunction Main() { return 1; }",
         {"Function \"f\" has no body: a function must be defined with its body before it is called"}},
        {"function Main() { Rate = 1; return Rate; } function Rate() { return 2; }",
         {"Function \"Rate\" must be defined before its name is used"}},
        {"function f() { return 1; } function g(f) { return 1; }",
         {"Function \"f\" cannot be used as a parameter"}},
    };
    for (const auto& [program, expected] : cases) {
        EXPECT_EQ(Parse(program), 0) << program;
        EXPECT_EQ(MessageTexts(), expected) << program;
    }
}

TEST_F(ParserTest, RecoveryResumesAtTheNextStatement) {
    ASSERT_EQ(Parse("function Main() {\n  x = 1 y = 2;\n  z = 3;\n  return z;\n}"), 0);
    EXPECT_EQ(MessageTexts(), Texts{"Syntax error"});
    EXPECT_EQ(messages.Messages()[0].line, 2);
    ASSERT_EQ(sink.functions.size(), 1u);
    EXPECT_EQ(sink.functions[0].body, "(seq (= z 3) (return z))");

    // Each error ends its recovery, so the next one is reported again.
    ASSERT_EQ(Parse("function Main() { x = ; y = ; return 1; }"), 0);
    EXPECT_EQ(MessageTexts(), (Texts{"Syntax error", "Syntax error"}));
}

TEST_F(ParserTest, UnrecoverableErrorAbandonsTheParse) {
    // A syntax error with input left to recover on still returns 0; one at end of input returns 1,
    // as does a lone }.
    EXPECT_EQ(Parse("function Main() { x = 1 + ; }"), 0);
    EXPECT_EQ(Parse("function Main() { x = 1 +"), 1);
    EXPECT_EQ(MessageTexts(), Texts{"Syntax error"});
    EXPECT_EQ(Parse("}"), 1);
}

TEST_F(ParserTest, DeepNestingHitsTheParseStackBound) {
    // Each nesting form has a size that fits and one that overflows: 100 parentheses or blocks fit
    // and 200 do not, 25 cases fit and 40 do not, since each case nests inside the one before. An
    // overflow returns 1 with Parser stack overflow as its only message.
    const auto nested = [](int depth) {
        return "function Main() { x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + "; return x; }";
    };
    const auto blocks = [](int depth) {
        return "function Main() { " + std::string(depth, '{') + "x = 1;" + std::string(depth, '}') + " return x; }";
    };
    const auto cases = [](int count) {
        std::string text = "function Main() { switch (k) { ";
        for (int i = 0; i < count; ++i) text += "case " + std::to_string(i) + ": x = 1; ";
        return text + "} return x; }";
    };
    const std::vector<std::pair<std::string, bool>> programs = {
        {nested(100), true}, {nested(200), false}, {nested(100000), false},
        {blocks(100), true}, {blocks(200), false},
        {cases(25), true},   {cases(40), false},
    };
    for (const auto& [program, fits] : programs) {
        const int result = Parse(program);
        if (fits) {
            EXPECT_EQ(result, 0) << program.substr(0, 60);
            EXPECT_EQ(MessageTexts(), Texts{}) << program.substr(0, 60);
        } else {
            EXPECT_EQ(result, 1) << program.substr(0, 60);
            EXPECT_EQ(MessageTexts(), Texts{"Parser stack overflow"}) << program.substr(0, 60);
        }
    }
}

TEST_F(ParserTest, LongChainsStayShallowButLongExpressionsAreBounded) {
    std::string statements;
    // 20000 statements chain without reaching the stack bound: ChainItems counts 20001 items
    // including the return. Rendering is off so only the count is taken.
    for (int i = 0; i < 20000; ++i) statements += "x = x + 1;\n";
    std::size_t count = 0;
    sink.render = false;
    sink.inspect = [&](SyntaxNode* body) { count = ChainItems(body, node_kind::Sequence).size(); };
    ASSERT_EQ(Parse("function Main() {\n" + statements + "return x; }"), 0);
    EXPECT_EQ(count, 20001u);

    std::string sum = "x = a";
    // A sum longer than kMaxTreeDepth is refused with result 1 before any function reaches the
    // sink.
    for (int i = 0; i < kMaxTreeDepth + 10; ++i) sum += "+a";
    EXPECT_EQ(Parse("function Main() { " + sum + "; return x; }"), 1);
    EXPECT_EQ(MessageTexts(), Texts{"Expression nested too deeply"});
    EXPECT_TRUE(sink.functions.empty());
}

TEST_F(ParserTest, FatalScannerErrorsPropagate) {
    // An unclosed comment or a 120-digit literal throws CompileAbandoned out of ParseModel instead
    // of returning a result.
    EXPECT_THROW(Parse("function Main() { /* open"), CompileAbandoned);
    EXPECT_EQ(MessageTexts(), Texts{"end of file in comment"});
    EXPECT_THROW(Parse("function Main() { x = " + std::string(120, '7') + "; }"), CompileAbandoned);
}

TEST_F(ParserTest, RepeatedCompilesAreIndependent) {
    const std::string program = "function f(a) { return a * 2; }\nfunction Main() { x = f(3) + y; return x; }";
    ASSERT_EQ(Parse(program), 0);
    const std::vector<GeneratedFunction> first = sink.functions;
    // The failed parse between two parses of the same program must change neither the trees nor
    // the next slot address the program ends with.
    const std::int32_t slots = symbols.NextSlotAddress();
    ASSERT_EQ(Parse("function Main() { x = ; }"), 0);
    ASSERT_EQ(Parse(program), 0);
    EXPECT_EQ(MessageTexts(), Texts{});
    ASSERT_EQ(sink.functions.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(sink.functions[i].body, first[i].body);
    EXPECT_EQ(symbols.NextSlotAddress(), slots);
}

TEST_F(ParserTest, ArbitraryInputNeverBreaksTheParser) {
    // Fixed seed 11 makes the inputs the same on every run; one character in eight is any byte and
    // the rest come from the alphabet. Each parse must return 0 or 1 or stop with
    // CompileAbandoned.
    std::mt19937 random(11);
    const std::string alphabet = "function Main(){}();,=+-*/<>!&|[]:ifelsewhilecase 0123.5eD\n\t\"#$xyZ";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t length = random() % 400;
        for (std::size_t i = 0; i < length; ++i) {
            text += random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        try {
            const int result = Parse(text);
            EXPECT_TRUE(result == 0 || result == 1);
        } catch (const CompileAbandoned&) {
            // A fatal scanner error: the compile stops cleanly.
        }
    }
}

}  // namespace
}  // namespace dorirav
