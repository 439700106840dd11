/*
 * Turns parameter texts into Parameter values and those into a table with one row of numbers per
 * ensemble member. ParseParameter splits the target from the values and hands the values to
 * ReadParameterValues, which reads a list, a range, a distribution or a column file at once.
 * SamplePlan then fixes the member count and, for each range or distribution, draws a Latin
 * hypercube from one shared generator and maps its points through the range or NormalQuantile;
 * lists and files are copied as they are. Since every draw comes from that generator in parameter
 * order, the same parameters, order and seed give the same table.
 */
#include "project/ensemble_parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <tuple>

namespace dorirav::ensemble {

namespace {

constexpr const char* kParameterForms = "a list 1,2,5, uniform:LO:HI, normal:MU:SD or file:PATH[:COLUMN]";

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    // '\r' is trimmed too, so lines of files with CR LF ends, read in binary, lose it.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    // The last part is pushed after the loop, so "1,,2" gives "1", "" and "2", and an empty text
    // gives one empty part.
    parts.push_back(text.substr(start));
    return parts;
}

double NumberIn(const std::string& field, const std::string& parameter) {
    if (const std::optional<double> number = ParseNumber(field)) return *number;
    throw ParameterError("'" + field + "' in " + parameter + " is not a number");
}

// "LO:HI" or "MU:SD" after the kind's name.
std::pair<double, double> TwoNumbers(const std::string& rest, const std::string& parameter, const char* form) {
    const std::vector<std::string> parts = Split(rest, ':');
    // Exactly one colon must remain, so "uniform:1" and "uniform:1:2:3" are both refused.
    if (parts.size() != 2) throw ParameterError(parameter + " should read " + form);
    return {NumberIn(parts[0], parameter), NumberIn(parts[1], parameter)};
}

void ReadParameterValues(Parameter& parameter, const std::string& body) {
    const std::size_t colon = body.find(':');
    const std::string kind = body.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : body.substr(colon + 1);
    // No colon at all means a list such as "1,2.5,4"; an empty field, as in "1,,2", is no number
    // and throws.
    if (colon == std::string::npos) {
        parameter.kind = SampleKind::List;
        for (const std::string& field : Split(body, ',')) parameter.values.push_back(NumberIn(field, body));
        if (parameter.values.size() > static_cast<std::size_t>(kMaxMembers))
            throw ParameterError("the list gives more than " + std::to_string(kMaxMembers) + " values");
    } else if (kind == "uniform") {
        parameter.kind = SampleKind::Uniform;
        std::tie(parameter.first, parameter.second) = TwoNumbers(rest, body, "uniform:LO:HI");
        if (!(parameter.second > parameter.first)) throw ParameterError(body + ": HI must be above LO");
        // Both bounds are finite, yet their difference can overflow, e.g. -1e308 and 1e308, and
        // sampling multiplies by that width.
        if (!std::isfinite(parameter.second - parameter.first)) throw ParameterError(body + ": the range is too wide");
    } else if (kind == "normal") {
        parameter.kind = SampleKind::Normal;
        std::tie(parameter.first, parameter.second) = TwoNumbers(rest, body, "normal:MU:SD");
        if (!(parameter.second > 0)) throw ParameterError(body + ": the standard deviation SD must be above 0");
    } else if (kind == "file") {
        parameter.kind = SampleKind::File;
        // A trailing ":N" chooses the column; the path itself may hold colons.
        std::string path = rest;
        int column = 1;
        // Only a tail that is a whole number is a column: "file:runs.txt:3" reads column 3 of
        // runs.txt, while in "file:C:\data.csv" the tail is no number and the whole rest is the
        // path.
        if (const std::size_t last = rest.rfind(':'); last != std::string::npos) {
            const std::string tail = rest.substr(last + 1);
            int number = 0;
            const auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), number);
            if (!tail.empty() && error == std::errc() && end == tail.data() + tail.size()) {
                if (number < 1) throw ParameterError(body + ": columns are counted from 1");
                path = rest.substr(0, last);
                column = number;
            }
        }
        if (path.empty()) throw ParameterError("file: needs the path of a file");
        // The file is read here, while parsing, so a bad file fails before any sampling.
        parameter.values = ReadColumnFile(path, column);
    } else {
        throw ParameterError("unknown kind '" + kind + "' in " + body + "; give " + kParameterForms);
    }
}

}  // namespace

std::optional<double> ParseNumber(const std::string& text) {
    std::string trimmed = Trimmed(text);
    // from_chars takes no leading '+', so one is removed and "+2" reads as 2.
    if (!trimmed.empty() && trimmed.front() == '+') trimmed.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // A value beyond double's range fails in from_chars, and "inf" or "nan" parse but are refused
    // by the finiteness test.
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatNumber(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars without a format gives the shortest text that reads back as the same double, e.g.
    // 0.1 as "0.1".
    return std::string(buffer, result.ptr);
}

Parameter ParseParameter(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) throw ParameterError("'" + text + "' should read OBJECT/TEMPLATE=VALUES");
    const std::string target = text.substr(0, equals);
    // The last slash splits, so "Reach/Gauge/DrainRate" names object "Reach/Gauge" and template
    // "DrainRate"; a slash first or last leaves one side empty and is refused.
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == target.size())
        throw ParameterError("'" + target + "' should name OBJECT/TEMPLATE, the data's object and its template");
    Parameter parameter;
    parameter.object = target.substr(0, slash);
    parameter.dataTemplate = target.substr(slash + 1);
    const std::string body = text.substr(equals + 1);
    if (Trimmed(body).empty()) throw ParameterError(target + " needs values: give " + kParameterForms);
    ReadParameterValues(parameter, body);
    return parameter;
}

std::vector<double> ReadColumnFile(const std::string& path, int column) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ParameterError("cannot read the file " + path);
    std::vector<double> values;
    std::string line;
    // `number` counts every line read, skipped ones too, so messages give the line as it stands in
    // the file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        std::vector<std::string> fields;
        std::string field;
        for (const char c : trimmed) {
            if (c == ',' || c == '\t' || c == ' ') {
                // Runs of blanks separate once; a comma always ends a field.
                if (c == ',' || !field.empty()) fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(field);
        const std::string where = path + " line " + std::to_string(number);
        if (static_cast<int>(fields.size()) < column)
            throw ParameterError(where + " has no column " + std::to_string(column));
        const std::optional<double> value = ParseNumber(fields[static_cast<std::size_t>(column - 1)]);
        if (!value) throw ParameterError(where + ": '" + fields[static_cast<std::size_t>(column - 1)] + "' is not a number");
        // Checked before the push, so a file of exactly kMaxMembers rows is accepted.
        if (values.size() == static_cast<std::size_t>(kMaxMembers))
            throw ParameterError(path + " has more than " + std::to_string(kMaxMembers) + " rows");
        values.push_back(*value);
    }
    if (values.empty()) throw ParameterError(path + " holds no rows");
    return values;
}

// Shifting out the low 11 bits leaves a whole number i below 2^53, which a double holds exactly;
// the half step keeps i = 0 off zero.
double UnitOpen(std::mt19937_64& generator) {
    // The top 53 bits, moved half a step off zero: (i + 0.5) / 2^53.
    return (static_cast<double>(generator() >> 11) + 0.5) * 0x1p-53;
}

std::uint64_t Below(std::uint64_t bound, std::mt19937_64& generator) {
    // Draws above the last whole multiple of `bound` are drawn again.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    // For bound 10, kLargest % 10 is 5, so limit is 2^64 - 6 and the accepted draws 0 .. limit-1
    // give each remainder equally often. `bound` must be at least 1.
    const std::uint64_t limit = kLargest - kLargest % bound;
    std::uint64_t draw = generator();
    while (draw >= limit) draw = generator();
    return draw % bound;
}

std::vector<double> LatinHypercube(int n, std::mt19937_64& generator) {
    std::vector<int> strata(static_cast<std::size_t>(n));
    // Strata start as 0 .. n-1; the loop below swaps each k, from the end, with a place drawn by
    // Below from 0 .. k, so every order is equally likely.
    for (int k = 0; k < n; ++k) strata[static_cast<std::size_t>(k)] = k;
    // Fisher-Yates from the end.
    for (int k = n - 1; k > 0; --k)
        std::swap(strata[static_cast<std::size_t>(k)],
                  strata[static_cast<std::size_t>(Below(static_cast<std::uint64_t>(k) + 1, generator))]);
    std::vector<double> points;
    points.reserve(strata.size());
    for (const int stratum : strata) {
        // For n = 4 and stratum 2 the point lies in 0.5 .. 0.75, placed by a uniform draw; n must
        // be at least 1, as SamplePlan ensures.
        const double point = (stratum + UnitOpen(generator)) / n;
        // Rounding may reach the stratum's upper edge only where it is 1.
        points.push_back(std::min(point, std::nextafter(1.0, 0.0)));
    }
    return points;
}

double NormalQuantile(double p) {
    // Rational approximations in three ranges of p (Wichura 1988, AS 241).
    static constexpr double a[] = {3.3871328727963666080e0, 1.3314166789178437745e+2, 1.9715909503065514427e+3,
                                   1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
                                   3.3430575583588128105e+4, 2.5090809287301226727e+3};
    static constexpr double b[] = {1.0, 4.2313330701600911252e+1, 6.8718700749205790830e+2,
                                   5.3941960214247511077e+3, 2.1213794301586595867e+4, 3.9307895800092710610e+4,
                                   2.8729085735721942674e+4, 5.2264952788528545610e+3};
    static constexpr double c[] = {1.42343711074968357734e0, 4.63033784615654529590e0, 5.76949722146069140550e0,
                                   3.64784832476320460504e0, 1.27045825245236838258e0, 2.41780725177450611770e-1,
                                   2.27238449892691845833e-2, 7.74545014278341407640e-4};
    static constexpr double d[] = {1.0, 2.05319162663775882187e0, 1.67638483018380384940e0,
                                   6.89767334985100004550e-1, 1.48103976427480074590e-1, 1.51986665636164571966e-2,
                                   5.47593808499534494600e-4, 1.05075007164441684324e-9};
    static constexpr double e[] = {6.65790464350110377720e0, 5.46378491116411436990e0, 1.78482653991729133580e0,
                                   2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
                                   2.71155556874348757815e-5, 2.01033439929228813265e-7};
    static constexpr double f[] = {1.0, 5.99832206555887937690e-1, 1.36929880922735805310e-1,
                                   1.48753612908506148525e-2, 7.86869131145613259100e-4, 1.84631831751005468180e-5,
                                   1.42151175831644588870e-7, 2.04426310338993978564e-15};
    // Evaluates both degree-7 polynomials in r by Horner's rule from the highest coefficient, in
    // one loop.
    const auto ratio = [](const double* top, const double* bottom, double r) {
        double numerator = 0;
        double denominator = 0;
        for (int i = 7; i >= 0; --i) {
            numerator = numerator * r + top[i];
            denominator = denominator * r + bottom[i];
        }
        return numerator / denominator;
    };
    // Written as a negation so that NaN is refused too, not only 0, 1 and values outside.
    if (!(p > 0 && p < 1)) throw std::domain_error("the normal quantile needs a probability in (0, 1)");
    const double q = p - 0.5;
    if (std::fabs(q) <= 0.425) return q * ratio(a, b, 0.180625 - q * q);
    // Outside the central range r is taken from the nearer tail and grows as p nears 0 or 1; r up
    // to 5 uses c and d, beyond that e and f, and the sign follows q.
    double r = std::sqrt(-std::log(q < 0 ? p : 1 - p));
    const double z = r <= 5 ? ratio(c, d, r - 1.6) : ratio(e, f, r - 5);
    return q < 0 ? -z : z;
}

EnsemblePlan SamplePlan(const std::vector<Parameter>& parameters, std::optional<int> members, std::uint64_t seed) {
    if (parameters.empty()) throw ParameterError("an ensemble needs at least one --set OBJECT/TEMPLATE=VALUES");
    // A count of 0 stands for none given; the first list or file below then sets it.
    int count = members.value_or(0);
    for (std::size_t p = 0; p < parameters.size(); ++p)
        for (std::size_t q = 0; q < p; ++q)
            if (parameters[p].Name() == parameters[q].Name()) throw ParameterError(parameters[p].Name() + " is set twice");
    for (const Parameter& parameter : parameters) {
        if (parameter.kind != SampleKind::List && parameter.kind != SampleKind::File) continue;
        const int given = static_cast<int>(parameter.values.size());
        if (count == 0) count = given;
        // With --members 10 and a list of 3 values this throws; with no count, every later list
        // and file must match the first one's size.
        if (given != count)
            throw ParameterError(parameter.Name() + " gives " + std::to_string(given) + " values for " + std::to_string(count) +
                            " members");
    }
    if (count == 0) throw ParameterError("--members N is needed to sample a range");
    if (count < 1 || count > kMaxMembers)
        throw ParameterError("an ensemble has 1 to " + std::to_string(kMaxMembers) + " members");

    EnsemblePlan plan;
    plan.members.assign(static_cast<std::size_t>(count), {});
    std::mt19937_64 generator(seed);
    for (const Parameter& parameter : parameters) {
        plan.names.push_back(parameter.Name());
        // Lists and files keep their values in the given order and draw nothing, so a list placed
        // before a range leaves the range's numbers unchanged.
        std::vector<double> column = parameter.values;
        if (parameter.kind == SampleKind::Uniform || parameter.kind == SampleKind::Normal) {
            // Each sampled parameter draws its shuffle and points from the shared generator, so
            // moving or adding one changes those after it. A uniform point u maps to LO + u (HI -
            // LO), e.g. uniform:10:20 with u = 0.25 gives 12.5; a normal one to MU + SD times the
            // quantile of u.
            column = LatinHypercube(count, generator);
            for (double& point : column)
                point = parameter.kind == SampleKind::Uniform ? parameter.first + point * (parameter.second - parameter.first)
                                                       : parameter.first + parameter.second * NormalQuantile(point);
        }
        // List and file columns were checked to hold exactly count values, so every member row
        // gets one value for this parameter.
        for (std::size_t k = 0; k < column.size(); ++k) plan.members[k].push_back(column[k]);
    }
    return plan;
}

}  // namespace dorirav::ensemble
