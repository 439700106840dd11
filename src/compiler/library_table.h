#pragma once
// The run-time library table: the 80 routines compiled model code calls, in
// the fixed order of their data slots. Slot k lies at [EDI + 4k]; the compiler
// names the slot's symbol "##fn" + entry name, the loader fills it with the
// routine's address, and each routine removes its own arguments from the stack.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dorirav {

enum class LibraryEntry : std::uint8_t {
    Assign, Add, Sub, Mult, Div, LT, GT, GE, LE, NE, EQ, And, Or, Test,
    ArrayIndex, Array2Index, CreateMatrix,
    ByteType, IntegerType, SingleType, DoubleType,
    Increment, Decrement,
    CurrentHour, CurrentDay, CurrentWeek, CurrentFortnight, CurrentMonth, CurrentYear,
    MatrixWidth, MatrixHeight, NaturalLog, Log10, Exp, Sqrt, Power,
    Sin, Cos, Tan, ArcSin, ArcCos, ArcTan, Pi, TimeStepLength, Rand, Odd, Even,
    Min, Max, Mod, Dividend, LineNumber, InitTemp, RefreshScreen, QuickSort, Not,
    ShowMessage, SimplexLP, GridSum, GridDiff, GridProd, GridDiv,
    Transpose, SliceRow, SliceCol, WhereTo, NumberOfDaysInMonth, NumberOfDaysInYear,
    DayOfMonth, Round, Trunc, Identity, InitialiseMatrix, MatrixInverse,
    Abs, Median, Mean, ZeroMedian, ZeroMean, ZeroValues,
};

inline constexpr int kLibraryEntryCount = 80;
// The first data-slot address after the library slots.
inline constexpr std::int32_t kFirstUserSlotAddress = 4 * kLibraryEntryCount;

// How a routine uses one of its stack arguments.
enum class ArgumentKind : std::uint8_t {
    Operand,   // a value object the routine reads
    Result,    // a value object the routine writes its result into
    Variable,  // a named value object the routine reads, resizes or rewrites in place
    Constant,  // a small integer keyword code (precision, erase flag, order, ...)
};

struct LibraryArgument {
    ArgumentKind kind;
    std::string_view role;
};

struct LibraryEntryInfo {
    LibraryEntry entry;
    std::string_view name;         // the entry name; its symbol is "##fn" + name
    std::string_view listingText;  // the listing line that loads the routine's address
    // Stack arguments in the order the caller pushes them (the last one pushed
    // is nearest the top of the stack).
    std::span<const LibraryArgument> arguments;
    // True for the one slot that holds data (the current-line integer's address)
    // rather than a routine.
    bool isData = false;
};

const std::array<LibraryEntryInfo, kLibraryEntryCount>& LibraryTable();
const LibraryEntryInfo& LibraryInfo(LibraryEntry entry);

inline constexpr int LibrarySlotIndex(LibraryEntry entry) { return static_cast<int>(entry); }
inline constexpr std::int32_t LibraryAddress(LibraryEntry entry) { return 4 * LibrarySlotIndex(entry); }

// The symbol-table name of an entry: "##fn" + its name.
std::string LibrarySymbolName(LibraryEntry entry);

// The entry with the given name (without the "##fn" prefix), if any.
std::optional<LibraryEntry> FindLibraryEntry(std::string_view name);

}  // namespace dorirav
