#pragma once
// The tagged value encoding of project files and model libraries: every item
// is a tag byte and a payload, multi-byte numbers little-endian.
//
// Text is UTF-8 in memory. On file, 8-bit strings are Windows-1252: a string
// of plain ASCII is written with tag 6 (up to 255 bytes) or tag 12, anything
// else as tag 20 (UTF-8). Binary strings (element storage, compiled code,
// bitmaps) map each byte through Windows-1252 the same way, so every byte
// comes back unchanged.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorirav {

namespace tag {
inline constexpr std::uint8_t ListEnd = 0;
inline constexpr std::uint8_t ListBegin = 1;
inline constexpr std::uint8_t Int8 = 2;
inline constexpr std::uint8_t Int16 = 3;
inline constexpr std::uint8_t Int32 = 4;
inline constexpr std::uint8_t Extended = 5;
inline constexpr std::uint8_t String = 6;
inline constexpr std::uint8_t False = 8;
inline constexpr std::uint8_t True = 9;
inline constexpr std::uint8_t LongString = 12;
inline constexpr std::uint8_t WideString = 18;
inline constexpr std::uint8_t Utf8String = 20;
}  // namespace tag

// A malformed stream: wrong tag, data cut short, impossible length.
class ETaggedStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTaggedWriter {
public:
    // Appends to `out`.
    explicit TTaggedWriter(std::string& out) : out_(out) {}

    void WriteInteger(std::int32_t value);
    // Text that is not valid UTF-8 is taken as Windows-1252 bytes, so that
    // what is written always reads back. Throws ETaggedStreamError for a
    // string of 4 GB or more.
    void WriteString(std::string_view utf8);
    void WriteBinary(std::string_view bytes);
    void WriteFloat(double value);
    void WriteBoolean(bool value);
    void WriteListBegin();
    void WriteListEnd();
    // Raw bytes without a tag (file headers).
    void WriteRaw(std::string_view bytes);

private:
    std::string& out_;
};

class TTaggedReader {
public:
    // Reads from `data`, which must outlive the reader. `fileVersion` is the
    // version word of the file being read (0 to 5); records consult it.
    TTaggedReader(std::string_view data, int fileVersion) : data_(data), fileVersion_(fileVersion) {}

    // Each throws ETaggedStreamError on malformed input and then leaves the
    // position where it was.
    std::int32_t ReadInteger();
    std::string ReadString();
    std::string ReadBinary();
    double ReadFloat();
    bool ReadBoolean();
    void ReadListBegin();
    void ReadListEnd();
    // A list count: an integer that must be non-negative and no larger than
    // the bytes left (every entry takes at least one byte).
    std::int32_t ReadCount();
    std::string_view ReadRaw(std::size_t count);

    int FileVersion() const { return fileVersion_; }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return data_.size() - position_; }
    bool AtEnd() const { return position_ >= data_.size(); }

private:
    std::string_view data_;
    std::size_t position_ = 0;
    int fileVersion_;
};

// Conversions used by the encoding, exposed for tests and other readers.
std::string Windows1252ToUtf8(std::string_view bytes);
// Replaces `bytes` with the conversion. Returns false (and leaves `bytes`
// empty) when a character has no Windows-1252 byte or the UTF-8 is malformed.
bool Utf8ToWindows1252(std::string_view utf8, std::string& bytes);
// 80-bit extended precision, little-endian, 10 bytes. Widening is exact;
// narrowing rounds to nearest even, overflows to infinity and underflows to
// subnormals or zero. NaNs stay NaNs (quiet, sign kept).
void DoubleToExtended(double value, std::uint8_t out[10]);
double ExtendedToDouble(const std::uint8_t in[10]);

}  // namespace dorirav
