#pragma once
// What the program keeps per user outside any project: the main window's
// placement, toolbar visibility and the recently used projects. They live
// under one key named after the program and its version.

#include <QObject>
#include <QRect>
#include <QSettings>
#include <QStringList>
#include <memory>
#include <optional>

class QMenu;

namespace dorirav {

// The program's version, "Unknown" when the build did not record one.
QString ProgramVersion();
// "DORIRavevid " + ProgramVersion(): the name of the program key.
QString ProgramKeyName();
std::unique_ptr<QSettings> OpenProgramKey();

// The main window's remembered placement; no value when none was stored.
struct StoredPlacement {
    QRect normal;
    int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
};

struct ToolbarVisibility {
    bool general = true;
    bool views = true;
};

ToolbarVisibility ReadToolbarVisibility(QSettings& key);
void WriteToolbarVisibility(QSettings& key, const ToolbarVisibility& visibility);
// `current` gives the values of entries that are missing.
std::optional<StoredPlacement> ReadPlacement(QSettings& key, const QRect& current);
void WritePlacement(QSettings& key, const StoredPlacement& placement);

// The most recently used projects, newest first, shown in a "Reopen" menu.
class RecentFileList : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 9;

    explicit RecentFileList(QObject* parent = nullptr);

    void Load(QSettings& key);
    void Save(QSettings& key) const;
    // Moves `fileName` to the top, dropping the oldest entry beyond the limit.
    void AddFile(const QString& fileName);
    const QStringList& Files() const { return files_; }
    // Keeps `menu` listing the entries.
    void AttachMenu(QMenu* menu);

signals:
    void FileChosen(const QString& fileName);

private:
    void RebuildMenu();

    QStringList files_;
    QMenu* menu_ = nullptr;
};

}  // namespace dorirav
