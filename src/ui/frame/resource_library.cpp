/*
 * Finds and loads the resource library at run time, resolves its single lookup function, and uses
 * it to hand out bitmap bytes and build the program's custom cursors. Load must succeed before
 * Bitmap or InstallCursors yield anything; until then both behave as if every name were missing.
 * Installed cursors live in one function-local static array shared by the whole program, so
 * ProgramCursor sees them whichever ResourceLibrary installed them, and they remain after Unload.
 */
#include "ui/frame/resource_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <array>
#include <optional>

#include "dorirav_build_info.h"

namespace dorirav {

namespace {

// Which slot each resource cursor goes to: resource cursor n lands in
// kCursorSlots[n - 1].
constexpr std::array<int, ResourceLibrary::kCursorCount> kCursorSlots{2, 3, 4, 1, 5, 6, 7, 8, 9};

// The array has one more entry than there are cursors, so slots 1 to 9 index it directly and entry
// 0 is never filled.
std::array<std::optional<QCursor>, ResourceLibrary::kCursorCount + 1>& CursorSlots() {
    static std::array<std::optional<QCursor>, ResourceLibrary::kCursorCount + 1> installed;
    return installed;
}

}  // namespace

bool ResourceLibrary::Load() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString name = QString::fromLatin1(kName);
    // The second candidate is the library name inside the installation's resource folder, beneath
    // the program folder.
    const QString installed = QDir(programFolder.filePath(QString::fromLatin1(installed::kResourceFolder))).filePath(name);
    return Load({programFolder.filePath(name), installed, name});
}

bool ResourceLibrary::Load(const QStringList& candidates) {
    // Unloading first releases any library from an earlier successful Load before trying again.
    Unload();
    for (const QString& candidate : candidates) {
        library_.setFileName(candidate);
        if (!library_.load()) continue;
        lookup_ = reinterpret_cast<Lookup>(library_.resolve("VozeResource"));
        // A library that loads but lacks the lookup symbol is unloaded, and the next candidate is
        // tried.
        if (lookup_ != nullptr) return true;
        library_.unload();
    }
    return false;
}

void ResourceLibrary::Unload() {
    // The loaded state depends on lookup_, so the library is unloaded only after a successful
    // Load.
    if (lookup_ == nullptr) return;
    lookup_ = nullptr;
    library_.unload();
}

std::string ResourceLibrary::Bitmap(const std::string& name) const {
    if (lookup_ == nullptr) return {};
    unsigned long size = 0;
    const unsigned char* bytes = lookup_(name.c_str(), &size);
    if (bytes == nullptr) return {};
    // The bytes are copied into the string, so the result stays valid after Unload.
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

void ResourceLibrary::InstallCursors() const {
    for (int resource = 1; resource <= kCursorCount; ++resource) {
        const std::string bytes = Bitmap("CURSOR" + std::to_string(resource));
        QPixmap picture;
        // A missing or undecodable bitmap leaves its slot unchanged, so ProgramCursor keeps
        // returning whatever it returned before.
        if (bytes.empty() || !picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                                   static_cast<uint>(bytes.size()), "BMP"))
            continue;
        // The cursors are drawn with magenta as the transparent colour and
        // their hot spot at the top left corner.
        picture.setMask(picture.createMaskFromColor(Qt::magenta));
        // For example, resource 1 reads kCursorSlots[0] and lands in slot 2.
        CursorSlots()[kCursorSlots[resource - 1]] = QCursor(picture, 0, 0);
    }
}

QCursor ProgramCursor(int slot) {
    // Slot numbers out of range, and slots never filled, get the standard arrow.
    if (slot >= 1 && slot <= ResourceLibrary::kCursorCount && CursorSlots()[slot]) return *CursorSlots()[slot];
    return QCursor(Qt::ArrowCursor);
}

}  // namespace dorirav
