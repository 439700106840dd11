#pragma once
// A view made by a view plug-in: a child window of the main window holding
// the plug-in's widget, passing change notices, edit commits and its desktop
// bytes to the plug-in's callbacks. Its desktop record carries the plug-in's
// path, the placement and the plug-in's bytes as one length-prefixed block,
// so that a desktop whose plug-in is gone can skip the record.

#include <QString>
#include <string>

#include "dorirav/plugin.h"
#include "ui/frame/mdi_child.h"

namespace dorirav::plugins {

// The longest block of view bytes read back from a desktop file.
inline constexpr std::int32_t kMaxViewBytes = 16 << 20;

class PluginView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    PluginView(const QString& pluginPath, const QString& caption);
    ~PluginView() override;

    // The callbacks the plug-in's MakeView filled, and the widget it made.
    void SetCallbacks(const DoriravViewCallbacks& callbacks) { callbacks_ = callbacks; }
    void AdoptWidget(QWidget* widget);
    bool Initialise() override { return widget() != nullptr; }
    void CommitEdits() override;
    void SaveToDesktop(DesktopWriter& writer) override;
    void ProjectChanged(int kind, const ChangeNotice* note) override;

    // The plug-in's bytes as its save_desktop callback gives them.
    std::string ViewBytes() const;

private:
    DoriravViewCallbacks callbacks_{};
};

// Reads the rest of a plug-in view's desktop record (placement and the
// length-prefixed block) whether or not the plug-in can be loaded.
struct PluginViewRecord {
    ViewPlacement placement;
    std::string bytes;
};
PluginViewRecord ReadPluginViewRecord(DesktopReader& reader);

}  // namespace dorirav::plugins
