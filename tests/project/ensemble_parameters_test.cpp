// Ensemble parameters: reading OBJECT/TEMPLATE=VALUES, Latin hypercube
// sampling that is the same from a seed everywhere, and the normal quantile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "project/ensemble_parameters.h"

namespace dorirav::ensemble {
namespace {

// The standard normal cumulative probability, from the complementary error function as
// erfc(−z/√2)/2, so z = 0 gives 0.5; used here to turn sampled normal values back into
// probabilities.
double NormalProbability(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// The stratum of each point, which must be every stratum once.
void ExpectStrataOnce(const std::vector<double>& unitPoints) {
    const int n = static_cast<int>(unitPoints.size());
    std::multiset<int> strata;
    for (const double u : unitPoints) {
        // Points must lie strictly inside (0,1): a point at 1 would land in stratum n, which does
        // not exist, and a point at 0 would make NormalQuantile throw.
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Point u falls in stratum floor(u·n); with n = 4, u = 0.6 lands in stratum 2.
        strata.insert(static_cast<int>(std::floor(u * n)));
    }
    // The multiset keeps duplicates, so two points sharing a stratum show up as a count of 2 here
    // and a missing stratum as 0.
    for (int s = 0; s < n; ++s) EXPECT_EQ(strata.count(s), 1u) << "stratum " << s << " of " << n;
}

TEST(EnsembleSampling, LatinHypercubeCoversEveryStratumOnce) {
    // One generator is shared across the sizes, so each call carries on its stream; the check must
    // hold for whatever is drawn, including n = 1, where the single point only has to lie in
    // (0,1).
    std::mt19937_64 generator(7);
    for (const int n : {1, 2, 7, 100, 1000}) ExpectStrataOnce(LatinHypercube(n, generator));
}

TEST(EnsembleSampling, UniformAndNormalRangesKeepTheirStrata) {
    // Fifty members with seed 3; each range column is mapped back to the unit interval to check
    // that sampling keeps the hypercube's strata.
    const EnsemblePlan plan = SamplePlan(
        {ParseParameter("Upper/DrainRate=uniform:0.02:0.1"), ParseParameter("Lower/Area=normal:45:5")}, 50, 3);
    ASSERT_EQ(plan.members.size(), 50u);
    EXPECT_EQ(plan.names, (std::vector<std::string>{"Upper/DrainRate", "Lower/Area"}));
    std::vector<double> uniform;
    std::vector<double> normal;
    for (const std::vector<double>& member : plan.members) {
        ASSERT_EQ(member.size(), 2u);
        // The inverse of the uniform map: LO 0.02 and HI 0.1 give width 0.08, so 0.06 maps back to
        // 0.5.
        uniform.push_back((member[0] - 0.02) / 0.08);
        // Standardises and then takes the probability: 50 gives z = 1, about 0.841, which is
        // stratum 42 of 50.
        normal.push_back(NormalProbability((member[1] - 45) / 5));
    }
    ExpectStrataOnce(uniform);
    ExpectStrataOnce(normal);
}

TEST(EnsembleSampling, TheSeedRepeatsTheSampleAndTheNumbersAreFixed) {
    const std::vector<Parameter> parameters{ParseParameter("A/x=uniform:0:1"), ParseParameter("A/y=1,2,3,4"),
                                           ParseParameter("A/z=normal:0:1")};
    // Without a member count the four-value list fixes it at four; the same seed with an explicit
    // 4 must give the same members, and another seed different ones.
    const EnsemblePlan first = SamplePlan(parameters, std::nullopt, 42);
    EXPECT_EQ(first.members, SamplePlan(parameters, 4, 42).members);
    EXPECT_NE(first.members, SamplePlan(parameters, 4, 43).members);
    // The same numbers from every standard library: the generator's output
    // is fixed by the standard and every transform of it is our own.
    std::vector<std::string> texts;
    // The list column comes out in its given order, 1 to 4, while the other two columns are
    // sampled; the texts are compared exactly, so any change of digits fails, not only one beyond
    // a tolerance.
    for (const std::vector<double>& member : first.members)
        texts.push_back(FormatNumber(member[0]) + " " + FormatNumber(member[1]) + " " + FormatNumber(member[2]));
    EXPECT_EQ(texts, (std::vector<std::string>{"0.28406817090810926 1 0.6842637794441824",
                                                "0.2258172416070946 2 0.3343079320768711",
                                                "0.7735170779407092 3 -0.19852331712197127",
                                                "0.643642576027066 4 -0.9971966407578323"}));
}

TEST(EnsembleSampling, NormalQuantileMatchesKnownPoints) {
    const struct {
        double p;
        double z;
    } cases[] = {{0.5, 0.0},
                 {0.975, 1.959963984540054},
                 {0.025, -1.959963984540054},
                 {0.8413447460685429, 1.0},
                 {1e-10, -6.361340902404056},
                 {1e-12, -7.034483825301131}};
    // The tolerance grows with |z|: at z = 1.96 it is about 3e-9, leaving room in the tails.
    for (const auto& c : cases) EXPECT_NEAR(NormalQuantile(c.p), c.z, 1e-9 * (1 + std::fabs(c.z))) << c.p;
    // About 82 probabilities from 0.001 upward must survive the round trip through the quantile
    // and back to within 1e-14.
    for (double p = 0.001; p < 1; p += 0.0123) EXPECT_NEAR(NormalProbability(NormalQuantile(p)), p, 1e-14) << p;
    // The quantile is infinite at 0 and 1, so both ends throw rather than return a value.
    EXPECT_THROW(NormalQuantile(0), std::domain_error);
    EXPECT_THROW(NormalQuantile(1), std::domain_error);
}

TEST(EnsembleParameters, ReadsEveryForm) {
    // The object is everything before the last slash, so a nested object keeps its own slashes;
    // spaces after commas, signs and exponents are all read.
    const Parameter list = ParseParameter("Reach/Gauge/Release=1, 2.5,-3,+4e-1");
    EXPECT_EQ(list.object, "Reach/Gauge");
    EXPECT_EQ(list.dataTemplate, "Release");
    EXPECT_EQ(list.kind, SampleKind::List);
    EXPECT_EQ(list.values, (std::vector<double>{1, 2.5, -3, 0.4}));

    // An object may be given as #3, and range bounds may be negative.
    const Parameter uniform = ParseParameter("#3/Rate=uniform:-1:2.5");
    EXPECT_EQ(uniform.object, "#3");
    EXPECT_EQ(uniform.kind, SampleKind::Uniform);
    EXPECT_EQ(uniform.first, -1);
    EXPECT_EQ(uniform.second, 2.5);

    // The process id in the name keeps concurrent test processes from writing the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dorirav-ensemble-rows-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    // The file mixes a comment line, a blank line, comma, tab and space separators and a CRLF
    // ending, and all three rows must still be read.
    std::ofstream(path) << "# drain, area\n0.1,120\n\n0.2\t 85\r\n  0.3   45\n";
    EXPECT_EQ(ParseParameter("A/x=file:" + path).values, (std::vector<double>{0.1, 0.2, 0.3}));
    // Columns are counted from 1 and the first is the default; asking for a third column that no
    // row has is an error.
    EXPECT_EQ(ParseParameter("A/x=file:" + path + ":2").values, (std::vector<double>{120, 85, 45}));
    EXPECT_THROW(ParseParameter("A/x=file:" + path + ":3"), ParameterError);
    std::filesystem::remove(path);
}

TEST(EnsembleParameters, RefusesWhatCannotBeUsedAndSaysWhy) {
    // 1e999 overflows to infinity and is refused like nan; uniform from -1e308 to 1e308 is too
    // wide because HI − LO exceeds the largest double; a zero column is refused before the missing
    // file is read.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"Upper", "OBJECT/TEMPLATE=VALUES"},
        {"Upper=1", "OBJECT/TEMPLATE"},
        {"/DrainRate=1", "OBJECT/TEMPLATE"},
        {"Upper/=1", "OBJECT/TEMPLATE"},
        {"Upper/DrainRate=", "needs values"},
        {"Upper/DrainRate=1,,2", "'' in 1,,2 is not a number"},
        {"Upper/DrainRate=1,x", "'x' in 1,x is not a number"},
        {"Upper/DrainRate=nan", "not a number"},
        {"Upper/DrainRate=1e999", "not a number"},
        {"Upper/DrainRate=uniform:1", "uniform:LO:HI"},
        {"Upper/DrainRate=uniform:1:2:3", "uniform:LO:HI"},
        {"Upper/DrainRate=uniform:2:1", "HI must be above LO"},
        {"Upper/DrainRate=uniform:1:1", "HI must be above LO"},
        {"Upper/DrainRate=uniform:-1e308:1e308", "too wide"},
        {"Upper/DrainRate=normal:0:0", "SD must be above 0"},
        {"Upper/DrainRate=normal:0:-1", "SD must be above 0"},
        {"Upper/DrainRate=beta:1:2", "unknown kind 'beta'"},
        {"Upper/DrainRate=file:", "needs the path"},
        {"Upper/DrainRate=file:/no/such/file", "cannot read the file /no/such/file"},
        {"Upper/DrainRate=file:/no/such/file:0", "counted from 1"},
    };
    // Each case only needs its reason to appear somewhere in the message, so messages may carry
    // more context around it.
    for (const auto& c : cases) {
        try {
            ParseParameter(c.text);
            // Reaching this line means the text was accepted, which every case here forbids.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const ParameterError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.text << ": " << error.what();
        }
    }
}

TEST(EnsembleParameters, MembersMustAgreeWithListsAndFiles) {
    const Parameter three = ParseParameter("A/x=1,2,3");
    const Parameter two = ParseParameter("A/y=1,2");
    const Parameter range = ParseParameter("A/z=uniform:0:1");
    // Only lists and files fix the count: three list values alongside a range give three members
    // without --members.
    EXPECT_EQ(SamplePlan({three, range}, std::nullopt, 1).members.size(), 3u);
    const struct {
        std::vector<Parameter> parameters;
        std::optional<int> members;
        const char* reason;
    } cases[] = {
        {{three}, 4, "A/x gives 3 values for 4 members"},
        {{three, two}, std::nullopt, "A/y gives 2 values for 3 members"},
        {{range}, std::nullopt, "--members N is needed"},
        {{range}, kMaxMembers + 1, "1 to 100000 members"},
        {{}, 3, "at least one --set"},
        {{three, three}, std::nullopt, "A/x is set twice"},
    };
    // The cases also cover an empty parameter set, a count one above kMaxMembers and the same
    // OBJECT/TEMPLATE given twice.
    for (const auto& c : cases) {
        try {
            SamplePlan(c.parameters, c.members, 1);
            ADD_FAILURE() << c.reason << " was not refused";
        } catch (const ParameterError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace dorirav::ensemble
