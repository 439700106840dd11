#pragma once
// The graph's three-dimensional form, drawn over the chart: each series as
// a ribbon running back into the picture, one depth slot per series with
// the first in front, inside a box of back wall, floor and left wall. A
// ribbon shows its upper face in the series colour and, where a steep rise
// turns it over, its darker underside.

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <vector>

class QPainter;

namespace dorirav {

struct RibbonLine {
    QPolygonF points;  // on screen, left to right
    QColor colour;
};

struct RibbonFace {
    QPolygonF quad;
    bool underside = false;
};

// The screen offset of one depth slot when `count` series share a plot
// area: up and to the right, the whole depth at most a fifth of the plot.
QPointF RibbonDepthStep(const QRectF& plotArea, int count);

// One face per segment of `line`, its front edge moved by `front` and its
// back edge by `front + depth`.
std::vector<RibbonFace> RibbonFaces(const QPolygonF& line, QPointF front, QPointF depth);

// The box and the ribbons, back to front; `wall` fills the box's faces.
void DrawRibbons(QPainter& painter, const QRectF& plotArea, const std::vector<RibbonLine>& lines,
                 const QColor& wall);

}  // namespace dorirav
