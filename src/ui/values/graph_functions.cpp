/*
 * Computes the points of derived graph series. A fixed table describes each function in enum
 * order, and GraphFunctions and FunctionInfo index it directly. ComputeFunction dispatches on the
 * function. Functions that combine series go through PointByPoint with a lambda over the y values
 * present at each index. Functions over time go through Along over the first source alone,
 * starting at the first index whose window is full. Curve fitting and trend fit a least-squares
 * polynomial of degree 3 or 1 against scaled point indices rather than the x values.
 */
#include "ui/values/graph_functions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>

namespace dorirav {

namespace {

// Entries must stay in GraphFunction order: FunctionInfo indexes this array by enum value, and the
// dialog maps list rows to the enum.
constexpr std::array<GraphFunctionInfo, kGraphFunctionCount> kFunctions = {{
    {GraphFunction::Add, "Add", "Add", false},
    {GraphFunction::Subtract, "Subtract", "Subtract", false},
    {GraphFunction::Multiply, "Multiply", "Multiply", false},
    {GraphFunction::Divide, "Divide", "Divide", false},
    {GraphFunction::High, "High", "High", false},
    {GraphFunction::Low, "Low", "Low", false},
    {GraphFunction::Average, "Average", "Average", false},
    {GraphFunction::MovingAverage, "Moving Average", "Moving average", true},
    {GraphFunction::ExpAverage, "Exp. Average", "Expontial average", true},
    {GraphFunction::RelativeStrength, "R.S.I.", "RSI", true},
    {GraphFunction::Momentum, "Momentum", "Momentum", true},
    {GraphFunction::StdDeviation, "Std. Deviation", "Standard deviation", true},
    {GraphFunction::CurveFitting, "Curve Fitting", "Curve fit", false},
    {GraphFunction::Trend, "Trend", "Trend", false},
    {GraphFunction::Cumulative, "Cumulative", "Cumulative", false},
    {GraphFunction::Count, "Count", "Count", false},
    {GraphFunction::SumOfSquares, "Sum of Squares", "Sum of squares", false},
}};

using Combine = std::function<std::optional<double>(const std::vector<double>& ys)>;

// Point i of every source that has one, combined.
SeriesPoints PointByPoint(const std::vector<const SeriesPoints*>& sources, const Combine& combine) {
    // The result is as long as the longest source, so past the end of a shorter source fewer
    // values are combined. Example: with sources of 3 and 5 points, indexes 3 and 4 use only the
    // second source's y. At every index at least one source has a point, so ys is never empty and
    // the lambdas may use ys.front(). An empty optional from the lambda drops that point.
    SeriesPoints result;
    int length = 0;
    for (const SeriesPoints* source : sources) length = std::max(length, source->Count());
    std::vector<double> ys;
    for (int i = 0; i < length; ++i) {
        ys.clear();
        double x = 0;
        for (const SeriesPoints* source : sources) {
            if (i >= source->Count()) continue;
            if (ys.empty()) x = source->x[static_cast<std::size_t>(i)];
            ys.push_back(source->y[static_cast<std::size_t>(i)]);
        }
        if (const std::optional<double> y = combine(ys)) {
            result.x.push_back(x);
            result.y.push_back(*y);
        }
    }
    return result;
}

// f(i) for every point i of `source` from `from` on.
SeriesPoints Along(const SeriesPoints& source, int from, const std::function<double(int i)>& f) {
    SeriesPoints result;
    // A start below 0 counts as 0, and a start at or past the end gives no points. f is called
    // with increasing i, which the stateful lambdas in ComputeFunction depend on.
    for (int i = std::max(0, from); i < source.Count(); ++i) {
        result.x.push_back(source.x[static_cast<std::size_t>(i)]);
        result.y.push_back(f(i));
    }
    return result;
}

// Least-squares polynomial of `degree` through (t, y), t the point index
// scaled to [-1, 1] so that the normal equations stay well conditioned.
std::vector<double> FitPolynomial(const SeriesPoints& source, int degree, std::vector<double>& ts) {
    // Point i gets t = 2i/(n-1) - 1, so 5 points give t = -1, -0.5, 0, 0.5, 1. A single point gets
    // t = 0, which avoids dividing by zero.
    const int n = source.Count();
    ts.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) ts[static_cast<std::size_t>(i)] = n == 1 ? 0.0 : 2.0 * i / (n - 1) - 1.0;
    const int size = degree + 1;
    // Builds the augmented normal equations. Row r holds the sums of t^(r+c) for each column c,
    // plus the sum of t^r·y in the last column. The powers up to 2·degree cover every r+c.
    std::vector<std::vector<double>> a(static_cast<std::size_t>(size), std::vector<double>(size + 1, 0.0));
    for (int i = 0; i < n; ++i) {
        std::vector<double> powers(static_cast<std::size_t>(2 * degree + 1), 1.0);
        for (std::size_t p = 1; p < powers.size(); ++p) powers[p] = powers[p - 1] * ts[static_cast<std::size_t>(i)];
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) a[r][c] += powers[static_cast<std::size_t>(r + c)];
            a[r][size] += powers[static_cast<std::size_t>(r)] * source.y[static_cast<std::size_t>(i)];
        }
    }
    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < size; ++col) {
        int pivot = col;
        for (int r = col + 1; r < size; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        if (a[col][col] == 0) continue;
        // Every row other than the pivot row is cleared, not just the rows below it, so the matrix
        // ends diagonal and each coefficient is a single division. A column whose pivot is 0 is
        // skipped, and its coefficient stays 0.
        for (int r = 0; r < size; ++r) {
            if (r == col) continue;
            const double factor = a[r][col] / a[col][col];
            for (int c = col; c <= size; ++c) a[r][c] -= factor * a[col][c];
        }
    }
    std::vector<double> coefficients(static_cast<std::size_t>(size), 0.0);
    for (int r = 0; r < size; ++r)
        if (a[r][r] != 0) coefficients[static_cast<std::size_t>(r)] = a[r][size] / a[r][r];
    return coefficients;
}

SeriesPoints Fitted(const SeriesPoints& source, int degree) {
    // The degree is capped at n-1. Two points therefore get a straight line and one point a
    // constant, while an empty source (degree -1) gives no points.
    degree = std::min(degree, source.Count() - 1);
    if (degree < 0) return {};
    std::vector<double> ts;
    const std::vector<double> coefficients = FitPolynomial(source, degree, ts);
    return Along(source, 0, [&](int i) {
        double y = 0;
        // Horner's scheme, from the highest coefficient down, evaluated at the same scaled t the
        // fit used.
        for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c) y = y * ts[static_cast<std::size_t>(i)] + *c;
        return y;
    });
}

double WindowMean(const SeriesPoints& s, int end, int period) {
    // Mean of the `period` points that end at `end`. The caller must start at end ≥ period-1;
    // Along starting from period-1 guarantees this.
    double sum = 0;
    for (int j = end - period + 1; j <= end; ++j) sum += s.y[static_cast<std::size_t>(j)];
    return sum / period;
}

}  // namespace

const std::array<GraphFunctionInfo, kGraphFunctionCount>& GraphFunctions() { return kFunctions; }

const GraphFunctionInfo& FunctionInfo(GraphFunction function) {
    return kFunctions[static_cast<std::size_t>(function)];
}

SeriesPoints ComputeFunction(GraphFunction function, const std::vector<const SeriesPoints*>& sources, int period) {
    if (sources.empty()) return {};
    period = std::max(1, period);
    const SeriesPoints& first = *sources.front();
    // Time functions read y from the first source only; any other sources are ignored.
    const auto y = [&first](int i) { return first.y[static_cast<std::size_t>(i)]; };
    switch (function) {
    case GraphFunction::Add:
        return PointByPoint(sources, [](const auto& ys) { return std::accumulate(ys.begin(), ys.end(), 0.0); });
    case GraphFunction::Subtract:
        // The first value minus all the others: {10, 3, 2} gives 5.
        return PointByPoint(sources, [](const auto& ys) {
            return std::accumulate(ys.begin() + 1, ys.end(), ys.front(), std::minus<>());
        });
    case GraphFunction::Multiply:
        return PointByPoint(sources,
                            [](const auto& ys) { return std::accumulate(ys.begin(), ys.end(), 1.0, std::multiplies<>()); });
    case GraphFunction::Divide:
        // A zero divisor drops the whole point rather than producing an infinity.
        return PointByPoint(sources, [](const auto& ys) -> std::optional<double> {
            double quotient = ys.front();
            for (auto d = ys.begin() + 1; d != ys.end(); ++d) {
                if (*d == 0) return std::nullopt;
                quotient /= *d;
            }
            return quotient;
        });
    case GraphFunction::High:
        return PointByPoint(sources, [](const auto& ys) { return *std::max_element(ys.begin(), ys.end()); });
    case GraphFunction::Low:
        return PointByPoint(sources, [](const auto& ys) { return *std::min_element(ys.begin(), ys.end()); });
    case GraphFunction::Average:
        return PointByPoint(sources, [](const auto& ys) {
            // Divides by the number of sources that have this point, which is at least 1.
            return std::accumulate(ys.begin(), ys.end(), 0.0) / static_cast<double>(ys.size());
        });
    case GraphFunction::Count:
        // How many sources reach index i. With sources of 3 and 5 points, this gives 2 for indexes
        // 0 to 2 and 1 for indexes 3 and 4.
        return PointByPoint(sources, [](const auto& ys) { return static_cast<double>(ys.size()); });
    case GraphFunction::SumOfSquares:
        return PointByPoint(sources, [](const auto& ys) {
            return std::accumulate(ys.begin(), ys.end(), 0.0, [](double sum, double v) { return sum + v * v; });
        });
    case GraphFunction::MovingAverage:
        // The first point is at index period-1, the first full window: period 3 starts at the
        // third point.
        return Along(first, period - 1, [&](int i) { return WindowMean(first, i, period); });
    case GraphFunction::ExpAverage: {
        // The smoothing factor is 2/(p+1), so period 7 gives 0.25. The average starts at the first
        // y and is captured by reference, so each call carries it on to the next index.
        const double alpha = 2.0 / (period + 1);
        double average = first.Count() > 0 ? y(0) : 0;
        return Along(first, 0, [&](int i) {
            if (i > 0) average = alpha * y(i) + (1 - alpha) * average;
            return average;
        });
    }
    case GraphFunction::RelativeStrength:
        // Starts at index `period` because each window needs the change from the point before it.
        // Gains and losses are summed over `period` changes. Example: gains 6 and losses 2 give
        // 100 - 100/4 = 75. With no losses the result is 100, and a zero change adds nothing to
        // either sum.
        return Along(first, period, [&](int i) {
            double gains = 0;
            double losses = 0;
            for (int j = i - period + 1; j <= i; ++j) {
                const double change = y(j) - y(j - 1);
                (change > 0 ? gains : losses) += std::abs(change);
            }
            return losses == 0 ? 100.0 : 100.0 - 100.0 / (1.0 + gains / losses);
        });
    case GraphFunction::Momentum: return Along(first, period, [&](int i) { return y(i) - y(i - period); });
    case GraphFunction::StdDeviation:
        // Population deviation: the squares are divided by the period, not by period-1.
        return Along(first, period - 1, [&](int i) {
            const double mean = WindowMean(first, i, period);
            double squares = 0;
            for (int j = i - period + 1; j <= i; ++j) squares += (y(j) - mean) * (y(j) - mean);
            return std::sqrt(squares / period);
        });
    case GraphFunction::CurveFitting: return Fitted(first, 3);
    case GraphFunction::Trend: return Fitted(first, 1);
    case GraphFunction::Cumulative: {
        double sum = 0;
        // Running total; `sum` is captured by reference and grows with each call.
        return Along(first, 0, [&](int i) { return sum += y(i); });
    }
    }
    // Reached only by a value outside the named enumerators; it gives no points.
    return {};
}

}  // namespace dorirav
