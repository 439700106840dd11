/*
 * Filters text in one pass into a letter-led string of ASCII letters, digits and underscores.
 */
#include "ui/structure/make_identifier.h"

namespace dorirav {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string MakeIdentifier(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (result.empty()) {
            // Example: "3 phase-flow" drops "3 " and turns "-" into "_", giving "phase_flow".
            if (IsAsciiLetter(c)) result += c;
        } else {
            result += IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' ? c : '_';
        }
    }
    return result;
}

bool IsIdentifier(std::string_view text) { return !text.empty() && MakeIdentifier(text) == text; }

}  // namespace dorirav
