#pragma once
// Numeric library entries: logarithms, powers, trigonometry, random numbers,
// parity, integer division, minimum and maximum, rounding, absolute values
// and the statistics over the elements of a value. Arguments come in the
// order compiled code pushes them; res is overwritten.

#include "model/value.h"

namespace dorirav::library {

void NaturalLog(TOMEValue* res, TOMEValue* num);
void Log10(TOMEValue* res, TOMEValue* num);
void Exp(TOMEValue* res, TOMEValue* src);
void Sqrt(TOMEValue* res, TOMEValue* src);
void Power(TOMEValue* res, TOMEValue* src, TOMEValue* exp);
void Sin(TOMEValue* res, TOMEValue* src);
void Cos(TOMEValue* res, TOMEValue* src);
void Tan(TOMEValue* res, TOMEValue* src);
void ArcSin(TOMEValue* res, TOMEValue* src);
void ArcCos(TOMEValue* res, TOMEValue* src);
void ArcTan(TOMEValue* res, TOMEValue* src);
void Pi(TOMEValue* res);
void Rand(TOMEValue* res, TOMEValue* src);
void Odd(TOMEValue* res, TOMEValue* src);
void Even(TOMEValue* res, TOMEValue* src);
void Min(TOMEValue* res, TOMEValue* num1, TOMEValue* num2);
void Max(TOMEValue* res, TOMEValue* num1, TOMEValue* num2);
void Mod(TOMEValue* res, TOMEValue* src, TOMEValue* num);
void Dividend(TOMEValue* res, TOMEValue* src, TOMEValue* num);
void Round(TOMEValue* res, TOMEValue* src);
void Trunc(TOMEValue* res, TOMEValue* src);
void Abs(TOMEValue* res, TOMEValue* src);

// Statistics over every element of src (a scalar counts as one element);
// each result is a double scalar.
void Mean(TOMEValue* res, TOMEValue* src);
void Median(TOMEValue* res, TOMEValue* src);
// An element "counts as zero" when its absolute value is at or below the
// threshold. ZeroMean and ZeroMedian leave such elements out; ZeroValues
// copies src with them set to 0.
void ZeroMean(TOMEValue* res, TOMEValue* src, TOMEValue* threshold);
void ZeroMedian(TOMEValue* res, TOMEValue* src, TOMEValue* threshold);
void ZeroValues(TOMEValue* res, TOMEValue* src, TOMEValue* threshold);

}  // namespace dorirav::library
