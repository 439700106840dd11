/*
 * Keeps the chosen start and finish of a temporal run and writes every change straight into the
 * clock's StartDate and EndDate through SetStart and SetFinish. Reset takes the whole data span;
 * Refresh either resets or pulls stray dates back. Date buttons are gated by Enabled and step
 * dates with the calendar's NextStepDate and PreviousStepDate. Slider positions are step counts
 * from FirstDate, turned back into dates by DateAt.
 */
#include "ui/runs/run_period.h"

#include <algorithm>

#include "model/calendar.h"
#include "runtime/run_clock.h"

namespace dorirav {

void RunPeriodChoice::Reset() {
    SetStart(clock_.FirstDate);
    SetFinish(clock_.LastDate);
    // Remembered so that Refresh can tell when the step length has changed.
    knownStepLength_ = clock_.StepLength;
}

void RunPeriodChoice::Refresh() {
    if (clock_.StepLength != knownStepLength_) {
        Reset();
        return;
    }
    // A start outside the data in either direction goes to FirstDate, and a finish outside it goes
    // to LastDate.
    const auto outside = [this](double date) { return date < clock_.FirstDate || date > clock_.LastDate; };
    if (outside(start_)) SetStart(clock_.FirstDate);
    if (outside(finish_)) SetFinish(clock_.LastDate);
}

bool RunPeriodChoice::SetStart(double date) {
    // An unchanged date leaves the clock untouched.
    if (date == start_) return false;
    start_ = date;
    clock_.StartDate = date;
    return true;
}

bool RunPeriodChoice::SetFinish(double date) {
    if (date == finish_) return false;
    finish_ = date;
    clock_.EndDate = date;
    return true;
}

bool RunPeriodChoice::Enabled(PeriodButton button) const {
    // Start-forward and finish-back buttons need more than one step between the dates, so they
    // cannot make the period empty; with a one-day step, start day 10 and finish day 11, 10 + 1 <
    // 11 fails and they are disabled.
    const bool afterFirst = start_ > clock_.FirstDate;
    const bool roomBetween = start_ + clock_.StepLength < finish_;
    const bool beforeLast = finish_ < clock_.LastDate;
    switch (button) {
    case PeriodButton::EarliestStart:
    case PeriodButton::PreviousStart: return afterFirst;
    case PeriodButton::NextStart:
    case PeriodButton::LatestStart:
    case PeriodButton::EarliestFinish:
    case PeriodButton::PreviousFinish: return roomBetween;
    case PeriodButton::NextFinish:
    case PeriodButton::LatestFinish: return beforeLast;
    }
    return false;
}

void RunPeriodChoice::Press(PeriodButton button) {
    if (!Enabled(button)) return;
    const double step = clock_.StepLength;
    switch (button) {
    case PeriodButton::EarliestStart: SetStart(clock_.FirstDate); break;
    case PeriodButton::PreviousStart: SetStart(PreviousStepDate(step, start_)); break;
    case PeriodButton::NextStart: SetStart(NextStepDate(step, start_)); break;
    // LatestStart puts start one step before finish; EarliestFinish puts finish one step after
    // start.
    case PeriodButton::LatestStart: SetStart(PreviousStepDate(step, finish_)); break;
    case PeriodButton::EarliestFinish: SetFinish(NextStepDate(step, start_)); break;
    case PeriodButton::PreviousFinish: SetFinish(PreviousStepDate(step, finish_)); break;
    case PeriodButton::NextFinish: SetFinish(NextStepDate(step, finish_)); break;
    case PeriodButton::LatestFinish: SetFinish(clock_.LastDate); break;
    }
}

// The clock's FoundStepCount is the slider's last position.
int RunPeriodChoice::Span() const { return clock_.FoundStepCount; }

int RunPeriodChoice::StartPosition() const { return StepsBetween(start_, clock_.FirstDate, clock_.StepLength); }

int RunPeriodChoice::FinishPosition() const { return StepsBetween(finish_, clock_.FirstDate, clock_.StepLength); }

std::string RunPeriodChoice::SliderCaption() const {
    const int steps = FinishPosition() - StartPosition();
    return std::to_string(steps) + " time step" + (steps == 1 ? "" : "s");
}

// Walks one step per position from FirstDate, so the cost grows with the position.
double RunPeriodChoice::DateAt(int position) const {
    double date = clock_.FirstDate;
    for (int step = 0; step < position; ++step) date = NextStepDate(clock_.StepLength, date);
    return date;
}

void RunPeriodChoice::MoveThumb(SliderThumb thumb, int position) {
    // With Span 10, start 4 and finish 7, a start dropped at 9 clamps to 6 and a finish dropped at
    // 2 clamps to 5.
    if (thumb == SliderThumb::Start)
        SetStart(DateAt(std::clamp(position, 0, std::max(0, FinishPosition() - 1))));
    else
        SetFinish(DateAt(std::clamp(position, std::min(Span(), StartPosition() + 1), Span())));
}

int RunPeriodChoice::StepCount() const { return StepsBetween(finish_, start_, clock_.StepLength); }

}  // namespace dorirav
