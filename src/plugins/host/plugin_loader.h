#pragma once
// Finding and loading plug-ins: shared objects in the "Plugins" folder beside
// the program and in the user's data folder. Libraries are loaded by their
// absolute path and stay loaded to the end of the process, since a view or
// anything a tool left behind may still run their code. The working
// directory is never changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dorirav/plugin.h"

namespace dorirav::plugins {

class RequestHost;

// The plug-in folders: "Plugins" beside the program, the installation's
// (lib/dorirav/Plugins when the program is in bin/), then the user's
// (~/.local/share/DORIRavevid/Plugins, or under $XDG_DATA_HOME).
std::vector<std::filesystem::path> PluginFolders(const std::filesystem::path& programFolder);

// The regular, non-hidden "*.so" files of the folders (absolute paths),
// sorted by file name; a missing folder adds nothing.
std::vector<std::filesystem::path> ListPluginFiles(const std::vector<std::filesystem::path>& folders);

// What a plug-in reports about itself.
struct PluginDescription {
    std::filesystem::path path;
    std::string name;
    std::string author;
    std::string description;
    std::int32_t kind = 0;
    // The optional 20 x 20 PNG icon, empty without one.
    std::string icon;
};

// A loaded library; the handle is kept for the rest of the process.
class PluginLibrary {
public:
    // Loads the library at `path` (made absolute); none, with `message`
    // set, when it cannot be loaded.
    static std::optional<PluginLibrary> Load(const std::filesystem::path& path, std::string& message);

    void* Symbol(const char* name) const;
    const std::filesystem::path& Path() const { return path_; }

private:
    PluginLibrary(std::filesystem::path path, void* handle) : path_(std::move(path)), handle_(handle) {}
    std::filesystem::path path_;
    void* handle_;
};

// Loads the plug-in and asks ViewInformation. None, with `message` set, when
// it cannot be loaded, lacks the export, fails or reports another interface
// version.
std::optional<PluginDescription> DescribePlugin(const std::filesystem::path& path, std::string& message);

// The plug-ins of the folders that describe themselves as `kind`, in listing
// order; the first of several with one name wins. Skipped files add their
// message to `messages` when given.
std::vector<PluginDescription> FindPlugins(const std::vector<std::filesystem::path>& folders, std::int32_t kind,
                                           std::vector<std::string>* messages = nullptr);

// Loads a tool plug-in and calls its StartTool with the request function of
// `host` (made current for the call). Returns StartTool's answer; none, with
// `message` set, when the tool could not be started.
std::optional<std::int32_t> RunTool(const std::filesystem::path& path, RequestHost& host, std::string& message);

}  // namespace dorirav::plugins
