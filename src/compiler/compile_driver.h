#pragma once
// Compiles one model formula on its own, independent of any project: the
// scanner, the parser with the symbol table and the code generator, the
// entry-function checks, the optimiser and the conversion of the listing into
// the compiled image (one 4-byte data slot per symbol, then the code).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_messages.h"
#include "compiler/listing.h"

namespace dorirav {

// The text and bytes of the listing's closing line; never executed.
inline constexpr std::string_view kCompilerBanner = "VidaD Compiler V1.5";

// Appended to the slot name of a variable owned by a function.
inline constexpr std::string_view kLocalSuffix = " - ##LOCAL";

// One data slot of the image, in the form the model stores it.
struct ImageSlot {
    std::string name;
    std::uint16_t flags = 0;
    double num = 0.0;          // a constant's value
    std::int32_t numType = 0;  // a constant's literal token, else 0
};

enum class SymbolOwner { None, Model, Function };

// One symbol-table entry as it stood at the end of the compile.
struct CompiledSymbol {
    std::string name;
    std::uint16_t flags = 0;
    SymbolOwner owner = SymbolOwner::None;
    std::string ownerName;  // the owning function's name
    // Data-slot address, parameter frame offset, or (for a user function) its
    // code offset after optimisation.
    std::int32_t address = 0;
    double constantValue = 0.0;
    int constantKind = 0;
};

struct CompileOptions {
    bool optimise = true;
    // Progress position from 0 to 100: parsing fills the first half, the
    // optimiser the second.
    std::function<void(int position)> progress;
    // Status texts such as "Converting to code...".
    std::function<void(const std::string& text)> status;
};

struct CompileResult {
    // The errors, in the order reported; empty after a successful compile.
    std::vector<CompileMessage> messages;
    // Parsing was abandoned by an exception; the compile failed.
    bool abandoned = false;
    // The optimiser failed; the unoptimised listing was converted.
    bool optimisationFailed = false;
    // The image and the slot list are filled only when this is set.
    bool converted = false;
    std::string image;
    std::vector<ImageSlot> imageSlots;
    std::int32_t mainEntry = -1;
    std::int32_t initialisationEntry = -1;
    std::int32_t finalisationEntry = -1;
    // The listing as far as it got, ending with the banner when converted.
    Listing listing;
    std::vector<CompiledSymbol> symbols;
};

// Splits a formula at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitFormulaLines(std::string_view formula);

// Compiles the formula given as its lines. Whatever the text, its problems
// end up as messages, never as exceptions.
CompileResult CompileFormula(const std::vector<std::string>& lines, const CompileOptions& options = {});

// The slot name of a symbol: a variable owned by a function gets
// kLocalSuffix, shortening the name so that the whole stays within 32
// characters, unless the name already carries a compiler marker.
std::string SlotName(const std::string& name, bool ownedByFunction);

}  // namespace dorirav
