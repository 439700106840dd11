// Function frames, statements and labels.

#include "compiler/codegen.h"

#include <algorithm>
#include <new>
#include <string>

#include "compiler/compile_messages.h"
#include "compiler/symbol_table.h"

namespace dorirav {

CodeGenerator::CodeGenerator(SymbolTable& symbols, CompileMessages& messages)
    : symbols_(symbols), messages_(messages) {}

void CodeGenerator::ReserveForSource(std::size_t sourceBytes) {
    // Dense arithmetic gives about three instructions and sixteen code bytes
    // per four characters; the room is made a little larger, as growing the
    // listing would copy it, and room not written to costs no memory.
    // Room is only a hint: a huge formula, mostly comments perhaps, must not
    // fail here.
    constexpr std::size_t kLargestHint = std::size_t{8} << 20;
    const std::size_t hint = std::min(sourceBytes, kLargestHint);
    try {
        listing_.Reserve(hint, hint * 5);
    } catch (const std::bad_alloc&) {
    }
}

void CodeGenerator::GenerateFunction(SymbolEntry& function, SyntaxNode* body) {
    function_ = &function;
    returnLabels_.clear();
    switchEndLabels_.clear();
    Emit(x86::FunctionEntry(function.name));
    Emit(x86::MovEbpEsp());

    symbols_.BeginTemporaries(function);
    AssignTemporaries(body);
    symbols_.EndTemporaries(function);
    Statement(body);

    // Every return jumps here; the labels share the line of the exit code.
    for (const std::size_t label : returnLabels_) Place(label);
    if (returnLabels_.empty()) messages_.Report("No return from function " + function.name);
    Emit(x86::MovEspEbp());
    Emit(x86::PopEbp());
    Emit(x86::Ret());
    function_ = nullptr;
}

void CodeGenerator::Statement(const SyntaxNode* node) {
    if (node == nullptr) return;
    switch (node->kind) {
        case node_kind::Sequence:
            for (const SyntaxNode* statement : ChainItems(const_cast<SyntaxNode*>(node), node_kind::Sequence)) {
                Statement(statement);
            }
            return;
        case token::If: return If(node);
        case token::While: return While(node);
        case token::For: return For(node);
        case token::Switch: return Switch(node);
        case token::Return: return Return(node);
        case node_kind::Assignment: return Assignment(node);
        default: break;
    }
    const BuiltInForm* builtIn = FindBuiltIn(node->kind);
    if (builtIn != nullptr && !builtIn->hasResult) return BuiltIn(node);
    // A call, a step, a lone name or literal, or the expression part of a for.
    Expression(node);
}

std::size_t CodeGenerator::TestAndBranch(const SyntaxNode* condition) {
    Push(condition);
    Library(LibraryEntry::Test);
    Emit(x86::OrAlAl());
    const std::size_t whenFalse = NewLabel();
    JumpForward(whenFalse, true);
    return whenFalse;
}

void CodeGenerator::If(const SyntaxNode* node) {
    const SyntaxNode* condition = node->operands[0];
    Expression(condition);
    const std::size_t elsePart = TestAndBranch(condition);
    Statement(node->operands[1]);
    // The jump over the else part is there even when the part is empty.
    const std::size_t end = NewLabel();
    JumpForward(end, false);
    Place(elsePart);
    Statement(node->operands[2]);
    Place(end);
}

void CodeGenerator::While(const SyntaxNode* node) {
    const SyntaxNode* condition = node->operands[0];
    const std::size_t top = PlaceNewLabel();
    Expression(condition);
    const std::size_t end = TestAndBranch(condition);
    Statement(node->operands[1]);
    JumpBack(top);
    Place(end);
}

void CodeGenerator::For(const SyntaxNode* node) {
    const SyntaxNode* condition = node->operands[1];
    Statement(node->operands[0]);
    const std::size_t top = PlaceNewLabel();
    Expression(condition);
    const std::size_t end = TestAndBranch(condition);
    Statement(node->operands[3]);
    Statement(node->operands[2]);
    JumpBack(top);
    Place(end);
}

void CodeGenerator::Switch(const SyntaxNode* node) {
    const SyntaxNode* selector = node->operands[0];
    Expression(selector);
    if (switchEndLabels_.size() == kMaxSwitchDepth) {
        messages_.Report("Too many switches (max " + std::to_string(kMaxSwitchDepth) + ")!");
        return;
    }
    switchEndLabels_.emplace_back();
    Cases(node->operands[1], selector);
    // Every case body ends with a jump here: there is no fall-through.
    for (const std::size_t label : switchEndLabels_.back()) Place(label);
    switchEndLabels_.pop_back();
}

void CodeGenerator::Cases(const SyntaxNode* list, const SyntaxNode* selector) {
    for (const SyntaxNode* item = list; item != nullptr; item = item->operands[2]) {
        if (item->kind == token::Default) {
            Statement(item->operands[0]);
            return;
        }
        Push(item->operands[0]);
        Push(selector);
        Push(item);
        Library(LibraryEntry::EQ);
        const std::size_t nextCase = TestAndBranch(item);
        Statement(item->operands[1]);
        const std::size_t end = NewLabel();
        JumpForward(end, false);
        switchEndLabels_.back().push_back(end);
        Place(nextCase);
    }
}

void CodeGenerator::Return(const SyntaxNode* node) {
    const SyntaxNode* value = node->operands[0];
    Expression(value);
    SetLine(node);
    Emit(x86::LoadEax(OperandOf(value)));
    const std::size_t exit = NewLabel();
    JumpForward(exit, false);
    returnLabels_.push_back(exit);
}

void CodeGenerator::Assignment(const SyntaxNode* node) {
    const SyntaxNode* target = node->operands[0];
    const SyntaxNode* value = node->operands[1];
    SetLine(node);
    Expression(value);
    Push(value);
    if (target != nullptr && target->kind == node_kind::Element) {
        const SyntaxNode* x = target->operands[1];
        const SyntaxNode* y = target->operands[2];
        Expression(x);
        Expression(y);
        Push(target->operands[0]);
        Push(x);
        Push(y);
        Emit(x86::PushSmallConstant(1));  // store the value into the element
        LoadLibraryAddress(LibraryEntry::Array2Index);
    } else {
        Push(target);
        LoadLibraryAddress(LibraryEntry::Assign);
    }
    Emit(x86::CallEaxNoOptimisation());
}

std::size_t CodeGenerator::NewLabel() {
    const std::size_t label = labels_.size();
    labels_.push_back(Label{static_cast<int>(label)});
    return label;
}

std::size_t CodeGenerator::PlaceNewLabel() {
    const std::size_t label = NewLabel();
    Place(label);
    return label;
}

void CodeGenerator::JumpForward(std::size_t label, bool conditional) {
    Label& jump = labels_[label];
    jump.jumpByteLine = listing_.OpenByteLine();
    // The offset is filled in when the label is placed.
    Emit(conditional ? x86::Jz(jump.number, 0) : x86::Jmp(jump.number, 0));
    jump.jumpEnd = CodeOffset();
}

void CodeGenerator::JumpBack(std::size_t label) {
    Label& jump = labels_[label];
    jump.jumpByteLine = listing_.OpenByteLine();
    const std::int32_t end = CodeOffset() + static_cast<std::int32_t>(kJmpSize);
    Emit(x86::Jmp(jump.number, jump.target - end));
    jump.jumpEnd = end;
}

void CodeGenerator::Place(std::size_t label) {
    Label& placed = labels_[label];
    listing_.BeginLabel(placed.number);
    placed.target = CodeOffset();
    // A jump already emitted (every jump ends at offset 5 or later) is forward.
    if (placed.jumpEnd != 0) listing_.PatchTrailing32(placed.jumpByteLine, placed.target - placed.jumpEnd);
}

}  // namespace dorirav
