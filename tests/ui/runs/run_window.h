#pragma once
// A window with the run views registered over a new project of tanks: each
// tank adds its daily Rate (a temporal series of ten days from 1/1/2001) to
// its Level, and Level is saved at every step.

#include <string>
#include <vector>

#include "model/calendar.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/model_compiler.h"
#include "project_window.h"
#include "ui/runs/run_views.h"

namespace dorirav::testing {

struct RunWindow : ProjectWindow {
    static constexpr int kDays = 10;

    RunWindow() {
        RegisterRunViews(window);
        OpenNewProject();
    }

    // Tanks T1, T2... with the model compiled and Level saved each step.
    void AddTanks(int count) {
        tank = AddClass("Tank");
        for (const auto& [name, dataType] : {std::pair{"Rate", datatype::Input}, std::pair{"Level", datatype::Output}}) {
            auto* dataTemp = new TOMEDataTemp();
            dataTemp->SetClass(tank);
            dataTemp->SetName(name);
            dataTemp->SetDataType(dataType);
            Manager().AddDataTemp(dataTemp);
        }
        model = new TOMEModel();
        model->SetClass(tank);
        model->SetName("Fill");
        model->SetFormula("function Main() {\n  Level = Level + Rate;\n  return 0;\n}\n");
        Manager().AddModel(model);
        CompileModel(Manager(), *model, kCompileBatch);
        std::vector<AutoLinkItem> items = AutoLinkItems(*model);
        for (AutoLinkItem& item : items) item.checked = true;
        AcceptAutoLink(Manager(), *model, items);
        for (int number = 1; number <= count; ++number) {
            auto* object = new TOMEDObject();
            object->SetClass(tank);
            object->SetName("T" + std::to_string(number));
            Manager().AddDObject(object);
            object->SetParent(Manager().GetGlobalObject());
            object->SetModel(model);
            TOMEValue& rate = *object->DataInstances.ItemAt(0)->Value;
            rate.MakeMatrix();
            rate.Resize(kDays, 1);
            rate.MakeTemporal();
            rate.Temporal()->SetStartDate(*EncodeDate(2001, 1, 1));
            rate.Temporal()->SetStepLength(kDailyStep);
            for (int day = 1; day <= kDays; ++day) rate.SetElement(day, 1, day);
            tanks.push_back(object);
        }
        auto* save = new TOMESaveValue();
        save->SetDataTemp(tank->DataTemplates.ItemAt(1));
        save->SetSaveWhen(savewhen::EachTimeStep);
        Manager().AddSaveValue(save);
    }

    TOMEParseLib* LastRun() { return Manager().GetFileAccess().ParseLibs.Last(); }
    int RunCount() { return Manager().GetFileAccess().ParseLibs.Count(); }

    TOMEClass* tank = nullptr;
    TOMEModel* model = nullptr;
    std::vector<TOMEDObject*> tanks;
};

}  // namespace dorirav::testing
