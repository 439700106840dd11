#pragma once
// The auto-start library named on the command line ("-a NAME"): a library
// beside the program whose optional exports decide whether the program goes
// on, which project it opens with which password, and which plug-in view it
// shows. The calling interface is described in docs/auto-start.md.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QPlainTextEdit;

namespace dorirav {

// The small window that lists the steps of the auto-start run.
class TAutoLoadDLLProgressForm : public QDialog {
    Q_OBJECT

public:
    explicit TAutoLoadDLLProgressForm(QWidget* parent = nullptr);
    void LogAutoStartProgress(const QString& text);
    QString Text() const;

private:
    QPlainTextEdit* ProgressInformation;
};

// What the auto-start run asks of the program.
struct AutoStartActions {
    std::function<void(const QString& password)> setPassword;
    std::function<void(const QString& path)> openProject;
    std::function<bool()> projectOpen;
    std::function<void(const QString& fileName)> openPluginView;
};

// Loads `libraryPath`, follows its exports and unloads it, logging each step
// to `log`. Returns the message to show before the program ends, or no value
// when the program goes on; an export that answers "stop" ends the program
// without a message (an empty text).
std::optional<QString> RunAutoStartLibrary(const QString& libraryPath, const QString& commandLine,
                                           const QString& programFolder, const AutoStartActions& actions,
                                           TAutoLoadDLLProgressForm& log);

}  // namespace dorirav
