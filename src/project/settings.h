#pragma once
// The project's preferences. They live in the project settings file, an INI
// text carried inside the project file; TSettings gives typed access to it
// and keeps in memory the preferences consulted often.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "project/ini_file.h"

namespace dorirav {

// An integer setting of the settings file and the value it reads as when
// absent or not a number.
struct SettingKey {
    std::string_view section;
    std::string_view key;
    int defaultValue;
};

namespace setting {
// Held in memory by TSettings.
inline constexpr SettingKey AutoAdvance{"NumericView", "AutoAdvance", 1};
inline constexpr SettingKey AdvanceDir{"NumericView", "AdvanceDir", 1};
inline constexpr SettingKey MatrixErrors{"Messages", "Matrix errors", 2};
inline constexpr SettingKey NumericErrors{"Messages", "Numeric errors", 2};
inline constexpr SettingKey LinkingErrors{"Messages", "Linking errors", 2};
inline constexpr SettingKey OtherErrors{"Messages", "Other errors", 2};
inline constexpr SettingKey SystemInfo{"Messages", "System info", 1};
inline constexpr SettingKey UserMessages{"Messages", "User messages", 3};
inline constexpr SettingKey MaxMessagesInLog{"Run", "Max messages in log", 200};
inline constexpr SettingKey DebugInfo{"Settings", "Debug info", 0};
inline constexpr SettingKey ShowIDs{"Settings", "Show IDs", 0};
inline constexpr SettingKey ShowRunInStatusBar{"Run", "Show run in status bar", 1};
inline constexpr SettingKey ShowRunTimes{"Run", "Show run times", 0};
// How models run: 0 interpreted, 1 as machine code where the processor allows.
inline constexpr SettingKey Executor{"Run", "Executor", 1};

// Read where they are used. Colours have red in bits 0-7, green in 8-15 and
// blue in 16-23.
inline constexpr SettingKey GlobalDataColour{"Colours", "Global data", 16744576};
inline constexpr SettingKey InputDataColour{"Colours", "Input data", 16711680};
inline constexpr SettingKey OutputDataColour{"Colours", "Output data", 255};
inline constexpr SettingKey InputOutputDataColour{"Colours", "Input/Output data", 16711935};
inline constexpr SettingKey LocalDataColour{"Colours", "Local data", 8388736};
inline constexpr SettingKey LinkTagColour{"Colours", "Link tags", 0};
inline constexpr SettingKey ParentTagColour{"Colours", "Parent tags", 0};
inline constexpr SettingKey ChildTagColour{"Colours", "Child tags", 0};
inline constexpr SettingKey DrawLinkTags{"Tags", "Link tags", 1};
inline constexpr SettingKey DrawParentTags{"Tags", "Parent tags", 1};
inline constexpr SettingKey DrawChildTags{"Tags", "Child tags", 1};
// Object labels in system views: 0 all model names, 1 only the used model's
// name, 2 none.
inline constexpr SettingKey ShowModels{"Settings", "Show models", 1};
}  // namespace setting

class TSettings {
    static constexpr std::uint8_t DefaultLevel(const SettingKey& setting) {
        return static_cast<std::uint8_t>(setting.defaultValue);
    }

public:
    // `markModified` is called on every write, whether or not a settings
    // file is open.
    explicit TSettings(std::function<void()> markModified = {});

    // The settings file of the project being opened, as carried in its file.
    void OpenFile(std::string_view text);
    // The settings file of a new project: it records only its format version.
    void OpenNewFile();
    void CloseFile();
    bool FileOpen() const { return file_.has_value(); }
    // The text to carry in the project file: the opened text byte for byte
    // until something is written. Empty when no file is open.
    std::string FileText() const;
    // For readers that list sections or keys; none between projects.
    const IniFile* File() const { return file_ ? &*file_ : nullptr; }

    // With no file open every read gives its default and every write is
    // dropped. Writes throw EIniWriteError for a name or value the file
    // cannot carry.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Removes the section with its keys; nothing without a file.
    void EraseSection(std::string_view section);
    int Read(const SettingKey& setting) const;
    void Write(const SettingKey& setting, int value);

    // Load sets every in-memory preference below from its key (a message
    // level outside 0..3 reads as the default); Save writes each one back.
    void Load();
    void Save();

    // The level of run message category 0 to 5 (matrix, numeric, linking,
    // other errors, system information, user messages); an unknown category
    // is handled as "other errors".
    std::uint8_t LevelOf(int category) const;

    // The in-memory preferences; they start at the defaults of their keys
    // and keep their values across a new project. A message level says how
    // a run message category is handled: 0 ignore, 1 display a warning,
    // 2 halt the run, 3 ask in a pop-up.
    bool AutoAdvance = setting::AutoAdvance.defaultValue == 1;  // Enter moves the numeric view's cursor on
    std::uint8_t MatrixErrors = DefaultLevel(setting::MatrixErrors);
    std::uint8_t NumericErrors = DefaultLevel(setting::NumericErrors);
    std::uint8_t LinkingErrors = DefaultLevel(setting::LinkingErrors);
    std::uint8_t OtherErrors = DefaultLevel(setting::OtherErrors);
    std::uint8_t SystemInfo = DefaultLevel(setting::SystemInfo);
    std::uint8_t UserMessages = DefaultLevel(setting::UserMessages);
    bool AdvanceDir = setting::AdvanceDir.defaultValue == 1;  // true: to the right; false: down
    std::int32_t MaxMessagesInLog = setting::MaxMessagesInLog.defaultValue;
    bool DebugInfo = setting::DebugInfo.defaultValue != 0;  // write the run time log
    bool ShowIDs = setting::ShowIDs.defaultValue != 0;      // item names carry their id
    // Keep the run manager view open while running.
    bool ShowRunInStatusBar = setting::ShowRunInStatusBar.defaultValue == 1;
    bool ShowRunTimes = setting::ShowRunTimes.defaultValue != 0;  // report the elapsed time after a run

private:
    bool ReadExactlyOne(const SettingKey& setting) const;
    bool ReadNonZero(const SettingKey& setting) const;
    std::uint8_t ReadLevel(const SettingKey& setting) const;

    std::function<void()> markModified_;
    std::optional<IniFile> file_;
};

}  // namespace dorirav
