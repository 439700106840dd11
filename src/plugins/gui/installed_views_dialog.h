#pragma once
// The installed views dialog: the custom view plug-ins sorted by caption,
// each with its icon, and the name, file, author and description of the
// one selected.

#include <QDialog>
#include <vector>

#include "plugins/host/plugin_loader.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace dorirav {
class HostServices;
}

namespace dorirav::plugins {

class TfrmInstalledViewsDlg final : public QDialog {
    Q_OBJECT

public:
    TfrmInstalledViewsDlg(HostServices& host, std::vector<PluginDescription> views, QWidget* parent = nullptr);

    // The plug-in of the selected entry; none without a selection.
    const PluginDescription* Selected() const;
    QListWidget* ViewList() const { return viewList_; }

public slots:
    // "Open": closes with OK when an entry is selected, else says so.
    void OpenSelected();

private:
    void ShowSelection();

    HostServices& host_;
    std::vector<PluginDescription> views_;
    QListWidget* viewList_;
    QLabel* nameLabel_;
    QLabel* fileLabel_;
    QLabel* authorLabel_;
    QPlainTextEdit* description_;
    QPushButton* openButton_;
};

}  // namespace dorirav::plugins
