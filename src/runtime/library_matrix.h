#pragma once
// Matrix library entries: transposing, slicing, identity and filled
// matrices, the inverse and sorting lines by a key. Arguments come in the
// order compiled code pushes them; precision, order and direction are the
// small constants of compiled code.

#include "model/value.h"

namespace dorirav::library {

inline constexpr int kSortDescending = 0;
inline constexpr int kSortAscending = 1;
inline constexpr int kSortColumnsByRow = 1;  // ROW: the key is a row, columns move
inline constexpr int kSortRowsByColumn = 0;  // COL: the key is a column, rows move

void Transpose(TOMEValue* res, TOMEValue* src);
void SliceRow(TOMEValue* res, TOMEValue* src, TOMEValue* row);
void SliceCol(TOMEValue* res, TOMEValue* src, TOMEValue* column);
void Identity(TOMEValue* src, TOMEValue* width, TOMEValue* height);
void InitialiseMatrix(TOMEValue* src, int precision, TOMEValue* defaultValue);
// A double matrix, by Gauss-Jordan elimination with partial pivoting; a
// scalar gives its reciprocal.
void MatrixInverse(TOMEValue* res, TOMEValue* src);
void QuickSort(TOMEValue* dest, TOMEValue* rowcol, int updown, int direction);

}  // namespace dorirav::library
