/*
 * The run manager window: buttons that start, stop, pause and resume runs, a run-period panel and
 * a progress panel, all working on the project's run clock through period_. StartProjectRun sets
 * starting_ and calls RunOnce, which copies the chosen period into the clock and calls RunSystem.
 * It goes round again while "Run continuously" stays checked and no run has failed. During a
 * temporal run a two-second timer and StepAdvanced notices update the times and the gauge. Between
 * runs, notices and showing the window work the period out again. The period and progress panels
 * appear only for a temporal project, and the window will not close while a run is active.
 */
#include "ui/runs/run_manager_view.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/calendar.h"
#include "project/manager.h"
#include "project/run_engine.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/main_window.h"
#include "ui/frame/run_guard.h"
#include "ui/runs/run_widgets.h"

namespace dorirav {

namespace {

// The icon name and hint of one of the eight start and finish buttons.
struct DateButtonInfo {
    const char* icon;
    const char* hint;
};

// In the order of PeriodButton.
constexpr DateButtonInfo kDateButtons[] = {
    {"go-first", "Select earliest start date"},  {"go-previous", "Select previous start date"},
    {"go-next", "Select next start date"},       {"go-last", "Select latest start date"},
    {"go-first", "Select earliest finish date"}, {"go-previous", "Select previous finish date"},
    {"go-next", "Select next finish date"},      {"go-last", "Select latest finish date"},
};

// An invalid QDateTime when the project date cannot be decoded; the date and time boxes then show
// empty text.
QDateTime DateTimeOf(double date) {
    const std::optional<DateTimeParts> parts = DecodeDateTime(date);
    if (!parts) return {};
    return QDateTime(QDate(parts->year, parts->month, parts->day), QTime(parts->hour, parts->minute, parts->second));
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The widgets are made before anything below uses them. ComputeRunPeriod runs before Temporal is
// read. A project that is not temporal gets a start and finish of 0.
TfrmTemporalRunManagerView::TfrmTemporalRunManagerView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::RunManager, QStringLiteral("Run &Manager")),
      frame_(frame),
      period_(frame.Manager().GetRunClock()) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(MakeRunButtons());
    layout->addWidget(MakePeriodPanel());
    layout->addWidget(MakeProgressPanel());
    layout->addStretch(1);
    setWidget(body);
    setWindowIcon(CommandIcon(Command::ViewRunManager));

    // 2000 ms between updates of the times and progress while a run goes on.
    ProcessTimer.setInterval(2000);
    connect(&ProcessTimer, &QTimer::timeout, this, &TfrmTemporalRunManagerView::TimerTick);

    TOMEManager& manager = frame_.Manager();
    // When the setting hides the run from the status bar, checking the action emits toggled. That
    // writes the same setting back and, with starting_ false, leaves the window as it is.
    ActnMinimizeOnRun->setChecked(!manager.GetSettings().ShowRunInStatusBar);
    manager.ComputeRunPeriod();
    if (Clock().Temporal) {
        period_.Reset();
    } else {
        period_.SetStart(0);
        period_.SetFinish(0);
    }
    RefreshLayout();
}

TOMETemporalManager& TfrmTemporalRunManagerView::Clock() const { return frame_.Manager().GetRunClock(); }

// --- Building ---------------------------------------------------------------------

QWidget* TfrmTemporalRunManagerView::MakeRunButtons() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelRunButtonsOuter"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each button gets a built-in icon in the given ink, calls its handler on click and is added
    // to the row.
    const auto button = [this, layout](const QString& caption, const QString& icon, const QColor& ink,
                                       void (TfrmTemporalRunManagerView::*handler)()) {
        auto* made = new QPushButton(BuiltInIcon(icon, ink), caption, this);
        connect(made, &QPushButton::clicked, this, handler);
        layout->addWidget(made);
        return made;
    };
    BtnStartProjectRun = button(QStringLiteral("Start"), QStringLiteral("media-playback-start"), icon_ink::Run,
                                &TfrmTemporalRunManagerView::StartProjectRun);
    BtnStopRun = button(QStringLiteral("Stop"), QStringLiteral("media-playback-stop"), icon_ink::Stop,
                        &TfrmTemporalRunManagerView::StopRun);
    BtnPauseRun = button(QStringLiteral("Pause"), QStringLiteral("media-playback-pause"), icon_ink::General,
                         &TfrmTemporalRunManagerView::PauseRun);
    BtnResumeRun = button(QStringLiteral("Resume"), QStringLiteral("media-playback-start"), icon_ink::General,
                          &TfrmTemporalRunManagerView::ResumeRun);
    layout->addSpacing(12);
    ChkBoxRunContinuously = new QCheckBox(QStringLiteral("Run continuously"), this);
    layout->addWidget(ChkBoxRunContinuously);

    ActnMinimizeOnRun = new QAction(QStringLiteral("&Minimise on run"), this);
    ActnMinimizeOnRun->setCheckable(true);
    ChkBoxMinimizeOnRun = new QCheckBox(QStringLiteral("Minimise on run"), this);
    // The check box and the action mirror each other. The pair does not loop, because setChecked
    // with an unchanged state emits no toggled.
    connect(ChkBoxMinimizeOnRun, &QCheckBox::toggled, ActnMinimizeOnRun, &QAction::setChecked);
    connect(ActnMinimizeOnRun, &QAction::toggled, ChkBoxMinimizeOnRun, &QCheckBox::setChecked);
    connect(ActnMinimizeOnRun, &QAction::toggled, this, &TfrmTemporalRunManagerView::MinimiseOnRunToggled);
    layout->addWidget(ChkBoxMinimizeOnRun);
    layout->addStretch(1);
    return panel;
}

QWidget* TfrmTemporalRunManagerView::MakeDateBlock(const QString& title, QLineEdit*& dateBox, QLineEdit*& timeBox,
                                                   PeriodButton first) {
    auto* block = new QGroupBox(title, this);
    auto* layout = new QHBoxLayout(block);
    dateBox = new QLineEdit(block);
    timeBox = new QLineEdit(block);
    for (QLineEdit* box : {dateBox, timeBox}) {
        box->setReadOnly(true);
        box->setMinimumWidth(90);
        layout->addWidget(box);
    }
    // The four buttons come from kDateButtons starting at `first`, so PeriodButton must list its
    // members in the table's order. The finish block reads entries 4 to 7.
    for (int offset = 0; offset < 4; ++offset) {
        const int index = static_cast<int>(first) + offset;
        const DateButtonInfo& info = kDateButtons[index];
        QToolButton* button = MakeRepeatingButton(BuiltInIcon(QString::fromLatin1(info.icon), icon_ink::Views),
                                                  QString::fromLatin1(info.hint), block);
        // Only the previous and next buttons repeat while held.
        button->setAutoRepeat(offset == 1 || offset == 2);
        const auto which = static_cast<PeriodButton>(index);
        // Each press moves the period through period_ and then shows the new dates, slider and
        // button states.
        connect(button, &QToolButton::clicked, this, [this, which] {
            period_.Press(which);
            ShowPeriod();
        });
        // Buttons are stored by their PeriodButton value, so ShowPeriod and PeriodButtonOf find
        // them by that value.
        dateButtons_[static_cast<std::size_t>(index)] = button;
        layout->addWidget(button);
    }
    return block;
}

QGroupBox* TfrmTemporalRunManagerView::MakePeriodPanel() {
    PanelRunTime = new QGroupBox(QStringLiteral("Run period"), this);
    auto* layout = new QGridLayout(PanelRunTime);
    TimeChosenRG = new QGroupBox(QStringLiteral("Select from"), PanelRunTime);
    TimeChosenRG->setToolTip(
        QStringLiteral("Select temporal data from all selected objects or just overlapping input data"));
    auto* choices = new QVBoxLayout(TimeChosenRG);
    allData_ = new QRadioButton(QStringLiteral("All available data"), TimeChosenRG);
    inputsOnly_ = new QRadioButton(QStringLiteral("Input data only"), TimeChosenRG);
    // The radios are set before toggled is connected, so building the panel does not call
    // SelectFromChanged. Watching inputsOnly_ alone is enough, because either choice flips it.
    allData_->setChecked(!Clock().InputsOnly);
    inputsOnly_->setChecked(Clock().InputsOnly);
    choices->addWidget(allData_);
    choices->addWidget(inputsOnly_);
    connect(inputsOnly_, &QRadioButton::toggled, this, &TfrmTemporalRunManagerView::SelectFromChanged);
    layout->addWidget(TimeChosenRG, 0, 0, 2, 1);
    layout->addWidget(MakeDateBlock(QStringLiteral("Start Date"), EditStartDate, EditStartTime,
                                    PeriodButton::EarliestStart),
                      0, 1);
    layout->addWidget(MakeDateBlock(QStringLiteral("Finish Date"), EditFinishDate, EditFinishTime,
                                    PeriodButton::EarliestFinish),
                      1, 1);
    SliderBarTimeSteps = new TTwinSliderBar(PanelRunTime);
    SliderBarTimeSteps->setToolTip(QStringLiteral("Drag the sliders to select a range of timesteps"));
    // Dragging a thumb updates the period and then redraws everything that depends on it.
    connect(SliderBarTimeSteps, &TTwinSliderBar::SliderMoved, this, [this](SliderThumb thumb, int position) {
        period_.MoveThumb(thumb, position);
        ShowPeriod();
    });
    layout->addWidget(SliderBarTimeSteps, 2, 0, 1, 2);
    return PanelRunTime;
}

QWidget* TfrmTemporalRunManagerView::MakeProgressPanel() {
    PanelProgress = new QWidget(this);
    auto* layout = new QHBoxLayout(PanelProgress);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* times = new QGroupBox(QStringLiteral("Processing Time"), PanelProgress);
    auto* timesLayout = new QGridLayout(times);
    TakenLabel = new QLabel(times);
    RemainingLabel = new QLabel(times);
    timesLayout->addWidget(new QLabel(QStringLiteral("Time taken:"), times), 0, 0);
    timesLayout->addWidget(TakenLabel, 0, 1);
    timesLayout->addWidget(new QLabel(QStringLiteral("Time remaining:"), times), 1, 0);
    timesLayout->addWidget(RemainingLabel, 1, 1);
    timesLayout->setColumnMinimumWidth(1, 90);
    auto* progress = new QGroupBox(QStringLiteral("Run Progress"), PanelProgress);
    auto* progressLayout = new QVBoxLayout(progress);
    theProgressBar = new TGradientGauge(progress);
    theProgressBar->setMinimumWidth(260);
    progressLayout->addWidget(theProgressBar);
    layout->addWidget(times);
    layout->addWidget(progress, 1);
    return PanelProgress;
}

QToolButton* TfrmTemporalRunManagerView::PeriodButtonOf(PeriodButton button) const {
    return dateButtons_[static_cast<std::size_t>(button)];
}

// --- Showing the state ------------------------------------------------------------

void TfrmTemporalRunManagerView::showEvent(QShowEvent* event) {
    TfrmKARUMDIChild::showEvent(event);
    // Each time the window is shown, the period and layout are worked out again from the project.
    RefreshLayout();
}

void TfrmTemporalRunManagerView::RefreshLayout() {
    frame_.Manager().ComputeRunPeriod();
    const bool temporal = Clock().Temporal;
    setWindowTitle(temporal ? QStringLiteral("Temporal Run Manager") : QStringLiteral("Run Manager"));
    PanelRunTime->setVisible(temporal);
    PanelProgress->setVisible(temporal);
    if (temporal) {
        // A temporal project has no continuous running: the box is unchecked and hidden, so Start
        // makes one run.
        ChkBoxRunContinuously->setChecked(false);
        ChkBoxRunContinuously->hide();
        RefreshPeriod();
    } else {
        ChkBoxRunContinuously->show();
    }
    UpdateRunButtons();
}

void TfrmTemporalRunManagerView::RefreshPeriod() {
    period_.Refresh();
    ShowPeriod();
}

void TfrmTemporalRunManagerView::ShowPeriod() {
    // The default locale: short format for dates and long format for times.
    const QLocale locale;
    const auto show = [&locale](double date, QLineEdit* dateBox, QLineEdit* timeBox) {
        const QDateTime moment = DateTimeOf(date);
        dateBox->setText(locale.toString(moment.date(), QLocale::ShortFormat));
        timeBox->setText(locale.toString(moment.time(), QLocale::LongFormat));
    };
    show(period_.Start(), EditStartDate, EditStartTime);
    show(period_.Finish(), EditFinishDate, EditFinishTime);
    SliderBarTimeSteps->SetTotalSpan(period_.Span());
    SliderBarTimeSteps->SetPositions(period_.StartPosition(), period_.FinishPosition());
    SliderBarTimeSteps->SetCaption(Text(period_.SliderCaption()));
    const bool idle = !starting_;
    // Date buttons work only when no run is starting, and only where period_ says the press can
    // act.
    for (std::size_t index = 0; index < dateButtons_.size(); ++index)
        dateButtons_[index]->setEnabled(idle && period_.Enabled(static_cast<PeriodButton>(index)));
}

void TfrmTemporalRunManagerView::UpdateRunButtons() {
    const TOMETemporalManager& clock = Clock();
    const bool paused = clock.IsPaused();
    // Between Start and the clock running, starting_ counts the clock as not stopped. This keeps
    // Start disabled and Stop enabled throughout.
    const bool stopped = clock.IsStopped() && !starting_;
    // The button reads "Running" only while a run goes on unpaused; when stopped or paused it
    // reads "Start".
    BtnStartProjectRun->setText(stopped || paused ? QStringLiteral("Start") : QStringLiteral("Running"));
    BtnStartProjectRun->setEnabled(stopped);
    BtnStopRun->setEnabled(!stopped);
    BtnPauseRun->setEnabled(!stopped && !paused);
    BtnResumeRun->setEnabled(paused);
}

void TfrmTemporalRunManagerView::SetPeriodControlsEnabled(bool enabled) {
    TimeChosenRG->setEnabled(enabled);
    SliderBarTimeSteps->setEnabled(enabled);
    // The date buttons follow starting_ through ShowPeriod, not the `enabled` argument.
    ShowPeriod();
}

void TfrmTemporalRunManagerView::ShowRunProgress() {
    const TOMETemporalManager& clock = Clock();
    const QString text = QStringLiteral("Completed %1 of %2 steps - %3")
                             .arg(clock.CurrentStep)
                             .arg(clock.StepCount)
                             .arg(Text(FormatStepDate(clock.FoundStep, clock.CurrentDate)));
    // The maximum is at least 1, so a step count of 0 still gives the gauge a range, and the value
    // is clipped to it.
    theProgressBar->setMaximum(std::max(1, clock.StepCount));
    theProgressBar->setValue(std::min(clock.CurrentStep, theProgressBar->maximum()));
    theProgressBar->SetCaption(text);
}

void TfrmTemporalRunManagerView::TimerTick() {
    const TOMETemporalManager& clock = Clock();
    // When the clock is not running, the remaining time is cleared and the last elapsed time stays
    // shown.
    if (!clock.IsRunning()) {
        RemainingLabel->clear();
        return;
    }
    const double elapsed = CurrentDateTime() - runStartTime_;
    TakenLabel->setText(Text(DurationText(elapsed)));
    // The time per finished step multiplied by the steps left. For example, 10 elapsed after 4 of
    // 20 steps gives 10 / 4 × 16 = 40; before the first step it gives 0.
    const double remaining =
        clock.CurrentStep > 0 ? elapsed / clock.CurrentStep * (clock.StepCount - clock.CurrentStep) : 0.0;
    RemainingLabel->setText(Text(DurationText(remaining)));
    ShowRunProgress();
    frame_.ShowStatus(theProgressBar->Caption());
}

void TfrmTemporalRunManagerView::ProjectChanged(int noticeKind, const ChangeNotice*) {
    switch (noticeKind) {
    case kind::StepAdvanced:
        UpdateRunButtons();
        // Progress is drawn from notices only during a temporal Start from this window.
        if (starting_ && Clock().Temporal) ShowRunProgress();
        return;
    case kind::Value:
    case kind::Temporal:
    case kind::RunEnded:
    case kind::Refresh:
    case kind::NotToRun: break;
    // Any kind not listed is ignored.
    default: return;
    }
    UpdateRunButtons();
    // The period is worked out again only between runs: the clock's fields
    // belong to the run while it goes on or waits in a pause.
    if (!Clock().IsStopped()) return;
    // The window returns from minimised, and the frame's progress ends with "Done".
    if (noticeKind == kind::RunEnded) {
        if (isMinimized()) showNormal();
        frame_.EndProgress();
        frame_.ShowStatus(QStringLiteral("Done"));
    }
    // During a Start, StartProjectRun refreshes the layout itself once its loop ends.
    if (!starting_) RefreshLayout();
}

// --- Commands ---------------------------------------------------------------------

void TfrmTemporalRunManagerView::StartProjectRun() {
    // A Start while a run is under way or paused would run a second run
    // inside the first.
    if (starting_ || !Clock().IsStopped()) return;
    // starting_ is set before anything else, so notices raised from here on see a run starting.
    starting_ = true;
    SetRunStarting(frame_, true);
    UpdateRunButtons();
    // RunOnce returns false only for an empty temporal period. Stop unchecks the box, so the loop
    // ends after the current run.
    while (RunOnce() && ChkBoxRunContinuously->isChecked() && !Clock().RunFailed) {
    }
    // The clock is set stopped after every Start, however the loop ended.
    Clock().SetRunning(false);
    starting_ = false;
    SetRunStarting(frame_, false);
    RefreshLayout();
}

bool TfrmTemporalRunManagerView::RunOnce() {
    TOMEManager& manager = frame_.Manager();
    TOMETemporalManager& clock = Clock();
    const bool temporal = clock.Temporal;
    // A temporal run with no steps in the period warns and makes no run.
    if (temporal && period_.StepCount() <= 0) {
        frame_.Host().ShowMessage(MessageKind::Warning, kEmptyPeriod);
        return false;
    }
    frame_.BeginProgress(QStringLiteral("Running..."), 100);
    // The window is minimised for the run unless the run is set to show in the status bar.
    if (manager.GetSettings().ShowRunInStatusBar) {
        if (isMinimized()) showNormal();
    } else {
        showMinimized();
    }
    runStartTime_ = CurrentDateTime();
    // The clock takes the chosen period and starts at its first date with no steps done.
    clock.StartDate = period_.Start();
    clock.EndDate = period_.Finish();
    clock.CurrentDate = clock.StartDate;
    clock.CurrentStep = 0;
    if (temporal) {
        clock.StepCount = period_.StepCount();
        SetPeriodControlsEnabled(false);
        TakenLabel->clear();
        RemainingLabel->clear();
        ProcessTimer.start();
        ShowRunProgress();
    } else {
        // A run that is not temporal counts as one step.
        clock.StepCount = 1;
    }
    manager.GetRunEngine().RunSystem();
    // The code after RunSystem treats the run as over: it shows the last progress, unlocks the
    // period controls and shows the final elapsed time.
    if (temporal) {
        ShowRunProgress();
        SetPeriodControlsEnabled(true);
        ProcessTimer.stop();
        const double elapsed = CurrentDateTime() - runStartTime_;
        TakenLabel->setText(Text(DurationText(elapsed)));
        RemainingLabel->clear();
    }
    return true;
}

void TfrmTemporalRunManagerView::StopRun() {
    TOMETemporalManager& clock = Clock();
    // A run already stopped needs no question.
    if (clock.IsStopped()) return;
    if (frame_.Host().ShowMessage(MessageKind::Confirmation, kStopQuestion, MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    // The question may have waited while the run ended by itself.
    if (clock.IsStopped()) return;
    // Unchecking ends the continuous loop. The select-from box and the slider are unlocked
    // directly; the date buttons are not touched here.
    ChkBoxRunContinuously->setChecked(false);
    clock.SetRunning(false);
    TheRunState().StopRequested = true;
    ProcessTimer.stop();
    TimeChosenRG->setEnabled(true);
    SliderBarTimeSteps->setEnabled(true);
    UpdateRunButtons();
}

void TfrmTemporalRunManagerView::PauseRun() {
    if (!Clock().IsRunning()) return;
    // Pausing is possible only from running, and resuming only from paused.
    Clock().SetPaused(true);
    UpdateRunButtons();
}

void TfrmTemporalRunManagerView::ResumeRun() {
    if (!Clock().IsPaused()) return;
    Clock().SetRunning(true);
    UpdateRunButtons();
}

void TfrmTemporalRunManagerView::MinimiseOnRunToggled(bool checked) {
    TOMEManager& manager = frame_.Manager();
    // The setting is stored as the opposite of the check: checked writes 0 for "Show run in status
    // bar".
    manager.GetSettings().ShowRunInStatusBar = !checked;
    manager.WriteSettingInteger("Run", "Show run in status bar", checked ? 0 : 1);
    // The window state changes at once only during a Start; otherwise it takes effect at the next
    // run.
    if (!starting_) return;
    if (checked)
        showMinimized();
    else
        showNormal();
}

void TfrmTemporalRunManagerView::SelectFromChanged() {
    // RefreshLayout recomputes the run period under the new choice.
    Clock().InputsOnly = inputsOnly_->isChecked();
    RefreshLayout();
}

void TfrmTemporalRunManagerView::closeEvent(QCloseEvent* event) {
    // The view holds the run: it stays until the run has ended.
    if (starting_ || !Clock().IsStopped()) {
        // The close is refused while a Start is under way, or while the clock is running or
        // paused.
        event->ignore();
        return;
    }
    TfrmKARUMDIChild::closeEvent(event);
}

}  // namespace dorirav
