/*
 * Connects graph views to the main frame by registering a factory for the graph view kind,
 * installing the graph entry point and handling the multi-graph command. The entry point builds a
 * view, gives it one value series and shows it. Every lambda captures the frame by reference, so
 * the frame must outlive them.
 */
#include "ui/values/graph_views.h"

#include "model/value.h"
#include "ui/frame/main_window.h"
#include "ui/values/graph_dialogs.h"
#include "ui/values/graph_view.h"

namespace dorirav {

namespace {

TfrmKARUMDIChild* OpenGraph(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title) {
    auto* view = new TfrmGraphView(frame);
    // A view that refuses the series is deleted before it is shown, and the caller gets null.
    if (!view->AddValueSeries(&value, title)) {
        delete view;
        return nullptr;
    }
    ShowNewGraph(frame, *view);
    return view;
}

}  // namespace

void RegisterGraphViews(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::Graph, [](TfrmKARUMDIParent& owner) { return new TfrmGraphView(owner); });
    frame.EntryPoints().graph = [&frame](TOMEValue& value, const QString& title) {
        return OpenGraph(frame, value, title);
    };
    frame.SetCommandHandler(Command::ViewMultiGraph,
                            [&frame] { ShowMultiGraphSelection(frame, frame.ActiveView()); });
}

}  // namespace dorirav
