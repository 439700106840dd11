#pragma once
// The files of an ensemble and the results gathered from its members.
//
// For the results file RESULTS.csv the ensemble keeps, beside it:
//   RESULTS-members/plan.csv            member,PARAMETER... (the values each member is given)
//   RESULTS-members/member-K/project.zud  member K's own copy of the project
//   RESULTS-members/member-K/values.csv   what member K's run saved, once it succeeded
//   RESULTS-members/member-K/error.txt    why member K failed, when it did
//   RESULTS-summary.csv                 per-element summaries across the members
//
// RESULTS.csv is in long form, one line per element of every saved value:
//   member,PARAMETER...,object,template,step,date,row,column,value
// `step` is the run step the value was saved at, `date` the date of the
// element (of its column for a temporal value, else of the step in a run
// over dates; empty otherwise), `row` and `column` the element's place.
//
// RESULTS-summary.csv has one line per object, template, step, date, row and
// column met in any member, in the order first met:
//   object,template,step,date,row,column,members,mean,min,max,p5,p50,p95
// `members` counts the members that gave the element. Percentiles
// interpolate linearly between order statistics (see Percentile).

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "project/ensemble_parameters.h"

namespace dorirav {

class TOMEParseLib;
class TOMETemporalManager;

namespace ensemble {

// Columns of a member's values after its parameters.
inline constexpr const char* kValueColumns = "object,template,step,date,row,column,value";
inline constexpr const char* kSummaryColumns = "object,template,step,date,row,column,members,mean,min,max,p5,p50,p95";

std::filesystem::path MembersFolder(const std::filesystem::path& results);
std::filesystem::path MemberFolder(const std::filesystem::path& results, int member);
std::filesystem::path PlanFile(const std::filesystem::path& results);
std::filesystem::path SummaryFile(const std::filesystem::path& results);
inline constexpr const char* kMemberProject = "project.zud";
inline constexpr const char* kMemberValues = "values.csv";
inline constexpr const char* kMemberError = "error.txt";

// One field as CSV writes it: quoted when it holds a comma, a quote or a
// line break.
std::string CsvField(const std::string& text);
// The fields of one CSV line.
std::vector<std::string> SplitCsvLine(const std::string& line);

void WritePlan(const std::filesystem::path& path, const EnsemblePlan& plan);
// Reads a plan written by WritePlan; std::runtime_error naming the problem.
EnsemblePlan ReadPlan(const std::filesystem::path& path);

// Writes the header and one line per element of every value the run saved,
// each led by the member's parameter values; only the header without a run.
void WriteMemberValues(std::ostream& out, const std::vector<std::string>& names, const std::vector<double>& values,
                       const TOMEParseLib* run, const TOMETemporalManager& clock);

// The p-th quantile (p in 0..1) of ascending numbers: with h = (n - 1) p,
// the order statistic x[floor h] plus (h - floor h) of the way to the next
// one, so that p = 0 is the minimum, p = 1 the maximum and p = 0.5 the
// median. Needs at least one number.
double Percentile(const std::vector<double>& sorted, double p);

struct GatherReport {
    int members = 0;     // in the plan
    int gathered = 0;    // whose values were gathered
    std::vector<std::string> problems;  // one line for every member missing
};

// Writes RESULTS.csv and RESULTS-summary.csv from what the members of the
// plan beside `results` left. Members without values are named in the
// report and left out. std::runtime_error when the plan cannot be read or a
// file cannot be written; the results files are replaced only whole.
GatherReport GatherResults(const std::filesystem::path& results);

}  // namespace ensemble
}  // namespace dorirav
