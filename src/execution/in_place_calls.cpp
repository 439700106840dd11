/*
 * Emits x86-64 code, through Xbyak, for the in-place forms of library calls. Emit resets the exits
 * of the previous form, makes sure r10 holds the cells, and picks a builder by entry. Each builder
 * reaches its operands through Cell: with a run of slots it uses fixed displacements from r10, and
 * in shared code it reads the offsets from the CallSite in r9. It then checks precisions and
 * values, recording every failing branch as a miss, and stores only after the last check. In the
 * arithmetic, comparison and assignment forms, ResultZero and then AnnounceStore follow the store,
 * and the exits they record are returned for the caller to land.
 */
#include "execution/in_place_calls.h"

#include "execution/fast_entries.h"
#include "runtime/library_context.h"
#include "runtime/library_operators.h"

namespace dorirav {

using namespace Xbyak::util;

// The returned Exits is the member exits_, so it holds only until the next form is emitted; every
// field is reset first so that no jump of an earlier form leaks into this one.
const InPlaceCalls::Exits& InPlaceCalls::Emit(LibraryEntry entry) {
    exits_.misses.clear();
    exits_.announce.reset();
    exits_.wholeValue = false;
    exits_.emptied.reset();
    exits_.threw.reset();
    exits_.notice.reset();
    // Under EmitForKnownCells r10 is taken to hold the cells already, so it is loaded from the
    // frame only otherwise.
    if (!knownCells_) c_.mov(r10, qword[r13 + static_cast<int>(offsetof(NativeFrame, cells))]);
    using E = LibraryEntry;
    switch (entry) {
    case E::Add: Arithmetic([this] { c_.addsd(xmm0, xmm1); }); break;
    case E::Sub: Arithmetic([this] { c_.subsd(xmm0, xmm1); }); break;
    case E::Mult: Arithmetic([this] { c_.mulsd(xmm0, xmm1); }); break;
    case E::Div:
        Arithmetic([this] {
            // A zero divisor is the library's to report.
            c_.xorpd(xmm2, xmm2);
            // ucomisd sets ZF for an unordered compare too, so the Equal miss catches a NaN
            // divisor as well as +0.0 and -0.0.
            c_.ucomisd(xmm1, xmm2);
            Miss(Condition::Equal);
            c_.divsd(xmm0, xmm1);
        });
        break;
    case E::LT: Comparison([this] { c_.setb(al); }); break;
    case E::GT: Comparison([this] { c_.seta(al); }); break;
    case E::GE: Comparison([this] { c_.setae(al); }); break;
    case E::LE: Comparison([this] { c_.setbe(al); }); break;
    case E::NE: Comparison([this] { c_.setne(al); }); break;
    case E::EQ: Comparison([this] { c_.sete(al); }); break;
    case E::Assign: AssignDouble(); break;
    case E::Test: TestScalar(); break;
    // An entry with no case emits nothing beyond the r10 load and returns exits with no misses.
    default: break;
    }
    return exits_;
}

InPlaceCalls::CellRef InPlaceCalls::Cell(std::uint32_t index, bool result) {
    // For one site the displacement is slot times sizeof(NativeCell) from r10, so slot 5 gives
    // 5·sizeof(NativeCell); the precision comes from known_, which is empty outside
    // EmitForKnownCells.
    if (run_ != nullptr) return CellRef{r10, CellField(run_[index], 0), known_.at(index)};
    // Shared code keeps a result's address in rdx while operands reuse r8, so the result stays
    // addressable after the operands are loaded.
    const Xbyak::Reg64 cell = result ? rdx : r8;
    // Writing the 32-bit half zero-extends the offset into the whole register before r10 is added.
    c_.mov(cell.cvt32(), dword[r9 + static_cast<int>(offsetof(CallSite, cellOffsets) + 4 * index)]);
    c_.add(cell, r10);
    return CellRef{cell, 0, std::nullopt};
}

void InPlaceCalls::LoadCell(const CellRef& cell, const Xbyak::Reg64& value, const Xbyak::Reg64& data) {
    c_.mov(value, cell.Field(offsetof(NativeCell, value)));
    c_.mov(data, cell.Field(offsetof(NativeCell, data)));
}

void InPlaceCalls::ResultZero() {
    // Where the code that follows sets EAX before reading it, the clear is skipped.
    if (resultRead_) c_.xor_(ebx, ebx);
}

void InPlaceCalls::LoadResultCell(const CellRef& cell, ValuePrecType precision) {
    // With the precision known to match, rsi is left unloaded; ShapeResult returns at once in
    // exactly that case, so it never reads it.
    if (cell.precision == precision)
        c_.mov(rdi, cell.Field(offsetof(NativeCell, data)));
    else
        LoadCell(cell, rsi, rdi);
}

std::vector<InPlaceCalls::KnownCell> InPlaceCalls::KnownCellsOfSite(LibraryEntry entry, const std::int32_t* run) {
    using E = LibraryEntry;
    switch (entry) {
    case E::Add: case E::Sub: case E::Mult: case E::Div:
        return {{run[0], VP_DOUBLE, false}, {run[1], VP_DOUBLE, false}, {run[2], VP_DOUBLE, true}};
    case E::LT: case E::GT: case E::GE: case E::LE: case E::NE: case E::EQ:
        return {{run[0], VP_DOUBLE, false}, {run[1], VP_DOUBLE, false}, {run[2], VP_BYTE, true}};
    case E::Assign: return {{run[0], VP_DOUBLE, false}, {run[1], VP_DOUBLE, true}};
    default: return {};  // Test checks its cell itself
    }
}

Xbyak::Address InPlaceCalls::PrecisionOf(const Xbyak::Reg64& value) const {
    return byte[value + static_cast<int>(fields_.precision)];
}

void InPlaceCalls::LoadDoubleCell(const CellRef& cell, const Xbyak::Reg64& value, const Xbyak::Reg64& data) {
    // A cell known to hold a double needs only its data pointer; the value register and the
    // precision check are skipped.
    if (cell.precision == VP_DOUBLE) {
        c_.mov(data, cell.Field(offsetof(NativeCell, data)));
        return;
    }
    LoadCell(cell, value, data);
    c_.cmp(PrecisionOf(value), static_cast<std::uint8_t>(VP_DOUBLE));
    Miss(Condition::NotEqual);
}

void InPlaceCalls::LoadDouble(std::uint32_t index, const Xbyak::Xmm& into) {
    // rax and rcx are the scratch pair for operand cells and each call overwrites them, so the
    // element is read through rcx at once.
    LoadDoubleCell(Cell(index, false), rax, rcx);
    c_.movsd(into, qword[rcx]);
}

void InPlaceCalls::ShapeResult(const CellRef& result, ValuePrecType precision) {
    if (result.precision == precision) return;
    // A value known to have another precision needs its new shape; none
    // that trusted code stores into announces it.
    std::optional<Forward> shaped;
    // With an unknown precision, a value that already has the wanted one jumps past the reshaping;
    // a known but different precision is reshaped with no check at run time.
    if (!result.precision) {
        c_.cmp(PrecisionOf(rsi), static_cast<std::uint8_t>(precision));
        shaped = JumpForward(Condition::Equal);
    }
    // Outside EmitForKnownCells a reshape of a value that announces misses here, which is still
    // before anything is written.
    if (!knownCells_) {
        c_.cmp(result.Flag(offsetof(NativeCell, announces)), 0);
        Miss(Condition::NotEqual);
    }
    c_.mov(PrecisionOf(rsi), static_cast<std::uint8_t>(precision));
    // dataSize gets the element width and the 8-byte block at rdi is cleared, so the element
    // starts at zero; the static_assert ties the single qword store to that block size.
    c_.mov(dword[rsi + static_cast<int>(fields_.dataSize)], static_cast<std::uint32_t>(ElementWidth(precision)));
    static_assert(TOMEValue::kScalarBlockBytes == 8);
    c_.mov(qword[rdi], 0);
    if (shaped) Land(*shaped);
}

void InPlaceCalls::AnnounceStore(const CellRef& result, bool wholeValue) {
    if (notices_ == Notices::None) return;
    c_.cmp(result.Flag(offsetof(NativeCell, announces)), 0);
    // Notices::Exit records a jump taken when the flag is set, to be landed by the caller at code
    // that sends the notice.
    if (notices_ == Notices::Exit) {
        exits_.announce = JumpForward(Condition::NotEqual);
        exits_.wholeValue = wholeValue;
        return;
    }
    // The model's registers are in registers that a call keeps.
    const Forward quiet = JumpForward(Condition::Equal);
    // The notice call gets the frame in rdi, the stored value in rsi, and 1 in edx for a
    // whole-value notice.
    c_.mov(rdi, r13);
    c_.mov(rsi, result.Field(offsetof(NativeCell, value)));
    c_.mov(edx, wholeValue ? 1 : 0);
    exits_.notice = CallForward();
    // A throw from the notice comes back as kFastEntryThrew in eax and leaves by the threw jump.
    c_.cmp(eax, kFastEntryThrew);
    exits_.threw = JumpForward(Condition::Equal);
    // A notice that may change the project empties the cells first.
    c_.mov(r10, qword[r13 + static_cast<int>(offsetof(NativeFrame, cells))]);
    c_.mov(rax, reinterpret_cast<std::uintptr_t>(NoCellValue()));
    c_.cmp(result.Field(offsetof(NativeCell, value)), rax);
    // A result cell that now names NoCellValue() means the cells were emptied, and the emptied
    // jump is taken; otherwise code goes on at quiet.
    exits_.emptied = JumpForward(Condition::Equal);
    Land(quiet);
}

template <class Operation>
void InPlaceCalls::Arithmetic(const Operation& operation) {
    // Both operands are loaded and checked, a into xmm0 and b into xmm1, before the result cell is
    // touched.
    LoadDouble(0, xmm0);
    LoadDouble(1, xmm1);
    const CellRef result = Cell(2, true);
    LoadResultCell(result, VP_DOUBLE);
    operation();
    c_.movapd(xmm2, xmm0);
    c_.subsd(xmm2, xmm2);  // NaN exactly when xmm0 is infinite or NaN
    // For x = inf, xmm2 is NaN and for x = 2.5 it is 0; ucomisd of a NaN with itself sets PF, so
    // the Parity miss takes every result that is not finite.
    c_.ucomisd(xmm2, xmm2);
    Miss(Condition::Parity);
    ShapeResult(result, VP_DOUBLE);
    c_.movsd(qword[rdi], xmm0);
    ResultZero();
    AnnounceStore(result, false);
}

template <class SetRelation>
void InPlaceCalls::Comparison(const SetRelation& setRelation) {
    LoadDouble(0, xmm0);
    LoadDouble(1, xmm1);
    const CellRef result = Cell(2, true);
    LoadResultCell(result, VP_BYTE);
    // ucomisd sets PF when either operand is NaN, and the relation is read into al from the flags
    // only after that miss.
    c_.ucomisd(xmm0, xmm1);
    Miss(Condition::Parity);
    setRelation();
    // ShapeResult writes only memory through rsi and rdi and the flags, so al survives until the
    // store.
    ShapeResult(result, VP_BYTE);
    c_.mov(byte[rdi], al);
    // The entry's result is 0 here; the relation itself goes into the byte element.
    ResultZero();
    AnnounceStore(result, false);
}

void InPlaceCalls::AssignDouble() {
    const CellRef source = Cell(0, false);
    // Both cells must hold double scalars, so no reshape is needed; the source uses rax and rcx,
    // the result rsi and rdi.
    LoadDoubleCell(source, rax, rcx);
    const CellRef result = Cell(1, true);
    LoadDoubleCell(result, rsi, rdi);
    // Trusted cells of two slots name different values.
    if (!knownCells_ || run_[0] == run_[1]) {
        // Where a precision is known, LoadDoubleCell loaded only the data, so the value pointer is
        // read here for the comparison.
        if (source.precision == VP_DOUBLE) c_.mov(rax, source.Field(offsetof(NativeCell, value)));
        if (result.precision == VP_DOUBLE) c_.mov(rsi, result.Field(offsetof(NativeCell, value)));
        c_.cmp(rax, rsi);
        // Assigning a value onto itself misses and is left to the library.
        Miss(Condition::Equal);
    }
    c_.mov(rax, qword[rcx]);
    c_.mov(qword[rdi], rax);
    ResultZero();
    AnnounceStore(result, true);
}

void InPlaceCalls::TestScalar() {
    const CellRef cell = Cell(0, false);
    const bool isDouble = cell.precision == VP_DOUBLE;
    const bool isByte = cell.precision == VP_BYTE;
    // For a known double or byte only the data pointer is needed; otherwise rax also gets the
    // value for the precision dispatch below.
    if (isDouble || isByte)
        c_.mov(rcx, cell.Field(offsetof(NativeCell, data)));
    else
        LoadCell(cell, rax, rcx);
    // In shared code r8 is free again here, since the cell's fields are already in rax and rcx.
    c_.mov(r8, reinterpret_cast<std::uintptr_t>(&library::TheLibrary().TestCalls));
    c_.mov(edx, dword[r8]);
    c_.inc(edx);
    // A count past kTestsBetweenStopChecks misses, so the library counts that test and looks for a
    // stop request itself; with a limit of 100 and a stored count of 100, edx becomes 101 and
    // misses.
    c_.cmp(edx, library::kTestsBetweenStopChecks);
    Miss(Condition::Greater);
    const auto testDouble = [&] {
        c_.movsd(xmm0, qword[rcx]);
        c_.xorpd(xmm1, xmm1);
        // -0.0 compares equal to zero and gives false; a NaN misses by Parity.
        c_.ucomisd(xmm0, xmm1);
        Miss(Condition::Parity);
        c_.setne(al);
    };
    const auto testByte = [&] {
        c_.cmp(byte[rcx], 0);
        c_.setne(al);
    };
    if (isDouble) {
        testDouble();
    } else if (isByte) {
        testByte();
    } else {
        // With unknown precision the dispatch is made at run time: double, else byte, else a miss.
        c_.cmp(PrecisionOf(rax), static_cast<std::uint8_t>(VP_DOUBLE));
        const Forward notDouble = JumpForward(Condition::NotEqual);
        testDouble();
        const Forward tested = JumpForward(Condition::Always);
        Land(notDouble);
        c_.cmp(PrecisionOf(rax), static_cast<std::uint8_t>(VP_BYTE));
        Miss(Condition::NotEqual);
        testByte();
        Land(tested);
    }
    // The incremented count is stored only after the last check, so a miss leaves the library's
    // counter as it was.
    c_.mov(dword[r8], edx);
    // For Test the entry's result is the truth value in al, zero-extended into ebx.
    if (resultRead_) c_.movzx(ebx, al);
}

}  // namespace dorirav
