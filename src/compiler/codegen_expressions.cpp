// Code of expressions, built-in calls and user-function calls.

#include <array>
#include <span>
#include <stdexcept>
#include <string>

#include "compiler/codegen.h"
#include "compiler/compile_messages.h"
#include "compiler/symbol_table.h"

namespace dorirav {
namespace {

using E = LibraryEntry;

struct BuiltInRow {
    int kind;
    BuiltInForm form;
};

// operandCount is how many leading operand slots BuiltIn requires and pushes. hasResult decides
// whether the node's temporary is pushed first and whether the temporaries pass gives the node
// one. Every kind must be below 350 to fit FindBuiltIn's table, and a kind listed twice keeps only
// its later row. Zero-operand rows such as Pi push just the temporary; RefreshScreen pushes
// nothing.
constexpr BuiltInRow kBuiltIns[] = {
    // Expression built-ins: the routine writes the node's temporary.
    {token::ByteConversion, {E::ByteType, 1, true}},
    {token::IntegerConversion, {E::IntegerType, 1, true}},
    {token::SingleConversion, {E::SingleType, 1, true}},
    {token::DoubleConversion, {E::DoubleType, 1, true}},
    {token::Ln, {E::NaturalLog, 1, true}},
    {token::Log10, {E::Log10, 1, true}},
    {token::Exp, {E::Exp, 1, true}},
    {token::Sqrt, {E::Sqrt, 1, true}},
    {token::Sin, {E::Sin, 1, true}},
    {token::Cos, {E::Cos, 1, true}},
    {token::Tan, {E::Tan, 1, true}},
    {token::Arcsin, {E::ArcSin, 1, true}},
    {token::Arccos, {E::ArcCos, 1, true}},
    {token::Arctan, {E::ArcTan, 1, true}},
    {token::Rand, {E::Rand, 1, true}},
    {token::Odd, {E::Odd, 1, true}},
    {token::Even, {E::Even, 1, true}},
    {token::MatrixWidth, {E::MatrixWidth, 1, true}},
    {token::MatrixHeight, {E::MatrixHeight, 1, true}},
    {token::Transpose, {E::Transpose, 1, true}},
    {token::MatrixInverse, {E::MatrixInverse, 1, true}},
    {token::NumberOfDaysInYear, {E::NumberOfDaysInYear, 1, true}},
    {token::Round, {E::Round, 1, true}},
    {token::Trunc, {E::Trunc, 1, true}},
    {token::Abs, {E::Abs, 1, true}},
    {token::Median, {E::Median, 1, true}},
    {token::Mean, {E::Mean, 1, true}},
    {token::Power, {E::Power, 2, true}},
    {token::Div, {E::Dividend, 2, true}},
    {token::Mod, {E::Mod, 2, true}},
    {token::Min, {E::Min, 2, true}},
    {token::Max, {E::Max, 2, true}},
    {token::SliceRow, {E::SliceRow, 2, true}},
    {token::SliceCol, {E::SliceCol, 2, true}},
    {token::NumberOfDaysInMonth, {E::NumberOfDaysInMonth, 2, true}},
    {token::ZeroMedian, {E::ZeroMedian, 2, true}},
    {token::ZeroMean, {E::ZeroMean, 2, true}},
    {token::ZeroValues, {E::ZeroValues, 2, true}},
    {token::GridSum, {E::GridSum, 3, true}},
    {token::GridDiff, {E::GridDiff, 3, true}},
    {token::GridProd, {E::GridProd, 3, true}},
    {token::GridDiv, {E::GridDiv, 3, true}},
    {token::SimplexLP, {E::SimplexLP, 5, true}},
    {token::Pi, {E::Pi, 0, true}},
    {token::TimeStepLength, {E::TimeStepLength, 0, true}},
    {token::CurrentHour, {E::CurrentHour, 0, true}},
    {token::CurrentDay, {E::CurrentDay, 0, true}},
    {token::CurrentWeek, {E::CurrentWeek, 0, true}},
    {token::CurrentFortnight, {E::CurrentFortnight, 0, true}},
    {token::CurrentMonth, {E::CurrentMonth, 0, true}},
    {token::CurrentYear, {E::CurrentYear, 0, true}},
    {token::DayOfMonth, {E::DayOfMonth, 0, true}},
    // Statement built-ins: the routine works on its name arguments.
    {token::CreateMatrix, {E::CreateMatrix, 5, false}},
    {token::InitialiseMatrix, {E::InitialiseMatrix, 3, false}},
    {token::Identity, {E::Identity, 3, false}},
    {token::WhereTo, {E::WhereTo, 5, false}},
    {token::ShowMessage, {E::ShowMessage, 1, false}},
    {token::QuickSort, {E::QuickSort, 4, false}},
    {token::InitialiseTemporal, {E::InitTemp, 3, false}},
    {token::RefreshScreen, {E::RefreshScreen, 0, false}},
};

// The code a keyword argument passes; nullopt for a node that is not one.
std::optional<std::uint8_t> KeywordCode(int kind) {
    // Keyword arguments are pushed as small constants rather than evaluated. The codes are shared
    // across keyword families, so Descending, Col, Minimise and NoErase all push 0, and only the
    // receiving routine gives the number its meaning. BuiltIn treats nullopt as "an ordinary
    // operand".
    switch (kind) {
        case token::BytePrecision: case token::Descending: case token::Col:
        case token::Minimise: case token::NoErase:
            return 0;
        case token::IntegerPrecision: case token::Ascending: case token::Row:
        case token::Maximise: case token::Erase:
            return 1;
        case token::SinglePrecision:
            return 2;
        case token::DoublePrecision:
            return 3;
        default:
            return std::nullopt;
    }
}

// The leaf must have a symbol, since it is dereferenced unchecked; constants are names beginning
// with "##CONST".
bool IsConstantLeaf(const SyntaxNode* node) { return node->symbol->name.starts_with("##CONST"); }

// A badly shaped tree throws std::logic_error, whereas a fault in the user's formula goes to
// messages_ and generation carries on.
[[noreturn]] void Malformed(const std::string& what) {
    throw std::logic_error("malformed syntax tree: " + what);
}

// slot must lie within the operands array; an empty slot means the tree is malformed.
const SyntaxNode* Required(const SyntaxNode* node, int slot) {
    const SyntaxNode* operand = node->operands[static_cast<std::size_t>(slot)];
    if (operand == nullptr) Malformed("node kind " + std::to_string(node->kind) + " lacks an operand");
    return operand;
}

}  // namespace

// The table is filled once, on the first call. Kinds without a row stay null because the array is
// value-initialised, and kinds outside 0 to 349 return null without indexing.
const BuiltInForm* FindBuiltIn(int kind) {
    // Node kinds are token numbers, below 350: a direct table beats a search.
    static constexpr std::size_t kKinds = 350;
    static const std::array<const BuiltInForm*, kKinds> byKind = [] {
        std::array<const BuiltInForm*, kKinds> table{};
        for (const BuiltInRow& row : kBuiltIns) table[static_cast<std::size_t>(row.kind)] = &row.form;
        return table;
    }();
    return kind >= 0 && static_cast<std::size_t>(kind) < kKinds ? byKind[static_cast<std::size_t>(kind)] : nullptr;
}

// Single-character operators use their character code as the node kind. Expression checks this
// mapping before any other kind.
std::optional<LibraryEntry> BinaryOperatorEntry(int kind) {
    switch (kind) {
        case '+': return E::Add;
        case '-': return E::Sub;
        case '*': return E::Mult;
        case '/': return E::Div;
        case '<': return E::LT;
        case '>': return E::GT;
        case token::GreaterEqual: return E::GE;
        case token::LessEqual: return E::LE;
        case token::NotEqual: return E::NE;
        case token::Equal: return E::EQ;
        case token::And: return E::And;
        case token::Or: return E::Or;
        default: return std::nullopt;
    }
}

// Parameters live in the running function's frame and are addressed from EBP. Every other name,
// local variables included, is a data slot addressed from EDI, with the symbol's address as the
// displacement.
Operand CodeGenerator::NameOperand(const SyntaxNode* leaf) const {
    if (leaf == nullptr || leaf->symbol == nullptr) Malformed("a name without a symbol");
    const SymbolEntry& symbol = *leaf->symbol;
    return {symbol.Is(symbol_flag::Parameter) ? OperandBase::Ebp : OperandBase::Edi, symbol.address};
}

// Temporaries are data slots, so they are EDI-based even inside a function. A number the symbol
// table has no entry for is a malformed tree.
Operand CodeGenerator::TemporaryOperand(int number) const {
    const SymbolEntry* entry = symbols_.TemporaryEntry(number);
    if (entry == nullptr) Malformed("temporary " + std::to_string(number) + " was never made");
    return {OperandBase::Edi, entry->address};
}

// Leaves and steps yield the variable's own slot; every other node yields the temporary its value
// was computed into. The null check can come last because IsLeaf and IsStep already return false
// for null.
Operand CodeGenerator::OperandOf(const SyntaxNode* node) const {
    if (IsLeaf(node)) return NameOperand(node);
    // x++ and x-- stand for the variable after the step.
    if (IsStep(node)) return NameOperand(Required(node, 0));
    if (node == nullptr) Malformed("a missing operand");
    return TemporaryOperand(node->temporary);
}

void CodeGenerator::PushConstant(const SyntaxNode* keyword) {
    const auto code = KeywordCode(keyword->kind);
    if (!code) Malformed("node kind " + std::to_string(keyword->kind) + " is no keyword argument");
    Emit(x86::PushSmallConstant(*code));
}

// Loads the LineNumber slot's address and stores the node's line through it, so the call that
// follows runs with that line recorded.
void CodeGenerator::SetLine(const SyntaxNode* node) {
    LoadLibraryAddress(E::LineNumber);
    Emit(x86::StoreLine(node->line));
}

void CodeGenerator::LoadLibraryAddress(LibraryEntry entry) {
    Emit(x86::LoadLibrary(entry, symbols_.LibrarySlot(entry)));
}

// Library routines remove their own arguments, so no stack cleanup follows this call.
void CodeGenerator::Library(LibraryEntry entry) {
    LoadLibraryAddress(entry);
    Emit(x86::CallEax());
}

// Null and leaf nodes emit nothing, because their value already sits in the name's slot. Dispatch
// then tries step, binary operator, '!', element read and user call, and finally built-ins. A
// statement built-in or an unknown kind reaching here is malformed.
void CodeGenerator::Expression(const SyntaxNode* node) {
    if (node == nullptr || IsLeaf(node)) return;
    if (IsStep(node)) return Step(node);
    if (const auto entry = BinaryOperatorEntry(node->kind)) return Binary(node, *entry);
    switch (node->kind) {
        case '!': return Not(node);
        case node_kind::Element: return ElementRead(node);
        case node_kind::Call: return UserCall(node);
        default: break;
    }
    const BuiltInForm* form = FindBuiltIn(node->kind);
    if (form == nullptr || !form->hasResult) Malformed("node kind " + std::to_string(node->kind) + " is no expression");
    BuiltIn(node);
}

// Both operands are computed before anything is pushed, so an operand's own call never interleaves
// with these pushes. The order is left, right, destination. Example: in a + b * c, Mult writes
// temporary t2, then Add gets a, t2 and this node's t1.
void CodeGenerator::Binary(const SyntaxNode* node, LibraryEntry entry) {
    const SyntaxNode* left = Required(node, 0);
    const SyntaxNode* right = Required(node, 1);
    Expression(left);
    Expression(right);
    SetLine(node);
    Push(left);
    Push(right);
    Push(node);
    Library(entry);
}

// The temporaries pass may give this node its operand's own temporary, so the routine can read and
// write the same slot.
void CodeGenerator::Not(const SyntaxNode* node) {
    const SyntaxNode* operand = Required(node, 0);
    SetLine(node);
    Expression(operand);
    Push(operand);
    Push(node);
    Library(E::Not);
}

// The only argument is the variable itself, since OperandOf maps a step to its name; the routine
// changes it in place.
void CodeGenerator::Step(const SyntaxNode* node) {
    SetLine(node);
    Push(node);
    Library(node->kind == token::Increment ? E::Increment : E::Decrement);
}

// Only the indices are evaluated, and the matrix operand is pushed as it is. The order is
// destination, matrix, x, y, then the read flag.
void CodeGenerator::ElementRead(const SyntaxNode* node) {
    const SyntaxNode* matrix = Required(node, 0);
    const SyntaxNode* x = Required(node, 1);
    const SyntaxNode* y = Required(node, 2);
    Expression(x);
    Expression(y);
    Push(node);
    Push(matrix);
    Push(x);
    Push(y);
    Emit(x86::PushSmallConstant(0));  // read the element into the node's temporary
    Library(E::Array2Index);
}

// Every counted operand slot is checked before any code is emitted, so a malformed node throws
// without leaving a partial call behind. The kind must have a row, because FindBuiltIn's result is
// dereferenced unchecked. Ordinary operands are computed first; then the temporary, if any, and
// the operands are pushed in slot order, with keywords pushed as their codes.
void CodeGenerator::BuiltIn(const SyntaxNode* node) {
    const BuiltInForm& form = *FindBuiltIn(node->kind);
    for (int slot = 0; slot < form.operandCount; ++slot) Required(node, slot);
    const auto operands = std::span(node->operands).first(static_cast<std::size_t>(form.operandCount));
    if (form.entry != E::RefreshScreen) SetLine(node);
    for (const SyntaxNode* operand : operands) {
        if (!KeywordCode(operand->kind)) Expression(operand);
    }
    if (form.hasResult) Push(node);
    for (const SyntaxNode* operand : operands) {
        if (KeywordCode(operand->kind)) {
            PushConstant(operand);
        } else {
            Push(operand);
        }
    }
    Library(form.entry);
}

// Nothing is emitted when the symbol's flags are anything other than exactly Function. Arguments
// are pushed last first, and any beyond the declared parameters go as plain by-value parameters. A
// wrong count is reported after the pushes. Assign copies the result in EAX into this node's
// temporary, then one pop per declared parameter removes the arguments.
void CodeGenerator::UserCall(const SyntaxNode* node) {
    const SyntaxNode* nameLeaf = Required(node, 0);
    if (nameLeaf->symbol == nullptr) Malformed("a call without a function symbol");
    const SymbolEntry& function = *nameLeaf->symbol;
    if (function.flags != symbol_flag::Function) {
        messages_.Report("\"" + function.name + "\" not a function");
        return;
    }
    SetLine(node);
    // Last argument first, so that the first lands at [EBP + 8] in the callee.
    const std::vector<SyntaxNode*> arguments = ChainItems(node->operands[1], node_kind::ArgumentList);
    const std::size_t arity = function.parameterKinds.size();
    for (std::size_t index = arguments.size(); index-- > 0;) {
        const std::uint16_t kind = index < arity ? function.parameterKinds[index] : symbol_flag::Parameter;
        Argument(arguments[index], kind, function);
    }
    if (arguments.size() < arity) {
        messages_.Report("Not enough parameters in call to function " + function.name);
    } else if (arguments.size() > arity) {
        messages_.Report("Too many parameters in call to function " + function.name);
    }
    // The displacement counts from the end of the call: a function at 100 called from offset 400
    // with a 5-byte call gives 100 - 405 = -305.
    const std::int32_t callEnd = CodeOffset() + static_cast<std::int32_t>(kCallSize);
    Emit(x86::CallFunction(function.name, function.address, function.address - callEnd));
    Emit(x86::PushEax());
    Push(node);
    LoadLibraryAddress(E::Assign);
    Emit(x86::CallEaxNoOptimisation());
    for (std::size_t parameter = 0; parameter < arity; ++parameter) Emit(x86::PopEax());
}

// A reference parameter must be given a non-constant name, whose own slot is pushed; anything else
// is reported and pushes nothing. A name or step passed by value is first copied into its
// temporary, so the callee cannot change the caller's variable. Any other expression is already in
// its own temporary.
void CodeGenerator::Argument(const SyntaxNode* argument, std::uint16_t parameterKind, const SymbolEntry& function) {
    if (argument == nullptr) Malformed("a missing argument");
    if ((parameterKind & symbol_flag::Reference) != 0) {
        if (!IsLeaf(argument) || IsConstantLeaf(argument)) {
            messages_.Report("Reference parameter in call to function " + function.name + " must be a variable!");
            return;
        }
        Push(argument);  // the callee works on the caller's own object
        return;
    }
    Expression(argument);
    if (IsLeaf(argument) || IsStep(argument)) {
        const Operand copy = TemporaryOperand(argument->temporary);
        CopyInto(OperandOf(argument), copy);
        Emit(x86::Push(copy));
        return;
    }
    Push(argument);
}

// Assign takes the source first and the destination last, the same order the other routines here
// use for their result.
void CodeGenerator::CopyInto(const Operand& source, const Operand& copy) {
    Emit(x86::Push(source));
    Emit(x86::Push(copy));
    Library(E::Assign);
}

}  // namespace dorirav
