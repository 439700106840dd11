// The temporaries pass: before a function's code is generated, every node
// whose value needs a scratch object of its own gets a temporary number.
// Statements of a sequence reuse the numbers from the start of the sequence;
// inside one statement every number is distinct.

#include "compiler/codegen.h"
#include "compiler/symbol_table.h"

namespace dorirav {
namespace {

// A temporary the node computes into, as opposed to a name's own slot.
bool HasOwnTemporary(const SyntaxNode* node) {
    return node != nullptr && !IsLeaf(node) && !IsStep(node) && node->temporary != 0;
}

}  // namespace

int CodeGenerator::NewTemporary() { return symbols_.NextTemporary(*function_); }

void CodeGenerator::AssignTemporaries(SyntaxNode* node) {
    if (node == nullptr || IsLeaf(node)) return;
    SyntaxNode* const first = node->operands[0];
    switch (node->kind) {
        case node_kind::Sequence: {
            const int start = function_->currentTemporary;
            for (SyntaxNode* statement : ChainItems(node, node_kind::Sequence)) {
                function_->currentTemporary = start;
                AssignTemporaries(statement);
            }
            return;
        }
        case node_kind::Call:
            AssignCallTemporaries(node);
            return;
        case node_kind::Assignment:
            // An element target is written, not read: only its indices need temporaries.
            if (first != nullptr && first->kind == node_kind::Element) {
                AssignTemporaries(first->operands[1]);
                AssignTemporaries(first->operands[2]);
            }
            AssignTemporaries(node->operands[1]);
            return;
        case '!':
            AssignTemporaries(first);
            node->temporary = HasOwnTemporary(first) ? first->temporary : NewTemporary();
            return;
        case token::Return:
            AssignTemporaries(first);
            node->temporary = HasOwnTemporary(first) ? first->temporary : 0;
            return;
        case token::Case:
            for (SyntaxNode* item = node; item != nullptr; item = item->operands[2]) {
                if (item->kind != token::Case) {
                    AssignTemporaries(item);
                    return;
                }
                item->temporary = NewTemporary();
                AssignTemporaries(item->operands[1]);
            }
            return;
        default:
            break;
    }
    for (SyntaxNode* operand : node->operands) AssignTemporaries(operand);
    const BuiltInForm* builtIn = FindBuiltIn(node->kind);
    if (BinaryOperatorEntry(node->kind) || node->kind == node_kind::Element || (builtIn && builtIn->hasResult)) {
        node->temporary = NewTemporary();
    }
}

void CodeGenerator::AssignCallTemporaries(SyntaxNode* call) {
    SyntaxNode* const arguments = call->operands[1];
    for (SyntaxNode* argument : ChainItems(arguments, node_kind::ArgumentList)) {
        AssignTemporaries(argument);
        // A name passed by value is copied first, so the callee gets its own object.
        if (IsLeaf(argument) || IsStep(argument)) argument->temporary = NewTemporary();
    }
    const bool singleArgument = arguments != nullptr && arguments->kind != node_kind::ArgumentList;
    call->temporary = singleArgument && arguments->temporary != 0 ? arguments->temporary : NewTemporary();
}

}  // namespace dorirav
