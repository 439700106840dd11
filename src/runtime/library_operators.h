#pragma once
// Run-time library entries for the operators, comparisons, logic, condition
// tests, element access, matrix creation, type conversions, increments and
// matrix sizes. Compiled model code calls them with its arguments in the
// order it pushes them; value arguments are value objects, a result
// argument is an existing value the entry overwrites, keyword arguments are
// small integer constants.

#include "model/value.h"

namespace dorirav::library {

// The save argument of the element access entries.
inline constexpr int kReadElement = 0;
inline constexpr int kStoreElement = 1;
// The erase argument of CreateMatrix.
inline constexpr int kNoErase = 0;
inline constexpr int kErase = 1;

// After this many condition tests, Test lets window events run and looks
// for a stop request.
inline constexpr int kTestsBetweenStopChecks = 10000;

// res becomes a copy of src; a temporal res takes src into its current step.
void Assign(TOMEValue* src, TOMEValue* res);

// Scalar arithmetic in the wider precision of the operands. Add also adds
// matrices of one size element by element; Mult scales a matrix by a scalar
// and multiplies matrices whose inner sizes match; Div always gives double
// precision and also divides a matrix by a scalar.
void Add(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void Sub(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void Mult(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void Div(TOMEValue* a, TOMEValue* b, TOMEValue* res);

// res = 1 when the relation holds between two scalars, else 0 (a byte scalar).
void LT(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void GT(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void GE(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void LE(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void NE(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void EQ(TOMEValue* a, TOMEValue* b, TOMEValue* res);

// Bitwise and / or of two scalars rounded to 64-bit integers.
void And(TOMEValue* a, TOMEValue* b, TOMEValue* res);
void Or(TOMEValue* a, TOMEValue* b, TOMEValue* res);
// res = 1 when num1 is zero (every element, for a matrix), else 0.
void Not(TOMEValue* num1, TOMEValue* res);

// Whether a condition holds: a scalar that is not zero. Every
// kTestsBetweenStopChecks calls it lets window events run and, when a stop
// was requested, asks whether to stop the run (ERunError "User halted model
// run" on Yes).
bool Test(TOMEValue* num);

// Reads element mat[x] of a one-row or one-column matrix into num, or
// stores num there (save = kStoreElement).
void ArrayIndex(TOMEValue* num, TOMEValue* mat, TOMEValue* x, int save);
// Reads element (x, y) of matrix into element, or stores element there.
void Array2Index(TOMEValue* element, TOMEValue* matrix, TOMEValue* x, TOMEValue* y, int save);

// res becomes a width x height matrix of the given precision (0..3),
// zeroed when erase is kErase.
void CreateMatrix(TOMEValue* res, TOMEValue* width, TOMEValue* height, int precision, int erase);

// res = num converted to the entry's precision, element by element.
void ByteType(TOMEValue* res, TOMEValue* num);
void IntegerType(TOMEValue* res, TOMEValue* num);
void SingleType(TOMEValue* res, TOMEValue* num);
void DoubleType(TOMEValue* res, TOMEValue* num);

// num = num + 1 or num - 1; a temporal num changes in its current step.
void Increment(TOMEValue* num);
void Decrement(TOMEValue* num);

// res = the width or height of a matrix (a single scalar).
void MatrixWidth(TOMEValue* res, TOMEValue* matrix);
void MatrixHeight(TOMEValue* res, TOMEValue* matrix);

}  // namespace dorirav::library
