#pragma once
// Library calls that translated code does in place: arithmetic, comparisons,
// assignments and tests on plain scalars, reached through the cells of the
// slots the arguments were pushed from (see NativeCell). The code of each
// form first checks, jumping away when a check fails, and changes nothing
// before its last check; it leaves the entry's result in ebx. Results are
// the library's bit for bit: whatever the library would round, narrow or
// report is left to it.

#include <cstddef>
#include <cstdint>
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

    static bool HasForm(LibraryEntry entry) {
        using E = LibraryEntry;
        switch (entry) {
        case E::Add: case E::Sub: case E::Mult: case E::Div:
        case E::LT: case E::GT: case E::GE: case E::LE: case E::NE: case E::EQ:
        case E::Assign: case E::Test: return true;
        default: return false;
        }
    }

    // Writes the form of `entry` on the arguments pushed from the slots of
    // `run`, and answers the jumps it takes when it cannot do the call.
    const std::vector<Forward>& Emit(LibraryEntry entry, const std::int32_t* run) {
        misses_.clear();
        EmitForm(entry, run);
        return misses_;
    }

private:
    // r10: the cells, r11: the generation; then the form.
    void EmitForm(LibraryEntry entry, const std::int32_t* run);

    void Miss(Condition condition) { misses_.push_back(JumpForward(condition)); }

    // value and data of the cell of `slot`, once it is found to hold.
    void LoadCell(std::int32_t slot, const Xbyak::Reg64& value, const Xbyak::Reg64& data);

    Xbyak::Address PrecisionOf(const Xbyak::Reg64& value) const;

    // LoadCell of a cell whose value is a double scalar.
    void LoadDoubleCell(std::int32_t slot, const Xbyak::Reg64& value, const Xbyak::Reg64& data);

    // A double scalar's element of the cell of `slot` into `into`.
    void LoadDouble(std::int32_t slot, const Xbyak::Xmm& into);

    // Gives the scalar whose value and data are in rsi and rdi `precision`,
    // as SetPrecision discarding its element does, unless it has it.
    void ShapeResult(ValuePrecType precision);

    // res = a op b on double scalars, into a double scalar; results that
    // are not finite are the library's to report.
    template <class Operation>
    void Arithmetic(const std::int32_t* run, const Operation& operation);

    // res = 1 when the relation of two double scalars holds, else 0, into
    // a byte scalar; NaNs are the library's to report. `setRelation` sets
    // al from the flags of comparing a with b.
    template <class SetRelation>
    void Comparison(const std::int32_t* run, const SetRelation& setRelation);

    // res = source between two distinct double scalars.
    void AssignDouble(const std::int32_t* run);

    // Whether a double or byte scalar is not zero, counted as the library
    // counts its tests; the count that calls for a look for a stop request
    // is the library's own.
    void TestScalar(std::int32_t slot);

    const TOMEValue::ScalarFieldOffsets fields_ = TOMEValue::FieldOffsets();
    std::vector<Forward> misses_;
};

}  // namespace dorirav
