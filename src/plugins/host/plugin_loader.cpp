/*
 * Finds plug-in shared objects, asks each to describe itself and starts tools. PluginFolders gives
 * the search folders, ListPluginFiles gathers their .so files in file-name order, and
 * DescribePlugin loads one library through PluginLibrary and reads its ViewInformation and
 * optional ViewIcon exports. FindPlugins filters those descriptions by kind and name. RunTool
 * describes a file, checks that it is a tool and calls its StartTool export while the given
 * request host is current. Nothing here closes a library handle.
 */
#include "plugins/host/plugin_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "dorirav_build_info.h"

#include "plugins/host/request_host.h"

namespace dorirav::plugins {

namespace fs = std::filesystem;

namespace {

using ViewInformationFunction = std::int32_t (*)(DoriravPluginInfo*);
using StartToolFunction = std::int32_t (*)(DoriravRequest);
using ViewIconFunction = const std::uint8_t* (*)(std::int32_t*);

// Longest icon accepted (a 20 x 20 PNG is far smaller).
constexpr std::int32_t kMaxIconBytes = 1 << 20;

std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

std::vector<fs::path> PluginFolders(const fs::path& programFolder) {
    // lexically_normal folds dot and dot-dot parts of the joined installation path without
    // touching the file system, so the folder is listed even when it does not exist.
    std::vector<fs::path> folders{programFolder / "Plugins", (programFolder / installed::kPluginFolder).lexically_normal()};
    // A relative or empty XDG_DATA_HOME is ignored in favour of HOME; with neither usable, only
    // the two program-side folders are searched.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome == '/')
        folders.push_back(fs::path(dataHome) / "DORIRavevid" / "Plugins");
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folders.push_back(fs::path(home) / ".local" / "share" / "DORIRavevid" / "Plugins");
    return folders;
}

std::vector<fs::path> ListPluginFiles(const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        std::error_code error;
        // With an error code, a missing or unreadable folder sets error and the loop body never
        // runs; a failing increment ends only this folder.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            std::error_code statusError;
            // The extension test is exact, so libx.so.1 (extension .1) and X.SO are skipped.
            if (name.empty() || name[0] == '.' || path.extension() != ".so") continue;
            // The entry's status follows symbolic links, so a link to a regular .so is accepted; a
            // status error counts as not regular.
            if (!it->is_regular_file(statusError)) continue;
            files.push_back(fs::absolute(path, statusError));
        }
    }
    // Sorting stably by file name alone puts a.so from the user folder before b.so beside the
    // program, while equal names keep folder order.
    std::stable_sort(files.begin(), files.end(),
                     [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return files;
}

std::optional<PluginLibrary> PluginLibrary::Load(const fs::path& path, std::string& message) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error || !fs::is_regular_file(absolute, error)) {
        message = "There is no plug-in file " + path.string();
        return std::nullopt;
    }
    // RTLD_NOW resolves every undefined symbol now, so a library with missing dependencies fails
    // here with a dlerror text rather than at its first call; RTLD_LOCAL keeps its symbols from
    // resolving libraries loaded later.
    void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        message = "Cannot load the plug-in " + absolute.string() + ": " + Text(reason);
        return std::nullopt;
    }
    return PluginLibrary(absolute, handle);
}

void* PluginLibrary::Symbol(const char* name) const { return ::dlsym(handle_, name); }

std::optional<PluginDescription> DescribePlugin(const fs::path& path, std::string& message) {
    std::optional<PluginLibrary> library = PluginLibrary::Load(path, message);
    if (!library) return std::nullopt;
    auto information = reinterpret_cast<ViewInformationFunction>(library->Symbol("ViewInformation"));
    if (information == nullptr) {
        message = "The plug-in " + library->Path().string() + " has no ViewInformation";
        return std::nullopt;
    }
    // Zero-initialised so fields the plug-in leaves unset read as null pointers and kind 0, which
    // Text turns into empty strings.
    DoriravPluginInfo info{};
    if (information(&info) != 0) {
        message = "The plug-in " + library->Path().string() + " could not describe itself";
        return std::nullopt;
    }
    if (info.abi_version != DORIRAV_PLUGIN_ABI_VERSION) {
        message = "The plug-in " + library->Path().string() + " was made for interface version " +
                  std::to_string(info.abi_version) + ", this program offers version " +
                  std::to_string(DORIRAV_PLUGIN_ABI_VERSION) + "; it is skipped";
        return std::nullopt;
    }
    PluginDescription description{library->Path(), Text(info.name), Text(info.author), Text(info.description),
                                  info.kind, {}};
    // ViewIcon is optional; an icon is kept only when its length is 1 to kMaxIconBytes, and the
    // bytes are copied out of the library's memory.
    if (auto icon = reinterpret_cast<ViewIconFunction>(library->Symbol("ViewIcon"))) {
        std::int32_t length = 0;
        const std::uint8_t* bytes = icon(&length);
        if (bytes != nullptr && length > 0 && length <= kMaxIconBytes)
            description.icon.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
    return description;
}

std::vector<PluginDescription> FindPlugins(const std::vector<fs::path>& folders, std::int32_t kind,
                                           std::vector<std::string>* messages) {
    std::vector<PluginDescription> found;
    std::set<std::string> names;
    for (const fs::path& file : ListPluginFiles(folders)) {
        std::string message;
        std::optional<PluginDescription> description = DescribePlugin(file, message);
        if (!description) {
            if (messages != nullptr) messages->push_back(message);
            continue;
        }
        // The kind test runs first, so names are deduplicated only among plug-ins of the wanted
        // kind; a file that fails to describe itself has already reported its message whatever its
        // kind.
        if (description->kind != kind || !names.insert(description->name).second) continue;
        found.push_back(std::move(*description));
    }
    return found;
}

std::optional<std::int32_t> RunTool(const fs::path& path, RequestHost& host, std::string& message) {
    std::optional<PluginDescription> description = DescribePlugin(path, message);
    if (!description) return std::nullopt;
    if (description->kind != DORIRAV_KIND_TOOL) {
        message = "The plug-in " + description->path.string() + " is not a tool";
        return std::nullopt;
    }
    std::optional<PluginLibrary> library = PluginLibrary::Load(description->path, message);
    if (!library) return std::nullopt;
    auto start = reinterpret_cast<StartToolFunction>(library->Symbol("StartTool"));
    if (start == nullptr) {
        message = "The tool " + description->path.string() + " has no StartTool";
        return std::nullopt;
    }
    // The scope makes host current only while StartTool runs and ends when this function returns.
    RequestHostScope scope(host);
    return start(RequestHost::Function());
}

}  // namespace dorirav::plugins
