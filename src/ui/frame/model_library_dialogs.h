#pragma once
// The model library dialogs: the one that writes chosen classes of the
// project to a library file, and the import wizard that reads a library,
// shows what it holds and adds the chosen classes to the project.

#include <QDialog>
#include <memory>
#include <vector>

#include "project/model_library.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace dorirav {

class TOMEClass;
class TOMEManager;

class TfrmCreateModelLibraryDlg : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCreateModelLibraryDlg(TOMEManager& manager, QWidget* parent = nullptr);

    bool OkEnabled() const;
    std::vector<TOMEClass*> CheckedClasses() const;
    // Writes the checked classes to `fileName`; false, after telling the
    // person why, when the file cannot be written.
    bool WriteTo(const QString& fileName);

    // Asks where to save the library, writes it and closes.
    void accept() override;

    QListWidget* ClassLB;
    QLineEdit* EditLibraryName;
    QLineEdit* EditAuthorName;
    QPlainTextEdit* MemoDescription;

private:
    void UpdateOk();

    TOMEManager& manager_;
    std::vector<TOMEClass*> classes_;
    QPushButton* ok_;
};

class TfrmModelLibraryImport : public QDialog {
    Q_OBJECT

public:
    explicit TfrmModelLibraryImport(TOMEManager& manager, QWidget* parent = nullptr);

    // Reads a library, replacing the one read before; a file that cannot be
    // read leaves none.
    void Load(const QString& fileName);
    bool OkEnabled() const;
    // The conflicts that keep the chosen classes out of the project.
    QStringList Conflicts() const;

    // Adds the checked classes to the project and closes.
    void accept() override;

    QTreeWidget* lvClasses;
    QTreeWidget* lvModels;
    QTreeWidget* lvDataTemps;
    QListWidget* lbConflicts;

private:
    void ShowLibrary();
    void ShowClass(int position);
    void ShowItem(int page, const std::string& name, const std::string& description);
    void UpdateConflicts();
    std::vector<int> CheckedClasses() const;

    TOMEManager& manager_;
    std::unique_ptr<ModelLibrary> library_;
    QLabel* libraryLabel_;
    QTabWidget* information_;
    QPushButton* ok_;
};

}  // namespace dorirav
