#pragma once
// The tools view: five pages of helpers for model developers, working on
// the open project only through the host's requests. Messages appear in the
// view's status line and the program's status bar, never in a blocking box.

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <string>

#include "host_proxy.h"
#include "importers.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class QTextEdit;

namespace zividirir {

class ToolsView final : public QWidget {
    Q_OBJECT

public:
    ToolsView(DoriravRequest request, QWidget* parent);
    QSize sizeHint() const override { return QSize(820, 670); }

    // Restores the choices kept in the desktop; the reverse of DesktopBytes.
    void RestoreFrom(const std::string& bytes);
    std::string DesktopBytes() const;
    // Class changes refresh the class choices.
    void ProjectChanged(std::uint8_t kind);
    // The messages shown so far, the last one in the status line.
    const QStringList& Messages() const { return messages_; }

public slots:
    void FillClasses();
    void ClassChosen(int index);
    void ImportMatrices();
    void ImportScalarFile(const QString& path);
    void SaveLog(const QString& path);
    void ListDataLinks();
    void ReadSetting();
    void WriteSetting();
    void ScalarClassChosen(int index);

protected:
    // The child window that holds the view is watched so that a message of
    // this view leaves the program's status bar with it.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchHolder();
    QWidget* MakeDataImporterPage();
    QWidget* MakeDebugPage();
    QWidget* MakeDataLinksPage();
    QWidget* MakeSettingsPage();
    QWidget* MakeScalarPage();
    void ShowMessage(const QString& text);
    void ShowLog(const ImportLog& log, QPlainTextEdit* memo);
    // Fills an object check list and a template choice with a class's items
    // (object IDs in the entries' data).
    void FillClassItems(int classIndex, QListWidget* objects, QComboBox* templates, QPlainTextEdit* objectIndex,
                        QPlainTextEdit* templateIndex);
    void FillValueGrid();
    std::vector<std::int32_t> CheckedObjects(QListWidget* list) const;
    std::int32_t ChosenClassID(QComboBox* combo) const;

    HostProxy host_;
    QPointer<QWidget> holder_;
    bool statusShown_ = false;
    SettingsEditor settings_;
    QStringList messages_;
    QTabWidget* pages_;
    QComboBox* classCombo_;
    QComboBox* dtCombo_;
    QListWidget* objectList_;
    QCheckBox* allObjects_;
    QLineEdit* folderEdit_;
    QCheckBox* transpose_;
    QLabel* status_;
    QPlainTextEdit* log_;
    QPlainTextEdit* dtIndexMemo_;
    QPlainTextEdit* objectIndexMemo_;
    QTableWidget* classGrid_;
    QPlainTextEdit* fileMemo_;
    QPlainTextEdit* debugMemo_;
    QPlainTextEdit* linksMemo_;
    QComboBox* sectionCombo_;
    QComboBox* nameCombo_;
    QLineEdit* valueEdit_;
    QCheckBox* safetyCatch_;
    QComboBox* scalarClassCombo_;
    QComboBox* scalarDTCombo_;
    QListWidget* scalarObjects_;
    QCheckBox* allScalar_;
    QPlainTextEdit* scalarFileMemo_;
    QPlainTextEdit* scalarLog_;
    QPlainTextEdit* scalarDTIndexMemo_;
    QPlainTextEdit* scalarObjectIndexMemo_;
};

}  // namespace zividirir
