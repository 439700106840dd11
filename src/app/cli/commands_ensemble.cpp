// dorirav ensemble: runs a project many times with sampled parameters, in
// parallel processes here, as shell commands for any scheduler, or as a
// Slurm job array; and gathers what the members saved into one results file
// with summaries across the members.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "app/cli/ensemble_support.h"
#include "app/cli/options.h"
#include "project/ensemble_results.h"

namespace dorirav::cli {
namespace {

namespace fs = std::filesystem;

// The words that run member `member` (from 1) of the plan.
std::vector<std::string> MemberWords(const fs::path& program, const fs::path& project, const fs::path& results,
                                     const ensemble::EnsemblePlan& plan, int member) {
    // Member 2 reads plan.members[1], and each parameter name is paired with its sampled value
    // after a single "--set", giving words of the form "program ensemble-member PROJECT FOLDER
    // --set name=value ...".
    std::vector<std::string> words{program.string(), "ensemble-member", project.string(),
                                   ensemble::MemberFolder(results, member).string(), "--set"};
    const std::vector<double>& values = plan.members[static_cast<std::size_t>(member - 1)];
    for (std::size_t p = 0; p < plan.names.size(); ++p)
        words.push_back(plan.names[p] + "=" + ensemble::FormatNumber(values[p]));
    return words;
}

// Makes the members' folder afresh with the plan in it. A folder left by an
// earlier ensemble is replaced; any other folder of that name is refused.
void PrepareMembersFolder(const fs::path& results, const ensemble::EnsemblePlan& plan) {
    const fs::path folder = ensemble::MembersFolder(results);
    // The plan file is the mark of a folder made here; without it the folder is left untouched and
    // the command stops.
    if (fs::exists(folder)) {
        if (!fs::exists(ensemble::PlanFile(results)))
            throw CommandError(folder.string() + " exists and was not made by an ensemble; choose another --out");
        fs::remove_all(folder);
    }
    fs::create_directories(folder);
    // Member folders are numbered from 1 up to the member count, matching the numbers used by
    // MemberWords and the Slurm array.
    for (int member = 1; member <= static_cast<int>(plan.members.size()); ++member)
        fs::create_directory(ensemble::MemberFolder(results, member));
    // The plan is written after the folders, so the mark exists only once the layout is complete.
    ensemble::WritePlan(ensemble::PlanFile(results), plan);
}

// Gathers the results and says what happened; the exit code.
int Gather(const fs::path& results) {
    const ensemble::GatherReport report = ensemble::GatherResults(results);
    for (const std::string& problem : report.problems) std::cerr << problem << '\n';
    std::cout << "Gathered " << report.gathered << " of " << report.members << " members into " << results.string()
              << " and " << ensemble::SummaryFile(results).string() << '\n';
    // The exit code is success only when every member was gathered.
    return report.gathered == report.members ? kSuccess : kFailed;
}

// Runs the members here, `jobs` at a time; a member that fails is reported
// and the others go on.
void RunHere(const fs::path& project, const fs::path& results, const ensemble::EnsemblePlan& plan, int jobs) {
    const fs::path program = OwnProgram();
    const int members = static_cast<int>(plan.members.size());
    // Running children are tracked by pid, so a finished pid can be mapped back to its member
    // number.
    std::map<pid_t, int> running;
    int next = 1;
    int finished = 0;
    while (next <= members || !running.empty()) {
        // New members are started until there are `jobs` children or no members are left.
        while (static_cast<int>(running.size()) < jobs && next <= members) {
            const fs::path memberFolder = ensemble::MemberFolder(results, next);
            try {
                const std::vector<std::string> words = MemberWords(program, project, results, plan, next);
                running.emplace(StartLogged(words, memberFolder / "member.log"), next);
            } catch (const CommandError& error) {
                std::cerr << "Member " << next << " could not start: " << error.what() << '\n';
                // A member that cannot start gets an error file in its own folder, and it counts
                // as finished so the progress total still reaches `members`.
                std::ofstream(memberFolder / ensemble::kMemberError) << error.what() << '\n';
                ++finished;
            }
            ++next;
        }
        // When every remaining member failed to start, nothing is waited for, and the outer
        // condition ends the loop.
        if (running.empty()) continue;
        int status = 0;
        // waitpid(-1) returns any child of this process; pids not in the map are skipped below.
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            // A wait interrupted by a signal is simply retried; any other wait error ends the
            // whole run.
            if (errno == EINTR) continue;
            throw CommandError("lost track of the members");
        }
        const auto found = running.find(pid);
        if (found == running.end()) continue;
        const int member = found->second;
        running.erase(found);
        ++finished;
        // Non-zero exits and deaths by signal are only reported; the members still running go on,
        // and Gather then decides the exit code.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::cerr << "Member " << member << " failed (" << ExitText(status) << "); see "
                      << (ensemble::MemberFolder(results, member) / "member.log").string() << '\n';
        // Progress lines are written only when standard error is a terminal, so logs that capture
        // it stay quiet.
        if (::isatty(STDERR_FILENO) != 0) std::cerr << "Finished " << finished << " of " << members << " members\n";
    }
}

// Writes a file of shell text that only its owner may change, executable.
void WriteScript(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw CommandError("cannot write " + path.string());
    // This gives mode 0755: everyone may read and run the script, and only the owner may write it.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// The job id sbatch --parsable printed ("id" or "id;cluster").
std::string SubmittedId(const Captured& submitted, const std::string& what) {
    // Everything before the first ';' or newline is kept, so "4321;cluster" gives "4321".
    const std::string id = submitted.output.substr(0, submitted.output.find_first_of(";\n"));
    // The id must be all digits and sbatch must have exited with 0; otherwise the command stops
    // with sbatch's output in the message.
    if (submitted.exitCode != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        throw CommandError("sbatch did not take the " + what + " (exit code " + std::to_string(submitted.exitCode) +
                           ")" + (submitted.output.empty() ? "" : ": " + submitted.output));
    return id;
}

// --partition and --time as sbatch options ("--time=30"), each one word
// since it becomes a line of the job scripts.
std::vector<std::string> SlurmOptions(const Arguments& arguments) {
    std::vector<std::string> options;
    for (const char* option : {"--partition", "--time"})
        if (const std::string* value = arguments.Option(option)) {
            // Each value becomes an "#SBATCH" line, so empty values and values with whitespace,
            // quotes or backslashes are refused.
            if (value->empty() || value->find_first_of(" \t\r\n\"'\\") != std::string::npos)
                throw UsageError(std::string(option) + " takes one word, not '" + *value + "'");
            options.push_back(std::string(option) + "=" + *value);
        }
    return options;
}

// Writes the job array of the members and the gathering job beside the
// plan and submits both, the gathering to start when every member has ended.
void SubmitToSlurm(const fs::path& project, const fs::path& results, const ensemble::EnsemblePlan& plan,
                   const std::vector<std::string>& slurmOptions) {
    const fs::path program = OwnProgram();
    const fs::path folder = ensemble::MembersFolder(results);
    const int members = static_cast<int>(plan.members.size());
    std::string options;
    for (const std::string& option : slurmOptions) options += "#SBATCH " + option + "\n";

    // The log paths go on sbatch's command line, where a path may hold spaces.
    std::string array = "#!/bin/sh\n#SBATCH --job-name=dorirav-ensemble\n#SBATCH --array=1-" +
                        std::to_string(members) + "\n" + options + "case \"$SLURM_ARRAY_TASK_ID\" in\n";
    for (int member = 1; member <= members; ++member)
        array += std::to_string(member) + ") exec " +
                 ShellCommand(MemberWords(program, project, results, plan, member)) + " ;;\n";
    // This line is reached only for a task id that no case matched, and it exits with status 1.
    array += "esac\necho \"no member $SLURM_ARRAY_TASK_ID in this ensemble\" >&2\nexit 1\n";
    const fs::path arrayScript = folder / "members.sbatch";
    WriteScript(arrayScript, array);

    const fs::path gatherScript = folder / "gather.sbatch";
    WriteScript(gatherScript, "#!/bin/sh\n#SBATCH --job-name=dorirav-gather\n" + options + "exec " +
                                  ShellCommand({program.string(), "ensemble", "--gather", "--out", results.string()}) +
                                  "\n");

    const std::string arrayId = SubmittedId(
        RunCaptured({"sbatch", "--parsable", "--output=" + (folder / "member-%a" / "member.log").string(),
                     arrayScript.string()}),
        "job array of the members");
    // afterany starts the gathering once all array tasks have ended, whether or not they
    // succeeded; Gather then reports the members that are missing.
    std::vector<std::string> gatherWords{"sbatch", "--parsable", "--dependency=afterany:" + arrayId,
                                         "--output=" + (folder / "gather.log").string(), gatherScript.string()};
    const std::string gatherId = SubmittedId(RunCaptured(gatherWords), "gathering job");
    std::cout << "Submitted job array " << arrayId << " (" << members << " members) and job " << gatherId
              << " to gather them into " << results.string() << " when they have ended\n";
}

}  // namespace

int CommandEnsemble(const Words& words) {
    const Arguments arguments =
        ParseArguments(words, {"--members", "--out", "--jobs", "--seed", "--partition", "--time"},
                       {"--gather", "--emit-commands", "--slurm", "--yes"}, {"--set"});
    const std::string* out = arguments.Option("--out");
    if (out == nullptr) throw UsageError("--out RESULTS.csv is needed");
    // An absolute, normalised path keeps the member commands and job scripts valid whatever
    // directory they later run in.
    const fs::path results = fs::absolute(*out).lexically_normal();
    if (results.filename().empty() || results.stem().empty()) throw UsageError("--out names a file: RESULTS.csv");
    if (arguments.Flag("--gather")) {
        // A gather takes no project and no parameters, only the results file.
        if (!arguments.positional.empty() || !arguments.List("--set").empty())
            throw UsageError("--gather takes only --out RESULTS.csv");
        return Gather(results);
    }
    const bool emit = arguments.Flag("--emit-commands");
    const bool slurm = arguments.Flag("--slurm");
    if (emit && slurm) throw UsageError("--emit-commands and --slurm go one at a time");
    if (!slurm && (arguments.Option("--partition") != nullptr || arguments.Option("--time") != nullptr))
        throw UsageError("--partition and --time go with --slurm");
    if ((emit || slurm) && arguments.Option("--jobs") != nullptr)
        throw UsageError("--jobs is for members run here, not with --emit-commands or --slurm");

    // The Slurm options are validated before the project is opened, so a malformed --time fails
    // early.
    const std::vector<std::string> slurmOptions = SlurmOptions(arguments);
    const fs::path project = fs::absolute(arguments.At(0, "PROJECT.zud"));
    // When the results file does not exist yet, equivalent sets the error code and returns false
    // instead of throwing.
    if (std::error_code error; fs::equivalent(project, results, error))
        throw UsageError("--out would write over the project; choose another RESULTS.csv");
    std::vector<ensemble::Parameter> parameters;
    for (const std::string& text : arguments.List("--set")) parameters.push_back(ParseParameterOption(text));
    std::optional<int> members;
    if (arguments.Option("--members") != nullptr) members = NumberOption(arguments, "--members", 1, 1);
    // sysconf can return -1; the max keeps the default job count at 1 or more.
    const int processors = std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
    const int jobs = NumberOption(arguments, "--jobs", processors, 1);
    std::uint64_t seed = 0;
    if (arguments.Option("--seed") != nullptr) {
        seed = NumberOption<std::uint64_t>(arguments, "--seed", 0, 0);
    } else {
        // Two 32-bit draws fill one 64-bit seed, which is printed so the same plan can be sampled
        // again with --seed.
        seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
        std::cerr << "Sampled with --seed " << seed << '\n';
    }
    ensemble::EnsemblePlan plan;
    try {
        plan = ensemble::SamplePlan(parameters, members, seed);
    } catch (const ensemble::ParameterError& error) {
        // Bad parameter text becomes a usage error, exit code 2.
        throw UsageError(error.what());
    }
    {
        // Every parameter names a number of the project before anything runs.
        Session session(arguments.Flag("--yes"));
        session.Open(project.string());
        for (const ensemble::Parameter& parameter : parameters) ScalarParameter(session, parameter);
        if (session.Manager().GetFileAccess().SaveValues.Count() == 0)
            throw CommandError("the project saves no values; choose the data to save (run --save-values) first");
    }
    // Every check comes before this call, so a failed check leaves the folders of an earlier
    // ensemble in place.
    PrepareMembersFolder(results, plan);

    if (emit) {
        // With --emit-commands nothing runs here; the commands go to standard output and the
        // gather hint to standard error, so the output can be piped to a scheduler.
        for (int member = 1; member <= static_cast<int>(plan.members.size()); ++member)
            std::cout << ShellCommand(MemberWords(OwnProgram(), project, results, plan, member)) << '\n';
        std::cerr << "When they have run: " << ShellCommand({OwnProgram().string(), "ensemble", "--gather", "--out",
                                                             results.string()})
                  << '\n';
        return kSuccess;
    }
    if (slurm) {
        SubmitToSlurm(project, results, plan, slurmOptions);
        return kSuccess;
    }
    // The job count is capped at the member count, so no more processes are allowed than there are
    // members to run.
    RunHere(project, results, plan, std::min(jobs, static_cast<int>(plan.members.size())));
    return Gather(results);
}

}  // namespace dorirav::cli
