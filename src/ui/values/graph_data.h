#pragma once
// The numbers behind a graph, without any chart: the points of a value's
// first row (against element numbers or step dates), their labels, the
// labels of a time axis, which values a graph accepts, and the thinning of
// long series to what a screen can show.

#include <QPointF>
#include <QString>
#include <vector>

namespace dorirav {

class TOMEValue;

// One series' points in order; x ascending.
struct SeriesPoints {
    std::vector<double> x;
    std::vector<double> y;
    int Count() const { return static_cast<int>(x.size()); }
};

// One point per column of the value's first row: x is the date of step k
// when `dates` is set and the value is temporal, otherwise k.
SeriesPoints ValuePoints(const TOMEValue& value, bool dates);
// The text of a point's x: the step date in the step's own format when
// `dates` is set and the value is temporal, otherwise the element number.
QString PointLabel(const TOMEValue& value, double x, bool dates);

// Whether a graph takes `value`: a one-row matrix not plotted yet whose
// temporal flag matches the chart's time axis once the chart has series.
bool AcceptsValue(const TOMEValue& value, bool alreadyPlotted, bool chartHasSeries, bool timeAxis);

// A label of the time axis at a step date.
struct AxisTick {
    double x = 0;
    QString label;
    bool operator==(const AxisTick&) const = default;
};

// Labels for the steps of length `stepLength` counted from `start` that lie
// in [low, high]: every step while they are at most `maxLabels`; otherwise
// the starts of the days, months or years in the range (the finest of these
// that gives at most `maxLabels`, every n-th year beyond). Labels are in the
// step's own date format.
std::vector<AxisTick> TimeAxisTicks(double start, double stepLength, double low, double high, int maxLabels);

// Which points of a series are on show: `group` consecutive points from
// `first` make one bucket, drawn as its lowest and highest point; group 1
// shows every point from `first` one by one.
struct Sampling {
    int first = 0;
    int count = 0;
    int group = 1;
    bool operator==(const Sampling&) const = default;
};

// Every point when the series has at most `maxShown`; otherwise the points
// from `firstVisible` to `lastVisible` (0-based, with a margin of the same
// width either side) thinned to about `maxShown`.
Sampling ChooseSampling(int pointCount, int firstVisible, int lastVisible, int maxShown);
// The points on show, in x order.
std::vector<QPointF> SampledPoints(const SeriesPoints& points, const Sampling& sampling);
// Point `index` changed: the positions on show that stand for it (empty
// when it is not on show) and their new points.
struct SampledChange {
    int position = -1;
    std::vector<QPointF> points;
};
SampledChange SampledPointChange(const SeriesPoints& points, const Sampling& sampling, int index);

}  // namespace dorirav
