#pragma once
// The legend beside a raster: discrete class swatches with their labels,
// or the continuous ramp with its value labels and the undefined swatch.
// A press with the left or right button picks what that button paints
// with; moving over it tells the value under the mouse.

#include <QWidget>
#include <vector>

#include "ui/values/raster_legend.h"

namespace dorirav {

class TRasterLegendBox : public QWidget {
    Q_OBJECT

public:
    TRasterLegendBox(RasterLegend& legend, QWidget* parent = nullptr);

    // Draws the legend onto `painter` in a box of `height` pixels, from
    // (0, 0); the width it took.
    int Draw(QPainter& painter, int height);
    // Lays out and repaints after the legend changed.
    void Redraw();
    // The swatch of class `index` as last drawn, with its label.
    QRect SwatchRect(int index) const;
    // Selects for a button what lies at the point (see the legend's
    // selections).
    void SelectAt(QPoint position, MouseButton button);
    QString HintAt(QPoint position) const;
    QSize sizeHint() const override;

signals:
    void SelectionChanged();
    void HintChanged(const QString& hint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int LegendHeight() const;
    // The ramp value at row y of a legend `height` high.
    double RampValueAt(int y, int height) const;
    QRect UndefinedSwatch(int height, int width) const;

    RasterLegend& legend_;
    std::vector<QRect> swatches_;
    int drawnWidth_ = 60;
};

}  // namespace dorirav
