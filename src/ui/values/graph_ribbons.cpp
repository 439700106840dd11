/*
 * Paints the graph's three-dimensional look with QPainter on top of the chart. DrawRibbons takes
 * one depth step per series from the size of the plot area, paints the translucent box shifted by
 * the total depth, then paints the ribbons from the back slot to the front so nearer ribbons cover
 * farther ones. RibbonFaces cuts each line into one quad per segment and marks the quads that show
 * their underside.
 */
#include "ui/values/graph_ribbons.h"

#include <QPainter>
#include <algorithm>

namespace dorirav {

namespace {

// The share of a slot a ribbon fills, so that neighbours stay apart.
constexpr double kRibbonShare = 0.75;
// Upper limit, in pixels, on one series' depth slot.
constexpr double kMaxSlot = 18;

}  // namespace

QPointF RibbonDepthStep(const QRectF& plotArea, int count) {
    // The total depth is a fifth of the plot's shorter side, split among the series. Example: a
    // 500×300 plot with 3 series gives room 60, a slot of min(18, 20) = 18, and a step of (18,
    // -14.4).
    const double room = std::min(plotArea.width(), plotArea.height()) / 5;
    const double slot = std::min(kMaxSlot, room / std::max(1, count));
    return {slot, -slot * 0.8};
}

std::vector<RibbonFace> RibbonFaces(const QPolygonF& line, QPointF front, QPointF depth) {
    std::vector<RibbonFace> faces;
    if (line.size() < 2) return faces;
    faces.reserve(static_cast<std::size_t>(line.size() - 1));
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i] + front;
        const QPointF b = line[i + 1] + front;
        const QPointF along = b - a;
        // Rising more steeply than the depth runs turns the underside to
        // the eye (screen y grows downwards).
        const double turn = along.x() * depth.y() - along.y() * depth.x();
        faces.push_back({QPolygonF({a, b, b + depth, a + depth}), turn > 0});
    }
    return faces;
}

void DrawRibbons(QPainter& painter, const QRectF& plotArea, const std::vector<RibbonLine>& lines,
                 const QColor& wall) {
    const int count = static_cast<int>(lines.size());
    const QPointF step = RibbonDepthStep(plotArea, count);
    // Counts at least one slot, so the box keeps some depth even when there are no lines.
    const QPointF whole = step * std::max(1, count);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // The box: translucent, so that the chart's grid still shows through.
    QColor face = wall;
    face.setAlpha(90);
    const QPen edge(QColor(120, 120, 120), 0);
    painter.setPen(edge);
    painter.setBrush(face);
    // The back wall is the plot rectangle moved back by the whole depth. The floor and the left
    // wall join the front plot edges to it, each drawn a little darker than the wall.
    painter.drawRect(plotArea.translated(whole));
    painter.setBrush(face.darker(115));
    painter.drawPolygon(QPolygonF({plotArea.bottomLeft(), plotArea.bottomRight(), plotArea.bottomRight() + whole,
                                   plotArea.bottomLeft() + whole}));
    painter.setBrush(face.darker(105));
    painter.drawPolygon(QPolygonF(
        {plotArea.topLeft(), plotArea.bottomLeft(), plotArea.bottomLeft() + whole, plotArea.topLeft() + whole}));

    // Each ribbon fills three quarters of its slot, leaving a quarter-step gap before the next
    // one.
    const QPointF depth = step * kRibbonShare;
    // Back to front: slot 0, the first series, is painted last so that it covers the others.
    for (int slot = count - 1; slot >= 0; --slot) {
        const RibbonLine& line = lines[static_cast<std::size_t>(slot)];
        const QColor top = line.colour;
        const QColor under = line.colour.darker(170);
        painter.setPen(QPen(line.colour.darker(130), 0));
        for (const RibbonFace& ribbonFace : RibbonFaces(line.points, step * slot, depth)) {
            painter.setBrush(ribbonFace.underside ? under : top);
            painter.drawPolygon(ribbonFace.quad);
        }
    }
    painter.restore();
}

}  // namespace dorirav
