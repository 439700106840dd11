/*
 * SimplexLP reads the objective row and the constraint table through ResolveTemporal, refuses
 * temporal outputs and mismatched sizes with a report, and otherwise turns the two matrices into
 * an LpProblem for SolveSimplexLP. The three outputs are then written in a fixed order: ok at 0,
 * the final cost, the variable values in coeffs, ok raised to 1 only on an optimum, and last any
 * report or warning from the solver.
 */
#include "runtime/library_simplex.h"

#include <cstddef>
#include <string>

#include "runtime/library_common.h"
#include "runtime/library_entry_scope.h"
#include "runtime/simplex_lp.h"

namespace dorirav::library {
namespace {

std::string D(const TOMEValue* v) { return v->DescribeShort(); }

// Coordinates are 1-based, x the column and y the row, as the loops in ProblemOf use them.
double At(const TOMEValue& v, int x, int y) { return ElementAtOffset(v, OffsetOf(v, x, y)); }

// Column j of row 1 of objfn is the j-th objective coefficient. Constraint row k holds n
// coefficients, then its kind in column n + 1 and its right-hand side in column n + 2; with n = 2
// these are columns 3 and 4. The caller checks the width first.
LpProblem ProblemOf(const TOMEValue& objfn, const TOMEValue& constraints, int sense) {
    const int n = objfn.Width();
    LpProblem problem;
    problem.sense = sense == kMaximise ? LpSense::Maximise : LpSense::Minimise;
    problem.objective.reserve(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j) problem.objective.push_back(At(objfn, j, 1));
    problem.constraints.resize(static_cast<std::size_t>(constraints.Height()));
    for (int k = 1; k <= constraints.Height(); ++k) {
        LpConstraint& row = problem.constraints[static_cast<std::size_t>(k - 1)];
        row.coefficients.reserve(static_cast<std::size_t>(n));
        for (int j = 1; j <= n; ++j) row.coefficients.push_back(At(constraints, j, k));
        row.kind = At(constraints, n + 1, k);
        row.rhs = At(constraints, n + 2, k);
    }
    return problem;
}

}  // namespace

void SimplexLP(TOMEValue* ok, TOMEValue* objfn, TOMEValue* constraints, int sense, TOMEValue* finalcost,
               TOMEValue* coeffs) {
    const EntryScope entry;
    const TOMEValue* objective = ResolveTemporal(objfn);
    const TOMEValue* table = ResolveTemporal(constraints);
    if (finalcost->IsTemporal() || coeffs->IsTemporal()) {
        Report(message_category::Matrix, "Cannot use a temporal matrix when calling SimplexLP: FinalCost=" +
                                             D(finalcost) + ", Coeffs=" + D(coeffs));
        return;
    }
    // With a 1 x 3 objective, the constraint table must be 5 wide; any number of rows is accepted.
    if (table->Width() != objective->Width() + 2 || objective->Height() != 1) {
        Report(message_category::Matrix,
               "Invalid objective and constraint matrices in SimplexLP.  Check size requirements in help: Objective=" +
                   D(objective) + ", Constraints=" + D(table));
        return;
    }
    const int n = objective->Width();
    const LpResult result = SolveSimplexLP(ProblemOf(*objective, *table, sense));
    // ok starts at 0 and stays there unless result.Solved() holds.
    MakeScalarResult(*ok, VP_BYTE);
    StoreScalar(*ok, 0);
    MakeScalarResult(*finalcost, VP_DOUBLE);
    StoreScalar(*finalcost, result.objectiveValue);
    {
        // coeffs becomes an n x 1 double matrix filled from the first n entries of result.values,
        // whether or not the solve succeeded.
        const UpdateScope update(*coeffs);
        ShapeMatrixResult(*coeffs, *coeffs, n, 1, VP_DOUBLE);
        double* values = coeffs->ElementsAs<double>();
        for (int j = 0; j < n; ++j) values[j] = result.values[static_cast<std::size_t>(j)];
    }
    if (result.Solved()) StoreScalar(*ok, 1);
    // Reported once the outputs are written, so that a report that ends the
    // run leaves behind the values it speaks of, with ok at 0.
    if (!result.report) return;
    if (result.report->warning)
        Warn(result.report->category, result.report->text);
    else
        Report(result.report->category, result.report->text);
}

}  // namespace dorirav::library
