// The auto-start library run: which exports lead to which actions, and how
// failures end it.
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/frame/auto_start.h"

namespace dorirav::testing {

namespace {

// Stands in for the window's auto-start actions. Each action appends a line to calls, and opening
// a project sets open so that the project-open query reports true from then on.
struct Recorder {
    AutoStartActions Actions() {
        return {[this](const QString& password) { calls << QStringLiteral("password ") + password; },
                [this](const QString& path) {
                    calls << QStringLiteral("open ") + path;
                    open = true;
                },
                [this] { return open; },
                [this](const QString& name) { calls << QStringLiteral("view ") + name; }};
    }
    QStringList calls;
    bool open = false;
};

}  // namespace

class AutoStartTest : public QObject {
    Q_OBJECT

private slots:
    void exportsDriveTheStart() {
        qputenv("DORIRAV_AUTOSTART_PROJECT", "/data/Catchment.zud");
        Recorder recorder;
        TAutoLoadDLLProgressForm log;
        // The library at AUTO_START_PROBE supplies the password, the project path from the
        // environment variable set above and the view name, and these must reach the actions in
        // that order.
        const std::optional<QString> failure = RunAutoStartLibrary(
            QStringLiteral(AUTO_START_PROBE), QStringLiteral("DORIRavevid -aprobe"), QStringLiteral("/opt"),
            recorder.Actions(), log);

        QVERIFY(!failure);
        QCOMPARE(recorder.calls, (QStringList{QStringLiteral("password secret"),
                                              QStringLiteral("open /data/Catchment.zud"),
                                              QStringLiteral("view probe-view.so")}));
        const QString text = log.Text();
        for (const char* line : {"CommandLineArgs found", "ProjectToOpen found", "Project Open",
                                 "Opening DLL probe-view.so", "Closing Auto Start DLL"})
            QVERIFY2(text.contains(QString::fromLatin1(line)), line);
        // The probe exports no PauseOnOpen, so the log must not report finding one.
        QVERIFY(!text.contains(QStringLiteral("PauseOnOpen found")));
    }

    void refusalEndsTheProgramSilently() {
        Recorder recorder;
        TAutoLoadDLLProgressForm log;
        const std::optional<QString> failure =
            RunAutoStartLibrary(QStringLiteral(AUTO_START_PROBE), QStringLiteral("DORIRavevid --refuse"),
                                QStringLiteral("/opt"), recorder.Actions(), log);
        // The probe's CommandLineArgs returns 0 when the command line holds "--refuse". The run
        // then fails with an empty message, which the test names a silent end, and no action runs.
        QVERIFY(failure.has_value());
        QVERIFY(failure->isEmpty());
        QVERIFY(recorder.calls.isEmpty());
    }

    void missingLibraryGivesTheFailureMessage() {
        Recorder recorder;
        TAutoLoadDLLProgressForm log;
        const QString path = QStringLiteral("/nonexistent/libnothing.so");
        const std::optional<QString> failure =
            RunAutoStartLibrary(path, QString(), QStringLiteral("/opt"), recorder.Actions(), log);
        QVERIFY(failure.has_value());
        QVERIFY(failure->startsWith(QStringLiteral("The Auto Start DLL \"") + path +
                                    QStringLiteral("\" failed to start and/or run properly.")));
        // With no library to load, the failure text carries an error section whose system error
        // part is empty.
        QVERIFY(failure->contains(QStringLiteral("Error:\r\nWindows Error: \r\n")));
        QVERIFY(log.Text().contains(QStringLiteral("Attempting to get Windows Error Message")));
        QVERIFY(recorder.calls.isEmpty());
    }
};

// The static object adds this class to FrameTests before main runs.
static const RegisterFrameTest<AutoStartTest> registered;

}  // namespace dorirav::testing

#include "auto_start_test.moc"
