#pragma once
// Encodings of the x86 instructions the code generator emits, each paired with
// its listing text. Displacements, relative offsets and the line immediate are
// always written as full 32-bit values: for offsets that fit 16 bits these are
// the same bytes as a 16-bit value sign-extended into the high half, and larger
// models still get correct addresses and jumps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/library_table.h"

namespace dorirav {

struct Instruction {
    std::string text;
    std::vector<std::uint8_t> bytes;
};

// Where a value-object pointer lives: a data slot from EDI or a parameter from EBP.
enum class OperandBase : std::uint8_t { Edi, Ebp };

struct Operand {
    OperandBase base = OperandBase::Edi;
    std::int32_t displacement = 0;

    // " [edi+320] " or " [ebp+8] ", blanks included.
    std::string Text() const;
};

inline constexpr std::size_t kJzSize = 6;
inline constexpr std::size_t kJmpSize = 5;
inline constexpr std::size_t kCallSize = 5;

void AppendLittleEndian32(std::vector<std::uint8_t>& bytes, std::int32_t value);

namespace x86 {

Instruction FunctionEntry(std::string_view functionName);  // name: push ebp
Instruction MovEbpEsp();
Instruction MovEspEbp();
Instruction PopEbp();
Instruction Ret();
Instruction PushEax();
Instruction PopEax();
Instruction Push(const Operand& operand);
Instruction LoadEax(const Operand& operand);
Instruction StoreEax(const Operand& operand);
// One of the keyword codes 0 to 3 as a stack argument.
Instruction PushSmallConstant(std::uint8_t value);
// Loads the library slot at `slotAddress` into EAX; the text is the entry's listing text.
Instruction LoadLibrary(LibraryEntry entry, std::int32_t slotAddress);
Instruction CallEax();
Instruction OrAlAl();
Instruction Jz(int label, std::int32_t relative);
Instruction Jmp(int label, std::int32_t relative);
Instruction CallFunction(std::string_view name, std::int32_t address, std::int32_t relative);
// mov dword [eax], line: stores the formula line through the pointer in EAX.
Instruction StoreLine(std::int32_t line);

}  // namespace x86
}  // namespace dorirav
