// The graph view's styling: the settings the configure dialog edits, put on
// the chart and read back from it, and the 3D form drawn over the chart.
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>

#include "ui/values/graph_ribbons.h"
#include "ui/values/graph_view.h"

namespace dorirav {

namespace {

// Extra pixels added to the bottom margin, on top of the foot text's height.
constexpr int kFootGap = 4;

}  // namespace

// The state is read back from the chart, the axes and the view's members. The result holds one
// style per series in series_ order.
GraphSettings TfrmGraphView::Settings() const {
    GraphSettings settings;
    settings.title = chart_->title();
    settings.foot = foot_;
    settings.bottomTitle = bottomAxis_->titleText();
    settings.leftTitle = leftAxis_->titleText();
    settings.leftAutomatic = leftAutomatic_;
    settings.leftMin = leftMin_;
    settings.leftMax = leftMax_;
    settings.bottomGrid = bottomAxis_->isGridLineVisible();
    settings.leftGrid = leftAxis_->isGridLineVisible();
    settings.legendVisible = chart_->legend()->isVisible();
    settings.legendAlignment = chart_->legend()->alignment();
    settings.backgroundColour = backgroundColour_;
    settings.gradient = gradient_;
    settings.gradientColour = gradientColour_;
    settings.wallColour = wallColour_;
    settings.margins = margins_;
    settings.threeD = threeD_;
    for (const GraphSeries& series : series_) {
        const QPen pen = series.line->pen();
        settings.series.push_back({series.line->name(), pen.color(), pen.width(), pen.style(),
                                   series.line->pointsVisible(), static_cast<int>(series.line->markerSize())});
    }
    return settings;
}

void TfrmGraphView::ApplySettings(const GraphSettings& settings) {
    chart_->setTitle(settings.title);
    foot_ = settings.foot;
    bottomAxis_->setTitleText(settings.bottomTitle);
    leftAxis_->setTitleText(settings.leftTitle);
    // The left axis is forced to automatic unless min is below max. For example, min 5 and max 5
    // give automatic, as does a NaN bound.
    leftAutomatic_ = settings.leftAutomatic || !(settings.leftMin < settings.leftMax);
    leftMin_ = settings.leftMin;
    leftMax_ = settings.leftMax;
    bottomAxis_->setGridLineVisible(settings.bottomGrid);
    leftAxis_->setGridLineVisible(settings.leftGrid);
    chart_->legend()->setVisible(settings.legendVisible);
    // Only the side bits are kept, and any combination of sides falls back to bottom. For example,
    // AlignTop|AlignHCenter gives top, while AlignTop|AlignLeft gives bottom.
    const Qt::Alignment side = settings.legendAlignment & (Qt::AlignTop | Qt::AlignBottom | Qt::AlignLeft | Qt::AlignRight);
    chart_->legend()->setAlignment(side == Qt::AlignTop || side == Qt::AlignLeft || side == Qt::AlignRight
                                       ? side
                                       : Qt::AlignBottom);
    backgroundColour_ = settings.backgroundColour.isValid() ? settings.backgroundColour : QColor(Qt::white);
    gradient_ = settings.gradient;
    // An invalid gradient colour takes the background colour, so the gradient shades into the same
    // colour.
    gradientColour_ = settings.gradientColour.isValid() ? settings.gradientColour : backgroundColour_;
    wallColour_ = settings.wallColour.isValid() ? settings.wallColour : QColor(Qt::white);
    const auto pixels = [](int margin) { return std::clamp(margin, 0, 200); };
    margins_ = QMargins(pixels(settings.margins.left()), pixels(settings.margins.top()),
                        pixels(settings.margins.right()), pixels(settings.margins.bottom()));
    // Style i goes to series i, up to the shorter of the two lists. Extra styles are ignored and
    // extra series keep their current look.
    for (std::size_t i = 0; i < settings.series.size() && i < series_.size(); ++i) {
        const GraphSeriesStyle& style = settings.series[i];
        QLineSeries* line = series_[i].line;
        line->setName(style.title);
        QPen pen = line->pen();
        pen.setColor(style.colour);
        pen.setWidth(std::clamp(style.width, 1, 20));
        // For example, a stored 0 (Qt::NoPen) becomes SolidLine.
        pen.setStyle(std::clamp(style.style, Qt::SolidLine, Qt::DashDotDotLine));
        line->setPen(pen);
        line->setPointsVisible(style.markers);
        line->setMarkerSize(std::clamp(style.markerSize, 2, 30));
    }
    // Set before ApplyFrame, which reads threeD_ to choose the margins and how the lines are
    // drawn.
    threeD_ = settings.threeD;
    ActnChart3D->setChecked(threeD_);
    ScaleLeftAxis();
    ApplyFrame();
    UpdateSeriesList();
}

void TfrmGraphView::SetThreeD(bool on) {
    threeD_ = on;
    ActnChart3D->setChecked(on);
    // ApplyFrame recomputes the margins that make room for the ribbon depth.
    ApplyFrame();
}

void TfrmGraphView::ApplyFrame() {
    if (gradient_) {
        // With ObjectBoundingMode, 0,0 to 0,1 runs from the top to the bottom of the chart
        // background at any size.
        QLinearGradient shade(0, 0, 0, 1);
        shade.setCoordinateMode(QGradient::ObjectBoundingMode);
        shade.setColorAt(0, backgroundColour_);
        shade.setColorAt(1, gradientColour_);
        chart_->setBackgroundBrush(shade);
    } else {
        chart_->setBackgroundBrush(backgroundColour_);
    }
    chart_->setPlotAreaBackgroundBrush(wallColour_);
    chart_->setPlotAreaBackgroundVisible(!threeD_);
    // In 3D the lines are drawn as ribbons over the chart; the chart's own
    // lines stay for the legend, the hints and the axes.
    for (const GraphSeries& series : series_) series.line->setOpacity(threeD_ ? 0 : 1);
    // The ribbons depend on the whole plot: a change anywhere repaints all
    // of it, so that no stale piece of a ribbon stays on screen.
    chartView_->setViewportUpdateMode(threeD_ ? QGraphicsView::FullViewportUpdate
                                              : QGraphicsView::MinimalViewportUpdate);
    // The foot item and its connection are made only once, on the first call. PlaceFoot then
    // follows every resize.
    if (footItem_ == nullptr) {
        footItem_ = new QGraphicsSimpleTextItem(chart_);
        connect(chart_, &QChart::geometryChanged, this, &TfrmGraphView::PlaceFoot);
    }
    footItem_->setText(foot_);
    footItem_->setVisible(!foot_.isEmpty());
    QMargins margins = margins_;
    // For example, a margin of 10 with a text 14 pixels high gives a bottom margin of 28. margins_
    // itself is left as set.
    if (!foot_.isEmpty()) margins.setBottom(margins.bottom() + static_cast<int>(footItem_->boundingRect().height()) + kFootGap);
    if (threeD_) {
        // Room above and to the right for the depth of the ribbons.
        const QPointF depth = RibbonDepthStep(chart_->plotArea(), SeriesCount()) * std::max(1, SeriesCount());
        // The depth's y is negative, meaning upward, so it is negated to grow the top margin.
        margins.setTop(margins.top() + static_cast<int>(-depth.y()));
        margins.setRight(margins.right() + static_cast<int>(depth.x()));
    }
    chart_->setMargins(margins);
    // Placed here as well as on geometry changes, since the text or margins may have changed.
    PlaceFoot();
    chartView_->viewport()->update();
}

void TfrmGraphView::PlaceFoot() {
    if (footItem_ == nullptr) return;
    const QRectF area = chart_->rect();
    const QRectF text = footItem_->boundingRect();
    // The foot is centred, with its bottom at margins_.bottom() above the chart's edge, inside the
    // room ApplyFrame added.
    footItem_->setPos(area.center().x() - text.width() / 2, area.bottom() - margins_.bottom() - text.height());
}

// Builds each series' visible points in scene coordinates, paired with its pen colour, for the
// ribbon drawing.
void TfrmGraphView::DrawRibbons(QPainter& painter) {
    const QRectF plot = chart_->plotArea();
    const double low = bottomAxis_->min();
    const double high = bottomAxis_->max();
    std::vector<RibbonLine> lines;
    for (const GraphSeries& series : series_) {
        QPolygonF points;
        const QList<QPointF> shown = series.line->points();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // The points in view and one either side, so that the ribbon
            // reaches the edges.
            const bool before = i + 1 < shown.size() && shown[i + 1].x() < low;
            const bool after = i > 0 && shown[i - 1].x() > high;
            if (before || after) continue;
            points << chart_->mapToScene(chart_->mapToPosition(shown[i], series.line));
        }
        lines.push_back({points, series.line->pen().color()});
    }
    const QRectF scenePlot = chart_->mapRectToScene(plot);
    // The same total depth ApplyFrame used for the margins.
    const QPointF whole = RibbonDepthStep(scenePlot, SeriesCount()) * std::max(1, SeriesCount());
    painter.save();
    // The clip covers the plot and its copy shifted by the full depth, so ribbons reach into the
    // added margin room.
    painter.setClipRect(scenePlot.united(scenePlot.translated(whole)), Qt::IntersectClip);
    // Qualified so the free function is called, not this member.
    dorirav::DrawRibbons(painter, scenePlot, lines, wallColour_);
    painter.restore();
}

void TGraphChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    // Drawn after the chart's items, so the ribbons lie over the lines that ApplyFrame made
    // transparent in 3D.
    if (view_.ThreeD()) view_.DrawRibbons(*painter);
}

}  // namespace dorirav
