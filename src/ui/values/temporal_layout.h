#pragma once
// The arithmetic of the temporal data view's chart, without any painting:
// the shared time axis of every temporal value, and where the header, the
// labels and the bars go.

#include <QColor>
#include <QRect>
#include <QString>
#include <vector>

namespace dorirav {

class TOMETemporal;
class TOMEValue;

// One temporal value as a row of the chart.
struct TemporalRow {
    QString label;
    // The first step's date and the end of the last step.
    double start = 0;
    double end = 0;
    double stepLength = 1;
    QColor colour;
    TOMEValue* value = nullptr;
};

// The row of `temporal`: its label is "<object>: <data>" for the data of an
// object and the saved value's name for a run's value, its colour that of
// the data template (grey for a value with no template). The label is
// empty for a definition that belongs to neither.
TemporalRow RowOf(const TOMETemporal& temporal);

struct TemporalAxis {
    double start = 0;
    double end = 0;
    // The smallest step length of the rows; a year without rows.
    double smallestStep = 365;
};
TemporalAxis AxisOf(const std::vector<TemporalRow>& rows);

// The chart laid out for text of height `h`, a label column `w` wide (the
// widest label or header) and a picture `width` wide.
struct GanttLayout {
    int h = 0;
    int w = 0;
    int width = 0;
    int height = 0;
    int headerHeight = 0;
    // One bar per row, in row order.
    std::vector<QRect> bars;
};
GanttLayout LayOutGantt(const std::vector<TemporalRow>& rows, const TemporalAxis& axis, int h, int w, int width);

// The row at height y of a chart with text height h; -1 above the rows or
// below the last.
int RowAt(int y, int h, int rowCount);

}  // namespace dorirav
