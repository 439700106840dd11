/*
 * Implements the out-of-line parts of Listing. It formats byte lines, adds literal and label
 * pieces, and renders text and byte lines into caches that Changed marks stale. It also patches
 * relative jumps and calls and rewrites call targets. Removing lines compacts the code buffer, the
 * pieces, the line table and the relative-line list together. lines_ always ends with one open
 * line, which receives the next bytes.
 */
#include "compiler/listing.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace dorirav {

// Offset 16 gives "0010: ".
std::string ByteLinePrefix(std::int32_t offset) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.4x: ", static_cast<unsigned>(offset));
    return buffer;
}

// Four characters per byte: {0xFF, 0xD0} gives "$FF $D0 ".
std::string ByteGroups(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 4);
    for (const std::uint8_t byte : bytes) {
        text += '$';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

// Starts with one open line at code 0 and piece 0, so lines_ is never empty and CompletedLines()
// begins at 0.
Listing::Listing() : lines_{Line{}} {}

void Listing::Reserve(std::size_t instructions, std::size_t codeBytes) {
    code_.Reserve(codeBytes);
    pieces_.reserve(instructions);
    // The extra entry is for the open line that always follows the completed ones.
    lines_.reserve(instructions + 1);
    // Generated code loads a library slot for about every third instruction.
    libraryLoads_.reserve(instructions / 3);
}

// The text is appended to the shared pool, and the record keeps its begin, size and number. Only
// the index is returned; views into the pool are built in TextOf when needed, since the pool's
// buffer may move as it grows.
std::int32_t Listing::AddText(std::string_view text, std::int32_t number) {
    texts_.push_back({static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(text.size()), number});
    pool_ += text;
    return static_cast<std::int32_t>(texts_.size() - 1);
}

// Empty text opens the text line without adding a piece, though the bytes are still appended.
// Non-empty text becomes a Literal piece, the default kind. Literal text can spell a library load,
// so the load list stops being complete.
void Listing::Begin(std::string_view text, std::span<const std::uint8_t> bytes) {
    Changed();
    if (text.empty()) {
        textOpen_ = true;
    } else {
        Piece piece;
        piece.number = AddText(text, 0);
        AddPiece(piece);
        libraryLoadsKnown_ = false;
    }
    code_.Append(bytes);
}

// Rendered as "L<n>:", directly followed by whatever the line gets next.
void Listing::BeginLabel(int number) {
    Changed();
    Piece piece;
    piece.kind = Piece::Kind::Label;
    piece.number = number;
    AddPiece(piece);
}

// CloseLine records whether the line is a relative jump or call, or a lone library load, and then
// opens the next byte line.
void Listing::Complete(std::string_view text, std::span<const std::uint8_t> bytes) {
    Begin(text, bytes);
    CloseLine();
}

// Used when a line is already open, for example after a label, so the instruction joins that
// line's pieces rather than taking the inline single-piece path.
void Listing::CompleteOpenLine(const Instruction& instruction) {
    Begin(instruction);
    CloseLine();
}

void Listing::AppendPiece(std::string& out, const Piece& piece) const {
    // Label 7 renders as "L7:". Literal text is stored in the name field of its text record.
    switch (piece.kind) {
        case Piece::Kind::Instruction: TextOf(piece).AppendTo(out); return;
        case Piece::Kind::Label:
            out += 'L';
            out += std::to_string(piece.number);
            out += ':';
            return;
        case Piece::Kind::Literal: out += TextOf(piece).name; return;
    }
}

std::string Listing::LineText(std::size_t line) const {
    std::string text;
    // Pieces are concatenated without separators, from this line's first piece up to the next
    // line's first piece.
    for (std::size_t piece = lines_[line].pieceBegin; piece < PieceEnd(line); ++piece) {
        AppendPiece(text, pieces_[piece]);
    }
    return text;
}

// A line with no pieces, a label first or a function entry is not plain. Other instructions are
// plain without rendering them; only a literal first piece needs its text rendered to test for the
// leading blank.
bool Listing::IsPlainInstruction(std::size_t line) const {
    const std::size_t begin = lines_[line].pieceBegin;
    if (begin == PieceEnd(line)) return false;
    const Piece& first = pieces_[begin];
    switch (first.kind) {
        case Piece::Kind::Label: return false;
        case Piece::Kind::Instruction: return first.form != InstructionForm::FunctionEntry;
        case Piece::Kind::Literal: break;
    }
    const std::string text = LineText(line);
    return !text.empty() && text.front() == ' ';
}

std::string Listing::ByteLineText(std::size_t line) const {
    return ByteLinePrefix(LineOffset(line)) + ByteGroups(LineBytes(line));
}

const std::vector<std::string>& Listing::TextLines() const {
    if (!textLinesCurrent_) {
        textLines_.clear();
        // The open line is included only while a text line has been begun, which matches the text
        // list having no trailing prefix line.
        const std::size_t count = CompletedLines() + (textOpen_ ? 1 : 0);
        textLines_.reserve(count);
        for (std::size_t line = 0; line < count; ++line) textLines_.push_back(LineText(line));
        textLinesCurrent_ = true;
    }
    return textLines_;
}

const std::vector<std::string>& Listing::ByteLines() const {
    if (!byteLinesCurrent_) {
        byteLines_.clear();
        byteLines_.reserve(lines_.size());
        // Covers the open line too, so the last entry is just the next offset's prefix, such as
        // "0020: ".
        for (std::size_t line = 0; line < lines_.size(); ++line) {
            byteLines_.push_back(ByteLineText(line));
        }
        byteLinesCurrent_ = true;
    }
    return byteLines_;
}

void Listing::PatchTrailing32(std::size_t byteLine, std::int32_t value) {
    if (byteLine >= lines_.size()) throw std::out_of_range("no byte line " + std::to_string(byteLine));
    // The last four bytes of the line are overwritten little-endian. Patching E9 xx xx xx xx with
    // 0x10 gives E9 10 00 00 00.
    const std::size_t end = CodeEnd(byteLine);
    if (end - static_cast<std::size_t>(lines_[byteLine].codeBegin) < 4) {
        throw std::invalid_argument("byte line too short to patch: " + ByteLineText(byteLine));
    }
    Changed();
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k) code_[end - 4 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

void Listing::SetCallAddress(std::size_t line, std::int32_t address) {
    const std::size_t begin = lines_[line].pieceBegin;
    const std::size_t end = PieceEnd(line);
    // A line with no pieces is left as it is.
    if (begin == end) return;
    Changed();
    Piece& last = pieces_[end - 1];
    // A call record takes the new address as its number; its stored name is unchanged.
    if (last.kind == Piece::Kind::Instruction && last.form == InstructionForm::CallFunction) {
        texts_[static_cast<std::size_t>(last.number)].number = address;
        return;
    }
    // Any other text: rewrite it as literal text in the line's first piece.
    const std::string text = LineText(line);
    const std::size_t open = text.rfind('[');
    // Text without '[' is left unchanged. "call [12]" with address 40 becomes "call [40]".
    if (open == std::string::npos) return;
    const std::string rewritten = text.substr(0, open + 1) + std::to_string(address) + "]";
    // Every piece of the line becomes empty literal text and the first takes the rewritten text.
    // The line keeps its piece count, so later lines' pieceBegin stay valid.
    Piece nothing;
    nothing.number = AddText({}, 0);
    std::fill(pieces_.begin() + static_cast<std::ptrdiff_t>(begin), pieces_.begin() + static_cast<std::ptrdiff_t>(end),
              nothing);
    pieces_[begin].number = AddText(rewritten, 0);
    libraryLoadsKnown_ = false;
}

void Listing::RenumberRelativeLines(std::span<const std::size_t> removedLines) {
    std::size_t kept = 0;
    auto removed = removedLines.begin();
    for (const std::uint32_t line : relativeLines_) {
        while (removed != removedLines.end() && *removed < line) ++removed;
        if (removed != removedLines.end() && *removed == line) continue;
        relativeLines_[kept++] = line - static_cast<std::uint32_t>(removed - removedLines.begin());
    }
    relativeLines_.resize(kept);
}

void Listing::RemoveLines(std::span<const std::size_t> lines) {
    // Moves each run of kept lines down over the gaps in one piece.
    std::size_t keptLines = 0;
    std::size_t codeEnd = 0;
    std::size_t pieceEnd = 0;
    std::size_t runBegin = 0;
    // Moves a run of kept lines [runBegin, runEnd) down to the current code and piece ends. The
    // destination never lies past the source, so a forward copy is enough. Removing the middle of
    // three 5-byte lines moves the third line's codeBegin from 10 to 5.
    auto moveRun = [&](std::size_t runEnd) {
        if (runBegin == runEnd) return;
        const std::size_t codeBegin = static_cast<std::size_t>(lines_[runBegin].codeBegin);
        const std::size_t pieceBegin = lines_[runBegin].pieceBegin;
        const std::size_t codeSize = CodeEnd(runEnd - 1) - codeBegin;
        const std::size_t pieceCount = PieceEnd(runEnd - 1) - pieceBegin;
        const auto codeShift = static_cast<std::int32_t>(codeBegin - codeEnd);
        const auto pieceShift = static_cast<std::uint32_t>(pieceBegin - pieceEnd);
        if (codeShift != 0) std::copy_n(code_.data() + codeBegin, codeSize, code_.data() + codeEnd);
        if (pieceShift != 0) std::copy_n(pieces_.data() + pieceBegin, pieceCount, pieces_.data() + pieceEnd);
        for (std::size_t line = runBegin; line < runEnd; ++line) {
            lines_[keptLines++] = {lines_[line].codeBegin - codeShift, lines_[line].pieceBegin - pieceShift};
        }
        codeEnd += codeSize;
        pieceEnd += pieceCount;
    };
    // Each removed index ends the run before it, and the next run starts after it. Adjacent
    // removals give empty runs, which the lambda skips.
    for (const std::size_t removed : lines) {
        moveRun(removed);
        runBegin = removed + 1;
    }
    // The final run reaches lines_.size(), so the open line is carried along with its begins
    // shifted. CodeEnd of that line is the buffer's end.
    moveRun(lines_.size());
    RenumberRelativeLines(lines);
    // Line numbers have shifted, so the recorded library loads no longer apply and are reported
    // unknown.
    libraryLoads_.clear();
    libraryLoadsKnown_ = false;
    code_.Truncate(codeEnd);
    pieces_.resize(pieceEnd);
    lines_.resize(keptLines);
    Changed();
}

}  // namespace dorirav
