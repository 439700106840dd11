#pragma once
// Locale-independent number texts: the results of printf's "%.*f" and
// "%.*g" as in the C locale, whatever locale the program runs in.

#include <charconv>
#include <string>
#include <system_error>

namespace dorirav {

inline std::string FormatFloat(double v, std::chars_format format, int precision) {
    char buffer[400];  // a fixed-notation double needs at most 309 digits before the point
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, format, precision);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

// printf "%.<decimals>f".
inline std::string FormatFixed(double v, int decimals) { return FormatFloat(v, std::chars_format::fixed, decimals); }

// printf "%.<digits>g".
inline std::string FormatGeneral(double v, int digits) { return FormatFloat(v, std::chars_format::general, digits); }

}  // namespace dorirav
