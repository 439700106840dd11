#include "model/windows1252.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "model/tagged_stream.h"

namespace dorirav {
namespace windows1252 {
namespace {

// The characters of bytes 0x80 to 0x9F; bytes 0xA0 to 0xFF are the Unicode
// characters of the same number.
constexpr std::array<char32_t, 32> kHighCharacters = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t CharacterOf(unsigned byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighCharacters[byte - 0x80] : char32_t(byte);
}

// The fourth byte is padding so that a form can be copied as one word.
struct Utf8Form {
    std::uint8_t size = 0;
    std::array<char, 4> bytes{};
};

constexpr Utf8Form EncodeShort(char32_t c) {
    Utf8Form form;
    if (c < 0x80) {
        form.size = 1;
        form.bytes[0] = char(c);
    } else if (c < 0x800) {
        form.size = 2;
        form.bytes[0] = char(0xC0 | (c >> 6));
        form.bytes[1] = char(0x80 | (c & 0x3F));
    } else {
        form.size = 3;
        form.bytes[0] = char(0xE0 | (c >> 12));
        form.bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        form.bytes[2] = char(0x80 | (c & 0x3F));
    }
    return form;
}

constexpr std::array<Utf8Form, 256> MakeUtf8Table() {
    std::array<Utf8Form, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) table[byte] = EncodeShort(CharacterOf(byte));
    return table;
}
constexpr std::array<Utf8Form, 256> kUtf8Table = MakeUtf8Table();

// Reverse tables for reading bytes back: the characters of bytes 0x80 to 0xFF
// encode in UTF-8 as two bytes led by 0xC2 to 0xCB, or as three bytes led by
// 0xE2 0x80 to 0xE2 0x84. Indexed by lead and the continuation's low six
// bits; -1 where no byte has that character.
constexpr unsigned kFirstTwoByteLead = 0xC2;
constexpr unsigned kTwoByteLeads = 10;
constexpr unsigned kThreeByteLead = 0xE2;
constexpr unsigned kFirstThreeByteSecond = 0x80;
constexpr unsigned kThreeByteSeconds = 5;
using ContinuationTable = std::array<std::int16_t, 64>;

struct ReverseTables {
    std::array<ContinuationTable, kTwoByteLeads> twoByte{};
    std::array<ContinuationTable, kThreeByteSeconds> threeByte{};
};

constexpr ReverseTables MakeReverseTables() {
    ReverseTables tables;
    for (auto& row : tables.twoByte) row.fill(-1);
    for (auto& row : tables.threeByte) row.fill(-1);
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const Utf8Form& form = kUtf8Table[byte];
        const auto lead = static_cast<unsigned char>(form.bytes[0]);
        const auto second = static_cast<unsigned char>(form.bytes[1]);
        const auto third = static_cast<unsigned char>(form.bytes[2]);
        if (form.size == 2) {
            tables.twoByte.at(lead - kFirstTwoByteLead).at(second & 0x3F) = std::int16_t(byte);
        } else {
            if (lead != kThreeByteLead) throw "three-byte form outside the reverse table";
            tables.threeByte.at(second - kFirstThreeByteSecond).at(third & 0x3F) = std::int16_t(byte);
        }
    }
    return tables;
}
constexpr ReverseTables kReverse = MakeReverseTables();

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The byte whose character the UTF-8 sequence of `size` bytes at `sequence`
// encodes, or -1. The sequence is read as far as its lead byte says.
int ByteOfSequence(const unsigned char* sequence, std::size_t size) {
    const unsigned lead = sequence[0];
    if (lead < 0x80) return int(lead);
    if (lead - kFirstTwoByteLead < kTwoByteLeads) {
        if (size < 2 || !IsContinuation(sequence[1])) return -1;
        return kReverse.twoByte[lead - kFirstTwoByteLead][sequence[1] & 0x3F];
    }
    if (lead == kThreeByteLead) {
        if (size < 3 || !IsContinuation(sequence[2])) return -1;
        const unsigned second = sequence[1] - kFirstThreeByteSecond;
        return second < kThreeByteSeconds ? kReverse.threeByte[second][sequence[2] & 0x3F] : -1;
    }
    return -1;
}

// The length of the well-formed UTF-8 sequence that starts `text`, 0 when it
// is malformed. Bounds on the second byte exclude overlong forms, surrogates
// and characters above U+10FFFF.
std::size_t SequenceLength(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return text.size() >= 2 && IsContinuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (text.size() < 3) return 0;
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return at(1) >= low && at(1) <= high && IsContinuation(at(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (text.size() < 4) return 0;
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return at(1) >= low && at(1) <= high && IsContinuation(at(2)) && IsContinuation(at(3)) ? 4 : 0;
    }
    return 0;
}

bool IsAsciiWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return (word & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool IsAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        if (!IsAsciiWord(bytes.data() + i)) return false;
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    }
    return true;
}

std::size_t Utf8Size(std::string_view bytes) {
    std::size_t size = 0;
    for (unsigned char byte : bytes) size += kUtf8Table[byte].size;
    return size;
}

void AppendAsUtf8(std::string_view bytes, std::string& out) {
    const std::size_t start = out.size();
    const std::size_t size = Utf8Size(bytes);
    // Every form is copied as a whole word, without branching on its size;
    // the slack at the end takes the padding of the last one.
    out.resize(start + size + 4);
    char* next = out.data() + start;
    for (unsigned char byte : bytes) {
        const Utf8Form& form = kUtf8Table[byte];
        std::memcpy(next, form.bytes.data(), 4);
        next += form.size;
    }
    out.resize(start + size);
}

int ByteOf(char32_t character) {
    if (character < 0x80) return int(character);
    if (character >= 0x10000) return -1;
    const Utf8Form form = EncodeShort(character);
    return ByteOfSequence(reinterpret_cast<const unsigned char*>(form.bytes.data()), form.size);
}

bool IsValidUtf8(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        if (position + 8 <= text.size() && IsAsciiWord(text.data() + position)) {
            position += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[position]) < 0x80) {
            ++position;
            continue;
        }
        const std::size_t length = SequenceLength(text.substr(position));
        if (length == 0) return false;
        position += length;
    }
    return true;
}

void AppendUtf8(char32_t character, std::string& out) {
    if (character < 0x10000) {
        const Utf8Form form = EncodeShort(character);
        out.append(form.bytes.data(), form.size);
        return;
    }
    const char bytes[4] = {char(0xF0 | (character >> 18)), char(0x80 | ((character >> 12) & 0x3F)),
                           char(0x80 | ((character >> 6) & 0x3F)), char(0x80 | (character & 0x3F))};
    out.append(bytes, 4);
}

}  // namespace windows1252

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string utf8;
    windows1252::AppendAsUtf8(bytes, utf8);
    return utf8;
}

bool Utf8ToWindows1252(std::string_view utf8, std::string& bytes) {
    // Each character takes at least one UTF-8 byte, so the input size bounds
    // the output.
    bytes.resize(utf8.size());
    char* next = bytes.data();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        if (in[i] < 0x80) {
            // Runs of ASCII go a word at a time.
            if (i + 8 <= size && windows1252::IsAsciiWord(utf8.data() + i)) {
                std::memcpy(next, in + i, 8);
                next += 8;
                i += 8;
            } else {
                *next++ = char(in[i++]);
            }
            continue;
        }
        const int byte = windows1252::ByteOfSequence(in + i, size - i);
        if (byte < 0) {
            bytes.clear();
            return false;
        }
        *next++ = char(byte);
        i += in[i] < 0xE0 ? 2 : 3;
    }
    bytes.resize(std::size_t(next - bytes.data()));
    return true;
}

}  // namespace dorirav
