#include "compiler/x86_encoder.h"

#include <utility>

namespace dorirav {
namespace {

// ModRM byte of [base + disp32] (mod 10) with the given register field.
std::uint8_t ModRm(OperandBase base, std::uint8_t regField) {
    const std::uint8_t rm = base == OperandBase::Edi ? 7 : 5;
    return static_cast<std::uint8_t>(0x80 | (regField << 3) | rm);
}

constexpr std::uint8_t kEaxField = 0;
constexpr std::uint8_t kPushField = 6;  // the /6 extension of opcode FF

Instruction WithOperand(std::string text, std::uint8_t opcode, std::uint8_t regField, const Operand& operand) {
    Instruction instruction{std::move(text), {opcode, ModRm(operand.base, regField)}};
    AppendLittleEndian32(instruction.bytes, operand.displacement);
    return instruction;
}

Instruction Relative(std::string text, std::vector<std::uint8_t> opcode, std::int32_t offset) {
    Instruction instruction{std::move(text), std::move(opcode)};
    AppendLittleEndian32(instruction.bytes, offset);
    return instruction;
}

}  // namespace

std::string Operand::Text() const {
    return std::string(base == OperandBase::Edi ? " [edi+" : " [ebp+") + std::to_string(displacement) + "] ";
}

void AppendLittleEndian32(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

namespace x86 {

Instruction FunctionEntry(std::string_view functionName) {
    return {std::string(functionName) + ": push ebp", {0x55}};
}
Instruction MovEbpEsp() { return {" mov ebp, esp", {0x89, 0xE5}}; }
Instruction MovEspEbp() { return {" mov esp, ebp", {0x89, 0xEC}}; }
Instruction PopEbp() { return {" pop ebp", {0x5D}}; }
Instruction Ret() { return {" ret", {0xC3}}; }
Instruction PushEax() { return {" push eax", {0x50}}; }
Instruction PopEax() { return {" pop eax", {0x58}}; }

Instruction Push(const Operand& operand) { return WithOperand(" push" + operand.Text(), 0xFF, kPushField, operand); }

Instruction LoadEax(const Operand& operand) { return WithOperand(" mov eax," + operand.Text(), 0x8B, kEaxField, operand); }

Instruction StoreEax(const Operand& operand) { return WithOperand(" mov" + operand.Text() + ", eax", 0x89, kEaxField, operand); }

Instruction PushSmallConstant(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = " push ";
    text += kDigits[value >> 4];
    text += kDigits[value & 0x0F];
    text += 'h';
    return {std::move(text), {0x6A, value}};
}

Instruction LoadLibrary(LibraryEntry entry, std::int32_t slotAddress) {
    return WithOperand(std::string(LibraryInfo(entry).listingText), 0x8B, kEaxField,
                       Operand{OperandBase::Edi, slotAddress});
}

Instruction CallEax() { return {" call eax", {0xFF, 0xD0}}; }
Instruction OrAlAl() { return {" or al, al", {0x0A, 0xC0}}; }

Instruction Jz(int label, std::int32_t offset) {
    return Relative(" jz L" + std::to_string(label), {0x0F, 0x84}, offset);
}

Instruction Jmp(int label, std::int32_t offset) {
    return Relative(" jmp L" + std::to_string(label), {0xE9}, offset);
}

Instruction CallFunction(std::string_view name, std::int32_t address, std::int32_t offset) {
    return Relative(" call " + std::string(name) + " [" + std::to_string(address) + "]", {0xE8}, offset);
}

Instruction StoreLine(std::int32_t line) {
    Instruction instruction{" mov [eax], " + std::to_string(line), {0xC7, 0x00}};
    AppendLittleEndian32(instruction.bytes, line);
    return instruction;
}

}  // namespace x86
}  // namespace dorirav
