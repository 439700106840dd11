#pragma once
// Where new boxes go on a system diagram: the first free point of a growing
// grid for a box added by hand, and a layered data-flow arrangement for many
// boxes at once (sources on the left, sinks on the right, each box one
// column right of the furthest box that feeds it).

#include <QPointF>
#include <QSizeF>
#include <utility>
#include <vector>

namespace dorirav {

// The first grid point, walking the square of points 40 apart from (50, 50)
// column by column and widening the square when it is full, that no box
// (by its top-left corner) occupies: a box occupies a point when both its
// left and its top lie less than 40 from it.
QPointF FreeGridPoint(const std::vector<QPointF>& topLefts);

// Top-left corners for `nodeCount` boxes joined by the directed `edges`
// (pairs of node indexes), starting at `origin` with columns and rows
// `spacing` apart. Loops are broken where they close; boxes without any
// edge are set out in rows below the layered part.
std::vector<QPointF> LayeredPositions(int nodeCount, const std::vector<std::pair<int, int>>& edges, QPointF origin,
                                      QSizeF spacing);

}  // namespace dorirav
