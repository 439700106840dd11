// One member of an ensemble: its own copy of the project with its numbers
// set, run and saved as `run --save` does, and the values the run saved
// written where the ensemble gathers them.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "app/cli/ensemble_support.h"
#include "app/cli/run_progress.h"
#include "model/items.h"
#include "model/value.h"
#include "project/ensemble_results.h"
#include "project/run_engine.h"

namespace dorirav::cli {
namespace {

namespace fs = std::filesystem;

// Writes the file whole or not at all.
void WriteWhole(const fs::path& path, const std::string& text) {
    // The text goes to a sibling ".part" file first and is renamed onto the target only after the
    // stream reports no error. A reader of the folder therefore sees either no values file or a
    // complete one, never a half-written one.
    const fs::path partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        // The stream is tested after close, so a failed open, write or final flush all throw here.
        // The target is then left untouched, and the ".part" file may remain.
        if (!out) throw CommandError("cannot write " + partial.string());
    }
    fs::rename(partial, path);
}

// The member's numbers, as "OBJECT/TEMPLATE=NUMBER".
std::vector<ensemble::Parameter> MemberNumbers(const Arguments& arguments) {
    std::vector<ensemble::Parameter> numbers;
    for (const std::string& text : arguments.List("--set")) {
        ensemble::Parameter parameter = ParseParameterOption(text);
        // Only a fixed list with exactly one value passes; a range or a list of several values
        // describes a sample across members, not the single number one member runs with.
        if (parameter.kind != ensemble::SampleKind::List || parameter.values.size() != 1)
            throw UsageError("a member takes one number: " + text);
        numbers.push_back(std::move(parameter));
    }
    return numbers;
}

void RunMember(const fs::path& project, const fs::path& folder, const std::vector<ensemble::Parameter>& numbers) {
    // The member works on its own copy in its folder, so the source project is never opened or
    // saved. Overwriting an existing copy lets a rerun start again from the source.
    const fs::path copy = folder / ensemble::kMemberProject;
    std::error_code error;
    fs::copy_file(project, copy, fs::copy_options::overwrite_existing, error);
    if (error) throw CommandError("cannot copy " + project.string() + " to " + copy.string() + ": " + error.message());

    // The session is made with false, where other commands pass the --yes flag, even though --yes
    // is parsed for this command.
    Session session(false);
    session.Open(copy.string());
    std::vector<std::string> names;
    std::vector<double> stored;
    for (const ensemble::Parameter& number : numbers) {
        TOMEValue& value = ScalarParameter(session, number);
        value.SetScalar(number.values.front());
        names.push_back(number.Name());
        // The data's precision may round the number; the results show what the run used.
        stored.push_back(value.GetScalar());
    }
    TOMEManager& manager = session.Manager();
    // No start or finish is passed, so the run period is prepared from what the project copy
    // holds; any returned text stops the member before it runs.
    if (const std::optional<std::string> problem = PrepareRunPeriod(manager, std::nullopt, std::nullopt))
        throw CommandError(*problem);
    // The run count is taken before the run so that the code below can tell whether the run added
    // a saved-values entry; a run that saves nothing adds none.
    const int runsBefore = manager.GetFileAccess().ParseLibs.Count();
    const bool succeeded = RunWithProgress(manager);
    PrintRunMessages();
    session.CheckQuestions();
    // Messages are printed and questions checked before the failure is thrown, so the error text
    // can point at them; the copy is saved only after a successful run.
    if (!succeeded) throw CommandError("the run failed; its messages are above");
    session.Save();

    std::ostringstream values;
    const TOMEProjectData& data = manager.GetFileAccess();
    // A new run is taken to be the last entry, and only when the count grew; for example, 2 runs
    // before and 3 after picks entry 2.
    const TOMEParseLib* run = data.ParseLibs.Count() > runsBefore ? data.ParseLibs.ItemAt(data.ParseLibs.Count() - 1)
                                                                  : nullptr;
    if (run == nullptr) std::cerr << "The run saved no values: the project has no data to save.\n";
    // The values file is written even when no run was found, so it always carries the member's
    // names and the numbers the data stored.
    ensemble::WriteMemberValues(values, names, stored, run, manager.GetRunClock());
    WriteWhole(folder / ensemble::kMemberValues, values.str());
}

}  // namespace

int CommandEnsembleMember(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"}, {"--set"});
    const fs::path project = fs::absolute(arguments.At(0, "PROJECT.zud"));
    const fs::path folder = fs::absolute(arguments.At(1, "FOLDER"));
    const std::vector<ensemble::Parameter> numbers = MemberNumbers(arguments);
    if (numbers.empty()) throw UsageError("--set OBJECT/TEMPLATE=NUMBER is needed");
    fs::create_directories(folder);
    // Old values and error files are removed before the run, so a result left by an earlier
    // attempt is never read as this attempt's outcome.
    fs::remove(folder / ensemble::kMemberValues);
    fs::remove(folder / ensemble::kMemberError);
    try {
        RunMember(project, folder, numbers);
    } catch (const std::exception& failure) {
        // What the gathering reports for this member.
        std::ofstream(folder / ensemble::kMemberError, std::ios::binary) << failure.what() << '\n';
        // The error file is written and the exception is rethrown, so the command itself still
        // fails.
        throw;
    }
    return kSuccess;
}

}  // namespace dorirav::cli
