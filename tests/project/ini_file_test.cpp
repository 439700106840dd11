/*
 * Tests IniFile, mostly by loading a text through Loaded, reading or changing entries, and then
 * checking either the bytes Save writes or the entries read back from the saved text. The cases
 * cover case-insensitive names that keep their first spelling and order, CRLF output, comments and
 * odd lines, strict number parsing, refused names and values, deletion, and random damaged texts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "project/ini_file.h"

#include "ini_contents.h"

namespace dorirav {
namespace {

using Entry = testing::IniEntry;
using testing::Contents;

// Returns the object by value so that a test can load and read in one expression, or reload the
// output of Save with Loaded(ini.Save()).
IniFile Loaded(std::string_view text) {
    IniFile ini;
    ini.Load(text);
    return ini;
}

// Lookups ignore case, but Sections and Keys report the spelling and position of the first time a
// name was met.
TEST(IniFile, KeepsOrderAndFirstSpellingWhileIgnoringCase) {
    IniFile ini = Loaded("[Zeta]\r\nB=2\r\nA=1\r\n[alpha]\r\nKey=v\r\n");
    EXPECT_EQ(ini.ReadString("ZETA", "b", ""), "2");
    EXPECT_TRUE(ini.SectionExists("ALPHA"));
    EXPECT_TRUE(ini.KeyExists("alpha", "KEY"));
    EXPECT_FALSE(ini.KeyExists("alpha", "B"));

    ini.WriteString("zeta", "c", "3");     // joins the existing section, last
    ini.WriteString("ALPHA", "key", "w");  // replaces in place
    ini.WriteString("Mid", "x", "y");      // a new section goes last
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    EXPECT_EQ(ini.Keys("ZETA"), (std::vector<std::string>{"B", "A", "c"}));

    const std::string text = ini.Save();
    // Once rebuilt, each section after the first is preceded by two empty lines, and nothing
    // follows the last entry's CRLF.
    EXPECT_EQ(text, "[Zeta]\r\nB=2\r\nA=1\r\nc=3\r\n\r\n\r\n[alpha]\r\nKey=w\r\n\r\n\r\n[Mid]\r\nx=y\r\n");
    EXPECT_EQ(Contents(Loaded(text)), Contents(ini));

    // A section or key met again in another case is the same one.
    IniFile repeated = Loaded("[S]\nk=1\n[T]\nx=0\n[s]\nK=2\n");
    // [s] and K=2 merge into the first S and k: the value becomes 2, while the spelling and
    // position of both names stay those first met.
    EXPECT_EQ(Contents(repeated), (std::vector<Entry>{{"S", "k", "2"}, {"T", "x", "0"}}));
}

// Generated section names share long beginnings; they match ignoring case
// however far in they differ, and a section found once reads like the file.
TEST(IniFile, NamesSharingLongBeginningsMatchIgnoringCase) {
    // The third header equals the second when case is ignored, so its K=c replaces k=b. The fourth
    // header is only a prefix of the second and stays a separate section.
    const IniFile ini = Loaded(
        "[Data in Bucket (1) - Bucket 10 (10)]\nk=a\n[Data in Bucket (1) - Bucket 1 (1)]\nk=b\n"
        "[data IN bucket (1) - BUCKET 1 (1)]\nK=c\n[Data in Bucket (1) - Bucket 1]\nk=d\n");
    EXPECT_EQ(Contents(ini), (std::vector<Entry>{{"Data in Bucket (1) - Bucket 10 (10)", "k", "a"},
                                                 {"Data in Bucket (1) - Bucket 1 (1)", "k", "c"},
                                                 {"Data in Bucket (1) - Bucket 1", "k", "d"}}));
    // Surrounding spaces in the asked name are ignored. An absent section yields a Section whose
    // reads return the default and whose Keys list is empty.
    const IniFile::Section one = ini.FindSection(" DATA IN BUCKET (1) - bucket 1 (1) ");
    EXPECT_EQ(one.ReadString("K", "none"), "c");
    EXPECT_EQ(one.ReadString("j", "none"), "none");
    EXPECT_EQ(one.Keys(), (std::vector<std::string>{"k"}));
    const IniFile::Section absent = ini.FindSection("Data in Bucket (1) - Bucket 1 (");
    EXPECT_EQ(absent.ReadString("k", "none"), "none");
    EXPECT_TRUE(absent.Keys().empty());
}

TEST(IniFile, ReadsEveryLineEndAndWritesCrLf) {
    const std::vector<Entry> expected{{"S", "a", "1"}, {"S", "b", "2"}, {"T", "c", "3"}};
    // Runs the same lines with each line end in turn. The empty line between b=2 and [T] must not
    // become an entry.
    for (const std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
        std::string text;
        for (const std::string_view line : {"[S]", "a=1", "b=2", "", "[T]", "c=3"})
            text.append(line).append(lineEnd);
        IniFile ini = Loaded(text);
        EXPECT_EQ(Contents(ini), expected) << "line end " << static_cast<int>(lineEnd.back());

        ini.WriteString("T", "d", "4");
        std::string loneBreaks = ini.Save();
        // Strips every CRLF pair. Any CR or LF left over would be a lone break, so finding none
        // shows Save writes only CRLF.
        for (std::size_t at; (at = loneBreaks.find("\r\n")) != std::string::npos;) loneBreaks.erase(at, 2);
        EXPECT_EQ(loneBreaks.find_first_of("\r\n"), std::string::npos) << ini.Save();
    }
}

// A hand-edited text with comments, blanks and lines that are not entries.
constexpr std::string_view kOddText =
    "; leading comment\n"
    "\n"
    "before sections=top\n"
    "[Odd]\n"
    "# hash comment\n"
    "no equals sign here\n"
    "=value without key\n"
    "[unclosed\n"
    "  spaced key  =  spaced value \t \n"
    "expr=a=b = c ;not a comment\n"
    "empty=\n"
    "  [ Padded ]  trailing text\n"
    "k=v\n";

// Expected: a key before any header goes to section "". Lines with no '=' or no key are skipped,
// and so is "[unclosed", which leaves later keys in Odd. Keys and values lose outer spaces and
// tabs. A value keeps everything after the first '=', including ';'. Text after a closed header is
// ignored.
TEST(IniFile, SkipsCommentsAndOddLinesAndKeepsEqualsAndInnerSpaces) {
    IniFile ini = Loaded(kOddText);
    const std::vector<Entry> expected{{"", "before sections", "top"},
                                      {"Odd", "spaced key", "spaced value"},
                                      {"Odd", "expr", "a=b = c ;not a comment"},
                                      {"Odd", "empty", ""},
                                      {"Padded", "k", "v"}};
    EXPECT_EQ(Contents(ini), expected);
    EXPECT_TRUE(ini.KeyExists("Odd", "empty"));
    EXPECT_EQ(ini.ReadString("Odd", "empty", "default"), "");

    // The change forces a rebuilt text, yet both comment lines must survive it.
    ini.WriteString("Odd", "new", "1");
    const std::string saved = ini.Save();
    EXPECT_NE(saved.find("; leading comment"), std::string::npos) << saved;
    EXPECT_NE(saved.find("# hash comment"), std::string::npos) << saved;
    IniFile reread = Loaded(saved);
    EXPECT_EQ(Contents(reread), Contents(ini));
}

// Writing an equal value under other-case names, or deleting what does not exist, counts as no
// change. Save then returns the loaded bytes, LF ends included, rather than a CRLF rebuild.
TEST(IniFile, HandsBackTheLoadedBytesUntilSomethingChanges) {
    IniFile ini = Loaded(kOddText);
    ini.WriteString("odd", "EXPR", "a=b = c ;not a comment");  // the same value
    ini.WriteString("Padded", "K", "v");
    ini.DeleteKey("Odd", "missing");
    ini.DeleteKey("Missing", "k");
    ini.EraseSection("Missing");
    EXPECT_EQ(ini.Save(), kOddText);
}

// An integer takes an optional sign and decimal digits within int range, so 2147483648 falls back
// to -1. A float also accepts a fraction and an exponent, but not overflow (1e999), trailing text,
// hex, a double sign, a comma or an empty value. A bool is false only for "0" here; the default
// true hides how non-numbers read.
TEST(IniFile, ReadsNumbersStrictlyFallingBackToTheDefault) {
    struct Case {
        const char* stored;
        int asInteger;
        double asFloat;
        bool asBool;
    };
    // Defaults: -1, -1.5 and true.
    const Case cases[] = {
        {"42", 42, 42.0, true},
        {"+7", 7, 7.0, true},
        {"-3", -3, -3.0, true},
        {"0", 0, 0.0, false},
        {"2147483647", INT_MAX, 2147483647.0, true},
        {"-2147483648", INT_MIN, -2147483648.0, true},
        {"2147483648", -1, 2147483648.0, true},
        {"1.5", -1, 1.5, true},
        {"-.25", -1, -0.25, true},
        {"1e3", -1, 1000.0, true},
        {"1e999", -1, -1.5, true},
        {"12abc", -1, -1.5, true},
        {"0x10", -1, -1.5, true},
        {"+-5", -1, -1.5, true},
        {"1,5", -1, -1.5, true},
        {"", -1, -1.5, true},
        {"abc", -1, -1.5, true},
    };
    for (const Case& c : cases) {
        IniFile ini = Loaded(std::string("[N]\nv=") + c.stored + "\n");
        EXPECT_EQ(ini.ReadInteger("N", "v", -1), c.asInteger) << '"' << c.stored << '"';
        EXPECT_EQ(ini.ReadFloat("N", "v", -1.5), c.asFloat) << '"' << c.stored << '"';
        EXPECT_EQ(ini.ReadBool("N", "v", true), c.asBool) << '"' << c.stored << '"';
    }
    // With nothing loaded, every reader returns the default it is given.
    IniFile empty;
    EXPECT_EQ(empty.ReadInteger("N", "v", 9), 9);
    EXPECT_EQ(empty.ReadString("N", "v", "dflt"), "dflt");
    EXPECT_FALSE(empty.ReadBool("N", "v", false));
}

// Floats must read back exactly, down to the smallest subnormal, so they are written with enough
// digits. A true bool is stored as "1".
TEST(IniFile, WritesEveryKindSoThatItReadsBackAfterASaveAndLoad) {
    IniFile ini;
    ini.WriteInteger("Kinds", "min", INT_MIN);
    ini.WriteInteger("Kinds", "max", INT_MAX);
    ini.WriteBool("Kinds", "yes", true);
    ini.WriteBool("Kinds", "no", false);
    ini.WriteFloat("Kinds", "tenth", 0.1);
    ini.WriteFloat("Kinds", "huge", -1.7976931348623157e308);
    ini.WriteFloat("Kinds", "tiny", 4.9e-324);
    ini.WriteString("Kinds", "text", "a = b; c # d [e]");
    ini.WriteString("Kinds", "utf8", "Gr\xC3\xBC\xC3\x9F" "e");
    ini.WriteString("Kinds", "padded", " \t inner  space \t ");

    const auto expectWritten = [](const IniFile& file) {
        EXPECT_EQ(file.ReadInteger("Kinds", "min", 0), INT_MIN);
        EXPECT_EQ(file.ReadInteger("Kinds", "max", 0), INT_MAX);
        EXPECT_TRUE(file.ReadBool("Kinds", "yes", false));
        EXPECT_FALSE(file.ReadBool("Kinds", "no", true));
        EXPECT_EQ(file.ReadString("Kinds", "yes", ""), "1");
        EXPECT_EQ(file.ReadFloat("Kinds", "tenth", 0), 0.1);
        EXPECT_EQ(file.ReadFloat("Kinds", "huge", 0), -1.7976931348623157e308);
        EXPECT_EQ(file.ReadFloat("Kinds", "tiny", 0), 4.9e-324);
        EXPECT_EQ(file.ReadString("Kinds", "text", ""), "a = b; c # d [e]");
        EXPECT_EQ(file.ReadString("Kinds", "utf8", ""), "Gr\xC3\xBC\xC3\x9F" "e");
        // Outer spaces and tabs are gone even in memory, before any save, so WriteString trims
        // values as Load does.
        EXPECT_EQ(file.ReadString("Kinds", "padded", ""), "inner  space");
    };
    {
        SCOPED_TRACE("in memory");
        expectWritten(ini);
    }
    {
        SCOPED_TRACE("saved and loaded");
        expectWritten(Loaded(ini.Save()));
    }
}

// Each case carries something the line format would misread: ']' or a break in a header, an empty
// or blank key, '=' in a key, a key starting like a header or a comment, or CR, LF or NUL
// anywhere.
TEST(IniFile, RefusesNamesAndValuesTheTextCannotCarry) {
    struct Case {
        std::string section, key, value;
    };
    const Case cases[] = {
        {"Bad]", "k", "v"},     {"Two\nLines", "k", "v"}, {"S", "", "v"},
        {"S", " \t ", "v"},     {"S", "k=1", "v"},        {"S", "[k", "v"},
        {"S", ";k", "v"},       {"S", "#k", "v"},         {"S", "k\r", "v"},
        {"S", "k", "line\nbreak"}, {"S", "k", "cr\rhere"}, {"S", "k", std::string("nul\0x", 5)},
    };
    const std::string original = "[S]\r\nk=old\r\n";
    for (const Case& c : cases) {
        IniFile ini = Loaded(original);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniWriteError)
            << "[" << c.section << "] " << c.key << "=" << c.value;
        // A refused write must leave the text untouched, so Save returns the original bytes.
        EXPECT_EQ(ini.Save(), original);
    }
}

TEST(IniFile, DeletesKeysAndSections) {
    IniFile ini = Loaded("[A]\nx=1\ny=2\n[B]\nz=3\n");
    ini.DeleteKey("a", "X");
    EXPECT_EQ(ini.Keys("A"), std::vector<std::string>{"y"});
    // An empty key names nothing, so the call must delete nothing and the section stays.
    ini.DeleteKey("A", "");  // names no key: must not take the section with it
    ini.EraseSection("b");
    EXPECT_EQ(ini.Sections(), std::vector<std::string>{"A"});
    EXPECT_FALSE(ini.KeyExists("B", "z"));
    ini.DeleteKey("A", "y");
    EXPECT_TRUE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.Keys("A").empty());
    // A section emptied of keys still exists and saves as its header alone.
    EXPECT_EQ(ini.Save(), "[A]\r\n");
}

TEST(IniFile, SurvivesDamagedTextAndRebuildsWhatItRead) {
    // The explicit length 17 keeps the NULs. A NUL ends a line, so x=1 follows [A], and k reads
    // "ab" while "cd" becomes a line without '=' and is skipped.
    IniFile withNul = Loaded(std::string("[A]\0x=1\nk=ab\0cd\n", 17));
    EXPECT_EQ(withNul.ReadString("A", "x", ""), "1");
    EXPECT_EQ(withNul.ReadString("A", "k", ""), "ab");
    // The UTF-8 signature before the first header is passed over.
    IniFile withBom = Loaded("\xEF\xBB\xBF[A]\nx=1\n");
    EXPECT_EQ(withBom.Sections(), std::vector<std::string>{"A"});

    // Random texts made of the characters that matter to the parser: loading
    // never fails, and the rebuilt text reads back as the same entries.
    const std::string alphabet("[]=;# \t\r\n\0aAbB\xC3", 15);
    // A fixed seed makes every round repeatable when one fails.
    std::mt19937 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 80, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        IniFile ini = Loaded(text);
        // The marker write is a change, so Save rebuilds the text instead of returning the loaded
        // bytes.
        ini.WriteString("marker", "k", "v");
        // Entries are grouped per section, so only the order within each section is compared.
        std::map<std::string, std::vector<Entry>> before, after;
        for (const Entry& e : Contents(ini)) before[std::get<0>(e)].push_back(e);
        for (const Entry& e : Contents(Loaded(ini.Save()))) after[std::get<0>(e)].push_back(e);
        ASSERT_EQ(after, before) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace dorirav
