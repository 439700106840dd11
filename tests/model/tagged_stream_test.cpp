/*
 * Pins down the tagged stream format byte by byte. TTaggedWriter puts a one-byte tag before each
 * value, and TTaggedReader, built on a string and a file version, reads the values back in the
 * same order. Integers, strings in their 8-bit, UTF-8 and UTF-16 forms, binary mapped through
 * Windows-1252, and doubles widened to ten-byte extended values each get exact expected bytes and
 * a round trip; the Windows-1252 and extended conversions are also tested directly. Bytes, Written
 * and Extended build expected streams, and Bits compares doubles by bit pattern. The error tests
 * require each malformed read to throw ETaggedStreamError, leave the reader where it started, and
 * name the offset in its message.
 */
#include "model/tagged_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace dorirav {
namespace {

// Each int from 0 to 255 becomes one byte, so expected streams can be written as tag and payload
// numbers.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes.push_back(char(value));
    return bytes;
}

// Binds a writer to a fresh string, runs the callback and returns the bytes it wrote.
std::string Written(const std::function<void(TTaggedWriter&)>& write) {
    std::string out;
    TTaggedWriter writer(out);
    write(writer);
    return out;
}

// Compares doubles by their 64-bit pattern. That way 0.0 and -0.0 differ and a NaN can be checked
// for equality, which == on doubles cannot do.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Ten extended bytes from a sign, a biased exponent and a significand.
std::string Extended(bool negative, unsigned exponent, std::uint64_t significand) {
    // The significand goes first, low byte first, then the exponent's low byte, then the sign bit
    // with the exponent's high bits. For 1.0, significand 1 << 63 and exponent 16383 = 0x3FFF end
    // in 80 FF 3F, as in the first float case.
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(char(significand >> (8 * i)));
    bytes.push_back(char(exponent & 0xFF));
    bytes.push_back(char((negative ? 0x80 : 0) | (exponent >> 8)));
    return bytes;
}

// The string should hold the ten bytes Extended builds, the size DoubleToExtended fills.
double Narrowed(const std::string& extended) {
    return ExtendedToDouble(reinterpret_cast<const std::uint8_t*>(extended.data()));
}

TEST(TaggedStreamIntegers, UseTheSmallestTagAndReadBack) {
    struct Case {
        std::int32_t value;
        std::string bytes;
    };
    // Each value uses the smallest of the one-, two- and four-byte integer tags 2, 3 and 4 that
    // holds it, with a little-endian two's complement payload. 128 no longer fits one byte, so it
    // takes tag 3 as 80 00. 40000 = 0x9C40 exceeds 32767, so it takes tag 4 as 40 9C 00 00.
    const std::vector<Case> cases = {
        {0, Bytes({2, 0})},
        {-1, Bytes({2, 0xFF})},
        {127, Bytes({2, 0x7F})},
        {-128, Bytes({2, 0x80})},
        {128, Bytes({3, 0x80, 0x00})},
        {-129, Bytes({3, 0x7F, 0xFF})},
        {32767, Bytes({3, 0xFF, 0x7F})},
        {-32768, Bytes({3, 0x00, 0x80})},
        {32768, Bytes({4, 0x00, 0x80, 0x00, 0x00})},
        {-32769, Bytes({4, 0xFF, 0x7F, 0xFF, 0xFF})},
        {40000, Bytes({4, 0x40, 0x9C, 0x00, 0x00})},
        {INT32_MAX, Bytes({4, 0xFF, 0xFF, 0xFF, 0x7F})},
        {INT32_MIN, Bytes({4, 0x00, 0x00, 0x00, 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Written([&](TTaggedWriter& w) { w.WriteInteger(c.value); }), c.bytes);
        TTaggedReader reader(c.bytes, 5);
        EXPECT_EQ(reader.ReadInteger(), c.value);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(TaggedStreamStrings, WriteAsciiPlainAndOtherTextAsUtf8) {
    struct Case {
        std::string text;
        std::string header;  // tag and length before the stored bytes
        std::string stored;
    };
    const std::string short255(255, 'a');
    const std::string long256(256, 'b');
    // Empty and ASCII text up to 255 bytes uses tag 6 with a one-byte length. 256 bytes need tag
    // 12 with the four-byte little-endian length 00 01 00 00. Non-ASCII text uses tag 20 with its
    // length in UTF-8 bytes, so é counts 2 and x€ counts 4.
    const std::vector<Case> cases = {
        {"", Bytes({6, 0}), ""},
        {short255, Bytes({6, 255}), short255},
        {long256, Bytes({12, 0x00, 0x01, 0, 0}), long256},
        {"\xC3\xA9", Bytes({20, 2, 0, 0, 0}), "\xC3\xA9"},
        {"x\xE2\x82\xAC", Bytes({20, 4, 0, 0, 0}), "x\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        const std::string out = Written([&](TTaggedWriter& w) { w.WriteString(c.text); });
        EXPECT_EQ(out, c.header + c.stored);
        TTaggedReader reader(out, 5);
        EXPECT_EQ(reader.ReadString(), c.text);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(TaggedStreamStrings, TextThatIsNotUtf8IsWrittenAsWindows1252SoItReadsBack) {
    // The text is not valid UTF-8, so each byte is taken as Windows-1252 and E9 becomes C3 A9. The
    // length grows from 4 to 5, and reading returns the UTF-8 form rather than the original byte.
    const std::string out = Written([](TTaggedWriter& w) { w.WriteString("caf\xE9"); });
    EXPECT_EQ(out, Bytes({20, 5, 0, 0, 0}) + "caf\xC3\xA9");
    TTaggedReader reader(out, 5);
    EXPECT_EQ(reader.ReadString(), "caf\xC3\xA9");
}

TEST(TaggedStreamStrings, ReadEveryStringTagAsUtf8) {
    struct Case {
        const char* name;
        std::string stream;
        std::string text;
    };
    // Tags 6 and 12 hold Windows-1252 bytes that read back as UTF-8: E9 is é, 80 is the euro sign,
    // and 81, which Windows-1252 leaves undefined, becomes U+0081. Tag 18 holds little-endian
    // UTF-16 with its length counted in code units, so 3 units take 6 bytes, and a surrogate pair
    // becomes one four-byte UTF-8 character.
    const std::vector<Case> cases = {
        {"8-bit short", Bytes({6, 4, 'a', 0xE9, 0x80, 0x81}), "a\xC3\xA9\xE2\x82\xAC\xC2\x81"},
        {"8-bit long", Bytes({12, 2, 0, 0, 0, 0x9F, 0xFF}), "\xC5\xB8\xC3\xBF"},
        {"utf-8", Bytes({20, 3, 0, 0, 0, 0xE2, 0x82, 0xAC}), "\xE2\x82\xAC"},
        {"wide", Bytes({18, 3, 0, 0, 0, 'A', 0, 0xE9, 0, 0xAC, 0x20}), "A\xC3\xA9\xE2\x82\xAC"},
        {"wide pair", Bytes({18, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"wide empty", Bytes({18, 0, 0, 0, 0}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTaggedReader reader(c.stream, 5);
        EXPECT_EQ(reader.ReadString(), c.text);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(TaggedStreamBinary, EveryByteValueRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(char(byte));
    const std::string everyByteTwice = all + all;
    // Any byte above 7F makes the writer use the UTF-8 tag. The lone 80 and the bytes 81, 8D, 8F,
    // 90 and 9D, which Windows-1252 leaves undefined, check that their characters map back to the
    // same bytes.
    for (const std::string& data : {all, everyByteTwice, std::string("\x80"), std::string("\x81\x8D\x8F\x90\x9D")}) {
        SCOPED_TRACE(data.size());
        const std::string out = Written([&](TTaggedWriter& w) { w.WriteBinary(data); });
        EXPECT_EQ(out[0], char(tag::Utf8String));
        TTaggedReader reader(out, 5);
        EXPECT_EQ(reader.ReadBinary(), data);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(TaggedStreamBinary, AsciiBytesAreStoredUnchanged) {
    const std::string ascii = std::string("\0\x01\x7F", 3) + std::string(300, 'z');
    const std::string out = Written([&](TTaggedWriter& w) { w.WriteBinary(ascii); });
    // All-ASCII binary is written as an 8-bit string. 303 bytes is 0x12F, so tag 12 carries the
    // length 2F 01 00 00, followed by the bytes as they are, NUL included.
    EXPECT_EQ(out, Bytes({12, 0x2F, 0x01, 0, 0}) + ascii);
    TTaggedReader reader(out, 5);
    EXPECT_EQ(reader.ReadBinary(), ascii);
}

TEST(TaggedStreamBinary, ReadsEveryStringTagBackToBytes) {
    struct Case {
        const char* name;
        std::string stream;
        std::string bytes;
    };
    // Reading binary maps each character back to its Windows-1252 byte: é to E9, € to 80 and
    // U+0081 to 81. The 8-bit form passes its bytes through, NUL included.
    const std::vector<Case> cases = {
        {"8-bit", Bytes({6, 2, 0xE9, 0x00}), Bytes({0xE9, 0x00})},
        {"utf-8", Bytes({20, 5, 0, 0, 0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}), Bytes({0xE9, 0x80})},
        {"wide", Bytes({18, 3, 0, 0, 0, 0xE9, 0, 0xAC, 0x20, 0x81, 0}), Bytes({0xE9, 0x80, 0x81})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTaggedReader reader(c.stream, 5);
        EXPECT_EQ(reader.ReadBinary(), c.bytes);
    }
}

TEST(Windows1252, EveryByteHasOneCharacterThatMapsBack) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(char(byte));
    // All 256 bytes survive the trip to UTF-8 and back, each as a single character.
    const std::string utf8 = Windows1252ToUtf8(all);
    EXPECT_EQ(Windows1252ToUtf8("\x80\x81\x9F\xA0\xFF"), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC2\xA0\xC3\xBF");
    std::string back = "stale";
    ASSERT_TRUE(Utf8ToWindows1252(utf8, back));
    EXPECT_EQ(back, all);
    // U+0080 is not the character of byte 0x80, and U+0100 has no byte at all.
    EXPECT_FALSE(Utf8ToWindows1252("\xC2\x80", back));
    EXPECT_FALSE(Utf8ToWindows1252("\xC4\x80", back));
    // After a failed conversion the output is empty rather than holding the earlier result.
    EXPECT_TRUE(back.empty());
}

TEST(TaggedStreamFloats, WidenToKnownExtendedBytes) {
    struct Case {
        double value;
        std::string extended;
    };
    // Widening keeps sign, exponent and significand, changes the bias from 1023 to 16383 and makes
    // the leading bit explicit. For example -2.5 is 1.25 × 2^1: the top significand byte is A0,
    // and exponent 0x4000 with the sign bit gives 00 C0. Subnormals are normalised: denorm_min is
    // 2^-1074, so its exponent is 16383 - 1074 with only the top bit set. Infinity has exponent
    // 0x7FFF and the integer bit.
    const std::vector<Case> cases = {
        {1.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
        {-2.5, Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0})},
        {0.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {-0.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})},
        {std::numeric_limits<double>::denorm_min(), Extended(false, 16383 - 1074, 1ULL << 63)},
        {3 * std::numeric_limits<double>::denorm_min(), Extended(false, 16383 - 1073, 3ULL << 62)},
        {DBL_MIN, Extended(false, 16383 - 1022, 1ULL << 63)},
        {DBL_MAX, Bytes({0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43})},
        {HUGE_VAL, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})},
        {-HUGE_VAL, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF})},
        {std::numeric_limits<double>::quiet_NaN(), Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string out = Written([&](TTaggedWriter& w) { w.WriteFloat(c.value); });
        EXPECT_EQ(out, std::string(1, char(tag::Extended)) + c.extended);
        TTaggedReader reader(out, 5);
        // Bits is used so that -0.0 and the quiet NaN must come back with exactly the pattern they
        // had.
        EXPECT_EQ(Bits(reader.ReadFloat()), Bits(c.value));
    }
}

TEST(TaggedStreamFloats, EveryDoubleSurvivesTheRoundTrip) {
    // The fixed seed makes any failing pattern repeatable.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns, half of them forced into the subnormal range.
        std::uint64_t bits = random();
        // The mask keeps the sign and the 52 fraction bits and clears the exponent, which gives a
        // subnormal or a zero.
        if (i % 2) bits &= 0x800FFFFFFFFFFFFFULL;
        const double value = std::bit_cast<double>(bits);
        std::uint8_t extended[10];
        DoubleToExtended(value, extended);
        const double back = ExtendedToDouble(extended);
        // For a NaN the test only requires a NaN of the same sign back; every other double must
        // return bit for bit.
        if (std::isnan(value)) {
            ASSERT_TRUE(std::isnan(back));
            ASSERT_EQ(std::signbit(back), std::signbit(value));
        } else {
            ASSERT_EQ(Bits(back), bits) << value;
        }
    }
}

TEST(TaggedStreamFloats, NarrowingRoundsToNearestEven) {
    // A double keeps 52 of the 63 fraction bits below the explicit integer bit, so narrowing drops
    // 11, and 0x400 is exactly half the last kept bit. 1 plus half an ulp ties and goes to even,
    // giving 1.0, while one more bit goes up. With 0xC00 the last kept bit is odd, so the tie goes
    // up again. All ones plus a tie carry into the exponent and give 2.0.
    const double one = 1.0;
    const double oneUlp = std::nextafter(1.0, 2.0);
    // At 2^-1075, half of this value, narrowing ties between 0 and tiny and goes to even 0. 1.5 ×
    // 2^-1075 rounds up to tiny, and just under half rounds to -0.0, keeping its sign. 15360 =
    // 16383 - 1023 with 53 ones is DBL_MIN less half a subnormal step, a tie whose even neighbour
    // is DBL_MIN.
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        std::string extended;
        double expected;
    };
    // At exponent 16383 + 1023, the largest a double has, a significand just below the tie narrows
    // to DBL_MAX, while the tie itself rounds past it to infinity. The unnormal case has exponent
    // 2^1 with the integer bit clear and 1 << 62, that is 0.5 × 2 = 1.0, so the significand is
    // taken as stored.
    const std::vector<Case> cases = {
        {"half ulp above 1, tie to even", Extended(false, 16383, 0x8000000000000400ULL), one},
        {"just above half ulp", Extended(false, 16383, 0x8000000000000401ULL), oneUlp},
        {"tie from odd rounds up", Extended(false, 16383, 0x8000000000000C00ULL), std::nextafter(oneUlp, 2.0)},
        {"carry into the exponent", Extended(false, 16383, 0xFFFFFFFFFFFFFC00ULL), 2.0},
        {"below the overflow tie", Extended(false, 16383 + 1023, 0xFFFFFFFFFFFFFBFFULL), DBL_MAX},
        {"overflow tie", Extended(false, 16383 + 1023, 0xFFFFFFFFFFFFFC00ULL), HUGE_VAL},
        {"2^1024", Extended(false, 16383 + 1024, 1ULL << 63), HUGE_VAL},
        {"largest extended", Extended(true, 0x7FFE, ~0ULL), -HUGE_VAL},
        {"subnormal rounds up to normal", Extended(false, 15360, ((1ULL << 53) - 1) << 11), DBL_MIN},
        {"half the smallest subnormal", Extended(false, 16383 - 1075, 1ULL << 63), 0.0},
        {"above half the smallest subnormal", Extended(false, 16383 - 1075, 0xC000000000000000ULL), tiny},
        {"just under half the smallest subnormal", Extended(true, 16383 - 1076, ~0ULL), -0.0},
        {"smallest extended", Extended(false, 1, 1ULL << 63), 0.0},
        {"extended denormal", Extended(false, 0, 1), 0.0},
        {"negative zero", Extended(true, 0, 0), -0.0},
        {"unnormal", Extended(false, 16384, 1ULL << 62), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(Narrowed(c.extended)), Bits(c.expected));
    }
}

TEST(TaggedStreamFloats, NaNsStayQuietNaNsWithTheirSign) {
    for (bool negative : {false, true}) {
        // Exponent 0x7FFF with a non-zero significand is a NaN. The three significands are a quiet
        // one, one with the quiet bit clear and a payload, and one with the integer bit clear.
        // Each must narrow to a NaN with bit 51, a double's quiet bit, set and the sign kept.
        for (std::uint64_t significand : {0xC000000000000000ULL, 0x8000000000000001ULL, 0x4000000000000000ULL}) {
            const double value = Narrowed(Extended(negative, 0x7FFF, significand));
            EXPECT_TRUE(std::isnan(value));
            EXPECT_EQ(std::signbit(value), negative);
            EXPECT_TRUE(Bits(value) & (1ULL << 51)) << std::hex << significand;
        }
    }
}

TEST(TaggedStreamRecords, MixedItemsReadBackInOrder) {
    // WriteRaw adds bytes with no tag. So "HDR" is followed directly by list begin 1, the count 0
    // as integer 2 0, list end 0, true 9, false 8 and the string tag 6.
    const std::string out = Written([](TTaggedWriter& w) {
        w.WriteRaw("HDR");
        w.WriteListBegin();
        w.WriteInteger(0);
        w.WriteListEnd();
        w.WriteBoolean(true);
        w.WriteBoolean(false);
        w.WriteString("name");
        w.WriteFloat(0.1);
    });
    EXPECT_EQ(out.substr(0, 10), "HDR" + Bytes({1, 2, 0, 0, 9, 8, 6}));
    // ReadRaw(3) must consume the untagged header before the first tag is read. FileVersion
    // reports the version the reader was built with, 3.
    TTaggedReader reader(out, 3);
    EXPECT_EQ(reader.ReadRaw(3), "HDR");
    reader.ReadListBegin();
    EXPECT_EQ(reader.ReadCount(), 0);
    reader.ReadListEnd();
    EXPECT_TRUE(reader.ReadBoolean());
    EXPECT_FALSE(reader.ReadBoolean());
    EXPECT_EQ(reader.ReadString(), "name");
    // 0.1 must come back exactly equal, as widening to extended and narrowing back returns every
    // double unchanged.
    EXPECT_EQ(reader.ReadFloat(), 0.1);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.FileVersion(), 3);
}

TEST(TaggedStreamRecords, CountMayUseEveryByteLeft) {
    // A count is an ordinary integer, here tag 2 with value 3, and it may equal the bytes left
    // after it. With one byte fewer, the "count beyond the data" error case fails.
    const std::string stream = Bytes({2, 3, 0, 0, 0});
    TTaggedReader reader(stream, 5);
    EXPECT_EQ(reader.ReadCount(), 3);
}

enum class Read { Integer, String, Binary, Float, Boolean, ListBegin, ListEnd, Count, Raw4 };

// Performs one read named by the enum, so the error table can list reads as data. The result is
// discarded because only the throw matters.
void Perform(TTaggedReader& reader, Read read) {
    switch (read) {
        case Read::Integer: reader.ReadInteger(); break;
        case Read::String: reader.ReadString(); break;
        case Read::Binary: reader.ReadBinary(); break;
        case Read::Float: reader.ReadFloat(); break;
        case Read::Boolean: reader.ReadBoolean(); break;
        case Read::ListBegin: reader.ReadListBegin(); break;
        case Read::ListEnd: reader.ReadListEnd(); break;
        case Read::Count: reader.ReadCount(); break;
        case Read::Raw4: reader.ReadRaw(4); break;
    }
}

TEST(TaggedStreamErrors, MalformedInputThrowsAndLeavesThePosition) {
    struct Case {
        const char* name;
        std::string stream;
        Read read;
    };
    // Tag 7 is not accepted where a string is due. Lengths fail when they need more bytes than
    // remain, for example 2 wide units need 4 bytes but only 3 follow. Binary reads refuse any
    // character that no Windows-1252 byte maps to, and counts fail when negative or larger than
    // the bytes left.
    const std::vector<Case> cases = {
        // End of data where a tag is due.
        {"integer at end", "", Read::Integer},
        {"string at end", "", Read::String},
        {"binary at end", "", Read::Binary},
        {"float at end", "", Read::Float},
        {"boolean at end", "", Read::Boolean},
        {"list begin at end", "", Read::ListBegin},
        {"list end at end", "", Read::ListEnd},
        {"count at end", "", Read::Count},
        {"raw past the end", "abc", Read::Raw4},
        // Wrong tags.
        {"integer from a string", Bytes({6, 0}), Read::Integer},
        {"integer from a float tag", Bytes({5}) + Extended(false, 16383, 1ULL << 63), Read::Integer},
        {"string from an integer", Bytes({2, 5}), Read::String},
        {"binary from a boolean", Bytes({9}), Read::Binary},
        {"float from an integer", Bytes({2, 1}), Read::Float},
        {"boolean from an integer", Bytes({2, 1}), Read::Boolean},
        {"boolean from a list end", Bytes({0}), Read::Boolean},
        {"list begin from list end", Bytes({0}), Read::ListBegin},
        {"list end from list begin", Bytes({1}), Read::ListEnd},
        {"count from a string", Bytes({6, 0}), Read::Count},
        {"unknown tag", Bytes({7}), Read::String},
        // Short payloads and impossible lengths.
        {"int8 cut", Bytes({2}), Read::Integer},
        {"int16 cut", Bytes({3, 1}), Read::Integer},
        {"int32 cut", Bytes({4, 1, 2, 3}), Read::Integer},
        {"float cut", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF}), Read::Float},
        {"short string cut", Bytes({6, 5, 'a', 'b'}), Read::String},
        {"short length missing", Bytes({6}), Read::String},
        {"long length cut", Bytes({12, 1, 0, 0}), Read::String},
        {"long string huge", Bytes({12, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), Read::String},
        {"utf-8 huge", Bytes({20, 0xFF, 0xFF, 0xFF, 0x7F}), Read::Binary},
        {"wide huge", Bytes({18, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}), Read::String},
        {"wide odd byte", Bytes({18, 2, 0, 0, 0, 'a', 0, 'b'}), Read::String},
        // Text that cannot be decoded.
        {"utf-8 bad continuation", Bytes({20, 2, 0, 0, 0, 0xC3, 0x28}), Read::String},
        {"utf-8 overlong", Bytes({20, 2, 0, 0, 0, 0xC0, 0x80}), Read::String},
        {"utf-8 surrogate", Bytes({20, 3, 0, 0, 0, 0xED, 0xA0, 0x80}), Read::String},
        {"utf-8 above U+10FFFF", Bytes({20, 4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80}), Read::String},
        {"utf-8 cut character", Bytes({20, 2, 0, 0, 0, 0xE2, 0x82}), Read::Binary},
        {"wide lone high surrogate", Bytes({18, 1, 0, 0, 0, 0x3D, 0xD8}), Read::String},
        {"wide surrogates reversed", Bytes({18, 2, 0, 0, 0, 0x00, 0xDE, 0x3D, 0xD8}), Read::String},
        {"binary character without a byte", Bytes({20, 2, 0, 0, 0, 0xC4, 0x80}), Read::Binary},
        {"binary U+0080", Bytes({20, 2, 0, 0, 0, 0xC2, 0x80}), Read::Binary},
        {"binary four-byte character", Bytes({20, 4, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80}), Read::Binary},
        {"binary wide without a byte", Bytes({18, 1, 0, 0, 0, 0x00, 0x01}), Read::Binary},
        // Counts.
        {"negative count", Bytes({2, 0xFF, 0}), Read::Count},
        {"count beyond the data", Bytes({2, 3, 0, 0}), Read::Count},
        {"huge count", Bytes({4, 0xFF, 0xFF, 0xFF, 0x7F, 0}), Read::Count},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prefix is consumed with ReadRaw, so each read starts at 1. After the throw the
        // position must still be 1, even where a tag or length was already read, so a failed read
        // goes back to where it began.
        const std::string stream = "P" + c.stream;  // a prefix makes offsets non-zero
        TTaggedReader reader(stream, 5);
        reader.ReadRaw(1);
        EXPECT_THROW(Perform(reader, c.read), ETaggedStreamError);
        EXPECT_EQ(reader.Position(), 1u);
    }
}

TEST(TaggedStreamErrors, MessagesNameWhatWasExpectedAndWhere) {
    // Integer 1 occupies offsets 0 and 1 and an empty string 2 and 3. Then comes a tag 12 string
    // claiming 9 bytes, with only 'a' after its length.
    const std::string stream = Bytes({2, 1, 6, 0, 12, 9, 0, 0, 0, 'a'});
    TTaggedReader reader(stream, 5);
    reader.ReadInteger();
    try {
        reader.ReadInteger();
        FAIL() << "no error";
    } catch (const ETaggedStreamError& error) {
        // The second integer read finds tag 6 at offset 2. The failed read leaves the position at
        // 2, so the following ReadString reads that empty string.
        EXPECT_STREQ(error.what(), "Tagged stream error at offset 2: expected an integer, found tag 6");
    }
    reader.ReadString();
    try {
        reader.ReadString();
        FAIL() << "no error";
    } catch (const ETaggedStreamError& error) {
        // The offset is 9, where the payload would start after the tag and the four-byte length (4
        // + 1 + 4), not the offset of the tag.
        EXPECT_STREQ(error.what(), "Tagged stream error at offset 9: a string needs 9 bytes, only 1 left");
    }
}

}  // namespace
}  // namespace dorirav
