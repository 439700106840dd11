#pragma once
// A new project on a scripted host with helpers that add compiled models and
// typed templates, for the model loader and run engine tests.

#include <string>

#include "model/value.h"
#include "project/model_compiler.h"
#include "project/run_engine.h"
#include "project_fixture.h"

namespace dorirav::testing {

class EngineFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_EQ(manager.NewProject(PathOf("run.zud")), 0);
        TheRunState().ClearMessages();
        host.Clear();
    }

    TOMEDataTemp* AddTyped(TOMEClass* owner, const std::string& name, std::uint8_t dataType,
                           ValuePrecType precision = VP_DOUBLE, int width = 1, int height = 1) {
        auto* item = new TOMEDataTemp();
        item->SetClass(owner);
        item->SetName(name);
        item->SetDataType(dataType);
        item->SetPrecision(static_cast<std::uint8_t>(precision));
        item->SetDefaultValueType(width == 1 && height == 1 ? VF_SCALAR : VF_MATRIX);
        item->SetDefaultWidth(width);
        item->SetDefaultHeight(height);
        manager.AddDataTemp(item);
        return item;
    }

    // Compiles the formula and binds its symbols as the autolinking dialog
    // does when every line is checked.
    TOMEModel* AddCompiledModel(TOMEClass* owner, const std::string& name, const std::string& formula) {
        TOMEModel* model = AddModel(owner, name);
        model->SetFormula(formula);
        Compile(*model);
        return model;
    }
    void Compile(TOMEModel& model) {
        CompileModel(manager, model, kCompileBatch);
        EXPECT_TRUE(model.IsCompiled()) << model.Name;
        std::vector<AutoLinkItem> items = AutoLinkItems(model);
        for (AutoLinkItem& item : items) item.checked = true;
        AcceptAutoLink(manager, model, items);
    }
    // Compiles the predefined delay model.
    void CompileDelayModel() { Compile(*manager.GetDelayClass()->Models.ItemAt(0)); }

    TOMEDObject* AddModelled(TOMEClass* owner, const std::string& name, TOMEModel* model) {
        TOMEDObject* object = AddObject(owner, name);
        object->SetModel(model);
        return object;
    }

    static double Scalar(TOMEDObject* object, const std::string& name) {
        return DataOf(object, name)->Value->GetScalar();
    }
    static void SetScalar(TOMEDObject* object, const std::string& name, double v) {
        DataOf(object, name)->Value->SetScalar(v);
    }

    TOMESaveValue* SaveTemplate(TOMEDataTemp* dataTemp, int when) {
        auto* entry = new TOMESaveValue();
        entry->SetDataTemp(dataTemp);
        entry->SetSaveWhen(when);
        EXPECT_TRUE(manager.AddSaveValue(entry));
        return entry;
    }

    // "function Main() {" + body + "return 0; }" with each statement on its own line.
    static std::string MainOnly(const std::string& body) {
        return "function Main() {\r\n" + body + "\r\n  return 0;\r\n}\r\n";
    }

    RunEngine engine{manager};
};

}  // namespace dorirav::testing
