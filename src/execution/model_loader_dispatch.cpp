// The library entries as compiled code calls them: arguments arrive in the
// order the code pushed them, which is the order of each entry's parameters.
// Each entry has thunks of its own that the executor calls directly: one
// reads the words from the stack, the other from the slots a fused call pushed.
#include <array>
#include <cstring>
#include <stdexcept>

#include "execution/model_loader.h"
#include "runtime/library_grid.h"
#include "runtime/library_maths.h"
#include "runtime/library_matrix.h"
#include "runtime/library_operators.h"
#include "runtime/library_simplex.h"
#include "runtime/library_time.h"

namespace dorirav {

// Turns the argument words of a call into the parameters of the library
// function `Function`: value handles into values, keywords into integers.
template <auto Function>
struct EntryThunk {
    // The number of argument words the entry takes, from the signature of Function; ThunkFor
    // stores it in the entry's BoundEntry, and Thunks() checks it against the library table.
    static constexpr std::size_t kArity = LibraryFunction<Function>::kArity;

    // Argument index 0 is the first word the code pushed. StackArguments(stackTop, kArity) is
    // expected to map it to the deepest of the kArity words above stackTop, the layout
    // ValueTableDispatch::Call builds.
    static std::uint32_t FromStack(LibraryDispatch& dispatch, const std::uint8_t* stackTop) {
        const StackArguments arguments(stackTop, kArity);
        return Invoke(dispatch, [&](std::uint32_t index) { return arguments[index]; });
    }

    // `run[index]` is the slot number of argument `index`, so each argument word is that slot's
    // current word. Reading the slots rather than the stack lets a fused call go on before its
    // pushes are read back.
    static std::uint32_t FromSlots(LibraryDispatch& dispatch, const std::uint32_t* slots, const std::int32_t* run) {
        return Invoke(dispatch, [&](std::uint32_t index) { return slots[run[index]]; });
    }

private:
    // Calls Function with the argument words word(0), word(1), ... converted.
    template <class Word>
    static std::uint32_t Invoke(LibraryDispatch& dispatch, const Word& word) {
        // The cast relies on `dispatch` being a ValueTableDispatch, whose constructor is what
        // hands this table of thunks to LibraryDispatch.
        auto& self = static_cast<ValueTableDispatch&>(dispatch);
        // LibraryFunction<Function>::Call asks for each parameter by index and type. Each word is
        // converted on its own: a value parameter through the current value table, an int
        // parameter as a signed keyword.
        return LibraryFunction<Function>::Call([&]<class Parameter>(std::size_t index) {
            return self.Argument<Parameter>(word(static_cast<std::uint32_t>(index)));
        });
    }
};

namespace {

namespace lib = library;
using E = LibraryEntry;

// Bounds the argument count of every entry. Thunks() rejects an entry that takes more, so the
// 32-byte stack that ValueTableDispatch::Call builds always holds all of an entry's words.
constexpr std::size_t kMaxArguments = 8;

// One row of the table Thunks() builds, pairing an entry with both of its thunks and with the
// arity read from the function's signature.
struct BoundEntry {
    LibraryEntry entry;
    DirectEntry fromStack;
    SlotEntry fromSlots;
    std::size_t arity;
};

template <auto Function>
constexpr BoundEntry ThunkFor(LibraryEntry entry) {
    using Thunk = EntryThunk<Function>;
    return {entry, &Thunk::FromStack, &Thunk::FromSlots, Thunk::kArity};
}

// LineNumber names the line cell, not a routine. If model code calls it anyway, the call raises a
// model run error and never reaches a null thunk.
[[noreturn]] void NotARoutine() { throw EModelRunError("The line number cell is not a routine"); }
std::uint32_t LineNumberCell(LibraryDispatch&, const std::uint8_t*) { NotARoutine(); }
std::uint32_t LineNumberCellFromSlots(LibraryDispatch&, const std::uint32_t*, const std::int32_t*) { NotARoutine(); }

// Every entry's thunk, checked once against the library table, which tells
// the executor how many words each entry takes from the stack.
const DirectEntryTable& Thunks() {
    // Built on the first call only, which is the construction of the first ValueTableDispatch. If
    // a check throws, the static is left uninitialised, so the next construction checks again and
    // throws again.
    static const DirectEntryTable table = [] {
        const BoundEntry bound[] = {
            ThunkFor<&lib::Assign>(E::Assign),
            ThunkFor<&lib::Add>(E::Add),
            ThunkFor<&lib::Sub>(E::Sub),
            ThunkFor<&lib::Mult>(E::Mult),
            ThunkFor<&lib::Div>(E::Div),
            ThunkFor<&lib::LT>(E::LT),
            ThunkFor<&lib::GT>(E::GT),
            ThunkFor<&lib::GE>(E::GE),
            ThunkFor<&lib::LE>(E::LE),
            ThunkFor<&lib::NE>(E::NE),
            ThunkFor<&lib::EQ>(E::EQ),
            ThunkFor<&lib::And>(E::And),
            ThunkFor<&lib::Or>(E::Or),
            ThunkFor<&lib::Test>(E::Test),
            ThunkFor<&lib::ArrayIndex>(E::ArrayIndex),
            ThunkFor<&lib::Array2Index>(E::Array2Index),
            ThunkFor<&lib::CreateMatrix>(E::CreateMatrix),
            ThunkFor<&lib::ByteType>(E::ByteType),
            ThunkFor<&lib::IntegerType>(E::IntegerType),
            ThunkFor<&lib::SingleType>(E::SingleType),
            ThunkFor<&lib::DoubleType>(E::DoubleType),
            ThunkFor<&lib::Increment>(E::Increment),
            ThunkFor<&lib::Decrement>(E::Decrement),
            ThunkFor<&lib::CurrentHour>(E::CurrentHour),
            ThunkFor<&lib::CurrentDay>(E::CurrentDay),
            ThunkFor<&lib::CurrentWeek>(E::CurrentWeek),
            ThunkFor<&lib::CurrentFortnight>(E::CurrentFortnight),
            ThunkFor<&lib::CurrentMonth>(E::CurrentMonth),
            ThunkFor<&lib::CurrentYear>(E::CurrentYear),
            ThunkFor<&lib::MatrixWidth>(E::MatrixWidth),
            ThunkFor<&lib::MatrixHeight>(E::MatrixHeight),
            ThunkFor<&lib::NaturalLog>(E::NaturalLog),
            ThunkFor<&lib::Log10>(E::Log10),
            ThunkFor<&lib::Exp>(E::Exp),
            ThunkFor<&lib::Sqrt>(E::Sqrt),
            ThunkFor<&lib::Power>(E::Power),
            ThunkFor<&lib::Sin>(E::Sin),
            ThunkFor<&lib::Cos>(E::Cos),
            ThunkFor<&lib::Tan>(E::Tan),
            ThunkFor<&lib::ArcSin>(E::ArcSin),
            ThunkFor<&lib::ArcCos>(E::ArcCos),
            ThunkFor<&lib::ArcTan>(E::ArcTan),
            ThunkFor<&lib::Pi>(E::Pi),
            ThunkFor<&lib::TimeStepLength>(E::TimeStepLength),
            ThunkFor<&lib::Rand>(E::Rand),
            ThunkFor<&lib::Odd>(E::Odd),
            ThunkFor<&lib::Even>(E::Even),
            ThunkFor<&lib::Min>(E::Min),
            ThunkFor<&lib::Max>(E::Max),
            ThunkFor<&lib::Mod>(E::Mod),
            ThunkFor<&lib::Dividend>(E::Dividend),
            ThunkFor<&lib::InitTemp>(E::InitTemp),
            ThunkFor<&lib::RefreshScreen>(E::RefreshScreen),
            ThunkFor<&lib::QuickSort>(E::QuickSort),
            ThunkFor<&lib::Not>(E::Not),
            ThunkFor<&lib::ShowMessage>(E::ShowMessage),
            ThunkFor<&lib::SimplexLP>(E::SimplexLP),
            ThunkFor<&lib::GridSum>(E::GridSum),
            ThunkFor<&lib::GridDiff>(E::GridDiff),
            ThunkFor<&lib::GridProd>(E::GridProd),
            ThunkFor<&lib::GridDiv>(E::GridDiv),
            ThunkFor<&lib::Transpose>(E::Transpose),
            ThunkFor<&lib::SliceRow>(E::SliceRow),
            ThunkFor<&lib::SliceCol>(E::SliceCol),
            ThunkFor<&lib::WhereTo>(E::WhereTo),
            ThunkFor<&lib::NumberOfDaysInMonth>(E::NumberOfDaysInMonth),
            ThunkFor<&lib::NumberOfDaysInYear>(E::NumberOfDaysInYear),
            ThunkFor<&lib::DayOfMonth>(E::DayOfMonth),
            ThunkFor<&lib::Round>(E::Round),
            ThunkFor<&lib::Trunc>(E::Trunc),
            ThunkFor<&lib::Identity>(E::Identity),
            ThunkFor<&lib::InitialiseMatrix>(E::InitialiseMatrix),
            ThunkFor<&lib::MatrixInverse>(E::MatrixInverse),
            ThunkFor<&lib::Abs>(E::Abs),
            ThunkFor<&lib::Median>(E::Median),
            ThunkFor<&lib::Mean>(E::Mean),
            ThunkFor<&lib::ZeroMedian>(E::ZeroMedian),
            ThunkFor<&lib::ZeroMean>(E::ZeroMean),
            ThunkFor<&lib::ZeroValues>(E::ZeroValues),
        };
        DirectEntryTable thunks;
        thunks.fromStack[static_cast<std::size_t>(E::LineNumber)] = &LineNumberCell;
        thunks.fromSlots[static_cast<std::size_t>(E::LineNumber)] = &LineNumberCellFromSlots;
        for (const BoundEntry& entry : bound) {
            // Each thunk reads exactly kArity words. An entry whose function takes a different
            // count from the one the library table advertises to the executor would read past or
            // short of its pushes, so the table refuses to build.
            if (LibraryInfo(entry.entry).arguments.size() != entry.arity || entry.arity > kMaxArguments) {
                throw std::logic_error("Library entry " + std::string(LibraryInfo(entry.entry).name) +
                                       " does not take the arguments the library table lists");
            }
            thunks.fromStack[static_cast<std::size_t>(entry.entry)] = entry.fromStack;
            thunks.fromSlots[static_cast<std::size_t>(entry.entry)] = entry.fromSlots;
        }
        // Every entry from 0 to kLibraryEntryCount - 1 must have both thunks. An entry added to
        // the library but missing from `bound` stops construction here, instead of becoming a null
        // call in the middle of a model run.
        for (std::size_t entry = 0; entry < kLibraryEntryCount; ++entry)
            if (thunks.fromStack[entry] == nullptr || thunks.fromSlots[entry] == nullptr)
                throw std::logic_error("Library entry without a thunk");
        return thunks;
    }();
    return table;
}

}  // namespace

ValueTableDispatch::ValueTableDispatch() : LibraryDispatch(Thunks()) {}

std::uint32_t ValueTableDispatch::Call(LibraryEntry entry, std::span<const std::uint32_t> arguments) {
    const auto count = static_cast<std::uint32_t>(arguments.size());
    // A count that is wrong for the entry is refused before anything is copied. Because every
    // entry passed the check in Thunks(), `count` is then at most kMaxArguments and fits `stack`.
    if (count != LibraryInfo(entry).arguments.size()) throw std::invalid_argument("Wrong argument count for the entry");
    // The thunks read their arguments as they lie on the stack: last pushed first.
    std::array<std::uint8_t, 4 * kMaxArguments> stack;
    // Argument `index` goes to byte 4 * (count - 1 - index). With 3 arguments, argument 0 lands at
    // byte 8, argument 1 at byte 4 and argument 2 at byte 0, the top: the layout the pushes of
    // compiled code leave behind.
    for (std::uint32_t index = 0; index < count; ++index)
        std::memcpy(stack.data() + 4 * (count - 1 - index), &arguments[index], 4);
    // Goes through the same stack thunk that translated code uses, so a call through Call converts
    // its arguments exactly as a direct call does.
    return DirectEntries()->fromStack[static_cast<std::size_t>(entry)](*this, stack.data());
}

}  // namespace dorirav
