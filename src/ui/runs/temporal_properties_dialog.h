#pragma once
// "Temporal Properties": turns a one-row matrix into a time series (a start
// date and a step length for its columns) or back into a plain matrix.

#include <QDialog>

class QComboBox;
class QGroupBox;
class QRadioButton;

namespace dorirav {

class TOMEDatePanel;
class TOMEManager;
class TOMEValue;

class TfrmTemporalPropertiesDlg : public QDialog {
    Q_OBJECT

public:
    TfrmTemporalPropertiesDlg(TOMEManager& manager, QWidget* parent);

    // Shows the dialog for the value; true when OK changed it.
    bool Edit(TOMEValue& value, const QString& title);
    // Presets the controls from the value, as the dialog opens.
    void Prepare(TOMEValue& value, const QString& title);

    QRadioButton* TemporalChoice() const { return temporal_; }
    QRadioButton* NonTemporalChoice() const { return nonTemporal_; }
    QComboBox* IncrementBox() const { return ComboBoxIncrement; }
    TOMEDatePanel* StartPanel() const { return StartDate; }
    TOMEDatePanel* StopPanel() const { return StopDate; }

    void accept() override;

private:
    double StepLength() const;
    void IncrementChanged();
    void GroupClicked();
    void StartChanged();

    TOMEManager& manager_;
    TOMEValue* value_ = nullptr;
    QGroupBox* RadioGrpTemporal;
    QRadioButton* nonTemporal_;
    QRadioButton* temporal_;
    QComboBox* ComboBoxIncrement;
    TOMEDatePanel* StartDate;
    TOMEDatePanel* StopDate;
};

}  // namespace dorirav
