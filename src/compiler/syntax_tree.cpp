#include "compiler/syntax_tree.h"

#include <algorithm>

namespace dorirav {

namespace {

bool IsChainKind(int kind) { return kind == node_kind::Sequence || kind == node_kind::ArgumentList; }

int DepthOf(const SyntaxNode* node) { return node ? node->depth : 0; }

template <typename Node>
std::vector<Node*> ChainItemsOf(Node* chain, int chainKind) {
    std::vector<Node*> items;
    for (; chain != nullptr && chain->kind == chainKind; chain = chain->operands[0]) {
        if (chain->operands[1] != nullptr) items.push_back(chain->operands[1]);
    }
    if (chain != nullptr) items.push_back(chain);
    std::reverse(items.begin(), items.end());
    return items;
}

}  // namespace

SyntaxNode* SyntaxTree::Make(int kind, int line, SymbolEntry* symbol, SyntaxNode* a, SyntaxNode* b,
                             SyntaxNode* c, SyntaxNode* d, SyntaxNode* e) {
    if (used_ == blocks_.size() * kBlockNodes) blocks_.push_back(std::make_unique<SyntaxNode[]>(kBlockNodes));
    SyntaxNode& node = blocks_[used_ / kBlockNodes][used_ % kBlockNodes];
    ++used_;
    node = SyntaxNode{kind, line, symbol, {a, b, c, d, e}};
    // Chain links add no depth: chains are walked by ChainItems, not recursion.
    if (IsChainKind(kind)) {
        node.depth = std::max(DepthOf(a), DepthOf(b) + 1);
    } else {
        node.depth = 1 + std::max({DepthOf(a), DepthOf(b), DepthOf(c), DepthOf(d), DepthOf(e)});
    }
    return &node;
}

std::vector<SyntaxNode*> ChainItems(SyntaxNode* chain, int chainKind) { return ChainItemsOf(chain, chainKind); }

std::vector<const SyntaxNode*> ChainItems(const SyntaxNode* chain, int chainKind) {
    return ChainItemsOf(chain, chainKind);
}

}  // namespace dorirav
