#pragma once
// The compiler's output as two parallel line lists: assembler text, one line
// per instruction (a label may prefix the line of the instruction it marks),
// and hexadecimal bytes, one line per instruction written "0010: $FF $D0 ",
// always followed by a last line holding only the next offset's prefix.
//
// The lists are kept compactly: the code bytes in one buffer and each text
// line as a few pieces (instruction records, labels, literal text). The text
// of both lists is written only when it is asked for.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/code_bytes.h"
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

    // Appends to the open line (opening one if needed) and leaves it open.
    void Begin(std::string_view text, std::span<const std::uint8_t> bytes = {});
    void Begin(const Instruction& instruction);
    // Begins a line with the label's "L<n>:".
    void BeginLabel(int number);
    // Appends to the open line (or adds a line) and closes it.
    void Complete(std::string_view text, std::span<const std::uint8_t> bytes = {});
    // Inlined into the code generator: built and used in one place, an
    // instruction record stays in registers.
    [[gnu::always_inline]] void Complete(const Instruction& instruction);

    // Makes room for about `instructions` lines holding `codeBytes` bytes.
    void Reserve(std::size_t instructions, std::size_t codeBytes);

    // Bytes written so far: the offset of the next instruction.
    std::int32_t CodeOffset() const { return static_cast<std::int32_t>(code_.size()); }
    // The byte line that receives the next instruction's bytes.
    std::size_t OpenByteLine() const { return lines_.size() - 1; }
    // True while a text line has been begun and not completed.
    bool HasOpenTextLine() const { return textOpen_; }

    // The line lists as text, written on the first request after a change.
    const std::vector<std::string>& TextLines() const;
    const std::vector<std::string>& ByteLines() const;

    // Every code byte, in line order.
    std::span<const std::uint8_t> Code() const { return code_.Span(); }
    // Completed lines, each with its text and bytes.
    std::size_t CompletedLines() const { return lines_.size() - 1; }
    std::int32_t LineOffset(std::size_t line) const { return lines_[line].codeBegin; }
    std::span<const std::uint8_t> LineBytes(std::size_t line) const;
    std::string LineText(std::size_t line) const;
    // The completed lines whose bytes are one jump or call with a 32-bit
    // relative offset, in order.
    std::span<const std::uint32_t> RelativeLines() const { return relativeLines_; }
    // A completed line that is one load of a library slot and nothing else.
    struct LibraryLoad {
        std::uint32_t line;
        std::int32_t slotIndex;  // the library entry's slot index: the number its text shows
    };
    // Those lines, in order; nullopt once they are no longer all known: when
    // a line has literal text (which may spell such a load) or lines have
    // been removed.
    std::optional<std::span<const LibraryLoad>> LibraryLoads() const {
        if (!libraryLoadsKnown_) return std::nullopt;
        return libraryLoads_;
    }
    // The line's text record when the line is one instruction and nothing
    // else; nullopt for a line with a label or literal text.
    std::optional<InstructionText> SoleInstruction(std::size_t line) const;
    // True when the line's text starts with a blank: no label and no
    // function name, so nothing else jumps or calls to it.
    bool IsPlainInstruction(std::size_t line) const;

    // Rewrites the 32-bit field that ends a byte line (a jump's or call's
    // relative offset). Throws std::invalid_argument when the line holds fewer
    // than four bytes, std::out_of_range for a line that does not exist.
    void PatchTrailing32(std::size_t byteLine, std::int32_t value);
    // Makes a call line name `address` as its target: the text after its last
    // "[" becomes the address and "]".
    void SetCallAddress(std::size_t line, std::int32_t address);
    // Drops the given completed lines (ascending indices); the code of the
    // others closes up.
    void RemoveLines(std::span<const std::size_t> lines);

private:
    // One piece of a text line. An instruction with a name, and literal
    // text, keep their text in `texts_`; `number` then indexes it.
    struct Piece {
        enum class Kind : std::uint8_t { Instruction, Label, Literal };
        Kind kind = Kind::Literal;
        InstructionForm form = InstructionForm::Ret;
        OperandBase base = OperandBase::Edi;
        std::int32_t number = 0;  // the instruction's number, the label's, or a text index
    };
    struct Text {
        std::uint32_t begin = 0;  // in the pool
        std::uint32_t size = 0;
        std::int32_t number = 0;  // the named instruction's number
    };
    struct Line {
        std::int32_t codeBegin = 0;
        std::uint32_t pieceBegin = 0;
    };

    void AddPiece(const Piece& piece);
    void AddBytes(const MachineCode& bytes);
    void CloseLine();
    void CompleteOpenLine(const Instruction& instruction);
    void NoteLibraryLoad(std::size_t line, const Piece& piece);
    void RenumberRelativeLines(std::span<const std::size_t> removedLines);
    std::size_t CodeEnd(std::size_t line) const;
    std::size_t PieceEnd(std::size_t line) const;
    std::int32_t AddText(std::string_view text, std::int32_t number);
    static bool HasText(const Piece& piece);
    InstructionText TextOf(const Piece& piece) const;
    void AppendPiece(std::string& out, const Piece& piece) const;
    std::string ByteLineText(std::size_t line) const;
    void Changed();

    CodeBytes code_;
    std::vector<Piece> pieces_;
    std::vector<Text> texts_;
    std::string pool_;
    // One per byte line: every completed line, then the open one.
    std::vector<Line> lines_;
    std::vector<std::uint32_t> relativeLines_;
    std::vector<LibraryLoad> libraryLoads_;
    bool libraryLoadsKnown_ = true;
    bool textOpen_ = false;

    mutable std::vector<std::string> textLines_;
    mutable std::vector<std::string> byteLines_;
    mutable bool textLinesCurrent_ = false;
    mutable bool byteLinesCurrent_ = false;
};

// Emitting and reading lines happens once per instruction: kept inline.

inline bool Listing::HasText(const Piece& piece) {
    switch (piece.kind) {
        case Piece::Kind::Literal: return true;
        case Piece::Kind::Label: return false;
        case Piece::Kind::Instruction: break;
    }
    return piece.form == InstructionForm::FunctionEntry || piece.form == InstructionForm::CallFunction;
}

inline void Listing::AddPiece(const Piece& piece) {
    pieces_.push_back(piece);
    textOpen_ = true;
}

inline void Listing::AddBytes(const MachineCode& bytes) {
    code_.Append(bytes);
}

// A jump or call with a 32-bit relative offset: its size, or 0 for any other instruction.
inline std::size_t RelativeInstructionSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() == kCallSize && (bytes[0] == 0xE8 || bytes[0] == 0xE9)) return kCallSize;
    if (bytes.size() == kJzSize && bytes[0] == 0x0F && bytes[1] == 0x84) return kJzSize;
    return 0;
}

// The same test on an instruction's word, which the compiler can decide
// while building the code generator for instructions of known opcodes.
inline bool IsRelativeInstruction(const MachineCode& code) {
    const std::uint64_t opcode = code.Word() & 0xFF;
    const std::uint64_t twoBytes = code.Word() & 0xFFFF;
    return (code.size() == kCallSize && (opcode == 0xE8 || opcode == 0xE9)) ||
           (code.size() == kJzSize && twoBytes == 0x840F);
}

inline void Listing::CloseLine() {
    textOpen_ = false;
    const std::size_t line = lines_.size() - 1;
    const std::size_t codeBegin = static_cast<std::size_t>(lines_[line].codeBegin);
    if (RelativeInstructionSize(code_.Span().subspan(codeBegin)) != 0) {
        relativeLines_.push_back(static_cast<std::uint32_t>(line));
    }
    if (pieces_.size() == lines_[line].pieceBegin + std::size_t{1}) NoteLibraryLoad(line, pieces_.back());
    lines_.push_back({CodeOffset(), static_cast<std::uint32_t>(pieces_.size())});
}

inline void Listing::Changed() {
    textLinesCurrent_ = false;
    byteLinesCurrent_ = false;
}

inline void Listing::Begin(const Instruction& instruction) {
    Changed();
    Piece piece{Piece::Kind::Instruction, instruction.text.form, instruction.text.base, instruction.text.number};
    if (HasText(piece)) piece.number = AddText(instruction.text.name, instruction.text.number);
    AddPiece(piece);
    AddBytes(instruction.bytes);
}

inline void Listing::NoteLibraryLoad(std::size_t line, const Piece& piece) {
    if (piece.kind == Piece::Kind::Instruction && piece.form == InstructionForm::LoadLibrary &&
        piece.base == OperandBase::Edi) {
        libraryLoads_.push_back({static_cast<std::uint32_t>(line), piece.number});
    }
}

inline void Listing::Complete(const Instruction& instruction) {
    if (textOpen_) [[unlikely]] {
        CompleteOpenLine(instruction);
        return;
    }
    // A line of this instruction alone, made from the instruction's parts:
    // what CloseLine finds out from the line is known from the instruction.
    const InstructionText& text = instruction.text;
    const MachineCode bytes = instruction.bytes;
    Changed();
    Piece piece{Piece::Kind::Instruction, text.form, text.base, text.number};
    if (HasText(piece)) piece.number = AddText(text.name, text.number);
    const auto line = static_cast<std::uint32_t>(lines_.size() - 1);
    pieces_.push_back(piece);
    code_.Append(bytes);
    if (IsRelativeInstruction(bytes)) {
        relativeLines_.push_back(line);
    } else {
        NoteLibraryLoad(line, piece);
    }
    lines_.push_back({CodeOffset(), static_cast<std::uint32_t>(pieces_.size())});
}

inline std::size_t Listing::CodeEnd(std::size_t line) const {
    return line + 1 < lines_.size() ? static_cast<std::size_t>(lines_[line + 1].codeBegin) : code_.size();
}

inline std::size_t Listing::PieceEnd(std::size_t line) const {
    return line + 1 < lines_.size() ? lines_[line + 1].pieceBegin : pieces_.size();
}

inline std::span<const std::uint8_t> Listing::LineBytes(std::size_t line) const {
    const std::size_t begin = static_cast<std::size_t>(lines_[line].codeBegin);
    return code_.Span().subspan(begin, CodeEnd(line) - begin);
}

inline InstructionText Listing::TextOf(const Piece& piece) const {
    if (!HasText(piece)) return {piece.form, piece.base, piece.number, {}};
    const Text& text = texts_[static_cast<std::size_t>(piece.number)];
    return {piece.form, piece.base, text.number, std::string_view(pool_).substr(text.begin, text.size)};
}

inline std::optional<InstructionText> Listing::SoleInstruction(std::size_t line) const {
    const std::size_t begin = lines_[line].pieceBegin;
    if (PieceEnd(line) != begin + 1 || pieces_[begin].kind != Piece::Kind::Instruction) return std::nullopt;
    return TextOf(pieces_[begin]);
}

// "%.4x: ": the offset as (at least) four lower-case hexadecimal digits.
std::string ByteLinePrefix(std::int32_t offset);
// "$XX " per byte, upper-case digits.
std::string ByteGroups(std::span<const std::uint8_t> bytes);

}  // namespace dorirav
