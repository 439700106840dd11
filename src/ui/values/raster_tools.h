#pragma once
// The drawing tools of the raster view on a value, without a window: flood
// fill (no recursion, so one region may be the whole raster), the cells a
// spray touches, and the cells of a box or of the ellipse inscribed in it.
// Cells are 1-based (x, y) as the value counts them.

#include <QPoint>
#include <QRect>
#include <functional>
#include <vector>

namespace dorirav {

class TOMEValue;

// Every cell connected to (x, y) through left, right, upper and lower
// neighbours that held the start cell's value takes `v`; nothing when the
// start cell already holds v. One change notice for the whole fill. The
// number of cells changed.
long long FloodFill(TOMEValue& value, int x, int y, double v);

// The cells one spray step touches around (x, y) with `radius`, inside the
// matrix of width x height: 2 * radius cells at (x + (R1 - R2) div r,
// y + (R3 - R4) div r), each R drawn by `random(n)` from 0 .. n - 1.
std::vector<QPoint> SprayCells(int x, int y, int radius, int width, int height,
                               const std::function<int(int)>& random);

// Whether cell (x, y) lies in the ellipse inscribed in the box with corners
// (x1, y1) and (x2, y2), the shorter axis stretched to the longer.
bool InsideEllipse(int x1, int y1, int x2, int y2, int x, int y);

// The box between two cells, normalised and cut to the matrix.
QRect CellBox(QPoint from, QPoint to, int width, int height);

// Sets every cell of the box, or of its ellipse, to v with one notice.
void FillShape(TOMEValue& value, QPoint from, QPoint to, bool ellipse, double v);

}  // namespace dorirav
