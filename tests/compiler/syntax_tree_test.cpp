#include "compiler/syntax_tree.h"

#include <gtest/gtest.h>

#include <set>

namespace dorirav {
namespace {

// The tree reuses its node storage after Clear: a node of the next function
// must not inherit anything from the one that held its place before.
TEST(SyntaxTreeTest, NodesAfterClearStartFreshAndStayDistinct) {
    SyntaxTree tree;
    constexpr int kNodes = 3000;  // spans several storage blocks
    for (int round = 0; round < 2; ++round) {
        std::set<const SyntaxNode*> seen;
        SyntaxNode* previous = nullptr;
        for (int k = 0; k < kNodes; ++k) {
            SyntaxNode* node = tree.Make(node_kind::Sequence, k + 1, nullptr, previous, tree.Make('+', k + 1));
            ASSERT_EQ(node->temporary, 0);
            ASSERT_EQ(node->depth, 2);
            ASSERT_EQ(node->operands[0], previous);
            ASSERT_EQ(node->operands[2], nullptr);
            ASSERT_EQ(node->line, k + 1);
            node->temporary = 7;
            node->operands[1]->temporary = 9;
            seen.insert(node);
            seen.insert(node->operands[1]);
            previous = node;
        }
        EXPECT_EQ(seen.size(), 2u * kNodes);
        // Earlier nodes are untouched by later ones.
        EXPECT_EQ(ChainItems(previous, node_kind::Sequence).size(), static_cast<std::size_t>(kNodes));
        tree.Clear();
    }
}

}  // namespace
}  // namespace dorirav
