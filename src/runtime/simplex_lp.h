#pragma once
// Numeric core of the SimplexLP library entry: a tableau simplex method with
// big-M artificial variables over non-negative decision variables.
//
// The entry resolves its value arguments, checks their shapes, copies them
// into an LpProblem, calls SolveSimplexLP, writes the result into its output
// values and then passes on `report` (when present), so that the outputs say
// what the report says even when the report ends the run.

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
    // Some artificial variable is still positive at the end: no point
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
// messages: 0 for matrix errors, 1 for numeric errors. A warning is logged
// and never ends the run: the model decides what to do from the ok flag.
struct LpReport {
    int category = 0;
    std::string text;
    bool warning = false;
};

struct LpResult {
    LpStatus status = LpStatus::Optimal;
    double objectiveValue = 0;
    std::vector<double> values;  // one per decision variable
    std::optional<LpReport> report;

    // Whether the values are an optimum, so that the entry sets its "ok"
    // flag; every other status comes with a report saying why not.
    bool Solved() const { return status == LpStatus::Optimal; }
};

// The penalty cost of an artificial variable, and so the order of the
// objective value of an infeasible problem.
inline constexpr double kSimplexBigM = 1e10;

// Solves `problem`. Every constraint must have one coefficient per objective
// coefficient (std::invalid_argument otherwise); the entry checks the shapes
// of its arguments before building the problem.
LpResult SolveSimplexLP(const LpProblem& problem);

}  // namespace dorirav
