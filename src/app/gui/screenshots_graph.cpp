// The screenshot tour's graph views: the outlet's saved daily flow with the
// rainfall dropped onto it and a 7-day moving average, in 2D and 3D, the
// graph dialogs with every page of the configure dialog, and the temporal
// data view.
#include <QLineSeries>
#include <QListWidget>
#include <QMimeData>
#include <QTabWidget>

#include "model/items.h"
#include "model/value.h"
#include "screenshots.h"
#include "screenshots_camera.h"
#include "ui/structure/value_drag.h"
#include "ui/values/graph_dialogs.h"
#include "ui/values/graph_view.h"
#include "ui/values/temporal_view.h"

namespace dorirav {

namespace {

// Only a temporal value one row high counts as a series; null never does.
bool IsTimeSeries(const TOMEValue* value) {
    return value != nullptr && value->IsTemporal() && value->Height() == 1;
}

// The last run's first saved time series, else none.
TOMEValue* SavedTimeSeries(TOMEManager& manager) {
    // Takes the last entry of ParseLibs as the last run; with no runs there is nothing saved.
    const TOMEParseLib* run = manager.GetFileAccess().ParseLibs.Last();
    if (run == nullptr) return nullptr;
    for (const TOMEParseRes* saved : run->ParseResults)
        if (IsTimeSeries(saved->Value)) return saved->Value;
    return nullptr;
}

// The first time series of the objects' data other than `besides`.
TOMEValue* DataTimeSeries(TOMEManager& manager, const TOMEValue* besides) {
    // Searches the data instances in stored order. `besides` keeps the second series apart from
    // the first, and null excludes nothing.
    for (TOMEDataInst* instance : manager.GetFileAccess().DataInsts)
        if (IsTimeSeries(instance->Value) && instance->Value != besides) return instance->Value;
    return nullptr;
}

}  // namespace

void TakeGraphViews(TfrmKARUMDIParent& window, Camera& camera) {
    TOMEManager& manager = window.Manager();
    TOMEValue* first = SavedTimeSeries(manager);
    if (first == nullptr) first = DataTimeSeries(manager, nullptr);
    // With no series at all, the graph pictures are left out and the tour is not marked failed.
    if (first == nullptr) {
        std::fprintf(stderr, "No time series for the graph pictures\n");
        return;
    }
    // The graph title is the saved result's name when the value belongs to one, else the value's
    // location text.
    auto* graph = qobject_cast<TfrmGraphView*>(OpenGraphView(window, *first, QString::fromStdString(
                                                                             first->ParseResParent() != nullptr
                                                                                 ? first->ParseResParent()->MakeParseResName()
                                                                                 : first->LocationText())));
    // The second series arrives through the same drag data a user's drop would carry, so it goes
    // the drop path.
    if (TOMEValue* second = DataTimeSeries(manager, first); second != nullptr && graph != nullptr) {
        const std::unique_ptr<QMimeData> drag = MakeValueDrag(*second);
        graph->DropValue(*drag);
    }
    if (graph != nullptr) {
        // Adds a moving average over a window of 7.
        graph->AddFunctionSeries(GraphFunction::MovingAverage, 7, 0);
        graph->ActnDataSeriesList->trigger();
    }
    camera.TakeView(window, graph, QStringLiteral("graph-view"));
    // TakeView has already reported a missing graph, and every step below needs it.
    if (graph == nullptr) return;
    graph->SetThreeD(true);
    camera.TakeView(window, graph, QStringLiteral("graph-view-3d"));
    // The graph is set back to 2D before its dialogs are opened.
    graph->SetThreeD(false);

    TGraphConfigureDlg configure(graph->Settings(), &window);
    camera.TakeDialog(configure, QStringLiteral("graph-configure"));
    if (auto* pages = configure.findChild<QTabWidget*>()) {
        // Page 0 is already in the graph-configure picture. The other pages are named by their
        // lowercased tab text.
        for (int page = 1; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            camera.TakeDialog(configure, QStringLiteral("graph-configure-") + pages->tabText(page).toLower());
        }
    }
    QStringList titles;
    // The titles include the dropped series and the moving average added above.
    for (int i = 0; i < graph->SeriesCount(); ++i) titles << graph->SeriesAt(i).line->name();
    TfrmAddFunctionSeriesDlg function(titles, &window);
    camera.TakeDialog(function, QStringLiteral("graph-function-series"));
    TfrmMultiGraphDataDlg multi(manager, graph, &window);
    camera.TakeDialog(multi, QStringLiteral("multi-graph"));

    camera.TakeView(window, window.OpenView(view_kind::TemporalData), QStringLiteral("temporal-data"));
}

}  // namespace dorirav
