// The run library on the command line: every run with its saved values
// grouped by object, as the run library view shows them; deleting a run;
// writing a run's values as spreadsheet files.
#include <filesystem>
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "model/value.h"
#include "project/run_library.h"
#include "project/value_text.h"

namespace dorirav::cli {
namespace {

// Runs are numbered from 1 in the order of ParseLibs, so the #N printed here is the number the
// command's usage tells users to pass as RUN.
void ListRuns(const TOMEProjectData& project) {
    int number = 0;
    for (const TOMEParseLib* run : project.ParseLibs) {
        std::cout << '#' << ++number << ' ' << run->MakeParseLibName() << '\n';
        for (const SavedValueGroup& group : GroupSavedValues(*run)) {
            // A group with no object is captioned kDeletedDataCaption instead of an object name.
            std::cout << "  " << (group.object != nullptr ? group.object->ObjectName() : kDeletedDataCaption) << '\n';
            for (const TOMEParseRes* saved : group.values)
                std::cout << "    " << saved->MakeParseResName() << " = " << ValueToText(saved->Value) << '\n';
        }
    }
}

}  // namespace

int CommandRuns(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--delete", "--export"}, {"--yes"});
    const std::string* toDelete = arguments.Option("--delete");
    const std::string* toExport = arguments.Option("--export");
    // The two actions exclude each other; with neither option given, the command only lists.
    if (toDelete != nullptr && toExport != nullptr) throw UsageError("--delete and --export go one at a time");
    Session session(arguments.Flag("--yes"));
    session.Open(arguments.At(0, "PROJECT.zud"));
    TOMEManager& manager = session.Manager();
    if (toDelete != nullptr) {
        TOMEParseLib& run = FindRun(manager.GetFileAccess(), *toDelete);
        // The caption is copied before DeleteParseLib, so the message can still name the run; the
        // run is not used after the call.
        const std::string caption = run.MakeParseLibName();
        manager.DeleteParseLib(&run);
        // Only deletion saves the project; export and listing leave the project file as it was.
        session.Save();
        std::cout << "Deleted " << caption << '\n';
    } else if (toExport != nullptr) {
        const std::filesystem::path folder = arguments.At(1, "FOLDER");
        const TOMEParseLib& run = FindRun(manager.GetFileAccess(), *toExport);
        // create_directories also makes any missing parent folders and does nothing when the
        // folder exists; each name ExportRunValues returns is printed joined to the folder.
        std::filesystem::create_directories(folder);
        for (const std::string& file : ExportRunValues(run, folder)) std::cout << (folder / file).string() << '\n';
    } else {
        ListRuns(manager.GetFileAccess());
    }
    return kSuccess;
}

}  // namespace dorirav::cli
