// The library's exports: what it is, and its one view.

#include <string>

#include "dorirav/plugin.h"
#include "tools_icon.h"
#include "tools_view.h"

namespace {

// Host callback: context is the view registered in MakeView; of the change details, only the kind
// reaches the view.
void ProjectChanged(void* context, std::uint8_t, std::uint8_t kind, DoriravRef, std::int32_t, std::int32_t) {
    static_cast<zividirir::ToolsView*>(context)->ProjectChanged(kind);
}

void CommitEdits(void*) {}

// Copies at most the offered capacity but always reports the full size, so a length above the
// capacity means the copy was cut; a negative capacity counts as zero.
void SaveDesktop(void* context, DoriravByteResult* bytes) {
    const std::string saved = static_cast<zividirir::ToolsView*>(context)->DesktopBytes();
    const std::size_t room = bytes->capacity > 0 ? static_cast<std::size_t>(bytes->capacity) : 0;
    if (bytes->buffer != nullptr) saved.copy(reinterpret_cast<char*>(bytes->buffer), std::min(room, saved.size()));
    bytes->length = static_cast<std::int32_t>(saved.size());
}

// The host deletes the widget; nothing else is kept per view.
void Closed(void*) {}

}  // namespace

extern "C" {

// Describes the library to the host: the ABI version, a view kind and display texts.
DORIRAV_PLUGIN_EXPORT int32_t ViewInformation(DoriravPluginInfo* info) {
    info->abi_version = DORIRAV_PLUGIN_ABI_VERSION;
    info->kind = DORIRAV_KIND_VIEW;
    info->name = "zIVIdirir";
    info->author = "The DORIRavevid team";
    info->description = "Model Developers Tools for vUVO";
    return 0;
}

DORIRAV_PLUGIN_EXPORT void* MakeView(DoriravRequest request, void* parent_widget, const uint8_t* desktop_bytes,
                                     int32_t desktop_length, DoriravViewCallbacks* callbacks) {
    // Without a request function or a place for the callbacks, no view is made.
    if (request == nullptr || callbacks == nullptr) return nullptr;
    auto* view = new zividirir::ToolsView(request, static_cast<QWidget*>(parent_widget));
    // Saved desktop bytes are restored only when there is at least one byte.
    if (desktop_bytes != nullptr && desktop_length > 0)
        view->RestoreFrom(std::string(reinterpret_cast<const char*>(desktop_bytes),
                                      static_cast<std::size_t>(desktop_length)));
    *callbacks = DoriravViewCallbacks{view, ProjectChanged, CommitEdits, SaveDesktop, Closed};
    return view;
}

DORIRAV_PLUGIN_EXPORT const uint8_t* ViewIcon(int32_t* length) {
    *length = static_cast<int32_t>(sizeof zividirir::kIconPng);
    return zividirir::kIconPng;
}

}  // extern "C"
