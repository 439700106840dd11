// The graph view's series: building them from values, following the
// project's change notices, function series, the axes and point dragging.
#include "ui/values/graph_view.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/calendar.h"
#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"
#include "ui/frame/command_icons.h"
#include "ui/frame/main_window.h"
#include "ui/structure/value_drag.h"

namespace dorirav {

namespace {

// Pixels within which a press grabs a point.
constexpr double kGrabDistance = 6;

// A round step near span / count: 1, 2 or 5 times a power of ten, at least 1.
double ElementStep(double span, int count) {
    // Example: a span of 37 over 5 labels gives a raw step of 7.4, a power of 1, and a step of 10.
    // The raw step never goes below 1, so element labels never repeat.
    const double raw = std::max(1.0, span / std::max(1, count));
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw) return factor * power;
    return 10 * power;
}

}  // namespace

// --- Chart area ---------------------------------------------------------------

TGraphChartView::TGraphChartView(QChart* chart, TfrmGraphView& view) : QChartView(chart), view_(view) {
    // Rectangle rubber band zooms the chart. SetEditValues turns it off while points are being
    // dragged.
    setAcceptDrops(true);
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::RectangleRubberBand);
}

void TGraphChartView::mousePressEvent(QMouseEvent* event) {
    // In edit mode, a left press near a point grabs it and is not passed on, so it starts no
    // rubber band.
    if (view_.EditValues() && event->button() == Qt::LeftButton) {
        if (view_.GrabPoint(event->position())) return;
    }
    QChartView::mousePressEvent(event);
}

void TGraphChartView::mouseMoveEvent(QMouseEvent* event) {
    // heldIndex_ is at least 0 only while a point is held. Moves and releases then go to the view
    // instead of the chart.
    if (view_.heldIndex_ >= 0) {
        view_.DragPointTo(event->position());
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TGraphChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (view_.heldIndex_ >= 0) {
        view_.ReleasePoint();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void TGraphChartView::dragEnterEvent(QDragEnterEvent* event) {
    // Drag enter and drag move apply the same test, so the cursor shows whether the value can be
    // dropped at each step.
    if (event->mimeData() != nullptr && view_.AcceptsDrop(*event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void TGraphChartView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() != nullptr && view_.AcceptsDrop(*event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void TGraphChartView::dropEvent(QDropEvent* event) {
    if (event->mimeData() != nullptr && view_.DropValue(*event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

// --- The view ------------------------------------------------------------------

TfrmGraphView::TfrmGraphView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::Graph, QStringLiteral("&Graph")),
      frame_(frame),
      chart_(new QChart()),
      chartView_(new TGraphChartView(chart_, *this)),
      bottomAxis_(new QCategoryAxis()),
      leftAxis_(new QValueAxis()),
      toolbar_(new QToolBar(QStringLiteral("Graph Controls"))),
      seriesList_(new QListWidget()) {
    setWindowTitle(QStringLiteral("Graph"));
    setWindowIcon(CommandIcon(Command::ViewValueGraph));
    chart_->addAxis(bottomAxis_, Qt::AlignBottom);
    chart_->addAxis(leftAxis_, Qt::AlignLeft);
    bottomAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // Both a new axis range and a resized plot area re-thin the series and rebuild the bottom
    // labels.
    connect(bottomAxis_, &QValueAxis::rangeChanged, this, [this] { VisibleRangeChanged(); });
    // A wider plot shows more of the points of long series.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { VisibleRangeChanged(); });

    seriesList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    seriesList_->setContextMenuPolicy(Qt::CustomContextMenu);
    seriesList_->setMaximumHeight(110);
    seriesList_->installEventFilter(this);

    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(chartView_, 1);
    layout->addWidget(seriesList_);
    setWidget(body);

    CreateActions();
    CreateMenus();
    ShowControls(true);
    ShowSeriesList(false);
    connect(seriesList_, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

TfrmGraphView::~TfrmGraphView() = default;

QLineSeries* TfrmGraphView::NewLine(const QString& title) {
    auto* line = new QLineSeries();
    line->setName(title);
    // In 3D the line shows as a ribbon drawn over the chart.
    line->setOpacity(threeD_ ? 0 : 1);
    chart_->addSeries(line);
    line->attachAxis(bottomAxis_);
    line->attachAxis(leftAxis_);
    connect(line, &QXYSeries::hovered, this, [this, line](const QPointF& point, bool state) {
        // The series is looked up on every hover. Once a series is gone the tooltip is cleared,
        // and function series, which have no value, show their x as a plain number.
        const GraphSeries* series = FindSeries(line);
        if (!state || series == nullptr) {
            chartView_->setToolTip({});
            return;
        }
        const QString x = series->value != nullptr ? PointLabel(*series->value, point.x(), timeAxis_)
                                                   : QString::number(point.x());
        chartView_->setToolTip(QStringLiteral("%1: %2, %3").arg(line->name(), x, QString::number(point.y())));
    });
    return line;
}

bool TfrmGraphView::AddValueSeries(TOMEValue* value, const QString& title) {
    // Refuses null values and values already plotted. AcceptsValue is asked with no plotted
    // series, so only its one-row matrix test applies here and the time axis is not matched.
    if (value == nullptr || IndexOfValue(value) >= 0) return false;
    if (!AcceptsValue(*value, false, false, false)) return false;
    // The first series sets the axis from its own temporal flag. Later ones recompute it from the
    // series already plotted, before this one is added.
    if (series_.empty()) timeAxis_ = value->IsTemporal();
    else CheckTimeAxis();
    GraphSeries series;
    series.value = value;
    series.line = NewLine(title);
    series.points = ValuePoints(*value, timeAxis_);
    series_.push_back(std::move(series));
    RescaleAxes();
    UpdateSeriesList();
    return true;
}

bool TfrmGraphView::AcceptsDrop(const QMimeData& data) const {
    const std::optional<DraggedValue> dragged = DraggedValueOf(data, frame_.Manager().GetFileAccess());
    // Unlike AddValueSeries, this passes the real state, so a drop is also refused when it is
    // already plotted or when its temporal flag does not match the time axis.
    return dragged && AcceptsValue(*dragged->value, IndexOfValue(dragged->value) >= 0, !series_.empty(), timeAxis_);
}

bool TfrmGraphView::DropValue(const QMimeData& data) {
    if (!AcceptsDrop(data)) return false;
    // The data is decoded again; AcceptsDrop has just shown that it holds a value.
    const std::optional<DraggedValue> dragged = DraggedValueOf(data, frame_.Manager().GetFileAccess());
    if (!AddValueSeries(dragged->value, dragged->locationText)) return false;
    RecalculateFunctions();
    SetTimeLabels();
    return true;
}

bool TfrmGraphView::AddFunctionSeries(GraphFunction function, int period, int source) {
    std::vector<QLineSeries*> sources;
    // A negative source means every series, including function series. A source past the end finds
    // no sources, and the call returns false.
    if (source >= 0 && source < SeriesCount()) sources.push_back(series_[static_cast<std::size_t>(source)].line);
    else if (source < 0)
        for (const GraphSeries& series : series_) sources.push_back(series.line);
    if (sources.empty()) return false;
    GraphSeries series;
    series.line = NewLine(QString::fromUtf8(FunctionInfo(function).seriesTitle));
    series.function = function;
    series.period = std::max(1, period);
    // Sources are kept as line pointers, so removing other series does not shift them, and
    // RemoveSeries drops a removed line from every list. A source always exists before the series
    // that uses it and series_ keeps its order, so recomputing in list order updates each source
    // before the series that depend on it.
    series.sources = std::move(sources);
    series_.push_back(std::move(series));
    Compute(series_.back());
    RescaleAxes();
    UpdateSeriesList();
    return true;
}

GraphSeries* TfrmGraphView::FindSeries(const QLineSeries* line) {
    for (GraphSeries& series : series_)
        if (series.line == line) return &series;
    return nullptr;
}

int TfrmGraphView::IndexOfValue(const TOMEValue* value) const {
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (series_[i].value == value) return static_cast<int>(i);
    return -1;
}

void TfrmGraphView::CheckTimeAxis() {
    // The axis is a time axis when any plotted value is temporal.
    timeAxis_ = std::any_of(series_.begin(), series_.end(),
                            [](const GraphSeries& series) { return series.value != nullptr && series.value->IsTemporal(); });
}

void TfrmGraphView::SetTimeLabels() {
    // Runs only while timeLabelStep_ is nonzero, then clears it, so later calls do nothing. A time
    // axis with step 1 turns its labels upright.
    if (timeLabelStep_ == 0) return;
    if (timeAxis_ && timeLabelStep_ == 1) bottomAxis_->setLabelsAngle(-90);
    timeLabelStep_ = 0;
}

void TfrmGraphView::RefreshSeries(GraphSeries& series) {
    // Function series have no value; Compute rebuilds them instead.
    if (series.value == nullptr) return;
    series.points = ValuePoints(*series.value, timeAxis_);
    ShowPoints(series, true);
}

void TfrmGraphView::UpdatePoint(GraphSeries& series, int column) {
    // Columns are 1-based. A column outside the current points, such as a new column, rebuilds the
    // whole series and rescales the axes.
    const int index = column - 1;
    if (index < 0 || index >= series.points.Count()) {
        RefreshSeries(series);
        RescaleAxes();
        return;
    }
    const double y = series.value->GetElement(column, 1);
    series.points.y[static_cast<std::size_t>(index)] = y;
    // The change covers consecutive positions from change.position. It is empty when the point is
    // not on show, and then nothing is replaced.
    const SampledChange change = SampledPointChange(series.points, series.sampling, index);
    for (std::size_t i = 0; i < change.points.size(); ++i)
        series.line->replace(change.position + static_cast<int>(i), change.points[i]);
    // The scale grows to show the point; it never shrinks while editing.
    if (leftAutomatic_ && (y > leftAxis_->max() || y < leftAxis_->min()))
        leftAxis_->setRange(std::min(leftAxis_->min(), y), std::max(leftAxis_->max(), y));
}

void TfrmGraphView::Compute(GraphSeries& series) {
    if (!series.function) return;
    std::vector<const SeriesPoints*> sources;
    for (QLineSeries* line : series.sources)
        if (const GraphSeries* source = FindSeries(line)) sources.push_back(&source->points);
    series.points = ComputeFunction(*series.function, sources, series.period);
    ShowPoints(series, true);
}

void TfrmGraphView::RecalculateFunctions() {
    for (GraphSeries& series : series_) Compute(series);
}

int TfrmGraphView::MaxShownPoints() const {
    // At least 600 points, or one per pixel of plot width: a 1200-pixel plot shows about 1200
    // points.
    return std::max(600, static_cast<int>(chart_->plotArea().width()));
}

void TfrmGraphView::ShowPoints(GraphSeries& series, bool dataChanged) {
    const std::vector<double>& xs = series.points.x;
    // Needs x to be ascending. For x = 0…9 and an axis from 2.5 to 6, first is 3 and last is 6.
    const auto first = std::lower_bound(xs.begin(), xs.end(), bottomAxis_->min()) - xs.begin();
    const auto last = std::upper_bound(xs.begin(), xs.end(), bottomAxis_->max()) - xs.begin() - 1;
    const Sampling sampling =
        ChooseSampling(series.points.Count(), static_cast<int>(first), static_cast<int>(last), MaxShownPoints());
    // Zooming within a series shown whole changes nothing on show.
    if (!dataChanged && sampling == series.sampling) return;
    series.sampling = sampling;
    const std::vector<QPointF> shown = SampledPoints(series.points, sampling);
    series.line->replace(QList<QPointF>(shown.begin(), shown.end()));
}

std::optional<std::pair<double, double>> TfrmGraphView::DataXRange() const {
    std::optional<std::pair<double, double>> range;
    for (const GraphSeries& series : series_) {
        if (series.points.Count() == 0) continue;
        // Uses the first and last x because x is ascending.
        const double low = series.points.x.front();
        const double high = series.points.x.back();
        range = range ? std::pair{std::min(range->first, low), std::max(range->second, high)} : std::pair{low, high};
    }
    return range;
}

std::optional<std::pair<double, double>> TfrmGraphView::DataYRange() const {
    std::optional<std::pair<double, double>> range;
    for (const GraphSeries& series : series_) {
        if (series.points.Count() == 0) continue;
        const auto [low, high] = std::minmax_element(series.points.y.begin(), series.points.y.end());
        range = range ? std::pair{std::min(range->first, *low), std::max(range->second, *high)} : std::pair{*low, *high};
    }
    return range;
}

void TfrmGraphView::RescaleAxes() {
    // Setting the axis range emits rangeChanged. The flag makes that signal return at once, and
    // the one update is run explicitly at the end.
    updatingAxes_ = true;
    auto [xLow, xHigh] = DataXRange().value_or(std::pair{0.0, 1.0});
    // With a single x the range is widened by 1 each way, so x = 5 becomes 4 to 6. With no points,
    // the range is 0 to 1.
    if (xHigh <= xLow) {
        xLow -= 1;
        xHigh += 1;
    }
    bottomAxis_->setRange(xLow, xHigh);
    ScaleLeftAxis();
    updatingAxes_ = false;
    VisibleRangeChanged();
}

void TfrmGraphView::ScaleLeftAxis() {
    if (!leftAutomatic_) {
        // With a manual scale, the stored range is kept whatever the data.
        leftAxis_->setRange(leftMin_, leftMax_);
        return;
    }
    auto [yLow, yHigh] = DataYRange().value_or(std::pair{0.0, 1.0});
    // The margin is 5% of the span. For flat data it is a tenth of |y| but at least 1, so all 50
    // gives 45 to 55 and all 0 gives -1 to 1.
    const double margin = yHigh > yLow ? (yHigh - yLow) * 0.05 : std::max(1.0, std::abs(yHigh) * 0.1);
    leftAxis_->setRange(yLow - margin, yHigh + margin);
}

void TfrmGraphView::VisibleRangeChanged() {
    // Guards against re-entry from axis signals raised while the series and labels are being
    // updated here or in RescaleAxes.
    if (updatingAxes_) return;
    updatingAxes_ = true;
    for (GraphSeries& series : series_) ShowPoints(series, false);
    RebuildBottomLabels();
    updatingAxes_ = false;
}

void TfrmGraphView::RebuildBottomLabels() {
    // Removes all the old categories. The start value is then set to the axis minimum so that the
    // first category begins at the left edge.
    for (const QString& label : bottomAxis_->categoriesLabels()) bottomAxis_->remove(label);
    const double low = bottomAxis_->min();
    const double high = bottomAxis_->max();
    bottomAxis_->setStartValue(low);
    const int width = std::max(200, static_cast<int>(chart_->plotArea().width()));
    std::vector<AxisTick> ticks;
    // The dates of the finest step among the plotted values, counted from
    // the earliest start of that step.
    const TOMETemporal* dating = nullptr;
    if (timeAxis_)
        for (const GraphSeries& series : series_) {
            const TOMETemporal* temporal = series.value != nullptr ? series.value->Temporal() : nullptr;
            if (temporal == nullptr) continue;
            // A step shorter by more than 1e-4 wins. For the same step, the earlier start wins, so
            // the dates cover the earliest plotted value.
            if (dating == nullptr || temporal->StepLength() < dating->StepLength() - 1e-4 ||
                (SameStep(temporal->StepLength(), dating->StepLength()) && temporal->StartDate() < dating->StartDate()))
                dating = temporal;
        }
    if (dating != nullptr) {
        // Upright labels need about 24 pixels each, level ones about 90.
        const int maxLabels = std::max(12, width / (bottomAxis_->labelsAngle() != 0 ? 24 : 90));
        ticks = TimeAxisTicks(dating->StartDate(), dating->StepLength(), low, high, maxLabels);
    } else {
        // Element numbers get about one label per 70 pixels, at least 2. A 700-pixel plot over a
        // span of 95 gives a step of 10, with labels at multiples of 10. The 1e-9 tolerance keeps
        // a label that falls exactly on the maximum.
        const double step = ElementStep(high - low, std::max(2, width / 70));
        for (double x = std::ceil(low / step) * step; x <= high + 1e-9; x += step)
            ticks.push_back({x, QString::number(static_cast<long long>(std::llround(x)))});
    }
    for (const AxisTick& tick : ticks)
        if (tick.x > low - 1e-9) bottomAxis_->append(tick.label, tick.x);
}

QStringList TfrmGraphView::BottomAxisLabels() const { return bottomAxis_->categoriesLabels(); }

void TfrmGraphView::RemoveSeries(int index) {
    QLineSeries* line = series_[static_cast<std::size_t>(index)].line;
    // First removes the line from every function series' sources and lets go of a held point on
    // it. QChart::removeSeries hands the line back to the caller, so it is deleted here. The
    // caller rechecks the time axis and rebuilds the list.
    for (GraphSeries& series : series_) std::erase(series.sources, line);
    series_.erase(series_.begin() + index);
    if (heldLine_ == line) ReleasePoint();
    chart_->removeSeries(line);
    delete line;
}

void TfrmGraphView::UpdateSeriesList() {
    const int current = seriesList_->currentRow();
    seriesList_->clear();
    for (const GraphSeries& series : series_) seriesList_->addItem(series.line->name());
    // Keeps the current row when it still exists after the list is rebuilt.
    if (current >= 0 && current < seriesList_->count()) seriesList_->setCurrentRow(current);
    UpdateActions();
    // The depth of the ribbons follows the number of series.
    if (threeD_) ApplyFrame();
}

// --- Change notices --------------------------------------------------------------

void TfrmGraphView::ProjectChanged(int kind, const ChangeNotice* note) {
    if (kind == kind::Value && note != nullptr && note->item != nullptr) {
        bool affected = false;
        if (note->operation == change::Removed) {
            // Goes backwards so that erasing keeps the remaining indexes valid. Every series of
            // the removed value goes.
            for (int i = SeriesCount() - 1; i >= 0; --i)
                if (series_[static_cast<std::size_t>(i)].value == note->item) {
                    RemoveSeries(i);
                    affected = true;
                }
            if (affected) {
                CheckTimeAxis();
                UpdateSeriesList();
            }
        } else if (note->operation == change::Changed) {
            for (GraphSeries& series : series_) {
                if (series.value != note->item) continue;
                // A notice for column 0 or row 0 rebuilds the whole series. A row 1 notice with a
                // column updates just that point. Other rows are ignored because only the first
                // row is plotted.
                if (note->column == 0 || note->row == 0) {
                    RefreshSeries(series);
                    affected = true;
                } else if (note->row == 1) {
                    UpdatePoint(series, note->column);
                    affected = true;
                }
            }
            // Only whole rebuilds recheck the time axis and rescale; single point edits keep the
            // current zoom.
            if (affected && (note->column == 0 || note->row == 0)) {
                CheckTimeAxis();
                RescaleAxes();
            }
        }
        // Function series follow any change to their sources.
        if (affected) RecalculateFunctions();
        return;
    }
    // New dates for a plotted value move its points along the time axis.
    if (kind == kind::Temporal && note != nullptr && note->operation == change::Changed) {
        const auto* temporal = dynamic_cast<const TOMETemporal*>(note->item);
        const int index = temporal != nullptr ? IndexOfValue(temporal->Value()) : -1;
        if (index >= 0) {
            RefreshSeries(series_[static_cast<std::size_t>(index)]);
            RecalculateFunctions();
            RescaleAxes();
        }
        return;
    }
    const bool running = !frame_.Manager().GetRunClock().IsStopped();
    // A refresh while the run clock is going is ignored. The end of a run always rebuilds every
    // series.
    if (kind == kind::RunEnded || (kind == kind::Refresh && !running)) {
        for (GraphSeries& series : series_) RefreshSeries(series);
        CheckTimeAxis();
        RecalculateFunctions();
        RescaleAxes();
    }
}

bool TfrmGraphView::Initialise() {
    // A view that gets no series closes itself and reports failure.
    if (series_.empty()) {
        close();
        return false;
    }
    CheckTimeAxis();
    SetTimeLabels();
    return true;
}

// --- Editing values by dragging points ------------------------------------------

void TfrmGraphView::SetEditValues(bool on) {
    if (on == editValues_) return;
    editValues_ = on;
    if (on) {
        // Remembers whether zooming was on and turns it off, so a drag moves a point instead of
        // drawing a rubber band. Leaving edit mode restores it and drops any held point.
        savedZoomAllowed_ = chartView_->rubberBand() != QChartView::NoRubberBand;
        chartView_->setRubberBand(QChartView::NoRubberBand);
        chartView_->setCursor(Qt::SizeVerCursor);
    } else {
        ReleasePoint();
        chartView_->setRubberBand(savedZoomAllowed_ ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
        chartView_->unsetCursor();
    }
    ActnEditValues->setChecked(on);
}

bool TfrmGraphView::GrabPoint(QPointF position) {
    // Maps the widget position through the scene into chart coordinates, the same space
    // mapToPosition returns.
    const QPointF scenePoint = chartView_->mapToScene(position.toPoint());
    const QPointF chartPoint = chart_->mapFromScene(scenePoint);
    for (GraphSeries& series : series_) {
        // Only a series that shows a live value can change it.
        if (series.value == nullptr || series.points.Count() == 0) continue;
        const double x = chart_->mapToValue(chartPoint, series.line).x();
        const std::vector<double>& xs = series.points.x;
        auto nearest = std::lower_bound(xs.begin(), xs.end(), x);
        // Nearest x by bisection. For x = 0, 1, 2 and a press at 1.4, lower_bound finds 2, but 0.4
        // < 0.6, so point 1 is taken.
        if (nearest == xs.end() || (nearest != xs.begin() && x - *(nearest - 1) < *nearest - x)) --nearest;
        const auto index = static_cast<std::size_t>(nearest - xs.begin());
        const QPointF at = chart_->mapToPosition(QPointF(xs[index], series.points.y[index]), series.line);
        // The test is in pixels against the drawn point. The first series, in list order, with a
        // point within 6 pixels wins.
        if (QLineF(at, chartPoint).length() > kGrabDistance) continue;
        heldLine_ = series.line;
        heldIndex_ = static_cast<int>(index);
        // The pixel y is kept so that each move can turn the pixel change since the last move into
        // a value change.
        heldY_ = chartPoint.y();
        return true;
    }
    return false;
}

void TfrmGraphView::DragPointTo(QPointF position) {
    GraphSeries* series = FindSeries(heldLine_);
    if (series == nullptr || series->value == nullptr || heldIndex_ < 0) {
        ReleasePoint();
        return;
    }
    const QPointF chartPoint = chart_->mapFromScene(chartView_->mapToScene(position.toPoint()));
    const double now = chart_->mapToValue(QPointF(0, chartPoint.y()), series->line).y();
    const double before = chart_->mapToValue(QPointF(0, heldY_), series->line).y();
    // The pixel change becomes a value change on this series' axis and is added to the stored y.
    // heldY_ then moves on, so successive moves add up.
    const double y = series->points.y[static_cast<std::size_t>(heldIndex_)] + (now - before);
    heldY_ = chartPoint.y();
    // The value's notice moves the point.
    series->value->SetElement(heldIndex_ + 1, 1, y);
}

void TfrmGraphView::ReleasePoint() {
    heldLine_ = nullptr;
    // With heldIndex_ at -1, mouse moves and releases go back to QChartView.
    heldIndex_ = -1;
}

}  // namespace dorirav
