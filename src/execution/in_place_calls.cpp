#include "execution/in_place_calls.h"

#include "runtime/library_context.h"
#include "runtime/library_operators.h"

namespace dorirav {

using namespace Xbyak::util;

void InPlaceCalls::EmitForm(LibraryEntry entry, const std::int32_t* run) {
    c_.mov(r10, qword[r13 + static_cast<int>(offsetof(NativeFrame, cells))]);
    c_.mov(r11, qword[r13 + static_cast<int>(offsetof(NativeFrame, generation))]);
    using E = LibraryEntry;
    switch (entry) {
    case E::Add: return Arithmetic(run, [this] { c_.addsd(xmm0, xmm1); });
    case E::Sub: return Arithmetic(run, [this] { c_.subsd(xmm0, xmm1); });
    case E::Mult: return Arithmetic(run, [this] { c_.mulsd(xmm0, xmm1); });
    case E::Div:
        return Arithmetic(run, [this] {
            // A zero divisor is the library's to report.
            c_.xorpd(xmm2, xmm2);
            c_.ucomisd(xmm1, xmm2);
            Miss(Condition::Equal);
            c_.divsd(xmm0, xmm1);
        });
    case E::LT: return Comparison(run, [this] { c_.setb(al); });
    case E::GT: return Comparison(run, [this] { c_.seta(al); });
    case E::GE: return Comparison(run, [this] { c_.setae(al); });
    case E::LE: return Comparison(run, [this] { c_.setbe(al); });
    case E::NE: return Comparison(run, [this] { c_.setne(al); });
    case E::EQ: return Comparison(run, [this] { c_.sete(al); });
    case E::Assign: return AssignDouble(run);
    case E::Test: return TestScalar(run[0]);
    default: return;
    }
}

void InPlaceCalls::LoadCell(std::int32_t slot, const Xbyak::Reg64& value, const Xbyak::Reg64& data) {
    c_.cmp(qword[r10 + CellField(slot, offsetof(NativeCell, generation))], r11);
    Miss(Condition::NotEqual);
    c_.mov(value, qword[r10 + CellField(slot, offsetof(NativeCell, value))]);
    c_.mov(data, qword[r10 + CellField(slot, offsetof(NativeCell, data))]);
}

Xbyak::Address InPlaceCalls::PrecisionOf(const Xbyak::Reg64& value) const {
    return byte[value + static_cast<int>(fields_.precision)];
}

void InPlaceCalls::LoadDoubleCell(std::int32_t slot, const Xbyak::Reg64& value, const Xbyak::Reg64& data) {
    LoadCell(slot, value, data);
    c_.cmp(PrecisionOf(value), static_cast<std::uint8_t>(VP_DOUBLE));
    Miss(Condition::NotEqual);
}

void InPlaceCalls::LoadDouble(std::int32_t slot, const Xbyak::Xmm& into) {
    LoadDoubleCell(slot, rax, rcx);
    c_.movsd(into, qword[rcx]);
}

void InPlaceCalls::ShapeResult(ValuePrecType precision) {
    c_.cmp(PrecisionOf(rsi), static_cast<std::uint8_t>(precision));
    const Forward shaped = JumpForward(Condition::Equal);
    c_.mov(PrecisionOf(rsi), static_cast<std::uint8_t>(precision));
    c_.mov(dword[rsi + static_cast<int>(fields_.dataSize)], static_cast<std::uint32_t>(ElementWidth(precision)));
    static_assert(TOMEValue::kScalarBlockBytes == 8);
    c_.mov(qword[rdi], 0);
    Land(shaped);
}

template <class Operation>
void InPlaceCalls::Arithmetic(const std::int32_t* run, const Operation& operation) {
    LoadDouble(run[0], xmm0);
    LoadDouble(run[1], xmm1);
    LoadCell(run[2], rsi, rdi);
    operation();
    c_.movapd(xmm2, xmm0);
    c_.subsd(xmm2, xmm2);  // NaN exactly when xmm0 is infinite or NaN
    c_.ucomisd(xmm2, xmm2);
    Miss(Condition::Parity);
    ShapeResult(VP_DOUBLE);
    c_.movsd(qword[rdi], xmm0);
    c_.xor_(ebx, ebx);
}

template <class SetRelation>
void InPlaceCalls::Comparison(const std::int32_t* run, const SetRelation& setRelation) {
    LoadDouble(run[0], xmm0);
    LoadDouble(run[1], xmm1);
    LoadCell(run[2], rsi, rdi);
    c_.ucomisd(xmm0, xmm1);
    Miss(Condition::Parity);
    setRelation();
    ShapeResult(VP_BYTE);
    c_.mov(byte[rdi], al);
    c_.xor_(ebx, ebx);
}

void InPlaceCalls::AssignDouble(const std::int32_t* run) {
    LoadDoubleCell(run[0], rax, rcx);
    LoadDoubleCell(run[1], rsi, rdi);
    c_.cmp(rax, rsi);
    Miss(Condition::Equal);
    c_.mov(rdx, qword[rcx]);
    c_.mov(qword[rdi], rdx);
    c_.xor_(ebx, ebx);
}

void InPlaceCalls::TestScalar(std::int32_t slot) {
    LoadCell(slot, rax, rcx);
    c_.mov(r8, reinterpret_cast<std::uintptr_t>(&library::TheLibrary().TestCalls));
    c_.mov(edx, dword[r8]);
    c_.inc(edx);
    c_.cmp(edx, library::kTestsBetweenStopChecks);
    Miss(Condition::Greater);
    c_.cmp(PrecisionOf(rax), static_cast<std::uint8_t>(VP_DOUBLE));
    const Forward notDouble = JumpForward(Condition::NotEqual);
    c_.movsd(xmm0, qword[rcx]);
    c_.xorpd(xmm1, xmm1);
    c_.ucomisd(xmm0, xmm1);
    Miss(Condition::Parity);
    c_.setne(al);
    const Forward tested = JumpForward(Condition::Always);
    Land(notDouble);
    c_.cmp(PrecisionOf(rax), static_cast<std::uint8_t>(VP_BYTE));
    Miss(Condition::NotEqual);
    c_.cmp(byte[rcx], 0);
    c_.setne(al);
    Land(tested);
    c_.mov(dword[r8], edx);
    c_.movzx(ebx, al);
}

}  // namespace dorirav
