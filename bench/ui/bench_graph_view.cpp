// A graph of 20 daily series of 100 years (36,500 steps each): opening it
// with the picture drawn, and zooming in on it. The baseline draws the same
// points in a plain chart with every point of every series on show.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <cmath>

#include "model/calendar.h"
#include "model/host_services.h"
#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/values/graph_dialogs.h"
#include "ui/values/graph_view.h"
#include "ui/values/graph_views.h"

namespace dorirav {
namespace {

// 20 series x 36,500 steps gives 730,000 points on one graph.
constexpr int kSeries = 20;
constexpr int kSteps = 36500;

// The platform variable is set before QApplication is constructed, since Qt reads it then. argc
// and argv are static because QApplication must keep them valid for its whole life.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_graph_view";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

class LongSeries {
public:
    // Member order matters: application_ is first so QApplication exists before any widget, and
    // host_ precedes window_, which is built on it.
    LongSeries() : window_(host_) {
        RegisterGraphViews(window_);
        window_.NewProjectFile(QDir(folder_.path()).filePath(QStringLiteral("graph.zud")));
        window_.CloseAllViews();
        TOMEManager& manager = window_.Manager();
        auto* gauge = new TOMEClass();
        gauge->SetName("Gauge");
        manager.AddClass(gauge);
        auto* flow = new TOMEDataTemp();
        flow->SetClass(gauge);
        flow->SetName("Flow");
        manager.AddDataTemp(flow);
        for (int number = 1; number <= kSeries; ++number) {
            auto* object = new TOMEDObject();
            object->SetClass(gauge);
            object->SetName("G" + std::to_string(number));
            manager.AddDObject(object);
            object->SetParent(manager.GetGlobalObject());
            TOMEDataInst* instance = object->DataInstances.ItemAt(0);
            TOMEValue& value = *instance->Value;
            value.MakeMatrix();
            value.SetPrecision(VP_DOUBLE, true);
            // One column of 36,500 steps, made temporal with daily steps from the start of 1901.
            value.Resize(kSteps, 1);
            value.MakeTemporal();
            value.Temporal()->SetStepLength(kDailyStep);
            value.Temporal()->SetStartDate(*EncodeDate(1901, 1, 1));
            auto* elements = value.ElementsAs<double>();
            for (int step = 0; step < kSteps; ++step)
                elements[step] = number + std::sin(step * 0.0172) * 3 + (step * 7919 % 101) / 50.0;
            instances_.push_back(instance);
        }
        window_.resize(1200, 800);
        window_.show();
    }

    // grab() forces a full paint, so the time covers drawing as well as building the view.
    TfrmGraphView* Open() {
        TfrmGraphView* view = CreateMultiGraph(window_, instances_);
        view->resize(1000, 600);
        view->grab();
        return view;
    }

    std::vector<TOMEDataInst*>& Instances() { return instances_; }

private:
    QApplication& application_ = Application();
    QTemporaryDir folder_;
    SilentHost host_;
    TfrmKARUMDIParent window_;
    std::vector<TOMEDataInst*> instances_;
};

// The plain chart with every point on show.
QChartView* PlainChart(const std::vector<TOMEDataInst*>& instances) {
    auto* chart = new QChart();
    auto* x = new QValueAxis();
    auto* y = new QValueAxis();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (TOMEDataInst* instance : instances) {
        const SeriesPoints points = ValuePoints(*instance->Value, true);
        QList<QPointF> shown;
        shown.reserve(points.Count());
        for (int i = 0; i < points.Count(); ++i) shown.append(QPointF(points.x[i], points.y[i]));
        auto* line = new QLineSeries();
        line->replace(shown);
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
    // The x range spans the first series' first to last point. ValuePoints is called twice here,
    // outside the per-series loop.
    x->setRange(ValuePoints(*instances.front()->Value, true).x.front(),
                ValuePoints(*instances.front()->Value, true).x.back());
    // -3 to 26 covers every value, which lies between about -2 (series 1 low) and 25 (series 20
    // high).
    y->setRange(-3, kSeries + 6);
    auto* view = new QChartView(chart);
    view->resize(1000, 600);
    return view;
}

void BM_OpenGraph(benchmark::State& state) {
    LongSeries data;
    // Arg 0 times the graph view, and Arg 1 times the plain chart.
    const bool plain = state.range(0) == 1;
    for (auto _ : state) {
        if (plain) {
            QChartView* view = PlainChart(data.Instances());
            view->grab();
            // Timing pauses before the delete, so teardown and processEvents stay outside the
            // measure; processEvents lets deferred events run before the next round.
            state.PauseTiming();
            delete view;
        } else {
            TfrmGraphView* view = data.Open();
            state.PauseTiming();
            delete view;
        }
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(kSeries) * kSteps;
}
// 0: the graph view (thinned for display); 1: the baseline, a plain chart of every point.
BENCHMARK(BM_OpenGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZoomGraph(benchmark::State& state) {
    LongSeries data;
    // The view is opened once, untimed, so each round measures only one zoom step and its repaint.
    TfrmGraphView* view = data.Open();
    int zooms = 0;
    for (auto _ : state) {
        // In and out again, so that every round starts from the whole graph.
        view->ZoomBy(++zooms % 2 == 1 ? 1.1 : 1 / 1.1);
        view->grab();
    }
    // The view was created by Open and is deleted after the last round.
    delete view;
}
BENCHMARK(BM_ZoomGraph)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace dorirav
