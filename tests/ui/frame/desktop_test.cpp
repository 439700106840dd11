// The desktop file: its byte layout, saving and restoring the open views,
// and what a damaged or foreign file does. Also the delivery of changes.
#include <QMdiArea>
#include <QtTest>

#include "frame_test_registry.h"
#include "probe_view.h"
#include "project_window.h"
#include "ui/frame/desktop_stream.h"
#include "ui/frame/program_registry.h"

namespace dorirav::testing {

namespace {

// A main window with an open project whose probe views of kinds 20 and 21
// can be opened and restored.
struct Frame : ProjectWindow {
    // Clearing the program key stops settings left by an earlier test from leaking in. The
    // factories are registered before the project opens so that restoring can make both probe
    // kinds.
    Frame() {
        OpenProgramKey()->clear();
        for (std::int32_t kind : {view_kind::ClassInformation, view_kind::ObjectInformation})
            window.RegisterView(kind, [kind](TfrmKARUMDIParent&) { return new ProbeView(kind); });
        OpenNewProject();
    }

    QString DesktopPath() const { return QDir(folder.path()).filePath(QStringLiteral("Project.dsk")); }

    void WriteDesktop(const std::string& bytes) const {
        QFile file(DesktopPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    std::string ReadDesktop() const {
        QFile file(DesktopPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // The static_cast assumes that the view found for the kind is a ProbeView. A null result stays
    // null.
    ProbeView* Probe(std::int32_t kind) { return static_cast<ProbeView*>(window.FindViewByKind(kind)); }
};

// A desktop header followed by `records`.
std::string Desktop(std::int32_t version, const std::vector<std::string>& records = {}) {
    // The header is the version followed by the main window rectangle. Records are appended as raw
    // bytes, so a test can pass a truncated or foreign one.
    DesktopWriter writer;
    writer.WriteInt32(version);
    writer.WriteRect(DesktopRect{30, 40, 800, 600});
    std::string bytes = writer.Bytes();
    for (const std::string& record : records) bytes += record;
    return bytes;
}

// A view record with the base part and, for probe views, their number.
std::string Record(std::int32_t kind, DesktopRect rect, std::optional<std::int32_t> probeData = std::nullopt) {
    // Follows the order a view writes itself in: kind, then placement, then any view-specific
    // number.
    DesktopWriter writer;
    writer.WriteInt32(kind);
    WritePlacement(writer, ViewPlacement{rect, window_state::Normal, true});
    if (probeData) writer.WriteInt32(*probeData);
    return writer.Bytes();
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void streamLayoutIsLittleEndianWithZeroEndedStrings() {
        DesktopWriter writer;
        writer.WriteInt32(0x01020304);
        writer.WriteInt32(-2);
        writer.WriteString("ab");
        writer.WriteString("");
        writer.WriteByte(7);
        // 0x01020304 is written low byte first as 04 03 02 01, and -2 as FE FF FF FF. A string is
        // a 4-byte length, its bytes and a trailing zero, so "ab" takes 7 bytes and "" takes 5,
        // giving 8 + 7 + 5 + 1 = 21.
        QCOMPARE(writer.Bytes(), std::string("\x04\x03\x02\x01\xFE\xFF\xFF\xFF"
                                             "\x02\x00\x00\x00"
                                             "ab\0"
                                             "\x00\x00\x00\x00\0"
                                             "\x07",
                                             21));

        DesktopReader reader(writer.Bytes());
        QCOMPARE(reader.ReadInt32(), 0x01020304);
        QCOMPARE(reader.ReadInt32(), -2);
        QCOMPARE(reader.ReadString(), std::string("ab"));
        QCOMPARE(reader.ReadString(), std::string());
        QCOMPARE(reader.ReadByte(), std::uint8_t{7});
        // All 21 bytes have been consumed, so a further integer read reports failure instead of
        // throwing.
        QVERIFY(!reader.TryReadInt32());
    }

    void damagedStreamsAreRefused() {
        struct Case {
            const char* name;
            std::string bytes;
        };
        // Each length field disagrees with the data. The cases are 16 bytes or 0x7FFFFFFF bytes
        // where only three remain, a negative length, and three bytes with no zero after them.
        const Case cases[] = {
            {"string longer than the rest", std::string("\x10\x00\x00\x00" "abc", 7)},
            {"huge string length", std::string("\xFF\xFF\xFF\x7F" "abc", 7)},
            {"negative string length", std::string("\xFF\xFF\xFF\xFF" "abc", 7)},
            {"string without its zero byte", std::string("\x03\x00\x00\x00" "abc", 7)},
        };
        for (const Case& test : cases) {
            DesktopReader reader(test.bytes);
            QVERIFY_THROWS_EXCEPTION(EDesktopFormat, reader.ReadString());
        }
        // Three bytes cannot hold an int32, so TryReadInt32 reports failure while ReadInt32
        // throws.
        DesktopReader shortInt(std::string("\x01\x02\x03", 3));
        QVERIFY(!shortInt.TryReadInt32());
        QVERIFY_THROWS_EXCEPTION(EDesktopFormat, shortInt.ReadInt32());
    }

    void savedViewsComeBackInPlaceWithTheFrontViewInFront() {
        Frame frame;
        auto* back = static_cast<ProbeView*>(frame.window.OpenView(view_kind::ClassInformation));
        back->setGeometry(10, 20, 300, 200);
        back->ownData = 111;
        auto* log = frame.window.OpenView(view_kind::MessageLog);
        log->setGeometry(50, 60, 400, 150);
        auto* front = static_cast<ProbeView*>(frame.window.OpenView(view_kind::ObjectInformation));
        front->setGeometry(90, 30, 250, 180);
        front->ownData = 222;
        // The last opened view is active. It is saved last and must still be restored in front.
        QCOMPARE(frame.window.ActiveView(), front);

        frame.window.SaveDesktop();
        QVERIFY(!frame.window.DesktopModified());
        // Of the header, only the first four bytes (the version) are compared with a fresh header.
        // The next 16 bytes hold the live main window rectangle and are compared with themselves.
        const std::string bytes = frame.ReadDesktop();
        // Header, then the back view first: kind 20, its rectangle, state,
        // visibility and its own number.
        QCOMPARE(bytes.substr(0, 20), Desktop(kDesktopVersion).substr(0, 4) + bytes.substr(4, 16));
        // The 20-byte header is 4 bytes of version plus 16 of rectangle. The back view's record
        // follows as 26 bytes: kind, placement, and its own number 111.
        QCOMPARE(bytes.substr(20, 26), Record(view_kind::ClassInformation, DesktopRect{10, 20, 300, 200}, 111));

        frame.window.LoadDesktop();
        const std::vector<TfrmKARUMDIChild*> views = frame.window.Views();
        // Views() lists front first, so its first entry must be the view that was active when
        // saving.
        QCOMPARE(views.size(), 3u);
        QCOMPARE(views.front()->ViewKind(), view_kind::ObjectInformation);
        QCOMPARE(frame.Probe(view_kind::ObjectInformation)->ownData, 222);
        QCOMPARE(frame.Probe(view_kind::ClassInformation)->ownData, 111);
        QCOMPARE(frame.Probe(view_kind::ClassInformation)->geometry(), QRect(10, 20, 300, 200));
        QCOMPARE(frame.window.FindViewByKind(view_kind::MessageLog)->geometry(), QRect(50, 60, 400, 150));
        // Loading must leave every restored view ready and must not itself mark the desktop
        // modified.
        for (TfrmKARUMDIChild* view : views) QVERIFY(view->Ready);
        QVERIFY(!frame.window.DesktopModified());
        QVERIFY(frame.host.messages.empty());
    }

    void restoringDesktops() {
        struct Case {
            const char* name;
            std::string bytes;
            std::vector<std::int32_t> kinds;  // restored, back to front
            bool warned;
        };
        const DesktopRect rect{5, 5, 200, 100};
        const Case cases[] = {
            {"header only: main window placement alone", Desktop(kDesktopVersion), {}, false},
            {"compiler output and symbols records are skipped",
             Desktop(kDesktopVersion, {Record(view_kind::CompilerOutput, rect), Record(view_kind::ModelSymbols, rect),
                                       Record(view_kind::ClassInformation, rect, 7)}),
             {view_kind::ClassInformation}, false},
            {"wrong version", Desktop(13, {Record(view_kind::ClassInformation, rect, 7)}), {}, true},
            {"truncated record gives a blank desktop",
             Desktop(kDesktopVersion, {Record(view_kind::MessageLog, rect),
                                       Record(view_kind::ClassInformation, rect, 7).substr(0, 10)}),
             {}, false},
            {"a kind this program cannot make ends the restoring",
             Desktop(kDesktopVersion, {Record(view_kind::MessageLog, rect), Record(99, rect),
                                       Record(view_kind::ClassInformation, rect, 7)}),
             {view_kind::MessageLog}, false},
            {"shorter than its version is silently blank", std::string("\x0E\x00", 2), {}, false},
        };
        // A fresh Frame for each case keeps one case's views and messages out of the next.
        for (const Case& test : cases) {
            Frame frame;
            frame.WriteDesktop(test.bytes);
            frame.window.LoadDesktop();

            std::vector<std::int32_t> kinds;
            const std::vector<TfrmKARUMDIChild*> views = frame.window.Views();
            // Reversed because Views() lists front first while the expected kinds run back to
            // front.
            for (auto view = views.rbegin(); view != views.rend(); ++view) kinds.push_back((*view)->ViewKind());
            // A truncated record removes even the message log restored before it, whereas an
            // unknown kind 99 keeps the views before it and drops those after it.
            QVERIFY2(kinds == test.kinds, test.name);
            // Only the wrong version warns. A truncated record, an unknown kind or a two-byte file
            // ends restoring without a message.
            QVERIFY2(frame.host.messages.empty() != test.warned, test.name);
            // Whatever the failure, the project stays open and every busy state begun while
            // loading has been ended.
            QVERIFY2(frame.window.Manager().IsProjectOpen(), test.name);
            QVERIFY2(frame.host.busyDepth == 0, test.name);
        }
    }

    void pluginRecordsGoToThePluginRestorer() {
        Frame frame;
        QStringList restored;
        // The restorer receives the plug-in path and the reader positioned after it. It reads the
        // placement itself, so that the following message log record starts at the right byte.
        frame.window.SetPluginViewRestorer([&restored](const QString& path, DesktopReader& reader) {
            ReadPlacement(reader);
            restored << path;
        });
        DesktopWriter plugin;
        plugin.WriteInt32(view_kind::Plugin);
        plugin.WriteString("/opt/Plugins/tools.so");
        WritePlacement(plugin, ViewPlacement{});
        frame.WriteDesktop(Desktop(kDesktopVersion, {plugin.Bytes(), Record(view_kind::MessageLog, {1, 2, 300, 100})}));

        frame.window.LoadDesktop();
        QCOMPARE(restored, QStringList{QStringLiteral("/opt/Plugins/tools.so")});
        QVERIFY(frame.window.FindViewByKind(view_kind::MessageLog) != nullptr);
    }

    void headerPlacesTheMainWindow() {
        Frame frame;
        frame.WriteDesktop(Desktop(kDesktopVersion));
        frame.window.LoadDesktop();
        // These are the values Desktop() writes into every header.
        QCOMPARE(frame.window.geometry(), QRect(30, 40, 800, 600));
    }

    void missingDesktopIsSilentlyBlank() {
        Frame frame;
        frame.window.OpenView(view_kind::MessageLog);
        // With no desktop file on disk, loading closes the open message log and shows no message.
        frame.window.LoadDesktop();
        QVERIFY(frame.window.Views().empty());
        QVERIFY(frame.host.messages.empty());

        // A project opened without a desktop of its own shows its classes;
        // one whose saved desktop is empty stays empty.
        frame.window.SaveProjectFile();
        const QString project = QString::fromStdString(frame.window.Manager().GetProjectFileName());
        // Removing the desktop file before reopening makes the open fall back to the class
        // information view.
        QFile::remove(frame.DesktopPath());
        frame.window.Manager().CloseProject();
        frame.window.OpenProjectFile(project);
        QVERIFY(frame.window.FindViewByKind(view_kind::ClassInformation) != nullptr);
        frame.window.CloseAllViews();
        // Saving with no views writes a desktop with no records. On reopen that empty desktop is
        // kept, and the class information view is not shown.
        frame.window.SaveDesktop();
        frame.window.Manager().CloseProject();
        frame.window.OpenProjectFile(project);
        QVERIFY(frame.window.Views().empty());
    }

    void changesReachEveryReadyViewDespiteFailures() {
        Frame frame;
        auto* failing = static_cast<ProbeView*>(frame.window.OpenView(view_kind::ClassInformation));
        auto* other = static_cast<ProbeView*>(frame.window.OpenView(view_kind::ObjectInformation));
        failing->failOnNotice = true;
        auto* unready = new ProbeView(view_kind::ClassInformation);
        // Added without OpenView, so this view is never made ready and receives no notices.
        frame.window.AddView(unready);

        // The failing view still records StepAdvanced, and its failure does not keep the notice
        // from the next view.
        frame.window.BroadcastChange(kind::StepAdvanced, nullptr);
        // Every view opened through OpenView got its first full refresh.
        QCOMPARE(failing->notices, (std::vector<int>{kind::Refresh, kind::StepAdvanced}));
        QCOMPARE(other->notices, (std::vector<int>{kind::Refresh, kind::StepAdvanced}));
        QVERIFY(unready->notices.empty());

        // Saving the project has every view commit, ready or not, so each count reaches 1.
        frame.window.Manager().SaveProject();
        QCOMPARE(failing->commits, 1);
        QCOMPARE(other->commits, 1);
        QCOMPARE(unready->commits, 1);
    }

    void openingASingleViewTwiceBringsTheFirstForward() {
        Frame frame;
        TfrmKARUMDIChild* first = frame.window.OpenView(view_kind::MessageLog);
        frame.window.OpenView(view_kind::ClassInformation);
        first->showMinimized();
        // Opening a kind that is already open returns the existing view, restores it from
        // minimized and activates it, with no second view made.
        QCOMPARE(frame.window.OpenView(view_kind::MessageLog), first);
        QCOMPARE(frame.window.Views().size(), 2u);
        QCOMPARE(frame.window.ActiveView(), first);
        QVERIFY(!first->isMinimized());
    }

    void viewPlacementMarksTheDesktopOnlyOutsideLoading() {
        Frame frame;
        frame.window.SaveDesktop();
        // Loading straight after saving leaves the desktop unmodified. Afterwards, opening a view
        // or moving one marks it.
        frame.window.LoadDesktop();
        QVERIFY(!frame.window.DesktopModified());
        TfrmKARUMDIChild* view = frame.window.OpenView(view_kind::MessageLog);
        QVERIFY(frame.window.DesktopModified());
        frame.window.SaveDesktop();
        view->move(view->pos() + QPoint(5, 5));
        QVERIFY(frame.window.DesktopModified());
    }
};

// The static object adds this class to FrameTests before main runs.
static const RegisterFrameTest<DesktopTest> registered;

}  // namespace dorirav::testing

#include "desktop_test.moc"
