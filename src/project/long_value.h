#pragma once
// Long values of the domain and class files. A record value may run to
// megabytes (a matrix in value text form), longer than the lines the INI
// readers of other programs take, so it is cut into chunks of about a
// thousand characters: chunk 0 under the record's key, the following ones
// under the key with a letter suffix ("1aa", "1ab", ... "1azz"...), every
// chunk but the last ending in "#CR#".
//
// Three text escapes keep a value on one line and its quoted fields intact:
//   line feeds in multi-line texts     -> "#EOLN#"
//   double quotes in quoted texts      -> "#y034y#"
//   any character with code 0 to 31    -> "#xNNNx#" (whole value)
// They are applied in that order and undone in the reverse order. A '#' of
// the text that would be read as the start of a mark is written as a mark
// itself, so every text but one holding "#EOLN#" reads back unchanged.

#include <string>
#include <string_view>

#include "project/ini_file.h"

namespace dorirav {

// The key of chunk `chunk` (0 is the key itself).
std::string ContinuationKey(std::string_view key, int chunk);

// Escapes control characters and writes the value in chunks. Blanks at the
// end of the value are lost, as INI text cannot carry them.
void WriteLongValue(IniFile& file, std::string_view section, std::string_view key, std::string_view value);
// Joins the chunks and undoes the control-character escape. A key that is
// absent reads as an empty text.
std::string ReadLongValue(const IniFile& file, std::string_view section, std::string_view key);
// The same from a section already found.
std::string ReadLongValue(const IniFile::Section& section, std::string_view key);

std::string EscapeLineFeeds(std::string_view text);
std::string UnescapeLineFeeds(std::string_view text);
std::string EscapeQuotes(std::string_view text);
std::string UnescapeQuotes(std::string_view text);
// Both escapes of multi-line texts (descriptions, formulas, comments) and
// their undoing, line feeds first.
std::string EscapeMultiLine(std::string_view text);
std::string UnescapeMultiLine(std::string_view text);
std::string EscapeControlCharacters(std::string_view text);
std::string UnescapeControlCharacters(std::string_view text);

}  // namespace dorirav
