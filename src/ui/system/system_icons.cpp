/*
 * Draws the system view's toolbar icons by hand. Drawn makes a transparent 22-pixel pixmap, gives
 * it an antialiased painter with the shared ink pen, and runs the given drawing on it. ModeIcon
 * has one drawing per diagram mode. EnableIcon draws a green tick and, for a mixed selection, adds
 * a red dotted frame.
 */
#include "ui/system/system_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace dorirav {

namespace {

constexpr int kSize = 22;
const QColor kInk(40, 60, 90);

QIcon Drawn(const std::function<void(QPainter&)>& draw) {
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.6));
    draw(painter);
    return QIcon(picture);
}

}  // namespace

QIcon ModeIcon(DiagramMode mode) {
    switch (mode) {
    case DiagramMode::Edit:
        return Drawn([](QPainter& painter) {
            painter.setBrush(Qt::white);
            painter.drawPolygon(QPolygonF({{6, 3}, {6, 18}, {10, 14}, {13, 20}, {15, 19}, {12, 13}, {17, 13}}));
        });
    case DiagramMode::Link:
        return Drawn([](QPainter& painter) {
            painter.setBrush(QColor(200, 220, 250));
            painter.drawRect(QRectF(2, 3, 7, 7));
            painter.drawRect(QRectF(13, 12, 7, 7));
            painter.drawLine(QPointF(9, 7), QPointF(13, 15));
        });
    case DiagramMode::Text:
        return Drawn([](QPainter& painter) {
            QFont font = painter.font();
            font.setPixelSize(17);
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("T"));
        });
    case DiagramMode::Zoom:
        return Drawn([](QPainter& painter) {
            painter.drawEllipse(QRectF(3, 3, 11, 11));
            // After the lens is drawn in the thin pen, the handle is drawn with a thicker pen with
            // round caps.
            painter.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(13, 13), QPointF(19, 19));
        });
    }
    // Reached only for a mode value outside the four cases, which gives an empty icon.
    return {};
}

QIcon EnableIcon(bool mixed) {
    return Drawn([mixed](QPainter& painter) {
        painter.setPen(QPen(QColor(30, 140, 50), 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawPolyline(QPolygonF({{4, 11}, {9, 16}, {18, 5}}));
        // A uniform selection shows only the tick.
        if (!mixed) return;
        painter.setPen(QPen(Qt::red, 1.4, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(1.5, 1.5, 19, 19));
    });
}

}  // namespace dorirav
