/*
 * Writes an instruction's listing text on demand from its compact record, and appends 32-bit
 * values to a byte vector lowest byte first.
 */
#include "compiler/x86_encoder.h"

#include <charconv>

namespace dorirav {
namespace {

void AppendNumber(std::string& out, std::int32_t value) {
    char digits[16];
    // Sixteen characters hold the sign and up to 10 digits of any int32; no terminator is written.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// " [edi+320] " or " [ebp+8] ", blanks included.
void AppendOperand(std::string& out, OperandBase base, std::int32_t displacement) {
    out += base == OperandBase::Edi ? " [edi+" : " [ebp+";
    AppendNumber(out, displacement);
    out += "] ";
}

}  // namespace

void AppendLittleEndian32(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // 0x12345678 is appended as the bytes 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void InstructionText::AppendTo(std::string& out) const {
    using F = InstructionForm;
    switch (form) {
        // Only this form begins with a label: the function's name followed by a colon.
        case F::FunctionEntry: out += name; out += ": push ebp"; return;
        case F::MovEbpEsp: out += " mov ebp, esp"; return;
        case F::MovEspEbp: out += " mov esp, ebp"; return;
        case F::PopEbp: out += " pop ebp"; return;
        case F::Ret: out += " ret"; return;
        case F::PushEax: out += " push eax"; return;
        case F::PopEax: out += " pop eax"; return;
        case F::Push: out += " push"; AppendOperand(out, base, number); return;
        case F::LoadEax: out += " mov eax,"; AppendOperand(out, base, number); return;
        case F::StoreEax: out += " mov"; AppendOperand(out, base, number); out += ", eax"; return;
        case F::PushConstant: {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            out += " push ";
            // Shows the low byte as two hex digits followed by 'h', so 3 becomes "03h".
            out += kDigits[(number >> 4) & 0x0F];
            out += kDigits[number & 0x0F];
            out += 'h';
            return;
        }
        // Writes the library entry's listing text in place of an operand.
        case F::LoadLibrary: out += LibraryInfo(static_cast<LibraryEntry>(number)).listingText; return;
        case F::CallEax: out += " call eax"; return;
        case F::CallEaxNoOptimisation: out += " call eax - no optimisation"; return;
        case F::OrAlAl: out += " or al, al"; return;
        case F::Jz: out += " jz L"; AppendNumber(out, number); return;
        case F::Jmp: out += " jmp L"; AppendNumber(out, number); return;
        case F::CallFunction:
            out += " call ";
            out += name;
            // The callee's address follows its name in brackets, as in "call f [120]".
            out += " [";
            AppendNumber(out, number);
            out += ']';
            return;
        case F::StoreLine: out += " mov [eax], "; AppendNumber(out, number); return;
    }
}

std::string Instruction::Text() const {
    std::string out;
    // Builds the whole line into a fresh string; AppendTo can also add to an existing buffer.
    text.AppendTo(out);
    return out;
}

}  // namespace dorirav
