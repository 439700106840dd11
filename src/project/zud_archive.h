#pragma once
// The outer container of a project file: a zip archive with one member
// holding the project's data stream.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorirav {

inline constexpr const char* kDataMemberName = "VOZEDataFile";

// Asked when the data member is encrypted and no password is known; no value
// means the person cancelled.
using PasswordPrompt = std::function<std::optional<std::string>()>;

enum class ArchiveReadStatus { Ok, PasswordCancelled, Failed };

struct ArchiveReadResult {
    ArchiveReadStatus status = ArchiveReadStatus::Failed;
    std::string stream;   // the data stream
    std::string error;    // why it failed
    bool fromArchive = false;  // false: the file itself was taken as the stream
};

// Reads the data stream of `path`. When the file is an archive with exactly
// one member named "VOZEDataFile", the member is extracted (asking for the
// password through `prompt` when it is encrypted and `password` is empty; a
// password that opens it is left in `password`). Any other file, and an
// archive that cannot be extracted (a wrong password), is taken whole as the
// data stream and the password is forgotten.
ArchiveReadResult ReadProjectStream(const std::string& path, std::string& password, const PasswordPrompt& prompt);

struct ArchiveWriteResult {
    bool ok = false;
    std::string error;
    // Set when the previous file could not be kept as the backup; the save
    // itself went on.
    bool backupFailed = false;
};

// Writes `stream` as the single deflated member of a new archive at `path`,
// encrypted with traditional zip encryption when `password` is not empty.
// The archive is written to a new file in the target's folder first; only
// then is an existing file moved to the ".BAK" name (replacing an older
// backup) and the new one renamed into place, so the project file is never
// missing or half-written.
ArchiveWriteResult WriteProjectArchive(const std::string& path, std::string_view stream, const std::string& password);

// `path` with its extension replaced by ".BAK".
std::string BackupPathFor(const std::string& path);

}  // namespace dorirav
