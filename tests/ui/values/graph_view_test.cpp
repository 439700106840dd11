// The graph view: points and axis labels from values, which drops it takes,
// change notices moving single points, function series against values
// worked out by hand, and the series commands.
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QValueAxis>
#include <QtTest>

#include "frame_test_registry.h"
#include "graph_window.h"
#include "ui/frame/desktop_stream.h"
#include "ui/structure/value_drag.h"
#include "ui/values/graph_dialogs.h"
#include "ui/values/graph_ribbons.h"

namespace dorirav::testing {

namespace {

// Copies the y values that the series holds in its own points, apart from what the chart draws.
QList<double> Ys(const GraphSeries& series) { return {series.points.y.begin(), series.points.y.end()}; }

// Reads y back from the QLineSeries the chart draws, so a check can compare it with Ys.
QList<double> ShownYs(const GraphSeries& series) {
    QList<double> ys;
    for (const QPointF& point : series.line->points()) ys << point.y();
    return ys;
}

// Element-wise comparison within 1e-4, needed because results such as 1/3 and square roots do not
// come out exact. Lists of different length never match.
bool Near(const QList<double>& a, const QList<double>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-4) return false;
    return true;
}

}  // namespace

class GraphViewTest : public QObject {
    Q_OBJECT

private slots:
    // Hourly labels give hours, minutes and seconds, then day/month/year without padding, and they
    // pass midnight into 2/1/2001. Daily labels cross the year end, and monthly ones use short
    // month names. Over 365 daily steps only the first of each month is labelled, twelve labels in
    // all. Yearly labels show the year alone.
    void timeAxisLabelsFollowTheStep_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("hourly") << kHourlyStep << Day(2001, 1, 1, 22) << 3
                                << QStringList{"22:00:00 1/1/2001", "23:00:00 1/1/2001", "0:00:00 2/1/2001"};
        QTest::newRow("daily") << kDailyStep << Day(2000, 12, 30) << 4
                               << QStringList{"30/12/2000", "31/12/2000", "1/1/2001", "2/1/2001"};
        QTest::newRow("monthly") << kMonthlyStep << Day(2001, 1, 1) << 12
                                 << QStringList{"Jan 2001", "Feb 2001", "Mar 2001", "Apr 2001", "May 2001", "Jun 2001",
                                                "Jul 2001", "Aug 2001", "Sep 2001", "Oct 2001", "Nov 2001", "Dec 2001"};
        QTest::newRow("daily over a year") << kDailyStep << Day(2001, 1, 1) << 365
                                           << QStringList{"1/1/2001", "1/2/2001", "1/3/2001", "1/4/2001",
                                                          "1/5/2001", "1/6/2001", "1/7/2001", "1/8/2001",
                                                          "1/9/2001", "1/10/2001", "1/11/2001", "1/12/2001"};
        QTest::newRow("yearly") << kYearlyStep << Day(2000, 1, 1) << 3 << QStringList{"2000", "2001", "2002"};
    }
    void timeAxisLabelsFollowTheStep() {
        QFETCH(double, step);
        QFETCH(double, start);
        QFETCH(int, steps);
        QFETCH(QStringList, labels);
        GraphWindow w;
        // TimeSeries builds a temporal value of steps elements on a new gauge, and Graph opens a
        // view on it that must choose a time axis.
        TOMEValue& flow = w.TimeSeries(*w.AddGauge("G1"), step, start, steps);
        TfrmGraphView* view = w.Graph(flow);
        QVERIFY(view != nullptr);
        QVERIFY(view->TimeAxis());
        QCOMPARE(view->BottomAxisLabels(), labels);
        // The points stand at the step dates, first as plotted, then after a run.
        for (int pass = 0; pass < 2; ++pass) {
            const SeriesPoints& points = view->SeriesAt(0).points;
            QCOMPARE(points.Count(), steps);
            // Point k, counted from 1, stands at StepDate(k, step, start). On the second pass the
            // RunEnded notice must rebuild the same dates and labels.
            for (int k = 1; k <= steps; ++k) QCOMPARE(points.x[k - 1], StepDate(k, step, start));
            view->ProjectChanged(kind::RunEnded, nullptr);
            QCOMPARE(view->BottomAxisLabels(), labels);
        }
        // New dates move the points.
        flow.Temporal()->SetStartDate(NextStepDate(step, start));
        QCOMPARE(view->SeriesAt(0).points.x[0], NextStepDate(step, start));
    }

    // A value without dates is plotted against element numbers 1, 2, 3 on a plain axis.
    void plainValuesGoByElementNumber() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("G1"), {5, 6, 7}));
        QVERIFY(!view->TimeAxis());
        QCOMPARE(view->SeriesAt(0).points.x, (std::vector<double>{1, 2, 3}));
        QVERIFY(view->BottomAxisLabels().contains(QStringLiteral("2")));
    }

    // Grid has two rows and Level is a scalar, so Graph returns nullptr for both, while a
    // one-element series still opens.
    void onlyOneRowMatricesOpenAGraph() {
        GraphWindow w;
        TOMEDObject* gauge = w.AddGauge("G1");
        QVERIFY(w.Graph(GraphWindow::ValueOf(*gauge, GraphWindow::Grid)) == nullptr);
        QVERIFY(w.Graph(GraphWindow::ValueOf(*gauge, GraphWindow::Level)) == nullptr);
        QVERIFY(w.Graph(w.Series(*gauge, {1})) != nullptr);
    }

    // Plain and temporal values never share a chart, and an empty chart takes either. A two-row
    // grid, a scalar and the value already shown are refused.
    void dropsMatchTheChart_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain onto plain") << "plain" << "plain" << true;
        QTest::newRow("temporal onto temporal") << "temporal" << "temporal" << true;
        QTest::newRow("plain onto temporal") << "temporal" << "plain" << false;
        QTest::newRow("temporal onto plain") << "plain" << "temporal" << false;
        QTest::newRow("plain onto empty") << "none" << "plain" << true;
        QTest::newRow("temporal onto empty") << "none" << "temporal" << true;
        QTest::newRow("two rows") << "plain" << "grid" << false;
        QTest::newRow("scalar") << "plain" << "scalar" << false;
        QTest::newRow("already shown") << "plain" << "same" << false;
    }
    void dropsMatchTheChart() {
        QFETCH(QString, shown);
        QFETCH(QString, dropped);
        QFETCH(bool, accepted);
        GraphWindow w;
        TOMEDObject* first = w.AddGauge("G1");
        TOMEDObject* second = w.AddGauge("G2");
        // Maps each kind name to a value on the given gauge; any other name gives the plain series
        // 1, 2, 3.
        const auto make = [&w](TOMEDObject& gauge, const QString& what) -> TOMEValue& {
            if (what == "temporal") return w.TimeSeries(gauge, kDailyStep, Day(2001, 1, 1), 5);
            if (what == "grid") return GraphWindow::ValueOf(gauge, GraphWindow::Grid);
            if (what == "scalar") return GraphWindow::ValueOf(gauge, GraphWindow::Level);
            return w.Series(gauge, {1, 2, 3});
        };
        TfrmGraphView view(w.window);
        TOMEValue* first_value = nullptr;
        if (shown != "none") {
            first_value = &make(*first, shown);
            QVERIFY(view.AddValueSeries(first_value, QStringLiteral("first")));
        }
        // "same" drops the first value again. The data pair it only with a shown value, so
        // first_value is set when it is dereferenced.
        TOMEValue& candidate = dropped == "same" ? *first_value : make(*second, dropped);
        const std::unique_ptr<QMimeData> payload = MakeValueDrag(candidate);
        // AcceptsDrop and DropValue must agree. Only an accepted drop adds a series, and that
        // series is titled with the value's LocationText.
        QCOMPARE(view.AcceptsDrop(*payload), accepted);
        QCOMPARE(view.DropValue(*payload), accepted);
        QCOMPARE(view.SeriesCount(), (shown != "none" ? 1 : 0) + (accepted ? 1 : 0));
        if (accepted) QCOMPARE(view.SeriesAt(view.SeriesCount() - 1).line->name(),
                               QString::fromStdString(candidate.LocationText()));
    }

    // 36500 daily points exceed MaxShownPoints, so the drawn line is thinned into groups, while 10
    // points are drawn one by one.
    void anElementChangeMovesOnlyItsPoint_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("short") << 10;
        QTest::newRow("thinned") << 36500;
    }
    void anElementChangeMovesOnlyItsPoint() {
        QFETCH(int, length);
        GraphWindow w;
        TOMEValue& flow = w.TimeSeries(*w.AddGauge("G1"), kDailyStep, Day(1950, 1, 1), length);
        TfrmGraphView* view = w.Graph(flow);
        const GraphSeries& series = view->SeriesAt(0);
        // Thinning must happen exactly when the length is above MaxShownPoints.
        QVERIFY((length > view->MaxShownPoints()) == (series.sampling.group > 1));
        const QList<QPointF> before = series.line->points();
        QSignalSpy rebuilt(series.line, &QXYSeries::pointsReplaced);
        QSignalSpy moved(series.line, &QXYSeries::pointReplaced);

        // Element 3 of row 1 is index 2 in the stored points. The change must replace one drawn
        // point rather than rebuild the line (no pointsReplaced), in both the thinned and the
        // short case. The vertical axis must also stretch to reach 1000.
        flow.SetElement(3, 1, 1000);
        QCOMPARE(series.points.y[2], 1000.0);
        QCOMPARE(rebuilt.count(), 0);
        const QList<QPointF> after = series.line->points();
        QCOMPARE(after.size(), before.size());
        int changed = 0;
        for (qsizetype i = 0; i < after.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
        QCOMPARE(changed, 1);
        QVERIFY(std::any_of(after.begin(), after.end(), [](const QPointF& p) { return p.y() == 1000.0; }));
        QVERIFY(static_cast<QValueAxis*>(view->Chart()->axes(Qt::Vertical).first())->max() >= 1000.0);

        // Rows below the first are not on the chart.
        moved.clear();
        // Resizing to two rows keeps one series, and a change in row 2 then neither moves nor
        // rebuilds anything.
        flow.Resize(length, 2);
        QCOMPARE(view->SeriesCount(), 1);
        rebuilt.clear();
        moved.clear();
        flow.SetElement(3, 2, 5);
        QCOMPARE(moved.count() + rebuilt.count(), 0);
    }

    void functionSeriesMatchHandWorkedValues_data() {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("source");
        QTest::addColumn<QList<double>>("expected");
        // Series A is 1 2 4 3 5 and B is 3 4 2 6 5; functions over time act
        // on A with a period of 3.
        const auto row = [](GraphFunction f, int source, QList<double> expected) {
            QTest::newRow(FunctionInfo(f).caption) << static_cast<int>(f) << source << expected;
        };
        // The point-by-point functions at the fourth point: 3 + 6 = 9, 3 − 6 = −3, 3 × 6 = 18, 3 /
        // 6 = 0.5, a high of 6, a low of 3, a mean of 4.5 and 9 + 36 = 45.
        row(GraphFunction::Add, -1, {4, 6, 6, 9, 10});
        row(GraphFunction::Subtract, -1, {-2, -2, 2, -3, 0});
        row(GraphFunction::Multiply, -1, {3, 8, 8, 18, 25});
        row(GraphFunction::Divide, -1, {1.0 / 3, 0.5, 2, 0.5, 1});
        row(GraphFunction::High, -1, {3, 4, 4, 6, 5});
        row(GraphFunction::Low, -1, {1, 2, 2, 3, 5});
        row(GraphFunction::Average, -1, {2, 3, 3, 4.5, 5});
        // With a period of 3 the moving average starts at the third point: (1 + 2 + 4) / 3 = 7/3,
        // then (2 + 4 + 3) / 3 = 3 and (4 + 3 + 5) / 3 = 4.
        row(GraphFunction::MovingAverage, 0, {7.0 / 3, 3, 4});
        // Each exponential value moves halfway to the next point: 1 + (2 − 1) / 2 = 1.5, then 1.5
        // + (4 − 1.5) / 2 = 2.75.
        row(GraphFunction::ExpAverage, 0, {1, 1.5, 2.75, 2.875, 3.9375});
        // Gains over gains plus losses, across three changes: +1 +2 −1 gives 3/4 = 75, and +2 −1
        // +2 gives 4/5 = 80. Momentum is the point minus the one three before it: 3 − 1 = 2 and 5
        // − 2 = 3.
        row(GraphFunction::RelativeStrength, 0, {75, 80});
        row(GraphFunction::Momentum, 0, {2, 3});
        // Population deviation over three points: 1, 2, 4 have mean 7/3 and squared deviations
        // 16/9 + 1/9 + 25/9 = 42/9, which divided by 3 gives 14/9.
        row(GraphFunction::StdDeviation, 0, {std::sqrt(14.0 / 9), std::sqrt(2.0 / 3), std::sqrt(2.0 / 3)});
        // The cubic through least squares: 6/7 + 55/21 t - 15/14 t^2 + 1/6 t^3.
        row(GraphFunction::CurveFitting, 0, {6.0 / 7, 18.0 / 7, 22.0 / 7, 25.0 / 7, 34.0 / 7});
        // The least-squares line over t = 0 to 4 has slope 9/10, from Sxy = 9 and Sxx = 10, and
        // intercept 3 − 2 × 0.9 = 1.2.
        row(GraphFunction::Trend, 0, {1.2, 2.1, 3.0, 3.9, 4.8});
        // Cumulative sums A as 1, 3, 7, 10, 15. Count gives 2 at each point, one for each of A and
        // B.
        row(GraphFunction::Cumulative, 0, {1, 3, 7, 10, 15});
        row(GraphFunction::Count, -1, {2, 2, 2, 2, 2});
        row(GraphFunction::SumOfSquares, -1, {10, 20, 20, 45, 50});
    }
    void functionSeriesMatchHandWorkedValues() {
        QFETCH(int, function);
        QFETCH(int, source);
        QFETCH(QList<double>, expected);
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 2, 4, 3, 5}), QStringLiteral("A"));
        QVERIFY(view->AddValueSeries(&w.Series(*w.AddGauge("B"), {3, 4, 2, 6, 5}), QStringLiteral("B")));
        // Every row uses a period of 3, and the function lands at index 2, after A and B.
        QVERIFY(view->AddFunctionSeries(static_cast<GraphFunction>(function), 3, source));
        const GraphSeries& result = view->SeriesAt(2);
        // On failure the message lists the values actually got, joined by spaces.
        QVERIFY2(Near(Ys(result), expected), qPrintable(QStringLiteral("got %1").arg(
                                                 [&] { QStringList s; for (double y : Ys(result)) s << QString::number(y); return s.join(' '); }())));
        QCOMPARE(result.line->name(), QString::fromUtf8(FunctionInfo(static_cast<GraphFunction>(function)).seriesTitle));
        // The x of a function's point is that of the source point it ends at.
        QCOMPARE(result.points.x.back(), 5.0);
    }

    // Sum of squares over A {1, 2} and B {3, 4} gives 1 + 9 = 10 and 4 + 16 = 20. Setting A's
    // second element to 0 must recompute 0 + 16 = 16, both in the stored points and on the drawn
    // line.
    void sumOfSquaresFollowsItsSources() {
        GraphWindow w;
        TOMEValue& a = w.Series(*w.AddGauge("A"), {1, 2});
        TfrmGraphView* view = w.Graph(a);
        QVERIFY(view->AddValueSeries(&w.Series(*w.AddGauge("B"), {3, 4}), QStringLiteral("B")));
        QVERIFY(view->AddFunctionSeries(GraphFunction::SumOfSquares, 1));
        QCOMPARE(Ys(view->SeriesAt(2)), (QList<double>{10, 20}));
        a.SetElement(2, 1, 0);
        QCOMPARE(Ys(view->SeriesAt(2)), (QList<double>{10, 16}));
        QCOMPARE(ShownYs(view->SeriesAt(2)), (QList<double>{10, 16}));
    }

    // Deleting the gauge removes its value series. The cumulative series stays as the only one:
    // still a function, but with no points and no sources.
    void deletingAValueRemovesItsSeries() {
        GraphWindow w;
        TOMEDObject* gauge = w.AddGauge("G1");
        TfrmGraphView* view = w.Graph(w.Series(*gauge, {1, 2}));
        QVERIFY(view->AddFunctionSeries(GraphFunction::Cumulative, 1));
        w.Manager().DeleteDObject(gauge);
        QCOMPARE(view->SeriesCount(), 1);
        QVERIFY(view->SeriesAt(0).function.has_value());
        QVERIFY(view->SeriesAt(0).points.Count() == 0);
        QVERIFY(view->SeriesAt(0).sources.empty());
    }

    // Removing B from A, B and A + B asks a question that quotes the series title. A No keeps B
    // and makes the call return false.
    void deleteSelectedSeriesAsksFirst() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 2}), QStringLiteral("A"));
        QVERIFY(view->AddValueSeries(&w.Series(*w.AddGauge("B"), {3, 4}), QStringLiteral("B")));
        QVERIFY(view->AddFunctionSeries(GraphFunction::Add, 1));
        view->SeriesList()->setCurrentRow(1);
        w.host.QueueAnswer(MessageAnswer::No);
        QVERIFY(!view->DeleteSelectedSeries());
        QCOMPARE(w.host.messages.back(), std::string("Are you sure you want to remove the \"B\" data series?"));
        // The list's Del key asks the same question.
        w.host.QueueAnswer(MessageAnswer::Yes);
        // After the Del key and a Yes, two series remain, and Add over A alone gives A's own 1, 2.
        // An empty unexpected list shows that no question came without a queued answer.
        QTest::keyClick(view->SeriesList(), Qt::Key_Delete);
        QCOMPARE(view->SeriesCount(), 2);
        // The function now adds A alone.
        QCOMPARE(Ys(view->SeriesAt(1)), (QList<double>{1, 2}));
        QVERIFY(w.host.unexpected.empty());
    }

    // The numeric entry point is replaced by a lambda that records the title it is given and opens
    // nothing. The action is off for the function series in row 1 and on for the value series in
    // row 0, whose title it passes on.
    void selectedSeriesOpensANumericViewWithItsTitle() {
        GraphWindow w;
        QString opened;
        w.window.EntryPoints().numeric = [&opened](TOMEValue&, const QString& title) {
            opened = title;
            return nullptr;
        };
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 2}), QStringLiteral("Flow in A"));
        QVERIFY(view->AddFunctionSeries(GraphFunction::Cumulative, 1));
        view->SeriesList()->setCurrentRow(1);
        QVERIFY(!view->ActnShowValueInNumericView->isEnabled());
        view->SeriesList()->setCurrentRow(0);
        QVERIFY(view->ActnShowValueInNumericView->isEnabled());
        view->ActnShowValueInNumericView->trigger();
        QCOMPARE(opened, QStringLiteral("Flow in A"));
    }

    void draggingAPointWritesTheValue() {
        GraphWindow w;
        TOMEValue& flow = w.Series(*w.AddGauge("A"), {1, 2, 3});
        TfrmGraphView* view = w.Graph(flow);
        QVERIFY(view->AddFunctionSeries(GraphFunction::Add, 1));
        view->resize(600, 400);
        QApplication::processEvents();
        view->SetEditValues(true);
        QLineSeries* line = view->SeriesAt(0).line;
        // Maps a data point through the chart into scene coordinates. mapFromScene then gives the
        // position in the chart view's own coordinates, which GrabPoint and DragPointTo take.
        const auto pixel = [&](QPointF value) {
            return view->Chart()->mapToScene(view->Chart()->mapToPosition(value, line));
        };
        const auto chartView = view->Chart()->scene()->views().first();
        const QPointF at = chartView->mapFromScene(pixel(QPointF(2, 2)));
        // (2, 2) is element 2 of A. Dragging it to y 2.5 writes back about 2.5, within 0.05
        // because of pixel rounding, and element 1 is untouched.
        QVERIFY(view->GrabPoint(at));
        const QPointF up = chartView->mapFromScene(pixel(QPointF(2, 2.5)));
        view->DragPointTo(up);
        view->ReleasePoint();
        QVERIFY(std::abs(flow.GetElement(2, 1) - 2.5) < 0.05);
        QCOMPARE(flow.GetElement(1, 1), 1.0);
        // The function series follows, and is never grabbed itself.
        QVERIFY(std::abs(view->SeriesAt(1).points.y[1] - flow.GetElement(2, 1)) < 1e-9);
        // With editing off, the same position grabs nothing.
        view->SetEditValues(false);
        QVERIFY(!view->GrabPoint(at));
    }

    void zoomAndPanKeys() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        view->resize(600, 400);
        QApplication::processEvents();
        auto* axis = static_cast<QValueAxis*>(view->Chart()->axes(Qt::Horizontal).first());
        const auto chartView = view->Chart()->scene()->views().first();
        const double span = axis->max() - axis->min();
        QTest::keyClick(chartView, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(axis->max() - axis->min() < span);
        const double left = axis->min();
        QTest::keyClick(chartView, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(axis->min() < left);
        QTest::keyClick(chartView, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(chartView, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(axis->min() > left);
        QTest::keyClick(chartView, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(chartView, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(axis->max() - axis->min() > span);
        view->ActnResetZoom->trigger();
        QCOMPARE(axis->min(), 1.0);
        QCOMPARE(axis->max(), 10.0);
    }

    // The file kind follows the extension: the PNG must load as an image and the SVG must contain
    // an svg tag. A .bmp is refused with a message naming the two kinds, and a path into a folder
    // that does not exist also fails.
    void savesPngAndSvgAndRefusesOtherKinds() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 3, 2}));
        view->resize(500, 350);
        QApplication::processEvents();
        const QDir folder(w.folder.path());
        QVERIFY(view->SaveImage(folder.filePath("graph.png")));
        QImage picture(folder.filePath("graph.png"));
        QVERIFY(!picture.isNull());
        QVERIFY(view->SaveImage(folder.filePath("graph.svg")));
        QFile svg(folder.filePath("graph.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
        QVERIFY(!view->SaveImage(folder.filePath("graph.bmp")));
        QVERIFY(w.host.messages.back().find("only .png and .svg") != std::string::npos);
        QVERIFY(!view->SaveImage(folder.filePath("missing/graph.png")));
    }

    // The output must start with the PDF header and hold a page object. A path into a missing
    // folder fails with a "was not printed" message.
    void printsTheGraphIntoAPdfFile() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 3, 2}));
        view->resize(500, 350);
        QApplication::processEvents();
        const QDir folder(w.folder.path());
        QVERIFY(view->PrintToPdf(folder.filePath("graph.pdf")));
        QFile pdf(folder.filePath("graph.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.contains("/Type /Page"));
        QVERIFY(!view->PrintToPdf(folder.filePath("missing/graph.pdf")));
        QVERIFY(w.host.messages.back().find("was not printed") != std::string::npos);
    }

    void configureChangesTitlesAndStyles() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 3, 2}));
        // The dialog starts from the view's settings, and ApplySettings later hands its result to
        // the view.
        TGraphConfigureDlg dialog(view->Settings());
        dialog.TitleBox()->setText(QStringLiteral("Outlet"));
        dialog.FootBox()->setText(QStringLiteral("Daily means"));
        dialog.LeftTitleBox()->setText(QStringLiteral("m3/s"));
        dialog.SeriesTable()->item(0, 0)->setText(QStringLiteral("Flow at the outlet"));
        dialog.SetSeriesColour(0, QColor(10, 20, 30));
        dialog.LeftAutomaticBox()->setChecked(false);
        dialog.LeftMinBox()->setValue(5);
        // A fixed left range from 5 to 5 leaves no room between its ends and disables OK; lowering
        // the minimum to −10 enables it again.
        dialog.LeftMaxBox()->setValue(5);
        // A fixed range needs room between its ends.
        QVERIFY(!dialog.OkButton()->isEnabled());
        dialog.LeftMinBox()->setValue(-10);
        QVERIFY(dialog.OkButton()->isEnabled());
        dialog.LeftGridBox()->setChecked(false);
        dialog.LegendPlaceBox()->setCurrentIndex(dialog.LegendPlaceBox()->findText(QStringLiteral("Right")));
        dialog.SetChartColour(TGraphConfigureDlg::ChartColour::Wall, QColor(240, 240, 200));
        dialog.MarginBox(3)->setValue(30);
        dialog.accept();
        // After ApplySettings the view's settings equal the dialog's. The chart then shows the
        // title, pen colour, series name, fixed axis range, hidden left grid, right-hand legend
        // and the wall colour as the plot area background.
        view->ApplySettings(dialog.Settings());
        const GraphSettings settings = view->Settings();
        QCOMPARE(settings, dialog.Settings());
        QCOMPARE(view->Chart()->title(), QStringLiteral("Outlet"));
        QCOMPARE(view->SeriesAt(0).line->pen().color(), QColor(10, 20, 30));
        QCOMPARE(view->SeriesList()->item(0)->text(), QStringLiteral("Flow at the outlet"));
        auto* left = qobject_cast<QValueAxis*>(view->Chart()->axes(Qt::Vertical).first());
        QCOMPARE(left->min(), -10.0);
        QCOMPARE(left->max(), 5.0);
        QVERIFY(!left->isGridLineVisible());
        QCOMPARE(view->Chart()->legend()->alignment(), Qt::AlignRight);
        QCOMPARE(view->Chart()->plotAreaBackgroundBrush().color(), QColor(240, 240, 200));
        // A fixed range stays when the data change.
        w.Series(*w.AddGauge("B"), {100});
        // Resetting the zoom keeps the fixed maximum of 5, even after a value of 100 is added
        // elsewhere in the project.
        view->ResetZoom();
        QCOMPARE(left->max(), 5.0);
    }

    // Switching to 3D sets each line's opacity to 0 and draws ribbons instead. The saved image
    // must differ from the flat one and hold over 500 pixels in the exact series colour.
    void threeDDrawsRibbonsAndSwitchesBack() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 3, 2, 5}));
        view->resize(500, 350);
        QApplication::processEvents();
        const QDir folder(w.folder.path());
        QVERIFY(view->SaveImage(folder.filePath("flat.png")));
        view->ActnChart3D->trigger();
        QVERIFY(view->ThreeD() && view->ActnChart3D->isChecked() && view->Settings().threeD);
        QCOMPARE(view->SeriesAt(0).line->opacity(), 0.0);
        QApplication::processEvents();
        QVERIFY(view->SaveImage(folder.filePath("deep.png")));
        // The ribbon's faces are filled in the series colour.
        const QImage deep(folder.filePath("deep.png"));
        const QColor colour = view->SeriesAt(0).line->pen().color();
        int filled = 0;
        for (int x = 0; x < deep.width(); ++x)
            for (int y = 0; y < deep.height(); ++y) filled += QColor(deep.pixel(x, y)) == colour;
        QVERIFY2(filled > 500, qPrintable(QString::number(filled)));
        QVERIFY(QImage(folder.filePath("flat.png")) != deep);
        // A series added in 3D is drawn as a ribbon too.
        QVERIFY(view->AddFunctionSeries(GraphFunction::Cumulative, 1));
        QCOMPARE(view->SeriesAt(1).line->opacity(), 0.0);
        // Switching back restores full opacity on both lines, including the one added in 3D.
        view->ActnChart3D->trigger();
        QVERIFY(!view->ThreeD());
        QCOMPARE(view->SeriesAt(1).line->opacity(), 1.0);
        QCOMPARE(view->SeriesAt(0).line->opacity(), 1.0);
    }

    // Screen y grows downward, so (10, 95) rises 5 over 10, less steep than the depth's 5 over 5,
    // and is no underside. (10, 50) rises 50 over 10 and (0, 50) goes straight up, so both show
    // the underside; level and falling segments do not.
    void ribbonFacesTurnOverOnSteepRises_data() {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("underside");
        // From (0, 100), with the depth running up and right at 45 degrees.
        QTest::newRow("level") << QPointF(10, 100) << false;
        QTest::newRow("falling") << QPointF(10, 120) << false;
        QTest::newRow("gentle rise") << QPointF(10, 95) << false;
        QTest::newRow("steep rise") << QPointF(10, 50) << true;
        QTest::newRow("straight up") << QPointF(0, 50) << true;
    }
    void ribbonFacesTurnOverOnSteepRises() {
        QFETCH(QPointF, to);
        // The quad runs from the start shifted by the offset (2, 0) to the end shifted the same
        // way, then on by the depth (5, −5). So (0, 100) gives the corners (2, 100) and (7, 95).
        const std::vector<RibbonFace> faces =
            RibbonFaces(QPolygonF({QPointF(0, 100), to}), QPointF(2, 0), QPointF(5, -5));
        QCOMPARE(faces.size(), std::size_t(1));
        QTEST(faces[0].underside, "underside");
        QCOMPARE(faces[0].quad, QPolygonF({QPointF(2, 100), to + QPointF(2, 0), to + QPointF(7, -5), QPointF(7, 95)}));
        // A single point makes no segment and so no face.
        QVERIFY(RibbonFaces(QPolygonF({QPointF(1, 1)}), {}, {}).empty());
        // Many series share a fifth of the plot; few get at most 18 pixels each.
        QCOMPARE(RibbonDepthStep(QRectF(0, 0, 400, 300), 10).x(), 6.0);
        // On the 300 side a fifth is 60. Ten series share it at 6 each, and one series would get
        // 60 but is held to 18.
        QCOMPARE(RibbonDepthStep(QRectF(0, 0, 400, 300), 1).x(), 18.0);
    }

    void desktopRecordRestoresTheChart() {
        GraphWindow w;
        TOMEValue& a = w.Series(*w.AddGauge("A"), {1, 2, 3});
        TfrmGraphView* view = w.Graph(a, QStringLiteral("A"));
        QVERIFY(view->AddFunctionSeries(GraphFunction::Cumulative, 1));
        // Every field away from its default.
        GraphSettings settings = view->Settings();
        settings.title = QStringLiteral("Saved");
        settings.foot = QStringLiteral("Foot");
        settings.bottomTitle = QStringLiteral("Day");
        settings.leftTitle = QStringLiteral("Flow");
        settings.leftAutomatic = false;
        settings.leftMin = -2.5;
        settings.leftMax = 12.125;
        settings.bottomGrid = false;
        settings.leftGrid = false;
        settings.legendVisible = false;
        settings.legendAlignment = Qt::AlignLeft;
        settings.backgroundColour = QColor(250, 240, 230);
        settings.gradient = true;
        settings.gradientColour = QColor(200, 210, 220);
        settings.wallColour = QColor(255, 255, 224);
        settings.margins = QMargins(1, 2, 3, 4);
        settings.threeD = true;
        settings.series[1].style = Qt::DashLine;
        settings.series[1].width = 4;
        settings.series[1].colour = QColor(1, 2, 3);
        settings.series[0].markers = true;
        settings.series[0].markerSize = 12;
        view->ApplySettings(settings);
        QCOMPARE(view->Settings(), settings);
        // Each action flips its panel, so the saved view has the toolbar hidden and the series
        // list shown.
        view->ActnControlsToolbar->trigger();
        view->ActnDataSeriesList->trigger();
        DesktopWriter writer;
        view->SaveToDesktop(writer);

        // The saved record opens with a 32-bit integer that is read off here, before
        // LoadFromDesktop takes the rest. The view is only loaded; Initialise is called
        // separately.
        const auto restore = [&w](const std::string& bytes) {
            DesktopReader reader(bytes);
            reader.ReadInt32();
            auto* restored = new TfrmGraphView(w.window);
            restored->LoadFromDesktop(reader);
            return restored;
        };
        TfrmGraphView* restored = restore(writer.Bytes());
        // After Initialise, the value series must point at a again, and the cumulative series must
        // recompute 1, 3, 6 from it.
        QVERIFY(restored->Initialise());
        QCOMPARE(restored->Settings(), view->Settings());
        QCOMPARE(restored->SeriesAt(0).value, &a);
        QCOMPARE(Ys(restored->SeriesAt(1)), (QList<double>{1, 3, 6}));
        // The hidden toolbar and the shown list come back, and the check marks of their actions
        // match.
        QVERIFY(restored->Toolbar()->isHidden() && !restored->ActnControlsToolbar->isChecked());
        QVERIFY(!restored->SeriesList()->isHidden() && restored->ActnDataSeriesList->isChecked());
        delete restored;

        // A value gone since: its series keeps its points but no value.
        w.Manager().DeleteDObject(a.DataInstParent()->Object);
        // The open view drops the value series and keeps the cumulative one. Restoring the earlier
        // bytes still gives two series, the first now without a value.
        QCOMPARE(view->SeriesCount(), 1);
        restored = restore(writer.Bytes());
        QCOMPARE(restored->SeriesCount(), 2);
        QVERIFY(restored->SeriesAt(0).value == nullptr);
        delete restored;

        // A record without series closes its view.
        TfrmGraphView empty(w.window);
        DesktopWriter emptyWriter;
        empty.SaveToDesktop(emptyWriter);
        // A QPointer tracks the view, because a failed Initialise makes it close and be destroyed.
        // QTRY_VERIFY lets the event loop run until that happens.
        QPointer<TfrmGraphView> closing = restore(emptyWriter.Bytes());
        w.window.AddView(closing);
        QVERIFY(!closing->Initialise());
        QTRY_VERIFY(closing.isNull());
    }

    void olderChartBlocksStillRead() {
        GraphWindow w;
        TOMEValue& a = w.Series(*w.AddGauge("A"), {1, 2, 3});
        // A JSON block laid out the way the reader expects: a default placement, the block's byte
        // count as a 32-bit integer, then its bytes. value holds a's index, and the colour string
        // is Qt's #AARRGGBB form.
        const auto restore = [&w, &a](int version) {
            const QByteArray block = QStringLiteral(
                R"({"version":%1,"title":"Old","bottomTitle":"Day","leftTitle":"Flow","labelsAngle":0,)"
                R"("controls":true,"seriesList":false,"series":[{"title":"A","colour":"#ff102030","width":3,)"
                R"("style":2,"value":%2}]})").arg(version).arg(a.IndexOf()).toUtf8();
            DesktopWriter writer;
            WritePlacement(writer, ViewPlacement{});
            writer.WriteInt32(static_cast<std::int32_t>(block.size()));
            for (char byte : block) writer.WriteByte(static_cast<std::uint8_t>(byte));
            DesktopReader reader(writer.Bytes());
            auto view = std::make_unique<TfrmGraphView>(w.window);
            view->LoadFromDesktop(reader);
            return view;
        };
        const std::unique_ptr<TfrmGraphView> old = restore(1);
        QCOMPARE(old->SeriesCount(), 1);
        const GraphSettings settings = old->Settings();
        QCOMPARE(settings.title, QStringLiteral("Old"));
        // Style 2 is Qt::DashLine in Qt's pen style numbering.
        QCOMPARE(settings.series.at(0).colour, QColor(0x10, 0x20, 0x30));
        QCOMPARE(settings.series.at(0).width, 3);
        QCOMPARE(settings.series.at(0).style, Qt::DashLine);
        // What version 1 did not hold takes its default.
        GraphSettings defaults;
        QCOMPARE(settings.leftAutomatic, defaults.leftAutomatic);
        QCOMPARE(settings.margins, defaults.margins);
        QCOMPARE(settings.threeD, false);
        QCOMPARE(settings.series.at(0).markers, false);
        // A version from the future is not guessed at: the view closes.
        QCOMPARE(restore(99)->SeriesCount(), 0);
    }

    // Dropping the last 5 bytes cuts the chart block short, and LoadFromDesktop must then throw
    // EDesktopFormat.
    void truncatedChartBlockIsAFormatError() {
        GraphWindow w;
        TfrmGraphView* view = w.Graph(w.Series(*w.AddGauge("A"), {1, 2}));
        DesktopWriter writer;
        view->SaveToDesktop(writer);
        const std::string bytes = writer.Bytes().substr(0, writer.Bytes().size() - 5);
        DesktopReader reader(bytes);
        reader.ReadInt32();
        TfrmGraphView restored(w.window);
        QVERIFY_THROWS_EXCEPTION(EDesktopFormat, restored.LoadFromDesktop(reader));
    }

    void multiGraphDialogStartsFromTheActiveView() {
        GraphWindow w;
        TOMEDObject* a = w.AddGauge("A");
        TOMEDObject* b = w.AddGauge("B");
        w.Series(*a, {1, 2});
        w.Series(*b, {3, 4});
        TfrmGraphView* view = w.Graph(GraphWindow::ValueOf(*a, GraphWindow::Flow));
        // The dialog lists values from the manager and checks the one that the given view shows.
        TfrmMultiGraphDataDlg dialog(w.Manager(), view);
        // Flow of each gauge; Grid has two rows and Level is a scalar.
        QCOMPARE(dialog.DataCB()->count(), 2);
        QVERIFY(dialog.DataCB()->item(0)->text().startsWith(QStringLiteral("Flow")));
        QVERIFY(dialog.DataCB()->item(0)->text().contains(QStringLiteral(" - A - Gauge")));
        QCOMPARE(dialog.DataCB()->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dialog.DataCB()->item(1)->checkState(), Qt::Unchecked);
        // With nothing checked, Create is off; any checked value turns it back on.
        dialog.DataCB()->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!dialog.CreateButton()->isEnabled());
        dialog.DataCB()->item(1)->setCheckState(Qt::Checked);
        dialog.DataCB()->item(0)->setCheckState(Qt::Checked);
        QVERIFY(dialog.CreateButton()->isEnabled());
        dialog.accept();
        // Each checked value becomes one series: A's Flow first here and B's Flow second.
        TfrmGraphView* graph = CreateMultiGraph(w.window, dialog.CheckedInstances());
        QVERIFY(graph != nullptr);
        QCOMPARE(graph->SeriesCount(), 2);
        QCOMPARE(graph->SeriesAt(1).value, &GraphWindow::ValueOf(*b, GraphWindow::Flow));
    }
};

namespace {
const RegisterFrameTest<GraphViewTest> registration;
}

}  // namespace dorirav::testing

#include "graph_view_test.moc"
