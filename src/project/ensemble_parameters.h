#pragma once
// The parameters of an ensemble: which data each varies and how, and the
// table of values that gives every member its numbers.
//
// A parameter is written OBJECT/TEMPLATE=VALUES, OBJECT being the object's
// path of names (or #ID) and TEMPLATE the name after the last slash. VALUES is
//   1,2,5             a list: member k takes the k-th value
//   uniform:LO:HI     a Latin hypercube sample of the range LO..HI
//   normal:MU:SD      a Latin hypercube sample of a normal distribution
//   file:PATH[:COL]   one row per member from a text file (see ReadColumnFile)
//
// Sampling is reproducible from a seed on every platform: the generator is
// std::mt19937_64, whose output the standard fixes, and every transform of
// its output into numbers is written out here instead of using the standard
// distributions, whose output differs between libraries.

#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorirav::ensemble {

// A parameter text that cannot be used; the message says why.
class ParameterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most members an ensemble may have.
inline constexpr int kMaxMembers = 100000;

enum class SampleKind { List, Uniform, Normal, File };

struct Parameter {
    std::string object;        // "Upper", "Reach/Gauge" or "#12"
    std::string dataTemplate;  // "DrainRate"
    SampleKind kind = SampleKind::List;
    std::vector<double> values;  // a list's or a file's values, one per member
    double first = 0;            // LO or MU
    double second = 0;           // HI or SD

    // "OBJECT/TEMPLATE", the parameter's name in every file.
    std::string Name() const { return object + "/" + dataTemplate; }
};

// Reads "OBJECT/TEMPLATE=VALUES"; a file is read at once. ParameterError naming
// the problem when the text cannot be used.
Parameter ParseParameter(const std::string& text);

// The values of column `column` (from 1) of a text file, one per line.
// Fields are separated by commas, tabs or spaces; blank lines and lines
// starting with '#' are skipped; every other line must hold a number in that
// column. ParameterError naming the file and line otherwise.
std::vector<double> ReadColumnFile(const std::string& path, int column);

// The values of every member: members[k][p] is the value of parameter p for
// member k + 1.
struct EnsemblePlan {
    std::vector<std::string> names;
    std::vector<std::vector<double>> members;
};

// Samples the plan. `members` may be left out when a list or a file gives
// the count; every list and file must have exactly as many values as there
// are members. Parameters are sampled in the order given, each drawing from
// the one generator seeded with `seed`. ParameterError when the counts disagree.
EnsemblePlan SamplePlan(const std::vector<Parameter>& parameters, std::optional<int> members, std::uint64_t seed);

// A Latin hypercube of one dimension: n points in (0, 1), the k-th of them
// in the stratum (s, s + 1) / n where s runs through a random permutation of
// 0 .. n-1, placed uniformly inside its stratum.
std::vector<double> LatinHypercube(int n, std::mt19937_64& generator);

// A uniform number in the open interval (0, 1) from one draw, 53 bits.
double UnitOpen(std::mt19937_64& generator);
// A uniform whole number in 0 .. bound-1, without modulo bias.
std::uint64_t Below(std::uint64_t bound, std::mt19937_64& generator);

// The quantile of the standard normal distribution at probability p in
// (0, 1), to about 16 digits (Wichura's algorithm AS 241).
double NormalQuantile(double p);

// The shortest text that reads back as the same double.
std::string FormatNumber(double value);
// A whole text as a finite double; nullopt otherwise.
std::optional<double> ParseNumber(const std::string& text);

}  // namespace dorirav::ensemble
