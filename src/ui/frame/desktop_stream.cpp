/*
 * Writer and reader of the desktop file's bytes, both built on 32-bit and 8-bit primitives: a
 * rectangle is four int32s, a toolbar state two int32s and a byte, a double eight raw bytes. The
 * reader walks a private copy of the bytes with one cursor, and each read first calls Require, so
 * a short record throws before the cursor moves. Records must be read back in exactly the order
 * they were written, since nothing in the stream marks types.
 */
#include "ui/frame/desktop_stream.h"

#include <bit>

namespace dorirav {

void DesktopWriter::WriteInt32(std::int32_t value) {
    // Shifting an unsigned copy writes the two's complement bytes low first: 258 becomes 02 01 00
    // 00 and -1 becomes FF FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

void DesktopWriter::WriteByte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }

void DesktopWriter::WriteRect(const DesktopRect& rect) {
    WriteInt32(rect.left);
    WriteInt32(rect.top);
    WriteInt32(rect.width);
    WriteInt32(rect.height);
}

void DesktopWriter::WriteDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) bytes_.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

void DesktopWriter::WriteToolbarState(const DesktopToolbarState& state) {
    WriteInt32(state.area);
    WriteInt32(state.position);
    WriteBool(state.visible);
}

void DesktopWriter::WriteString(std::string_view text) {
    // The length counts the characters only: "ab" takes 4 + 2 + 1 = 7 bytes.
    WriteInt32(static_cast<std::int32_t>(text.size()));
    bytes_.append(text);
    bytes_.push_back('\0');
}

void DesktopReader::Require(std::size_t count) const {
    if (count > Remaining()) throw EDesktopFormat("The desktop file ends in the middle of a record");
}

std::optional<std::int32_t> DesktopReader::TryReadInt32() {
    // With one to three bytes left this returns no value and consumes nothing.
    if (Remaining() < 4) return std::nullopt;
    return ReadInt32();
}

std::int32_t DesktopReader::ReadInt32() {
    Require(4);
    std::uint32_t bits = 0;
    for (int index = 0; index < 4; ++index)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[position_ + index])) << (8 * index);
    position_ += 4;
    return static_cast<std::int32_t>(bits);
}

std::uint8_t DesktopReader::ReadByte() {
    Require(1);
    return static_cast<std::uint8_t>(bytes_[position_++]);
}

DesktopRect DesktopReader::ReadRect() {
    DesktopRect rect;
    rect.left = ReadInt32();
    rect.top = ReadInt32();
    rect.width = ReadInt32();
    rect.height = ReadInt32();
    return rect;
}

double DesktopReader::ReadDouble() {
    Require(8);
    std::uint64_t bits = 0;
    for (int index = 0; index < 8; ++index)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[position_ + index])) << (8 * index);
    position_ += 8;
    return std::bit_cast<double>(bits);
}

DesktopToolbarState DesktopReader::ReadToolbarState() {
    DesktopToolbarState state;
    state.area = ReadInt32();
    state.position = ReadInt32();
    state.visible = ReadBool();
    return state;
}

std::string DesktopReader::ReadString() {
    const std::int32_t length = ReadInt32();
    if (length < 0) throw EDesktopFormat("The desktop file holds a negative text length");
    const auto size = static_cast<std::size_t>(length);
    // The zero byte after the characters must be present but is skipped without being checked.
    Require(size + 1);
    std::string text = bytes_.substr(position_, size);
    position_ += size + 1;
    return text;
}

void DesktopReader::Skip(std::size_t count) {
    Require(count);
    position_ += count;
}

}  // namespace dorirav
