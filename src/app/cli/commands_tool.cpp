/*
 * Runs a tool plug-in on an opened project without the window, through a RequestHost bound to the
 * session's manager, and turns the tool's outcome into the command's result. An empty answer from
 * RunTool means the plug-in could not be run, and its message gives the reason. A nonzero answer
 * is the tool's own failure, reported with the host's last refused request when there is one.
 * Changes are saved only with --save; otherwise the closing line says whether unsaved changes
 * remain.
 */
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "plugins/host/plugin_loader.h"
#include "plugins/host/request_host.h"

namespace dorirav::cli {

int CommandTool(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--save", "--yes"});
    const std::string& path = arguments.At(0, "PROJECT.zud");
    const std::string& pluginPath = arguments.At(1, "PLUGIN.so");

    Session session(arguments.Flag("--yes"));
    session.Open(path);
    plugins::RequestHost requests(session.Manager());
    std::string message;
    const std::optional<std::int32_t> answer = plugins::RunTool(pluginPath, requests, message);
    if (!answer) throw CommandError(message);
    if (*answer != 0) {
        const std::string& failure = requests.LastFailure();
        throw CommandError("the tool answered " + std::to_string(*answer) +
                           (failure.empty() ? std::string() : "; its last refused request: " + failure));
    }
    if (arguments.Flag("--save")) {
        session.Save();
        std::cout << "The tool finished; the project is saved\n";
    } else {
        std::cout << "The tool finished" << (session.Manager().IsModified() ? "; its changes are not saved (--save keeps them)" : "")
                  << '\n';
    }
    return kSuccess;
}

}  // namespace dorirav::cli
