#pragma once
// The project file object: the project's data (main lists, counters, the two
// small sets) and its file, a zip archive whose one member holds the data
// stream: magic, version word, the fourteen blocks, the three counters and
// the project settings file byte for byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/project_data.h"
#include "project/zud_archive.h"

namespace dorirav {

class TSettings;

inline constexpr std::string_view kStreamMagic = "KARUV1.1";
inline constexpr std::string_view kOldStreamMagic = "KARUV1.0";
inline constexpr std::int32_t kFileVersion = 5;
// The status of every failed file operation.
inline constexpr std::uint8_t kFileError = 14;

class TOMEFileAccessClass : public TOMEProjectData {
public:
    // The settings object holds the project settings file while a project
    // is open; the file object reads it from and writes it to the stream.
    explicit TOMEFileAccessClass(TSettings& settings);

    // An empty project: no items, counters 0, -1, 0, a new settings file
    // recording its version. Returns 0.
    std::uint8_t CreateNew();
    // Reads a project file. `password` is the one to try (empty asks through
    // `prompt` when the data member is encrypted); it is left holding the
    // password the file was opened with. Returns 0 or 14 with LastError set;
    // on failure the project is left empty.
    std::uint8_t LoadFromFile(const std::string& fileName, std::string& password, const PasswordPrompt& prompt);
    // Writes the project to `fileName`, encrypted when `password` is set.
    // Returns 0 or 14 with LastError set. BackupFailed tells whether the old
    // file could not be kept as ".BAK".
    std::uint8_t SaveToFile(const std::string& fileName, const std::string& password);
    // Empties the project and closes the settings file. Returns 0.
    std::uint8_t CloseFile();

    // The data stream of the open project, and the reverse.
    std::string WriteDataStream() const;
    std::uint8_t ReadDataStream(std::string_view stream);

    bool Modified = false;
    std::string Password;
    std::string LastError;
    bool BackupFailed = false;

private:
    TSettings& settings_;
};

}  // namespace dorirav
