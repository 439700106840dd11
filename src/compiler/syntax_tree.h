#pragma once
// Token numbers of the model language, the syntax tree the parser builds for
// each function body, and the interface through which completed functions
// reach code generation.

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace dorirav {

struct SymbolEntry;

// Token numbers. Single-character tokens are their character code; the same
// numbers serve as syntax-tree node kinds.
namespace token {
inline constexpr int EndOfInput = 0;
inline constexpr int Error = 256;
inline constexpr int Identifier = 257;
inline constexpr int IntegerLiteral = 258;
inline constexpr int RealLiteral = 259;
inline constexpr int ByteConversion = 260;     // byte
inline constexpr int IntegerConversion = 261;  // integer
inline constexpr int DoubleConversion = 262;   // double
inline constexpr int CreateMatrix = 263;
inline constexpr int While = 264;
inline constexpr int If = 265;
inline constexpr int Else = 266;
inline constexpr int Return = 267;
inline constexpr int Function = 268;
inline constexpr int Switch = 269;
inline constexpr int Case = 270;
inline constexpr int Default = 271;
inline constexpr int Ampersand = 272;  // &
inline constexpr int MatrixWidth = 273;
inline constexpr int MatrixHeight = 274;
inline constexpr int RefreshScreen = 275;
inline constexpr int SingleConversion = 276;  // single
inline constexpr int Ln = 277;
inline constexpr int Log10 = 278;
inline constexpr int For = 279;
inline constexpr int Increment = 280;  // ++
inline constexpr int Decrement = 281;  // --
inline constexpr int CurrentHour = 282;
inline constexpr int CurrentDay = 283;
inline constexpr int CurrentWeek = 284;
inline constexpr int CurrentFortnight = 285;
inline constexpr int CurrentMonth = 286;
inline constexpr int CurrentYear = 287;
inline constexpr int InitialiseTemporal = 288;
inline constexpr int Exp = 289;
inline constexpr int Sin = 290;
inline constexpr int Cos = 291;
inline constexpr int Tan = 292;
inline constexpr int Arcsin = 293;
inline constexpr int Arccos = 294;
inline constexpr int BytePrecision = 295;     // BYTE, BYTEPRECISION
inline constexpr int IntegerPrecision = 296;  // INTEGER, INTEGERPRECISION
inline constexpr int SinglePrecision = 297;   // SINGLE, SINGLEPRECISION
inline constexpr int DoublePrecision = 298;   // DOUBLE, DOUBLEPRECISION
inline constexpr int Arctan = 299;
inline constexpr int Power = 300;
inline constexpr int Sqrt = 301;
inline constexpr int Pi = 302;
inline constexpr int TimeStepLength = 303;
inline constexpr int Rand = 304;
inline constexpr int Odd = 305;
inline constexpr int Even = 306;
inline constexpr int Div = 307;
inline constexpr int Mod = 308;
inline constexpr int Min = 309;
inline constexpr int Max = 310;
inline constexpr int QuickSort = 311;
inline constexpr int Ascending = 312;
inline constexpr int Descending = 313;
inline constexpr int Row = 314;
inline constexpr int Col = 315;
inline constexpr int ShowMessage = 316;
inline constexpr int SimplexLP = 317;
inline constexpr int Maximise = 318;
inline constexpr int Minimise = 319;
inline constexpr int GridSum = 320;
inline constexpr int GridDiff = 321;
inline constexpr int GridProd = 322;
inline constexpr int GridDiv = 323;
inline constexpr int Transpose = 324;
inline constexpr int SliceRow = 325;
inline constexpr int SliceCol = 326;
inline constexpr int WhereTo = 327;
inline constexpr int NumberOfDaysInMonth = 328;
inline constexpr int NumberOfDaysInYear = 329;
inline constexpr int DayOfMonth = 330;
inline constexpr int Round = 331;
inline constexpr int Trunc = 332;
inline constexpr int Identity = 333;
inline constexpr int InitialiseMatrix = 334;
inline constexpr int MatrixInverse = 335;
inline constexpr int Abs = 336;
inline constexpr int Median = 337;
inline constexpr int Mean = 338;
inline constexpr int ZeroMedian = 339;
inline constexpr int ZeroMean = 340;
inline constexpr int ZeroValues = 341;
inline constexpr int GreaterEqual = 342;  // >=
inline constexpr int LessEqual = 343;     // <=
inline constexpr int Equal = 344;         // ==
inline constexpr int NotEqual = 345;      // !=
inline constexpr int Or = 346;            // ||
inline constexpr int And = 347;           // &&
inline constexpr int Erase = 348;
inline constexpr int NoErase = 349;
}  // namespace token

// Node kinds that are not tokens of their own.
namespace node_kind {
// Statement sequence: (sequence so far, next statement). A block inside a
// sequence stays one item, itself a sequence.
inline constexpr int Sequence = ';';
inline constexpr int ArgumentList = ',';  // argument list: (list so far, next argument)
inline constexpr int Call = '(';          // user call: (function name leaf, arguments or none)
inline constexpr int Element = '[';       // a[x, y]: (name leaf, x, y)
inline constexpr int Assignment = '=';    // (target: name leaf or element, value)
inline constexpr int Name = token::Identifier;  // leaf naming `symbol`
}  // namespace node_kind

// One node of a function body's tree. Operand slots per kind:
// - binary operator (token or character code): left, right;
// - unary minus: kind '-', the integer constant 0, operand;
// - '!': operand;
// - name or literal: a leaf (kind Identifier) whose `symbol` is the variable
//   or the shared constant entry;
// - `x++`, `x--`: kind Increment/Decrement, the name leaf. `symbol` also names
//   the variable: used as a value, the node stands for the variable after
//   the step, so its operand is the variable's own slot;
// - element, assignment, call, sequence, argument list: see node_kind;
// - built-in call: its operands in written order; Precision, EraseOption,
//   SortOrder, SortDirection and Sense arguments are operand-less nodes of
//   their keyword's kind; SimplexLP: E, E, Sense, name, name (WhereTo and
//   CreateMatrix also fill all five slots);
// - if: condition, then, else or none; while: condition, body;
//   for: first part, condition, third part, body;
// - switch: selector, case list; case: label constant leaf (negated when
//   written with a minus sign), statement, rest of the list or none;
//   default: statement;
// - return: value.
// A missing statement (`;`, `{ }`, `error ;`) is a null operand.
struct SyntaxNode {
    int kind = 0;
    int line = 0;  // 1-based formula line current when the node was made
    SymbolEntry* symbol = nullptr;
    std::array<SyntaxNode*, 5> operands{};
    int temporary = 0;  // number of the temporary holding the value; 0 for none
    // Nesting depth, not counting statement-sequence and argument-list links.
    int depth = 1;
};

// Trees never nest deeper than this (see SyntaxNode::depth), so recursive
// walks over them are safe. Statement sequences and argument lists may be
// arbitrarily long: walk them with ChainItems, not by recursion.
inline constexpr int kMaxTreeDepth = 2000;

// The items of a left-nested chain of `chainKind` nodes (Sequence or
// ArgumentList) in written order; a node of another kind is a one-item chain
// and null gives none.
std::vector<SyntaxNode*> ChainItems(SyntaxNode* chain, int chainKind);
std::vector<const SyntaxNode*> ChainItems(const SyntaxNode* chain, int chainKind);

// Owns the nodes of the function being parsed; cleared once the function's
// code has been generated. The nodes live in blocks that are kept and reused
// by the next function, so a compile allocates only for its largest body.
class SyntaxTree {
public:
    // Throws std::bad_alloc when memory runs out; the parser reports that.
    // Made once per token or so: kept inline.
    SyntaxNode* Make(int kind, int line, SymbolEntry* symbol = nullptr,
                     SyntaxNode* a = nullptr, SyntaxNode* b = nullptr,
                     SyntaxNode* c = nullptr, SyntaxNode* d = nullptr, SyntaxNode* e = nullptr) {
        if (next_ == blockEnd_) NextBlock();
        SyntaxNode& node = *next_++;
        node = SyntaxNode{kind, line, symbol, {a, b, c, d, e}};
        // Chain links add no depth: chains are walked by ChainItems, not recursion.
        const auto depthOf = [](const SyntaxNode* operand) { return operand != nullptr ? operand->depth : 0; };
        if (kind == node_kind::Sequence || kind == node_kind::ArgumentList) {
            node.depth = std::max(depthOf(a), depthOf(b) + 1);
        } else {
            node.depth = 1 + std::max({depthOf(a), depthOf(b), depthOf(c), depthOf(d), depthOf(e)});
        }
        return &node;
    }
    void Clear() {
        nextBlock_ = 0;
        next_ = blockEnd_ = nullptr;
    }

private:
    static constexpr std::size_t kBlockNodes = 1024;

    // Moves on to the next block, making it when there is none.
    void NextBlock();

    std::vector<std::unique_ptr<SyntaxNode[]>> blocks_;
    std::size_t nextBlock_ = 0;  // the block after the one being filled
    SyntaxNode* next_ = nullptr;
    SyntaxNode* blockEnd_ = nullptr;
};

// Receives each function as soon as its closing brace has been read.
class FunctionSink {
public:
    virtual ~FunctionSink() = default;

    // The code offset the next function's code will begin at; the parser
    // records it as the function's address when the function is opened.
    virtual int CodeOffset() const = 0;

    // Generates the code of a completed function: entry code, body, exit
    // code. `body` is null for an empty body. The tree stays valid during the
    // call only; afterwards the parser frees it and closes the function in
    // the symbol table.
    virtual void GenerateFunction(SymbolEntry& function, SyntaxNode* body) = 0;
};

}  // namespace dorirav
