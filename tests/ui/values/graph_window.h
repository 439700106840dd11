#pragma once
// A window with the graph views registered over a new project of gauges:
// each gauge has a one-row Flow, a two-row Grid and a scalar Level, so that
// a test shapes the values it needs.

#include <string>
#include <vector>

#include "model/calendar.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project_window.h"
#include "ui/values/graph_view.h"
#include "ui/values/graph_views.h"

namespace dorirav::testing {

struct GraphWindow : ProjectWindow {
    enum Data { Flow = 0, Grid = 1, Level = 2 };

    GraphWindow() {
        RegisterGraphViews(window);
        OpenNewProject();
        gauge = AddClass("Gauge");
        for (const char* name : {"Flow", "Grid", "Level"}) {
            auto* dataTemp = new TOMEDataTemp();
            dataTemp->SetClass(gauge);
            dataTemp->SetName(name);
            Manager().AddDataTemp(dataTemp);
        }
    }

    TOMEDObject* AddGauge(const std::string& name) {
        auto* object = new TOMEDObject();
        object->SetClass(gauge);
        object->SetName(name);
        Manager().AddDObject(object);
        object->SetParent(Manager().GetGlobalObject());
        TOMEValue& grid = *object->DataInstances.ItemAt(Grid)->Value;
        grid.MakeMatrix();
        grid.Resize(3, 2);
        return object;
    }

    static TOMEValue& ValueOf(TOMEDObject& object, Data data) { return *object.DataInstances.ItemAt(data)->Value; }

    // The gauge's Flow holding `ys`, a plain one-row matrix.
    TOMEValue& Series(TOMEDObject& object, const std::vector<double>& ys) {
        TOMEValue& flow = ValueOf(object, Flow);
        flow.MakeMatrix();
        flow.SetPrecision(VP_DOUBLE, true);
        flow.Resize(static_cast<int>(ys.size()), 1);
        for (std::size_t i = 0; i < ys.size(); ++i) flow.SetElement(static_cast<int>(i) + 1, 1, ys[i]);
        return flow;
    }

    // The gauge's Flow as a time series of `steps` steps from `start`.
    TOMEValue& TimeSeries(TOMEDObject& object, double stepLength, double start, int steps) {
        TOMEValue& flow = ValueOf(object, Flow);
        flow.MakeMatrix();
        flow.SetPrecision(VP_DOUBLE, true);
        flow.Resize(steps, 1);
        flow.MakeTemporal();
        flow.Temporal()->SetStepLength(stepLength);
        flow.Temporal()->SetStartDate(start);
        for (int step = 1; step <= steps; ++step) flow.SetElement(step, 1, step % 7);
        return flow;
    }

    TfrmGraphView* Graph(TOMEValue& value, const QString& title = QStringLiteral("Flow")) {
        return qobject_cast<TfrmGraphView*>(OpenGraphView(window, value, title));
    }

    TOMEClass* gauge = nullptr;
};

inline double Day(int year, int month, int day, int hour = 0) { return *EncodeDate(year, month, day) + hour / 24.0; }

}  // namespace dorirav::testing
