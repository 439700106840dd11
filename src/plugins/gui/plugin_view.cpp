/*
 * Hosts a plug-in's widget inside a child window of the main window. SetCallbacks stores the
 * callbacks the plug-in filled, and each forwarding method does nothing when its callback is null.
 * Saving writes the base record and then a length-prefixed block, taken from two calls to
 * save_desktop: one to learn the size, one to fill the buffer. ReadPluginViewRecord reads that
 * block back within bounds, whether or not the plug-in is present.
 */
#include "plugins/gui/plugin_view.h"

#include <QWidget>
#include <algorithm>
#include <stdexcept>

namespace dorirav::plugins {

PluginView::PluginView(const QString& pluginPath, const QString& caption)
    : TfrmKARUMDIChild(view_kind::Plugin, caption) {
    PluginPath = pluginPath;
    // The window deletes itself when closed, which runs the destructor and so the plug-in's closed
    // callback.
    setAttribute(Qt::WA_DeleteOnClose);
}

PluginView::~PluginView() {
    // The plug-in's widget goes first, while its context still exists.
    delete widget();
    if (callbacks_.closed != nullptr) callbacks_.closed(callbacks_.context);
}

void PluginView::AdoptWidget(QWidget* widget) {
    setWidget(widget);
    if (widget != nullptr && !widget->windowTitle().isEmpty()) setWindowTitle(widget->windowTitle());
}

void PluginView::CommitEdits() {
    if (callbacks_.commit_edits != nullptr) callbacks_.commit_edits(callbacks_.context);
}

void PluginView::ProjectChanged(int kind, const ChangeNotice* note) {
    if (callbacks_.project_changed == nullptr) return;
    if (note == nullptr) {
        // Without a notice the plug-in is still told of a change, with only the kind and empty
        // item, column and row.
        callbacks_.project_changed(callbacks_.context, change::Changed, static_cast<std::uint8_t>(kind), nullptr, 0, 0);
        return;
    }
    callbacks_.project_changed(callbacks_.context, note->operation, note->kind, note->item, note->column, note->row);
}

std::string PluginView::ViewBytes() const {
    if (callbacks_.save_desktop == nullptr) return {};
    DoriravByteResult probe{nullptr, 0, 0};
    callbacks_.save_desktop(callbacks_.context, &probe);
    // The first call gets no buffer and reports the length it needs. A length of zero or less, or
    // over 16 MiB, yields no bytes.
    if (probe.length <= 0 || probe.length > kMaxViewBytes) return {};
    std::string bytes(static_cast<std::size_t>(probe.length), '\0');
    DoriravByteResult out{reinterpret_cast<std::uint8_t*>(bytes.data()), probe.length, 0};
    callbacks_.save_desktop(callbacks_.context, &out);
    // Trims the result to what the second call wrote, kept between 0 and the probed length.
    bytes.resize(static_cast<std::size_t>(std::clamp(out.length, 0, probe.length)));
    return bytes;
}

void PluginView::SaveToDesktop(DesktopWriter& writer) {
    TfrmKARUMDIChild::SaveToDesktop(writer);
    const std::string bytes = ViewBytes();
    writer.WriteInt32(static_cast<std::int32_t>(bytes.size()));
    for (const char byte : bytes) writer.WriteByte(static_cast<std::uint8_t>(byte));
}

PluginViewRecord ReadPluginViewRecord(DesktopReader& reader) {
    PluginViewRecord record;
    record.placement = ReadPlacement(reader);
    const std::int32_t length = reader.ReadInt32();
    // The length is checked against the bytes left in the reader before anything is reserved.
    if (length < 0 || length > kMaxViewBytes || static_cast<std::size_t>(length) > reader.Remaining())
        throw std::runtime_error("a plug-in view record is damaged");
    record.bytes.reserve(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i) record.bytes += static_cast<char>(reader.ReadByte());
    return record;
}

}  // namespace dorirav::plugins
