// DORIRavevid: the modelling environment's window.
//
// Usage: DORIRavevid [PROJECT.zud]
#include <QApplication>
#include <QStandardPaths>
#include <clocale>

#include "screenshots.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/main_window.h"
#include "ui/frame/qt_host.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DORIRavevid"));
    // Numbers in files are written with "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    QStringList arguments = QApplication::arguments().mid(1);
    QString screenshotFolder;
    if (arguments.size() >= 2 && arguments.first() == QStringLiteral("--screenshots")) {
        screenshotFolder = arguments.at(1);
        arguments = arguments.mid(2);
        // Pictures are taken without touching the user's remembered settings.
        QStandardPaths::setTestModeEnabled(true);
    }
    QApplication::setWindowIcon(dorirav::ProgramIcon());

    dorirav::QtHost host(dorirav::TfrmKARUMDIParent::kApplicationTitle);
    dorirav::TfrmKARUMDIParent window(host);
    host.Attach(&window, &window);
    window.SetCommandHandler(dorirav::Command::RunCompileAll, [&window] {
        dorirav::TOMEManager& manager = window.Manager();
        const int count = manager.GetFileAccess().Models.Count();
        for (int i = 0; i < count; ++i) manager.CompileModel(manager.GetFileAccess().Models.ItemAt(i), 0);
    });
    window.show();
    if (!screenshotFolder.isEmpty()) return dorirav::TakeScreenshots(window, screenshotFolder);
    window.StartUp(arguments);
    return application.exec();
}
