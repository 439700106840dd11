#pragma once
// Text helpers of the tagged encoding: Windows-1252 bytes to and from Unicode,
// UTF-8 checking and encoding. Everything runs over lookup tables in one linear
// pass; callers append to strings they have sized already.

#include <cstddef>
#include <string>
#include <string_view>

namespace dorirav::windows1252 {

// True when every byte is below 128 (the text is the same in Windows-1252 and
// UTF-8).
bool IsAscii(std::string_view bytes);

// Appends the UTF-8 form of Windows-1252 `bytes` to `out`. The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of the same number, so every byte has a character.
void AppendAsUtf8(std::string_view bytes, std::string& out);
// The number of bytes AppendAsUtf8 adds.
std::size_t Utf8Size(std::string_view bytes);

// The Windows-1252 byte of a character, or -1 when it has none.
int ByteOf(char32_t character);

// True when `text` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 form of a character (at most U+10FFFF, not a surrogate).
void AppendUtf8(char32_t character, std::string& out);

}  // namespace dorirav::windows1252
