/*
 * Works out the chart's geometry without painting anything. RowOf turns one temporal definition
 * into a row with a label, a span and a colour. AxisOf folds those rows into one shared time axis,
 * and LayOutGantt maps each row's span onto a bar under a two-line header. RowAt reverses the
 * vertical layout for hit testing. LayOutGantt and RowAt both rely on HeaderHeight and the h + 4
 * row pitch, so a change to one must be made in both.
 */
#include "ui/values/temporal_layout.h"

#include <algorithm>
#include <cmath>

#include "model/calendar.h"
#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"

namespace dorirav {

namespace {

// Rows of data with no template to take a colour from.
const QColor kFallbackColour(128, 128, 128);

// Template colours are stored as 0x00BBGGRR.
QColor FromColourRef(std::uint32_t colour) {
    // Red is the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// Two text lines (titles, then dates) plus 10 pixels of margin; with h = 16 the header is 42
// pixels tall.
int HeaderHeight(int h) { return 2 * h + 10; }

}  // namespace

TemporalRow RowOf(const TOMETemporal& temporal) {
    TemporalRow row;
    row.value = temporal.Value();
    row.start = temporal.StartDate();
    row.stepLength = temporal.StepLength();
    // The end is taken one step past EndDate, so the bar also covers the last step and a one-step
    // value still has a nonzero span.
    row.end = NextStepDate(temporal.StepLength(), temporal.EndDate());
    row.colour = kFallbackColour;
    // A row without a value keeps an empty label, and the view drops rows with empty labels.
    if (row.value == nullptr) return row;
    const TOMEDataInst* instance = row.value->DataInstParent();
    if (instance != nullptr) {
        if (instance->Object != nullptr)
            row.label = QString::fromStdString(instance->Object->ObjectName() + ": " + instance->DataInstText());
    } else if (const TOMEParseRes* saved = row.value->ParseResParent()) {
        row.label = QString::fromStdString(saved->MakeParseResName());
        // A run's value takes its colour from the data that its saved result belongs to.
        instance = saved->ParentData;
    }
    if (instance != nullptr && instance->DataTemplate != nullptr)
        row.colour = FromColourRef(instance->DataTemplate->TemplateColour());
    return row;
}

TemporalAxis AxisOf(const std::vector<TemporalRow>& rows) {
    TemporalAxis axis;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TemporalRow& row = rows[i];
        // The first row seeds all three fields; with no rows the defaults (0, 0, 365) are kept.
        axis.start = i == 0 ? row.start : std::min(axis.start, row.start);
        axis.end = i == 0 ? row.end : std::max(axis.end, row.end);
        axis.smallestStep = i == 0 ? row.stepLength : std::min(axis.smallestStep, row.stepLength);
    }
    return axis;
}

GanttLayout LayOutGantt(const std::vector<TemporalRow>& rows, const TemporalAxis& axis, int h, int w, int width) {
    GanttLayout layout{h, w, width, 0, HeaderHeight(h), {}};
    layout.height = static_cast<int>(rows.size()) * (h + 4) + HeaderHeight(h);
    const int left = w + 4;
    // The scale is pixels per date unit, and it is zero for an empty span, which puts every bar at
    // the left edge. For example, width 500, left 104 and a span of 0..100 give 3.96 pixels per
    // unit.
    const double scale = axis.end > axis.start ? (width - left) / (axis.end - axis.start) : 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int top = HeaderHeight(h) + static_cast<int>(i) * (h + 4) + 2;
        const int x1 = left + static_cast<int>(std::lround(scale * (rows[i].start - axis.start)));
        const int x2 = left + static_cast<int>(std::lround(scale * (rows[i].end - axis.start)));
        // Both corners are inside a QRect built from two points, so the right edge is x2 - 1 and
        // the bar is x2 - x1 pixels wide.
        layout.bars.emplace_back(QPoint(x1, top), QPoint(x2 - 1, top + h - 1));
    }
    return layout;
}

int RowAt(int y, int h, int rowCount) {
    const int offset = y - HeaderHeight(h);
    if (offset < 0) return -1;
    // With h = 16 and y = 70, the offset is 70 - 42 = 28, and 28 / 20 = 1, so the point is on row
    // 1.
    const int row = offset / (h + 4);
    return row < rowCount ? row : -1;
}

}  // namespace dorirav
