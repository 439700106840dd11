/*
 * Saves and loads a project as one data stream. WriteDataStream lays out a magic string, a version
 * word, the items from SaveBody, the three ID counters, and then the settings file text behind its
 * length. ReadDataStream takes these back in the same order. LoadFromFile and SaveToFile wrap the
 * stream in the project archive and keep LastError, Modified, Password and BackupFailed up to
 * date. A failed load or read empties the project and returns kFileError.
 */
#include "project/file_access.h"


#include "model/tagged_stream.h"
#include "project/settings.h"

namespace dorirav {
namespace {

// Four bytes, lowest first: 5 gives 05 00 00 00, and -1 gives FF FF FF FF through the unsigned
// cast.
void AppendRawInt32(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// The reverse of AppendRawInt32, and the caller must supply at least four bytes. Byte 3 is shifted
// in first so that byte 0 ends lowest, so 05 00 00 00 reads as 5.
std::int32_t RawInt32(std::string_view bytes) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(bits);
}

}  // namespace

TOMEFileAccessClass::TOMEFileAccessClass(TSettings& settings) : settings_(settings) {}

// Unlike CloseFile, this also clears LastError, leaving an empty project with no error.
std::uint8_t TOMEFileAccessClass::CreateNew() {
    ClearAll();
    ResetCounters();
    Modified = false;
    LastError.clear();
    settings_.CloseFile();
    settings_.OpenNewFile();
    return 0;
}

std::uint8_t TOMEFileAccessClass::CloseFile() {
    settings_.CloseFile();
    Modified = false;
    ClearAll();
    ResetCounters();
    return 0;
}

// Throws ETaggedStreamError when SaveBody reports a failure. The magic and version word are raw
// bytes, while the counters go through the tagged writer in class, object, run order, which
// ReadDataStream must match.
std::string TOMEFileAccessClass::WriteDataStream() const {
    std::string stream;
    TTaggedWriter writer(stream);
    writer.WriteRaw(kStreamMagic);
    AppendRawInt32(stream, kFileVersion);
    if (SaveBody(writer) != 0) throw ETaggedStreamError("a project item could not be written");
    writer.WriteInteger(ClassIDCounter);
    writer.WriteInteger(ObjectIDCounter);
    writer.WriteInteger(RunCodeCounter);
    const std::string settingsText = settings_.FileText();
    // The settings text goes last, behind a raw four-byte length, so that the reader can check the
    // length against the bytes left.
    AppendRawInt32(stream, static_cast<std::int32_t>(settingsText.size()));
    stream += settingsText;
    return stream;
}

// The project is cleared before reading, so a failed read never mixes old items with new ones.
std::uint8_t TOMEFileAccessClass::ReadDataStream(std::string_view stream) {
    ClearAll();
    ResetCounters();
    try {
        // Both magics are eight characters long, so one length splits off the prefix.
        if (stream.size() < kOldStreamMagic.size()) throw ETaggedStreamError("the file is too short");
        std::string_view rest = stream.substr(kOldStreamMagic.size());
        int version = 0;
        // Only the old magic is recognised here. With it there is no version word and the reader
        // gets version 0; any other prefix is taken to be followed by a four-byte version, which
        // is 5 for streams written here.
        if (stream.substr(0, kOldStreamMagic.size()) != kOldStreamMagic) {
            if (rest.size() < 4) throw ETaggedStreamError("the file has no version word");
            version = RawInt32(rest);
            rest.remove_prefix(4);
        }
        TTaggedReader reader(rest, version);
        if (LoadBody(reader) != 0) throw ETaggedStreamError("the project items could not be read");
        const std::int32_t classes = reader.ReadInteger();
        const std::int32_t objects = reader.ReadInteger();
        const std::int32_t runs = reader.ReadInteger();
        std::string_view settingsLength = reader.ReadRaw(4);
        const std::int32_t length = RawInt32(settingsLength);
        // A negative length, or one beyond the bytes left, is rejected before the settings file is
        // touched.
        if (length < 0 || static_cast<std::size_t>(length) > reader.Remaining())
            throw ETaggedStreamError("the settings file is cut short");
        settings_.CloseFile();
        settings_.OpenFile(reader.ReadRaw(static_cast<std::size_t>(length)));
        // The counters wait in locals until the settings file has opened, so they are set only
        // after every read has succeeded.
        ClassIDCounter = classes;
        ObjectIDCounter = objects;
        RunCodeCounter = runs;
    } catch (const std::exception& error) {
        // Any std::exception, whether from the tagged reader or the settings file, becomes
        // LastError and status 14, with the project emptied again.
        LastError = error.what();
        ClearAll();
        ResetCounters();
        return kFileError;
    }
    return 0;
}

std::uint8_t TOMEFileAccessClass::LoadFromFile(const std::string& fileName, std::string& password,
                                               const PasswordPrompt& prompt) {
    LastError.clear();
    Modified = false;
    // Password is handed to the archive reader and then copied back, so the caller's string ends
    // up holding whatever Password held after the read.
    Password = password;
    ArchiveReadResult archive = ReadProjectStream(fileName, Password, prompt);
    password = Password;
    if (archive.status != ArchiveReadStatus::Ok) {
        LastError = archive.error;
        ClearAll();
        ResetCounters();
        return kFileError;
    }
    const std::uint8_t status = ReadDataStream(archive.stream);
    // Modified is cleared again after the stream is read, whatever the read left in it.
    Modified = false;
    return status;
}

std::uint8_t TOMEFileAccessClass::SaveToFile(const std::string& fileName, const std::string& password) {
    LastError.clear();
    // BackupFailed is reset so it reports only this save; it is taken from the archive result even
    // when the write itself fails.
    BackupFailed = false;
    Password = password;
    std::string stream;
    try {
        stream = WriteDataStream();
    } catch (const std::exception& error) {
        LastError = error.what();
        return kFileError;
    }
    const ArchiveWriteResult written = WriteProjectArchive(fileName, stream, Password);
    BackupFailed = written.backupFailed;
    if (!written.ok) {
        LastError = written.error;
        return kFileError;
    }
    // Only a complete write clears Modified; a failed one leaves it as it was.
    Modified = false;
    return 0;
}

}  // namespace dorirav
