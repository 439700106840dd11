#pragma once
// "Configure Colour Scheme": edits a raster legend's classes or ramp in a
// grid painted in their colours, and saves, deletes and marks as default
// the named schemes of the project settings file.

#include <QDialog>

#include "ui/values/colour_schemes.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace dorirav {

class HostServices;
class TSettings;

class TfrmConfigureColourSchemeDlg : public QDialog {
    Q_OBJECT

public:
    TfrmConfigureColourSchemeDlg(TSettings& settings, HostServices& host, QWidget* parent = nullptr);

    // Takes the legend's classes (or generated ones, or one blue class),
    // its ramp and mode, and the scheme to preselect.
    void Prepare(const RasterLegend& legend, const QString& schemeName);
    // Puts the dialog's classes and ramp into the legend (not its mode).
    void ApplyTo(RasterLegend& legend) const;
    LegendMode Mode() const { return discrete_ ? LegendMode::Discrete : LegendMode::Continuous; }
    QString SelectedScheme() const;
    const DiscreteScheme& Classes() const { return classes_; }
    const ContinuousScheme& Ramp() const { return ramp_; }

    void SetMode(LegendMode mode);
    // The class commands on the current row.
    void AddClass();
    bool DeleteClass();
    void SetClassColour(int row, int colour);
    // A cell edit; false (cell as before) when it is refused.
    bool EditCell(int row, int column, const QString& text);
    void SelectScheme(const QString& name);
    // The name dialog's OK: false when the dialog must stay open (an empty
    // or unusable name, or an existing one the user keeps).
    bool AcceptName(const QString& name);
    // Writes the dialog's scheme under the name and selects it.
    void SaveSchemeAs(const QString& name);
    void DeleteSelectedScheme();
    void ToggleDefault();

    QTableWidget* Grid;
    QListWidget* SchemeList;
    QCheckBox* DefaultBox;
    QRadioButton* DiscreteType;
    QRadioButton* ContinuousType;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    QPushButton* ColourButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillGrid();
    void FillSchemeList();
    void UpdateButtons();
    void ClearSelection();
    void ExecuteColour();
    void ExecuteSaveAs();
    int CurrentRow() const;

    TSettings& settings_;
    HostServices& host_;
    bool discrete_ = true;
    DiscreteScheme classes_;
    ContinuousScheme ramp_;
    bool filling_ = false;
};

}  // namespace dorirav
