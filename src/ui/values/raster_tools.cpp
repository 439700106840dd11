/*
 * Runs the raster's fill and shape tools as free functions over a value addressed by 1-based
 * cells. The functions that write open an UpdateScope, so a whole fill gives one change notice.
 * The spray only chooses cells, leaving the writing and the random source to its caller.
 */
#include "ui/values/raster_tools.h"

#include <algorithm>
#include <cmath>

#include "model/value.h"
#include "model/value_update_scope.h"

namespace dorirav {

long long FloodFill(TOMEValue& value, int x, int y, double v) {
    const int width = value.Width();
    const int height = value.Height();
    if (x < 1 || y < 1 || x > width || y > height) return 0;
    const double old = value.GetElement(x, y);
    if (old == v) return 0;
    // The scope opens only after the no-op checks, so an out-of-range start or an unchanged value
    // sends no notice.
    UpdateScope update(value);
    value.SetElement(x, y, v);
    // The value may store v converted; a cell that then still reads as the
    // old value would be found again and again.
    if (value.GetElement(x, y) == old) return 1;
    // Each cell is set before it is pushed, so it no longer reads as the old value and is never
    // queued twice.
    long long changed = 1;
    std::vector<QPoint> pending{QPoint(x, y)};
    while (!pending.empty()) {
        const QPoint cell = pending.back();
        pending.pop_back();
        for (const QPoint step : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
            const QPoint next = cell + step;
            if (next.x() < 1 || next.y() < 1 || next.x() > width || next.y() > height) continue;
            if (value.GetElement(next.x(), next.y()) != old) continue;
            value.SetElement(next.x(), next.y(), v);
            ++changed;
            pending.push_back(next);
        }
    }
    return changed;
}

std::vector<QPoint> SprayCells(int x, int y, int radius, int width, int height,
                               const std::function<int(int)>& random) {
    std::vector<QPoint> cells;
    if (radius < 1) return cells;
    const int square = radius * radius;
    for (int drop = 0; drop < 2 * radius; ++drop) {
        const int r1 = random(square);
        const int r2 = random(square);
        const int r3 = random(square);
        const int r4 = random(square);
        // Division truncates toward zero: with radius 5, R1 - R2 spans -24..24, giving offsets
        // -4..4 that fall most often near 0.
        const QPoint cell(x + (r1 - r2) / radius, y + (r3 - r4) / radius);
        if (cell.x() >= 1 && cell.y() >= 1 && cell.x() <= width && cell.y() <= height) cells.push_back(cell);
    }
    return cells;
}

bool InsideEllipse(int x1, int y1, int x2, int y2, int x, int y) {
    const double dx = std::abs(x2 - x1);
    const double dy = std::abs(y2 - y1);
    const int cx = (x1 + x2) / 2;
    const int cy = (y1 + y2) / 2;
    const double r2 = std::max(dx, dy) * std::max(dx, dy) / 4;
    double u = cx - x;
    double t = cy - y;
    // The offset along the shorter side is stretched by the axis ratio. A flat box gets offset dx
    // + 1, which lies outside r2, so no cell is inside. Example: box (1, 1)-(11, 5) has centre (6,
    // 3) and r2 25; cell (6, 5) stretches to t = -5 and is just inside.
    if (dx > dy) t = dy == 0 ? dx + 1 : t * dx / dy;
    if (dx < dy) u = dx == 0 ? dy + 1 : u * dy / dx;
    return u * u + t * t <= r2;
}

QRect CellBox(QPoint from, QPoint to, int width, int height) {
    // A QRect built from two points includes both corners, so (2, 2) to (4, 3) is 3 by 2 cells.
    const QRect box = QRect(from, to).normalized();
    return box.intersected(QRect(1, 1, width, height));
}

void FillShape(TOMEValue& value, QPoint from, QPoint to, bool ellipse, double v) {
    const QRect box = CellBox(from, to, value.Width(), value.Height());
    if (box.isEmpty()) return;
    UpdateScope update(value);
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (!ellipse || InsideEllipse(from.x(), from.y(), to.x(), to.y(), x, y)) value.SetElement(x, y, v);
}

}  // namespace dorirav
