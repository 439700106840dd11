// Compiles arbitrary text as a model formula. Besides the sanitizers, checks
// that a converted image is laid out consistently: one zero word per slot,
// then exactly the listing's bytes, ending with the banner, with every entry
// offset inside the code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compiler/compile_driver.h"
#include "compiler/compile_driver_symbols.h"

namespace {

using namespace dorirav;

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckImage(const CompileResult& result) {
    if (!result.converted) {
        Require(result.image.empty() && !result.messages.empty());
        return;
    }
    Require(result.messages.empty());
    std::size_t codeBytes = 0;
    for (const std::string& line : result.listing.ByteLines())
        for (const char c : line) codeBytes += c == '$';
    const std::size_t slotBytes = 4 * result.imageSlots.size();
    Require(result.image.size() == slotBytes + codeBytes);
    Require(result.image.find_first_not_of('\0') >= slotBytes);
    Require(result.image.ends_with("\x01\x05"));
    for (const std::int32_t entry : {result.mainEntry, result.initialisationEntry, result.finalisationEntry})
        Require(entry >= -1 && entry < static_cast<std::int64_t>(codeBytes));
    Require(result.mainEntry >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The length's parity picks whether the optimiser runs, so that every seed
    // stays a plain formula.
    CompileOptions options;
    options.optimise = size % 2 == 0;
    const std::string_view formula(reinterpret_cast<const char*>(data), size);
    const CompileResult result = CompileFormula(SplitFormulaLines(formula), options);
    CheckImage(result);
    SymbolRows(result.symbols);
    return 0;
}
