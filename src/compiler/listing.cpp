#include "compiler/listing.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace dorirav {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string ByteLinePrefix(std::int32_t offset) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.4x: ", static_cast<unsigned>(offset));
    return buffer;
}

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

std::optional<std::int32_t> ByteLineOffset(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > 8) return std::nullopt;
    std::uint32_t offset = 0;
    for (const char c : line.substr(0, colon)) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        offset = offset << 4 | static_cast<std::uint32_t>(digit);
    }
    if (offset > static_cast<std::uint32_t>(INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(offset);
}

std::vector<std::uint8_t> ByteLineBytes(std::string_view line) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = line.find('$'); at != std::string_view::npos; at = line.find('$', at + 1)) {
        int value = 0;
        for (std::size_t digit = at + 1; digit <= at + 2; ++digit) {
            const int nibble = digit < line.size() ? HexDigitValue(line[digit]) : -1;
            value = value << 4 | (nibble < 0 ? 0 : nibble);
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::size_t ByteLineSize(std::string_view line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), '$'));
}

Listing::Listing() : byteLines_{ByteLinePrefix(0)} {}

Listing::Listing(std::vector<std::string> textLines, std::vector<std::string> byteLines)
    : textLines_(std::move(textLines)), byteLines_(std::move(byteLines)) {
    if (byteLines_.empty()) byteLines_.push_back(ByteLinePrefix(0));
    const std::string& last = byteLines_.back();
    codeOffset_ = ByteLineOffset(last).value_or(0) + static_cast<std::int32_t>(ByteLineSize(last));
}

void Listing::Begin(std::string_view text, std::span<const std::uint8_t> bytes) {
    if (openTextLine_) {
        textLines_[*openTextLine_] += text;
    } else {
        openTextLine_ = textLines_.size();
        textLines_.emplace_back(text);
    }
    byteLines_.back() += ByteGroups(bytes);
    codeOffset_ += static_cast<std::int32_t>(bytes.size());
}

void Listing::Complete(std::string_view text, std::span<const std::uint8_t> bytes) {
    Begin(text, bytes);
    openTextLine_.reset();
    byteLines_.push_back(ByteLinePrefix(codeOffset_));
}

void Listing::PatchTrailing32(std::size_t byteLine, std::int32_t value) {
    std::string& line = byteLines_.at(byteLine);
    std::size_t cut = line.size();
    for (int group = 0; group < 4; ++group) {
        cut = cut == 0 ? std::string::npos : line.rfind('$', cut - 1);
        if (cut == std::string::npos) throw std::invalid_argument("byte line too short to patch: " + line);
    }
    std::vector<std::uint8_t> field;
    AppendLittleEndian32(field, value);
    line.erase(cut);
    line += ByteGroups(field);
}

}  // namespace dorirav
