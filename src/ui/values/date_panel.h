#pragma once
// A small compound control that edits a date at the resolution of a time
// step: hour, day, month and year boxes, of which the step's scale shows the
// ones that matter (hourly: all four; daily: day, month, year; monthly:
// month, year; yearly: year). Used wherever a run period or a temporal
// value's start and stop are chosen.

#include <QWidget>
#include <array>

class QLabel;
class QSpinBox;

namespace dorirav {

// The boxes of a date panel, as numbers.
struct DatePanelFields {
    int hour = 0;
    int day = 1;
    int month = 1;
    int year = 2000;
};

// The date the boxes stand for at `scale` (a step length in days): hourly
// adds the hour, monthly is the first of the month, yearly the first of the
// year. 0 for a scale of no kind or boxes that make no date.
double ComposePanelDate(double scale, const DatePanelFields& fields);
// The boxes that show `date`: the hour is the time of day rounded to the
// nearest hour, and a time that rounds to 24 o'clock is the next day's 0.
DatePanelFields SplitPanelDate(double date);

class TOMEDatePanel : public QWidget {
    Q_OBJECT

public:
    explicit TOMEDatePanel(QWidget* parent = nullptr);

    double DateScale() const { return dateScale_; }
    void SetDateScale(double scale);
    // The date cut to the scale (see ComposePanelDate).
    double GetDate() const;
    // Shows `date` without announcing it; the stored date is then cut to
    // the scale.
    void SetDate(double date);
    QString WholeCaption() const;
    void SetWholeCaption(const QString& caption);
    bool WholeEnabled() const { return wholeEnabled_; }
    void SetWholeEnabled(bool enabled);

    DatePanelFields Fields() const;
    QSpinBox* HourBox() const { return boxes_[0]; }
    QSpinBox* DayBox() const { return boxes_[1]; }
    QSpinBox* MonthBox() const { return boxes_[2]; }
    QSpinBox* YearBox() const { return boxes_[3]; }

signals:
    // The user changed a box; the new date is GetDate().
    void Changed();

private:
    void BoxChanged(int box);
    void LimitDays();
    void LayOutBoxes();

    QLabel* caption_;
    std::array<QLabel*, 4> labels_{};
    std::array<QSpinBox*, 4> boxes_{};
    double dateScale_ = 1.0;
    double date_ = 0;
    bool wholeEnabled_ = true;
    bool setting_ = false;
};

}  // namespace dorirav
