// The INI file against a general INI library set up the way the project
// used it before it read INI text itself: one value per key, no multi-line
// values, no quote handling, "key=value" without padding and names that
// ignore ASCII case, given the text with every line end a LF, a NUL read as
// a line end and section headers without their ']' left out. Both must read
// the same entries and, after the same changes, write the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "project/ini_file.h"

#include "ini_contents.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace dorirav {
namespace {

using Entry = testing::IniEntry;

struct NoCaseLess {
    static char Lower(char c) { return (c < 'A' || c > 'Z') ? c : static_cast<char>(c - 'A' + 'a'); }
    bool operator()(const char* left, const char* right) const {
        for (; *left != 0 && Lower(*left) == Lower(*right); ++left, ++right) {
        }
        return Lower(*left) < Lower(*right);
    }
};

using Library = CSimpleIniTempl<char, NoCaseLess, SI_ConvertA<char>>;

bool IsUnclosedHeader(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '[' && line.find(']', start) == std::string_view::npos;
}

std::string Prepared(std::string_view text) {
    std::string prepared;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3), start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!IsUnclosedHeader(line)) prepared.append(line).push_back('\n');
        if (end == std::string_view::npos) return prepared;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

class Reference {
public:
    explicit Reference(std::string_view text) {
        library_.SetSpaces(false);
        const std::string prepared = Prepared(text);
        library_.LoadData(prepared.data(), prepared.size());
    }

    std::vector<Entry> Contents() const {
        std::vector<Entry> entries;
        Library::TNamesDepend sections;
        library_.GetAllSections(sections);
        sections.sort(Library::Entry::LoadOrder());
        for (const auto& section : sections) {
            Library::TNamesDepend keys;
            library_.GetAllKeys(section.pItem, keys);
            keys.sort(Library::Entry::LoadOrder());
            for (const auto& key : keys)
                entries.emplace_back(section.pItem, key.pItem, library_.GetValue(section.pItem, key.pItem, ""));
        }
        return entries;
    }

    void Write(const char* section, const char* key, const char* value) { library_.SetValue(section, key, value); }
    void DeleteKey(const char* section, const char* key) { library_.Delete(section, key, false); }
    void EraseSection(const char* section) { library_.Delete(section, nullptr); }

    std::string Save() const {
        std::string lineFeeds;
        library_.Save(lineFeeds);
        std::string text;
        for (const char c : lineFeeds) {
            if (c == '\n') text += '\r';
            text += c;
        }
        return text;
    }

private:
    Library library_{/*a_bIsUtf8=*/true, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false};
};

using testing::Contents;

// Loads `text` into both, compares what they read, makes the same changes
// to both (a new section and key, a changed value, a deleted key and an
// erased section, each named as the first entries read) and compares what
// they write.
void ExpectSameAsLibrary(const std::string& text) {
    SCOPED_TRACE(::testing::PrintToString(text));
    IniFile ini;
    ini.Load(text);
    Reference reference(text);
    const std::vector<Entry> read = reference.Contents();
    ASSERT_EQ(Contents(ini), read);

    ini.WriteString("Added", "k", "v");
    reference.Write("Added", "k", "v");
    if (!read.empty()) {
        const auto& [section, key, value] = read.front();
        ini.WriteString(section, key, "changed");
        reference.Write(section.c_str(), key.c_str(), "changed");
        const auto& [lastSection, lastKey, lastValue] = read.back();
        ini.DeleteKey(lastSection, lastKey);
        reference.DeleteKey(lastSection.c_str(), lastKey.c_str());
        ini.WriteString(lastSection, "after", "1");
        reference.Write(lastSection.c_str(), "after", "1");
    }
    ASSERT_EQ(ini.Save(), reference.Save());
    if (read.size() > 1) {
        const std::string& second = std::get<0>(read[1]);
        ini.EraseSection(second);
        reference.EraseSection(second.c_str());
        ini.WriteString(second, "again", "2");
        reference.Write(second.c_str(), "again", "2");
        ASSERT_EQ(ini.Save(), reference.Save());
    }
}

TEST(IniFileAgainstLibrary, ReadsAndWritesTrickyTextsAlike) {
    using namespace std::string_view_literals;
    const std::string_view texts[] = {
        // Comments: at the top, before sections and keys, in blocks with
        // blank and indented lines, parted from their entry by odd lines,
        // before entries met again, and at the end.
        "; top\n# second\n\n[S]\nk=1\n",
        "; top\n  ; indented ends the top comment\n[S]\nk=1\n",
        "\n; not at the very top\n[S]\nk=1\n",
        "[S]\n; before k\n\n   # after a blank\n\n\nk=1\n; before [T]\n[T]\nj=2\n; trailing\n",
        "[S]\n; comment\nno equals sign\n=no key\nk=1\n",
        "[S]\n; first\nodd line\n; second\nk=1\n",
        "[S]\nk=1\n; dropped with the repeat\nK=2\n; also dropped\n[s]\nj=3\n",
        "; top\n[unclosed\n; still top\n[S]\n; a\n[open\n; b\nk=1\n",
        "; a comment before a key without a section\nk=1\n[S]\nj=2\n",
        "key=before\n; on the empty header\n[]\nk2=v\n[S]\nx=1\n[ ]\nk3=w\n",
        // Line ends, NUL and blanks.
        "[S]\r\nk=1\r\n\r\n[T]\rj=2\rl=3\n",
        "[S]\0k=1\nj=a\0b\n"sv,
        "  [  Padded Name  ]  trailing text\n\t key \t=\t value with  inner  spaces \t\n",
        // Duplicates in other cases, and values that look like something else.
        "[Zeta]\nB=2\nA=1\n[alpha]\nKey=v\n[ZETA]\nb=20\nc=3\n[Alpha]\nKEY=w\n",
        "[S]\nk==v\ne=\n q = a = b ; c # d \nquoted=\"  x  \"\nlong=<<<END\nline\nEND\n",
        "[\xC3\x84]\nk=1\n[\xC3\xA4]\nk=2\n[S]\n\xC3\x84=x\n\xC3\xA4=y\n",
        "\xEF\xBB\xBF; top after the signature\n[S]\nk=1\n",
        "",
        "; only a comment",
        "[Empty]\n[Also empty]\n",
        // Sections with many keys, which are found by hashing.
        "[Many]\na=1\nb=2\nc=3\nd=4\ne=5\nf=6\ng=7\nh=8\ni=9\nA=10\nj=11\n[Other]\nx=1\n[MANY]\nB=12\nk=13\n",
        "[S]\nx=0\n[Seven]\na=1\nb=2\nc=3\nd=4\ne=5\nf=6\ng=7\n",
        // Numbered keys, which are not looked for while they rise: repeats,
        // other spellings of a number, numbers of ten digits.
        "[N]\n1=a\n2=b\n3=c\n4=d\n5=e\n6=f\n7=g\n8=h\n9=i\n10=j\n3=again\n01=lead\n0=zero\n10=last\n11=k\n",
        "[N]\n5=a\n3=b\n5=c\n[M]\n1=x\n[n]\n6=d\n4=e\n999999999=big\n1000000000=ten\n1000000000=twice\n"
        "999999999=again\n",
    };
    for (const std::string_view text : texts) ExpectSameAsLibrary(std::string(text));
}

// Random texts of the characters that matter to either reader.
TEST(IniFileAgainstLibrary, ReadsAndWritesRandomTextsAlike) {
    const std::string alphabet("[]=;# \t\r\n\0aAbB\xC3", 15);
    std::mt19937 random(20261214);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 80, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        ExpectSameAsLibrary(text);
        if (HasFailure()) return;
    }
}

// Each section's keys read through one Section, last first, as the library
// read them.
void ExpectSectionsReadBackwardsAlike(const std::string& text) {
    SCOPED_TRACE(::testing::PrintToString(text));
    IniFile ini;
    ini.Load(text);
    const std::vector<Entry> read = Reference(text).Contents();
    for (std::size_t end = read.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && std::get<0>(read[begin - 1]) == std::get<0>(read[end - 1])) --begin;
        const IniFile::Section section = ini.FindSection(std::get<0>(read[end - 1]));
        for (std::size_t at = end; at-- > begin;)
            EXPECT_EQ(section.ReadString(std::get<1>(read[at]), "<absent>"), std::get<2>(read[at]));
        end = begin;
    }
}

// Keys numbered mostly upwards, as records are, with numbers met again out
// of turn, other spellings of them, and sections met again.
TEST(IniFileAgainstLibrary, ReadsAndWritesNumberedKeysAlike) {
    const char* const headers[] = {"[A]\n", "[a]\n", "[B]\n"};
    std::mt19937 random(20261215);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        unsigned next = 0;
        for (int line = static_cast<int>(random() % 60); line > 0; --line) {
            switch (random() % 10) {
            case 0: text += headers[random() % 3]; break;
            case 1: text += std::to_string(random() % (next + 1)) + "=back\n"; break;
            case 2: text += "0" + std::to_string(random() % (next + 1)) + "=lead\n"; break;
            default: next += random() % 3; text += std::to_string(next) + "=v" + std::to_string(line) + "\n";
            }
        }
        ExpectSameAsLibrary(text);
        ExpectSectionsReadBackwardsAlike(text);
        if (HasFailure()) return;
    }
}

// The library would read an unclosed header after the UTF-8 signature as a
// section named by the lines that follow; it is passed over like any other.
TEST(IniFileAgainstLibrary, PassesOverAnUnclosedHeaderAfterTheSignature) {
    IniFile ini;
    ini.Load(std::string_view("\xEF\xBB\xBF[unclosed\nk=1\n[S]\nj=2\n"));
    EXPECT_EQ(Contents(ini), (std::vector<Entry>{{"", "k", "1"}, {"S", "j", "2"}}));
}

}  // namespace
}  // namespace dorirav
