#pragma once
// Code generation: turns each completed function's syntax tree into listing
// lines of 32-bit x86 code. The generated code does no arithmetic itself; every
// operation calls a library routine through its data slot. EDI holds the data
// base (slot k at [EDI + 4k]), EBP the frame of the running function
// (parameter i at [EBP + 8 + 4i]), and EAX a function's result. Library
// routines remove their own arguments; callers of user functions remove theirs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/library_table.h"
#include "compiler/listing.h"
#include "compiler/syntax_tree.h"
#include "compiler/x86_encoder.h"

namespace dorirav {

class CompileMessages;
class SymbolTable;

// Make one per compile: its listing, code offset and label numbering start
// from nothing.
class CodeGenerator : public FunctionSink {
public:
    // Switches nest at most this deep; a deeper one gets no code for its cases.
    static constexpr std::size_t kMaxSwitchDepth = 10;

    CodeGenerator(SymbolTable& symbols, CompileMessages& messages);

    int CodeOffset() const override { return listing_.CodeOffset(); }
    void GenerateFunction(SymbolEntry& function, SyntaxNode* body) override;

    // Sizes the listing for a formula of `sourceBytes` characters, so that
    // it rarely has to grow (and copy itself) while code is generated.
    void ReserveForSource(std::size_t sourceBytes);

    Listing& GetListing() { return listing_; }
    const Listing& GetListing() const { return listing_; }
    // Every label of the compile, indexed by label number.
    std::vector<Label>& Labels() { return labels_; }

private:
    // Temporaries (codegen_temporaries.cpp).
    void AssignTemporaries(SyntaxNode* node);
    void AssignCallTemporaries(SyntaxNode* call);
    int NewTemporary();

    // Statements (codegen.cpp).
    void Statement(const SyntaxNode* node);
    void If(const SyntaxNode* node);
    void While(const SyntaxNode* node);
    void For(const SyntaxNode* node);
    void Switch(const SyntaxNode* node);
    void Cases(const SyntaxNode* list, const SyntaxNode* selector);
    void Return(const SyntaxNode* node);
    void Assignment(const SyntaxNode* node);
    std::size_t TestAndBranch(const SyntaxNode* condition);

    // Expressions (codegen_expressions.cpp).
    void Expression(const SyntaxNode* node);
    void Binary(const SyntaxNode* node, LibraryEntry entry);
    void Not(const SyntaxNode* node);
    void Step(const SyntaxNode* node);
    void ElementRead(const SyntaxNode* node);
    void BuiltIn(const SyntaxNode* node);
    void UserCall(const SyntaxNode* node);
    void Argument(const SyntaxNode* argument, std::uint16_t parameterKind, const SymbolEntry& function);

    void CopyInto(const Operand& source, const Operand& copy);

    // Operands and emission helpers (codegen_expressions.cpp).
    Operand OperandOf(const SyntaxNode* node) const;
    Operand NameOperand(const SyntaxNode* leaf) const;
    Operand TemporaryOperand(int number) const;
    void Push(const SyntaxNode* node) { Emit(x86::Push(OperandOf(node))); }
    void PushConstant(const SyntaxNode* keyword);
    void SetLine(const SyntaxNode* node);
    void Library(LibraryEntry entry);
    void LoadLibraryAddress(LibraryEntry entry);
    [[gnu::always_inline]] void Emit(const Instruction& instruction) { listing_.Complete(instruction); }

    // Labels (codegen.cpp).
    std::size_t NewLabel();
    std::size_t PlaceNewLabel();
    void JumpForward(std::size_t label, bool conditional);
    void JumpBack(std::size_t label);
    void Place(std::size_t label);

    SymbolTable& symbols_;
    CompileMessages& messages_;
    Listing listing_;
    std::vector<Label> labels_;
    SymbolEntry* function_ = nullptr;
    std::vector<std::size_t> returnLabels_;
    // Per open switch, innermost last: the end labels of its cases.
    std::vector<std::vector<std::size_t>> switchEndLabels_;
};

// A built-in function or statement: the routine it calls, how many operands it
// has, and whether it computes a value into the node's temporary.
struct BuiltInForm {
    LibraryEntry entry;
    int operandCount;
    bool hasResult;
};

// The form of a built-in node kind; null for any other kind.
const BuiltInForm* FindBuiltIn(int kind);
// The routine of a binary operator node kind (unary minus included).
std::optional<LibraryEntry> BinaryOperatorEntry(int kind);

// True for a leaf naming a variable, a constant or a parameter.
inline bool IsLeaf(const SyntaxNode* node) { return node != nullptr && node->kind == node_kind::Name; }
// True for `x++` and `x--`, whose value is the variable after the step.
inline bool IsStep(const SyntaxNode* node) {
    return node != nullptr && (node->kind == token::Increment || node->kind == token::Decrement);
}

}  // namespace dorirav
