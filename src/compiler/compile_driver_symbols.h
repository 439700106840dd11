#pragma once
// The symbol table of a compile as the model symbols view shows it: one row
// per entry with its name, constant value, flags, owner and address.

#include <array>
#include <string>
#include <vector>

#include "compiler/compile_driver.h"

namespace dorirav {

// "Name", "Value", "Information", "Function", "Address".
using SymbolRow = std::array<std::string, 5>;

const SymbolRow& SymbolRowHeadings();

// One row per symbol, ordered by name, greatest first.
std::vector<SymbolRow> SymbolRows(const std::vector<CompiledSymbol>& symbols);

}  // namespace dorirav
