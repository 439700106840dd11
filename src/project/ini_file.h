#pragma once
// INI text held in memory: "[Section]" header lines, each followed by
// "key=value" lines. The project settings file and the domain and class
// files are kept in this form.
//
// Section and key names compare without regard to ASCII case; the spelling
// first seen is kept. Sections and keys keep the order in which they were
// read and then added. Values are returned as stored, with no quote or
// escape handling. Text is UTF-8 throughout.
//
// Reading accepts CR LF, LF and lone CR line ends; lines starting with ';'
// or '#' are comments; any other line that is neither a section header nor
// a key=value pair is skipped. Blanks around names and values are not part
// of them. A key repeated within a section keeps its last value. A comment
// stays with the section or key it precedes and is written back with it.
//
// Sections and keys are found by hashing, so that reading a file of a
// hundred thousand sections costs time in proportion to its size. Look-ups
// remember where they found something and file keys in the indexes as they
// need them, so an IniFile is never read from two threads at once.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dorirav {

// A section, key or value that the INI text cannot carry: a line break or a
// NUL anywhere, a ']' in a section name, an empty key, a key holding '=' or
// starting with '[', ';' or '#'.
class EIniWriteError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class IniFile {
    // Every section, key and value, with the indexes that find them.
    struct Store;

public:
    IniFile();
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    // Replaces the whole content by what `text` holds. Never fails: what
    // cannot be understood is skipped.
    void Load(std::string_view text);
    // As above, keeping the text without a copy.
    void Load(std::string&& text);
    // As above, reading `text` where it lies: it must stay as it is for as
    // long as this content is used.
    void LoadView(std::string_view text);
    // The content as text with CR LF line ends. Until the content changes
    // this is exactly the text last loaded, byte for byte.
    std::string Save() const;

    // Numbers are decimal, with '.' as the decimal separator. A value that
    // is absent or not a valid number of the asked kind (including one out
    // of range) reads as the default.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Any non-zero integer is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

    // Writing creates the section and the key as needed, at the end. Blanks
    // around the value are dropped because the text cannot carry them.
    // Throws EIniWriteError for a name or value the text cannot carry.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Written as 1 or 0.
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Written in the shortest form that reads back as the same number.
    void WriteFloat(std::string_view section, std::string_view key, double value);

    // A section found once, for reading many of its keys without finding
    // it again. Valid while the content does not change. Keys read in file
    // order are found by looking at the key after the one last read, and
    // sections found in file order by looking at the one after the section
    // last found.
    class Section {
    public:
        // As IniFile::ReadString.
        std::string ReadString(std::string_view key, std::string_view defaultValue) const;
        // In file order, spelled as first seen; none for an absent section.
        std::vector<std::string> Keys() const;

    private:
        friend class IniFile;
        Section(const Store* store, std::uint32_t position) : store_(store), position_(position) {}
        const Store* store_;
        // The section's place in the store; the store's "none" when absent.
        std::uint32_t position_;
        // The key last found, or UINT32_MAX.
        mutable std::uint32_t lastFound_ = UINT32_MAX;
    };
    Section FindSection(std::string_view section) const;

    bool SectionExists(std::string_view section) const;
    bool KeyExists(std::string_view section, std::string_view key) const;
    // In file order, spelled as first seen.
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    // Removing what does not exist does nothing. A section whose last key is
    // deleted stays, empty.
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

private:
    // Parses the text of `store` and makes it the content.
    void Adopt(std::unique_ptr<Store> store);

    std::unique_ptr<Store> store_;
    // The section FindSection last found, or UINT32_MAX.
    mutable std::uint32_t lastSectionFound_ = UINT32_MAX;
    bool changed_ = false;
};

}  // namespace dorirav
