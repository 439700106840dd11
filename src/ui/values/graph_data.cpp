/*
 * Turns a one-row value into chart points and prepares them for drawing. ValuePoints gives x as
 * the element number or step date and y as the element. AcceptsValue decides whether a value may
 * join a chart, PointLabel and TimeAxisTicks write x positions as text, and TimeAxisTicks thins
 * ticks when a range holds too many steps. For long series, ChooseSampling picks a window around
 * the visible points and a group size, SampledPoints reduces each group to its lowest and highest
 * point, and SampledPointChange finds where one changed source point lands in that reduced list.
 */
#include "ui/values/graph_data.h"

#include <algorithm>
#include <cmath>

#include "model/calendar.h"
#include "model/temporal.h"
#include "model/value.h"

namespace dorirav {

namespace {

// The definition whose step dates give the x values; none when the points
// go by element number.
const TOMETemporal* DatingOf(const TOMEValue& value, bool dates) {
    // Dates are used only when they are asked for, the value is temporal and its step length
    // matches a known step kind.
    if (!dates || !value.IsTemporal()) return nullptr;
    const TOMETemporal* temporal = value.Temporal();
    return temporal != nullptr && MatchStepKind(temporal->StepLength()) ? temporal : nullptr;
}

}  // namespace

// Without data the result is empty; otherwise each series holds Width points, one per element of
// the first row.
SeriesPoints ValuePoints(const TOMEValue& value, bool dates) {
    SeriesPoints points;
    if (!value.HasData()) return points;
    const int width = value.Width();
    points.x.reserve(static_cast<std::size_t>(width));
    points.y.reserve(static_cast<std::size_t>(width));
    const TOMETemporal* temporal = DatingOf(value, dates);
    double date = temporal != nullptr ? temporal->StartDate() : 0;
    // The first row's elements lie Height apart in storage.
    const auto height = static_cast<std::size_t>(value.Height());
    for (int k = 1; k <= width; ++k) {
        points.x.push_back(temporal != nullptr ? date : k);
        // With a Height of 3, for example, the first row's elements are storage indices 0, 3, 6
        // and so on.
        points.y.push_back(value.ElementAt(height * static_cast<std::size_t>(k - 1)));
        if (temporal != nullptr) date = NextStepDate(temporal->StepLength(), date);
    }
    return points;
}

QString PointLabel(const TOMEValue& value, double x, bool dates) {
    if (const TOMETemporal* temporal = DatingOf(value, dates))
        return QString::fromStdString(FormatStepDate(temporal->StepLength(), x));
    // Element numbers are rounded to whole numbers, so an x of 2.6 is labelled "3".
    return QString::number(static_cast<long long>(std::llround(x)));
}

bool AcceptsValue(const TOMEValue& value, bool alreadyPlotted, bool chartHasSeries, bool timeAxis) {
    // Only a single-row matrix that is not already plotted is accepted. The first series decides
    // the axis, and later values must match it in being temporal or not.
    if (alreadyPlotted || !value.IsMatrix() || value.Height() != 1) return false;
    return !chartHasSeries || value.IsTemporal() == timeAxis;
}

std::vector<AxisTick> TimeAxisTicks(double start, double stepLength, double low, double high, int maxLabels) {
    std::vector<AxisTick> ticks;
    // Nothing is returned for a step length of no kind, an inverted range or a label limit below
    // 1.
    if (!MatchStepKind(stepLength) || high < low || maxLabels < 1) return ticks;
    // Dates are compared within about a millisecond, below any step.
    constexpr double kSlack = 1e-8;
    const auto date = [&](int step) { return StepDate(step, stepLength, start); };
    // The whole-step counts are a first guess, then moved onto the range.
    int first = low > start ? std::max(1, StepsBetween(low, start, stepLength)) : 1;
    // Steps stop moving at the calendar's end, so every walk checks progress.
    while (first > 1 && date(first - 1) >= low - kSlack && date(first - 1) < date(first)) --first;
    while (date(first) < low - kSlack && date(first + 1) > date(first)) ++first;
    // The forward walk stopped before reaching low, so no step falls in the range.
    if (date(first) < low - kSlack) return ticks;
    int last = high > start ? std::max(first, StepsBetween(high, start, stepLength) + 1) : first;
    while (date(last + 1) <= high + kSlack && date(last + 1) > date(last)) ++last;
    while (last >= first && date(last) > high + kSlack) --last;
    // No step lies between low and high.
    if (last < first) return ticks;
    const int steps = last - first + 1;
    const auto label = [stepLength](double at) { return QString::fromStdString(FormatStepDate(stepLength, at)); };
    // When every step fits, each one gets a tick: 10 steps with a limit of 12 give 10 ticks.
    if (steps <= maxLabels) {
        for (int step = first; step <= last; ++step) ticks.push_back({date(step), label(date(step))});
        return ticks;
    }
    // Too many steps: the starts of days, months or years (the first
    // coarser unit that fits), still written in the value's own format.
    for (int kind = *MatchStepKind(stepLength) + 1; kind <= SK_YEARLY; ++kind) {
        const double unit = StepLengthOfKind(kind);
        double at = SnapToStep(unit, low);
        if (at < low - kSlack) at = NextStepDate(unit, at);
        std::vector<double> starts;
        // At most maxLabels + 1 starts are collected, which is enough to tell that a unit does not
        // fit.
        for (; at <= high + kSlack && starts.size() <= static_cast<std::size_t>(maxLabels); at = NextStepDate(unit, at)) {
            starts.push_back(at);
            if (NextStepDate(unit, at) <= at) break;
        }
        // A unit with too many starts is skipped unless it is years. Years are thinned instead: 6
        // starts with a limit of 5 give a stride of 2 and 3 ticks.
        if (starts.size() > static_cast<std::size_t>(maxLabels) && kind < SK_YEARLY) continue;
        const std::size_t stride = (starts.size() + static_cast<std::size_t>(maxLabels) - 1) / static_cast<std::size_t>(maxLabels);
        for (std::size_t i = 0; i < starts.size(); i += std::max<std::size_t>(1, stride))
            ticks.push_back({starts[i], label(starts[i])});
        return ticks;
    }
    // With 25 steps and a limit of 10, the stride is 3, giving ticks at first, first + 3 and so
    // on, 9 in all.
    const int stride = (steps + maxLabels - 1) / maxLabels;
    for (int step = first; step <= last; step += stride) ticks.push_back({date(step), label(date(step))});
    return ticks;
}

Sampling ChooseSampling(int pointCount, int firstVisible, int lastVisible, int maxShown) {
    // All points are shown when they fit, or when maxShown is below 2.
    if (pointCount <= maxShown || maxShown < 2) return {0, pointCount, 1};
    firstVisible = std::clamp(firstVisible, 0, pointCount - 1);
    lastVisible = std::clamp(lastVisible, firstVisible, pointCount - 1);
    const int width = lastVisible - firstVisible + 1;
    // The window is the visible range widened by its own width on each side and clipped to the
    // series. With 10000 points, 4000 to 4999 visible and maxShown 500: width is 1000, first is
    // 3000, count is 3000, and 250 buckets give a group of 12.
    const int first = std::max(0, firstVisible - width);
    const int count = std::min(pointCount, lastVisible + width + 1) - first;
    // Each bucket shows two points; a bucket of one point would show it twice.
    const int buckets = std::max(1, maxShown / 2);
    const int group = std::max(1, (count + buckets - 1) / buckets);
    return {first, count, group};
}

namespace {

// The lowest and highest point of bucket `bucket`, in x order.
std::pair<QPointF, QPointF> BucketPoints(const SeriesPoints& points, const Sampling& sampling, int bucket) {
    const int begin = sampling.first + bucket * sampling.group;
    // The last bucket may hold fewer points than group. Ties keep the earliest index.
    const int end = std::min(sampling.first + sampling.count, begin + sampling.group);
    int low = begin;
    int high = begin;
    for (int i = begin + 1; i < end; ++i) {
        if (points.y[static_cast<std::size_t>(i)] < points.y[static_cast<std::size_t>(low)]) low = i;
        if (points.y[static_cast<std::size_t>(i)] > points.y[static_cast<std::size_t>(high)]) high = i;
    }
    const auto at = [&points](int i) {
        return QPointF(points.x[static_cast<std::size_t>(i)], points.y[static_cast<std::size_t>(i)]);
    };
    // The pair is returned in index order, so the drawn line keeps x order.
    return low <= high ? std::pair{at(low), at(high)} : std::pair{at(high), at(low)};
}

}  // namespace

std::vector<QPointF> SampledPoints(const SeriesPoints& points, const Sampling& sampling) {
    std::vector<QPointF> shown;
    if (sampling.group == 1) {
        shown.reserve(static_cast<std::size_t>(sampling.count));
        for (int i = sampling.first; i < sampling.first + sampling.count; ++i)
            shown.emplace_back(points.x[static_cast<std::size_t>(i)], points.y[static_cast<std::size_t>(i)]);
        return shown;
    }
    // In the example above, 3000 points in groups of 12 make 250 buckets and 500 shown points.
    const int buckets = (sampling.count + sampling.group - 1) / sampling.group;
    shown.reserve(static_cast<std::size_t>(buckets) * 2);
    for (int bucket = 0; bucket < buckets; ++bucket) {
        const auto [a, b] = BucketPoints(points, sampling, bucket);
        shown.push_back(a);
        shown.push_back(b);
    }
    return shown;
}

SampledChange SampledPointChange(const SeriesPoints& points, const Sampling& sampling, int index) {
    // A point outside the window, or past the series, maps to the empty default result.
    if (index < sampling.first || index >= sampling.first + sampling.count || index >= points.Count()) return {};
    const auto i = static_cast<std::size_t>(index);
    if (sampling.group == 1) return {index - sampling.first, {QPointF(points.x[i], points.y[i])}};
    // The whole bucket is recomputed, because the changed point may replace its low or high. With
    // first 3000 and group 12, index 3030 is bucket 2, which sits at positions 4 and 5.
    const int bucket = (index - sampling.first) / sampling.group;
    const auto [a, b] = BucketPoints(points, sampling, bucket);
    return {bucket * 2, {a, b}};
}

}  // namespace dorirav
