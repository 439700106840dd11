/*
 * Spells the pieces of domain and class files: section header names made from a kind, names and
 * ids, record values written and read field by field, and file bytes turned into UTF-8 text.
 * RecordBuilder appends fields to one string, and RecordParser walks a view of such a string with
 * one cursor, each reader starting where the last stopped. Bytes from ReadDomainFile go to
 * DecodeDomainText, whose result may point into them.
 */
#include "project/domain_records.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "model/tagged_stream.h"
#include "model/windows1252.h"
#include "project/long_value.h"

namespace dorirav {
namespace {

// A name as part of a section header: line breaks and ']' would end the
// header, so they are written as character marks.
std::string SectionPart(std::string_view name) {
    // Control characters are escaped first, so the mark written for ']' below is not escaped
    // again.
    std::string part;
    for (const char c : EscapeControlCharacters(name)) {
        if (c == ']')
            part += "#x093x#";
        else
            part += c;
    }
    return part;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

namespace domainsection {

std::string OfClass(std::string_view kind, std::string_view className, std::int32_t classID) {
    return std::string(kind) + " in " + SectionPart(className) + " (" + std::to_string(classID) + ")";
}

std::string SymbolsOf(std::string_view className, std::int32_t classID, std::string_view modelName,
                      int modelPosition) {
    return OfClass("Symbols", className, classID) + " - " + SectionPart(modelName) + " (" +
           std::to_string(modelPosition) + ")";
}

std::string OfObject(std::string_view kind, std::string_view className, std::int32_t classID,
                     std::string_view objectName, std::int32_t objectID) {
    return OfClass(kind, className, classID) + " - " + SectionPart(objectName) + " (" + std::to_string(objectID) +
           ")";
}

}  // namespace domainsection

void RecordBuilder::Separate() {
    // A space goes only between fields, never before the first, so the parser's split at spaces
    // finds each integer whole.
    if (!value_.empty()) value_ += ' ';
}

RecordBuilder& RecordBuilder::Integer(long long value) {
    Separate();
    value_ += std::to_string(value);
    return *this;
}

RecordBuilder& RecordBuilder::Name(std::string_view text) { return Text(text); }

RecordBuilder& RecordBuilder::Text(std::string_view text) {
    Separate();
    value_ += Quoted(EscapeQuotes(text));
    return *this;
}

RecordBuilder& RecordBuilder::MultiLine(std::string_view text) {
    Separate();
    value_ += Quoted(EscapeMultiLine(text));
    return *this;
}

RecordBuilder& RecordBuilder::Word(std::string_view word) {
    Separate();
    value_ += word;
    return *this;
}

std::int32_t RecordParser::Integer() {
    while (position_ < record_.size() && record_[position_] == ' ') ++position_;
    std::size_t end = record_.find(' ', position_);
    if (end == std::string_view::npos) end = record_.size();
    const std::string_view token = record_.substr(position_, end - position_);
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Rejects an empty token, a value beyond 32 bits and trailing characters, so "12abc" throws
    // instead of reading 12.
    if (token.empty() || error != std::errc() || stop != token.data() + token.size())
        throw EDomainRecordError("'" + std::string(token) + "' is not a valid integer value");
    position_ = end;
    return value;
}

std::optional<std::int32_t> RecordParser::OptionalInteger() {
    // Integer may pass leading spaces before it throws, so the cursor is put back and nothing is
    // consumed.
    const std::size_t start = position_;
    try {
        return Integer();
    } catch (const EDomainRecordError&) {
        position_ = start;
        return std::nullopt;
    }
}

std::string_view RecordParser::QuotedField() {
    const std::size_t open = record_.find('"', position_);
    if (open == std::string_view::npos) throw EDomainRecordError("A quoted text is missing");
    // The field ends at the very next double quote, so its escaped text must hold none.
    const std::size_t close = record_.find('"', open + 1);
    if (close == std::string_view::npos) throw EDomainRecordError("A quoted text has no closing quote");
    position_ = close + 1;
    return record_.substr(open + 1, close - open - 1);
}

std::string RecordParser::Name() { return UnescapeQuotes(QuotedField()); }
std::string RecordParser::Text() { return UnescapeQuotes(QuotedField()); }
std::string RecordParser::MultiLine() { return UnescapeMultiLine(QuotedField()); }

std::string BinaryToText(std::string_view bytes) { return Windows1252ToUtf8(bytes); }

std::optional<std::string> TextToBinary(std::string_view text) {
    std::string bytes;
    if (!Utf8ToWindows1252(text, bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadDomainFile(const std::string& fileName) {
    // Binary mode keeps every byte, line ends included, since the encoding is decided later from
    // the bytes.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string_view DecodeDomainText(std::string_view bytes, std::string& converted) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The mark is dropped before the check, so it never reaches the text.
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    // Valid UTF-8 comes back as a view of `bytes` with no copy; otherwise the view points into
    // `converted`, which must outlive it.
    if (windows1252::IsValidUtf8(bytes)) return bytes;
    converted = Windows1252ToUtf8(bytes);
    return converted;
}

}  // namespace dorirav
