#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "runtime/run_messages.h"
#include "ui/frame/about_dialog.h"
#include "ui/frame/main_window.h"
#include "ui/frame/preferences_dialog.h"

namespace dorirav {

namespace {

bool Save(QWidget& widget, const QDir& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (widget.grab().save(path)) return true;
    std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int TakeScreenshots(TfrmKARUMDIParent& window, const QString& folder) {
    const QDir target(folder);
    QTemporaryDir projectFolder;
    if (!QDir().mkpath(folder) || !projectFolder.isValid()) {
        std::fprintf(stderr, "Could not prepare the folders for the pictures\n");
        return 1;
    }
    window.resize(1000, 700);
    bool saved = Save(window, target, QStringLiteral("01-no-project"));

    window.NewProjectFile(QDir(projectFolder.path()).filePath(QStringLiteral("Screenshots.zud")));
    saved &= Save(window, target, QStringLiteral("02-new-project"));

    TheRunState().LogSystemInfo("Run 1 started");
    TheRunState().LogSystemInfo("Run 1 finished after 12 steps");
    window.OpenView(view_kind::MessageLog);
    saved &= Save(window, target, QStringLiteral("03-message-log"));

    TfrmPreferencesDlg preferences(&window);
    preferences.ShowSettings(window.Manager().GetSettings());
    preferences.show();
    auto* pages = preferences.findChild<QTabWidget*>();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        saved &= Save(preferences, target, QStringLiteral("04-preferences-%1").arg(page + 1));
    }
    preferences.hide();

    TfrmAboutVOZEDlg about(&window);
    about.show();
    saved &= Save(about, target, QStringLiteral("05-about"));
    about.hide();

    window.Manager().CloseProject();
    return saved ? 0 : 1;
}

}  // namespace dorirav
