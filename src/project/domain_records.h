#pragma once
// The record layer of domain and class files: section names, the fields of
// a record value and the file's text encoding. Shared by the export and the
// import so that both spell everything the same way.
//
// A record value is fields separated by single spaces: integers in decimal,
// texts between double quotes. Texts escape their double quotes; multi-line
// texts (descriptions, formulas, comments) also their line feeds.
//
// Encoding: files are written in UTF-8. Files that are not valid UTF-8 are
// read as Windows-1252, the encoding of older files. Binary texts (class
// icons) carry each byte as the Windows-1252 character of that byte, so
// they come back byte for byte whichever encoding the file has.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorirav {

// A record that cannot be read; the import adds the section and line.
class EDomainRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace domainsection {
inline constexpr std::string_view Information = "Information";
inline constexpr std::string_view Classes = "Classes";
inline constexpr std::string_view ComponentObjects = "Component Objects";
inline constexpr std::string_view DataLinks = "Data Links";
inline constexpr std::string_view SaveValues = "Save Values";
inline constexpr std::string_view RunLibraries = "Run Libraries";
inline constexpr std::string_view RunCode = "RunCode";
inline constexpr std::string_view LastRunCodeKey = "Last run code";

// "<kind> in <class name> (<class id>)"
std::string OfClass(std::string_view kind, std::string_view className, std::int32_t classID);
// "Symbols in <class name> (<class id>) - <model name> (<model position>)"
std::string SymbolsOf(std::string_view className, std::int32_t classID, std::string_view modelName,
                      int modelPosition);
// "<kind> in <class name> (<class id>) - <object name> (<object id>)"
std::string OfObject(std::string_view kind, std::string_view className, std::int32_t classID,
                     std::string_view objectName, std::int32_t objectID);
}  // namespace domainsection

// Builds one record value field by field.
class RecordBuilder {
public:
    RecordBuilder& Integer(long long value);
    // Names, run dates and times; a double quote in one is escaped.
    RecordBuilder& Name(std::string_view text);
    // Single-line texts: value texts, icons.
    RecordBuilder& Text(std::string_view text);
    RecordBuilder& MultiLine(std::string_view text);
    // A bare word (the data-to-save kind).
    RecordBuilder& Word(std::string_view word);
    const std::string& Value() const { return value_; }

private:
    void Separate();
    std::string value_;
};

// Reads the fields of one record value from left to right. Every reader
// throws EDomainRecordError for a field that is missing or malformed.
class RecordParser {
public:
    explicit RecordParser(std::string_view record) : record_(record) {}

    std::int32_t Integer();
    std::string Name();
    std::string Text();
    std::string MultiLine();
    // An integer when one follows, else none (nothing is consumed then).
    std::optional<std::int32_t> OptionalInteger();
    bool Contains(std::string_view word) const { return record_.find(word) != std::string_view::npos; }

private:
    std::string_view QuotedField();
    std::string_view record_;
    std::size_t position_ = 0;
};

// The bytes of a binary text as file text, and back. Back fails (none) for
// a character that is no Windows-1252 byte.
std::string BinaryToText(std::string_view bytes);
std::optional<std::string> TextToBinary(std::string_view text);

// A file's bytes as UTF-8 text: a byte order mark is dropped and text that
// is not UTF-8 is taken as Windows-1252. The text is `bytes` themselves when
// they are UTF-8, else their conversion, kept in `converted`.
std::string_view DecodeDomainText(std::string_view bytes, std::string& converted);
// The file's bytes; none when the file cannot be read.
std::optional<std::string> ReadDomainFile(const std::string& fileName);

}  // namespace dorirav
