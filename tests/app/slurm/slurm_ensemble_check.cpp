// An ensemble of the catchment example on a real Slurm: a private
// single-node cluster started for the test, six members with different drain
// rates submitted as a job array with a dependent gathering job, and every
// member compared with an ordinary sequential run. When the daemons cannot
// start, the reason is printed and the program exits with 77, which ctest
// counts as skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "cli_fixture.h"
#include "ensemble_comparison.h"

namespace dorirav::testing {
namespace {

constexpr int kSkipped = 77;

// Runs a shell command; its exit code and what it printed.
ToolRun Shell(const std::string& command) {
    ToolRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class SlurmEnsemble : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        slurm_ = PathOf("slurm");
        const ToolRun started = Shell(std::string(PRIVATE_SLURM_SCRIPT) + " start '" + slurm_ + "'");
        if (started.exitCode != 0) GTEST_SKIP() << "Slurm could not start here:\n" << started.output;
        running_ = true;
        ::setenv("SLURM_CONF", (slurm_ + "/slurm.conf").c_str(), 1);
    }
    void TearDown() override {
        if (running_) Shell(std::string(PRIVATE_SLURM_SCRIPT) + " stop '" + slurm_ + "'");
        CliFixture::TearDown();
    }

    std::string slurm_;
    bool running_ = false;
};

TEST_F(SlurmEnsemble, SixMembersOnAJobArrayEqualSequentialRuns) {
    const std::string project = PathOf("catchment.zud");
    ASSERT_EQ(Tool({"import", project, std::string(DORIRAV_SOURCE_DIR) + "/examples/catchment.dom"}).exitCode, 0);
    ASSERT_EQ(Tool({"compile", project}).exitCode, 0);
    // A folder with a space, which the job scripts must quote.
    const std::string results = PathOf("two words/flows.csv");
    const ToolRun submitted = Tool({"ensemble", project, "--set", "Upper/DrainRate=uniform:0.02:0.1", "--members",
                                    "6", "--seed", "19", "--out", results, "--slurm", "--partition", "local",
                                    "--time", "10"},
                                   ToolErrors::Merged);
    ASSERT_EQ(submitted.exitCode, 0) << submitted.output;
    EXPECT_NE(submitted.output.find("(6 members)"), std::string::npos) << submitted.output;

    // The gathering job writes the results last, whole, once every member has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!std::filesystem::exists(results) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string gatherLog = "two words/flows-members/gather.log";
    ASSERT_TRUE(std::filesystem::exists(results)) << Shell("squeue; cat '" + PathOf(gatherLog) + "'").output;
    EXPECT_NE(Read(gatherLog).find("Gathered 6 of 6 members"), std::string::npos) << Read(gatherLog);

    const EnsembleResults gathered = ReadEnsembleResults(results);
    ASSERT_EQ(gathered.members.size(), 6u);
    for (const auto& [number, member] : gathered.members) {
        ASSERT_EQ(member.parameters.size(), 1u);
        const std::string copy = PathOf("sequential-" + std::to_string(number) + ".zud");
        std::filesystem::copy_file(project, copy);
        // The member's number exactly as the results give it.
        ASSERT_EQ(Tool({"set", copy, "Upper", "DrainRate", "DOUBLE SCALAR 0 1 1 " + member.parameters[0]}).exitCode, 0);
        ASSERT_EQ(Tool({"run", copy, "--save"}).exitCode, 0);
        const Elements sequential = SavedElements(copy);
        EXPECT_EQ(sequential.size(), 5u * 365u);
        EXPECT_EQ(member.elements, sequential) << "member " << number << " with drain rate " << member.parameters[0];
    }
}

}  // namespace
}  // namespace dorirav::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) return dorirav::testing::kSkipped;
    return result;
}
