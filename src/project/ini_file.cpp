#include "project/ini_file.h"

#include <charconv>
#include <new>
#include <optional>
#include <system_error>

// Header-only use: the implementation is compiled here, on plain bytes.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace dorirav {

namespace {

// The parser's order of names, ignoring ASCII case, and the same order in
// every case; it only passes over the bytes two names share at their start
// without folding their case first, as generated section names share long
// beginnings ("Data Instances in Bucket (1) - Bucket 1...").
template <class Char>
struct NoCaseOrder {
    static Char Lower(Char c) { return (c < 'A' || c > 'Z') ? c : static_cast<Char>(c - 'A' + 'a'); }
    bool operator()(const Char* left, const Char* right) const {
        while (*left != 0 && *left == *right) {
            ++left;
            ++right;
        }
        for (; *left != 0 && *right != 0; ++left, ++right) {
            const long difference = static_cast<long>(Lower(*left)) - static_cast<long>(Lower(*right));
            if (difference != 0) return difference < 0;
        }
        return *right != 0;
    }
};

using Ini = CSimpleIniTempl<char, NoCaseOrder<char>, SI_ConvertA<char>>;

}  // namespace

// Case-insensitive names, bytes passed through unchanged, one value per key,
// no multi-line values, no quote stripping, "key=value" without padding.
struct IniFile::Store {
    Store() { ini.SetSpaces(false); }
    Ini ini{/*a_bIsUtf8=*/true, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false};
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool HasAnyOf(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

constexpr std::string_view kLineBreaks("\r\n\0", 3);

std::string CheckedSection(std::string_view section) {
    std::string name = Trimmed(section);
    if (HasAnyOf(name, kLineBreaks) || HasAnyOf(name, "]"))
        throw EIniWriteError("The INI section name \"" + name + "\" holds a line break, a NUL or ']'.");
    return name;
}

std::string CheckedKey(std::string_view key) {
    std::string name = Trimmed(key);
    if (name.empty()) throw EIniWriteError("An INI key name cannot be empty.");
    // A leading '[' would read as a section header, ';' or '#' as a comment.
    if (HasAnyOf(name, kLineBreaks) || HasAnyOf(name, "=") || HasAnyOf(name.substr(0, 1), "[;#"))
        throw EIniWriteError("The INI key name \"" + name +
                             "\" holds a line break, a NUL or '=', or starts with '[', ';' or '#'.");
    return name;
}

std::string CheckedValue(std::string_view value) {
    std::string text = Trimmed(value);
    if (HasAnyOf(text, kLineBreaks))
        throw EIniWriteError("The INI value \"" + text + "\" holds a line break or a NUL.");
    return text;
}

// The whole text must be one number; a leading '+' is allowed.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// A line that opens a section header and never closes it.
bool IsUnclosedHeader(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '[' &&
           line.find(']', start) == std::string_view::npos;
}

// The text as the parser can take it safely: every line end a single LF,
// a NUL byte read as a line end (the parser would stop there), and no
// unclosed section header (the parser would run the following lines into
// that section's name).
std::string ParsableText(std::string_view text) {
    std::string parsable;
    parsable.reserve(text.size() + 1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(kLineBreaks, start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!IsUnclosedHeader(line)) parsable.append(line).push_back('\n');
        if (end == std::string_view::npos) return parsable;
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
}

void ThrowOnFailure(SI_Error status) {
    if (status == SI_NOMEM) throw std::bad_alloc();
}

}  // namespace

IniFile::IniFile() : store_(std::make_unique<Store>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

void IniFile::Load(std::string_view text) {
    std::string parsed = ParsableText(text);
    auto store = std::make_unique<Store>();
    ThrowOnFailure(store->ini.LoadData(parsed.data(), parsed.size()));
    store_ = std::move(store);
    loadedText_.assign(text);
    changed_ = false;
}

std::string IniFile::Save() const {
    if (!changed_) return loadedText_;
    std::string withLineFeeds;
    ThrowOnFailure(store_->ini.Save(withLineFeeds));
    // Names and values hold no line breaks, so every LF ends a line.
    std::string text;
    text.reserve(withLineFeeds.size() + withLineFeeds.size() / 8);
    for (const char c : withLineFeeds) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    return FindSection(section).ReadString(key, defaultValue);
}

IniFile::Section IniFile::FindSection(std::string_view section) const {
    return Section(store_->ini.GetSection(Trimmed(section).c_str()));
}

std::string IniFile::Section::ReadString(std::string_view key, std::string_view defaultValue) const {
    if (keys_ == nullptr) return std::string(defaultValue);
    const auto& keys = *static_cast<const Ini::TKeyVal*>(keys_);
    const std::string name = Trimmed(key);
    const auto found = keys.find(Ini::Entry(name.c_str()));
    return found != keys.end() ? std::string(found->second) : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const char* value = store_->ini.GetValue(Trimmed(section).c_str(), Trimmed(key).c_str(), nullptr);
    return value ? ParseNumber<int>(value).value_or(defaultValue) : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const char* value = store_->ini.GetValue(Trimmed(section).c_str(), Trimmed(key).c_str(), nullptr);
    if (!value) return defaultValue;
    const std::optional<int> number = ParseNumber<int>(value);
    return number ? *number != 0 : defaultValue;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const {
    const char* value = store_->ini.GetValue(Trimmed(section).c_str(), Trimmed(key).c_str(), nullptr);
    return value ? ParseNumber<double>(value).value_or(defaultValue) : defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = CheckedSection(section);
    const std::string keyName = CheckedKey(key);
    const std::string text = CheckedValue(value);
    const char* current = store_->ini.GetValue(sectionName.c_str(), keyName.c_str(), nullptr);
    if (current && text == current) return;
    ThrowOnFailure(store_->ini.SetValue(sectionName.c_str(), keyName.c_str(), text.c_str()));
    changed_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 32 characters hold any double
    WriteString(section, key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

bool IniFile::SectionExists(std::string_view section) const {
    return store_->ini.GetSectionSize(Trimmed(section).c_str()) >= 0;
}

bool IniFile::KeyExists(std::string_view section, std::string_view key) const {
    return store_->ini.GetValue(Trimmed(section).c_str(), Trimmed(key).c_str(), nullptr) != nullptr;
}

namespace {

std::vector<std::string> NamesInFileOrder(Ini::TNamesDepend entries) {
    entries.sort(Ini::Entry::LoadOrder());
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries) names.emplace_back(entry.pItem);
    return names;
}

}  // namespace

std::vector<std::string> IniFile::Sections() const {
    Ini::TNamesDepend sections;
    store_->ini.GetAllSections(sections);
    return NamesInFileOrder(std::move(sections));
}

std::vector<std::string> IniFile::Keys(std::string_view section) const { return FindSection(section).Keys(); }

std::vector<std::string> IniFile::Section::Keys() const {
    if (keys_ == nullptr) return {};
    Ini::TNamesDepend names;
    // Each name once, as the parser lists a section's keys.
    const char* last = nullptr;
    for (const auto& [entry, value] : *static_cast<const Ini::TKeyVal*>(keys_)) {
        if (last != nullptr && !NoCaseOrder<char>()(last, entry.pItem)) continue;
        names.push_back(entry);
        last = entry.pItem;
    }
    return NamesInFileOrder(std::move(names));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    if (store_->ini.Delete(Trimmed(section).c_str(), Trimmed(key).c_str(), /*a_bRemoveEmpty=*/false))
        changed_ = true;
}

void IniFile::EraseSection(std::string_view section) {
    if (store_->ini.Delete(Trimmed(section).c_str(), nullptr)) changed_ = true;
}

}  // namespace dorirav
