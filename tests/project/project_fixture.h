/*
 * Gives each test a fresh folder of its own and helpers that add classes, templates, models,
 * objects and links through the manager's Add methods, so that the manager records each item.
 */
#pragma once
// A project manager on a scripted host, in a temporary folder of its own,
// with helpers that build small projects.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fake_host.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav::testing {

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the process id and the test, so parallel runs and other tests
        // never share it; leftovers from an earlier run are removed first.
        folder_ = std::filesystem::temp_directory_path() /
                  ("dorirav-project-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // Closed before the folder is deleted, so no project file is open while it is removed.
        manager.CloseProject();
        std::filesystem::remove_all(folder_);
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    TOMEClass* AddClass(const std::string& name) {
        auto* item = new TOMEClass();
        item->SetName(name);
        manager.AddClass(item);
        return item;
    }
    TOMEDataTemp* AddTemplate(TOMEClass* owner, const std::string& name, std::uint8_t dataType = datatype::InputOutput) {
        auto* item = new TOMEDataTemp();
        item->SetClass(owner);
        item->SetName(name);
        item->SetDataType(dataType);
        manager.AddDataTemp(item);
        return item;
    }
    TOMEModel* AddModel(TOMEClass* owner, const std::string& name) {
        auto* item = new TOMEModel();
        item->SetClass(owner);
        item->SetName(name);
        manager.AddModel(item);
        return item;
    }
    TOMEDObject* AddObject(TOMEClass* owner, const std::string& name, TOMEDObject* parent = nullptr) {
        auto* item = new TOMEDObject();
        item->SetClass(owner);
        item->SetName(name);
        manager.AddDObject(item);
        // The parent is set after AddDObject; when none is given, it is the global object.
        item->SetParent(parent != nullptr ? parent : manager.GetGlobalObject());
        return item;
    }
    // Links `from`'s data named `output` to `to`'s data named `input`;
    // returns the check result (0 when the link was made).
    int Link(TOMEDObject* from, const std::string& output, TOMEDObject* to, const std::string& input,
             int percentage = 100) {
        auto* link = new TOMEDataLink();
        link->SetSource(DataOf(from, output));
        link->SetDestination(DataOf(to, input));
        link->SetPercentage(percentage);
        const int result = manager.AddDataLink(link);
        // A refused link is deleted here; a link that was made stays with the manager.
        if (result != 0) delete link;
        return result;
    }
    static TOMEDataInst* DataOf(TOMEDObject* object, const std::string& name) {
        // Returns the first instance whose template has that name; when none matches, it records a
        // non-fatal failure and returns nullptr.
        for (TOMEDataInst* instance : object->DataInstances)
            if (instance->DataTemplate->Name == name) return instance;
        ADD_FAILURE() << "no data " << name << " in " << object->Name;
        return nullptr;
    }

    // Declared before manager, which is built with a reference to it, so host is constructed
    // first.
    FakeHost host;
    TOMEManager manager{host};

private:
    std::filesystem::path folder_;
};

}  // namespace dorirav::testing
