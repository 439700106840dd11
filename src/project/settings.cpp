/*
 * Wraps an optional IniFile: with no file open, reads give their defaults and writes are dropped,
 * yet every write still calls the markModified callback. Load copies the often-consulted
 * preferences from their keys into the public fields, turning integers into bools and
 * range-checked levels; Save writes them back through the same keys. LevelOf maps a run message
 * category to one of those level fields.
 */
#include "project/settings.h"

#include <utility>

namespace dorirav {

namespace {
// Written into every new settings file by OpenNewFile; OpenFile does not check it.
constexpr std::string_view kFormatSection = "VOZE";
constexpr std::string_view kFormatKey = "Version";
constexpr std::string_view kFormatVersion = "1.0";

constexpr int kHighestLevel = 3;
}  // namespace

TSettings::TSettings(std::function<void()> markModified) : markModified_(std::move(markModified)) {}

void TSettings::OpenFile(std::string_view text) {
    // emplace discards any file already open, so loading starts from an empty file.
    file_.emplace();
    file_->Load(text);
}

void TSettings::OpenNewFile() {
    file_.emplace();
    file_->WriteString(kFormatSection, kFormatKey, kFormatVersion);
}

void TSettings::CloseFile() { file_.reset(); }

std::string TSettings::FileText() const { return file_ ? file_->Save() : std::string(); }

int TSettings::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    return file_ ? file_->ReadInteger(section, key, defaultValue) : defaultValue;
}

std::string TSettings::ReadString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
    return file_ ? file_->ReadString(section, key, defaultValue) : std::string(defaultValue);
}

void TSettings::WriteInteger(std::string_view section, std::string_view key, int value) {
    if (file_) file_->WriteInteger(section, key, value);
    if (markModified_) markModified_();
}

void TSettings::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (file_) file_->WriteString(section, key, value);
    if (markModified_) markModified_();
}

void TSettings::EraseSection(std::string_view section) {
    if (file_) file_->EraseSection(section);
    if (markModified_) markModified_();
}

int TSettings::Read(const SettingKey& setting) const {
    return ReadInteger(setting.section, setting.key, setting.defaultValue);
}

void TSettings::Write(const SettingKey& setting, int value) {
    WriteInteger(setting.section, setting.key, value);
}

// These switches are on by default, and a hand-edited value other than 1
// turns them off.
bool TSettings::ReadExactlyOne(const SettingKey& setting) const { return Read(setting) == 1; }

// These switches are off by default, and any nonzero value turns them on, unlike ReadExactlyOne,
// which needs exactly 1.
bool TSettings::ReadNonZero(const SettingKey& setting) const { return Read(setting) != 0; }

// A level outside 0..3 would otherwise silently disable or garble the
// handling of its category.
std::uint8_t TSettings::ReadLevel(const SettingKey& setting) const {
    const int level = Read(setting);
    // Example: a hand-edited "Matrix errors" of 7 or -1 reads as its default of 2.
    const int chosen = (level >= 0 && level <= kHighestLevel) ? level : setting.defaultValue;
    return static_cast<std::uint8_t>(chosen);
}

// MaxMessagesInLog is taken as read, with no range check; the other fields go through the bool or
// level readers.
void TSettings::Load() {
    AutoAdvance = ReadExactlyOne(setting::AutoAdvance);
    MatrixErrors = ReadLevel(setting::MatrixErrors);
    NumericErrors = ReadLevel(setting::NumericErrors);
    LinkingErrors = ReadLevel(setting::LinkingErrors);
    OtherErrors = ReadLevel(setting::OtherErrors);
    SystemInfo = ReadLevel(setting::SystemInfo);
    UserMessages = ReadLevel(setting::UserMessages);
    AdvanceDir = ReadExactlyOne(setting::AdvanceDir);
    MaxMessagesInLog = Read(setting::MaxMessagesInLog);
    DebugInfo = ReadNonZero(setting::DebugInfo);
    ShowIDs = ReadNonZero(setting::ShowIDs);
    ShowRunInStatusBar = ReadExactlyOne(setting::ShowRunInStatusBar);
    ShowRunTimes = ReadNonZero(setting::ShowRunTimes);
}

// Each Write calls markModified, so Save marks the project modified even when no value changed.
// Bools are written as 0 or 1, which reads back the same under both bool readers.
void TSettings::Save() {
    Write(setting::AutoAdvance, AutoAdvance);
    Write(setting::MatrixErrors, MatrixErrors);
    Write(setting::NumericErrors, NumericErrors);
    Write(setting::LinkingErrors, LinkingErrors);
    Write(setting::OtherErrors, OtherErrors);
    Write(setting::SystemInfo, SystemInfo);
    Write(setting::UserMessages, UserMessages);
    Write(setting::AdvanceDir, AdvanceDir);
    Write(setting::MaxMessagesInLog, MaxMessagesInLog);
    Write(setting::DebugInfo, DebugInfo);
    Write(setting::ShowIDs, ShowIDs);
    Write(setting::ShowRunInStatusBar, ShowRunInStatusBar);
    Write(setting::ShowRunTimes, ShowRunTimes);
}

// Category 3, and any number outside 0 to 5 such as 6 or -1, all fall to the default branch and
// get OtherErrors.
std::uint8_t TSettings::LevelOf(int category) const {
    switch (category) {
        case 0: return MatrixErrors;
        case 1: return NumericErrors;
        case 2: return LinkingErrors;
        case 4: return SystemInfo;
        case 5: return UserMessages;
        default: return OtherErrors;
    }
}

}  // namespace dorirav
