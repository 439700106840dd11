#pragma once
// A window with the value views registered over a new project holding one
// object, "Field", of class "Land" with the data Height, Slope, Code and
// Rain: values of every precision the tests shape as they need.

#include <string>

#include "model/items.h"
#include "model/value.h"
#include "project_window.h"
#include "ui/values/value_views.h"

namespace dorirav::testing {

struct ValueWindow : ProjectWindow {
    static constexpr const char* kData[] = {"Height", "Slope", "Code", "Rain"};

    ValueWindow() {
        RegisterValueViews(window);
        OpenNewProject();
        TOMEClass* land = AddClass("Land");
        for (const char* name : kData) {
            auto* dataTemp = new TOMEDataTemp();
            dataTemp->SetClass(land);
            dataTemp->SetName(name);
            Manager().AddDataTemp(dataTemp);
        }
        object = new TOMEDObject();
        object->SetClass(land);
        object->SetName("Field");
        Manager().AddDObject(object);
        object->SetParent(Manager().GetGlobalObject());
    }

    TOMEValue& Data(int index) { return *object->DataInstances.ItemAt(index)->Value; }

    // Data `index` made a width x height matrix of the precision, element
    // (x, y) = 10 * y + x (cut to the precision).
    TOMEValue& Matrix(int index, ValuePrecType precision, int width, int height) {
        TOMEValue& value = Data(index);
        value.SetPrecision(precision, true);
        value.MakeMatrix();
        value.Resize(width, height);
        for (int x = 1; x <= width; ++x)
            for (int y = 1; y <= height; ++y) value.SetElement(x, y, 10 * y + x);
        return value;
    }

    TOMEDObject* object = nullptr;
};

}  // namespace dorirav::testing
