#pragma once
// The SimplexLP library entry: solves a small linear programme inside a time
// step. Arguments come in the order compiled code pushes them:
//   ok           receives a byte scalar, 1 when the values are an optimum
//   objfn        1 x n matrix of objective coefficients
//   constraints  (n + 2) x m matrix; row k holds the coefficients, the kind
//                (negative <=, zero =, positive >=) and the right-hand side
//   sense        kMaximise or kMinimise
//   finalcost    receives the objective value (double scalar)
//   coeffs       receives the variable values (double n x 1 matrix)

#include "model/value.h"

namespace dorirav::library {

inline constexpr int kMinimise = 0;
inline constexpr int kMaximise = 1;

void SimplexLP(TOMEValue* ok, TOMEValue* objfn, TOMEValue* constraints, int sense, TOMEValue* finalcost,
               TOMEValue* coeffs);

}  // namespace dorirav::library
