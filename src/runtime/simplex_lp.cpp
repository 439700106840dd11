#include "runtime/simplex_lp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace dorirav {
namespace {

// Relative tolerance for every decision the method takes: whether a reduced
// cost improves, whether an entry may serve as pivot, whether two ratios tie,
// whether an artificial variable is still positive.
constexpr double kDecisionTolerance = 1e-9;
// An entry whose update cancels down to this fraction of its operands is zero.
constexpr double kCancellationTolerance = 1e-11;
// Bounds the dense tableau (8 MB) and, with it, the work of one pivot.
constexpr std::size_t kMaxTableauCells = std::size_t{1} << 20;

constexpr int kMatrixErrors = 0;
constexpr int kNumericErrors = 1;

enum class Relation { LessEqual, Equal, GreaterEqual };

Relation RelationOfKind(double kind)
{
    if (kind < 0) return Relation::LessEqual;
    if (kind == 0) return Relation::Equal;
    return Relation::GreaterEqual;
}

// A constraint as it enters the tableau, its coefficients multiplied by `sign`.
struct Row {
    const std::vector<double>* coefficients;
    double sign;
    Relation relation;
    double rhs;
};

// A negative right-hand side is turned around (both sides negated, the
// relation flipped) so that the starting basis of slack and artificial
// variables is feasible.
Row NormalisedRow(const LpConstraint& constraint)
{
    const Relation relation = RelationOfKind(constraint.kind);
    if (constraint.rhs >= 0) return {&constraint.coefficients, 1.0, relation, constraint.rhs};
    const Relation flipped = relation == Relation::LessEqual      ? Relation::GreaterEqual
                             : relation == Relation::GreaterEqual ? Relation::LessEqual
                                                                  : Relation::Equal;
    return {&constraint.coefficients, -1.0, flipped, -constraint.rhs};
}

bool HoldsFiniteNumbers(const LpProblem& problem)
{
    const auto finite = [](double x) { return std::isfinite(x); };
    if (!std::all_of(problem.objective.begin(), problem.objective.end(), finite)) return false;
    return std::all_of(problem.constraints.begin(), problem.constraints.end(), [&](const LpConstraint& c) {
        return !std::isnan(c.kind) && std::isfinite(c.rhs) &&
               std::all_of(c.coefficients.begin(), c.coefficients.end(), finite);
    });
}

// The cost of a column under the big-M method, kept in two parts so that the
// penalty never swamps the true cost in floating point: cost = penalty * M + real.
// Both parts are in maximising form.
struct Cost {
    double penalty = 0;
    double real = 0;
};

// While an artificial variable is positive only a lower penalty counts as an
// improvement: when none is left the constraints cannot all hold, and a ray
// of the true costs found meanwhile would not make the problem unbounded.
bool Improves(const Cost& reduced, bool artificialPositive)
{
    return reduced.penalty > 0 || (reduced.penalty == 0 && reduced.real > 0 && !artificialPositive);
}

bool GreaterThan(const Cost& a, const Cost& b)
{
    return a.penalty != b.penalty ? a.penalty > b.penalty : a.real > b.real;
}

double SnapToZero(double value, double scale)
{
    return std::abs(value) <= kDecisionTolerance * scale ? 0.0 : value;
}

// The dense simplex tableau: columns are the decision variables, then one
// slack or surplus column per inequality, then one artificial column per
// equality or greater-than row.
class Tableau {
public:
    // `rows` must outlive the tableau.
    Tableau(const LpProblem& problem, const std::vector<Row>& rows, std::size_t slackCount,
            std::size_t artificialCount);

    std::size_t RowCount() const { return rhs_.size(); }
    std::size_t ColumnCount() const { return costs_.size(); }

    // The improving column to bring into the basis, if any. The usual choice
    // is the largest improvement, the first of equals; Bland's rule (the first
    // improving column) is used after a degenerate pivot, so that the method
    // cannot cycle.
    std::optional<std::size_t> EnteringColumn(bool blandsRule) const;
    // The row whose basic variable leaves: the smallest ratio of right-hand
    // side to a positive column entry; ties go to the first row, or under
    // Bland's rule to the lowest basic column.
    std::optional<std::size_t> LeavingRow(std::size_t column, bool blandsRule) const;
    // Pivots and returns whether the basic solution stayed where it was.
    bool Pivot(std::size_t column, std::size_t row);

    bool ArtificialStillPositive() const;
    LpResult Result(LpStatus status) const;

private:
    // Where an artificial column came from: its constraint, the factor its
    // row was divided by and, for a greater-than row, the surplus column
    // beside it.
    struct ArtificialOrigin {
        const Row* row;
        double scale;
        std::optional<std::size_t> surplus;
    };

    double& At(std::size_t row, std::size_t column) { return cells_[row * ColumnCount() + column]; }
    double At(std::size_t row, std::size_t column) const { return cells_[row * ColumnCount() + column]; }
    Cost ReducedCost(std::size_t column) const;
    // The value of every column at the current basic solution. A basic
    // artificial variable within rounding of zero counts as zero, so that
    // its penalty adds nothing and the problem counts as feasible.
    std::vector<double> ColumnValues() const;
    // What rounding may leave in an artificial variable: its value is its
    // constraint's right-hand side less the constraint's terms, so the
    // tolerance follows the size of those numbers, not a fixed amount.
    double RoundingLevel(std::size_t artificial, const std::vector<double>& values) const;
    // A column's value in the units of the problem: an artificial variable
    // measures its row, which entered the tableau scaled.
    double InProblemUnits(std::size_t column, double value) const;

    std::size_t variables_;
    std::size_t firstArtificial_;
    double senseSign_;  // +1 maximising, -1 minimising
    std::vector<ArtificialOrigin> artificialOrigins_;
    std::vector<double> cells_;
    std::vector<double> rhs_;
    std::vector<Cost> costs_;
    std::vector<std::size_t> basis_;
    std::vector<bool> basic_;
};

// Every row enters the tableau divided by its largest coefficient, so that
// the relative tolerances compare entries of like size whatever the units of
// each constraint.
double RowScale(const Row& row)
{
    double largest = 0;
    for (const double coefficient : *row.coefficients) largest = std::max(largest, std::abs(coefficient));
    if (largest > 0) return largest;
    return row.rhs > 0 ? row.rhs : 1.0;
}

Tableau::Tableau(const LpProblem& problem, const std::vector<Row>& rows, std::size_t slackCount,
                 std::size_t artificialCount)
    : variables_(problem.objective.size()),
      firstArtificial_(variables_ + slackCount),
      senseSign_(problem.sense == LpSense::Maximise ? 1.0 : -1.0),
      cells_(rows.size() * (firstArtificial_ + artificialCount)),
      rhs_(rows.size()),
      costs_(firstArtificial_ + artificialCount),
      basis_(rows.size()),
      basic_(costs_.size(), false)
{
    for (std::size_t j = 0; j < variables_; ++j) costs_[j].real = senseSign_ * problem.objective[j];
    std::size_t slack = variables_;
    std::size_t artificial = firstArtificial_;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        const double scale = RowScale(row);
        for (std::size_t j = 0; j < variables_; ++j) At(k, j) = row.sign * (*row.coefficients)[j] / scale;
        rhs_[k] = row.rhs / scale;
        std::optional<std::size_t> surplus;
        if (row.relation != Relation::Equal) {
            At(k, slack) = row.relation == Relation::LessEqual ? 1.0 : -1.0;
            surplus = slack;
            basis_[k] = slack++;
        }
        if (row.relation != Relation::LessEqual) {
            At(k, artificial) = 1.0;
            costs_[artificial].penalty = -1.0;
            artificialOrigins_.push_back({&row, scale, surplus});
            basis_[k] = artificial++;
        }
        basic_[basis_[k]] = true;
    }
}

Cost Tableau::ReducedCost(std::size_t column) const
{
    Cost reduced = costs_[column];
    Cost scale{std::abs(reduced.penalty), std::abs(reduced.real)};
    for (std::size_t k = 0; k < RowCount(); ++k) {
        const double entry = At(k, column);
        if (entry == 0) continue;
        const Cost& basicCost = costs_[basis_[k]];
        reduced.penalty -= basicCost.penalty * entry;
        reduced.real -= basicCost.real * entry;
        scale.penalty += std::abs(basicCost.penalty * entry);
        scale.real += std::abs(basicCost.real * entry);
    }
    return {SnapToZero(reduced.penalty, scale.penalty), SnapToZero(reduced.real, scale.real)};
}

std::optional<std::size_t> Tableau::EnteringColumn(bool blandsRule) const
{
    const bool artificialPositive = ArtificialStillPositive();
    std::optional<std::size_t> best;
    Cost bestReduced;
    for (std::size_t i = 0; i < ColumnCount(); ++i) {
        if (basic_[i]) continue;
        const Cost reduced = ReducedCost(i);
        if (!Improves(reduced, artificialPositive)) continue;
        if (blandsRule) return i;
        if (!best || GreaterThan(reduced, bestReduced)) {
            best = i;
            bestReduced = reduced;
        }
    }
    return best;
}

std::optional<std::size_t> Tableau::LeavingRow(std::size_t column, bool blandsRule) const
{
    double largestEntry = 0;
    for (std::size_t k = 0; k < RowCount(); ++k) largestEntry = std::max(largestEntry, std::abs(At(k, column)));
    const double pivotTolerance = kDecisionTolerance * largestEntry;

    std::optional<std::size_t> best;
    double bestRatio = 0;
    for (std::size_t k = 0; k < RowCount(); ++k) {
        const double entry = At(k, column);
        if (entry <= pivotTolerance) continue;
        const double ratio = rhs_[k] / entry;
        if (!best) {
            best = k;
            bestRatio = ratio;
            continue;
        }
        const double tieTolerance = kDecisionTolerance * std::max(ratio, bestRatio);
        const bool smaller = ratio < bestRatio - tieTolerance;
        const bool tied = !smaller && ratio <= bestRatio + tieTolerance;
        if (smaller || (blandsRule && tied && basis_[k] < basis_[*best])) {
            best = k;
            bestRatio = ratio;
        }
    }
    return best;
}

bool Tableau::Pivot(std::size_t column, std::size_t row)
{
    const double pivot = At(row, column);
    for (std::size_t i = 0; i < ColumnCount(); ++i) At(row, i) /= pivot;
    At(row, column) = 1.0;
    rhs_[row] /= pivot;

    for (std::size_t k = 0; k < RowCount(); ++k) {
        if (k == row) continue;
        const double factor = At(k, column);
        if (factor == 0) continue;
        for (std::size_t i = 0; i < ColumnCount(); ++i) {
            const double step = factor * At(row, i);
            if (step == 0) continue;
            const double updated = At(k, i) - step;
            const double scale = std::max(std::abs(At(k, i)), std::abs(step));
            At(k, i) = std::abs(updated) <= kCancellationTolerance * scale ? 0.0 : updated;
        }
        At(k, column) = 0.0;
        // The ratio test keeps every right-hand side non-negative; what falls
        // below zero is rounding (or a tie within tolerance).
        const double step = factor * rhs_[row];
        const double updated = rhs_[k] - step;
        const double scale = std::max(std::abs(rhs_[k]), std::abs(step));
        rhs_[k] = updated <= kCancellationTolerance * scale ? 0.0 : updated;
    }

    basic_[basis_[row]] = false;
    basis_[row] = column;
    basic_[column] = true;
    return rhs_[row] == 0;
}

double Tableau::RoundingLevel(std::size_t artificial, const std::vector<double>& values) const
{
    const ArtificialOrigin& origin = artificialOrigins_[artificial - firstArtificial_];
    double size = std::abs(origin.row->rhs);
    for (std::size_t j = 0; j < variables_; ++j) size += std::abs((*origin.row->coefficients)[j] * values[j]);
    size /= origin.scale;
    if (origin.surplus) size += values[*origin.surplus];
    return kDecisionTolerance * size;
}

double Tableau::InProblemUnits(std::size_t column, double value) const
{
    return column < firstArtificial_ ? value : value * artificialOrigins_[column - firstArtificial_].scale;
}

std::vector<double> Tableau::ColumnValues() const
{
    std::vector<double> values(ColumnCount(), 0.0);
    for (std::size_t k = 0; k < RowCount(); ++k) values[basis_[k]] = rhs_[k];
    for (std::size_t k = 0; k < RowCount(); ++k) {
        const std::size_t column = basis_[k];
        if (column >= firstArtificial_ && values[column] <= RoundingLevel(column, values)) values[column] = 0.0;
    }
    return values;
}

bool Tableau::ArtificialStillPositive() const
{
    const std::vector<double> values = ColumnValues();
    return std::any_of(values.begin() + static_cast<std::ptrdiff_t>(firstArtificial_), values.end(),
                       [](double value) { return value > 0; });
}

LpResult Tableau::Result(LpStatus status) const
{
    const std::vector<double> values = ColumnValues();
    LpResult result;
    result.status = status;
    result.values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(variables_));
    for (std::size_t k = 0; k < RowCount(); ++k) {
        const Cost& cost = costs_[basis_[k]];
        const double value = InProblemUnits(basis_[k], values[basis_[k]]);
        result.objectiveValue += senseSign_ * (cost.penalty * kSimplexBigM + cost.real) * value;
    }
    return result;
}

LpResult Rejected(const LpProblem& problem, LpStatus status, LpReport report)
{
    LpResult result;
    result.status = status;
    result.values.assign(problem.objective.size(), 0.0);
    result.report = std::move(report);
    return result;
}

}  // namespace

LpResult SolveSimplexLP(const LpProblem& problem)
{
    const std::size_t variables = problem.objective.size();
    for (const LpConstraint& constraint : problem.constraints) {
        if (constraint.coefficients.size() != variables) {
            throw std::invalid_argument("SolveSimplexLP: a constraint's coefficient count differs from the objective's");
        }
    }
    if (!HoldsFiniteNumbers(problem)) {
        return Rejected(problem, LpStatus::InvalidNumbers,
                        {kNumericErrors, "Cannot solve SimplexLP problem - the objective and constraints "
                                         "must hold finite numbers."});
    }

    std::vector<Row> rows;
    rows.reserve(problem.constraints.size());
    std::size_t slackCount = 0;
    std::size_t artificialCount = 0;
    for (const LpConstraint& constraint : problem.constraints) {
        rows.push_back(NormalisedRow(constraint));
        if (rows.back().relation != Relation::Equal) ++slackCount;
        if (rows.back().relation != Relation::LessEqual) ++artificialCount;
    }
    const std::size_t columns = variables + slackCount + artificialCount;
    if (!rows.empty() && columns > kMaxTableauCells / rows.size()) {
        return Rejected(problem, LpStatus::TooLarge,
                        {kMatrixErrors, "Cannot solve SimplexLP problem - too large: Constraints=" +
                                            std::to_string(rows.size()) +
                                            ", Variables=" + std::to_string(variables)});
    }

    Tableau tableau(problem, rows, slackCount, artificialCount);
    const std::size_t pivotLimit = 50 * (tableau.RowCount() + tableau.ColumnCount()) + 1000;
    bool lastPivotDegenerate = false;
    for (std::size_t pivots = 0;; ++pivots) {
        const std::optional<std::size_t> entering = tableau.EnteringColumn(lastPivotDegenerate);
        if (!entering) {
            if (!tableau.ArtificialStillPositive()) return tableau.Result(LpStatus::Optimal);
            LpResult result = tableau.Result(LpStatus::Infeasible);
            result.report = LpReport{kNumericErrors, "SimplexLP problem is infeasible", true};
            return result;
        }
        const std::optional<std::size_t> leaving = tableau.LeavingRow(*entering, lastPivotDegenerate);
        if (!leaving) {
            LpResult result = tableau.Result(LpStatus::Unbounded);
            result.report = LpReport{kNumericErrors, "Cannot find pivot row - SimplexLP problem is unbounded."};
            return result;
        }
        if (pivots == pivotLimit) {
            LpResult result = tableau.Result(LpStatus::IterationLimit);
            result.report = LpReport{kNumericErrors,
                                     "Too many iterations performed - may be a problem with the SimplexLP parameters"};
            return result;
        }
        lastPivotDegenerate = tableau.Pivot(*entering, *leaving);
    }
}

}  // namespace dorirav
