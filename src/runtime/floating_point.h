#pragma once
// Explicit floating-point checks for the run-time library. The processor's
// floating-point exceptions are masked, so an overflow or an invalid
// operation would otherwise pass unnoticed as an infinity or a NaN. The
// library checks where an operation can produce one and raises
// EFloatingPointError, which ends the entry and the run.
//
// The rules:
// - Arithmetic whose operands are finite but whose result is infinite is an
//   overflow; a NaN result from non-NaN operands (inf - inf, 0 * inf) is an
//   invalid operation. Infinities and NaNs already present in the operands
//   pass through unchanged.
// - Comparing a NaN, and rounding or truncating a NaN or a number outside
//   the 64-bit integer range to an integer, is an invalid operation.
// - Storing a finite number beyond the single-precision range into a
//   single-precision value is an overflow.

#include <cmath>
#include <cstdint>

#include "model/run_errors.h"

namespace dorirav::library {

enum class FloatingPointFault { InvalidOperation, DivisionByZero, Overflow };

class EFloatingPointError : public ERunError {
public:
    explicit EFloatingPointError(FloatingPointFault fault);
    FloatingPointFault Fault() const { return fault_; }

private:
    FloatingPointFault fault_;
};

// "Invalid floating point operation", "Floating point division by zero",
// "Floating point overflow".
const char* FloatingPointFaultText(FloatingPointFault fault);

[[noreturn]] void RaiseFloatingPointError(FloatingPointFault fault);

namespace detail {
// The slow path of CheckedResult: r is not finite.
double CheckNonFinite(double r, double a, double b);
}  // namespace detail

// r = a op b, checked for overflow and invalid operations.
inline double CheckedResult(double r, double a, double b) {
    return std::isfinite(r) ? r : detail::CheckNonFinite(r, a, b);
}

inline double CheckedSum(double a, double b) { return CheckedResult(a + b, a, b); }
inline double CheckedDifference(double a, double b) { return CheckedResult(a - b, a, b); }
inline double CheckedProduct(double a, double b) { return CheckedResult(a * b, a, b); }
// The caller has ruled out a zero divisor (or reports it itself).
inline double CheckedQuotient(double a, double b) { return CheckedResult(a / b, a, b); }
// a / b raising a division by zero for a zero divisor.
inline double CheckedDivision(double a, double b) {
    if (b == 0) RaiseFloatingPointError(FloatingPointFault::DivisionByZero);
    return CheckedQuotient(a, b);
}

// Raises an invalid operation when either number is a NaN.
inline void CheckComparable(double a, double b) {
    if (std::isunordered(a, b)) RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
}

// The nearest integer, halves to even. Raises an invalid operation for a NaN
// or a number outside the 64-bit integer range.
std::int64_t RoundToInt64(double v);
// v truncated toward zero, with the same checks.
std::int64_t TruncToInt64(double v);

// Raises an overflow when a finite v lies beyond the single-precision range
// (it would round to an infinity).
void CheckFitsSingle(double v);

}  // namespace dorirav::library
