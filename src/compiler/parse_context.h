#pragma once
// What the grammar's actions do: build tree nodes, make the scope and call
// checks, open and close functions, and pass finished functions on.

#include <string_view>

#include "compiler/syntax_tree.h"

namespace dorirav {

class CompileMessages;
class Scanner;
class SymbolTable;
struct TokenValue;

class ParseContext {
public:
    // Thrown when a tree would nest deeper than kMaxTreeDepth; ends the parse.
    struct TreeTooDeep {};

    ParseContext(Scanner& scanner, SymbolTable& symbols, CompileMessages& messages, FunctionSink& sink);

    int NextToken(TokenValue& value);
    // Reports the generated parser's complaint in the language's own words.
    void ReportParserError(std::string_view parserMessage);

    void StartFunction(SymbolEntry& function);
    void ValueParameter(SymbolEntry& parameter);
    void ReferenceParameter(SymbolEntry& parameter);
    void FinishFunction(SymbolEntry& function, SyntaxNode* body);
    void RejectHeaderWithoutBody(SymbolEntry& function);
    // A statement outside any function is checked, then dropped.
    void DropStatement();

    SyntaxNode* Node(int kind, SyntaxNode* a = nullptr, SyntaxNode* b = nullptr, SyntaxNode* c = nullptr,
                     SyntaxNode* d = nullptr, SyntaxNode* e = nullptr);
    // Appends `item` to a Sequence or ArgumentList chain; null parts vanish.
    SyntaxNode* Chain(int kind, SyntaxNode* list, SyntaxNode* item);
    // A name used as an operand, a target or a built-in argument.
    SyntaxNode* Name(SymbolEntry& symbol);
    SyntaxNode* Step(int kind, SymbolEntry& symbol);
    SyntaxNode* Literal(double value, int kind);
    SyntaxNode* Call(SymbolEntry& function, SyntaxNode* arguments);
    SyntaxNode* Return(SyntaxNode* value);

private:
    SyntaxNode* Make(int kind, SymbolEntry* symbol, SyntaxNode* a = nullptr, SyntaxNode* b = nullptr,
                     SyntaxNode* c = nullptr, SyntaxNode* d = nullptr, SyntaxNode* e = nullptr);
    int Line() const;

    Scanner& scanner_;
    SymbolTable& symbols_;
    CompileMessages& messages_;
    FunctionSink& sink_;
    SyntaxTree tree_;
};

}  // namespace dorirav
