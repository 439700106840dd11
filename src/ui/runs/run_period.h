#pragma once
// The period the run manager offers for the next temporal run: a start and
// a finish date within the dates the project's temporal data spans, moved a
// time step at a time by the date buttons or a slider position at a time by
// the twin slider. Each change is copied into the run clock's StartDate and
// EndDate. The arithmetic lives here, apart from the window, so that it can
// be tested on its own.

#include <string>

namespace dorirav {

class TOMETemporalManager;

enum class PeriodButton {
    EarliestStart, PreviousStart, NextStart, LatestStart,
    EarliestFinish, PreviousFinish, NextFinish, LatestFinish,
};

enum class SliderThumb { Start, Finish };

class RunPeriodChoice {
public:
    explicit RunPeriodChoice(TOMETemporalManager& clock) : clock_(clock) {}

    // The whole period of the data at the clock's step length.
    void Reset();
    // After the clock's period was computed again: the whole period when the
    // step length changed, otherwise a date that fell outside the data goes
    // back to the nearest end.
    void Refresh();

    // Both false when the date is the one already chosen.
    bool SetStart(double date);
    bool SetFinish(double date);

    bool Enabled(PeriodButton button) const;
    // Carries the button out; a disabled button does nothing.
    void Press(PeriodButton button);

    // Slider positions count steps from the first date of the data.
    int Span() const;
    int StartPosition() const;
    int FinishPosition() const;
    // "n time step(s)": "1 time step", "12 time steps".
    std::string SliderCaption() const;
    // A thumb let go at `position`; it stops one step short of the other
    // thumb, so the period never becomes empty.
    void MoveThumb(SliderThumb thumb, int position);

    double Start() const { return start_; }
    double Finish() const { return finish_; }
    // Main steps between the chosen dates; 0 or less for an empty period.
    int StepCount() const;

private:
    double DateAt(int position) const;

    TOMETemporalManager& clock_;
    double start_ = 0;
    double finish_ = 0;
    double knownStepLength_ = 0;
};

}  // namespace dorirav
