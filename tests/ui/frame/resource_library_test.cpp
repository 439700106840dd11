// The resource library: its bitmaps decode at the expected sizes and its
// cursors land in their slots.
#include <QImage>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/frame/resource_library.h"

namespace dorirav::testing {

class ResourceLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void bitmapsAndCursors() {
        ResourceLibrary library;
        // Load fails when no path in the list loads, and Bitmap then returns an empty string; it
        // succeeds when the list holds one loadable path, even after a missing one.
        QVERIFY(!library.Load({QStringLiteral("/nonexistent/libVOZERes.so")}));
        QVERIFY(library.Bitmap("DEFAULTICON").empty());
        QVERIFY(library.Load({QStringLiteral("/nonexistent/libVOZERes.so"), QStringLiteral(VOZE_RESOURCES)}));

        const std::pair<const char*, int> pictures[] = {
            {"DEFAULTICON", 16}, {"DELAYICON", 16}, {"GLOBALICON", 16}, {"CURSOR1", 32}, {"CURSOR9", 32}};
        // Each bitmap is decoded as BMP data, with icons at 16 by 16 and cursors at 32 by 32; an
        // unknown name gives an empty string.
        for (const auto& [name, size] : pictures) {
            const std::string bytes = library.Bitmap(name);
            QImage picture;
            QVERIFY2(picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                          static_cast<int>(bytes.size()), "BMP"),
                     name);
            QCOMPARE(picture.size(), QSize(size, size));
        }
        QVERIFY(library.Bitmap("NOSUCHICON").empty());

        // Slot 1 is still an arrow before InstallCursors. Afterwards slots 1 to kCursorCount
        // become bitmap cursors, while slot 0, outside that range, stays an arrow.
        QCOMPARE(ProgramCursor(1).shape(), Qt::ArrowCursor);
        library.InstallCursors();
        for (int slot = 1; slot <= ResourceLibrary::kCursorCount; ++slot)
            QCOMPARE(ProgramCursor(slot).shape(), Qt::BitmapCursor);
        QCOMPARE(ProgramCursor(0).shape(), Qt::ArrowCursor);
        library.Unload();
        QVERIFY(!library.Loaded());
    }
};

static const RegisterFrameTest<ResourceLibraryTest> registered;

}  // namespace dorirav::testing

#include "resource_library_test.moc"
