/*
 * Checks how a text value too long for one INI entry is split over a base key and lettered
 * continuation keys, and how control characters, quotes, line breaks and text that looks like a
 * mark are escaped and restored. A chunk normally holds 996 characters, followed by #CR# when
 * another chunk follows. ReadLongValue follows these marks until one is absent. The round-trip
 * helper goes through saved and reloaded text, so anything an INI reader would lose shows up as a
 * mismatch.
 */
#include <gtest/gtest.h>

#include <string>

#include "project/ini_file.h"
#include "project/long_value.h"

namespace dorirav {
namespace {

// Writes a value, then reads it back from the saved text, as a file would.
std::string RoundTrip(const std::string& value) {
    // A fresh IniFile is loaded from the Save() output, so the check covers the text form and not
    // only the values held in memory.
    IniFile written;
    WriteLongValue(written, "Classes", "1", value);
    IniFile read;
    read.Load(written.Save());
    return ReadLongValue(read, "Classes", "1");
}

TEST(LongValueTest, ContinuationKeysFollowTheLetterScheme) {
    // Each pair pins a chunk number to its key, including where the suffix grows from two letters
    // to three (676) and from three to four (17577); chunk 0 is the base key itself.
    const std::pair<int, const char*> cases[] = {
        {0, "7"},      {1, "7aa"},    {2, "7ab"},    {26, "7az"},    {27, "7ba"},
        {675, "7zy"},  {676, "7azz"}, {677, "7baa"}, {17576, "7zzz"}, {17577, "7baaa"},
    };
    for (const auto& [chunk, key] : cases) EXPECT_EQ(ContinuationKey("7", chunk), key) << chunk;
}

TEST(LongValueTest, ALongDescriptionIsSplitIntoMarkedChunksAndReadsBack) {
    // 3000 characters split as 996 + 996 + 996 + 12, giving the base key and three continuations,
    // with each chunk but the last ending in #CR#.
    const std::string description(3000, 'd');
    IniFile ini;
    WriteLongValue(ini, "Classes", "1", description);
    EXPECT_EQ(ini.Keys("Classes"), (std::vector<std::string>{"1", "1aa", "1ab", "1ac"}));
    EXPECT_EQ(ini.ReadString("Classes", "1", ""), std::string(996, 'd') + "#CR#");
    EXPECT_EQ(ini.ReadString("Classes", "1ab", ""), std::string(996, 'd') + "#CR#");
    EXPECT_EQ(ini.ReadString("Classes", "1ac", ""), std::string(12, 'd'));
    EXPECT_EQ(RoundTrip(description), description);
}

TEST(LongValueTest, BlanksAtAChunkBoundaryStayWithTheChunkBefore) {
    // INI readers drop blanks at the start of a value, so none may start one.
    const std::string oneBlank = std::string(996, 'a') + " b";
    // The blank at position 996 would open the second chunk, so it is kept in the first, which
    // then holds 997 characters before #CR#.
    IniFile ini;
    WriteLongValue(ini, "S", "1", oneBlank);
    EXPECT_EQ(ini.ReadString("S", "1", ""), std::string(996, 'a') + " #CR#");
    EXPECT_EQ(ini.ReadString("S", "1aa", ""), "b");

    for (const std::string& value : {oneBlank, std::string(995, 'a') + "    b"})
        EXPECT_EQ(RoundTrip(value), value);
}

TEST(LongValueTest, ChunksCountCharactersAndNeverCutOne) {
    std::string value;
    for (int i = 0; i < 1000; ++i) value += "\xE2\x82\xAC";  // the euro sign, three bytes in UTF-8
    IniFile ini;
    WriteLongValue(ini, "S", "1", value);
    // The first chunk ends after 996 euro signs, which is 2988 bytes, so the limit counts
    // characters and not bytes.
    std::string first;
    for (int i = 0; i < 996; ++i) first += "\xE2\x82\xAC";
    EXPECT_EQ(ini.ReadString("S", "1", ""), first + "#CR#");
    EXPECT_EQ(RoundTrip(value), value);
}

TEST(LongValueTest, ControlCharactersAreEscapedAndRestored) {
    // The NUL is appended on its own because a string built from a char pointer stops at the first
    // NUL.
    const std::string value = std::string("tab\there\r\nnul") + '\0' + "end\x1f";
    IniFile ini;
    WriteLongValue(ini, "S", "1", value);
    // Each control character becomes #x, its three-digit decimal code, then x#, so the tab (9)
    // reads #x009x#.
    EXPECT_EQ(ini.ReadString("S", "1", ""), "tab#x009x#here#x013x##x010x#nul#x000x#end#x031x#");
    EXPECT_EQ(RoundTrip(value), value);
}

TEST(LongValueTest, AMissingKeyOrContinuationReadsAsWhatThereIs) {
    IniFile ini;
    EXPECT_EQ(ReadLongValue(ini, "S", "1"), "");
    // A chunk mark with no continuation key behind it is dropped, and the text read so far is
    // returned.
    ini.WriteString("S", "1", "start#CR#");
    EXPECT_EQ(ReadLongValue(ini, "S", "1"), "start");
    // "#CR#" alone is too short to be a chunk mark.
    ini.WriteString("S", "2", "#CR#");
    ini.WriteString("S", "2aa", "never read");
    EXPECT_EQ(ReadLongValue(ini, "S", "2"), "#CR#");
}

TEST(LongValueTest, TextEscapesOfATwoLineDescription) {
    const std::string text = "a\r\nb";
    // EscapeMultiLine turns the line feed into #EOLN# and leaves the carriage return, which the
    // control escape then turns into #x013x#; unescaping runs in the opposite order.
    const std::string escaped = EscapeControlCharacters(EscapeMultiLine(text));
    EXPECT_EQ(escaped, "a#x013x##EOLN#b");
    EXPECT_EQ(UnescapeMultiLine(UnescapeControlCharacters(escaped)), text);
}

TEST(LongValueTest, QuotesAreEscapedByTheirCode) {
    EXPECT_EQ(EscapeQuotes("say \"hi\""), "say #y034y#hi#y034y#");
    EXPECT_EQ(UnescapeQuotes("say #y034y#hi#y034y#"), "say \"hi\"");
}

TEST(LongValueTest, TextThatLooksLikeAMarkComesBackAsItWas) {
    // A '#' that would start a mark is written as a mark itself.
    const std::pair<const char*, const char*> controls[] = {
        {"#x065x#", "#x035x#x065x#"},
        {"#x039x\v", "#x035x#x039x#x011x#"},
        {"##x065x#", "##x035x#x065x#"},
        {"#x06", "#x06"},
        {"#x999x#", "#x999x#"},
    };
    for (const auto& [text, escaped] : controls) {
        EXPECT_EQ(EscapeControlCharacters(text), escaped) << text;
        EXPECT_EQ(UnescapeControlCharacters(escaped), text) << text;
    }
    // The quote and line-break escapes must also round-trip text that already holds y-marks, or a
    // '#' beside line breaks.
    for (const char* text : {"#y034y#", "\"#y034y#\"", "#y035y##y034y#", "#\ny242y#", "a\n#y034y#\n"}) {
        EXPECT_EQ(UnescapeQuotes(EscapeQuotes(text)), text) << text;
        EXPECT_EQ(UnescapeMultiLine(EscapeMultiLine(text)), text) << text;
    }
}

TEST(LongValueTest, MarksAreDecodedOnlyWhenWellFormed) {
    // A mark decodes only when three digits are closed by x#. Code 128 decodes while 300 stays
    // text, and in ##x010x# only the second '#' opens the mark.
    const std::pair<const char*, const char*> cases[] = {
        {"#x065x#", "A"},
        {"#x128x#", "\xE2\x82\xAC"},  // the euro sign of Windows-1252
        {"#x300x#", "#x300x#"},
        {"#x06ax#", "#x06ax#"},
        {"#x065y#", "#x065y#"},
        {"#x06", "#x06"},
        {"##x010x#", "#\n"},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(UnescapeControlCharacters(text), decoded) << text;
}

}  // namespace
}  // namespace dorirav
