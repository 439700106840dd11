/*
 * Builds the rows of the model symbols view from the symbol list left by a compile. Each symbol
 * becomes five text cells: its name, its constant value, its flag names, its owner and its
 * address. Small helpers format the value, flag and address cells. The finished rows are then
 * stable-sorted by name.
 */
#include "compiler/compile_driver_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "compiler/symbol_table.h"
#include "compiler/syntax_tree.h"

namespace dorirav {
namespace {

// The value as a 32-bit integer, clamped; out-of-range conversions would be
// undefined.
long long IntegerPart(double value) {
    // NaN becomes 0, and anything else is clamped to the 32-bit range before the cast. So 3e10
    // gives 2147483647, and 2.7 gives 2 because the cast truncates toward zero.
    if (std::isnan(value)) return 0;
    return static_cast<long long>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX}));
}

std::string ValueText(const CompiledSymbol& symbol) {
    // Only names carrying "##CONST" get a value; every other symbol leaves the Value column blank.
    if (symbol.name.find("##CONST") == std::string::npos) return {};
    char text[64];
    // Real literals show three decimals (2.5 gives "2.500"). Every other constant kind shows only
    // its integer part (-2.7 gives "-2").
    if (symbol.constantKind == token::RealLiteral) {
        std::snprintf(text, sizeof text, "%.3f", symbol.constantValue);
    } else {
        std::snprintf(text, sizeof text, "%lld", IntegerPart(symbol.constantValue));
    }
    return text;
}

std::string FlagsText(std::uint16_t flags) {
    static constexpr std::pair<std::uint16_t, const char*> kNames[] = {
        {symbol_flag::Function, "Function"},
        {symbol_flag::Parameter, "Parameter"},
        {symbol_flag::Local, "Local"},
        {symbol_flag::Global, "Global"},
    };
    std::string text;
    // Flags are named in the fixed order Function, Parameter, Local, Global and joined with '/'.
    // Parameter|Local gives "Parameter/Local". Bits outside these four are ignored, and no flags
    // gives an empty cell.
    for (const auto& [flag, name] : kNames) {
        if ((flags & flag) == 0) continue;
        if (!text.empty()) text += '/';
        text += name;
    }
    return text;
}

std::string AddressText(const CompiledSymbol& symbol) {
    const auto has = [&symbol](std::uint16_t flag) { return (symbol.flags & flag) != 0; };
    const std::string address = std::to_string(symbol.address);
    // Parameter is tested first, so a symbol that also has Function shows its frame offset. An
    // unowned function shows a data slot; an owned one shows its code offset as four hex digits
    // (26 gives "001a").
    if (has(symbol_flag::Parameter)) return "[ebp+" + address + "]";
    if (has(symbol_flag::Function)) {
        if (symbol.owner == SymbolOwner::None) return "[edi+" + address + "]";
        char text[16];
        std::snprintf(text, sizeof text, "%.4x", static_cast<unsigned>(symbol.address));
        return text;
    }
    if (has(symbol_flag::Global) || has(symbol_flag::Local)) return "[edi+" + address + "]";
    return {};
}

}  // namespace

const SymbolRow& SymbolRowHeadings() {
    static const SymbolRow headings = {"Name", "Value", "Information", "Function", "Address"};
    return headings;
}

std::vector<SymbolRow> SymbolRows(const std::vector<CompiledSymbol>& symbols) {
    std::vector<SymbolRow> rows;
    rows.reserve(symbols.size());
    for (const CompiledSymbol& symbol : symbols) {
        // Only a function-owned symbol names its owner; Model and None owners both show
        // "[global]".
        const std::string owner = symbol.owner == SymbolOwner::Function ? symbol.ownerName : "[global]";
        rows.push_back({symbol.name, ValueText(symbol), FlagsText(symbol.flags), owner, AddressText(symbol)});
    }
    // Names sort descending, and the stable sort keeps symbols with equal names in their input
    // order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SymbolRow& a, const SymbolRow& b) { return a[0] > b[0]; });
    return rows;
}

}  // namespace dorirav
