#pragma once
// The names one compile knows: library entries, user functions and their
// parameters, global and local variables, constants and temporaries. Decides
// where each name lives (a data slot addressed from the data base, or a
// stack slot of the open function) and whether a name is global or local.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/library_table.h"
#include "compiler/symbol_index.h"

namespace dorirav {

class CompileMessages;

namespace symbol_flag {
inline constexpr std::uint16_t Function = 1;   // a user function or a library entry
inline constexpr std::uint16_t Parameter = 2;  // lives on the stack of the open function
inline constexpr std::uint16_t Local = 4;      // owned by a function; lives in a data slot
inline constexpr std::uint16_t Global = 8;     // a global variable, constant or temporary
inline constexpr std::uint16_t Reference = 16; // with Parameter: passed by reference
}  // namespace symbol_flag

inline constexpr std::size_t kMaxNameLength = 32;
inline constexpr std::int32_t kParameterBaseOffset = 8;

struct SymbolEntry {
    std::string name;
    int token = 257;  // every compiler-made entry is an identifier
    // The owning function, SymbolTable::ModelOwner() for names that belong to
    // the model as a whole, or null (a lower-case name met outside functions).
    SymbolEntry* owner = nullptr;
    std::uint16_t flags = 0;
    // Data-slot byte offset from the data base; for a parameter its frame
    // offset (8, 12, ...); for a user function its code offset.
    std::int32_t address = 0;
    // For a function: each parameter's flag word in declaration order
    // (Parameter, or Parameter | Reference). Its size is the arity.
    std::vector<std::uint16_t> parameterKinds;
    // For a function: temporary numbering (see SymbolTable::NextTemporary).
    int currentTemporary = 0;
    int temporariesCreated = 0;
    // For a constant, filled when the model is converted.
    double constantValue = 0.0;
    int constantKind = 0;
    // The entry of the same name made before this one, which this one hides
    // while both are in the index.
    SymbolEntry* hidden = nullptr;

    bool Is(std::uint16_t flag) const { return (flags & flag) != 0; }
    bool OwnedByModel() const;
    // Owned by a real function (not the model marker, not none).
    bool OwnedByFunction() const;
};

struct TConstant {
    int kind;               // IntegerLiteral or RealLiteral token
    std::int32_t address;   // data slot of its "##CONST" entry
    double value;
};

struct TTempVar {
    int number;
    SymbolEntry* entry;
};

// Hashes names as views, so that looking one up copies nothing. Names are
// short: a simple inline hash beats a general-purpose one.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
};

// True when the name holds an upper-case letter A to Z, which makes it global.
bool IsGlobalSpelling(std::string_view name);

class SymbolTable {
public:
    explicit SymbolTable(CompileMessages& messages);
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // The marker owner of names that belong to the model as a whole.
    static SymbolEntry* ModelOwner();

    // Starts a compile: forgets every entry, constant and temporary, then
    // enters the 80 library names ("##fn" + entry) at slots 0 to 316.
    void Initialise();

    // The entry `name` (cut to 32 characters) denotes in the current scope,
    // created when there is none. Never null.
    SymbolEntry* LookUpOrInsert(std::string_view name);
    // As LookUpOrInsert, without creating; null when there is none.
    SymbolEntry* Find(std::string_view name) const;

    // Function scope. `codeOffset` becomes the function's address. A name
    // already used before its definition is reported: code may refer to its
    // data slot.
    void OpenFunction(SymbolEntry& function, std::int32_t codeOffset);
    void DeclareValueParameter(SymbolEntry& parameter);
    void DeclareReferenceParameter(SymbolEntry& parameter);
    // Removes the open function's parameters from lookup and leaves no
    // function open. Locals and the function entry stay; the parameters stay
    // listed in Entries().
    void CloseFunction();
    SymbolEntry* OpenFunctionEntry() const { return openFunction_; }

    // The shared constant entry for a literal of `kind` with value `value`.
    SymbolEntry* MakeConstant(double value, int kind);
    const std::vector<TConstant>& Constants() const { return constants_; }

    // Temporaries. Before a function's body is processed call
    // BeginTemporaries, after it EndTemporaries; NextTemporary returns the
    // next number for the function, creating its "##TEMP" entry when new.
    void BeginTemporaries(SymbolEntry& function);
    int NextTemporary(SymbolEntry& function);
    void EndTemporaries(const SymbolEntry& function);
    // The entry of temporary `number`; null when there is none.
    SymbolEntry* TemporaryEntry(int number) const {
        // Temporaries are numbered 1, 2, ... in the order they are made.
        if (number < 1 || static_cast<std::size_t>(number) > temporaries_.size()) return nullptr;
        return temporaries_[static_cast<std::size_t>(number - 1)].entry;
    }
    const std::vector<TTempVar>& Temporaries() const { return temporaries_; }

    // The data-slot address of the entry's "##fn" symbol; reports
    // "Function ##fn<name> not found!" and gives 0 before Initialise.
    std::int32_t LibrarySlot(LibraryEntry entry) {
        const SymbolEntry* symbol = libraryEntries_[static_cast<std::size_t>(LibrarySlotIndex(entry))];
        return symbol != nullptr ? symbol->address : MissingLibrarySlot(entry);
    }

    // The next free data-slot address.
    std::int32_t NextSlotAddress() const { return nextSlot_; }

    // Every entry of this compile in creation order, including the
    // parameters of closed functions.
    std::vector<const SymbolEntry*> Entries() const;
    // The symbol of each data slot in address order (slot k is element k),
    // ending before the first address no symbol occupies.
    std::vector<const SymbolEntry*> DataSlotSymbols() const;

private:
    SymbolEntry* Insert(std::string name);
    bool Visible(const SymbolEntry& entry) const;
    void GiveBackSlot(const SymbolEntry& entry);
    void DeclareParameter(SymbolEntry& parameter, std::uint16_t kind);
    [[noreturn]] void Abandon(const char* message);
    std::int32_t MissingLibrarySlot(LibraryEntry entry);

    CompileMessages& messages_;
    std::deque<SymbolEntry> storage_;  // stable addresses; freed by Initialise
    SymbolIndex byName_;  // live entries by name
    // The "##fn" entries by slot; nothing can hide or replace them.
    std::array<const SymbolEntry*, kLibraryEntryCount> libraryEntries_{};
    std::vector<SymbolEntry*> parameters_;             // parameters not yet closed out
    SymbolEntry* lastInserted_ = nullptr;
    SymbolEntry* openFunction_ = nullptr;
    std::int32_t nextSlot_ = 0;
    std::int32_t nextParameterOffset_ = 0;
    std::vector<TConstant> constants_;
    std::map<std::pair<int, double>, SymbolEntry*> constantIndex_;
    // The constants met last, by a hash of their value: literals repeat, and
    // most are found here without searching the index.
    struct RecentConstant {
        int kind = 0;
        double value = 0.0;
        SymbolEntry* entry = nullptr;
    };
    std::array<RecentConstant, 64> recentConstants_{};
    std::vector<TTempVar> temporaries_;  // in creation order
    int temporariesSoFar_ = 0;
};

}  // namespace dorirav
