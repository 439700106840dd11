/*
 * Moves the node allocator on to its next block, and flattens left-nested chains into lists of
 * items in written order.
 */
#include "compiler/syntax_tree.h"

#include <algorithm>

namespace dorirav {

namespace {

template <typename Node>
std::vector<Node*> ChainItemsOf(Node* chain, int chainKind) {
    std::vector<Node*> items;
    // Follows left operands down the chain, collecting right operands; null items (missing
    // statements) are skipped.
    for (; chain != nullptr && chain->kind == chainKind; chain = chain->operands[0]) {
        if (chain->operands[1] != nullptr) items.push_back(chain->operands[1]);
    }
    // The innermost non-chain node is the first item.
    if (chain != nullptr) items.push_back(chain);
    // ((a;b);c) is collected as c, b, a; reversing gives a, b, c.
    std::reverse(items.begin(), items.end());
    return items;
}

}  // namespace

void SyntaxTree::NextBlock() {
    // Blocks left after Clear are reused, and a new one is made only when all are in use.
    if (nextBlock_ == blocks_.size()) blocks_.push_back(std::make_unique<SyntaxNode[]>(kBlockNodes));
    next_ = blocks_[nextBlock_++].get();
    blockEnd_ = next_ + kBlockNodes;
}

std::vector<SyntaxNode*> ChainItems(SyntaxNode* chain, int chainKind) { return ChainItemsOf(chain, chainKind); }

std::vector<const SyntaxNode*> ChainItems(const SyntaxNode* chain, int chainKind) {
    return ChainItemsOf(chain, chainKind);
}

}  // namespace dorirav
