/*
 * Encodes and decodes a tagged binary stream in which each value is one tag byte followed by a
 * little-endian payload. TTaggedWriter appends to out_, picking the smallest integer tag that fits
 * and a string tag chosen by content: plain ASCII, valid UTF-8, or other bytes taken as
 * Windows-1252 and converted to UTF-8. TTaggedReader reads data_ from position_ through a
 * temporary Cursor and stores the new position only after a whole item has been decoded. A failed
 * read throws ETaggedStreamError naming the offset, and the reader's position stays at the start
 * of that item. Floats travel as 10-byte extended values, converted to and from double with
 * round-to-nearest, ties to even.
 */
#include "model/tagged_stream.h"

#include <bit>
#include <cstring>
#include <limits>

#include "model/windows1252.h"

namespace dorirav {
namespace {

// Strings up to 255 bytes fit the one-byte length of tag String; longer ones need LongString and
// its four-byte length.
constexpr std::size_t kShortStringLimit = 255;
// The 10 bytes hold an 8-byte significand, then two bytes of sign and exponent.
constexpr std::size_t kExtendedSize = 10;

void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t size) {
    // The low size bytes are written lowest first: 0x1234 with size 2 gives 0x34, then 0x12.
    for (std::size_t i = 0; i < size; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

void AppendLength(std::string& out, std::size_t length) {
    // Lengths take four bytes. Anything above UINT32_MAX throws instead of being silently
    // truncated.
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw ETaggedStreamError("Tagged stream error: a string of " + std::to_string(length) +
                                 " bytes is too long to be written");
    }
    AppendLittleEndian(out, length, 4);
}

// Plain ASCII: tag 6 with a one-byte length when short enough, else tag 12.
void AppendAscii(std::string& out, std::string_view bytes) {
    if (bytes.size() <= kShortStringLimit) {
        out.push_back(char(tag::String));
        out.push_back(char(bytes.size()));
    } else {
        out.push_back(char(tag::LongString));
        AppendLength(out, bytes.size());
    }
    out.append(bytes);
}

void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes) {
    // The stored length is the converted UTF-8 size, not the input size, because each byte above
    // 0x7F becomes a multi-byte UTF-8 sequence.
    out.push_back(char(tag::Utf8String));
    AppendLength(out, windows1252::Utf8Size(bytes));
    windows1252::AppendAsUtf8(bytes, out);
}

std::string TagName(std::uint8_t value) { return "tag " + std::to_string(value); }

// Reads forward from a start offset; the reader commits the offset only when
// a whole item has been read.
class Cursor {
public:
    Cursor(std::string_view data, std::size_t at) : data_(data), at_(at) {}

    std::size_t At() const { return at_; }
    std::size_t Left() const { return data_.size() - at_; }

    std::uint8_t TakeTag(const char* expected) {
        // Reaching the end of the data throws, naming what was expected, instead of reading past
        // the end.
        if (at_ >= data_.size()) Fail(std::string("expected ") + expected + ", found the end of the data");
        return static_cast<std::uint8_t>(data_[at_++]);
    }

    [[noreturn]] void WrongTag(const char* expected, std::uint8_t found) const {
        // at_ - 1 points back to the tag byte just taken, so the error reports the tag's own
        // offset.
        FailAt(at_ - 1, std::string("expected ") + expected + ", found " + TagName(found));
    }

    std::string_view TakeBytes(std::uint64_t count, const char* what) {
        // The count is checked against Left() before substr. A damaged length, such as four
        // billion bytes, therefore throws instead of being clamped.
        if (count > Left()) {
            Fail(std::string(what) + " needs " + std::to_string(count) + " bytes, only " + std::to_string(Left()) +
                 " left");
        }
        const std::string_view bytes = data_.substr(at_, std::size_t(count));
        at_ += std::size_t(count);
        return bytes;
    }

    std::uint64_t TakeUnsigned(std::size_t size, const char* what) {
        const std::string_view bytes = TakeBytes(size, what);
        std::uint64_t value = 0;
        // Assembles size bytes little-endian, so byte i supplies bits 8i to 8i+7.
        for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
        return value;
    }

    [[noreturn]] void Fail(const std::string& what) const { FailAt(at_, what); }

    [[noreturn]] static void FailAt(std::size_t offset, const std::string& what) {
        throw ETaggedStreamError("Tagged stream error at offset " + std::to_string(offset) + ": " + what);
    }

private:
    std::string_view data_;
    std::size_t at_;
};

// The payload of any string tag: the bytes as stored (for tag 18 the raw
// UTF-16LE units) and where they start.
struct StringPayload {
    std::uint8_t tag;
    std::size_t offset;
    std::string_view bytes;
};

StringPayload TakeStringPayload(Cursor& cursor, const char* expected) {
    const std::uint8_t found = cursor.TakeTag(expected);
    std::uint64_t size = 0;
    switch (found) {
        case tag::String: size = cursor.TakeUnsigned(1, "string length"); break;
        case tag::LongString:
        case tag::Utf8String: size = cursor.TakeUnsigned(4, "string length"); break;
        // A WideString length counts UTF-16 units of two bytes each: a length of 3 takes 6 bytes.
        case tag::WideString: size = 2 * cursor.TakeUnsigned(4, "string length"); break;
        default: cursor.WrongTag(expected, found);
    }
    // The offset is taken after the length, so payload errors point into the string bytes
    // themselves.
    const std::size_t offset = cursor.At();
    return {found, offset, cursor.TakeBytes(size, expected)};
}

std::uint16_t Utf16Unit(std::string_view units, std::size_t index) {
    return std::uint16_t(static_cast<unsigned char>(units[2 * index]) |
                         (static_cast<unsigned char>(units[2 * index + 1]) << 8));
}

std::string Utf16ToUtf8(const StringPayload& payload) {
    const std::size_t count = payload.bytes.size() / 2;
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t character = Utf16Unit(payload.bytes, i);
        // A high surrogate (D800 to DBFF) followed by a low one (DC00 to DFFF) combines into one
        // code point. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any other
        // surrogate fails at its own byte offset.
        if (character >= 0xD800 && character <= 0xDFFF) {
            const bool paired = character <= 0xDBFF && i + 1 < count && Utf16Unit(payload.bytes, i + 1) >= 0xDC00 &&
                                Utf16Unit(payload.bytes, i + 1) <= 0xDFFF;
            if (!paired) Cursor::FailAt(payload.offset + 2 * i, "wide string holds an unpaired surrogate");
            // The pre-increment consumes the low unit, so the loop skips past it.
            character = 0x10000 + ((character - 0xD800) << 10) + (Utf16Unit(payload.bytes, ++i) - 0xDC00);
        }
        windows1252::AppendUtf8(character, text);
    }
    return text;
}

std::string Utf16ToBytes(const StringPayload& payload) {
    const std::size_t count = payload.bytes.size() / 2;
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        // Each UTF-16 unit must map back to a single Windows-1252 byte; a negative result from
        // ByteOf means it has no byte value.
        const int byte = windows1252::ByteOf(Utf16Unit(payload.bytes, i));
        if (byte < 0) Cursor::FailAt(payload.offset + 2 * i, "binary string holds a character with no byte value");
        bytes[i] = char(byte);
    }
    return bytes;
}

// Extended format: sign and 15-bit exponent (bias 16383) in the top two
// bytes, then a 64-bit significand whose top bit is the explicit integer bit.
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr std::uint64_t kIntegerBit = std::uint64_t(1) << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t(1) << 62;
constexpr std::uint64_t kDoubleFraction = (std::uint64_t(1) << 52) - 1;
constexpr std::uint64_t kDoubleQuietBit = std::uint64_t(1) << 51;
constexpr std::uint64_t kDoubleInfinity = std::uint64_t(0x7FF) << 52;

// Shifts `value` right by `shift` (1 to 64) rounding to nearest, ties to even.
std::uint64_t ShiftRightRounded(std::uint64_t value, unsigned shift) {
    // Shift 64 is handled on its own because shifting a 64-bit value by 64 is undefined in C++.
    const std::uint64_t kept = shift == 64 ? 0 : value >> shift;
    const std::uint64_t dropped = shift == 64 ? value : value & ((std::uint64_t(1) << shift) - 1);
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    // With shift 2, 0b1011 keeps 0b10 and drops 0b11, which is above half, giving 0b11. 0b110
    // keeps 1 and drops exactly half with an odd kept value, giving 2.
    return kept + ((dropped > half || (dropped == half && (kept & 1))) ? 1 : 0);
}

}  // namespace

void DoubleToExtended(double value, std::uint8_t out[10]) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const unsigned sign = unsigned(bits >> 63);
    const int exponent = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & kDoubleFraction;

    int extendedExponent = 0;
    std::uint64_t significand = 0;
    // Infinity keeps only the integer bit. A NaN is stored with the quiet bit set and its fraction
    // moved just below it.
    if (exponent == 0x7FF) {
        extendedExponent = 0x7FFF;
        significand = fraction == 0 ? kIntegerBit : kIntegerBit | kQuietBit | (fraction << 11);
    } else if (exponent != 0) {
        // The exponent is rebiased: 1.0 has double exponent 1023, which becomes 16383.
        extendedExponent = exponent - kDoubleBias + kExtendedBias;
        // The 52 fraction bits move up 11 places so they sit directly under the explicit integer
        // bit at bit 63.
        significand = kIntegerBit | (fraction << 11);
    } else if (fraction != 0) {
        // Subnormal double: normalise, the extended range holds it easily.
        const int shift = std::countl_zero(fraction);
        // The smallest subnormal, fraction 1, shifts by 63 and gets exponent 16383 + 63 - 1074 -
        // 63 = 15309, which is 2^-1074. A signed zero falls through with an exponent and
        // significand of 0.
        significand = fraction << shift;
        extendedExponent = kExtendedBias + 63 - 1074 - shift;
    }
    // Bytes 0 to 7 hold the significand, byte 8 the low exponent bits, and byte 9 the sign with
    // the top 7 exponent bits.
    for (int i = 0; i < 8; ++i) out[i] = std::uint8_t(significand >> (8 * i));
    out[8] = std::uint8_t(extendedExponent & 0xFF);
    out[9] = std::uint8_t((sign << 7) | (extendedExponent >> 8));
}

double ExtendedToDouble(const std::uint8_t in[10]) {
    std::uint64_t significand = 0;
    for (int i = 0; i < 8; ++i) significand |= std::uint64_t(in[i]) << (8 * i);
    const std::uint64_t sign = std::uint64_t(in[9] >> 7) << 63;
    const int exponent = ((in[9] & 0x7F) << 8) | in[8];

    if (exponent == 0x7FFF) {
        // An all-ones exponent with an empty fraction is infinity whatever the integer bit says.
        // Otherwise the NaN is made quiet and keeps the top 52 fraction bits.
        if ((significand & ~kIntegerBit) == 0) return std::bit_cast<double>(sign | kDoubleInfinity);
        const std::uint64_t payload = (significand >> 11) & kDoubleFraction;
        return std::bit_cast<double>(sign | kDoubleInfinity | kDoubleQuietBit | payload);
    }
    // A zero significand gives a signed zero for any exponent that is not all ones.
    if (significand == 0) return std::bit_cast<double>(sign);

    // value = significand * 2^scale; denormal extended values share the
    // smallest normal exponent. Normalising also accepts values stored
    // without the integer bit.
    const int shift = std::countl_zero(significand);
    significand <<= shift;
    // For 1.0 (exponent 16383, significand 1 << 63, shift 0) this gives scale -63 and unbiased 0.
    const int scale = (exponent == 0 ? 1 : exponent) - kExtendedBias - 63 - shift;
    const int unbiased = scale + 63;  // the value is 1.f * 2^unbiased

    // Anything above 2^1023 overflows to signed infinity.
    if (unbiased > kDoubleBias) return std::bit_cast<double>(sign | kDoubleInfinity);
    if (unbiased >= 1 - kDoubleBias) {
        // 53 significant bits; a carry out of rounding moves into the exponent
        // field, up to infinity.
        const std::uint64_t rounded = ShiftRightRounded(significand, 11);
        // The rounded value still holds the integer bit at bit 52, which adds one to the exponent
        // field, hence the -1. For 1.0 that is (1022 << 52) + (1 << 52) = 1023 << 52.
        return std::bit_cast<double>(sign | ((std::uint64_t(unbiased + kDoubleBias - 1) << 52) + rounded));
    }
    // Subnormal: the fraction counts units of 2^-1074; rounding up to 2^52
    // lands on the smallest normal number, which the same bits encode.
    const int units = -1074 - scale;
    // Beyond 64 units the value is below 2^-1075, half the smallest subnormal, so it rounds to a
    // signed zero.
    if (units > 64) return std::bit_cast<double>(sign);
    return std::bit_cast<double>(sign | ShiftRightRounded(significand, unsigned(units)));
}

void TTaggedWriter::WriteInteger(std::int32_t value) {
    // The smallest tag that holds the value is used: 100 takes Int8, 1000 takes Int16, and 100000
    // takes Int32.
    if (value >= -128 && value <= 127) {
        out_.push_back(char(tag::Int8));
        AppendLittleEndian(out_, std::uint32_t(value), 1);
    } else if (value >= -32768 && value <= 32767) {
        out_.push_back(char(tag::Int16));
        AppendLittleEndian(out_, std::uint32_t(value), 2);
    } else {
        out_.push_back(char(tag::Int32));
        AppendLittleEndian(out_, std::uint32_t(value), 4);
    }
}

void TTaggedWriter::WriteString(std::string_view utf8) {
    // ASCII uses the short or long plain tag, valid UTF-8 is stored as is, and any other bytes are
    // taken as Windows-1252 and converted.
    if (windows1252::IsAscii(utf8)) {
        AppendAscii(out_, utf8);
    } else if (windows1252::IsValidUtf8(utf8)) {
        out_.push_back(char(tag::Utf8String));
        AppendLength(out_, utf8.size());
        out_.append(utf8);
    } else {
        AppendWindows1252AsUtf8(out_, utf8);
    }
}

void TTaggedWriter::WriteBinary(std::string_view bytes) {
    // Non-ASCII binary data is never stored raw. Each byte is taken as Windows-1252 and written as
    // UTF-8, which ReadBinary maps back to the original bytes.
    if (windows1252::IsAscii(bytes)) {
        AppendAscii(out_, bytes);
    } else {
        AppendWindows1252AsUtf8(out_, bytes);
    }
}

void TTaggedWriter::WriteFloat(double value) {
    std::uint8_t extended[kExtendedSize];
    DoubleToExtended(value, extended);
    out_.push_back(char(tag::Extended));
    out_.append(reinterpret_cast<const char*>(extended), kExtendedSize);
}

void TTaggedWriter::WriteBoolean(bool value) { out_.push_back(char(value ? tag::True : tag::False)); }

void TTaggedWriter::WriteListBegin() { out_.push_back(char(tag::ListBegin)); }

void TTaggedWriter::WriteListEnd() { out_.push_back(char(tag::ListEnd)); }

void TTaggedWriter::WriteRaw(std::string_view bytes) { out_.append(bytes); }

std::int32_t TTaggedReader::ReadInteger() {
    // The cursor works on a copy of position_, so a throw anywhere below leaves the reader at this
    // item's tag.
    Cursor cursor(data_, position_);
    const char* expected = "an integer";
    const std::uint8_t found = cursor.TakeTag(expected);
    std::int32_t value = 0;
    switch (found) {
        // The casts sign-extend the payload: the byte 0xFF reads as -1.
        case tag::Int8: value = std::int8_t(cursor.TakeUnsigned(1, expected)); break;
        case tag::Int16: value = std::int16_t(cursor.TakeUnsigned(2, expected)); break;
        case tag::Int32: value = std::int32_t(std::uint32_t(cursor.TakeUnsigned(4, expected))); break;
        default: cursor.WrongTag(expected, found);
    }
    position_ = cursor.At();
    return value;
}

std::string TTaggedReader::ReadString() {
    Cursor cursor(data_, position_);
    const StringPayload payload = TakeStringPayload(cursor, "a string");
    std::string text;
    switch (payload.tag) {
        case tag::String:
        case tag::LongString:
            // Non-ASCII bytes under a plain tag are taken as Windows-1252 and converted, so
            // ReadString always returns UTF-8.
            text = windows1252::IsAscii(payload.bytes) ? std::string(payload.bytes) : Windows1252ToUtf8(payload.bytes);
            break;
        case tag::Utf8String:
            // Invalid UTF-8 fails at the start of the payload.
            if (!windows1252::IsValidUtf8(payload.bytes)) Cursor::FailAt(payload.offset, "string is not valid UTF-8");
            text = payload.bytes;
            break;
        // Only WideString reaches this branch, because TakeStringPayload throws on any other tag.
        default: text = Utf16ToUtf8(payload); break;
    }
    position_ = cursor.At();
    return text;
}

std::string TTaggedReader::ReadBinary() {
    Cursor cursor(data_, position_);
    const StringPayload payload = TakeStringPayload(cursor, "a binary string");
    std::string bytes;
    switch (payload.tag) {
        case tag::String:
        case tag::LongString: bytes = payload.bytes; break;
        case tag::Utf8String:
            // This reverses the writer's Windows-1252 conversion. The error message says whether
            // the text was invalid UTF-8 or held a character with no byte value.
            if (!Utf8ToWindows1252(payload.bytes, bytes)) {
                Cursor::FailAt(payload.offset, windows1252::IsValidUtf8(payload.bytes)
                                                   ? "binary string holds a character with no byte value"
                                                   : "binary string is not valid UTF-8");
            }
            break;
        default: bytes = Utf16ToBytes(payload); break;
    }
    position_ = cursor.At();
    return bytes;
}

double TTaggedReader::ReadFloat() {
    Cursor cursor(data_, position_);
    const char* expected = "a float";
    const std::uint8_t found = cursor.TakeTag(expected);
    if (found != tag::Extended) cursor.WrongTag(expected, found);
    const std::string_view bytes = cursor.TakeBytes(kExtendedSize, expected);
    std::uint8_t extended[kExtendedSize];
    std::memcpy(extended, bytes.data(), kExtendedSize);
    // The position is committed before conversion; ExtendedToDouble cannot fail, since every bit
    // pattern maps to some double.
    position_ = cursor.At();
    return ExtendedToDouble(extended);
}

bool TTaggedReader::ReadBoolean() {
    Cursor cursor(data_, position_);
    const char* expected = "a boolean";
    const std::uint8_t found = cursor.TakeTag(expected);
    if (found != tag::True && found != tag::False) cursor.WrongTag(expected, found);
    position_ = cursor.At();
    return found == tag::True;
}

void TTaggedReader::ReadListBegin() {
    Cursor cursor(data_, position_);
    const char* expected = "the start of a list";
    const std::uint8_t found = cursor.TakeTag(expected);
    if (found != tag::ListBegin) cursor.WrongTag(expected, found);
    position_ = cursor.At();
}

void TTaggedReader::ReadListEnd() {
    Cursor cursor(data_, position_);
    const char* expected = "the end of a list";
    const std::uint8_t found = cursor.TakeTag(expected);
    if (found != tag::ListEnd) cursor.WrongTag(expected, found);
    position_ = cursor.At();
}

std::int32_t TTaggedReader::ReadCount() {
    const std::size_t start = position_;
    const std::int32_t count = ReadInteger();
    // Every item takes at least one byte, so a count above the bytes left cannot be genuine. The
    // position is restored so the error leaves the reader at the count itself.
    if (count < 0 || std::size_t(count) > Remaining()) {
        const std::size_t left = Remaining();
        position_ = start;
        Cursor::FailAt(start, "list count " + std::to_string(count) +
                                  (count < 0 ? " is negative" : " exceeds the " + std::to_string(left) + " bytes left"));
    }
    return count;
}

std::string_view TTaggedReader::ReadRaw(std::size_t count) {
    Cursor cursor(data_, position_);
    // Raw data has no tag, so it is read only where the caller already knows its length, as
    // WriteRaw wrote it.
    const std::string_view bytes = cursor.TakeBytes(count, "raw data");
    position_ = cursor.At();
    return bytes;
}

}  // namespace dorirav
