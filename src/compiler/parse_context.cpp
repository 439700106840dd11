/*
 * Connects the parser to the scanner, symbol table, message list and code sink: it hands out
 * tokens, turns parser errors into messages, and builds syntax nodes stamped with the current
 * line. A function runs through StartFunction, parameter declarations, then FinishFunction or
 * RejectHeaderWithoutBody, both of which clear the statement tree and close the function. Node
 * building reports and throws on exhausted memory or too deep nesting, while the name, call and
 * return checks only report, so parsing carries on.
 */
#include "compiler/parse_context.h"

#include <new>
#include <string>

#include "compiler/compile_messages.h"
#include "compiler/scanner.h"
#include "compiler/symbol_table.h"

namespace dorirav {

namespace {

// Call refuses these names as call targets, but only while a function is open.
bool IsEntryFunctionName(std::string_view name) {
    return name == "Main" || name == "Initialisation" || name == "Finalisation";
}

}  // namespace

ParseContext::ParseContext(Scanner& scanner, SymbolTable& symbols, CompileMessages& messages,
                           FunctionSink& sink)
    : scanner_(scanner), symbols_(symbols), messages_(messages), sink_(sink) {}

int ParseContext::NextToken(TokenValue& value) { return scanner_.Next(value); }

void ParseContext::ReportParserError(std::string_view parserMessage) {
    // Only the exact text "memory exhausted" gets its own message; any other parser text becomes a
    // plain syntax error.
    messages_.Report(parserMessage == "memory exhausted" ? "Parser stack overflow" : "Syntax error");
}

// Scanner line indices count from zero; messages and nodes number lines from one.
int ParseContext::Line() const { return scanner_.CurrentPosition().lineIndex + 1; }

void ParseContext::StartFunction(SymbolEntry& function) {
    // The function's code starts at the sink's offset as it stands before its body is generated.
    symbols_.OpenFunction(function, sink_.CodeOffset());
}

void ParseContext::ValueParameter(SymbolEntry& parameter) { symbols_.DeclareValueParameter(parameter); }

void ParseContext::ReferenceParameter(SymbolEntry& parameter) {
    symbols_.DeclareReferenceParameter(parameter);
}

void ParseContext::FinishFunction(SymbolEntry& function, SyntaxNode* body) {
    // The body's nodes come from tree_, so the tree must be cleared only after generation.
    sink_.GenerateFunction(function, body);
    tree_.Clear();
    symbols_.CloseFunction();
}

// A header alone would leave its function open and could never be called
// before the body appears, so it is refused.
void ParseContext::RejectHeaderWithoutBody(SymbolEntry& function) {
    messages_.Report("Function \"" + function.name +
                     "\" has no body: a function must be defined with its body before it is called");
    tree_.Clear();
    symbols_.CloseFunction();
}

void ParseContext::DropStatement() { tree_.Clear(); }

SyntaxNode* ParseContext::Make(int kind, SymbolEntry* symbol, SyntaxNode* a, SyntaxNode* b, SyntaxNode* c,
                               SyntaxNode* d, SyntaxNode* e) {
    SyntaxNode* node = nullptr;
    try {
        node = tree_.Make(kind, Line(), symbol, a, b, c, d, e);
    } catch (const std::bad_alloc&) {
        messages_.Report("Out of Memory");
        throw CompileAbandoned("Parse error");
    }
    // Depth is checked once the node exists: a node one level past kMaxTreeDepth is reported, then
    // TreeTooDeep unwinds.
    if (node->depth > kMaxTreeDepth) {
        messages_.Report("Expression nested too deeply");
        throw TreeTooDeep{};
    }
    return node;
}

SyntaxNode* ParseContext::Node(int kind, SyntaxNode* a, SyntaxNode* b, SyntaxNode* c, SyntaxNode* d,
                               SyntaxNode* e) {
    return Make(kind, nullptr, a, b, c, d, e);
}

SyntaxNode* ParseContext::Chain(int kind, SyntaxNode* list, SyntaxNode* item) {
    // A null side returns the other unchanged, so a list grows without wrapper nodes; both null
    // gives null.
    if (list == nullptr) return item;
    if (item == nullptr) return list;
    return Make(kind, nullptr, list, item);
}

SyntaxNode* ParseContext::Name(SymbolEntry& symbol) {
    if (symbol.owner == nullptr) messages_.Report("Statement not in a function");
    if (symbol.Is(symbol_flag::Function)) {
        messages_.Report("Cannot call function \"" + symbol.name + "\" without the required parameters");
    }
    return Make(node_kind::Name, &symbol);
}

// The step node names the variable too: as a value it is the variable after
// the step.
SyntaxNode* ParseContext::Step(int kind, SymbolEntry& symbol) {
    return Make(kind, &symbol, Name(symbol));
}

SyntaxNode* ParseContext::Literal(double value, int kind) {
    SymbolEntry* constant = symbols_.MakeConstant(value, kind);
    // Overwrites every flag the constant had with Global alone.
    constant->flags = symbol_flag::Global;
    return Make(node_kind::Name, constant);
}

SyntaxNode* ParseContext::Call(SymbolEntry& function, SyntaxNode* arguments) {
    if (const SymbolEntry* caller = symbols_.OpenFunctionEntry()) {
        // Only a direct self-call is caught.
        if (caller == &function) {
            messages_.Report("Function \"" + function.name + "\" cannot call itself");
        } else if (IsEntryFunctionName(function.name)) {
            messages_.Report("Cannot call function \"" + function.name + "\"");
        }
    }
    return Make(node_kind::Call, nullptr, Make(node_kind::Name, &function), arguments);
}

SyntaxNode* ParseContext::Return(SyntaxNode* value) {
    if (symbols_.OpenFunctionEntry() == nullptr) messages_.Report("return not in function");
    return Make(token::Return, nullptr, value);
}

}  // namespace dorirav
