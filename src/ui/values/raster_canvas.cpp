/*
 * Shows a value as a grid of coloured cells and lets mouse tools write into it. The image holds
 * one pixel per element, coloured through the legend, and is drawn enlarged by the cell size.
 * Press, Move and Release share the drag state (button_, dragStart_, lastCell_, dragBox_), which
 * paintEvent reads to draw a box or circle preview. A drag must start with Press: the other two do
 * nothing while button_ is empty. Cells are 1-based throughout, while image pixels are 0-based.
 * Hover produces hint text, and keys produce scroll requests.
 */
#include "ui/values/raster_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRandomGenerator>

#include "model/value.h"
#include "ui/values/raster_tools.h"

namespace dorirav {

namespace {

// Elements lie column by column and pixels row by row: the cells are
// coloured in square tiles so that both stay in the cache.
template <class Element>
void ColourCells(const Element* elements, int width, int height, const CellColouring& colouring, QImage& image) {
    constexpr int kTile = 64;
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    // bytesPerLine is in bytes and each RGB32 pixel is four, so dividing gives the row stride in
    // QRgb units.
    const auto stride = static_cast<std::size_t>(image.bytesPerLine() / 4);
    for (int x0 = 0; x0 < width; x0 += kTile)
        for (int y0 = 0; y0 < height; y0 += kTile) {
            const int x1 = std::min(width, x0 + kTile);
            const int y1 = std::min(height, y0 + kTile);
            for (int x = x0; x < x1; ++x) {
                // Element (x, y) sits at x * height + y. With height 3, x = 2 and y = 1 give index
                // 7.
                const Element* column = elements + static_cast<std::size_t>(x) * height;
                // Every element type goes through double, so one colouring serves all four
                // precisions.
                for (int y = y0; y < y1; ++y) pixels[y * stride + x] = colouring(static_cast<double>(column[y]));
            }
        }
}

}  // namespace

TRasterCanvas::TRasterCanvas(RasterLegend& legend, QWidget* parent) : QWidget(parent), legend_(legend) {
    // Tracking makes mouseMoveEvent fire with no button held, which is how hover hints arrive.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole exposed rectangle itself, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRasterCanvas::SetValue(TOMEValue* value) {
    value_ = value;
    RebuildImage();
}

void TRasterCanvas::SetCellSize(int size) {
    cellSize_ = std::clamp(size, kMinCellSize, kMaxCellSize);
    // sizeHint is the element count times the cell size, so the widget grows or shrinks with the
    // cell size.
    resize(sizeHint());
    updateGeometry();
    update();
}

void TRasterCanvas::SetShowGrid(bool show) {
    showGrid_ = show;
    update();
}

void TRasterCanvas::SetSprayRadius(int radius) { sprayRadius_ = std::clamp(radius, 1, 100); }

QSize TRasterCanvas::sizeHint() const {
    if (value_ == nullptr) return {1, 1};
    return {value_->Width() * cellSize_, value_->Height() * cellSize_};
}

void TRasterCanvas::RebuildImage() {
    // A missing or empty value leaves a null image, which paintEvent paints plain white.
    if (value_ == nullptr || value_->Width() < 1 || value_->Height() < 1) {
        image_ = QImage();
    } else {
        const int width = value_->Width();
        const int height = value_->Height();
        // The image is reallocated only when the dimensions change. Otherwise every pixel is
        // overwritten in place.
        if (image_.width() != width || image_.height() != height) image_ = QImage(width, height, QImage::Format_RGB32);
        // The colouring is built from the legend at each rebuild, so legend changes show only
        // after RebuildImage or RefreshCell.
        const CellColouring colouring(legend_);
        switch (value_->Precision()) {
        case VP_BYTE: ColourCells(value_->ElementsAs<std::uint8_t>(), width, height, colouring, image_); break;
        case VP_INTEGER: ColourCells(value_->ElementsAs<std::int16_t>(), width, height, colouring, image_); break;
        case VP_SINGLE: ColourCells(value_->ElementsAs<float>(), width, height, colouring, image_); break;
        case VP_DOUBLE: ColourCells(value_->ElementsAs<double>(), width, height, colouring, image_); break;
        }
    }
    resize(sizeHint());
    updateGeometry();
    update();
}

void TRasterCanvas::RefreshCell(int x, int y) {
    // Cells outside the current image are ignored. The pixel index is the cell index minus one.
    if (value_ == nullptr || x < 1 || y < 1 || x > image_.width() || y > image_.height()) return;
    image_.setPixel(x - 1, y - 1, CellColouring(legend_)(value_->GetElement(x, y)));
    // Only this cell is repainted. With cell size 8, cell (3, 2) repaints the 8 by 8 square at
    // (16, 8).
    update(QRect((x - 1) * cellSize_, (y - 1) * cellSize_, cellSize_, cellSize_));
}

std::optional<QPoint> TRasterCanvas::CellAt(QPoint position) const {
    // Negative positions are rejected first, because integer division truncates toward zero and
    // would map pixel -3 to cell 1.
    if (value_ == nullptr || position.x() < 0 || position.y() < 0) return std::nullopt;
    // With cell size 8, pixel (17, 5) is cell (3, 1).
    const QPoint cell(position.x() / cellSize_ + 1, position.y() / cellSize_ + 1);
    if (cell.x() > value_->Width() || cell.y() > value_->Height()) return std::nullopt;
    return cell;
}

QString TRasterCanvas::CellHint(QPoint cell) const {
    if (value_ == nullptr) return {};
    const double element = value_->GetElement(cell.x(), cell.y());
    QString hint = QStringLiteral("X: %1, Y: %2, Value: %3")
                       .arg(cell.x())
                       .arg(cell.y())
                       .arg(FormatRangeNumber(element, legend_.minNumber, legend_.maxNumber));
    // With class values, the search runs from the highest index down and stops at the first exact
    // match, adding its name if it has one. Otherwise only the undefined number is marked.
    if (legend_.hasClassValues) {
        for (int index = legend_.colorCount; index >= 1; --index) {
            if (legend_.ClassValue(index) != element) continue;
            if (!legend_.ClassName(index).isEmpty()) hint += QStringLiteral(", Name: ") + legend_.ClassName(index);
            break;
        }
    } else if (element == legend_.undefNumber) {
        hint += QStringLiteral(" - Undefined");
    }
    return hint;
}

void TRasterCanvas::Press(QPoint cell, MouseButton button) {
    if (value_ == nullptr) return;
    if (tool_ == RasterTool::Zoom) {
        // Zoom never starts a drag. It reports true for the left button and false for the right.
        emit ZoomRequested(button == MouseButton::Left);
        return;
    }
    // A button with no paint value for this precision starts no drag, so Move and Release ignore
    // it as well.
    if (!legend_.PaintValue(button, value_->Precision())) return;
    button_ = button;
    lastCell_ = cell;
    dragStart_ = cell;
    ApplyAt(cell);
}

void TRasterCanvas::Move(QPoint cell) {
    // Repeating the same cell is skipped, so a held pen does not rewrite one cell over and over.
    if (!button_ || value_ == nullptr || cell == lastCell_) return;
    // A flood fill is applied once, on the press, and dragging does not refill.
    if (tool_ == RasterTool::Paint || tool_ == RasterTool::Zoom) return;
    lastCell_ = cell;
    ApplyAt(cell);
}

void TRasterCanvas::Release() {
    if (!button_ || value_ == nullptr) return;
    const std::optional<double> paint = legend_.PaintValue(*button_, value_->Precision());
    // Box and circle fills reach the value only here, spanning from the press cell to the last
    // cell moved to. During the drag only the preview is drawn.
    if (paint && (tool_ == RasterTool::BoxFill || tool_ == RasterTool::CircleFill))
        FillShape(*value_, dragStart_, lastCell_, tool_ == RasterTool::CircleFill, *paint);
    EndDrag();
}

void TRasterCanvas::EndDrag() {
    button_.reset();
    // A repaint is requested only when a preview was drawn, so that it gets erased.
    if (dragBox_) update();
    dragBox_.reset();
}

void TRasterCanvas::ApplyAt(QPoint cell) {
    const std::optional<double> paint = legend_.PaintValue(*button_, value_->Precision());
    if (!paint) return;
    // A step that fails (a halting range report) is lost; the tool goes on.
    try {
        switch (tool_) {
        case RasterTool::Pen: value_->SetElement(cell.x(), cell.y(), *paint); break;
        case RasterTool::Paint: FloodFill(*value_, cell.x(), cell.y(), *paint); break;
        case RasterTool::Spray: {
            // bounded(n) gives 0 to n - 1.
            const auto random = [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); };
            for (const QPoint drop : SprayCells(cell.x(), cell.y(), sprayRadius_, value_->Width(), value_->Height(), random))
                value_->SetElement(drop.x(), drop.y(), *paint);
            break;
        }
        case RasterTool::BoxFill:
        case RasterTool::CircleFill:
            // Only the preview box is updated here. The fill itself waits for Release.
            dragBox_ = CellBox(dragStart_, cell, value_->Width(), value_->Height());
            update();
            break;
        case RasterTool::Zoom: break;
        }
    } catch (const std::exception&) {
    }
}

void TRasterCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (image_.isNull()) {
        painter.fillRect(exposed, Qt::white);
        return;
    }
    const QRect raster(0, 0, image_.width() * cellSize_, image_.height() * cellSize_);
    // The whole exposed area is filled first, so any part outside the raster shows the button
    // colour.
    painter.fillRect(exposed, palette().button());
    // Only the cells that meet the exposed area are drawn.
    const QRect area = exposed.intersected(raster);
    if (!area.isEmpty()) {
        // These are inclusive 0-based cell bounds. With cell size 8, pixels 10 to 30 give cells 1
        // to 3, which are redrawn over pixels 8 to 31.
        const int x0 = area.left() / cellSize_;
        const int y0 = area.top() / cellSize_;
        const int x1 = area.right() / cellSize_;
        const int y1 = area.bottom() / cellSize_;
        const QRect source(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        painter.drawImage(QRect(x0 * cellSize_, y0 * cellSize_, source.width() * cellSize_, source.height() * cellSize_),
                          image_, source);
        if (dragBox_ && button_) {
            // Black is used when the button has no colour.
            const QColor colour = legend_.ButtonColour(*button_).value_or(qRgb(0, 0, 0));
            // Box fill colours every cell in dragBox_. Circle fill colours only the cells inside
            // the ellipse spanned by the drag start and the last cell.
            for (int x = dragBox_->left(); x <= dragBox_->right(); ++x)
                for (int y = dragBox_->top(); y <= dragBox_->bottom(); ++y)
                    if (tool_ == RasterTool::BoxFill ||
                        InsideEllipse(dragStart_.x(), dragStart_.y(), lastCell_.x(), lastCell_.y(), x, y))
                        painter.fillRect((x - 1) * cellSize_, (y - 1) * cellSize_, cellSize_, cellSize_, colour);
        }
        // Each line runs along the last pixel column or row of a cell. At cell size 1 the lines
        // would cover every cell, so they are skipped.
        if (showGrid_ && cellSize_ > 1) {
            painter.setPen(Qt::black);
            for (int x = x0; x <= x1; ++x)
                painter.drawLine((x + 1) * cellSize_ - 1, y0 * cellSize_, (x + 1) * cellSize_ - 1, (y1 + 1) * cellSize_);
            for (int y = y0; y <= y1; ++y)
                painter.drawLine(x0 * cellSize_, (y + 1) * cellSize_ - 1, (x1 + 1) * cellSize_, (y + 1) * cellSize_ - 1);
        }
    }
}

void TRasterCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const std::optional<QPoint> cell = CellAt(event->position().toPoint());
    if (!cell) return;
    // Any button other than the right one counts as left.
    Press(*cell, event->button() == Qt::RightButton ? MouseButton::Right : MouseButton::Left);
}

void TRasterCanvas::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<QPoint> cell = CellAt(event->position().toPoint());
    if (!cell) return;
    // With no button held this is hover, which only updates the hint.
    if (event->buttons() == Qt::NoButton) {
        emit HintChanged(CellHint(*cell));
        return;
    }
    Move(*cell);
}

// Releasing any button ends the drag.
void TRasterCanvas::mouseReleaseEvent(QMouseEvent*) { Release(); }

// Arrow keys move one cell. Page Up and Page Down move one visible height, while Home and End move
// one visible width sideways. Other keys yield nothing and fall through to QWidget.
std::optional<QPoint> TRasterCanvas::ScrollStep(int key, int cellSize, QSize visible) {
    switch (key) {
    case Qt::Key_Left: return QPoint(-cellSize, 0);
    case Qt::Key_Right: return QPoint(cellSize, 0);
    case Qt::Key_Up: return QPoint(0, -cellSize);
    case Qt::Key_Down: return QPoint(0, cellSize);
    case Qt::Key_PageUp: return QPoint(0, -visible.height());
    case Qt::Key_PageDown: return QPoint(0, visible.height());
    case Qt::Key_Home: return QPoint(-visible.width(), 0);
    case Qt::Key_End: return QPoint(visible.width(), 0);
    default: return std::nullopt;
    }
}

void TRasterCanvas::keyPressEvent(QKeyEvent* event) {
    // Any key ends a pending box or circle preview.
    if (dragBox_) EndDrag();
    // The parent's size is used when there is a parent, and the canvas's own size otherwise.
    const QSize visible = parentWidget() != nullptr ? parentWidget()->size() : size();
    if (const std::optional<QPoint> step = ScrollStep(event->key(), cellSize_, visible)) {
        emit ScrollRequested(*step);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace dorirav
