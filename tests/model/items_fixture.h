/*
 * Test fixture that owns a TestContext and a TestProject and builds items on the heap for them.
 * Each builder sets the owner, name and other fields through the setters, then calls the typed Add
 * of the matching main list, which hooks the item into its owner's lists. Nothing here deletes
 * what it builds, so tests that delete items rely on the project's cascades. Build in dependency
 * order: class, then templates, then objects, because an object gets its data instances from the
 * templates its class already has.
 */
#pragma once
// Builders for small projects in item tests: everything is added to the main
// lists with the typed Add, as the project manager does.

#include <string>

#include "model/items.h"
#include "model/project_data.h"
#include "model/value.h"
#include "test_context.h"

namespace dorirav::testing {

// Tests reach the lists through Data() and the notices and counters through context.
class ItemsProject {
public:
    TOMEProjectData& Data() { return project.data; }

    TOMEClass* AddClass(const std::string& name) {
        auto* item = new TOMEClass();
        item->SetName(name);
        Data().Classes.Add(item);
        return item;
    }

    // The defaults give an input-and-output scalar of one by one cells at double precision.
    TOMEDataTemp* AddTemplate(TOMEClass* owner, const std::string& name, std::uint8_t dataType = datatype::InputOutput,
                              std::int32_t valueType = VF_SCALAR, int width = 1, int height = 1,
                              std::uint8_t precision = VP_DOUBLE) {
        auto* item = new TOMEDataTemp();
        // The class is set before Add so that Add can put the template into the class's
        // DataTemplates.
        item->SetClass(owner);
        item->SetName(name);
        item->SetDataType(dataType);
        item->SetDefaultValueType(valueType);
        item->SetDefaultWidth(width);
        item->SetDefaultHeight(height);
        item->SetPrecision(precision);
        Data().DataTemps.Add(item);
        return item;
    }

    TOMEModel* AddModel(TOMEClass* owner, const std::string& name) {
        auto* item = new TOMEModel();
        item->SetClass(owner);
        item->SetName(name);
        Data().Models.Add(item);
        return item;
    }

    TOMESymbol* AddSymbol(TOMEModel* model, const std::string& name, TOMEDataTemp* bound) {
        auto* item = new TOMESymbol();
        item->SetModel(model);
        // The symbol takes its class from the model, so the model must already have one.
        item->SetClass(model->Class);
        item->SetName(name);
        item->SetDataTemplate(bound);
        Data().Symbols.Add(item);
        return item;
    }

    // Add creates one data instance per template of the class, so templates added after this call
    // give this object no instances.
    TOMEDObject* AddObject(TOMEClass* owner, const std::string& name, TOMEDObject* parent = nullptr) {
        auto* item = new TOMEDObject();
        item->SetClass(owner);
        item->SetName(name);
        Data().DObjects.Add(item);
        // The parent is set only after Add because SetParent refuses, and returns false for, an
        // object not yet in its main list.
        item->SetParent(parent);
        return item;
    }

    // Linear search over the object's instances; returns nullptr when the object has no instance
    // of that template.
    static TOMEDataInst* Instance(const TOMEDObject* object, const TOMEDataTemp* dataTemplate) {
        for (TOMEDataInst* instance : object->DataInstances)
            if (instance->DataTemplate == dataTemplate) return instance;
        return nullptr;
    }

    // The percentage becomes the link's factor, for example 50 gives 0.5, so the default of 100
    // passes the whole value on.
    TOMEDataLink* AddLink(TOMEDataInst* source, TOMEDataInst* destination, std::int32_t percentage = 100) {
        auto* item = new TOMEDataLink();
        item->SetSource(source);
        item->SetDestination(destination);
        item->SetPercentage(percentage);
        Data().DataLinks.Add(item);
        return item;
    }

    TOMEParseLib* AddRun(const std::string& name) {
        auto* item = new TOMEParseLib();
        item->SetName(name);
        Data().ParseLibs.Add(item);
        return item;
    }

    // A saved copy of an instance's value in a run.
    TOMEParseRes* AddSaved(TOMEParseLib* run, TOMEDataInst* instance, std::int32_t step) {
        // The parent instance and the run are set before Add so that Add can file the result under
        // the object's RunValues and the run's ParseResults.
        auto* item = new TOMEParseRes();
        item->SetParentData(instance);
        item->SetRun(run);
        item->SetRunStep(step);
        Data().ParseResults.Add(item);
        // The value's parent is set and listed before the value is added, because adding a value
        // whose parent the project does not know throws invalid_argument.
        auto* value = new TOMEValue(1, VP_DOUBLE, VF_SCALAR, 1);
        value->SetParent(item);
        Data().Values.Add(value);
        return item;
    }

    // Declared before project so that it is built first and destroyed last, outliving the
    // project's teardown.
    TestContext context;
    TestProject project;
};

}  // namespace dorirav::testing
