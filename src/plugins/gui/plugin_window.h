#pragma once
// The window side of plug-ins: the Tools menu with one item per tool
// plug-in, the Custom Views command with the installed views dialog, plug-in
// views opened, saved and restored with the desktop, and the requests that
// need the window (filling and reading controls, opening views).

#include <QObject>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/gui/plugin_view.h"
#include "plugins/host/plugin_loader.h"
#include "plugins/host/request_host.h"

namespace dorirav {
class TfrmKARUMDIParent;
}

namespace dorirav::plugins {

// Installs the Custom Views command and the opener and restorer of plug-in
// views into the window, and answers the plug-ins' window requests.
class PluginWindow final : public QObject, public WindowRequests {
    Q_OBJECT

public:
    PluginWindow(TfrmKARUMDIParent& window, std::vector<std::filesystem::path> folders);
    ~PluginWindow() override;

    RequestHost& Requests() { return requests_; }
    const std::vector<std::filesystem::path>& Folders() const { return folders_; }

    // Lists the tool plug-ins again and refills the Tools menu.
    void BuildToolsMenu();
    const std::vector<PluginDescription>& Tools() const { return tools_; }
    // Runs a tool; a tool that cannot start or answers a failure says why.
    void StartTool(const std::filesystem::path& path);

    // The view plug-ins, the first of each name.
    std::vector<PluginDescription> ListCustomViews() const;
    // The Custom Views command: the installed views dialog, then the view.
    void ExecuteCustomViewsCommand();
    // Makes a view of the plug-in at `path`, restoring from `bytes`; null
    // when it cannot be made (`message` says why).
    PluginView* OpenPluginView(const std::filesystem::path& path, const std::string& bytes, std::string& message);
    // Restores a plug-in view from the rest of its desktop record. A plug-in
    // that is gone skips its record and says so in the status bar.
    void RestorePluginView(const QString& path, DesktopReader& reader);

    void Handle(RequestArguments& arguments) override;

private:
    std::filesystem::path ResolvePluginPath(const std::filesystem::path& path) const;
    void HandleControls(RequestArguments& arguments);
    void HandleViews(RequestArguments& arguments);

    TfrmKARUMDIParent& window_;
    std::vector<std::filesystem::path> folders_;
    RequestHost requests_;
    RequestHostScope scope_;
    std::vector<PluginDescription> tools_;
};

// Installs plug-in support into the window, with the plug-in folders beside
// `programFolder` and the user's. The window owns the result.
PluginWindow& RegisterPlugins(TfrmKARUMDIParent& window, const QString& programFolder);

}  // namespace dorirav::plugins
