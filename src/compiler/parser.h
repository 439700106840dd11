#pragma once
// The model language parser: reads the token stream of one model, builds
// each function body's syntax tree, makes the scope and call checks, and
// hands every completed function to code generation.

namespace dorirav {

class CompileMessages;
class FunctionSink;
class Scanner;
class SymbolTable;

// The parse stack holds at most this many entries.
inline constexpr int kParseStackSize = 150;

// Parses the whole formula the scanner was reset to. Returns 0 when the text
// was accepted (with or without reported errors) and 1 when parsing was
// abandoned (an unrecoverable syntax error, a full parse stack, an
// expression nested too deeply). Fatal scanner errors and exhausted memory
// throw CompileAbandoned after reporting.
int ParseModel(Scanner& scanner, SymbolTable& symbols, CompileMessages& messages, FunctionSink& sink);

}  // namespace dorirav
