#include "project/long_value.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "model/tagged_stream.h"
#include "project/ini_file.h"

namespace dorirav {
namespace {

constexpr std::size_t kChunkLength = 996;
constexpr std::string_view kChunkEnd = "#CR#";
constexpr std::string_view kLineFeedMark = "#EOLN#";

// "#" + marker + three decimal digits + marker + "#" for a character code.
std::string CodeMark(char marker, unsigned code) {
    char mark[8];
    std::snprintf(mark, sizeof mark, "#%c%.3u%c#", marker, code, marker);
    return mark;
}

// The code of the well-formed mark of `marker` at `i`: "#", the marker,
// three decimal digits naming a code up to 255, the marker and "#".
std::optional<unsigned> MarkCodeAt(std::string_view text, std::size_t i, char marker) {
    if (i + 7 > text.size() || text[i] != '#' || text[i + 1] != marker || text[i + 5] != marker || text[i + 6] != '#')
        return std::nullopt;
    unsigned code = 0;
    for (std::size_t d = i + 2; d < i + 5; ++d) {
        if (text[d] < '0' || text[d] > '9') return std::nullopt;
        code = code * 10 + static_cast<unsigned>(text[d] - '0');
    }
    if (code > 255) return std::nullopt;
    return code;
}

// Replaces every well-formed mark of `marker` by its character; codes above
// 127 name Windows-1252 characters. Anything else stays as it is.
std::string DecodeMarks(std::string_view text, char marker) {
    std::string decoded;
    decoded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::optional<unsigned> code = MarkCodeAt(text, i, marker);
        if (!code) {
            decoded += text[i++];
            continue;
        }
        const char byte = static_cast<char>(*code);
        if (*code < 128)
            decoded += byte;
        else
            decoded += Windows1252ToUtf8(std::string_view(&byte, 1));
        i += 7;
    }
    return decoded;
}

// Escapes the characters `escaped` selects as marks of `marker`, and also
// every '#' of the text that would otherwise be read as the start of such a
// mark, so that reading gives back exactly the text.
// Occurrences of `readFirst`, a mark that readers undo before these, are
// left alone: their '#'s are gone by the time these marks are read.
template <class Selects>
std::string EscapeAsMarks(std::string_view text, char marker, Selects escaped, std::string_view readFirst = {}) {
    std::string out;
    out.reserve(text.size());
    std::vector<bool> literalHash;
    literalHash.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!readFirst.empty() && text.substr(i).starts_with(readFirst)) {
            out += readFirst;
            literalHash.insert(literalHash.end(), readFirst.size(), false);
            i += readFirst.size() - 1;
            continue;
        }
        if (escaped(static_cast<unsigned char>(c))) {
            const std::string mark = CodeMark(marker, static_cast<unsigned char>(c));
            out += mark;
            literalHash.insert(literalHash.end(), mark.size(), false);
            continue;
        }
        out += c;
        literalHash.push_back(c == '#');
    }
    if (std::find(literalHash.begin(), literalHash.end(), true) == literalHash.end()) return out;
    // Built backwards: whether a '#' reads as a mark depends on the final
    // text after it, in which later '#'s may have become marks themselves.
    const std::string hashMark = CodeMark(marker, '#');
    std::string reversed;
    reversed.reserve(out.size() + out.size() / 4);
    for (std::size_t i = out.size(); i-- > 0;) {
        if (literalHash[i]) {
            std::string window = "#";
            for (std::size_t k = 0; k < 6 && k < reversed.size(); ++k) window += reversed[reversed.size() - 1 - k];
            if (MarkCodeAt(window, 0, marker)) {
                reversed.append(hashMark.rbegin(), hashMark.rend());
                continue;
            }
        }
        reversed += out[i];
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos; start = found + from.size())
        result.append(text.substr(start, found - start)).append(to);
    result.append(text.substr(start));
    return result;
}

// Base-26 letters of n, at least `width` of them.
std::string Letters(unsigned long n, std::size_t width) {
    std::string letters;
    do {
        letters.insert(letters.begin(), static_cast<char>('a' + n % 26));
        n /= 26;
    } while (n > 0);
    if (letters.size() < width) letters.insert(0, width - letters.size(), 'a');
    return letters;
}

// The position `count` characters after `start`: a character is a UTF-8
// sequence, which a chunk never cuts, or the file would stop being UTF-8.
std::size_t AfterCharacters(std::string_view text, std::size_t start, std::size_t count) {
    std::size_t end = start;
    for (std::size_t n = 0; n < count && end < text.size(); ++n) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return end;
}

}  // namespace

std::string ContinuationKey(std::string_view key, int chunk) {
    std::string name(key);
    if (chunk <= 0) return name;
    const auto n = static_cast<unsigned long>(chunk - 1);
    // Two letters up to chunk 675, three from chunk 676 on; beyond the
    // three-letter range the leading part simply takes more letters.
    if (chunk <= 675) return name + Letters(n, 2);
    return name + Letters(n / 676, 1) + Letters(n % 676, 2);
}

void WriteLongValue(IniFile& file, std::string_view section, std::string_view key, std::string_view value) {
    const std::string escaped = EscapeControlCharacters(value);
    const std::string_view text = escaped;
    std::size_t start = 0;
    int chunk = 0;
    do {
        // A chunk never leaves a blank at the start of the next one, where
        // INI readers would drop it: the blanks that follow stay with it.
        std::size_t end = AfterCharacters(text, start, kChunkLength);
        while (end < text.size() && text[end] == ' ') ++end;
        std::string part(text.substr(start, end - start));
        if (end < text.size()) part += kChunkEnd;
        file.WriteString(section, ContinuationKey(key, chunk++), part);
        start = end;
    } while (start < text.size());
}

std::string ReadLongValue(const IniFile& file, std::string_view section, std::string_view key) {
    return ReadLongValue(file.FindSection(section), key);
}

std::string ReadLongValue(const IniFile::Section& section, std::string_view key) {
    std::string joined;
    std::string part = section.ReadString(key, "");
    for (int chunk = 1; part.size() > kChunkEnd.size() && part.ends_with(kChunkEnd); ++chunk) {
        joined.append(part, 0, part.size() - kChunkEnd.size());
        part = section.ReadString(ContinuationKey(key, chunk), "");
    }
    joined += part;
    return UnescapeControlCharacters(joined);
}

std::string EscapeLineFeeds(std::string_view text) { return ReplaceAll(text, "\n", kLineFeedMark); }
std::string UnescapeLineFeeds(std::string_view text) { return ReplaceAll(text, kLineFeedMark, "\n"); }
namespace {
bool IsQuote(unsigned char c) { return c == '"'; }
}  // namespace

std::string EscapeQuotes(std::string_view text) { return EscapeAsMarks(text, 'y', IsQuote); }

std::string EscapeMultiLine(std::string_view text) {
    return EscapeAsMarks(EscapeLineFeeds(text), 'y', IsQuote, kLineFeedMark);
}

std::string UnescapeMultiLine(std::string_view text) { return UnescapeQuotes(UnescapeLineFeeds(text)); }
std::string UnescapeQuotes(std::string_view text) { return DecodeMarks(text, 'y'); }

std::string EscapeControlCharacters(std::string_view text) {
    return EscapeAsMarks(text, 'x', [](unsigned char c) { return c < 32; });
}

std::string UnescapeControlCharacters(std::string_view text) { return DecodeMarks(text, 'x'); }

}  // namespace dorirav
