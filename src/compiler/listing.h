#pragma once
// The compiler's output as two parallel line lists: assembler text, one line
// per instruction (a label may prefix the line of the instruction it marks),
// and hexadecimal bytes, one line per instruction written "0010: $FF $D0 ",
// always followed by a last line holding only the next offset's prefix.
// The byte lines are the source of the final code.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/x86_encoder.h"

namespace dorirav {

// A jump target. Every label is the target of exactly one jump: a loop top is
// placed before its jump, every other label after it.
struct Label {
    int number = 0;
    std::int32_t target = -1;     // code offset where the label is placed; -1 until then
    std::int32_t jumpEnd = 0;     // code offset just after the jump that refers to it
    std::size_t jumpByteLine = 0;  // byte line of that jump
};

class Listing {
public:
    Listing();
    // Adopts line lists produced earlier (for example by a previous compile).
    Listing(std::vector<std::string> textLines, std::vector<std::string> byteLines);

    // Appends to the open line (opening one if needed) and leaves it open.
    void Begin(std::string_view text, std::span<const std::uint8_t> bytes = {});
    // Appends to the open line (or adds a line) and closes it.
    void Complete(std::string_view text, std::span<const std::uint8_t> bytes = {});
    void Begin(const Instruction& instruction) { Begin(instruction.text, instruction.bytes); }
    void Complete(const Instruction& instruction) { Complete(instruction.text, instruction.bytes); }

    // Bytes written so far: the offset of the next instruction.
    std::int32_t CodeOffset() const { return codeOffset_; }
    // The byte line that receives the next instruction's bytes.
    std::size_t OpenByteLine() const { return byteLines_.size() - 1; }

    const std::vector<std::string>& TextLines() const { return textLines_; }
    const std::vector<std::string>& ByteLines() const { return byteLines_; }

    // Rewrites the 32-bit field that ends a byte line (a jump's or call's
    // relative offset). Throws std::invalid_argument when the line holds fewer
    // than four bytes.
    void PatchTrailing32(std::size_t byteLine, std::int32_t value);

private:
    std::vector<std::string> textLines_;
    std::vector<std::string> byteLines_;
    std::optional<std::size_t> openTextLine_;
    std::int32_t codeOffset_ = 0;
};

// "%.4x: ": the offset as (at least) four lower-case hexadecimal digits.
std::string ByteLinePrefix(std::int32_t offset);
// "$XX " per byte, upper-case digits.
std::string ByteGroups(std::span<const std::uint8_t> bytes);
// The offset in a byte line's prefix; nullopt when the line has no valid prefix.
std::optional<std::int32_t> ByteLineOffset(std::string_view line);
// The bytes of a line's "$" groups; a non-hexadecimal digit counts as 0.
std::vector<std::uint8_t> ByteLineBytes(std::string_view line);
std::size_t ByteLineSize(std::string_view line);

}  // namespace dorirav
