/*
 * Converts between a date held as a single number and the hour, day, month and year boxes of a
 * panel, then keeps one such panel's boxes, its stored date and its layout in step.
 * ComposePanelDate and SplitPanelDate are the two directions of that conversion, and the panel
 * calls them through GetDate and SetDate. SetDate raises setting_ so that the boxes it writes do
 * not reach BoxChanged, and only BoxChanged emits Changed. LimitDays keeps the day box's maximum
 * at the length of the month shown, and LayOutBoxes shows and places only the boxes that the
 * current scale uses.
 */
#include "ui/values/date_panel.h"

#include <QLabel>
#include <QSpinBox>
#include <QSignalBlocker>
#include <cmath>
#include <ctime>

#include "model/calendar.h"

namespace dorirav {

namespace {

// These numbers index labels_ and boxes_ and the constructor's label, minimum and maximum tables,
// so all of them must keep this order.
enum Box { Hour = 0, Day = 1, Month = 2, Year = 3 };

// Left edge and width are in 96 dots-per-inch pixels; LayOutBoxes scales them to the screen.
struct BoxPlace {
    Box box;
    int left;
    int width;
};

// Where the visible boxes sit for each scale, in pixels at 96 dots per inch.
std::vector<BoxPlace> PlacesFor(StepKind kind) {
    // Every layout starts at 2 and ends at 167, inside kPanelWidth. In the daily layout, for
    // example, day spans 2 to 41, month 41 to 80 and year 80 to 167.
    switch (kind) {
    case SK_HOURLY: return {{Hour, 2, 38}, {Day, 40, 38}, {Month, 78, 38}, {Year, 116, 51}};
    case SK_DAILY: return {{Day, 2, 39}, {Month, 41, 39}, {Year, 80, 87}};
    case SK_MONTHLY: return {{Month, 2, 41}, {Year, 43, 124}};
    case SK_YEARLY: return {{Year, 2, 165}};
    }
    // Only a kind outside the four cases gets here, and it gets no boxes at all.
    return {};
}

constexpr int kPanelWidth = 169;

}  // namespace

double ComposePanelDate(double scale, const DatePanelFields& fields) {
    const std::optional<StepKind> kind = MatchStepKind(scale);
    if (!kind) return 0;
    std::optional<double> date;
    switch (*kind) {
    case SK_HOURLY:
        date = EncodeDate(fields.year, fields.month, fields.day);
        // An hour outside 0 to 23 is dropped and the date stays at midnight; a valid hour adds
        // hour/24, so 6 adds 0.25. A failed EncodeDate leaves date empty, which becomes the 0
        // below.
        if (date && fields.hour >= 0 && fields.hour < 24) *date += fields.hour / 24.0;
        break;
    case SK_DAILY: date = EncodeDate(fields.year, fields.month, fields.day); break;
    case SK_MONTHLY: date = EncodeDate(fields.year, fields.month, 1); break;
    case SK_YEARLY: date = EncodeDate(fields.year, 1, 1); break;
    }
    return date.value_or(0);
}

// When the date cannot be decoded, the DatePanelFields defaults come back unchanged.
DatePanelFields SplitPanelDate(double date) {
    DatePanelFields fields;
    std::optional<DateTimeParts> parts = DecodeDateTime(date);
    if (!parts) return fields;
    const double dayFraction =
        (parts->hour * 3600.0 + parts->minute * 60.0 + parts->second + parts->millisecond / 1000.0) / 86400.0;
    // std::lround rounds halves away from zero. At 11:30:00, for example, dayFraction is
    // 41400/86400, times 24 that gives 11.5, and the hour becomes 12.
    int hour = static_cast<int>(std::lround(dayFraction * 24.0));
    if (hour == 24) {
        // Late enough to round up to midnight: that is the next day's hour 0.
        const std::optional<double> day = EncodeDate(parts->year, parts->month, parts->day);
        // If the day cannot be encoded or the next day decoded, parts keeps the same day but the
        // hour still becomes 0.
        if (std::optional<DateTimeParts> next = day ? DecodeDateTime(*day + 1) : std::nullopt) parts = next;
        hour = 0;
    }
    fields.hour = hour;
    fields.day = parts->day;
    fields.month = parts->month;
    fields.year = parts->year;
    return fields;
}

TOMEDatePanel::TOMEDatePanel(QWidget* parent) : QWidget(parent), caption_(new QLabel(QStringLiteral("Time/Date"), this)) {
    static const char* const kLabels[] = {"Hour", "Day", "Month", "Year"};
    static const int kMinimum[] = {0, 1, 1, 0};
    // The day's maximum of 31 is only a starting point; LimitDays narrows it to the month shown.
    static const int kMaximum[] = {23, 31, 12, 10000};
    caption_->setAlignment(Qt::AlignHCenter);
    for (int box = Hour; box <= Year; ++box) {
        labels_[box] = new QLabel(QString::fromLatin1(kLabels[box]), this);
        boxes_[box] = new QSpinBox(this);
        boxes_[box]->setRange(kMinimum[box], kMaximum[box]);
        boxes_[box]->setAccessibleName(labels_[box]->text());
        labels_[box]->setBuddy(boxes_[box]);
        connect(boxes_[box], &QSpinBox::valueChanged, this, [this, box] { BoxChanged(box); });
    }
    // A new panel shows the present moment.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, so both are shifted here.
    const DatePanelFields today{local.tm_hour, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
    // Composing at the hourly scale puts the current hour into the boxes whatever dateScale_ is;
    // SetDate then cuts the stored date to the scale.
    SetDate(ComposePanelDate(kHourlyStep, today));
    LayOutBoxes();
}

void TOMEDatePanel::SetDateScale(double scale) {
    // A scale with no step kind is ignored, leaving the old scale and layout in place.
    if (!MatchStepKind(scale)) return;
    dateScale_ = scale;
    LayOutBoxes();
}

DatePanelFields TOMEDatePanel::Fields() const {
    return {boxes_[Hour]->value(), boxes_[Day]->value(), boxes_[Month]->value(), boxes_[Year]->value()};
}

double TOMEDatePanel::GetDate() const { return ComposePanelDate(dateScale_, Fields()); }

void TOMEDatePanel::SetDate(double date) {
    // date_ holds the date already cut to the scale, so passing that value again changes nothing.
    if (date == date_) return;
    date_ = date;
    const DatePanelFields fields = SplitPanelDate(date);
    setting_ = true;
    boxes_[Hour]->setValue(fields.hour);
    boxes_[Month]->setValue(fields.month);
    boxes_[Year]->setValue(fields.year);
    // The day is written last, after LimitDays, so its maximum already fits the new month. Written
    // earlier, a day of 31 going into March could be clamped to a February maximum of 28.
    LimitDays();
    boxes_[Day]->setValue(fields.day);
    setting_ = false;
    date_ = GetDate();
}

QString TOMEDatePanel::WholeCaption() const { return caption_->text(); }

void TOMEDatePanel::SetWholeCaption(const QString& caption) { caption_->setText(caption); }

void TOMEDatePanel::SetWholeEnabled(bool enabled) {
    wholeEnabled_ = enabled;
    setEnabled(enabled);
    for (QSpinBox* box : boxes_) box->setEnabled(enabled);
}

void TOMEDatePanel::BoxChanged(int box) {
    if (setting_) return;
    // A new month or year can shorten the month, so the day's maximum is set again before the date
    // is read.
    if (box == Month || box == Year) LimitDays();
    date_ = GetDate();
    emit Changed();
}

void TOMEDatePanel::LimitDays() {
    const int days = DaysInMonth(boxes_[Year]->value(), boxes_[Month]->value());
    // A non-positive count from DaysInMonth leaves the current maximum as it is.
    if (days <= 0) return;
    // Lowering the maximum lowers a day above it without announcing it: the
    // caller announces the change of the box the user touched.
    const QSignalBlocker block(boxes_[Day]);
    boxes_[Day]->setMaximum(days);
}

void TOMEDatePanel::LayOutBoxes() {
    const std::optional<StepKind> kind = MatchStepKind(dateScale_);
    if (!kind) return;
    // At 144 dpi, for example, scale is 1.5 and the panel width of 169 becomes lround(253.5) = 254
    // pixels.
    const double scale = logicalDpiX() / 96.0;
    const auto px = [scale](int pixels) { return static_cast<int>(std::lround(pixels * scale)); };
    const int lineHeight = fontMetrics().height();
    const int boxHeight = boxes_[Year]->sizeHint().height();
    const int width = px(kPanelWidth);
    caption_->setGeometry(0, 0, width, lineHeight);
    for (int box = Hour; box <= Year; ++box) {
        // Every box is hidden first, so boxes of a finer, earlier scale do not stay on screen.
        labels_[box]->hide();
        boxes_[box]->hide();
    }
    for (const BoxPlace& place : PlacesFor(*kind)) {
        labels_[place.box]->setGeometry(px(place.left), lineHeight + 1, px(place.width), lineHeight);
        boxes_[place.box]->setGeometry(px(place.left), 2 * lineHeight + 2, px(place.width), boxHeight);
        labels_[place.box]->show();
        boxes_[place.box]->show();
    }
    // The height covers the caption line, the label line, the box row and their 1, 2 and 2 pixel
    // gaps.
    setFixedSize(width, 2 * lineHeight + boxHeight + 4);
}

}  // namespace dorirav
