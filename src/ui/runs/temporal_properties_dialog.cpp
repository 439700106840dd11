/*
 * Edits whether a value is a time series with a start date and a step length, and shows the stop
 * date that follows from them. Edit runs Prepare, which sets the controls from the value with the
 * increment box and the temporal button silenced, then runs the modal loop, then drops the value
 * again. IncrementChanged and GroupClicked both end in StartChanged, which snaps the start to the
 * step and recomputes the stop, and which does nothing while no value is held. Only accept writes
 * back to the value, and it stores only the start and the step.
 */
#include "ui/runs/temporal_properties_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "model/calendar.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/manager.h"
#include "project/run_engine.h"
#include "ui/values/date_panel.h"

namespace dorirav {

TfrmTemporalPropertiesDlg::TfrmTemporalPropertiesDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setWindowTitle(QStringLiteral("Temporal Properties"));
    auto* layout = new QGridLayout(this);
    RadioGrpTemporal = new QGroupBox(this);
    auto* choices = new QVBoxLayout(RadioGrpTemporal);
    nonTemporal_ = new QRadioButton(QStringLiteral("Non-temporal"), RadioGrpTemporal);
    temporal_ = new QRadioButton(QStringLiteral("Temporal"), RadioGrpTemporal);
    choices->addWidget(nonTemporal_);
    choices->addWidget(temporal_);
    layout->addWidget(RadioGrpTemporal, 0, 0);

    auto* increment = new QGroupBox(QStringLiteral("Increment"), this);
    auto* incrementLayout = new QVBoxLayout(increment);
    ComboBoxIncrement = new QComboBox(increment);
    ComboBoxIncrement->addItems({QStringLiteral("Hours"), QStringLiteral("Days"), QStringLiteral("Months"),
                                 QStringLiteral("Years")});
    incrementLayout->addWidget(ComboBoxIncrement);
    layout->addWidget(increment, 1, 0);

    StartDate = new TOMEDatePanel(this);
    StartDate->SetWholeCaption(QStringLiteral("Start Time"));
    StopDate = new TOMEDatePanel(this);
    StopDate->SetWholeCaption(QStringLiteral("Stop Time"));
    // The stop date is always derived from the start, the step and the value's width, so its panel
    // is never editable.
    StopDate->SetWholeEnabled(false);
    layout->addWidget(StartDate, 0, 1);
    layout->addWidget(StopDate, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);

    connect(ComboBoxIncrement, &QComboBox::currentIndexChanged, this, &TfrmTemporalPropertiesDlg::IncrementChanged);
    connect(temporal_, &QRadioButton::toggled, this, &TfrmTemporalPropertiesDlg::GroupClicked);
    connect(StartDate, &TOMEDatePanel::Changed, this, &TfrmTemporalPropertiesDlg::StartChanged);
}

// The current index of the increment box is passed as the kind, so the order of its items, Hours
// to Years, is what StepLengthOfKind receives.
double TfrmTemporalPropertiesDlg::StepLength() const { return StepLengthOfKind(ComboBoxIncrement->currentIndex()); }

void TfrmTemporalPropertiesDlg::Prepare(TOMEValue& value, const QString& title) {
    value_ = &value;
    RadioGrpTemporal->setTitle(title);
    // Blocking these signals keeps IncrementChanged and GroupClicked from running while the
    // controls are only partly set. For example, checking the non-temporal button unchecks the
    // temporal one. Both handlers are then called once, directly, at the end.
    const QSignalBlocker blockIncrement(ComboBoxIncrement);
    const QSignalBlocker blockChoice(temporal_);
    if (value.IsTemporal() && value.Temporal() != nullptr) {
        const TOMETemporal& definition = *value.Temporal();
        temporal_->setChecked(true);
        RadioGrpTemporal->setEnabled(true);
        // Both panels take the stored step as their scale before the stored dates are shown.
        for (TOMEDatePanel* panel : {StartDate, StopDate}) panel->SetDateScale(definition.StepLength());
        StartDate->SetDate(definition.StartDate());
        StopDate->SetDate(definition.EndDate());
        ComboBoxIncrement->setCurrentIndex(StepKindOf(definition.StepLength()));
    } else {
        nonTemporal_->setChecked(true);
        // A non-temporal value can only be switched to temporal when it is a matrix with one row;
        // otherwise the whole choice is disabled.
        RadioGrpTemporal->setEnabled(value.IsMatrix() && value.Height() == 1);
        // When the project's run clock is temporal, its step and first date seed the defaults;
        // otherwise a daily step and the current date do.
        manager_.ComputeRunPeriod();
        const TOMETemporalManager& clock = manager_.GetRunClock();
        const bool projectTemporal = clock.Temporal;
        const double scale = projectTemporal ? clock.StepLength : kDailyStep;
        StartDate->SetDateScale(scale);
        StartDate->SetDate(projectTemporal ? clock.FirstDate : CurrentDateTime());
        ComboBoxIncrement->setCurrentIndex(StepKindOf(scale));
    }
    IncrementChanged();
    GroupClicked();
}

bool TfrmTemporalPropertiesDlg::Edit(TOMEValue& value, const QString& title) {
    Prepare(value, title);
    const bool accepted = exec() == QDialog::Accepted;
    // Clearing the value after the dialog closes turns any later signal from the controls into a
    // no-op in StartChanged.
    value_ = nullptr;
    return accepted;
}

void TfrmTemporalPropertiesDlg::IncrementChanged() {
    // Both panels are rescaled before the start is snapped to the new step.
    for (TOMEDatePanel* panel : {StartDate, StopDate}) panel->SetDateScale(StepLength());
    StartChanged();
}

void TfrmTemporalPropertiesDlg::GroupClicked() {
    const bool temporal = temporal_->isChecked();
    // Only the start panel and the increment box follow the choice; the stop panel stays disabled.
    StartDate->SetWholeEnabled(temporal);
    ComboBoxIncrement->setEnabled(temporal);
    StartChanged();
}

void TfrmTemporalPropertiesDlg::StartChanged() {
    if (value_ == nullptr) return;
    const double step = StepLength();
    // The snapped start is written back, so the panel shows the date the stop is computed from.
    const double start = SnapToStep(step, StartDate->GetDate());
    StartDate->SetDate(start);
    // The stop depends on the start, the step and the value's width, so it is recomputed whenever
    // any of them changes.
    const double stop = StepDate(value_->Width(), step, start);
    // A date past the calendar's end shows as none.
    StopDate->SetDate(DecodeDateTime(stop) ? stop : 0);
}

void TfrmTemporalPropertiesDlg::accept() {
    if (value_ != nullptr) {
        if (temporal_->isChecked()) {
            // MakeTemporal comes first so that Temporal() has a definition to receive the start
            // and the step; the stop date is not stored.
            value_->MakeTemporal();
            if (TOMETemporal* definition = value_->Temporal()) {
                definition->SetStartDate(StartDate->GetDate());
                definition->SetStepLength(StepLength());
            }
        } else {
            value_->ClearTemporal();
        }
    }
    QDialog::accept();
}

}  // namespace dorirav
