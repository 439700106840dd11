/*
 * Compiles a formula's lines into an image and a listing. The parser hands each finished function
 * to a sink, which generates its code and, when optimising, also plans the optimiser's removals
 * straight away. After parsing, the entry functions are checked. Only a compile with no messages
 * is optimised, has its entry offsets relocated and is converted into zeroed data slots followed
 * by code. Message positions follow the scanner while parsing and the end of the last line
 * afterwards. Even an abandoned or failed compile returns a symbol snapshot, the listing and the
 * messages.
 */
#include "compiler/compile_driver.h"

#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>

#include "compiler/codegen.h"
#include "compiler/library_table.h"
#include "compiler/optimiser.h"
#include "compiler/parser.h"
#include "compiler/scanner.h"
#include "compiler/symbol_table.h"

namespace dorirav {
namespace {

constexpr std::array<std::uint8_t, 2> kBannerBytes = {0x01, 0x05};
// Parsing moves progress from 0 to 50; the optimiser's reports follow, and 100 is sent once it
// finishes.
constexpr int kParsingShare = 50;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsConstantName(std::string_view name) { return Contains(name, "##CONST"); }

// Only these symbols hold code offsets, so only their addresses move with the optimised code.
bool IsUserFunction(const SymbolEntry& entry) {
    return entry.Is(symbol_flag::Function) && !entry.name.starts_with("##");
}

// Where messages about the formula as a whole point: the end of its last
// line (the scanner's own position lies past it once input is exhausted).
class LastLinePosition final : public PositionSource {
public:
    explicit LastLinePosition(const std::vector<std::string>& lines)
        : lineIndex_(lines.empty() ? 0 : static_cast<int>(lines.size()) - 1),
          column_(lines.empty() ? 0 : static_cast<int>(lines.back().size())) {}
    SourcePosition CurrentPosition() const override { return {lineIndex_, column_}; }

private:
    int lineIndex_;
    int column_;
};

// The entry functions are called without arguments, so none may take any.
void CheckEntryFunctions(const SymbolTable& symbols, CompileMessages& messages) {
    const SymbolEntry* main = symbols.Find("Main");
    if (main == nullptr || !main->Is(symbol_flag::Function)) {
        messages.Report("No function \"Main\" defined");
    }
    // Initialisation and Finalisation are optional, but whichever exists must take no parameters,
    // as Main must.
    for (const char* name : {"Main", "Initialisation", "Finalisation"}) {
        const SymbolEntry* entry = symbols.Find(name);
        if (entry != nullptr && entry->Is(symbol_flag::Function) && !entry->parameterKinds.empty()) {
            messages.Report("\"" + std::string(name) + "\" function cannot have any parameters");
        }
    }
}

// -1 marks an entry function that is absent; otherwise the result is its code offset after
// relocation.
std::int32_t EntryOffset(const SymbolTable& symbols, const char* name, const CodeRelocation& relocation) {
    const SymbolEntry* entry = symbols.Find(name);
    if (entry == nullptr || !entry->Is(symbol_flag::Function)) return -1;
    return relocation.Map(entry->address);
}

void Convert(const SymbolTable& symbols, Listing& listing, const CompileOptions& options, CompileResult& result) {
    if (options.status) options.status("Converting to code...");
    listing.Complete(kCompilerBanner, kBannerBytes);

    // Each data-slot symbol gets one 4-byte slot, in the table's order. Constants also carry their
    // value and kind, and local variables get the name SlotName makes.
    for (const SymbolEntry* entry : symbols.DataSlotSymbols()) {
        const bool localVariable = entry->OwnedByFunction() && !entry->Is(symbol_flag::Function);
        ImageSlot slot{SlotName(entry->name, localVariable), entry->flags};
        if (IsConstantName(entry->name)) {
            slot.num = entry->constantValue;
            slot.numType = entry->constantKind;
        }
        result.imageSlots.push_back(std::move(slot));
    }
    // Every slot starts as zero; the loader fills the library slots with the
    // routines it binds by name.
    const std::span<const std::uint8_t> code = listing.Code();
    // 10 slots and 200 code bytes give 40 zero bytes followed by the code, 240 in all. Reserving
    // first lets both steps share one allocation.
    result.image.reserve(4 * result.imageSlots.size() + code.size());
    result.image.assign(4 * result.imageSlots.size(), '\0');
    result.image.append(code.begin(), code.end());
    result.converted = true;
}

// Each symbol gets one entry, in table order. It is owned by the model, by a named function, or
// left with the default owner. Data addresses are kept as they are; only user-function addresses
// are relocated.
std::vector<CompiledSymbol> Snapshot(const SymbolTable& symbols, const CodeRelocation& relocation) {
    std::vector<CompiledSymbol> snapshot;
    for (const SymbolEntry* entry : symbols.Entries()) {
        CompiledSymbol& symbol = snapshot.emplace_back();
        symbol.name = entry->name;
        symbol.flags = entry->flags;
        if (entry->OwnedByModel()) {
            symbol.owner = SymbolOwner::Model;
        } else if (entry->owner != nullptr) {
            symbol.owner = SymbolOwner::Function;
            symbol.ownerName = entry->owner->name;
        }
        symbol.address = IsUserFunction(*entry) ? relocation.Map(entry->address) : entry->address;
        symbol.constantValue = entry->constantValue;
        symbol.constantKind = entry->constantKind;
    }
    return snapshot;
}

// Generates each function as the parser completes it. When the listing is to
// be optimised, the optimiser's removals in the function are worked out at
// once, while its lines are still in the cache.
class GeneratingSink final : public FunctionSink {
public:
    GeneratingSink(CodeGenerator& generator, RemovalPlan* plan) : generator_(generator), plan_(plan) {}

    int CodeOffset() const override { return generator_.CodeOffset(); }
    void GenerateFunction(SymbolEntry& function, SyntaxNode* body) override {
        generator_.GenerateFunction(function, body);
        // The analysis must run after generation, since it reads the lines just added to the
        // listing.
        if (plan_ != nullptr) plan_->AnalyseNewLines(generator_.GetListing());
    }

private:
    CodeGenerator& generator_;
    RemovalPlan* plan_;
};

// Reports parsing progress only when the position moves.
class ParseProgress {
public:
    ParseProgress(const CompileOptions& options, int lineCount) : options_(options), lineCount_(lineCount) {}

    void OnLine(int index) {
        if (!options_.progress || lineCount_ == 0) return;
        // The scaling uses 64 bits so that index * 50 cannot overflow. With 7 lines, index 3 gives
        // 21, and a later index that maps to 21 again sends nothing.
        const int position = static_cast<int>(std::int64_t{index} * kParsingShare / lineCount_);
        if (position == last_) return;
        last_ = position;
        options_.progress(position);
    }

private:
    const CompileOptions& options_;
    int lineCount_;
    int last_ = -1;
};

}  // namespace

// CRLF, a lone CR and a lone LF each end a line, and empty lines are kept. A final terminator adds
// no empty line, so "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitFormulaLines(std::string_view formula) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < formula.size()) {
        const std::size_t end = formula.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(formula.substr(start));
            break;
        }
        lines.emplace_back(formula.substr(start, end - start));
        start = end + (formula.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// Names outside a function, and generated names carrying any of the four markers, are kept. Any
// other local name is cut to leave room for kLocalSuffix within kMaxNameLength, then gets the
// suffix; a name shorter than that limit is kept whole.
std::string SlotName(const std::string& name, bool ownedByFunction) {
    if (!ownedByFunction) return name;
    for (const std::string_view marker : {"##CONST", "##TEMP", "##LOCAL", "##fn"}) {
        if (Contains(name, marker)) return name;
    }
    return name.substr(0, kMaxNameLength - kLocalSuffix.size()) + std::string(kLocalSuffix);
}

CompileResult CompileFormula(const std::vector<std::string>& lines, const CompileOptions& options) {
    CompileResult result;
    CompileMessages messages;
    SymbolTable symbols(messages);
    Scanner scanner(symbols, messages);
    messages.SetPositionSource(&scanner);
    CodeGenerator generator(symbols, messages);
    RemovalPlan removalPlan;
    GeneratingSink sink(generator, options.optimise ? &removalPlan : nullptr);
    CodeRelocation relocation;

    const LastLinePosition endOfFormula(lines);
    ParseProgress progress(options, static_cast<int>(lines.size()));
    scanner.SetLineObserver([&progress](int index) { progress.OnLine(index); });
    try {
        symbols.Initialise();
        std::size_t sourceBytes = 0;
        // Each line counts one extra byte for its terminator.
        for (const std::string& line : lines) sourceBytes += line.size() + 1;
        generator.ReserveForSource(sourceBytes);
        scanner.ResetBorrowed(lines);
        ParseModel(scanner, symbols, messages, sink);
        messages.SetPositionSource(&endOfFormula);
        CheckEntryFunctions(symbols, messages);
    } catch (...) {
        result.abandoned = true;
        if (messages.Empty()) messages.Report("Error running parser in Compile");
    }

    // Optimisation and conversion run only for a compile that was not abandoned and reported
    // nothing.
    if (!result.abandoned && messages.Empty()) {
        try {
            if (options.optimise) {
                try {
                    relocation =
                        OptimiseListing(generator.GetListing(), generator.Labels(), options.progress, &removalPlan);
                } catch (const std::invalid_argument&) {
                    // The listing and labels are untouched; convert them as they are.
                    result.optimisationFailed = true;
                }
                if (options.progress) options.progress(100);
            }
            // These use the relocation the optimiser returned, or the default one when it did not
            // run or failed.
            result.mainEntry = EntryOffset(symbols, "Main", relocation);
            result.initialisationEntry = EntryOffset(symbols, "Initialisation", relocation);
            result.finalisationEntry = EntryOffset(symbols, "Finalisation", relocation);
            Convert(symbols, generator.GetListing(), options, result);
        } catch (const std::bad_alloc&) {
            // Running out of memory during optimisation or conversion discards any partial image
            // and slots, so no half-built result is returned.
            result.converted = false;
            result.image.clear();
            result.imageSlots.clear();
            messages.Report("Out of Memory");
        }
    }

    // The snapshot is taken after optimisation, so function addresses follow its relocation. The
    // listing and messages are handed over even when nothing was converted.
    result.symbols = Snapshot(symbols, relocation);
    result.listing = std::move(generator.GetListing());
    result.messages = messages.Messages();
    return result;
}

}  // namespace dorirav
