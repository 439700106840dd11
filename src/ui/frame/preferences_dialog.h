#pragma once
// The preferences dialog: edits the project's preferences held by TSettings
// together with the colours, system view markers and object label choice
// kept only in the project settings file.

#include <QDialog>
#include <array>

#include "project/settings.h"
#include "runtime/run_messages.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace dorirav {

class TfrmPreferencesDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kCategoryCount = 6;
    static constexpr int kColourCount = 8;

    explicit TfrmPreferencesDlg(QWidget* parent = nullptr);

    // Shows the settings, and writes them back when the person presses OK.
    bool Edit(TSettings& settings);

    // Fills the controls from `settings`; OK copies them back.
    void ShowSettings(const TSettings& settings);
    // False, writing nothing, when a control holds no acceptable value.
    bool StoreSettings(TSettings& settings);

    void accept() override;

private:
    QWidget* MakeDisplayPage();
    QWidget* MakeRunningPage();
    QWidget* MakeErrorsPage();
    QWidget* MakeColoursPage();
    void ChooseColour(const QColor& colour);

    TSettings* editing_ = nullptr;
    QTabWidget* pages_;
    QCheckBox* chkShowIDs_;
    QCheckBox* chkAutoAdvance_;
    QRadioButton* rbUpDown_;
    QRadioButton* rbLeftRight_;
    std::array<QCheckBox*, 3> chkTags_{};
    QButtonGroup* modelNames_;
    QCheckBox* chkShowRunInStatusBar_;
    QCheckBox* chkShowRunTimes_;
    QCheckBox* chkDebugInfo_;
    QSpinBox* spinMaxMessages_;
    QComboBox* cmbExecutor_;
    std::array<QButtonGroup*, kCategoryCount> levels_{};
    QListWidget* lstColours_;
    QPushButton* btnColour_;
};

}  // namespace dorirav
