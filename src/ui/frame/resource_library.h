#pragma once
// The resource library delivered beside the program: the class bitmaps and
// the program's nine custom cursors. It exports one lookup function,
//   extern "C" const unsigned char* VozeResource(const char* name, unsigned long* size);
// which answers the bytes of a bitmap file ("DEFAULTICON", "DELAYICON",
// "GLOBALICON", "CURSOR1" to "CURSOR9"), or null for an unknown name.

#include <QCursor>
#include <QLibrary>
#include <string>

namespace dorirav {

class ResourceLibrary {
public:
    static constexpr const char* kName = "VOZERes";
    static constexpr int kCursorCount = 9;

    // Looks beside the program first, then in the installation's
    // resource folder, then where the system looks.
    bool Load();
    // Loads the first of `candidates` (library paths or names) that works.
    bool Load(const QStringList& candidates);
    bool Loaded() const { return lookup_ != nullptr; }
    void Unload();

    // The bytes of a bitmap file; empty when the library or the name is missing.
    std::string Bitmap(const std::string& name) const;

    // Puts resource cursor 1 to 9 into the program's cursor slots.
    void InstallCursors() const;

private:
    using Lookup = const unsigned char* (*)(const char*, unsigned long*);
    QLibrary library_;
    Lookup lookup_ = nullptr;
};

// A cursor slot of the program (1 to 9); the arrow when the slot is empty.
QCursor ProgramCursor(int slot);

}  // namespace dorirav
