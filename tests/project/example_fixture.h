#pragma once
// Imports one of the example projects of examples/ into a fresh project,
// compiles it as `dorirav compile` does, runs it over the period of its data
// and finds the values the run saved.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_host.h"
#include "model/items.h"
#include "model/value.h"
#include "project/domain_file.h"
#include "project/manager.h"
#include "project/model_compiler.h"
#include "project/run_engine.h"
#include "runtime/run_messages.h"

namespace dorirav::testing {

// The source folder: DORIRAV_SOURCE_DIR when the environment sets it, else
// the folder the build was configured from.
inline std::filesystem::path SourceFolder() {
    if (const char* folder = std::getenv("DORIRAV_SOURCE_DIR"); folder != nullptr && *folder != '\0') return folder;
    return DORIRAV_SOURCE_DIR;
}

// One saved run value: the step it was saved at and the value.
struct SavedValue {
    int step;
    const TOMEValue* value;
};

class ExampleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("dorirav-example-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        TheRunState().ClearMessages();
    }
    void TearDown() override {
        manager.CloseProject();
        std::filesystem::remove_all(folder_);
    }

    // Imports examples/<name>.dom; every symbol of every model must be bound
    // by the file itself, so that the project runs straight after an import.
    void Import(const std::string& name) {
        const std::filesystem::path file = SourceFolder() / "examples" / (name + ".dom");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        ASSERT_EQ(manager.NewProject((folder_ / (name + ".zud")).string()), 0);
        ASSERT_TRUE(ImportDomain(manager, domainmode::Domain, file.string(), /*confirm=*/false));
        for (const TOMEModel* model : manager.GetFileAccess().Models)
            for (const TOMESymbol* symbol : model->Symbols)
                EXPECT_NE(symbol->DataTemplate, nullptr) << model->Name << " leaves " << symbol->Name << " unbound";
    }

    // Compiles every model and links its symbols with every item checked.
    void CompileAll() {
        for (TOMEModel* model : manager.GetFileAccess().Models) {
            CompileModel(manager, *model, kCompileBatch);
            ASSERT_TRUE(model->IsCompiled()) << model->Name;
            EXPECT_TRUE(model->CompileState.ErrorLines.empty()) << model->Name;
            std::vector<AutoLinkItem> items = AutoLinkItems(*model);
            for (AutoLinkItem& item : items) item.checked = true;
            AcceptAutoLink(manager, *model, items);
        }
    }

    // Runs over the period of the project's data; no run message may be
    // more than information.
    void Run() {
        ASSERT_FALSE(PrepareRunPeriod(manager, std::nullopt, std::nullopt).has_value());
        RunEngine engine(manager);
        ASSERT_TRUE(engine.RunSystem());
        for (const RunMessage& message : TheRunState().Messages())
            EXPECT_EQ(message.category, 4) << message.text << " [" << message.location << "]";
        ASSERT_EQ(manager.GetFileAccess().ParseLibs.Count(), 1);
    }

    void ImportCompileAndRun(const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(Import(name));
        ASSERT_NO_FATAL_FAILURE(CompileAll());
        ASSERT_NO_FATAL_FAILURE(Run());
    }

    // The value of an object's data; the global object is "VOZE Globals".
    const TOMEValue* ValueOf(const std::string& objectName, const std::string& templateName) {
        for (const TOMEDataInst* data : manager.GetFileAccess().DataInsts)
            if (data->Object->Name == objectName && data->DataTemplate->Name == templateName) return data->Value;
        ADD_FAILURE() << "no data " << objectName << "." << templateName;
        return nullptr;
    }

    // The values the run saved of the object's data, in the order saved.
    std::vector<SavedValue> Saved(const std::string& objectName, const std::string& templateName) {
        std::vector<SavedValue> found;
        const TOMEParseLib* run = manager.GetFileAccess().ParseLibs.ItemAt(0);
        for (const TOMEParseRes* result : run->ParseResults) {
            const TOMEDataInst* data = result->ParentData;
            if (data != nullptr && data->Object->Name == objectName && data->DataTemplate->Name == templateName)
                found.push_back({result->RunStep, result->Value});
        }
        return found;
    }

    // The only value saved of the object's data.
    const TOMEValue& SavedOnce(const std::string& objectName, const std::string& templateName) {
        const std::vector<SavedValue> saved = Saved(objectName, templateName);
        if (saved.size() != 1) {
            ADD_FAILURE() << objectName << "." << templateName << " saved " << saved.size() << " times";
            static const TOMEValue kNone;
            return kNone;
        }
        return *saved.front().value;
    }

    FakeHost host;
    TOMEManager manager{host};

private:
    std::filesystem::path folder_;
};

}  // namespace dorirav::testing
