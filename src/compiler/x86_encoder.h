#pragma once
// Encodings of the x86 instructions the code generator emits. An instruction
// is a compact record: its bytes are encoded when it is made, its listing text
// is written only when asked for. Displacements, relative offsets and the line
// immediate are always written as full 32-bit values: for offsets that fit 16
// bits these are the same bytes as a 16-bit value sign-extended into the high
// half, and larger models still get correct addresses and jumps.

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/library_table.h"

namespace dorirav {

// Where a value-object pointer lives: a data slot from EDI or a parameter from EBP.
enum class OperandBase : std::uint8_t { Edi, Ebp };

struct Operand {
    OperandBase base = OperandBase::Edi;
    std::int32_t displacement = 0;
};

inline constexpr std::size_t kJzSize = 6;
inline constexpr std::size_t kJmpSize = 5;
inline constexpr std::size_t kCallSize = 5;
inline constexpr std::size_t kMaxInstructionSize = 6;

void AppendLittleEndian32(std::vector<std::uint8_t>& bytes, std::int32_t value);

// The bytes of one instruction, held in one machine word: an instruction is
// encoded in a register and written out with a single store, rather than byte
// by byte and then copied (which stalls the processor's store forwarding).
class MachineCode {
public:
    static_assert(std::endian::native == std::endian::little, "the bytes are the word's bytes in memory order");
    static_assert(kMaxInstructionSize <= sizeof(std::uint64_t));

    MachineCode() = default;
    MachineCode(std::initializer_list<std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) AppendBits(byte, 1);
    }
    void Append32(std::int32_t value) { AppendBits(static_cast<std::uint32_t>(value), 4); }

    // The bytes in order, lowest byte first; the bytes past size() are zero.
    std::uint64_t Word() const { return word_; }
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(&word_); }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }
    std::size_t size() const { return size_; }

private:
    void AppendBits(std::uint64_t bits, std::uint8_t bytes) {
        word_ |= bits << (8 * size_);
        size_ = static_cast<std::uint8_t>(size_ + bytes);
    }

    std::uint64_t word_ = 0;
    std::uint8_t size_ = 0;
};

enum class InstructionForm : std::uint8_t {
    FunctionEntry,  // name: push ebp
    MovEbpEsp,
    MovEspEbp,
    PopEbp,
    Ret,
    PushEax,
    PopEax,
    Push,            // number: displacement from base
    LoadEax,         // number: displacement from base
    StoreEax,        // number: displacement from base
    PushConstant,    // number: the constant
    LoadLibrary,     // number: the library entry
    CallEax,
    CallEaxNoOptimisation,
    OrAlAl,
    Jz,              // number: the label
    Jmp,             // number: the label
    CallFunction,    // name, number: the callee's address
    StoreLine,       // number: the line
};

// What an instruction's listing text is made of: its form, the one number the
// text shows, the operand base and, for function entries and calls, a name.
struct InstructionText {
    InstructionForm form = InstructionForm::Ret;
    OperandBase base = OperandBase::Edi;
    std::int32_t number = 0;
    // Not owned: the text must not outlive the name it was made with.
    std::string_view name;

    void AppendTo(std::string& out) const;
    friend bool operator==(const InstructionText&, const InstructionText&) = default;
};

struct Instruction {
    InstructionText text;
    MachineCode bytes;

    std::string Text() const;
};

// The builders below run once per emitted instruction: kept inline.
namespace x86 {
namespace encoding {

inline constexpr std::uint8_t kEaxField = 0;
inline constexpr std::uint8_t kPushField = 6;  // the /6 extension of opcode FF

// ModRM byte of [base + disp32] (mod 10) with the given register field.
inline std::uint8_t ModRm(OperandBase base, std::uint8_t regField) {
    const std::uint8_t rm = base == OperandBase::Edi ? 7 : 5;
    return static_cast<std::uint8_t>(0x80 | (regField << 3) | rm);
}

inline InstructionText TextOf(InstructionForm form, std::int32_t number = 0, OperandBase base = OperandBase::Edi,
                              std::string_view name = {}) {
    return InstructionText{form, base, number, name};
}

inline Instruction Plain(InstructionForm form, MachineCode bytes) { return {TextOf(form), bytes}; }

inline Instruction WithOperand(InstructionForm form, std::uint8_t opcode, std::uint8_t regField,
                               const Operand& operand) {
    Instruction instruction{TextOf(form, operand.displacement, operand.base), {opcode, ModRm(operand.base, regField)}};
    instruction.bytes.Append32(operand.displacement);
    return instruction;
}

inline Instruction Relative(InstructionText text, MachineCode opcode, std::int32_t offset) {
    Instruction instruction{text, opcode};
    instruction.bytes.Append32(offset);
    return instruction;
}

}  // namespace encoding

// name: push ebp
inline Instruction FunctionEntry(std::string_view functionName) {
    return {encoding::TextOf(InstructionForm::FunctionEntry, 0, OperandBase::Edi, functionName), {0x55}};
}
inline Instruction MovEbpEsp() { return encoding::Plain(InstructionForm::MovEbpEsp, {0x89, 0xE5}); }
inline Instruction MovEspEbp() { return encoding::Plain(InstructionForm::MovEspEbp, {0x89, 0xEC}); }
inline Instruction PopEbp() { return encoding::Plain(InstructionForm::PopEbp, {0x5D}); }
inline Instruction Ret() { return encoding::Plain(InstructionForm::Ret, {0xC3}); }
inline Instruction PushEax() { return encoding::Plain(InstructionForm::PushEax, {0x50}); }
inline Instruction PopEax() { return encoding::Plain(InstructionForm::PopEax, {0x58}); }

inline Instruction Push(const Operand& operand) {
    return encoding::WithOperand(InstructionForm::Push, 0xFF, encoding::kPushField, operand);
}
inline Instruction LoadEax(const Operand& operand) {
    return encoding::WithOperand(InstructionForm::LoadEax, 0x8B, encoding::kEaxField, operand);
}
inline Instruction StoreEax(const Operand& operand) {
    return encoding::WithOperand(InstructionForm::StoreEax, 0x89, encoding::kEaxField, operand);
}

// One of the keyword codes 0 to 3 as a stack argument.
inline Instruction PushSmallConstant(std::uint8_t value) {
    return {encoding::TextOf(InstructionForm::PushConstant, value), {0x6A, value}};
}

// Loads the library slot at `slotAddress` into EAX; the text is the entry's listing text.
inline Instruction LoadLibrary(LibraryEntry entry, std::int32_t slotAddress) {
    const Operand slot{OperandBase::Edi, slotAddress};
    Instruction instruction = encoding::WithOperand(InstructionForm::LoadLibrary, 0x8B, encoding::kEaxField, slot);
    instruction.text.number = LibrarySlotIndex(entry);
    return instruction;
}

inline Instruction CallEax() { return encoding::Plain(InstructionForm::CallEax, {0xFF, 0xD0}); }
// A call whose line the optimiser must never merge with a copy around it.
inline Instruction CallEaxNoOptimisation() {
    return encoding::Plain(InstructionForm::CallEaxNoOptimisation, {0xFF, 0xD0});
}
inline Instruction OrAlAl() { return encoding::Plain(InstructionForm::OrAlAl, {0x0A, 0xC0}); }

inline Instruction Jz(int label, std::int32_t relative) {
    return encoding::Relative(encoding::TextOf(InstructionForm::Jz, label), {0x0F, 0x84}, relative);
}
inline Instruction Jmp(int label, std::int32_t relative) {
    return encoding::Relative(encoding::TextOf(InstructionForm::Jmp, label), {0xE9}, relative);
}

inline Instruction CallFunction(std::string_view name, std::int32_t address, std::int32_t relative) {
    const InstructionText text = encoding::TextOf(InstructionForm::CallFunction, address, OperandBase::Edi, name);
    return encoding::Relative(text, {0xE8}, relative);
}

// mov dword [eax], line: stores the formula line through the pointer in EAX.
inline Instruction StoreLine(std::int32_t line) {
    Instruction instruction{encoding::TextOf(InstructionForm::StoreLine, line), {0xC7, 0x00}};
    instruction.bytes.Append32(line);
    return instruction;
}

}  // namespace x86
}  // namespace dorirav
