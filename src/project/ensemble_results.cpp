/*
 * Gathers the runs of an ensemble's members into one long-form results CSV and one per-element
 * summary CSV, and reads and writes the plan of parameter values behind them. WriteMemberValues
 * writes each member's values.csv under the header MemberHeader builds, and GatherMember later
 * accepts a file only when its first line is that exact header. GatherResults reads the plan, then
 * for each member checks its whole values file before copying the lines, led by the member number,
 * into the results. The same loop feeds each element's key and value to Summaries. Both output
 * files go through WholeFile, so an existing results file is replaced only by a complete one.
 */
#include "project/ensemble_results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "model/calendar.h"
#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"
#include "runtime/run_clock.h"

namespace dorirav::ensemble {

namespace {

// GatherMember expects parameters + kKeyColumns + 1 fields on each line, the last field being the
// value.
constexpr int kKeyColumns = 6;  // object, template, step, date, row, column

std::string JoinCsv(const std::vector<std::string>& fields) {
    std::string line;
    // Each field is quoted as needed, so {"a", "b,c"} gives a,"b,c".
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : ",") + CsvField(fields[i]);
    return line;
}

std::string MemberHeader(const std::vector<std::string>& names) {
    // An empty name list gives kValueColumns without a leading comma; {"k"} gives
    // "k,object,template,step,date,row,column,value".
    return JoinCsv(names) + (names.empty() ? "" : ",") + kValueColumns;
}

// The object's path of names below the root object, as objects are named
// on the command line; the root object by its own name.
std::string ObjectPath(const TOMEDObject& object) {
    // Walks up the parents and prepends each name, but stops before the object with no parent; for
    // root R holding A holding B, B gives "A/B".
    std::string path;
    for (const TOMEDObject* item = &object; item->Parent != nullptr; item = item->Parent)
        path = item->Name + (path.empty() ? "" : "/" + path);
    return path.empty() ? object.Name : path;
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Writes to a temporary name and puts the file in place when it is whole.
class WholeFile {
public:
    // The ".part" file sits beside the target, so Commit renames within the same folder.
    explicit WholeFile(std::filesystem::path path) : path_(std::move(path)), temporary_(path_.string() + ".part") {
        out_.open(temporary_, std::ios::binary | std::ios::trunc);
        if (!out_) throw std::runtime_error("cannot create " + temporary_.string());
    }
    ~WholeFile() {
        // Reached without Commit, for example when an exception unwinds, the partial file is
        // deleted and the target is not touched.
        if (!committed_) {
            out_.close();
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
        }
    }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    std::ofstream& Stream() { return out_; }
    void Commit() {
        out_.close();
        // Closing flushes, and any earlier write failure stays in the stream state, so a short
        // write is caught here before the rename.
        if (!out_) throw std::runtime_error("error writing " + temporary_.string());
        // Replaces any existing target; if the rename throws, committed_ stays false and the
        // destructor removes the partial file.
        std::filesystem::rename(temporary_, path_);
        committed_ = true;
    }

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::ofstream out_;
    bool committed_ = false;
};

// The elements of every member, by object, template, step, date, row and
// column, in the order first met.
class Summaries {
public:
    // Values that are not finite (a model may make them) are kept in the
    // results but left out of the summaries.
    void Add(const std::string& key, double value) {
        // A new key takes the next index, which keeps keys_ and values_ parallel and in first-met
        // order.
        auto [found, added] = index_.try_emplace(key, keys_.size());
        if (added) {
            keys_.push_back(key);
            values_.emplace_back();
        }
        // A non-finite value still registers its key, so an element with only such values gets a
        // line with count 0.
        if (std::isfinite(value)) values_[found->second].push_back(value);
    }

    void Write(std::ostream& out) {
        out << kSummaryColumns << '\n';
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            std::vector<double>& values = values_[i];
            if (values.empty()) {
                // The count is 0 and the six statistics columns, mean to p95, are left empty.
                out << keys_[i] << ",0,,,,,,\n";
                continue;
            }
            // Sorted in place: min and max are then front and back, and Percentile needs ascending
            // input.
            std::sort(values.begin(), values.end());
            double sum = 0;
            for (const double value : values) sum += value;
            out << keys_[i] << ',' << values.size() << ',' << FormatNumber(sum / static_cast<double>(values.size()))
                << ',' << FormatNumber(values.front()) << ',' << FormatNumber(values.back());
            // For {1,2,3,4} and p 0.05, h is 0.15, giving 1 + 0.15 * (2 - 1) = 1.15.
            for (const double p : {0.05, 0.5, 0.95}) out << ',' << FormatNumber(Percentile(values, p));
            out << '\n';
        }
    }

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::string> keys_;
    std::vector<std::vector<double>> values_;
};

// Copies member `member`'s values into the results and the summaries; a
// problem line when it left none that fit the plan.
std::optional<std::string> GatherMember(const std::filesystem::path& results, const EnsemblePlan& plan, int member,
                                        std::ostream& out, Summaries& summaries) {
    const std::filesystem::path folder = MemberFolder(results, member);
    const std::string name = "member " + std::to_string(member);
    std::ifstream in(folder / kMemberValues, std::ios::binary);
    // Without values.csv, the member's error.txt, if any, explains why.
    if (!in) {
        const std::string error = ReadWhole(folder / kMemberError);
        return name + (error.empty() ? " left no values (not run, or still running)" : " failed: " + error);
    }
    std::string line;
    // The header must match exactly, so a member run under other parameter names is rejected.
    if (!std::getline(in, line) || line != MemberHeader(plan.names))
        return name + ": " + (folder / kMemberValues).string() + " does not start with the plan's columns";
    // The member's lines are checked whole before any goes into the results.
    const std::size_t parameters = plan.names.size();
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, double>> elements;
    for (int number = 2; std::getline(in, line); ++number) {
        const std::vector<std::string> fields = SplitCsvLine(line);
        double value = 0;
        // SplitCsvLine always returns at least one field, so back() is valid even for an empty
        // line.
        const std::string& last = fields.back();
        // The whole last field must parse as a number; trailing text such as "1.5x" is rejected.
        const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), value);
        if (fields.size() != parameters + kKeyColumns + 1 || last.empty() || error != std::errc() ||
            end != last.data() + last.size())
            return name + ": line " + std::to_string(number) + " of " + (folder / kMemberValues).string() +
                   " is not a line of values";
        // The member's line is kept exactly as written rather than rebuilt from fields.
        lines.push_back(std::move(line));
        // The key is the six key columns, re-quoted, without the parameters or the value, so the
        // same element from members with different parameters shares one summary line.
        elements.emplace_back(JoinCsv({fields.begin() + static_cast<std::ptrdiff_t>(parameters), fields.end() - 1}),
                              value);
    }
    const std::string prefix = std::to_string(member) + ",";
    // Nothing is written until every line has passed, so a bad last line keeps all of this
    // member's lines out of the results.
    for (const std::string& text : lines) out << prefix << text << '\n';
    for (const auto& [key, value] : elements) summaries.Add(key, value);
    return std::nullopt;
}

}  // namespace

std::filesystem::path MembersFolder(const std::filesystem::path& results) {
    // "out/run.csv" gives "out/run-members".
    return results.parent_path() / (results.stem().string() + "-members");
}

std::filesystem::path MemberFolder(const std::filesystem::path& results, int member) {
    return MembersFolder(results) / ("member-" + std::to_string(member));
}

std::filesystem::path PlanFile(const std::filesystem::path& results) { return MembersFolder(results) / "plan.csv"; }

std::filesystem::path SummaryFile(const std::filesystem::path& results) {
    // "out/run.csv" gives "out/run-summary.csv".
    return results.parent_path() / (results.stem().string() + "-summary" + results.extension().string());
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    // Inner quotes are doubled: a"b becomes "a""b".
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::vector<std::string> SplitCsvLine(const std::string& line) {
    // Starts with one empty field, so "" gives one field and "a," gives two.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // A quote opens quoting anywhere in a field, so a"b,c"d is one field, ab,cd.
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

void WritePlan(const std::filesystem::path& path, const EnsemblePlan& plan) {
    WholeFile file(path);
    file.Stream() << "member," << JoinCsv(plan.names) << '\n';
    for (std::size_t k = 0; k < plan.members.size(); ++k) {
        // Members are numbered from 1, which ReadPlan checks line by line.
        file.Stream() << k + 1;
        for (const double value : plan.members[k]) file.Stream() << ',' << FormatNumber(value);
        file.Stream() << '\n';
    }
    file.Commit();
}

EnsemblePlan ReadPlan(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the ensemble's plan " + path.string());
    const auto malformed = [&path](int number) {
        return std::runtime_error(path.string() + " line " + std::to_string(number) + " is not a line of the plan");
    };
    EnsemblePlan plan;
    std::string line;
    if (!std::getline(in, line)) throw malformed(1);
    std::vector<std::string> header = SplitCsvLine(line);
    // At least one parameter name is required after "member".
    if (header.size() < 2 || header.front() != "member") throw malformed(1);
    plan.names.assign(header.begin() + 1, header.end());
    for (int number = 2; std::getline(in, line); ++number) {
        const std::vector<std::string> fields = SplitCsvLine(line);
        // Each line must have the header's field count and number its member 1, 2, 3… in order, up
        // to kMaxMembers.
        if (fields.size() != header.size() || fields.front() != std::to_string(number - 1) ||
            number - 1 > kMaxMembers)
            throw malformed(number);
        std::vector<double>& values = plan.members.emplace_back();
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const std::optional<double> value = ParseNumber(fields[i]);
            if (!value) throw malformed(number);
            values.push_back(*value);
        }
    }
    // A plan with only a header is rejected.
    if (plan.members.empty()) throw std::runtime_error(path.string() + " names no members");
    return plan;
}

void WriteMemberValues(std::ostream& out, const std::vector<std::string>& names, const std::vector<double>& values,
                       const TOMEParseLib* run, const TOMETemporalManager& clock) {
    // The header is written even without a run, so such a file is accepted by GatherMember and
    // adds no elements.
    out << MemberHeader(names) << '\n';
    if (run == nullptr) return;
    std::string parameters;
    // Each value is followed by a comma, so the object column can follow directly.
    for (const double value : values) parameters += FormatNumber(value) + ",";
    for (const TOMEParseRes* saved : run->ParseResults) {
        const TOMEDataInst* data = saved->ParentData;
        // Results missing a value, its data, object or template are skipped.
        if (saved->Value == nullptr || data == nullptr || data->Object == nullptr || data->DataTemplate == nullptr)
            continue;
        const TOMEValue& value = *saved->Value;
        const std::string lead = parameters + CsvField(ObjectPath(*data->Object)) + "," +
                                 CsvField(data->DataTemplate->Name) + "," + std::to_string(saved->RunStep) + ",";
        const TOMETemporal* temporal = value.IsTemporal() ? value.Temporal() : nullptr;
        std::string stepDate;
        // A non-temporal value in a run over dates takes the date of its run step; otherwise, or
        // at steps below 1, the date stays empty.
        if (temporal == nullptr && clock.Temporal && saved->RunStep >= 1)
            stepDate = FormatStepDate(clock.StepLength, StepDate(saved->RunStep, clock.StepLength, clock.StartDate));
        // Rows and columns count from 1, and GetElement takes the column first.
        for (int y = 1; y <= value.Height(); ++y)
            for (int x = 1; x <= value.Width(); ++x) {
                // For a temporal value, column x is the step whose date is shown.
                const std::string date = temporal != nullptr
                                             ? FormatStepDate(temporal->StepLength(),
                                                              StepDate(x, temporal->StepLength(), temporal->StartDate()))
                                             : stepDate;
                out << lead << CsvField(date) << ',' << y << ',' << x << ',' << FormatNumber(value.GetElement(x, y))
                    << '\n';
            }
    }
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) throw std::invalid_argument("a percentile of no numbers");
    // For n = 5 and p = 0.95, h = 3.8, giving x[3] + 0.8 * (x[4] - x[3]).
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto low = static_cast<std::size_t>(std::floor(h));
    // Covers p = 1 and a single number: with n = 1, h = 0 and low + 1 = 1, so the only value is
    // returned.
    if (low + 1 >= sorted.size()) return sorted.back();
    return sorted[low] + (h - static_cast<double>(low)) * (sorted[low + 1] - sorted[low]);
}

GatherReport GatherResults(const std::filesystem::path& results) {
    // A plan that cannot be read throws before any output file is opened.
    const EnsemblePlan plan = ReadPlan(PlanFile(results));
    GatherReport report;
    report.members = static_cast<int>(plan.members.size());
    WholeFile file(results);
    file.Stream() << "member," << MemberHeader(plan.names) << '\n';
    Summaries summaries;
    for (int member = 1; member <= report.members; ++member) {
        // A member's problem is recorded and gathering goes on with the next member.
        if (std::optional<std::string> problem = GatherMember(results, plan, member, file.Stream(), summaries))
            report.problems.push_back(*problem);
        else
            ++report.gathered;
    }
    // The summary is committed first; if that throws, the results' partial file is removed and the
    // old results stay.
    WholeFile summary(SummaryFile(results));
    summaries.Write(summary.Stream());
    summary.Commit();
    file.Commit();
    return report;
}

}  // namespace dorirav::ensemble
