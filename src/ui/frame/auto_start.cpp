/*
 * Runs the auto-start library in a fixed order: load it, resolve five optional exports by name,
 * call those present, then unload it, appending each step to the progress form's text box. Exports
 * hand text back through zeroed buffers that ReceiveText owns, and requests meant for the rest of
 * the program go through the AutoStartActions callbacks. Load and unload failures, and any
 * std::exception thrown during the run, become one returned message rather than an exception
 * leaving the function.
 */
#include "ui/frame/auto_start.h"

#include <QLibrary>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <array>
#include <stdexcept>

namespace dorirav {

namespace {

// Room for any path or password an export writes back, zero byte included.
constexpr int kTextCapacity = 4096;

using CommandLineArgsFunction = int (*)(const char* commandLine);
using PauseOnOpenFunction = int (*)();
using ProjectPasswordFunction = void (*)(char* password, int capacity);
using ProjectToOpenFunction = void (*)(const char* programFolder, char* path, int capacity);
using ViewDLLFunction = void (*)(char* fileName, int capacity);

// A text an export wrote into a zeroed buffer; the last byte always stays zero.
template <class Call>
QString ReceiveText(Call call) {
    // Zero-filled, so an export that writes nothing yields an empty text.
    std::array<char, kTextCapacity> buffer{};
    // The export is told one byte less than the buffer holds: with 4096 bytes it may write up to
    // 4095, leaving the last byte for the terminator.
    call(buffer.data(), kTextCapacity - 1);
    // Zeroed again after the call, so the text read by fromUtf8 always ends within the 4096 bytes.
    buffer.back() = '\0';
    return QString::fromUtf8(buffer.data());
}

// Thrown for load and unload failures; RunAutoStartLibrary catches it as a std::exception like any
// other error.
class AutoStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why the library could not be loaded or unloaded, as the failure message
// shows it.
[[noreturn]] void RaiseLibraryError(const QLibrary& library, TAutoLoadDLLProgressForm& log) {
    // The description is logged before the throw, so the progress form keeps it as well as the
    // returned message.
    log.LogAutoStartProgress(QStringLiteral("Attempting to get Windows Error Message"));
    QString description = library.errorString();
    // A fallback text keeps the message from ending in nothing when QLibrary reports no error
    // string.
    if (description.isEmpty()) description = QStringLiteral("No Windows error information found.");
    log.LogAutoStartProgress(description);
    // The \r\n puts the description on its own line below "Windows Error:"; it is converted to
    // std::string because std::runtime_error holds a narrow string.
    throw AutoStartError(QStringLiteral("Windows Error: %1%2").arg(QStringLiteral("\r\n"), description).toStdString());
}

}  // namespace

// The text box fills the dialog with no margins; the window stays above other windows and shows a
// wait cursor while the run goes on.
TAutoLoadDLLProgressForm::TAutoLoadDLLProgressForm(QWidget* parent)
    : QDialog(parent), ProgressInformation(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Auto Load Running..."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ProgressInformation->setObjectName(QStringLiteral("ProgressInformation"));
    ProgressInformation->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ProgressInformation);
    resize(446, 192);
    setCursor(Qt::WaitCursor);
}

void TAutoLoadDLLProgressForm::LogAutoStartProgress(const QString& text) { ProgressInformation->appendPlainText(text); }

// All lines appended so far, joined by line breaks.
QString TAutoLoadDLLProgressForm::Text() const { return ProgressInformation->toPlainText(); }

std::optional<QString> RunAutoStartLibrary(const QString& libraryPath, const QString& commandLine,
                                           const QString& programFolder, const AutoStartActions& actions,
                                           TAutoLoadDLLProgressForm& log) {
    // Only the path is set here; nothing is loaded until load() below.
    QLibrary library(libraryPath);
    // An export that answers "stop" ends the run at once.
    const auto stop = [&library] {
        // Unloads, then returns an empty message, which the header describes as ending the program
        // without text.
        library.unload();
        return QString();
    };
    try {
        log.LogAutoStartProgress(QStringLiteral("Loading using Auto Start DLL:"));
        log.LogAutoStartProgress(libraryPath);
        // RaiseLibraryError always throws, so the resolves below run only on a loaded library.
        if (!library.load()) RaiseLibraryError(library, log);

        // resolve gives null for an absent export, so each of the five is optional and tested
        // before it is called.
        const auto commandLineArgs = reinterpret_cast<CommandLineArgsFunction>(library.resolve("CommandLineArgs"));
        const auto pauseOnOpen = reinterpret_cast<PauseOnOpenFunction>(library.resolve("PauseOnOpen"));
        const auto projectPassword = reinterpret_cast<ProjectPasswordFunction>(library.resolve("ProjectPassword"));
        const auto projectToOpen = reinterpret_cast<ProjectToOpenFunction>(library.resolve("ProjectToOpen"));
        const auto viewDll = reinterpret_cast<ViewDLLFunction>(library.resolve("ViewDLL"));

        if (commandLineArgs != nullptr) {
            log.LogAutoStartProgress(QStringLiteral("CommandLineArgs found"));
            // The UTF-8 copy of the command line lives until the end of this statement; an answer
            // of 0 means stop.
            if (commandLineArgs(commandLine.toUtf8().constData()) == 0) return stop();
        }
        if (pauseOnOpen != nullptr) {
            log.LogAutoStartProgress(QStringLiteral("PauseOnOpen found"));
            // Any non-zero answer lets the run go on.
            if (pauseOnOpen() == 0) return stop();
        }
        // Called before ProjectToOpen, so the password has already been handed over when
        // openProject runs.
        if (projectPassword != nullptr)
            actions.setPassword(ReceiveText([&](char* text, int capacity) { projectPassword(text, capacity); }));
        if (projectToOpen != nullptr) {
            log.LogAutoStartProgress(QStringLiteral("ProjectToOpen found"));
            // Held in a named QByteArray so the pointer given to the export stays valid for the
            // whole call.
            const QByteArray folder = programFolder.toUtf8();
            const QString path =
                ReceiveText([&](char* text, int capacity) { projectToOpen(folder.constData(), text, capacity); });
            log.LogAutoStartProgress(path);
            log.LogAutoStartProgress(QStringLiteral("If this is a large file (10mb+) - this may take some time"));
            actions.openProject(path);
        }
        // Checked whatever ProjectToOpen did; ViewDLL is called only while a project is open.
        if (actions.projectOpen()) {
            log.LogAutoStartProgress(QStringLiteral("Project Open"));
            if (viewDll != nullptr) {
                const QString name = ReceiveText([&](char* text, int capacity) { viewDll(text, capacity); });
                log.LogAutoStartProgress(QStringLiteral("Opening DLL ") + name);
                actions.openPluginView(name);
            }
        }
        log.LogAutoStartProgress(QStringLiteral("Closing Auto Start DLL"));
        // A failed unload also ends in the failure message, even though every export has already
        // run.
        if (!library.unload()) RaiseLibraryError(library, log);
        // No value: the program goes on.
        return std::nullopt;
    } catch (const std::exception& error) {
        // Any std::exception thrown above, AutoStartError included, ends here; the message names
        // the library and puts the error text on a new line.
        return QStringLiteral(
                   "The Auto Start DLL \"%1\" failed to start and/or run properly.  VOZE must terminate.  Make sure "
                   "the DLL is in the same folder as the DORIRavevid.exe.  Error:%2%3")
            .arg(libraryPath, QStringLiteral("\r\n"), QString::fromStdString(error.what()));
    }
}

}  // namespace dorirav
