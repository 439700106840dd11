/*
 * Keeps per-user program state in a native-format settings key named after the program and its
 * version: toolbar flags under "Toolbars", main window geometry and state under "MainForm", and
 * recent projects under "File history" as entries File1, File2 and so on. Each free function opens
 * its group, reads or writes, and closes it again, so the key is back at its top level for the
 * next caller. RecentFileList holds the list in memory, newest first, and rebuilds an attached
 * menu whenever the list changes; picking an item emits FileChosen with the stored path.
 */
#include "ui/frame/program_registry.h"

#include <QDir>
#include <QMenu>

#include "dorirav_build_info.h"

namespace dorirav {

namespace {

const QString kToolbars = QStringLiteral("Toolbars");
const QString kMainForm = QStringLiteral("MainForm");
const QString kFileHistory = QStringLiteral("File history");

// Entry names are one-based: index 0 gives "File1" and index 8 gives "File9".
QString HistoryName(int index) { return QStringLiteral("File%1").arg(index + 1); }

}  // namespace

QString ProgramVersion() { return QString::fromLatin1(installed::kVersion); }

// Because the version is part of the key name, each version reads and writes its own key.
QString ProgramKeyName() { return QStringLiteral("DORIRavevid ") + ProgramVersion(); }

std::unique_ptr<QSettings> OpenProgramKey() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, ProgramKeyName());
}

// A missing group or entry reads as true, so both toolbars show on a first start.
ToolbarVisibility ReadToolbarVisibility(QSettings& key) {
    key.beginGroup(kToolbars);
    ToolbarVisibility visibility{key.value(QStringLiteral("General"), true).toBool(),
                                 key.value(QStringLiteral("View"), true).toBool()};
    key.endGroup();
    return visibility;
}

void WriteToolbarVisibility(QSettings& key, const ToolbarVisibility& visibility) {
    key.beginGroup(kToolbars);
    key.setValue(QStringLiteral("General"), visibility.general);
    key.setValue(QStringLiteral("View"), visibility.views);
    key.endGroup();
}

std::optional<StoredPlacement> ReadPlacement(QSettings& key, const QRect& current) {
    // This is checked before beginGroup because childGroups lists only groups at the current
    // level. Without a stored group the caller gets no value and keeps its own placement, rather
    // than one built wholly from `current`.
    if (!key.childGroups().contains(kMainForm)) return std::nullopt;
    key.beginGroup(kMainForm);
    StoredPlacement placement;
    placement.normal = QRect(key.value(QStringLiteral("Left"), current.left()).toInt(),
                             key.value(QStringLiteral("Top"), current.top()).toInt(),
                             key.value(QStringLiteral("Width"), current.width()).toInt(),
                             key.value(QStringLiteral("Height"), current.height()).toInt());
    // A missing state reads as 0.
    placement.windowState = key.value(QStringLiteral("WindowState"), 0).toInt();
    key.endGroup();
    return placement;
}

void WritePlacement(QSettings& key, const StoredPlacement& placement) {
    key.beginGroup(kMainForm);
    key.setValue(QStringLiteral("Left"), placement.normal.left());
    key.setValue(QStringLiteral("Top"), placement.normal.top());
    key.setValue(QStringLiteral("Width"), placement.normal.width());
    key.setValue(QStringLiteral("Height"), placement.normal.height());
    key.setValue(QStringLiteral("WindowState"), placement.windowState);
    key.endGroup();
}

RecentFileList::RecentFileList(QObject* parent) : QObject(parent) {}

// Reads up to kMaxEntries names in order, skipping empty and repeated ones. For example, File1
// "a", File2 empty, File3 "a" and File4 "b" load as ["a", "b"].
void RecentFileList::Load(QSettings& key) {
    files_.clear();
    key.beginGroup(kFileHistory);
    for (int index = 0; index < kMaxEntries; ++index) {
        const QString file = key.value(HistoryName(index)).toString();
        if (!file.isEmpty() && !files_.contains(file)) files_.append(file);
    }
    key.endGroup();
    RebuildMenu();
}

void RecentFileList::Save(QSettings& key) const {
    // Removing the group first clears entries beyond the current count. After saving three files
    // over nine old ones, File4 to File9 would otherwise remain and come back on the next Load.
    key.remove(kFileHistory);
    key.beginGroup(kFileHistory);
    for (int index = 0; index < files_.size(); ++index) key.setValue(HistoryName(index), files_[index]);
    key.endGroup();
}

void RecentFileList::AddFile(const QString& fileName) {
    if (fileName.isEmpty()) return;
    // Removing the name before prepending moves an existing entry to the top instead of
    // duplicating it. A tenth distinct name pushes the oldest entry off the end.
    files_.removeAll(fileName);
    files_.prepend(fileName);
    while (files_.size() > kMaxEntries) files_.removeLast();
    RebuildMenu();
}

void RecentFileList::AttachMenu(QMenu* menu) {
    menu_ = menu;
    RebuildMenu();
}

void RecentFileList::RebuildMenu() {
    if (menu_ == nullptr) return;
    // Clearing deletes the menu's own actions, and their connections go with them, so entries
    // never accumulate.
    menu_->clear();
    for (int index = 0; index < files_.size(); ++index) {
        const QString file = files_[index];
        QString shown = QDir::toNativeSeparators(file);
        // Each & is doubled so Qt shows it literally instead of as a mnemonic; the leading "&1"
        // makes the digit the accelerator.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu_->addAction(QStringLiteral("&%1 %2").arg(index + 1).arg(shown));
        // The path is captured by value, so the emitted name stays correct even after files_
        // changes.
        connect(action, &QAction::triggered, this, [this, file] { emit FileChosen(file); });
    }
    // The menu is disabled while the list is empty.
    menu_->setEnabled(!files_.isEmpty());
}

}  // namespace dorirav
