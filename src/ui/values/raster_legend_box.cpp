/*
 * Paints the legend with QPainter and hit-tests the mouse against what was painted. Draw is the
 * single layout routine. It paints into any painter, rebuilds swatches_ (the class rectangles that
 * SelectAt and HintAt search) and returns its width. Redraw and paintEvent turn that width into
 * the widget's minimum width for the surrounding scroll area. Presses and drags write button
 * selections straight into the shared legend and emit SelectionChanged. The continuous hit tests
 * place the undefined swatch from drawnWidth_, so they follow the last Draw.
 */
#include "ui/values/raster_legend_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace dorirav {

namespace {

// Layout in pixels: a swatch is 11 square and rows repeat every 14. Labels start 13 to the right
// of the swatch, and columns are 10 apart. The ramp strip is 40 wide and the undefined swatch is
// 40 square.
constexpr int kSwatch = 11;
constexpr int kSwatchPitch = 14;
constexpr int kLabelOffset = 13;
constexpr int kColumnGap = 10;
constexpr int kRampWidth = 40;
constexpr int kUndefinedSide = 40;

}  // namespace

TRasterLegendBox::TRasterLegendBox(RasterLegend& legend, QWidget* parent) : QWidget(parent), legend_(legend) {
    // Tracking delivers moves made without a button held, so hints follow the mouse.
    setMouseTracking(true);
    setMinimumHeight(60);
}

// This is never 0, because SelectAt divides by it.
int TRasterLegendBox::LegendHeight() const { return std::max(1, height()); }

QSize TRasterLegendBox::sizeHint() const { return {std::max(60, drawnWidth_), 200}; }

void TRasterLegendBox::Redraw() {
    // Drawing onto a 1x1 scratch image measures the width and refreshes swatches_ without touching
    // the screen. The widget's font is set so the measurement matches paintEvent.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measure(&scratch);
    measure.setFont(font());
    const int width = Draw(measure, LegendHeight());
    if (width != drawnWidth_) {
        drawnWidth_ = width;
        setMinimumWidth(width);
        updateGeometry();
    }
    update();
}

QRect TRasterLegendBox::SwatchRect(int index) const {
    return index >= 1 && index <= static_cast<int>(swatches_.size()) ? swatches_.at(index - 1) : QRect();
}

double TRasterLegendBox::RampValueAt(int y, int height) const {
    // Row 0 is the maximum and row `height` is the minimum: for height 200, row 50 lies 0.75 of
    // the way from minNumber to maxNumber.
    const double fraction = 1.0 - static_cast<double>(y) / std::max(1, height);
    return legend_.minNumber + fraction * (legend_.maxNumber - legend_.minNumber);
}

QRect TRasterLegendBox::UndefinedSwatch(int height, int width) const {
    // The square is right-aligned and centred vertically: height 200 and width 150 place it at
    // (110, 80), 40 on a side.
    return QRect(width - kUndefinedSide, (height - kUndefinedSide) / 2, kUndefinedSide, kUndefinedSide);
}

int TRasterLegendBox::Draw(QPainter& painter, int height) {
    const QFontMetrics metrics = painter.fontMetrics();
    swatches_.clear();
    if (legend_.mode == LegendMode::Discrete) {
        // Example: a height of 200 holds 14 rows, so class 15 opens the second column, which
        // starts past the widest label plus the gap.
        const int perColumn = std::max(1, height / kSwatchPitch);
        int left = 3;
        int columnWidth = kSwatch;
        for (int index = 1; index <= legend_.colorCount; ++index) {
            const int row = (index - 1) % perColumn;
            if (row == 0 && index > 1) {
                left += columnWidth + kColumnGap;
                columnWidth = kSwatch;
            }
            const int top = 3 + row * kSwatchPitch;
            QString label = legend_.ClassName(index);
            // A class without a name shows its value label, when RelabelClasses made one.
            if (label.isEmpty() && index <= static_cast<int>(legend_.valueLabels.size()))
                label = legend_.valueLabels.at(index - 1);
            painter.setPen(Qt::black);
            painter.setBrush(QColor(ToRgb(legend_.palette.at(index))));
            painter.drawRect(left, top, kSwatch - 1, kSwatch - 1);
            painter.drawText(left + kLabelOffset, top + kSwatch, label);
            const int labelWidth = metrics.horizontalAdvance(label);
            columnWidth = std::max(columnWidth, labelWidth + kLabelOffset);
            // The hit rectangle covers the swatch and its label, so a click on the text also
            // selects the class.
            swatches_.emplace_back(left, top, kLabelOffset + labelWidth, kSwatch);
            for (int button = 0; button < 2; ++button) {
                // Both buttons may select the same class, and each draws its own dotted frame.
                if (legend_.classSelection.at(button) != index) continue;
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
                painter.drawRect(swatches_.back().adjusted(-2, -2, 1, 1));
            }
        }
        return left + columnWidth + 3;
    }
    // The ramp: the maximum colour at the top, the minimum at the bottom.
    const int rows = std::max(1, height);
    const QRgb top = ToRgb(legend_.maxColour);
    const QRgb bottom = ToRgb(legend_.minColour);
    for (int row = 0; row < rows; ++row) {
        // Each channel mixes linearly: row r of n takes share r / (n - 1) of the way to the
        // minimum colour.
        const double share = rows > 1 ? static_cast<double>(row) / (rows - 1) : 0.0;
        const auto mix = [share](int from, int to) { return static_cast<int>(std::lround(from + share * (to - from))); };
        painter.setPen(QColor(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)),
                              mix(qBlue(top), qBlue(bottom))));
        painter.drawLine(0, row, kRampWidth - 1, row);
    }
    const int textHeight = metrics.height();
    const int room = std::max(0, rows - textHeight);
    int step = room / 5;
    // Labels aim for five gaps but are never closer than two text heights. Example with text 16
    // high: 200 rows leave room 184, giving step 36 and six labels. With 100 rows the room is 84
    // and step 16 is too tight, so the step becomes 42 and labels sit at 0, 42 and 84.
    if (step < 2 * textHeight) step = room / std::max(1, room / std::max(1, 2 * textHeight));
    step = std::max(1, step);
    int widest = 0;
    painter.setPen(Qt::black);
    for (int index = 0; index * step <= room; ++index) {
        const int y = index * step;
        QString label;
        if (index == 0) {
            label = FormatRangeNumber(legend_.maxNumber, legend_.minNumber, legend_.maxNumber);
            if (!legend_.maxName.isEmpty()) label += QStringLiteral(" - ") + legend_.maxName;
        } else if ((index + 1) * step > room) {
            label = FormatRangeNumber(legend_.minNumber, legend_.minNumber, legend_.maxNumber);
            if (!legend_.minName.isEmpty()) label += QStringLiteral(" - ") + legend_.minName;
        } else {
            label = FormatRangeNumber(RampValueAt(y + textHeight / 2, rows), legend_.minNumber, legend_.maxNumber);
        }
        painter.drawText(kRampWidth + 2, y + metrics.ascent(), label);
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    // Width: the ramp, the widest label, a 10 pixel gap, then the undefined swatch or its name if
    // wider, and a 10 pixel margin.
    const int width = kRampWidth + widest + 10 + std::max(kUndefinedSide, metrics.horizontalAdvance(legend_.undefName)) + 10;
    const QRect undefined = UndefinedSwatch(rows, width);
    painter.fillRect(undefined, QColor(ToRgb(legend_.undefColour)));
    // The name sits just below the swatch, which ends at (rows + 40) / 2.
    painter.drawText(QRect(0, (rows + 45) / 2, width, textHeight), Qt::AlignRight, legend_.undefName);
    // The ramp positions the buttons hold.
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (int button = 0; button < 2; ++button) {
        const double fraction = legend_.rampSelection.at(button);
        // A held fraction is drawn as a dotted line at its row: fraction 1 at the top and 0 at the
        // last row.
        if (fraction >= 0) painter.drawLine(0, static_cast<int>((1 - fraction) * (rows - 1)), kRampWidth, static_cast<int>((1 - fraction) * (rows - 1)));
        if (fraction == kUndefinedSelection) painter.drawRect(undefined.adjusted(-2, -2, 1, 1));
    }
    return width;
}

void TRasterLegendBox::SelectAt(QPoint position, MouseButton button) {
    const auto slot = static_cast<int>(button);
    if (legend_.mode == LegendMode::Discrete) {
        // The slot is cleared first, so a press outside every swatch selects nothing.
        legend_.classSelection.at(slot) = 0;
        for (std::size_t index = 0; index < swatches_.size(); ++index)
            if (swatches_.at(index).contains(position)) legend_.classSelection.at(slot) = static_cast<int>(index) + 1;
    } else {
        const int rows = LegendHeight();
        // This uses the same mapping as RampValueAt: y 0 is fraction 1. The clamp covers drags
        // above or below the box.
        if (position.x() < kRampWidth)
            legend_.rampSelection.at(slot) = std::clamp(1.0 - static_cast<double>(position.y()) / rows, 0.0, 1.0);
        else if (UndefinedSwatch(rows, drawnWidth_).contains(position))
            legend_.rampSelection.at(slot) = kUndefinedSelection;
        else
            legend_.rampSelection.at(slot) = kNoSelection;
    }
    update();
    // The signal is emitted on every call, including during drags, so the view's colour panels
    // follow the mouse.
    emit SelectionChanged();
}

QString TRasterLegendBox::HintAt(QPoint position) const {
    if (legend_.mode == LegendMode::Discrete) {
        for (std::size_t index = 0; index < swatches_.size(); ++index) {
            if (!swatches_.at(index).contains(position)) continue;
            const int number = static_cast<int>(index) + 1;
            // The hint shows the value label even when the swatch shows the class name.
            const QString label =
                number <= static_cast<int>(legend_.valueLabels.size()) ? legend_.valueLabels.at(index) : QString();
            return QStringLiteral("Name: ") + legend_.ClassName(number) + QLatin1Char('\n') + QStringLiteral("Value: ") +
                   label;
        }
        return {};
    }
    if (position.x() < kRampWidth)
        return QStringLiteral("Value: ") + FormatRangeNumber(RampValueAt(position.y(), LegendHeight()),
                                                             legend_.minNumber, legend_.maxNumber);
    if (UndefinedSwatch(LegendHeight(), drawnWidth_).contains(position))
        return QStringLiteral("Value: ") + QString::number(legend_.undefNumber);
    return {};
}

void TRasterLegendBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int width = Draw(painter, LegendHeight());
    if (width != drawnWidth_) {
        drawnWidth_ = width;
        setMinimumWidth(width);
        updateGeometry();
    }
}

void TRasterLegendBox::mousePressEvent(QMouseEvent* event) {
    // Any button other than the right one selects for the left.
    SelectAt(event->position().toPoint(), event->button() == Qt::RightButton ? MouseButton::Right : MouseButton::Left);
}

void TRasterLegendBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // Dragging with a button held keeps selecting under the mouse for that button.
    if (event->buttons() & Qt::LeftButton) SelectAt(position, MouseButton::Left);
    if (event->buttons() & Qt::RightButton) SelectAt(position, MouseButton::Right);
    const QString hint = HintAt(position);
    setToolTip(hint);
    emit HintChanged(hint);
}

}  // namespace dorirav
