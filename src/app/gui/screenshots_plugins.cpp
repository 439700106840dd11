// The screenshot tour's plug-ins: the Tools menu, the installed views
// dialog and the pages of the tools plug-in's view after an import.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include "model/items.h"
#include "plugins/gui/installed_views_dialog.h"
#include "plugins/gui/plugin_window.h"
#include "screenshots.h"
#include "screenshots_camera.h"

namespace dorirav {

namespace {

// One CSV file of two rows per object of the class, named as the importer
// expects.
void WriteImportFiles(const QString& folder, const QString& dataTemplate, QListWidget& objects) {
    // Each file is named template plus object name plus ".csv"; for example, template Rain and
    // object A1 give RainA1.csv.
    for (int i = 0; i < objects.count(); ++i) {
        QFile file(QDir(folder).filePath(dataTemplate + objects.item(i)->text() + QStringLiteral(".csv")));
        // A file that cannot be opened is skipped without notice.
        if (!file.open(QIODevice::WriteOnly)) continue;
        // Values grow with the object's position: the first object gets rows 10.5,11,12 and
        // 13,14,15.25, and the second gets 20.5,22,12 and 26,14,15.25.
        QTextStream(&file) << (i + 1) * 10 << ".5," << (i + 1) * 11 << ",12\n" << (i + 1) * 13 << ",14,15.25\n";
    }
}

}  // namespace

void TakePluginViews(TfrmKARUMDIParent& window, Camera& camera) {
    // Without a plug-in window, no plug-in pictures are taken and the tour is not marked failed.
    auto* plugins = window.findChild<plugins::PluginWindow*>();
    if (plugins == nullptr) return;
    QMenu* tools = window.ToolsMenu();
    // The menu is popped up at a fixed point of the window so it appears in the picture.
    tools->popup(window.mapToGlobal(QPoint(320, 24)));
    camera.Take(*tools, QStringLiteral("tools-menu"));
    tools->hide();

    const std::vector<plugins::PluginDescription> views = plugins->ListCustomViews();
    plugins::TfrmInstalledViewsDlg dialog(window.Host(), views, &window);
    camera.TakeDialog(dialog, QStringLiteral("custom-views"));
    // The installed views dialog is always pictured; with no views listed, the tour stops there.
    if (views.empty()) return;

    std::string message;
    // Opens the first listed view. A null result is reported by TakeView and ends the plug-in
    // pictures.
    plugins::PluginView* view = plugins->OpenPluginView(views.front().path, {}, message);
    camera.TakeView(window, view, QStringLiteral("tools-view"));
    if (view == nullptr) return;
    // The controls are found by object name. If any is missing, the rest is skipped quietly.
    auto* pages = view->findChild<QTabWidget*>(QStringLiteral("ToolPages"));
    auto* importer = view->findChild<QTabWidget*>(QStringLiteral("ImporterPages"));
    auto* classes = view->findChild<QComboBox*>(QStringLiteral("ClassCombo"));
    auto* objects = view->findChild<QListWidget*>(QStringLiteral("ObjectCheckListBox"));
    auto* templates = view->findChild<QComboBox*>(QStringLiteral("DTCombo"));
    if (pages == nullptr || importer == nullptr || classes == nullptr || objects == nullptr || templates == nullptr)
        return;

    // The class with the most objects, all of them checked.
    int chosen = 0, most = -1;
    // Activates each class in turn so the object list refills, and counts it. The strict
    // comparison keeps the earliest of equal classes.
    for (int i = 0; i < classes->count(); ++i) {
        classes->setCurrentIndex(i);
        emit classes->activated(i);
        if (objects->count() > most) most = objects->count(), chosen = i;
    }
    // The chosen class is activated again so the list shows its objects, which are then all
    // checked.
    classes->setCurrentIndex(chosen);
    emit classes->activated(chosen);
    for (int i = 0; i < objects->count(); ++i) objects->item(i)->setCheckState(Qt::Checked);
    importer->setCurrentIndex(3);
    camera.TakeView(window, view, QStringLiteral("tools-view-objects"));

    // The CSV folder lives until this function returns, after the import has run.
    QTemporaryDir files;
    WriteImportFiles(files.path(), templates->currentText(), *objects);
    // Points the importer at a file inside the folder of written CSV files.
    view->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(files.filePath(QStringLiteral("any.csv")));
    // The importer pages are chosen by fixed index: 3 before the objects picture, 4 for the import
    // button and 5 for the log picture.
    importer->setCurrentIndex(4);
    view->findChild<QPushButton*>(QStringLiteral("ImportButton"))->click();
    importer->setCurrentIndex(5);
    camera.TakeView(window, view, QStringLiteral("tools-view-log"));

    // The tool pages are chosen by fixed index 2, 3 and 4; the links list is filled before its
    // picture is taken.
    pages->setCurrentIndex(2);
    view->findChild<QPushButton*>(QStringLiteral("ListLinksButton"))->click();
    camera.TakeView(window, view, QStringLiteral("tools-view-data-links"));
    pages->setCurrentIndex(3);
    camera.TakeView(window, view, QStringLiteral("tools-view-settings"));
    pages->setCurrentIndex(4);
    camera.TakeView(window, view, QStringLiteral("tools-view-scalars"));
}

}  // namespace dorirav
