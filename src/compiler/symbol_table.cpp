/*
 * Keeps the names of one compile in a deque of entries and an index by name, where a newer entry
 * of a name hides older ones through its `hidden` link. Initialise starts each compile and enters
 * the library names first, so they take the lowest data slots. Insert hands out 4-byte data slots
 * in creation order. OpenFunction, the parameter declarations and CloseFunction move entries
 * between data slots and the open function's frame, and GiveBackSlot reclaims only the slot handed
 * out last. Constants and temporaries are ordinary entries with "##" names, found again through a
 * cache, a map and a numbered list.
 */
#include "compiler/symbol_table.h"

#include <algorithm>
#include <bit>
#include <new>
#include <unordered_map>

#include "compiler/compile_messages.h"
#include "compiler/library_table.h"
#include "compiler/syntax_tree.h"

namespace dorirav {

bool SymbolEntry::OwnedByModel() const { return owner == SymbolTable::ModelOwner(); }

// A null owner (a lower-case name met outside functions) and the model marker both count as not
// owned by a function.
bool SymbolEntry::OwnedByFunction() const { return owner != nullptr && !OwnedByModel(); }

bool IsGlobalSpelling(std::string_view name) {
    // One upper-case letter is enough, so the "##CONST" and "##TEMP" names made below are also
    // owned by the model.
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

SymbolTable::SymbolTable(CompileMessages& messages) : messages_(messages) {}

SymbolEntry* SymbolTable::ModelOwner() {
    // A function-local static has one fixed address that no entry in storage_ can share, so
    // comparing an owner against it marks model ownership.
    static SymbolEntry marker;
    return &marker;
}

void SymbolTable::Initialise() {
    byName_.Clear();
    libraryEntries_ = {};
    storage_.clear();
    parameters_.clear();
    openFunction_ = nullptr;
    nextSlot_ = 0;
    nextParameterOffset_ = 0;
    constants_.clear();
    constantIndex_.clear();
    recentConstants_.fill({});
    temporaries_.clear();
    temporariesSoFar_ = 0;
    lastInserted_ = nullptr;
    // No function is open here, so the library names take the first slots in table order. The
    // array lets LibrarySlot reach each one without a name lookup.
    for (const LibraryEntryInfo& info : LibraryTable()) {
        SymbolEntry* entry = Insert(LibrarySymbolName(info.entry));
        // Replaces the Global flag Insert set, but the entry keeps its data slot; DataSlotSymbols
        // keeps such entries by their "##fn" prefix.
        entry->flags = symbol_flag::Function;
        libraryEntries_[static_cast<std::size_t>(LibrarySlotIndex(info.entry))] = entry;
    }
}

bool SymbolTable::Visible(const SymbolEntry& entry) const {
    // Non-identifier entries are always visible. A lower-case name with a null owner is visible
    // only while no function is open, because only then does its owner equal openFunction_.
    return entry.token != token::Identifier || entry.owner == openFunction_ ||
           entry.Is(symbol_flag::Function) || entry.OwnedByModel();
}

SymbolEntry* SymbolTable::Find(std::string_view name) const {
    // Walks from the newest entry of the name to the older ones it hides. For example, while g is
    // open, a local x of f is skipped, so LookUpOrInsert gives g an x of its own.
    for (SymbolEntry* entry = byName_.Newest(name.substr(0, kMaxNameLength)); entry != nullptr; entry = entry->hidden) {
        if (Visible(*entry)) return entry;
    }
    return nullptr;
}

SymbolEntry* SymbolTable::LookUpOrInsert(std::string_view name) {
    // Cut before both Find and Insert, so a 40-character name and its first 32 characters are the
    // same entry.
    name = name.substr(0, kMaxNameLength);
    if (SymbolEntry* entry = Find(name)) return entry;
    try {
        return Insert(std::string(name));
    } catch (const std::bad_alloc&) {
        Abandon("No more symbol space");
    }
}

// A new entry in the current scope, taking the next data slot.
SymbolEntry* SymbolTable::Insert(std::string name) {
    SymbolEntry& entry = storage_.emplace_back();
    // Ownership is fixed at creation: "Total" belongs to the model anywhere, "x" inside f belongs
    // to f, and "x" outside any function has a null owner.
    entry.owner = IsGlobalSpelling(name) ? ModelOwner() : openFunction_;
    entry.flags = entry.OwnedByFunction() ? symbol_flag::Local : symbol_flag::Global;
    // Every entry takes a slot, even one that becomes a function or parameter. GiveBackSlot may
    // reclaim it later. After three entries, the fourth gets address 12.
    entry.address = nextSlot_;
    nextSlot_ += 4;
    entry.name = std::move(name);
    byName_.Add(entry);
    // Lets OpenFunction and DeclareParameter tell a name created just now from one used earlier.
    lastInserted_ = &entry;
    return &entry;
}

// A slot is given back only when no later slot has been handed out.
void SymbolTable::GiveBackSlot(const SymbolEntry& entry) {
    // A function's or parameter's address is a code or frame offset, not a slot, so it is never
    // compared with nextSlot_.
    const bool holdsSlot = !entry.Is(symbol_flag::Function) && !entry.Is(symbol_flag::Parameter);
    // With nextSlot_ at 332, an entry at 328 is reclaimed and nextSlot_ becomes 328. An entry at
    // 320 is not, since 324 and 328 are still in use.
    if (holdsSlot && entry.address == nextSlot_ - 4) nextSlot_ -= 4;
}

void SymbolTable::OpenFunction(SymbolEntry& function, std::int32_t codeOffset) {
    // Reported without stopping: the new function becomes the open one anyway.
    if (openFunction_ != nullptr) messages_.Report("Cannot nest functions");
    // A name that is not yet a function passes only if it was created just now; any other entry
    // may already have code using its data slot.
    if (!function.Is(symbol_flag::Function) && &function != lastInserted_) {
        messages_.Report("Function \"" + function.name +
                         "\" must be defined before its name is used");
    }
    openFunction_ = &function;
    nextParameterOffset_ = 0;
    GiveBackSlot(function);
    // The function owns itself, and its parameter list is rebuilt, so a redefinition records its
    // arity afresh.
    function.owner = &function;
    function.flags = symbol_flag::Function;
    function.address = codeOffset;
    function.parameterKinds.clear();
}

void SymbolTable::DeclareValueParameter(SymbolEntry& parameter) {
    if (IsGlobalSpelling(parameter.name)) {
        messages_.Report(
            "Cannot pass global variables into a function.  Hint: Retype this variable with all lower "
            "case characters to make it local.");
        return;
    }
    DeclareParameter(parameter, symbol_flag::Parameter);
}

void SymbolTable::DeclareReferenceParameter(SymbolEntry& parameter) {
    // Tests the Global flag rather than the spelling; Insert sets that flag on every model-owned
    // entry.
    if (parameter.Is(symbol_flag::Global)) {
        messages_.Report("Cannot pass global variables into a function once they have been declared.");
        return;
    }
    DeclareParameter(parameter, symbol_flag::Parameter | symbol_flag::Reference);
}

void SymbolTable::DeclareParameter(SymbolEntry& parameter, std::uint16_t kind) {
    // With no function open there is no frame to place the parameter in, so nothing happens.
    if (openFunction_ == nullptr) return;
    // A function's entry must survive; turning it into a parameter would
    // delete it when the function closes.
    if (parameter.Is(symbol_flag::Function)) {
        messages_.Report("Function \"" + parameter.name + "\" cannot be used as a parameter");
        return;
    }
    // A variable of an earlier definition of this function keeps its slot,
    // which that definition's code uses; the parameter gets an entry of its own.
    const bool holdsSlot = !parameter.Is(symbol_flag::Parameter);
    SymbolEntry* entry = &parameter;
    // An entry made just now for this name is reused. Any other non-parameter entry gets a fresh
    // one, which hides the old one in the index.
    if (holdsSlot && entry != lastInserted_) {
        try {
            entry = Insert(parameter.name);
        } catch (const std::bad_alloc&) {
            Abandon("No more symbol space");
        }
    }
    // Gives back the slot Insert just handed out; an entry that is already a Parameter is left
    // alone.
    GiveBackSlot(*entry);
    // Listed once, so CloseFunction removes it from the index once even if the name is declared
    // twice.
    if (!entry->Is(symbol_flag::Parameter)) parameters_.push_back(entry);
    entry->flags = kind;
    entry->owner = openFunction_;
    openFunction_->parameterKinds.push_back(kind);
    // Frame offsets start at kParameterBaseOffset: the first parameter gets 8, the second 12, the
    // third 16.
    entry->address = kParameterBaseOffset + nextParameterOffset_;
    nextParameterOffset_ += 4;
}

void SymbolTable::CloseFunction() {
    // Only parameters leave the index. Locals stay in it and are hidden from other functions by
    // Visible, since their owner no longer matches.
    for (SymbolEntry* parameter : parameters_) byName_.Remove(*parameter);
    parameters_.clear();
    openFunction_ = nullptr;
}

SymbolEntry* SymbolTable::MakeConstant(double value, int kind) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Multiplies the value's bits by a fixed odd constant and keeps the top 6 bits, giving an
    // index from 0 to 63 into the 64-entry cache.
    RecentConstant& recent = recentConstants_[(bits * 0x9e3779b97f4a7c15ull) >> 58];
    if (recent.entry != nullptr && recent.kind == kind && recent.value == value) return recent.entry;
    // Keyed by both kind and value, so an integer 1 and a real 1.0 get separate entries.
    const auto found = constantIndex_.find({kind, value});
    if (found != constantIndex_.end()) {
        recent = {kind, value, found->second};
        return found->second;
    }
    try {
        // Numbered by the count so far, so the first constant is "##CONST0".
        SymbolEntry* entry = Insert("##CONST" + std::to_string(constants_.size()));
        entry->constantValue = value;
        entry->constantKind = kind;
        constants_.push_back({kind, entry->address, value});
        constantIndex_.emplace(std::pair{kind, value}, entry);
        recent = {kind, value, entry};
        return entry;
    } catch (const std::bad_alloc&) {
        Abandon("No more constant space");
    }
}

void SymbolTable::BeginTemporaries(SymbolEntry& function) {
    // The function's numbers continue after every temporary made by earlier functions.
    function.currentTemporary = temporariesSoFar_;
    function.temporariesCreated = temporariesSoFar_;
}

int SymbolTable::NextTemporary(SymbolEntry& function) {
    const int number = function.currentTemporary + 1;
    function.currentTemporary = number;
    // A number that already has an entry is reused without being counted as created.
    if (TemporaryEntry(number) != nullptr) return number;
    try {
        SymbolEntry* entry = Insert("##TEMP" + std::to_string(number));
        entry->flags = symbol_flag::Global;
        temporaries_.push_back({number, entry});
    } catch (const std::bad_alloc&) {
        Abandon("No more temporary space");
    }
    // Counts only new entries, so EndTemporaries moves the shared count past them.
    ++function.temporariesCreated;
    return number;
}

void SymbolTable::EndTemporaries(const SymbolEntry& function) {
    temporariesSoFar_ = function.temporariesCreated;
}

std::int32_t SymbolTable::MissingLibrarySlot(LibraryEntry entry) {
    messages_.Report("Function " + LibrarySymbolName(entry) + " not found!");
    // Returns an address so the caller can carry on after the report.
    return 0;
}

std::vector<const SymbolEntry*> SymbolTable::Entries() const {
    std::vector<const SymbolEntry*> entries;
    entries.reserve(storage_.size());
    // Deque iteration gives creation order, and adding at the end never moves existing elements,
    // so the pointers stay valid.
    for (const SymbolEntry& entry : storage_) entries.push_back(&entry);
    return entries;
}

std::vector<const SymbolEntry*> SymbolTable::DataSlotSymbols() const {
    // Functions and parameters name no data slot, except the library entries.
    std::unordered_map<std::int32_t, const SymbolEntry*> bySlot;
    for (const SymbolEntry* entry : Entries()) {
        const bool codeOrStack = entry->Is(symbol_flag::Function) || entry->Is(symbol_flag::Parameter);
        // Library entries are Functions but keep their data slots, so the "##fn" name keeps them
        // in.
        if (codeOrStack && entry->name.find("##fn") == std::string::npos) continue;
        // When two entries left in the map share an address, the later one wins.
        bySlot[entry->address] = entry;
    }
    std::vector<const SymbolEntry*> slots;
    // Stops at the first address with no entry, so the slot at address 4k is element k.
    for (std::int32_t address = 0;; address += 4) {
        const auto found = bySlot.find(address);
        if (found == bySlot.end()) return slots;
        slots.push_back(found->second);
    }
}

void SymbolTable::Abandon(const char* message) {
    messages_.Report(message);
    // Throws after the report so parsing unwinds; callers never get control back.
    throw CompileAbandoned("Parse error");
}

}  // namespace dorirav
