// The value views on a 2000 x 2000 double matrix. The numeric view opens
// beside building its item model alone (the least any grid over the value
// must do); the raster repaints (every cell coloured into the image, then
// the visible part drawn) beside filling a plain image of the same size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include "model/host_services.h"
#include "model/value.h"
#include "ui/frame/main_window.h"
#include "ui/values/numeric_table_model.h"
#include "ui/values/numeric_view.h"
#include "ui/values/raster_canvas.h"

namespace dorirav {
namespace {

// The matrix has kSide × kSide = 4,000,000 elements.
constexpr int kSide = 2000;

// Built once on first call and never deleted; the offscreen platform is chosen first, and argc and
// argv are static since the application refers to them for its life.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_value_views";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

// Filled once on first use with 1-based indices; each element is (7x + 13y) % 1000 × 0.5, so
// between 0 and 499.5: element (1, 1) is 20 × 0.5 = 10.
TOMEValue& LargeMatrix() {
    static TOMEValue* value = [] {
        auto* made = new TOMEValue(kSide, VP_DOUBLE, VF_MATRIX, kSide);
        for (int x = 1; x <= kSide; ++x)
            for (int y = 1; y <= kSide; ++y) made->SetElement(x, y, (x * 7 + y * 13) % 1000 * 0.5);
        return made;
    }();
    return *value;
}

void BM_NumericViewOpen(benchmark::State& state) {
    Application();
    SilentHost host;
    TfrmKARUMDIParent frame(host);
    TOMEValue& value = LargeMatrix();
    for (auto _ : state) {
        // Each pass builds, fills and shows a fresh view, processing events so it is painted; only
        // its deletion is untimed.
        auto* view = new TfrmNumericView(frame);
        view->resize(800, 600);
        view->SetValue(&value);
        view->Rebuild();
        view->show();
        QApplication::processEvents();
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NumericViewOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NumericModelOnly(benchmark::State& state) {
    Application();
    TOMEValue& value = LargeMatrix();
    for (auto _ : state) {
        TNumericTableModel model;
        model.SetValue(&value);
        // Reading the last cell, row and column 1999, makes the model answer for the far corner.
        benchmark::DoNotOptimize(model.index(kSide - 1, kSide - 1).data());
    }
}
BENCHMARK(BM_NumericModelOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RasterRepaint(benchmark::State& state) {
    Application();
    RasterLegend legend;
    legend.mode = LegendMode::Continuous;
    // The legend's continuous range is set from the matrix once, outside the loop.
    legend.AutoConfigure(LargeMatrix());
    TRasterCanvas canvas(legend);
    canvas.SetValue(&LargeMatrix());
    QImage screen(1200, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        canvas.RebuildImage();
        // Each pass recolours the whole image and then renders a 1200 × 900 window of it.
        canvas.render(&screen, QPoint(), QRegion(0, 0, 1200, 900));
    }
}
BENCHMARK(BM_RasterRepaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainImageFill(benchmark::State& state) {
    Application();
    QImage image(kSide, kSide, QImage::Format_RGB32);
    int shade = 0;
    for (auto _ : state) {
        // The shade steps through 0 to 255, so successive fills write different colours into the
        // same 2000 × 2000 image.
        image.fill(QColor(shade, 0, 0));
        shade = (shade + 1) % 256;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainImageFill)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace dorirav
