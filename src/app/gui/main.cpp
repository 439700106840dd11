// DORIRavevid: the modelling environment's window.
//
// Usage: DORIRavevid [PROJECT.zud]
//        DORIRavevid --screenshots FOLDER [PROJECT.zud]   (pictures of every view)
//        DORIRavevid --value-screenshots FOLDER TERRAIN.zud (the value views on a run terrain)
#include <QApplication>
#include <QStandardPaths>
#include <clocale>

#include "model/process_memory.h"
#include "plugins/gui/plugin_window.h"
#include "screenshots.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/main_window.h"
#include "ui/frame/qt_host.h"
#include "ui/runs/run_views.h"
#include "ui/structure/class_views.h"
#include "ui/structure/formula_views.h"
#include "ui/structure/object_views.h"
#include "ui/system/system_views.h"
#include "ui/values/graph_views.h"
#include "ui/values/temporal_view.h"
#include "ui/values/value_views.h"

int main(int argc, char** argv) {
    dorirav::KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DORIRavevid"));
    // Ties the windows to the installed desktop entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("dorirav"));
    // Numbers in files are written with "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    QStringList arguments = QApplication::arguments().mid(1);
    QString screenshotFolder;
    const bool valueTour = arguments.size() >= 3 && arguments.first() == QStringLiteral("--value-screenshots");
    if (valueTour || (arguments.size() >= 2 && arguments.first() == QStringLiteral("--screenshots"))) {
        screenshotFolder = arguments.at(1);
        arguments = arguments.mid(2);
        // Pictures are taken without touching the user's remembered settings.
        QStandardPaths::setTestModeEnabled(true);
    }
    QApplication::setWindowIcon(dorirav::ProgramIcon());

    dorirav::QtHost host(dorirav::TfrmKARUMDIParent::kApplicationTitle);
    dorirav::TfrmKARUMDIParent window(host);
    host.Attach(&window, &window);
    dorirav::RegisterFormulaViews(window);
    dorirav::RegisterClassViews(window);
    dorirav::RegisterObjectViews(window);
    dorirav::RegisterSystemViews(window);
    dorirav::RegisterRunViews(window);
    dorirav::plugins::RegisterPlugins(window, QApplication::applicationDirPath());
    dorirav::RegisterGraphViews(window);
    dorirav::RegisterTemporalDataView(window);
    dorirav::RegisterValueViews(window);
    window.show();
    if (valueTour) return dorirav::TakeValueScreenshots(window, screenshotFolder, arguments.value(0));
    if (!screenshotFolder.isEmpty())
        return dorirav::TakeScreenshots(window, screenshotFolder, arguments.value(0));
    window.StartUp(arguments);
    return application.exec();
}
