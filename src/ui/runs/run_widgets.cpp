/*
 * Implements the run manager's small widgets. TTwinSliderBar maps integer positions 0 to span onto
 * the pixels between two insets. While a thumb is dragged it tracks a raw pixel x, and only on
 * release converts that back with SliderPositionAt and emits SliderMoved, leaving its stored
 * positions for the owner to change through SetPositions. TGradientGauge styles a 0 to 100
 * progress bar whose text is its format string, and MakeRepeatingButton builds auto-repeating tool
 * buttons.
 */
#include "ui/runs/run_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace dorirav {

int SliderPositionAt(double x, int inset, int width, int span) {
    const double usable = width - 2.0 * inset;
    // A zero span, or a bar no wider than both insets, has no usable scale, so position 0 is
    // returned.
    if (span <= 0 || usable <= 0) return 0;
    const double perPosition = usable / span;
    // Rounds to the nearest position, clamped to 0..span. Example: width 216, inset 8, span 10
    // gives 20 px per position; x = 75 gives (75 − 8) / 20 = 3.35, so position 3.
    return std::clamp(static_cast<int>(std::lround((x - inset) / perPosition)), 0, span);
}

TTwinSliderBar::TTwinSliderBar(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(26);
    setCursor(Qt::SizeHorCursor);
}

void TTwinSliderBar::SetTotalSpan(int span) {
    // Negative spans become 0, which also stops mousePressEvent from starting drags.
    span_ = std::max(0, span);
    update();
}

void TTwinSliderBar::SetPositions(int start, int finish) {
    // Not clamped here; CentreOf clamps when drawing, so out-of-range positions are drawn at the
    // ends.
    start_ = start;
    finish_ = finish;
    update();
}

void TTwinSliderBar::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

QSize TTwinSliderBar::sizeHint() const { return {300, 26}; }

double TTwinSliderBar::CentreOf(int position) const {
    // With no span every position sits at the left inset.
    if (span_ <= 0) return kInset;
    // Example: width 216, span 10, position 4 gives 8 + 200 · 4 / 10 = 88.
    return kInset + (width() - 2.0 * kInset) * std::clamp(position, 0, span_) / span_;
}

void TTwinSliderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(kInset, 4, width() - 2.0 * kInset, height() - 8.0);
    const bool enabled = isEnabled();
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(track);

    // During a drag the dragged thumb is drawn at the mouse, not at its stored position.
    const double startX = dragging_ && dragged_ == SliderThumb::Start ? dragX_ : CentreOf(start_);
    const double finishX = dragging_ && dragged_ == SliderThumb::Finish ? dragX_ : CentreOf(finish_);
    const QColor selected = enabled ? QColor(90, 150, 220) : palette().color(QPalette::Midlight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected);
    // Fills the selection between the two thumb centres.
    painter.drawRect(QRectF(QPointF(startX, track.top() + 1), QPointF(finishX, track.bottom())));

    painter.setPen(palette().color(QPalette::Text));
    // The caption is drawn after the fill and before the thumbs, so it sits over the selection and
    // under the thumbs.
    painter.drawText(rect(), Qt::AlignCenter, caption_);

    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(palette().color(enabled ? QPalette::Button : QPalette::Window));
    for (double x : {startX, finishX})
        painter.drawRoundedRect(QRectF(x - kThumbWidth / 2.0, 1, kThumbWidth, height() - 2.0), 2, 2);
}

void TTwinSliderBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || span_ <= 0) return;
    const double x = event->position().x();
    // Each press picks the thumb whose centre is nearer to the click.
    const double startDistance = std::abs(x - CentreOf(start_));
    const double finishDistance = std::abs(x - CentreOf(finish_));
    // On top of each other the thumb that can still move takes the drag.
    dragged_ = startDistance < finishDistance || (startDistance == finishDistance && x < CentreOf(start_))
                   ? SliderThumb::Start
                   : SliderThumb::Finish;
    dragging_ = true;
    // The drag position is kept within the insets, the two ends of the scale.
    dragX_ = std::clamp(x, double(kInset), double(width() - kInset));
    update();
}

void TTwinSliderBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    dragX_ = std::clamp(event->position().x(), double(kInset), double(width() - kInset));
    update();
}

void TTwinSliderBar::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release ends a drag, matching the press; other buttons released mid-drag
    // are ignored.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    update();
    // dragging_ is cleared first, so the next paint draws the stored position, which the owner may
    // change from SliderMoved by calling SetPositions.
    emit SliderMoved(dragged_, SliderPositionAt(dragX_, kInset, width(), span_));
}

TGradientGauge::TGradientGauge(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    // An empty format hides the percentage text; SetCaption sets the format to the caption.
    setFormat(QString());
    setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid palette(dark); border-radius: 2px; background: palette(base); }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #5b8fd6, stop:1 #8fd0a0); }"));
}

QToolButton* MakeRepeatingButton(const QIcon& icon, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(400);
    button->setAutoRepeatInterval(100);
    return button;
}

}  // namespace dorirav
