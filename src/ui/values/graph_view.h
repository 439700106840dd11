#pragma once
// The graph view: the first row of one or more values as lines on a chart,
// against element numbers or, for temporal values, against the dates of
// their steps. Values come from the view's opener, from drops and from the
// multi-graph dialog; derived function series follow their sources. The
// chart keeps in step with the project through change notices: a changed
// element moves its own point only. Long series are thinned for display
// (each screen column shows its lowest and highest point); the data and the
// function series always use every point.

#include <QChartView>
#include <QMargins>
#include <QPointer>
#include <optional>
#include <vector>

#include "ui/frame/mdi_child.h"
#include "ui/values/graph_data.h"
#include "ui/values/graph_functions.h"

class QAction;
class QCategoryAxis;
class QChart;
class QLineSeries;
class QListWidget;
class QMenu;
class QMimeData;
class QPainter;
class QToolBar;
class QValueAxis;

namespace dorirav {

class TfrmKARUMDIParent;
class TfrmGraphView;

// One line of the chart with the numbers behind it.
struct GraphSeries {
    QLineSeries* line = nullptr;
    // The value it shows; none for a function series or a series whose value
    // no longer exists (it keeps its points).
    TOMEValue* value = nullptr;
    SeriesPoints points;
    Sampling sampling;
    std::optional<GraphFunction> function;
    int period = 1;
    // The series a function series is computed from.
    std::vector<QLineSeries*> sources;
};

// The chart area: hands mouse, key and drop events to the view.
class TGraphChartView : public QChartView {
    Q_OBJECT

public:
    TGraphChartView(QChart* chart, TfrmGraphView& view);

protected:
    // Takes the view's keys before the main window's shortcuts see them.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The ribbons of the 3D form.
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TfrmGraphView& view_;
};

// What the configure dialog edits.
struct GraphSeriesStyle {
    QString title;
    QColor colour;
    int width = 2;
    Qt::PenStyle style = Qt::SolidLine;
    bool markers = false;
    int markerSize = 7;
    bool operator==(const GraphSeriesStyle&) const = default;
};
struct GraphSettings {
    QString title;
    // The line under the chart.
    QString foot;
    QString bottomTitle;
    QString leftTitle;
    // The left axis spans the data, or runs from leftMin to leftMax.
    bool leftAutomatic = true;
    double leftMin = 0;
    double leftMax = 1;
    bool bottomGrid = true;
    bool leftGrid = true;
    bool legendVisible = true;
    Qt::Alignment legendAlignment = Qt::AlignBottom;
    // The chart's background runs from backgroundColour at the top to
    // gradientColour at the bottom when `gradient` is set.
    QColor backgroundColour = Qt::white;
    bool gradient = false;
    QColor gradientColour = Qt::white;
    // The wall behind the lines: the plot area, and the box in 3D.
    QColor wallColour = Qt::white;
    // Space around the chart, in pixels: left, top, right, bottom.
    QMargins margins{10, 10, 10, 10};
    bool threeD = false;
    std::vector<GraphSeriesStyle> series;
    bool operator==(const GraphSettings&) const = default;
};

class TfrmGraphView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    // Points drawn per series at most before thinning: about one per pixel
    // of the plot's width (each bucket shows its lowest and highest point).
    int MaxShownPoints() const;

    explicit TfrmGraphView(TfrmKARUMDIParent& frame);
    ~TfrmGraphView() override;

    // --- Series ------------------------------------------------------------
    // False when `value` is none, already plotted or cannot be graphed.
    bool AddValueSeries(TOMEValue* value, const QString& title);
    // A series of `function` over every series when `source` is -1, else over
    // series `source` alone; false when there is nothing to compute from.
    bool AddFunctionSeries(GraphFunction function, int period, int source = -1);
    // Turns the time labels upright once, after the first build.
    void SetTimeLabels();
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    const GraphSeries& SeriesAt(int index) const { return series_.at(static_cast<std::size_t>(index)); }
    bool TimeAxis() const { return timeAxis_; }
    // Whether a drop of `data` would be taken, and taking it.
    bool AcceptsDrop(const QMimeData& data) const;
    bool DropValue(const QMimeData& data);

    // --- Commands ----------------------------------------------------------
    void SetEditValues(bool on);
    bool EditValues() const { return editValues_; }
    // Point dragging in edit values mode, in chart-view pixels.
    bool GrabPoint(QPointF position);
    void DragPointTo(QPointF position);
    void ReleasePoint();
    // Asks about each selected series of the list, last first; true when
    // one went.
    bool DeleteSelectedSeries();
    void ShowSelectedValueInNumericView();
    // Writes the chart to a PNG or SVG file by its extension; false, with a
    // message, when it cannot be written.
    bool SaveImage(const QString& fileName);
    // "Print Graph" into a PDF file, drawn as on a printer's page; false,
    // with a message, when it cannot be written.
    bool PrintToPdf(const QString& fileName);
    void ZoomBy(double factor);
    void PanBy(int pixels);
    void ResetZoom();
    GraphSettings Settings() const;
    void ApplySettings(const GraphSettings& settings);
    // The 2D/3D switch: in 3D each series is drawn as a ribbon.
    void SetThreeD(bool on);
    bool ThreeD() const { return threeD_; }
    // The texts on the bottom axis, left to right.
    QStringList BottomAxisLabels() const;
    QChart* Chart() const { return chart_; }
    QListWidget* SeriesList() const { return seriesList_; }
    QToolBar* Toolbar() const { return toolbar_; }
    // Draws the chart into `target` on `painter`.
    void Render(QPainter& painter, const QRectF& target);

    // --- View operations ---------------------------------------------------
    bool Initialise() override;
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    void CommitEdits() override {}
    bool EditCopy(bool queryOnly) override;
    bool FilePrint(bool queryOnly) override;
    bool FilePrintPreview(bool queryOnly) override;
    bool GetSelectedDataInstances(std::vector<TOMEDataInst*>& instances) override;
    void SaveToDesktop(DesktopWriter& writer) override;
    bool LoadFromDesktop(DesktopReader& reader) override;

    QAction* ActnConfigureChart;
    QAction* ActnEditValues;
    QAction* ActnAddFunctionSeries;
    QAction* ActnChartPrint;
    QAction* ActnChartCopy;
    QAction* ActnChartSave;
    QAction* ActnChart3D;
    QAction* ActnZoomIn;
    QAction* ActnZoomOut;
    QAction* ActnPanLeft;
    QAction* ActnPanRight;
    QAction* ActnResetZoom;
    QAction* ActnControlsToolbar;
    QAction* ActnDataSeriesList;
    QAction* ActnDeleteSelectedDataSeries;
    QAction* ActnShowValueInNumericView;

protected:
    // The series list's Del key.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TGraphChartView;

    void CreateActions();
    void CreateMenus();
    QLineSeries* NewLine(const QString& title);
    GraphSeries* FindSeries(const QLineSeries* line);
    int IndexOfValue(const TOMEValue* value) const;
    void CheckTimeAxis();
    void RefreshSeries(GraphSeries& series);
    void UpdatePoint(GraphSeries& series, int column);
    void RecalculateFunctions();
    void Compute(GraphSeries& series);
    // Puts the points on show; without `dataChanged` only when the thinning
    // changed.
    void ShowPoints(GraphSeries& series, bool dataChanged);
    void RemoveSeries(int index);
    void RescaleAxes();
    void VisibleRangeChanged();
    void RebuildBottomLabels();
    void UpdateSeriesList();
    void UpdateActions();
    void ShowControls(bool shown);
    void ShowSeriesList(bool shown);
    void ExecuteConfigure();
    // Puts the background, margins, foot and 3D form on the chart.
    void ApplyFrame();
    void PlaceFoot();
    // The left axis range: the data's with a little room, or the fixed one.
    void ScaleLeftAxis();
    void DrawRibbons(QPainter& painter);
    void ExecuteAddFunctionSeries();
    void ExecuteSave();
    void ExecutePrintPreview();
    bool PrintChart(class QPrinter& printer);
    // The x range of all points; none without points.
    std::optional<std::pair<double, double>> DataXRange() const;
    std::optional<std::pair<double, double>> DataYRange() const;

    TfrmKARUMDIParent& frame_;
    QChart* chart_;
    TGraphChartView* chartView_;
    QCategoryAxis* bottomAxis_;
    QValueAxis* leftAxis_;
    QToolBar* toolbar_;
    QListWidget* seriesList_;
    QMenu* chartPopup_;
    QMenu* listPopup_;
    std::vector<GraphSeries> series_;
    // The styling Settings() cannot read back from the chart.
    QString foot_;
    class QGraphicsSimpleTextItem* footItem_ = nullptr;
    bool leftAutomatic_ = true;
    double leftMin_ = 0;
    double leftMax_ = 1;
    QColor backgroundColour_ = Qt::white;
    bool gradient_ = false;
    QColor gradientColour_ = Qt::white;
    QColor wallColour_ = Qt::white;
    QMargins margins_{10, 10, 10, 10};
    bool threeD_ = false;
    bool timeAxis_ = false;
    bool editValues_ = false;
    bool savedZoomAllowed_ = true;
    // 1 after creation, 2 after reading the desktop, 0 once the labels are set.
    int timeLabelStep_ = 1;
    bool updatingAxes_ = false;
    // The point held in edit values mode.
    QPointer<QLineSeries> heldLine_;
    int heldIndex_ = -1;
    double heldY_ = 0;
};

}  // namespace dorirav
