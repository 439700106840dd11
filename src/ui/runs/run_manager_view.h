#pragma once
// The run manager: the control panel of system runs. It starts, stops,
// pauses and resumes runs; for a project with temporal data it offers the
// period of the next run (start and finish dates moved a step at a time or
// with a twin slider) and shows the time taken, the time remaining and the
// progress while a run goes on. One at most.

#include <QTimer>
#include <array>

#include "ui/frame/mdi_child.h"
#include "ui/runs/run_period.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace dorirav {

class TfrmKARUMDIParent;
class TGradientGauge;
class TOMETemporalManager;
class TTwinSliderBar;

class TfrmTemporalRunManagerView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    static constexpr const char* kStopQuestion = "Are you sure you want to stop this run?";
    static constexpr const char* kEmptyPeriod =
        "The run period holds no time step. Choose a finish date after the start date.";

    explicit TfrmTemporalRunManagerView(TfrmKARUMDIParent& frame);

    void CommitEdits() override {}
    void ProjectChanged(int noticeKind, const ChangeNotice* note) override;

    // Start: only while the clock is stopped. Returns once the run has
    // ended, or the runs, while "Run continuously" stays checked and no run
    // fails.
    void StartProjectRun();
    // Stop: asks first; the run ends after the step in progress and "Run
    // continuously" is turned off.
    void StopRun();
    void PauseRun();
    void ResumeRun();

    // Whether this view's Start is under way (from the first question of a
    // run to the end of the last run).
    bool Starting() const { return starting_; }
    const RunPeriodChoice& Period() const { return period_; }
    RunPeriodChoice& Period() { return period_; }
    // Shows the period and the buttons as they now stand.
    void RefreshLayout();

    QPushButton* StartButton() const { return BtnStartProjectRun; }
    QPushButton* StopButton() const { return BtnStopRun; }
    QPushButton* PauseButton() const { return BtnPauseRun; }
    QPushButton* ResumeButton() const { return BtnResumeRun; }
    QCheckBox* RunContinuouslyBox() const { return ChkBoxRunContinuously; }
    QRadioButton* InputsOnlyChoice() const { return inputsOnly_; }
    QToolButton* PeriodButtonOf(PeriodButton button) const;
    TTwinSliderBar* Slider() const { return SliderBarTimeSteps; }
    TGradientGauge* Gauge() const { return theProgressBar; }
    QLineEdit* StartDateBox() const { return EditStartDate; }
    QLineEdit* FinishDateBox() const { return EditFinishDate; }
    QLabel* TakenText() const { return TakenLabel; }
    QLabel* RemainingText() const { return RemainingLabel; }
    QGroupBox* PeriodPanel() const { return PanelRunTime; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakeRunButtons();
    QWidget* MakeDateBlock(const QString& title, QLineEdit*& dateBox, QLineEdit*& timeBox, PeriodButton first);
    QGroupBox* MakePeriodPanel();
    QWidget* MakeProgressPanel();

    TOMETemporalManager& Clock() const;
    // Runs the system once; false when the run could not start.
    bool RunOnce();
    void RefreshPeriod();
    void ShowPeriod();
    void UpdateRunButtons();
    void SetPeriodControlsEnabled(bool enabled);
    void ShowRunProgress();
    void TimerTick();
    void MinimiseOnRunToggled(bool checked);
    void SelectFromChanged();

    TfrmKARUMDIParent& frame_;
    RunPeriodChoice period_;
    bool starting_ = false;
    double runStartTime_ = 0;

    QPushButton* BtnStartProjectRun;
    QPushButton* BtnStopRun;
    QPushButton* BtnPauseRun;
    QPushButton* BtnResumeRun;
    QCheckBox* ChkBoxRunContinuously;
    QCheckBox* ChkBoxMinimizeOnRun;
    QAction* ActnMinimizeOnRun;
    QGroupBox* PanelRunTime;
    QGroupBox* TimeChosenRG;
    QRadioButton* allData_;
    QRadioButton* inputsOnly_;
    QLineEdit* EditStartDate;
    QLineEdit* EditStartTime;
    QLineEdit* EditFinishDate;
    QLineEdit* EditFinishTime;
    std::array<QToolButton*, 8> dateButtons_{};
    TTwinSliderBar* SliderBarTimeSteps;
    QWidget* PanelProgress;
    QLabel* TakenLabel;
    QLabel* RemainingLabel;
    TGradientGauge* theProgressBar;
    QTimer ProcessTimer;
};

}  // namespace dorirav
