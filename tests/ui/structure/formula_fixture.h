#pragma once
// A main window with the formula views registered and a new project open,
// with helpers to add classes, templates and models to it.

#include <QtTest>
#include <string>

#include "project_window.h"
#include "ui/structure/formula_view.h"
#include "ui/structure/formula_views.h"

namespace dorirav::testing {

struct FormulaFrame : ProjectWindow {
    FormulaFrame() {
        RegisterFormulaViews(window);
        OpenNewProject();
    }
    TOMEDataTemp* AddTemplate(TOMEClass* owner, const std::string& name) {
        auto* item = new TOMEDataTemp();
        item->SetClass(owner);
        item->SetName(name);
        item->SetDataType(datatype::InputOutput);
        Manager().AddDataTemp(item);
        return item;
    }
    TOMEModel* AddModel(TOMEClass* owner, const std::string& name, const std::string& formula) {
        auto* item = new TOMEModel();
        item->SetClass(owner);
        item->SetName(name);
        item->SetFormula(formula);
        Manager().AddModel(item);
        return item;
    }

    TfrmModelFormulaView* Open(TOMEModel& model) {
        OpenModelFormula(window, model);
        return qobject_cast<TfrmModelFormulaView*>(window.FindView(view_kind::ModelFormula, &model));
    }
};

// A formula that compiles, using the globals Rain and Flow.
inline const std::string kGoodFormula =
    "function Main()\r\n{\r\n  Flow = Rain * 2;\r\n  return 0;\r\n}\r\n";

}  // namespace dorirav::testing
