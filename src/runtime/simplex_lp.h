#pragma once
// Numeric core of the SimplexLP library entry: a tableau simplex method with
// big-M artificial variables over non-negative decision variables.
//
// The entry resolves its value arguments, checks their shapes, copies them
// into an LpProblem, calls SolveSimplexLP and then reports `report` (when
// present) before writing the result into its output values, so that a
// report set to halt the run leaves the outputs untouched.

#include <optional>
#include <string>
#include <vector>

namespace dorirav {

enum class LpSense { Minimise, Maximise };

struct LpConstraint {
    std::vector<double> coefficients;  // one per decision variable
    double kind = 0;                   // negative: <=, zero: =, positive: >=
    double rhs = 0;
};

struct LpProblem {
    LpSense sense = LpSense::Maximise;
    std::vector<double> objective;  // one coefficient per decision variable
    std::vector<LpConstraint> constraints;
};

enum class LpStatus {
    Optimal,
    // Some artificial variable is still positive at the optimum: no point
    // satisfies every constraint; the objective carries its big-M terms.
    Infeasible,
    // An improving column has no positive entry; the result is the last
    // vertex reached.
    Unbounded,
    // The pivot bound ran out before an optimum was proven (only possible
    // through numeric trouble); the result is the last vertex reached.
    IterationLimit,
    // Nothing was computed; `report` says why.
    InvalidNumbers,
    TooLarge,
};

// A run message for the entry to pass on. The categories are those of run
// messages: 0 for matrix errors, 1 for numeric errors.
struct LpReport {
    int category = 0;
    std::string text;
};

struct LpResult {
    LpStatus status = LpStatus::Optimal;
    double objectiveValue = 0;
    std::vector<double> values;  // one per decision variable
    std::optional<LpReport> report;

    // Whether the method ran to an end, so that the entry sets its "ok" flag.
    bool Finished() const { return status != LpStatus::InvalidNumbers && status != LpStatus::TooLarge; }
};

// The penalty cost of an artificial variable, and so the order of the
// objective value of an infeasible problem.
inline constexpr double kSimplexBigM = 1e10;

// Solves `problem`. Every constraint must have one coefficient per objective
// coefficient (std::invalid_argument otherwise); the entry checks the shapes
// of its arguments before building the problem.
LpResult SolveSimplexLP(const LpProblem& problem);

}  // namespace dorirav
