#pragma once
// The import wizard: reads a delimited text file into a new value (page 1
// the file, page 2 where the data starts and how it is laid out, page 3 its
// precision and an optional time axis, page 4 the data instance it goes to,
// page 5 the finish) and stores it in the instance. A preview grid shows the
// value on every page after the first.

#include <QAbstractTableModel>
#include <QWizard>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/value_import.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;

namespace dorirav {

class HostServices;
class TOMEDataInst;
class TOMEDatePanel;
class TOMEManager;

// The cells of the preview grid: the value's elements in its precision.
class TImportPreviewModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void Show(const TOMEValue* value);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TOMEValue* value_ = nullptr;
};

// A page whose Next button waits for `complete`.
class TImportPage final : public QWizardPage {
    Q_OBJECT

public:
    std::function<bool()> complete;
    bool isComplete() const override { return !complete || complete(); }
    void Recheck() { emit completeChanged(); }
};

class TfrmImportWizardDlg final : public QWizard {
    Q_OBJECT

public:
    static constexpr int kPageCount = 5;

    TfrmImportWizardDlg(TOMEManager& manager, HostServices& host, QWidget* parent = nullptr);
    ~TfrmImportWizardDlg() override;

    // Preselects the instance the value goes to.
    void Preset(TOMEDataInst* instance);

    // The page's checks before leaving it (the messages of a refusal go
    // through the host).
    bool validateCurrentPage() override;
    // Stores the value; with "Import more data" starts again at page 1.
    void accept() override;

    const TOMEValue* ParsedValue() const { return value_.get(); }
    // Why the last parse made no value; empty after a successful one.
    const QString& ParseError() const { return parseError_; }

    QLineEdit* NameBox() const { return nameBox_; }
    QComboBox* FileFormatBox() const { return fileFormat_; }
    QButtonGroup* Separators() const { return separators_; }
    QSpinBox* StartRowBox() const { return startRow_; }
    QSpinBox* StartColumnBox() const { return startColumn_; }
    QCheckBox* TransposeBox() const { return transpose_; }
    QCheckBox* OneRowBox() const { return oneRow_; }
    QCheckBox* OneColumnBox() const { return oneColumn_; }
    QButtonGroup* Precisions() const { return precisions_; }
    QCheckBox* TemporalBox() const { return temporal_; }
    QButtonGroup* Increments() const { return increments_; }
    TOMEDatePanel* StartPanel() const { return startPanel_; }
    TOMEDatePanel* StopPanel() const { return stopPanel_; }
    QComboBox* InstanceBox() const { return instanceBox_; }
    QCheckBox* ImportMoreBox() const { return importMore_; }
    TImportPreviewModel& Preview() const { return *preview_; }

private:
    QWizardPage* MakeFilePage();
    QWizardPage* MakeLayoutPage();
    QWizardPage* MakeStoragePage();
    QWizardPage* MakeInstancePage();
    QWizardPage* MakeFinishPage();
    QTableView* NewPreviewGrid();
    void Browse();
    bool ReadFile();
    // Parses the lines with the page 2 and 3 choices and shows the result.
    void Reparse();
    void ApplyIncrement();
    void UpdateTemporalControls();
    void UpdateCaption();
    void FillInstances();
    void Restart();

    TOMEManager& manager_;
    HostServices& host_;
    std::vector<std::string> lines_;
    std::unique_ptr<TOMEValue> value_;
    QString parseError_;
    TImportPreviewModel* preview_;
    TImportPage* filePage_ = nullptr;

    QLineEdit* nameBox_ = nullptr;
    QComboBox* fileFormat_ = nullptr;
    QButtonGroup* separators_ = nullptr;
    QSpinBox* startRow_ = nullptr;
    QSpinBox* startColumn_ = nullptr;
    QCheckBox* transpose_ = nullptr;
    QCheckBox* oneRow_ = nullptr;
    QCheckBox* oneColumn_ = nullptr;
    QLabel* parseStatus_ = nullptr;
    QButtonGroup* precisions_ = nullptr;
    QCheckBox* temporal_ = nullptr;
    QButtonGroup* increments_ = nullptr;
    TOMEDatePanel* startPanel_ = nullptr;
    TOMEDatePanel* stopPanel_ = nullptr;
    QComboBox* instanceBox_ = nullptr;
    QCheckBox* importMore_ = nullptr;
};

}  // namespace dorirav
