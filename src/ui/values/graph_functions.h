#pragma once
// The functions a graph offers for derived series, computed from the full
// points of their source series (never from the thinned points on show).
//
// Functions that combine series work point by point: point i of the result
// combines point i of every source that has one, at the x of the first such
// source. Functions over time act on the first source alone, with a period
// of p points where they need one.

#include <QString>
#include <array>
#include <vector>

#include "ui/values/graph_data.h"

namespace dorirav {

// In the order of the function series dialog.
enum class GraphFunction {
    Add,
    Subtract,
    Multiply,
    Divide,
    High,
    Low,
    Average,
    MovingAverage,
    ExpAverage,
    RelativeStrength,
    Momentum,
    StdDeviation,
    CurveFitting,
    Trend,
    Cumulative,
    Count,
    SumOfSquares,
};

inline constexpr int kGraphFunctionCount = 17;

struct GraphFunctionInfo {
    GraphFunction function;
    // The dialog's caption and the new series' title.
    const char* caption;
    const char* seriesTitle;
    // Whether the function takes a period.
    bool usesPeriod;
};

const std::array<GraphFunctionInfo, kGraphFunctionCount>& GraphFunctions();
const GraphFunctionInfo& FunctionInfo(GraphFunction function);

// The function's points; no points without sources. A period below 1
// counts as 1; points where the result is undefined (a division by zero,
// a window not filled yet) are left out.
SeriesPoints ComputeFunction(GraphFunction function, const std::vector<const SeriesPoints*>& sources, int period);

}  // namespace dorirav
