#pragma once
// The byte stream of the desktop file: little-endian 32-bit integers, single
// bytes and length-prefixed strings, written and read back to back. Reading
// past the end throws EDesktopFormat, so a truncated record never yields
// invented values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorirav {

inline constexpr std::int32_t kDesktopVersion = 14;

class EDesktopFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A rectangle as the desktop file stores it.
struct DesktopRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const DesktopRect&) const = default;
};

// Where a view's own toolbar sits: its docking bar (Qt::ToolBarArea bits,
// 0 for none), its place along that bar, and whether it shows.
struct DesktopToolbarState {
    std::int32_t area = 0;
    std::int32_t position = 0;
    bool visible = true;
    bool operator==(const DesktopToolbarState&) const = default;
};

class DesktopWriter {
public:
    void WriteInt32(std::int32_t value);
    void WriteByte(std::uint8_t value);
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteRect(const DesktopRect& rect);
    // The eight bytes of an IEEE double, little-endian.
    void WriteDouble(double value);
    void WriteToolbarState(const DesktopToolbarState& state);
    // Length, the characters, then one zero byte.
    void WriteString(std::string_view text);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class DesktopReader {
public:
    explicit DesktopReader(std::string bytes) : bytes_(std::move(bytes)) {}

    // No value when fewer than four bytes are left (the end of the records).
    std::optional<std::int32_t> TryReadInt32();
    std::int32_t ReadInt32();
    std::uint8_t ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    DesktopRect ReadRect();
    double ReadDouble();
    DesktopToolbarState ReadToolbarState();
    // A length that does not fit in what is left is a format error, so a
    // damaged length never causes a large allocation.
    std::string ReadString();
    void Skip(std::size_t count);

    std::size_t Remaining() const { return bytes_.size() - position_; }

private:
    void Require(std::size_t count) const;

    std::string bytes_;
    std::size_t position_ = 0;
};

}  // namespace dorirav
