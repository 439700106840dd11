#pragma once
// A main window over a new project in a temporary folder of its own, for the
// window tests, with the helpers every such test needs.

#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "model/items.h"
#include "project/manager.h"
#include "scripted_host.h"
#include "ui/frame/main_window.h"

namespace dorirav::testing {

struct ProjectWindow {
    ProjectWindow() : window(host) {}

    // Shows the window with a new project open and no views.
    void OpenNewProject() {
        window.show();
        window.NewProjectFile(QDir(folder.path()).filePath(QStringLiteral("Project.zud")));
        window.CloseAllViews();
    }

    TOMEManager& Manager() { return window.Manager(); }

    TOMEClass* AddClass(const std::string& name) {
        auto* item = new TOMEClass();
        item->SetName(name);
        Manager().AddClass(item);
        return item;
    }

    QTemporaryDir folder;
    ScriptedHost host;
    TfrmKARUMDIParent window;
};

}  // namespace dorirav::testing
