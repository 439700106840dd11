/*
 * Builds a project through the manager and a fake host, in a fresh temporary folder for each test,
 * and lets a test fill it with one item of every kind and then describe it as text. The Add
 * helpers create each item, hand it to the manager and return it, so later helpers can refer to
 * it. BuildProject chains these helpers into one project with links that loop through a delay
 * object, save values of both kinds, and a run with its result. Dump walks classes, objects,
 * links, save values and runs, names every reference by item names and sorts the lines. Two
 * projects with the same content therefore compare equal even when their ids and list positions
 * differ.
 */
#pragma once
// A project with an item of every kind, for the domain file and model
// library tests, and a dump of a project that names items by their names,
// whatever their ids and list positions.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fake_host.h"
#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/manager.h"
#include "project/model_compiler.h"
#include "project/value_text.h"

namespace dorirav::testing {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file's contents with text, byte for byte.
inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class DomainFixture : public ::testing::Test {
protected:
    // Each test gets a folder named by process id and test name, so concurrent runs and different
    // tests never share files.
    DomainFixture() {
        folder = std::filesystem::temp_directory_path() /
                 ("dorirav_domain_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // Resources load as BM- plus their name, so a class given the default icon reads as
        // BM-DEFAULTICON.
        manager.SetResourceLoader([](const std::string& name) { return "BM-" + name; });
        EXPECT_EQ(manager.NewProject((folder / "project.zud").string()), 0);
    }
    ~DomainFixture() override {
        // The project is closed before its folder is removed. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        manager.CloseProject();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string Path(const char* name) const { return (folder / name).string(); }
    // The project's item lists, which Dump and the tests read directly.
    TOMEProjectData& Data() { return manager.GetFileAccess(); }

    TOMEClass* AddClass(const std::string& name, const std::string& description = {}) {
        // Created with new and handed to the manager through AddClass; the fixture keeps only the
        // pointer.
        auto* someClass = new TOMEClass();
        someClass->SetName(name);
        someClass->SetDescription(description);
        // Every class starts with the loaded default icon unless a test sets another.
        someClass->SetIcon(manager.LoadResourceBitmap("DEFAULTICON"));
        manager.AddClass(someClass);
        return someClass;
    }

    TOMEDataTemp* AddTemplate(TOMEClass* someClass, const std::string& name, std::uint8_t dataType,
                              ValuePrecType precision = VP_DOUBLE, std::int32_t valueType = VF_SCALAR, int width = 1,
                              int height = 1) {
        auto* dataTemp = new TOMEDataTemp();
        dataTemp->SetClass(someClass);
        dataTemp->SetName(name);
        dataTemp->SetDataType(dataType);
        dataTemp->SetPrecision(precision);
        dataTemp->SetDefaultValueType(valueType);
        dataTemp->SetDefaultWidth(width);
        dataTemp->SetDefaultHeight(height);
        // Units are always 2 and the description is the name plus " data". The export test looks
        // for these values in the written template records.
        dataTemp->SetUnits(2);
        dataTemp->SetDescription(name + " data");
        manager.AddDataTemp(dataTemp);
        return dataTemp;
    }

    // Adds and compiles the model and binds its symbols to the class's
    // templates of the same names.
    TOMEModel* AddModel(TOMEClass* someClass, const std::string& name, const std::string& formula) {
        auto* model = new TOMEModel();
        model->SetClass(someClass);
        model->SetName(name);
        model->SetDescription(name + " model");
        model->SetFormula(formula);
        manager.AddModel(model);
        CompileModel(manager, *model, kCompileBatch);
        BindSymbolsToTemplates(*model);
        return model;
    }

    TOMEDObject* AddObject(TOMEClass* someClass, const std::string& name, TOMEDObject* parent) {
        auto* object = new TOMEDObject();
        object->SetClass(someClass);
        object->SetName(name);
        object->SetDescription("About " + name);
        manager.AddDObject(object);
        object->SetParent(parent);
        return object;
    }

    TOMEDataInst* Data(TOMEDObject* object, const std::string& name) {
        // Matches the instance by its template's name; instances without a template are skipped.
        for (TOMEDataInst* instance : object->DataInstances)
            if (instance->DataTemplate != nullptr && instance->DataTemplate->Name == name) return instance;
        // A missing instance records a non-fatal failure and returns nullptr, so the test keeps
        // running.
        ADD_FAILURE() << object->Name << " has no data " << name;
        return nullptr;
    }

    TOMEDataLink* Link(TOMEDataInst* source, TOMEDataInst* destination, int percentage) {
        auto* link = new TOMEDataLink();
        link->SetSource(source);
        link->SetDestination(destination);
        link->SetPercentage(percentage);
        // The comment holds a CR LF, which the export must write out and the import must bring
        // back unchanged.
        link->SetComment("carries\r\n" + std::to_string(percentage));
        // Every link must be accepted as valid, including the two that form a loop through the
        // delay object.
        EXPECT_EQ(manager.AddDataLink(link), linkcheck::Valid);
        return link;
    }

    // Two user classes with objects under the global object and each other,
    // global data, a delay object in a loop, values of every kind, links,
    // data to save and a saved run.
    void BuildProject() {
        TOMEClass* river = AddClass("River", "Flows\r\ndownhill");
        // Eight bytes given by length, so the embedded NUL, the quote, the newline and the bytes
        // above 127 all stay in the icon.
        river->SetIcon(std::string("BM\0\x01\"\xff\x80\n", 8));
        AddTemplate(river, "Flow", datatype::Input);
        // An output template whose default is a single-precision 2 by 3 matrix.
        AddTemplate(river, "Level", datatype::Output, VP_SINGLE, VF_MATRIX, 2, 3);
        // A local integer template whose default is a temporal 4 by 1 matrix.
        AddTemplate(river, "Series", datatype::Local, VP_INTEGER, VF_MATRIX | VF_TEMPORAL, 4, 1);
        AddModel(river, "Routing",
                 "function Main()\r\n{\r\n  // routes the \"flow\"\r\n  Level = Flow * 2;\r\n  return 0;\r\n}\r\n");
        // A formula that is not valid model text; the round-trip tests must still bring this model
        // back.
        AddModel(river, "Broken", "function Main() { this is \"not\" a model }");

        TOMEClass* gauge = AddClass("Gauge", "");
        AddTemplate(gauge, "Reading", datatype::InputOutput, VP_BYTE);

        TOMEClass* global = manager.GetGlobalClass();
        AddTemplate(global, "_Rain", datatype::InputOutput);

        TOMEDObject* top = manager.GetGlobalObject();
        // Reach and the delay object sit directly under the global object and the gauge sits under
        // Reach. This gives the global object two children.
        TOMEDObject* reach = AddObject(river, "Reach", top);
        // ItemAt(0) is Routing, the first model added to River.
        reach->SetModel(river->Models.ItemAt(0));
        reach->SetLastRunID(1);
        // The quotes in the name exercise quoting in the domain file.
        TOMEDObject* gaugeObject = AddObject(gauge, "Gauge at \"bridge\"", reach);
        TOMEDObject* delay = AddObject(manager.GetDelayClass(), "Delay", top);
        // The predefined delay class supplies the first model of its own.
        delay->SetModel(manager.GetDelayClass()->Models.ItemAt(0));

        Data(reach, "Flow")->Value->SetScalar(2.5);
        Data(reach, "Flow")->SetDescription("a\r\nb");
        Data(reach, "Flow")->SetLastRunStep(4);
        // Sets element (2,3) of the 2 by 3 default level.
        Data(reach, "Level")->Value->SetElement(2, 3, 1.5);
        TOMEValue* series = Data(reach, "Series")->Value;
        // Resized to 3 by 1, away from its 4 by 1 default, before it is made temporal.
        series->Resize(3, 1);
        series->MakeTemporal();
        series->Temporal()->SetStepLength(1);
        series->Temporal()->SetStartDate(36526);
        series->SetElement(3, 1, -7);
        Data(gaugeObject, "Reading")->Value->SetScalar(200);
        Data(top, "_Rain")->Value->SetScalar(0.125);

        // Level feeds the delay and the delay feeds Flow back, so the links form a loop. Flow also
        // feeds the gauge's reading at 25 percent.
        Link(Data(reach, "Level"), Data(delay, "Input"), 100);
        Link(Data(delay, "Output"), Data(reach, "Flow"), 50);
        Link(Data(reach, "Flow"), Data(gaugeObject, "Reading"), 25);

        // One save value names a data instance and the other a template, so both kinds are
        // covered.
        auto* byInstance = new TOMESaveValue();
        byInstance->SetDataInst(Data(reach, "Level"));
        byInstance->SetSaveWhen(savewhen::EachTimeStep);
        manager.AddSaveValue(byInstance);
        auto* byTemplate = new TOMESaveValue();
        byTemplate->SetDataTemp(gauge->DataTemplates.ItemAt(0));
        byTemplate->SetSaveWhen(savewhen::AfterFinish);
        manager.AddSaveValue(byTemplate);

        auto* run = new TOMEParseLib();
        // Run code 3 matches the LastID setting written at the end.
        run->RunCode = 3;
        run->SetName("First run");
        run->SetDate("12/12/2026");
        run->SetTime("10:00:00");
        run->SetDescription("Wet\r\nyear");
        manager.AddParseLib(run);
        auto* result = new TOMEParseRes();
        // The result belongs to Reach's Flow at step 2 of the run, and the scalar 9.75 below
        // becomes its value.
        result->SetParentData(Data(reach, "Flow"));
        result->SetRun(run);
        result->SetRunStep(2);
        manager.AddParseRes(result);
        auto* value = new TOMEValue(1, VP_DOUBLE, VF_SCALAR, 1);
        value->SetScalar(9.75);
        value->SetParent(result);
        manager.AddValue(value);

        manager.WriteSettingInteger("Run", "LastID", 3);
    }

    static std::string Quote(const std::string& text) { return "\"" + text + "\""; }
    static std::string NameOf(const TOMEClass* item) { return item ? Quote(item->Name) : "none"; }
    static std::string NameOf(const TOMEDObject* item) { return item ? Quote(item->Name) : "none"; }
    static std::string NameOf(const TOMEModel* item) { return item ? Quote(item->Name) : "none"; }
    static std::string NameOf(const TOMEDataTemp* item) {
        return item ? NameOf(item->Class) + "." + Quote(item->Name) : "none";
    }
    static std::string NameOf(const TOMEDataInst* item) {
        return item ? NameOf(item->Object) + "." + NameOf(item->DataTemplate) : "none";
    }

    // Every item with its properties and references, by name, in an order
    // that does not depend on list positions or ids.
    std::string Dump() {
        // Each line is collected first and sorted at the end, so the order of the walk does not
        // matter.
        std::vector<std::string> lines;
        auto add = [&](std::string line) { lines.push_back(std::move(line)); };
        for (const TOMEClass* item : Data().Classes) {
            // Only predefined classes show their id; every other item appears by name alone.
            add("class " + Quote(item->Name) + " " + Quote(item->Description) + " icon " + Quote(item->Icon) +
                (item->IsPredefined() ? " id " + std::to_string(item->ClassID) : ""));
            // Counts each template's place within its class, because a template's index is kept in
            // the dump while object order is not.
            int position = 0;
            for (const TOMEDataTemp* t : item->DataTemplates)
                add("template " + NameOf(item) + " #" + std::to_string(position++) + " " + Quote(t->Name) + " " +
                    Quote(t->DisplayName) + " " + std::to_string(t->DataType) + " " + std::to_string(t->Units) + " " +
                    std::to_string(t->DefaultWidth) + "x" + std::to_string(t->DefaultHeight) + " " +
                    std::to_string(t->Precision) + " " + std::to_string(t->DefaultValueType) + " " +
                    Quote(t->Description));
            for (const TOMEModel* m : item->Models) {
                add("model " + NameOf(item) + "." + Quote(m->Name) + " " + Quote(m->Description) + " " +
                    Quote(m->Formula) + (m->IsCompiled() ? " compiled" : ""));
                for (const TOMESymbol* s : m->Symbols)
                    add("symbol " + NameOf(m) + "." + Quote(s->Name) + " class " + NameOf(s->Class) + " status " +
                        std::to_string(s->Status) + " template " + NameOf(s->DataTemplate));
            }
        }
        // Each object line names its class, model and parent, with a count of children rather than
        // their names. The object's data and run results follow it.
        for (const TOMEDObject* o : Data().DObjects) {
            add("object " + Quote(o->Name) + " class " + NameOf(o->Class) + " " + Quote(o->Description) +
                " model " + NameOf(o->Model) + " parent " + NameOf(o->Parent) + " last run " +
                std::to_string(o->LastRunID) + " children " + std::to_string(o->Children.Count()));
            for (const TOMEDataInst* d : o->DataInstances)
                add("data " + NameOf(d) + " " + Quote(d->Description) + " step " + std::to_string(d->LastRunStep) +
                    " " + ValueToText(d->Value));
            // Run results are listed under the object their data belongs to, with the run given by
            // name.
            for (const TOMEParseRes* r : o->RunValues)
                add("result " + NameOf(r->ParentData) + " run " + (r->Run ? Quote(r->Run->Name) : "none") +
                    " step " + std::to_string(r->RunStep) + " " + ValueToText(r->Value));
        }
        for (const TOMEDataLink* l : Data().DataLinks)
            add("link " + NameOf(l->Source) + " -> " + NameOf(l->Destination) + " " + std::to_string(l->Percentage) +
                " " + Quote(l->Comment));
        for (const TOMESaveValue* s : Data().SaveValues)
            add("save " + std::to_string(s->SaveType) + " " + NameOf(s->DataInst) + " " + NameOf(s->DataTemp) +
                " when " + std::to_string(s->SaveWhen));
        for (const TOMEParseLib* r : Data().ParseLibs)
            add("run " + std::to_string(r->RunCode) + " " + Quote(r->Name) + " " + Quote(r->Date) + " " +
                Quote(r->Time) + " " + Quote(r->Description) + " values " + std::to_string(r->ParseResults.Count()));
        // -99 marks a missing setting.
        add("last run code " + std::to_string(manager.ReadSettingInteger("Run", "LastID", -99)));
        // Sorting makes the dump independent of the order of the item lists.
        std::sort(lines.begin(), lines.end());
        std::string dump;
        for (const std::string& line : lines) dump += line + "\n";
        return dump;
    }

    // host is declared before manager because the manager is built with it and members initialize
    // in declaration order. The manager is therefore also destroyed first.
    std::filesystem::path folder;
    FakeHost host;
    TOMEManager manager{host};
};

}  // namespace dorirav::testing
