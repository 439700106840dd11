/*
 * Helpers that parse a Listing's byte lines back into offsets and bytes and strip label prefixes
 * from text lines. ListingIsConsistent walks the text and byte lines in step. Its first pass
 * records every line's offset and each label and function entry, and its second pass checks each
 * relative jump and named call against those records.
 */
#pragma once
// Reading byte lines back, and whole-listing checks shared by the listing,
// optimiser and code generation tests: byte-line offsets run on without gaps, every jump lands on the line
// its label marks, and every call lands on its function's entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/listing.h"

namespace dorirav {

// The offset in a byte line's "%.4x: " prefix; nullopt without one.
inline std::optional<std::int32_t> ByteLineOffset(std::string_view line) {
    // "0003: $FF" gives 3. A colon at the start, no colon, or any non-hex character before it
    // gives nullopt, because from_chars must stop exactly at the colon.
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    std::int32_t offset = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + colon, offset, 16);
    if (error != std::errc{} || end != line.data() + colon) return std::nullopt;
    return offset;
}

// The bytes of a byte line's "$XX " groups.
inline std::vector<std::uint8_t> ByteLineBytes(std::string_view line) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = line.find('$'); at != std::string_view::npos; at = line.find('$', at + 1)) {
        std::uint8_t byte = 0;
        // Reads at most two hex digits after each '$'. If they fail to parse, the byte stays 0 but
        // is still added.
        std::from_chars(line.data() + at + 1, line.data() + std::min(at + 3, line.size()), byte, 16);
        bytes.push_back(byte);
    }
    return bytes;
}

// Counts the '$' groups without parsing them.
inline std::size_t ByteLineSize(std::string_view line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), '$'));
}

}  // namespace dorirav

namespace dorirav::testing {

// Strips the "L<n>:" prefixes of a text line, recording each label's number.
inline std::string_view StripLabels(std::string_view text, std::vector<int>* labels = nullptr) {
    // Loops so that stacked labels all go: "L3:L4: jz L1" records 3 and 4 and returns " jz L1".
    // "Main: push ebp" does not start with L and a digit, so it is left whole.
    while (text.size() > 2 && text[0] == 'L' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) break;
        if (labels) labels->push_back(std::stoi(std::string(text.substr(1, colon - 1))));
        text.remove_prefix(colon + 1);
    }
    return text;
}

inline std::int32_t Trailing32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t value = 0;
    // Reads the last four bytes little-endian, so the vector must hold at least four; $EC $FF $FF
    // $FF gives -20.
    for (std::size_t k = 0; k < 4; ++k) value |= std::uint32_t{bytes[bytes.size() - 4 + k]} << (8 * k);
    return static_cast<std::int32_t>(value);
}

inline ::testing::AssertionResult ListingIsConsistent(const Listing& listing) {
    const auto& text = listing.TextLines();
    const auto& bytes = listing.ByteLines();
    // The extra byte line is the open line after the last instruction, and its offset is checked
    // too.
    if (bytes.size() != text.size() + 1) return ::testing::AssertionFailure() << "line lists differ in length";
    std::map<int, std::int32_t> labelAt;
    std::map<std::string, std::int32_t, std::less<>> functionAt;
    std::vector<std::int32_t> offsets;
    std::int32_t offset = 0;
    for (std::size_t line = 0; line < bytes.size(); ++line) {
        if (ByteLineOffset(bytes[line]) != offset) {
            return ::testing::AssertionFailure() << "byte line " << line << " '" << bytes[line] << "' should be at "
                                                 << offset;
        }
        offsets.push_back(offset);
        if (line == text.size()) break;
        std::vector<int> labels;
        const std::string_view instruction = StripLabels(text[line], &labels);
        for (const int label : labels) labelAt[label] = offset;
        // Function entries are the lines whose text holds ": push ebp", keyed by the name before
        // it.
        if (const std::size_t entry = instruction.find(": push ebp"); entry != std::string_view::npos) {
            functionAt[std::string(instruction.substr(0, entry))] = offset;
        }
        // The next line must start where this one's bytes end, so any gap or overlap fails at the
        // next offset check.
        offset += static_cast<std::int32_t>(ByteLineSize(bytes[line]));
    }
    for (std::size_t line = 0; line < text.size(); ++line) {
        const std::string_view instruction = StripLabels(text[line]);
        const std::vector<std::uint8_t> code = ByteLineBytes(bytes[line]);
        const std::int32_t next = offsets[line] + static_cast<std::int32_t>(code.size());
        for (const std::string_view jump : {" jz L", " jmp L"}) {
            if (!instruction.starts_with(jump)) continue;
            const int label = std::stoi(std::string(instruction.substr(jump.size())));
            if (!labelAt.contains(label)) return ::testing::AssertionFailure() << "label " << label << " never placed";
            // A relative target is counted from the end of the instruction: a six-byte jz at 10
            // with field -16 lands at 0.
            if (next + Trailing32(code) != labelAt[label]) {
                return ::testing::AssertionFailure() << "line " << line << " '" << text[line] << "' misses L" << label;
            }
        }
        // call eax is indirect and has no target to check, whether or not a remark follows it.
        if (instruction.starts_with(" call ") && instruction != " call eax" &&
            !instruction.starts_with(" call eax ")) {
            const std::size_t open = instruction.rfind(" [");
            const std::string name(instruction.substr(6, open - 6));
            const std::int32_t address = std::stoi(std::string(instruction.substr(open + 2)));
            const auto target = functionAt.find(name);
            // For " call f [12]" the name is f and the address 12. f's entry must be at 12 and the
            // rel32 must reach it, so a five-byte call at 20 needs -13.
            if (target == functionAt.end() || target->second != address || next + Trailing32(code) != address) {
                return ::testing::AssertionFailure() << "line " << line << " '" << text[line] << "' misses " << name;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace dorirav::testing
