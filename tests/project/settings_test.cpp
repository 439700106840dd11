/*
 * Checks how TSettings loads its preferences from a settings text and what it falls back to when a
 * key is missing or unreadable. It also checks how Save writes those preferences back, and how
 * each write reports a change through the callback given at construction. The settings text must
 * come back byte for byte while no value changes. When no file is open, reads return their
 * defaults and writes are dropped. Opening a new file keeps the preferences already in memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/settings.h"

namespace dorirav {
namespace {

// A TSettings that counts the times it marks the project modified.
struct SettingsTest : ::testing::Test {
    int modifiedMarks = 0;
    // Each call of the callback counts as one mark of the project as modified. The tests compare
    // modifiedMarks with the number of writes made.
    TSettings settings{[this] { ++modifiedMarks; }};
};

// The preferences a TSettings has when constructed, and those Load gives when the text holds none
// of their keys.
void ExpectDefaultPreferences(const TSettings& s) {
    EXPECT_TRUE(s.AutoAdvance);
    EXPECT_EQ(s.MatrixErrors, 2);
    EXPECT_EQ(s.NumericErrors, 2);
    EXPECT_EQ(s.LinkingErrors, 2);
    EXPECT_EQ(s.OtherErrors, 2);
    EXPECT_EQ(s.SystemInfo, 1);
    EXPECT_EQ(s.UserMessages, 3);
    EXPECT_TRUE(s.AdvanceDir);
    EXPECT_EQ(s.MaxMessagesInLog, 200);
    EXPECT_FALSE(s.DebugInfo);
    EXPECT_FALSE(s.ShowIDs);
    EXPECT_TRUE(s.ShowRunInStatusBar);
    EXPECT_FALSE(s.ShowRunTimes);
}

// The settings read straight from the file, spelled out rather than taken
// from the named keys, so that a misspelt key shows.
struct FileSetting {
    const char* section;
    const char* key;
    // What Read returns for this setting when the text has no such key.
    int defaultValue;
    const SettingKey& named;
};
const FileSetting kFileSettings[] = {
    {"Colours", "Global data", 16744576, setting::GlobalDataColour},
    {"Colours", "Input data", 16711680, setting::InputDataColour},
    {"Colours", "Output data", 255, setting::OutputDataColour},
    {"Colours", "Input/Output data", 16711935, setting::InputOutputDataColour},
    {"Colours", "Local data", 8388736, setting::LocalDataColour},
    {"Colours", "Link tags", 0, setting::LinkTagColour},
    {"Colours", "Parent tags", 0, setting::ParentTagColour},
    {"Colours", "Child tags", 0, setting::ChildTagColour},
    {"Tags", "Link tags", 1, setting::DrawLinkTags},
    {"Tags", "Parent tags", 1, setting::DrawParentTags},
    {"Tags", "Child tags", 1, setting::DrawChildTags},
    {"Settings", "Show models", 1, setting::ShowModels},
};

TEST_F(SettingsTest, StartsAndLoadsEmptyFilesWithTheDefaults) {
    ExpectDefaultPreferences(settings);
    // An empty text holds no keys. The two values changed next show that Load resets preferences
    // to the defaults rather than keeping what is in memory.
    settings.OpenFile("");
    settings.DebugInfo = true;
    settings.MatrixErrors = 0;
    settings.Load();
    ExpectDefaultPreferences(settings);
    for (const FileSetting& s : kFileSettings)
        EXPECT_EQ(settings.Read(s.named), s.defaultValue) << s.section << "/" << s.key;
    // Opening and loading mark nothing as modified.
    EXPECT_EQ(modifiedMarks, 0);
}

TEST_F(SettingsTest, LoadsEveryPreferenceFromItsKey) {
    // The "[messages]" spelling relies on section names being matched without regard to case.
    // [Settings] appears twice, and Show models is read from the second one.
    settings.OpenFile(
        "[NumericView]\r\nAutoAdvance=0\r\nAdvanceDir=0\r\n"
        "[messages]\r\nMatrix errors=0\r\nNumeric errors=1\r\nLinking errors=3\r\n"
        "Other errors=1\r\nSystem info=0\r\nUser messages=2\r\n"
        "[Run]\r\nMax messages in log=5\r\nShow run in status bar=0\r\nShow run times=1\r\n"
        "[Settings]\r\nDebug info=1\r\nShow IDs=1\r\n"
        "[Colours]\r\nGlobal data=1\r\nInput data=2\r\nOutput data=3\r\nInput/Output data=4\r\n"
        "Local data=5\r\nLink tags=6\r\nParent tags=7\r\nChild tags=8\r\n"
        "[Tags]\r\nLink tags=9\r\nParent tags=10\r\nChild tags=11\r\n"
        "[Settings]\r\nShow models=12\r\n");
    settings.Load();
    EXPECT_FALSE(settings.AutoAdvance);
    EXPECT_FALSE(settings.AdvanceDir);
    const std::vector<int> levels{settings.MatrixErrors, settings.NumericErrors, settings.LinkingErrors,
                                  settings.OtherErrors,  settings.SystemInfo,    settings.UserMessages};
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 3, 1, 0, 2}));
    // LevelOf takes categories 0 to 5 in the order Matrix, Numeric, Linking, Other, System, User.
    // Any category outside that range, such as 6 or -1, gets the OtherErrors level.
    for (int category = 0; category < 6; ++category)
        EXPECT_EQ(settings.LevelOf(category), levels[static_cast<std::size_t>(category)]) << category;
    EXPECT_EQ(settings.LevelOf(6), settings.OtherErrors);
    EXPECT_EQ(settings.LevelOf(-1), settings.OtherErrors);
    EXPECT_EQ(settings.MaxMessagesInLog, 5);
    EXPECT_FALSE(settings.ShowRunInStatusBar);
    EXPECT_TRUE(settings.ShowRunTimes);
    EXPECT_TRUE(settings.DebugInfo);
    EXPECT_TRUE(settings.ShowIDs);
    // The text stores the values 1 to 12 in the same order as kFileSettings.
    int expected = 1;
    for (const FileSetting& s : kFileSettings)
        EXPECT_EQ(settings.Read(s.named), expected++) << s.section << "/" << s.key;
}

TEST_F(SettingsTest, ReadsStoredSwitchesAndLevelsByTheirOwnRules) {
    struct Case {
        const char* stored;
        // True only when the stored text is the number 1. Any other number, such as "2" or "-1",
        // gives false, and text that is not a whole number ("yes", "", "1.0") keeps the default
        // true.
        bool exactlyOneSwitch;  // AutoAdvance, AdvanceDir, Show run in status bar
        // True for any nonzero whole number, such as "258". Text that is not a whole number keeps
        // the default false.
        bool nonZeroSwitch;     // Debug info, Show IDs, Show run times
        // Only stored values 0 to 3 are kept. "-1", "4", "258" and text that is not a whole
        // number, such as "1.0", fall back to 2.
        int level;              // a level whose default is 2
    };
    const Case cases[] = {
        {"1", true, true, 1},      {"0", false, false, 0},  {"2", false, true, 2},
        {"3", false, true, 3},     {"-1", false, true, 2},  {"4", false, true, 2},
        {"258", false, true, 2},   {"yes", true, false, 2}, {"", true, false, 2},
        {"1.0", true, false, 2},
    };
    for (const Case& c : cases) {
        const std::string v = c.stored;
        // Uses LF line ends and the capitalised [Messages], so loading does not depend on CRLF.
        settings.OpenFile("[NumericView]\nAutoAdvance=" + v + "\nAdvanceDir=" + v +
                          "\n[Run]\nShow run in status bar=" + v + "\nShow run times=" + v +
                          "\n[Settings]\nDebug info=" + v + "\nShow IDs=" + v +
                          "\n[Messages]\nLinking errors=" + v + "\n");
        settings.Load();
        SCOPED_TRACE("stored \"" + v + "\"");
        EXPECT_EQ(settings.AutoAdvance, c.exactlyOneSwitch);
        EXPECT_EQ(settings.AdvanceDir, c.exactlyOneSwitch);
        EXPECT_EQ(settings.ShowRunInStatusBar, c.exactlyOneSwitch);
        EXPECT_EQ(settings.DebugInfo, c.nonZeroSwitch);
        EXPECT_EQ(settings.ShowIDs, c.nonZeroSwitch);
        EXPECT_EQ(settings.ShowRunTimes, c.nonZeroSwitch);
        EXPECT_EQ(settings.LinkingErrors, c.level);
    }
}

TEST_F(SettingsTest, SavesEveryPreferenceAndReadsItBack) {
    settings.OpenNewFile();
    settings.AutoAdvance = false;
    settings.MatrixErrors = 0;
    settings.NumericErrors = 1;
    settings.LinkingErrors = 3;
    settings.OtherErrors = 1;
    settings.SystemInfo = 0;
    settings.UserMessages = 2;
    settings.AdvanceDir = false;
    settings.MaxMessagesInLog = 1000;
    settings.DebugInfo = true;
    settings.ShowIDs = true;
    settings.ShowRunInStatusBar = false;
    settings.ShowRunTimes = true;
    settings.Save();
    // Save writes all 13 preferences, and each write counts as one mark: 2 switches, 6 levels, the
    // log size and 4 more switches.
    EXPECT_EQ(modifiedMarks, 13);
    const std::string text = settings.FileText();
    // OpenNewFile supplies the VOZE version section. Sections are separated by two empty CRLF
    // lines.
    EXPECT_EQ(text,
              "[VOZE]\r\nVersion=1.0\r\n\r\n\r\n"
              "[NumericView]\r\nAutoAdvance=0\r\nAdvanceDir=0\r\n\r\n\r\n"
              "[Messages]\r\nMatrix errors=0\r\nNumeric errors=1\r\nLinking errors=3\r\n"
              "Other errors=1\r\nSystem info=0\r\nUser messages=2\r\n\r\n\r\n"
              "[Run]\r\nMax messages in log=1000\r\nShow run in status bar=0\r\nShow run times=1\r\n\r\n\r\n"
              "[Settings]\r\nDebug info=1\r\nShow IDs=1\r\n");

    // Built without a callback; it is only used to read back the saved text.
    TSettings reopened;
    reopened.OpenFile(text);
    reopened.Load();
    EXPECT_FALSE(reopened.AutoAdvance);
    EXPECT_EQ(reopened.LinkingErrors, 3);
    EXPECT_EQ(reopened.UserMessages, 2);
    EXPECT_EQ(reopened.MaxMessagesInLog, 1000);
    EXPECT_FALSE(reopened.ShowRunInStatusBar);
    EXPECT_TRUE(reopened.ShowRunTimes);
    EXPECT_TRUE(reopened.ShowIDs);
}

TEST_F(SettingsTest, CarriesTheSettingsTextByteForByte) {
    // Over 1000 bytes, LF line ends, a comment and an odd line: nothing of it
    // may change while no value does.
    std::string text = "; kept as is\n[VOZE]\nVersion=1.0\nnot an entry\n[Default Views]\n";
    // Grows the text past 3000 bytes, one Default Views entry per line.
    for (int i = 0; text.size() <= 3000; ++i)
        text += "Class " + std::to_string(i) + ":Template=view " + std::to_string(i) + "\n";
    settings.OpenFile(text);
    settings.Load();
    // Section and key are looked up without regard to case.
    EXPECT_EQ(settings.ReadString("default views", "class 57:template", ""), "view 57");
    // Writing the value the key already holds leaves the text unchanged byte for byte.
    settings.WriteString("Default Views", "Class 3:Template", "view 3");
    EXPECT_EQ(settings.FileText(), text);

    // A new key does change the text. The reopened copy must read it, keep the old entries and
    // give back that same text.
    settings.WriteInteger("Run", "LastID", 4);
    const std::string changed = settings.FileText();
    TSettings reopened;
    reopened.OpenFile(changed);
    EXPECT_EQ(reopened.ReadInteger("Run", "LastID", 0), 4);
    EXPECT_EQ(reopened.ReadString("Default Views", "Class 0:Template", ""), "view 0");
    EXPECT_EQ(reopened.File()->Keys("Default Views").size(), settings.File()->Keys("Default Views").size());
    EXPECT_EQ(reopened.FileText(), changed);
}

TEST_F(SettingsTest, BetweenProjectsReadsDefaultsAndDropsWritesButMarksModified) {
    settings.OpenFile("[Messages]\nMatrix errors=0\n[S]\nname=kept\n");
    settings.Load();
    // After closing, there is no file and the text is empty, so the reads below return the
    // defaults passed to them.
    settings.CloseFile();
    EXPECT_FALSE(settings.FileOpen());
    EXPECT_EQ(settings.File(), nullptr);
    EXPECT_EQ(settings.FileText(), "");
    EXPECT_EQ(settings.ReadString("S", "name", "dflt"), "dflt");
    EXPECT_EQ(settings.ReadInteger("Messages", "Matrix errors", 9), 9);

    settings.WriteInteger("S", "n", 1);
    settings.WriteString("S", "name", "x");
    settings.Save();
    // The two writes are dropped but still mark the project modified, and Save adds its 13 marks:
    // 2 + 13 = 15.
    EXPECT_EQ(modifiedMarks, 2 + 13);
    // The dropped write left nothing to read, so the default 0 comes back.
    EXPECT_EQ(settings.ReadInteger("S", "n", 0), 0);

    // Loading with no file gives the default preferences.
    settings.Load();
    ExpectDefaultPreferences(settings);
}

TEST_F(SettingsTest, KeepsPreferencesAcrossANewProject) {
    settings.OpenFile("[Messages]\nUser messages=0\n[Run]\nMax messages in log=7\n");
    settings.Load();
    // The new file holds only the version section, yet the loaded preferences stay in memory.
    // Reading Max messages in log from the file therefore gives the caller's default 200, while
    // the field keeps 7.
    settings.OpenNewFile();
    EXPECT_EQ(settings.UserMessages, 0);
    EXPECT_EQ(settings.MaxMessagesInLog, 7);
    EXPECT_EQ(settings.ReadString("VOZE", "Version", ""), "1.0");
    EXPECT_EQ(settings.ReadInteger("Run", "Max messages in log", 200), 200);
    EXPECT_EQ(modifiedMarks, 0);
}

TEST_F(SettingsTest, RefusesANameTheFileCannotCarryBeforeMarkingAnything) {
    settings.OpenNewFile();
    const std::string before = settings.FileText();
    // A value containing a line break is refused with EIniWriteError before the text changes or
    // anything is marked.
    EXPECT_THROW(settings.WriteString("Run", "Last Run Description", "two\nlines"), EIniWriteError);
    EXPECT_EQ(settings.FileText(), before);
    EXPECT_EQ(modifiedMarks, 0);
}

}  // namespace
}  // namespace dorirav
