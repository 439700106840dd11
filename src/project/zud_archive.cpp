/*
 * Reads and writes a project's data stream inside a zip archive through libzip. Reading opens the
 * file as an archive and accepts it only when it holds one member with the data name. If that
 * member is encrypted and no password is known, it asks through the prompt, then extracts the
 * member in chunks capped at 4 GiB. Other failures along the way fall back to reading the whole
 * file as the stream. Writing builds the archive in a freshly reserved file beside the target,
 * copies the old file to the backup name, and then renames the new file over the target.
 */
#include "project/zud_archive.h"

#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

namespace dorirav {
namespace {

namespace fs = std::filesystem;

// A decompressed stream larger than this is refused rather than read: the
// records' own lengths cannot describe more.
constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{4} << 30;

// zip_discard closes without writing, so an archive dropped on an error path leaves the file on
// disk as it was.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
    void operator()(zip_file_t* member) const { zip_fclose(member); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using MemberPtr = std::unique_ptr<zip_file_t, MemberCloser>;

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "Cannot open " + path;
        return false;
    }
    // The size is found by seeking to the end. A negative tellg result or a size over the cap is
    // refused before any memory is reserved.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxStreamBytes) {
        error = "Cannot read " + path;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(bytes.data(), size)) {
        error = "Cannot read " + path;
        return false;
    }
    return true;
}

// Reads a member in chunks, so memory follows what actually decompresses
// rather than the size the archive claims.
bool ReadMember(zip_file_t* member, std::string& stream, std::string& error) {
    stream.clear();
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_fread(member, chunk, sizeof chunk);
        if (got < 0) {
            error = std::string("Cannot extract ") + kDataMemberName + ": " + zip_file_strerror(member);
            return false;
        }
        // zip_fread returns 0 at the end of the member.
        if (got == 0) return true;
        // Checked before appending, so the stream never grows past the cap.
        if (stream.size() + static_cast<std::uint64_t>(got) > kMaxStreamBytes) {
            error = std::string(kDataMemberName) + " is too large";
            return false;
        }
        stream.append(chunk, static_cast<std::size_t>(got));
    }
}

// The single data member of an archive, or none when `path` is not such an
// archive.
std::optional<zip_uint64_t> SingleDataMember(zip_t* archive) {
    // An archive with more or fewer entries, or with one entry of another name, is not a project
    // archive, and the caller then reads the file itself.
    if (zip_get_num_entries(archive, 0) != 1) return std::nullopt;
    const char* name = zip_get_name(archive, 0, ZIP_FL_ENC_RAW);
    if (name == nullptr || std::string_view(name) != kDataMemberName) return std::nullopt;
    return 0;
}

bool MemberEncrypted(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A member whose details cannot be read counts as unencrypted; opening it then decides whether
    // it can be read.
    if (zip_stat_index(archive, index, 0, &stat) != 0) return false;
    return (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
}

// A file name in `folder` that did not exist a moment ago, created empty and
// exclusively so nobody else can take it.
std::optional<fs::path> ReserveFileIn(const fs::path& folder, const std::string& stem) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Up to 100 random names are tried. Mode "x" makes fopen fail with EEXIST when a name is
    // taken, and any other failure ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / (stem + ".saving-" + std::to_string(random() % 1000000000ULL));
        std::FILE* file = std::fopen(candidate.c_str(), "wx");
        if (file != nullptr) {
            std::fclose(file);
            return candidate;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool WriteArchiveTo(const fs::path& target, std::string_view stream, const std::string& password, std::string& error) {
    int code = 0;
    ArchivePtr archive(zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = std::string("Cannot create ") + target.string() + ": " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    // libzip reads this buffer only when the archive is closed, so stream must stay valid until
    // zip_close below; freep 0 leaves the buffer with the caller.
    zip_source_t* source = zip_source_buffer(archive.get(), stream.data(), stream.size(), 0);
    if (source == nullptr) {
        error = zip_strerror(archive.get());
        return false;
    }
    const zip_int64_t index = zip_file_add(archive.get(), kDataMemberName, source, ZIP_FL_OVERWRITE);
    if (index < 0) {
        // The source is freed here because zip_file_add failed; on success the archive owns it.
        zip_source_free(source);
        error = zip_strerror(archive.get());
        return false;
    }
    const auto member = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), member, ZIP_CM_DEFLATE, 6) != 0 ||
        (!password.empty() &&
         zip_file_set_encryption(archive.get(), member, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)) {
        error = zip_strerror(archive.get());
        return false;
    }
    // Released first because zip_close frees the archive on success; on failure the archive stays
    // open and is discarded by hand.
    zip_t* raw = archive.release();
    if (zip_close(raw) != 0) {
        error = std::string("Cannot write ") + target.string() + ": " + zip_strerror(raw);
        zip_discard(raw);
        return false;
    }
    return true;
}

}  // namespace

std::string BackupPathFor(const std::string& path) {
    fs::path backup(path);
    backup.replace_extension(".BAK");
    return backup.string();
}

ArchiveReadResult ReadProjectStream(const std::string& path, std::string& password, const PasswordPrompt& prompt) {
    ArchiveReadResult result;
    int code = 0;
    ArchivePtr archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (archive) {
        if (const auto index = SingleDataMember(archive.get())) {
            if (MemberEncrypted(archive.get(), *index) && password.empty()) {
                // A missing prompt is treated the same as a cancelled one.
                std::optional<std::string> entered = prompt ? prompt() : std::nullopt;
                if (!entered) {
                    result.status = ArchiveReadStatus::PasswordCancelled;
                    result.error = "Password Cancelled";
                    return result;
                }
                password = *entered;
            }
            MemberPtr member(zip_fopen_index_encrypted(archive.get(), *index, 0,
                                                       password.empty() ? nullptr : password.c_str()));
            if (member && ReadMember(member.get(), result.stream, result.error)) {
                result.status = ArchiveReadStatus::Ok;
                result.fromArchive = true;
                return result;
            }
            // A wrong password or a damaged member: fall back to the file.
            password.clear();
        }
    }
    // Drops any partly extracted member before the file is read whole.
    result.stream.clear();
    if (ReadWholeFile(path, result.stream, result.error)) result.status = ArchiveReadStatus::Ok;
    return result;
}

ArchiveWriteResult WriteProjectArchive(const std::string& path, std::string_view stream, const std::string& password) {
    ArchiveWriteResult result;
    const fs::path target(path);
    fs::path folder = target.parent_path();
    // A bare file name has an empty parent, so the temporary file then goes in the current folder.
    if (folder.empty()) folder = ".";
    // The temporary file sits in the target's folder so that the final rename does not cross file
    // systems.
    const auto temporary = ReserveFileIn(folder, target.filename().string());
    if (!temporary) {
        result.error = "Cannot create a file in " + folder.string();
        return result;
    }
    if (!WriteArchiveTo(*temporary, stream, password, result.error)) {
        std::error_code ignored;
        fs::remove(*temporary, ignored);
        return result;
    }
    std::error_code failure;
    // The old file is copied rather than moved, so the target stays in place until the rename
    // below replaces it. A failed backup is reported but does not stop the save.
    if (fs::exists(target, failure)) {
        const fs::path backup(BackupPathFor(path));
        std::error_code backupError;
        fs::remove(backup, backupError);
        fs::copy_file(target, backup, fs::copy_options::overwrite_existing, backupError);
        result.backupFailed = static_cast<bool>(backupError);
    }
    // failure is reused here: rename overwrites any error left by the exists check.
    fs::rename(*temporary, target, failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(*temporary, ignored);
        result.error = "Cannot replace " + path + ": " + failure.message();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace dorirav
