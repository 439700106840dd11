#pragma once
// The raster itself: a matrix value drawn as square cells through one image
// of the whole matrix (a pixel per cell) scaled by the cell size, with the
// drawing tools run by the mouse. The legend gives the colours and the
// values the buttons paint with.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

#include "ui/values/raster_legend.h"

namespace dorirav {

class TOMEValue;

enum class RasterTool { Pen = 0, Paint = 1, Spray = 2, Zoom = 3, BoxFill = 4, CircleFill = 5 };

class TRasterCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinCellSize = 1;
    static constexpr int kMaxCellSize = 20;

    TRasterCanvas(RasterLegend& legend, QWidget* parent = nullptr);

    void SetValue(TOMEValue* value);
    TOMEValue* Value() const { return value_; }
    int CellSize() const { return cellSize_; }
    void SetCellSize(int size);
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool show);
    RasterTool Tool() const { return tool_; }
    void SetTool(RasterTool tool) { tool_ = tool; }
    int SprayRadius() const { return sprayRadius_; }
    void SetSprayRadius(int radius);

    // Colours every cell again from the value and the legend.
    void RebuildImage();
    // One element changed.
    void RefreshCell(int x, int y);
    // One pixel per cell, as the preview and the saved picture use.
    const QImage& CellImage() const { return image_; }

    // The cell under a point of the widget (1-based); none outside.
    std::optional<QPoint> CellAt(QPoint position) const;
    // The hint for a cell: "X: 3, Y: 4, Value: 12.50" and the class name or
    // " - Undefined" where they apply.
    QString CellHint(QPoint cell) const;

    // The drawing steps, as the mouse runs them.
    void Press(QPoint cell, MouseButton button);
    void Move(QPoint cell);
    void Release();

    QSize sizeHint() const override;

    // How far a key scrolls the raster, in pixels: an arrow one cell, Page
    // Up and Page Down the visible height, Home and End the visible width
    // (left and right); none for other keys.
    static std::optional<QPoint> ScrollStep(int key, int cellSize, QSize visible);

signals:
    void ZoomRequested(bool in);
    void HintChanged(const QString& hint);
    // A scrolling key was pressed; the view moves its scroll bars.
    void ScrollRequested(QPoint pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyAt(QPoint cell);
    void EndDrag();

    RasterLegend& legend_;
    TOMEValue* value_ = nullptr;
    QImage image_;
    int cellSize_ = 1;
    bool showGrid_ = false;
    RasterTool tool_ = RasterTool::Pen;
    int sprayRadius_ = 5;
    // The drawing step in progress.
    std::optional<MouseButton> button_;
    QPoint lastCell_;
    std::optional<QRect> dragBox_;
    QPoint dragStart_;
};

}  // namespace dorirav
