#pragma once
// Library calls that translated code does in place: arithmetic, comparisons,
// assignments and tests on plain scalars, reached through the cells of the
// slots the arguments were pushed from (see NativeCell). The code of each
// form first checks, jumping away when a check fails, and changes nothing
// before its last check; it leaves the entry's result in ebx. Results are
// the library's bit for bit: whatever the library would round, narrow or
// report is left to it. A result stored into a value whose changes are
// announced is followed by a jump to code that sends the library's notice.

#include <cstddef>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <xbyak/xbyak.h>

#include "compiler/library_table.h"
#include "execution/code_writer.h"
#include "execution/native_program.h"
#include "model/value.h"

namespace dorirav {

class InPlaceCalls : public CodeWriter {
public:
    using CodeWriter::CodeWriter;

    // Whether every cell of the run lies within reach of a displacement.
    static bool CellsReachable(const std::int32_t* run, std::uint32_t count) {
        for (std::uint32_t index = 0; index < count; ++index)
            if (static_cast<std::uint64_t>(run[index]) * sizeof(NativeCell) > (std::uint64_t{1} << 30)) return false;
        return true;
    }
    static int CellField(std::int32_t slot, std::size_t field) {
        return static_cast<int>(sizeof(NativeCell) * static_cast<std::size_t>(slot) + field);
    }

    // How a form goes on after a store into a value that announces its
    // changes.
    enum class Notices {
        Exit,    // by a jump to code that sends the notice (with rsi holding the value)
        InLine,  // by a call of AnnounceStore, made in line where the host stack is aligned
        None,    // no value stored into announces
    };

    // What a form jumps to besides going on: the library's own path when a
    // check fails, and its notice by Notices::Exit, or, in line, the call of
    // AnnounceStore with its arguments in place, to be landed at code that
    // goes on to it, and the jumps that follow a notice that emptied the
    // cells, and one that threw.
    struct Exits {
        std::vector<Forward> misses;
        std::optional<Forward> announce;
        // The notice is that of the whole value (Assign's), not of its element.
        bool wholeValue = false;
        std::optional<Forward> notice;
        std::optional<Forward> emptied;
        std::optional<Forward> threw;
    };

    // The form of `entry` on the arguments pushed from the slots of `run`,
    // for the code of one site.
    const Exits& EmitForSite(LibraryEntry entry, const std::int32_t* run, Notices notices = Notices::Exit) {
        run_ = run;
        notices_ = notices;
        return Emit(entry);
    }
    // The precision of the value an argument's cell names, where it is known
    // to be filled with one; none where it is not known.
    using KnownPrecisions = std::array<std::optional<ValuePrecType>, 3>;

    // The same for code that runs only while r10 holds the cells, no cell
    // of unknown precision stored into announces its changes, and the cells
    // of different slots name different values: a cell of known precision
    // goes unchecked, and a result into one gets its new shape, if any,
    // without a look. Unless `resultRead`, the code that follows sets EAX
    // before it reads it, and the entry's result is not left in ebx.
    const Exits& EmitForKnownCells(LibraryEntry entry, const std::int32_t* run, const KnownPrecisions& known,
                                   bool resultRead, Notices notices) {
        run_ = run;
        notices_ = notices;
        known_ = known;
        knownCells_ = true;
        resultRead_ = resultRead;
        const Exits& exits = Emit(entry);
        known_ = {};
        knownCells_ = false;
        resultRead_ = true;
        return exits;
    }

    // What a form that trusts its cells takes for granted of a cell.
    struct KnownCell {
        std::int32_t slot;
        ValuePrecType precision;
        bool stored;  // a result: in a loop, it announces nothing
    };
    // The cells of a site of `entry` on `run` and what EmitForKnownCells
    // takes for granted of them.
    static std::vector<KnownCell> KnownCellsOfSite(LibraryEntry entry, const std::int32_t* run);
    // The form of `entry` as shared code for any site of it, which finds the
    // slots through the CallSite in r9.
    const Exits& EmitShared(LibraryEntry entry) {
        run_ = nullptr;
        notices_ = Notices::Exit;
        return Emit(entry);
    }

private:
    // Where the code reaches the cell of an operand: at a fixed distance from
    // the cells (r10) for the code of one site; shared code first works out
    // its address into a register.
    struct CellRef {
        Xbyak::Reg64 base;
        int displacement;
        std::optional<ValuePrecType> precision;  // see EmitForKnownCells
        Xbyak::Address Field(std::size_t field) const {
            return Xbyak::util::qword[base + displacement + static_cast<int>(field)];
        }
        Xbyak::Address Flag(std::size_t field) const {
            return Xbyak::util::byte[base + displacement + static_cast<int>(field)];
        }
    };
    // The cell of argument `index`; a result's cell stays in reach until
    // the form ends.
    CellRef Cell(std::uint32_t index, bool result);

    // r10: the cells; then the form.
    const Exits& Emit(LibraryEntry entry);

    void Miss(Condition condition) { exits_.misses.push_back(JumpForward(condition)); }

    // value and data of a cell; an empty one names NoCellValue(), which the
    // checks that follow turn away.
    void LoadCell(const CellRef& cell, const Xbyak::Reg64& value, const Xbyak::Reg64& data);

    Xbyak::Address PrecisionOf(const Xbyak::Reg64& value) const;

    // The entry's result, 0, in ebx where it is read.
    void ResultZero();

    // value (into rsi) and data (into rdi) of a result's cell; only the data
    // when the value is known to have the result's precision.
    void LoadResultCell(const CellRef& cell, ValuePrecType precision);

    // LoadCell of a cell whose value is a double scalar.
    void LoadDoubleCell(const CellRef& cell, const Xbyak::Reg64& value, const Xbyak::Reg64& data);

    // A double scalar's element of argument `index` into `into`.
    void LoadDouble(std::uint32_t index, const Xbyak::Xmm& into);

    // Gives the scalar whose value and data are in rsi and rdi `precision`,
    // as SetPrecision discarding its element does, unless it has it; a
    // value that announces its changes would announce that too, so it is
    // left to the library.
    void ShapeResult(const CellRef& result, ValuePrecType precision);

    // After a store into the value of `result` (in rsi): its notice, when
    // it announces its changes.
    void AnnounceStore(const CellRef& result, bool wholeValue);

    // res = a op b on double scalars, into a double scalar; results that
    // are not finite are the library's to report.
    template <class Operation>
    void Arithmetic(const Operation& operation);

    // res = 1 when the relation of two double scalars holds, else 0, into
    // a byte scalar; NaNs are the library's to report. `setRelation` sets
    // al from the flags of comparing a with b.
    template <class SetRelation>
    void Comparison(const SetRelation& setRelation);

    // res = source between two distinct double scalars.
    void AssignDouble();

    // Whether a double or byte scalar is not zero, counted as the library
    // counts its tests; the count that calls for a look for a stop request
    // is the library's own.
    void TestScalar();

    const TOMEValue::ScalarFieldOffsets fields_ = TOMEValue::FieldOffsets();
    const std::int32_t* run_ = nullptr;  // null in shared code
    bool knownCells_ = false;            // see EmitForKnownCells
    KnownPrecisions known_{};
    bool resultRead_ = true;
    Notices notices_ = Notices::Exit;
    Exits exits_;
};

}  // namespace dorirav
