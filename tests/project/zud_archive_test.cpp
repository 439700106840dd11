/*
 * Tests the .zud project archive. WriteProjectArchive stores a project stream as one deflated
 * member, optionally protected by a password. ReadProjectStream returns the stream from the
 * archive, or the raw file bytes when the file is not an archive. A password string passed by
 * reference carries a known password from one read to the next, and a callback is asked only when
 * that password does not open the archive. Saving moves the previous file to the backup path from
 * BackupPathFor, a failed write must leave the project file and folder unchanged, and each test
 * runs in its own temporary folder, which is removed afterwards.
 */
#include "project/zud_archive.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace dorirav {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder named from the process id and the test name, so separate tests
// and concurrent runs never share files; TearDown removes the folder and everything in it.
class ZudArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zud-archive-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Reads a whole file as bytes; a file that cannot be opened gives an empty string.
    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // Writes the bytes in binary mode, replacing any earlier content; the temporary stream is
    // closed at the end of the statement.
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path folder_;
};

TEST_F(ZudArchiveTest, RoundTripsTheStreamThroughOneMember) {
    const std::string path = PathOf("project.zud");
    // The explicit length of 12 keeps the embedded zero bytes, which a plain C string would cut
    // off. The 100000 repeated bytes then make the compression visible in the file size.
    std::string stream("KARUV1.1\x05\0\0\0", 12);
    stream += std::string(100000, 'x');
    ASSERT_TRUE(WriteProjectArchive(path, stream, "").ok);

    std::string password;
    // A null callback is enough here, because the archive was written without a password.
    auto result = ReadProjectStream(path, password, nullptr);
    EXPECT_EQ(result.status, ArchiveReadStatus::Ok);
    EXPECT_TRUE(result.fromArchive);
    EXPECT_EQ(result.stream, stream);
    EXPECT_LT(fs::file_size(path), 2000u) << "the member is deflated";
    // Nothing but the project file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ZudArchiveTest, EncryptedArchiveAsksForThePasswordOnce) {
    const std::string path = PathOf("secret.zud");
    ASSERT_TRUE(WriteProjectArchive(path, "data stream", "pw123").ok);

    // Counts the callback calls; a password that opens the archive is stored in password for later
    // reads.
    int asked = 0;
    std::string password;
    auto result = ReadProjectStream(path, password, [&] {
        ++asked;
        return std::optional<std::string>("pw123");
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.status, ArchiveReadStatus::Ok);
    EXPECT_EQ(result.stream, "data stream");
    EXPECT_EQ(password, "pw123");

    // A known password is not asked for again.
    result = ReadProjectStream(path, password, [&] {
        ++asked;
        // This callback would cancel if it were called, so a successful read also shows that it
        // was never asked.
        return std::optional<std::string>();
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.stream, "data stream");
}

TEST_F(ZudArchiveTest, CancelledOrWrongPasswordNeverYieldsTheMember) {
    const std::string path = PathOf("secret.zud");
    ASSERT_TRUE(WriteProjectArchive(path, "data stream", "right").ok);

    std::string password;
    // An empty optional from the callback means cancel, which has its own status and error text.
    auto cancelled = ReadProjectStream(path, password, [] { return std::optional<std::string>(); });
    EXPECT_EQ(cancelled.status, ArchiveReadStatus::PasswordCancelled);
    EXPECT_EQ(cancelled.error, "Password Cancelled");

    // A wrong password given in advance is not reported as a password error, and ReadProjectStream
    // clears it so it is not tried again.
    password = "wrong";
    auto wrong = ReadProjectStream(path, password, nullptr);
    EXPECT_FALSE(wrong.fromArchive) << "the file itself is taken as the stream, which then fails to parse";
    EXPECT_NE(wrong.stream, "data stream");
    EXPECT_TRUE(password.empty());
}

TEST_F(ZudArchiveTest, NonArchivesAreReadAsRawStreams) {
    const std::string raw = PathOf("raw.zud");
    // Bytes that do not form an archive come back unchanged, with status Ok and fromArchive false.
    WriteFile(raw, "KARUV1.0 raw stream");
    std::string password;
    auto result = ReadProjectStream(raw, password, nullptr);
    EXPECT_EQ(result.status, ArchiveReadStatus::Ok);
    EXPECT_FALSE(result.fromArchive);
    EXPECT_EQ(result.stream, "KARUV1.0 raw stream");

    // A missing file is the only case in this test reported as Failed.
    auto missing = ReadProjectStream(PathOf("absent.zud"), password, nullptr);
    EXPECT_EQ(missing.status, ArchiveReadStatus::Failed);
}

// After three saves the newest stream is in the project file and the one before it is in the
// backup, so the first stream is gone. BackupPathFor replaces only the last extension, turning
// my.model.zud into my.model.BAK.
TEST_F(ZudArchiveTest, SavingKeepsThePreviousFileAsBackup) {
    const std::string path = PathOf("my.model.zud");
    ASSERT_TRUE(WriteProjectArchive(path, "first", "").ok);
    ASSERT_TRUE(WriteProjectArchive(path, "second", "").ok);
    ASSERT_TRUE(WriteProjectArchive(path, "third", "").ok);

    EXPECT_EQ(BackupPathFor(path), PathOf("my.model.BAK"));
    std::string password;
    EXPECT_EQ(ReadProjectStream(path, password, nullptr).stream, "third");
    EXPECT_EQ(ReadProjectStream(BackupPathFor(path), password, nullptr).stream, "second");
}

TEST_F(ZudArchiveTest, FailedWriteLeavesTheProjectFileAndFolderAsTheyWere) {
    const std::string path = PathOf("kept.zud");
    ASSERT_TRUE(WriteProjectArchive(path, "original", "").ok);
    const std::string before = ReadFile(path);

    // A file-size limit makes writing the new archive fail part way through
    // (it applies to every user, unlike folder permissions).
    std::string incompressible(200000, '\0');
    // A fixed seed makes the bytes the same on every run.
    std::mt19937 random(7);
    for (char& c : incompressible) c = static_cast<char>(random());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; while the signal
    // is ignored, the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    auto result = WriteProjectArchive(path, incompressible, "");
    // The limit and the handler are put back straight after the write, before any check runs.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    // The old file must be byte-for-byte unchanged, no backup may have been made from it, and no
    // partial file may be left beside it.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(fs::exists(BackupPathFor(path)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace dorirav
