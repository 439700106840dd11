#pragma once
// Raster library entries: element-wise sum, difference, product and quotient
// of two grids that skip no-data cells, and one step along a grid of flow
// directions. Arguments come in the order compiled code pushes them.

#include "model/value.h"

namespace dorirav::library {

// res(x, y) = mat1(x, y) op mat2(x, y) wherever neither holds `nodata`;
// cells where either does keep what res held.
void GridSum(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata);
void GridDiff(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata);
void GridProd(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata);
void GridDiv(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata);

// The neighbour cell that the direction code at (x_in, y_in) of flowDir
// points to, as two integer scalars.
void WhereTo(TOMEValue* targetx, TOMEValue* targety, TOMEValue* x_in, TOMEValue* y_in, TOMEValue* flowDir);

}  // namespace dorirav::library
