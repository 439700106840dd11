// Gathering an ensemble: the long-form results from what the members left,
// the summaries across members and their percentiles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "project/ensemble_results.h"

namespace dorirav::ensemble {
namespace {

namespace fs = std::filesystem;

// Reads a file as lines without their newline characters; a file that cannot be opened gives an
// empty vector.
std::vector<std::string> LinesOf(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(EnsemblePercentile, InterpolatesBetweenOrderStatistics) {
    const struct {
        std::vector<double> sorted;
        double p;
        double expected;
    } cases[] = {
        {{7}, 0.05, 7},           {{7}, 0.95, 7},         {{1, 2, 3, 4}, 0, 1},      {{1, 2, 3, 4}, 1, 4},
        {{1, 2, 3, 4}, 0.5, 2.5}, {{1, 2, 3, 4}, 0.05, 1.15}, {{1, 2, 3, 4}, 0.95, 3.85}, {{1, 2, 3}, 0.5, 2},
        {{0, 10}, 0.25, 2.5},     {{-5, -1, 0, 2, 100}, 0.95, 80.4},
    };
    // The cases fit interpolation at position p·(n − 1) between sorted values: for {1,2,3,4} at
    // 0.05 the position is 0.15, giving 1.15; for {-5,-1,0,2,100} at 0.95 it is 3.8, giving 2 +
    // 0.8·98 = 80.4. A single value is every percentile.
    for (const auto& c : cases) EXPECT_NEAR(Percentile(c.sorted, c.p), c.expected, 1e-12) << c.p;
    // No values means no percentile, so an empty input throws.
    EXPECT_THROW(Percentile({}, 0.5), std::invalid_argument);
}

TEST(EnsembleCsv, FieldsRoundTripWithCommasAndQuotes) {
    const std::vector<std::string> fields{"plain", "a,b", "say \"hi\"", "", "31/12/2001"};
    std::string line;
    // Fields with a comma or a double quote are wrapped in quotes with inner quotes doubled; the
    // empty field and the date with slashes stay bare, and splitting must give back all five
    // fields.
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + CsvField(field);
    EXPECT_EQ(line, "plain,\"a,b\",\"say \"\"hi\"\"\",,31/12/2001");
    EXPECT_EQ(SplitCsvLine(line), fields);
}

class EnsembleGather : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id and test name so that tests and processes do not share
        // it, and it is removed first in case an earlier run left it behind.
        folder_ = fs::temp_directory_path() / ("dorirav-gather-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        results_ = folder_ / "out.csv";
        plan_.names = {"Upper/DrainRate"};
        // Four members of one parameter; the plan file written here is what the gatherer reads to
        // learn the members and their parameter values.
        plan_.members = {{0.02}, {0.04}, {0.06}, {0.08}};
        fs::create_directories(MembersFolder(results_));
        WritePlan(PlanFile(results_), plan_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes one file into a member's folder, creating the folder first.
    void Leave(int member, const std::string& file, const std::string& text) {
        fs::create_directories(MemberFolder(results_, member));
        std::ofstream(MemberFolder(results_, member) / file) << text;
    }
    // A member's values file: its parameter column, then the value columns, then two rows; the
    // second object name holds a comma, so it is quoted.
    static std::string Values(const std::string& drain, double first, double second) {
        std::ostringstream text;
        text << "Upper/DrainRate," << kValueColumns << '\n'
             << drain << ",Upper,Runoff,1,01/01/2001,1,1," << first << '\n'
             << drain << ",\"Out,let\",Outflow,365,02/01/2001,1,2," << second << '\n';
        return text.str();
    }

    fs::path folder_;
    fs::path results_;
    EnsemblePlan plan_;
};

TEST_F(EnsembleGather, WritesEveryMembersValuesAndSummariesAndNamesTheMissing) {
    Leave(1, kMemberValues, Values("0.02", 1, 10));
    Leave(2, kMemberValues, Values("0.04", 2, 20));
    // Member 3 leaves only an error file, so it is reported with its message, newline dropped, and
    // left out of the results.
    Leave(3, kMemberError, "cannot open the project\n");
    Leave(4, kMemberValues, Values("0.08", 4, 40));

    const GatherReport report = GatherResults(results_);
    EXPECT_EQ(report.members, 4);
    EXPECT_EQ(report.gathered, 3);
    EXPECT_EQ(report.problems, (std::vector<std::string>{"member 3 failed: cannot open the project"}));

    // Each row gets its member number in front and keeps its fields, quotes included, in member
    // order.
    EXPECT_EQ(LinesOf(results_), (std::vector<std::string>{
                                     std::string("member,Upper/DrainRate,") + kValueColumns,
                                     "1,0.02,Upper,Runoff,1,01/01/2001,1,1,1",
                                     "1,0.02,\"Out,let\",Outflow,365,02/01/2001,1,2,10",
                                     "2,0.04,Upper,Runoff,1,01/01/2001,1,1,2",
                                     "2,0.04,\"Out,let\",Outflow,365,02/01/2001,1,2,20",
                                     "4,0.08,Upper,Runoff,1,01/01/2001,1,1,4",
                                     "4,0.08,\"Out,let\",Outflow,365,02/01/2001,1,2,40",
                                 }));
    // Of 1, 2 and 4: mean 7/3, p5 = 1 + 0.1 (2 - 1), p95 = 2 + 0.9 (4 - 2).
    EXPECT_EQ(LinesOf(SummaryFile(results_)),
              (std::vector<std::string>{kSummaryColumns,
                                        "Upper,Runoff,1,01/01/2001,1,1,3,2.3333333333333335,1,4,1.1,2,3.8",
                                        "\"Out,let\",Outflow,365,02/01/2001,1,2,3,23.333333333333332,10,40,11,20,38"}));
    // No temporary .part file is left once the results are written.
    EXPECT_FALSE(fs::exists(results_.string() + ".part"));
}

TEST_F(EnsembleGather, LeavesOutAMemberWithBadLinesWholeAndSkipsNumbersThatAreNotFinite) {
    Leave(1, kMemberValues, Values("0.02", 1, 10));
    Leave(2, kMemberValues, Values("0.04", 2, 20) + "0.04,Upper,Runoff,2,,1,1\n");
    // A header that does not start with the plan's columns drops member 3.
    Leave(3, kMemberValues, "member,something else\n");
    // A nan value still makes a well-formed line: it is kept in the long results but not counted
    // in the summary.
    Leave(4, kMemberValues, Values("0.08", 4, 40) + "0.08,Upper,Storage,1,,1,1,nan\n");

    const GatherReport report = GatherResults(results_);
    EXPECT_EQ(report.gathered, 2);
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_NE(report.problems[0].find("member 2: line 4 of"), std::string::npos) << report.problems[0];
    EXPECT_NE(report.problems[1].find("does not start with the plan's columns"), std::string::npos);
    const std::vector<std::string> lines = LinesOf(results_);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5], "4,0.08,Upper,Storage,1,,1,1,nan");
    // With no finite values the count is 0 and every statistic is left empty.
    EXPECT_EQ(LinesOf(SummaryFile(results_)).back(), "Upper,Storage,1,,1,1,0,,,,,,");
}

TEST_F(EnsembleGather, RefusesAPlanItCannotRead) {
    // A plan whose members jump from 1 to 3 cannot be read.
    std::ofstream(PlanFile(results_)) << "member,A/x\n1,0.5\n3,0.7\n";
    EXPECT_THROW(GatherResults(results_), std::runtime_error);
    fs::remove(PlanFile(results_));
    // A missing plan is refused too, and in neither case is a results file written.
    EXPECT_THROW(GatherResults(results_), std::runtime_error);
    EXPECT_FALSE(fs::exists(results_));
}

TEST(EnsembleFiles, LiveBesideTheResults) {
    const fs::path results = "/data/run/flows.csv";
    // Every path comes from the results file's folder and stem: flows.csv gives flows-members and
    // flows-summary.csv beside it.
    EXPECT_EQ(MembersFolder(results), "/data/run/flows-members");
    EXPECT_EQ(MemberFolder(results, 12), "/data/run/flows-members/member-12");
    EXPECT_EQ(PlanFile(results), "/data/run/flows-members/plan.csv");
    EXPECT_EQ(SummaryFile(results), "/data/run/flows-summary.csv");
}

}  // namespace
}  // namespace dorirav::ensemble
