/*
 * Tests the plug-in host against a small project built in the fixture. RequestHost turns numbered
 * requests into actions on the fixture's manager, and the tests reach it in two ways. One way is a
 * real plug-in library, the report tool, run through RunTool; its report text is then compared
 * line by line. The other way is the Request helper, which checks results and refusals directly.
 * Further tests cover the plug-in folder order, and the listing, description and loading of
 * plug-in files.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/items_class.h"
#include "model/items_object.h"
#include "plugins/host/plugin_loader.h"
#include "plugins/host/request_host.h"
#include "project/domain_file.h"
#include "project_fixture.h"

namespace dorirav::testing {
namespace {

namespace fs = std::filesystem;
using plugins::RequestHost;

// A project with a class "Lake" holding "Level" (2 x 1) and two objects.
class PluginHostTest : public ProjectFixture {
protected:
    // Resize comes before SetElement so that row 2 exists, and elements are addressed from 1. The
    // plug-in report and the later checks expect (1,1) to be 1.5 and (2,1) to be 7.25.
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_EQ(manager.NewProject(PathOf("lakes.zud")), 0);
        TOMEClass* lake = AddClass("Lake");
        AddTemplate(lake, "Level");
        pond = AddObject(lake, "Pond");
        AddObject(lake, "Mere");
        level = DataOf(pond, "Level")->Value;
        level->SetPrecision(VP_DOUBLE, true);
        level->Resize(2, 1);
        level->SetElement(1, 1, 1.5);
        level->SetElement(2, 1, 7.25);
    }

    // Dispatch always takes eight pointers, so this helper fills the last three with nullptr. No
    // request used in these tests needs more than three arguments.
    std::int32_t Request(std::int32_t code, void* result, void* a1 = nullptr, void* a2 = nullptr,
                         void* a3 = nullptr) {
        return requests.Dispatch(code, result, a1, a2, a3, nullptr, nullptr, nullptr);
    }

    TOMEDObject* pond = nullptr;
    TOMEValue* level = nullptr;
    // Built from the manager of the base fixture, which is constructed before this member, so the
    // manager exists when RequestHost is made.
    RequestHost requests{manager};
};

TEST_F(PluginHostTest, CPluginReadsChangesAndIsRefusedWithoutHarm) {
    // The domain export taken before the run lets the test show, after restoring the one element
    // the plug-in changed, that nothing else moved.
    const std::string before = ExportDomainText(manager, domainmode::Domain, nullptr);
    std::string message;
    const std::optional<std::int32_t> answer = plugins::RunTool(REPORT_TOOL, requests, message);
    ASSERT_EQ(answer, 0) << message;

    // RTLD_NOLOAD returns a handle only for a library already in the process. A non-null handle
    // shows that the library stays loaded after RunTool, so its TestReport can still be called.
    void* library = ::dlopen(REPORT_TOOL, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto report = reinterpret_cast<const char* (*)()>(::dlsym(library, "TestReport"));
    ::dlclose(library);
    // The object count appears twice in the report. It is an object index that is one past the
    // last, so with 0-based indexes it is refused with status 6.
    const int objects = manager.GetFileAccess().DObjects.Count();
    EXPECT_EQ(std::string(report()),
              "classes " + std::to_string(manager.GetFileAccess().Classes.Count()) + " objects " + std::to_string(objects) +
                  "\n"
                  "object Pond of Lake with 1 templates, first Level\n"
                  "level 2 x 1, element (2,1) 7.25\n"
                  "set element: 0\n"
                  "unknown code 285: 1\n"
                  "unknown code -1: 1\n"
                  "forged reference: 2\n"
                  "value as a class: 2\n"
                  "object index " + std::to_string(objects) + ": 6, stored none\n"
                  "element (99,1): 6\n"
                  "missing argument: 3\n"
                  "missing result: 3\n"
                  "window request: 5\n"
                  "last failure: Request 136: needs the window of the program\n");

    // The plug-in wrote 42.5 into (1,1), and that write must mark the project as modified.
    EXPECT_EQ(level->GetElement(1, 1), 42.5);
    EXPECT_TRUE(manager.IsModified());
    // Only the element the plug-in set has changed.
    level->SetElement(1, 1, 1.5);
    EXPECT_EQ(ExportDomainText(manager, domainmode::Domain, nullptr), before);
}

TEST_F(PluginHostTest, ResultsAndRefusals) {
    // Texts: a short buffer gets a cut text and the full length.
    char buffer[4] = "xxx";
    // A 4-byte buffer holds "Pon" and its terminator. The length field then gives the full length
    // of "Pond", 4, so a caller can retry with a larger buffer.
    DoriravTextResult text{buffer, 4, 0};
    void* pondReference = static_cast<TOMEAbstractObject*>(pond);
    EXPECT_EQ(Request(DORIRAV_GetItemName, &text, &pondReference), DORIRAV_OK);
    EXPECT_STREQ(buffer, "Pon");
    EXPECT_EQ(text.length, 4);

    // A file request without its file name needs the window's dialog.
    std::uint8_t mode = 0;
    EXPECT_EQ(Request(DORIRAV_ImportDomain, nullptr, &mode), DORIRAV_STATUS_NEEDS_WINDOW);

    // A phase outside 0..2 runs nothing.
    std::uint8_t phase = 7;
    std::uint8_t ran = 9;
    // The result byte starts at 9, so the later check shows a refused request leaves its result
    // untouched.
    EXPECT_EQ(Request(DORIRAV_RunModel, &ran, &phase, &pondReference), DORIRAV_STATUS_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(ran, 9);

    // An index past the end stores none.
    int32_t index = manager.GetFileAccess().Classes.Count() + 1;
    // The reference starts as non-null, so the nullptr check proves that the refusal overwrote it.
    DoriravRef found = pondReference;
    EXPECT_EQ(Request(DORIRAV_GetClass, &found, &index), DORIRAV_STATUS_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(found, nullptr);

    // Predefined classes and the global object stay.
    DoriravRef global = static_cast<TOMEAbstractObject*>(manager.GetGlobalClass());
    // Both deletions are refused with OPERATION_ERROR, and the global class is still there
    // afterwards.
    EXPECT_EQ(Request(DORIRAV_DeleteClass, nullptr, &global), DORIRAV_STATUS_OPERATION_ERROR);
    DoriravRef globalObject = static_cast<TOMEAbstractObject*>(manager.GetGlobalObject());
    EXPECT_EQ(Request(DORIRAV_DeleteDObject, nullptr, &globalObject), DORIRAV_STATUS_OPERATION_ERROR);
    EXPECT_NE(manager.GetGlobalClass(), nullptr);

    // A free value from its text, read and freed; then it is gone.
    const char* valueText = "DOUBLE SCALAR 0 1 1 2.5";
    DoriravRef free = nullptr;
    ASSERT_EQ(Request(DORIRAV_TextToValue, &free, &valueText), DORIRAV_OK);
    double element = 0;
    int32_t one = 1;
    EXPECT_EQ(Request(DORIRAV_GetValueElement, &element, &free, &one, &one), DORIRAV_OK);
    EXPECT_EQ(element, 2.5);
    EXPECT_EQ(Request(DORIRAV_DeleteValue, nullptr, &free), DORIRAV_OK);
    // The freed reference is refused as invalid rather than read, even though the caller still
    // holds the same pointer.
    EXPECT_EQ(Request(DORIRAV_GetValueElement, &element, &free, &one, &one), DORIRAV_STATUS_INVALID_REFERENCE);

    // A handed list reads none for an item deleted since.
    DoriravRef lake = static_cast<TOMEAbstractObject*>(pond->Class);
    DoriravRef list = nullptr;
    ASSERT_EQ(Request(DORIRAV_GetDObjectsOfClass, &list, &lake), DORIRAV_OK);
    int32_t count = 0;
    EXPECT_EQ(Request(DORIRAV_GetListCount, &count, &list), DORIRAV_OK);
    EXPECT_EQ(count, 2);
    // Pond is deleted after the list was handed out. Its entry at index 0 then reads as none
    // instead of a stale pointer, while the request itself still succeeds.
    manager.DeleteDObject(pond);
    int32_t first = 0;
    EXPECT_EQ(Request(DORIRAV_GetListItem, &found, &list, &first), DORIRAV_OK);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(Request(DORIRAV_FreeList, nullptr, &list), DORIRAV_OK);
    // After FreeList, the list reference is refused as invalid.
    EXPECT_EQ(Request(DORIRAV_GetListCount, &count, &list), DORIRAV_STATUS_INVALID_REFERENCE);
}

// Beside the program (build folder), the installation's lib/dorirav/Plugins
// when the program is in bin/, then the user's folder.
TEST(PluginFolders, BesideTheProgramInTheInstallationAndTheUsers) {
    // The variable is saved and restored before the check, so a failing expectation cannot leak
    // the test's value into other tests.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved == nullptr ? std::string() : saved;
    ::setenv("XDG_DATA_HOME", "/home/u/data", 1);
    // The program folder ends in bin, so the installation folder is its parent plus
    // lib/dorirav/Plugins. The user folder comes from XDG_DATA_HOME.
    const std::vector<fs::path> folders = plugins::PluginFolders("/opt/dorirav/bin");
    if (saved == nullptr) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    EXPECT_EQ(folders, (std::vector<fs::path>{"/opt/dorirav/bin/Plugins", "/opt/dorirav/lib/dorirav/Plugins",
                                              "/home/u/data/DORIRavevid/Plugins"}));
}

TEST_F(PluginHostTest, ListsLoadsAndChecksPlugins) {
    const fs::path folder = PathOf("Plugins");
    // The listing must skip a directory named like a library, a hidden file and a file without the
    // .so ending. It must keep an unloadable .so file and a missing folder without failing, and
    // sort by name.
    fs::create_directories(folder / "folder.so");
    fs::copy_file(REPORT_TOOL, folder / "b_tool.so");
    fs::copy_file(REPORT_TOOL_OLD_ABI, folder / "a_old.so");
    fs::copy_file(REPORT_TOOL, folder / ".hidden.so");
    std::ofstream(folder / "notes.txt") << "not a plug-in";
    std::ofstream(folder / "c_broken.so") << "not a library";

    std::vector<fs::path> files = plugins::ListPluginFiles({folder, PathOf("missing")});
    std::vector<std::string> names;
    for (const fs::path& file : files) {
        EXPECT_TRUE(file.is_absolute());
        names.push_back(file.filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a_old.so", "b_tool.so", "c_broken.so"}));

    std::vector<std::string> messages;
    // Messages follow the sorted file order. The old-ABI file reports its interface version, the
    // broken file cannot be loaded, and only b_tool is described as a tool.
    std::vector<plugins::PluginDescription> tools = plugins::FindPlugins({folder}, DORIRAV_KIND_TOOL, &messages);
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].name, "Report tool");
    EXPECT_TRUE(plugins::FindPlugins({folder}, DORIRAV_KIND_VIEW).empty());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("interface version 99"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("Cannot load"), std::string::npos) << messages[1];

    // Loading never moves the working directory.
    const fs::path workingDirectory = fs::current_path();
    std::string message;
    EXPECT_EQ(plugins::RunTool(folder / "b_tool.so", requests, message), 0);
    // A plug-in with the wrong interface version is not run, so RunTool gives no answer at all
    // rather than a status.
    EXPECT_FALSE(plugins::RunTool(folder / "a_old.so", requests, message).has_value());
    EXPECT_EQ(fs::current_path(), workingDirectory);
}

}  // namespace
}  // namespace dorirav::testing
