/*
 * Implements the run-time library's floating-point checks. A non-finite result is classed by its
 * operands, integer conversions are range-checked after rounding, and single-precision stores are
 * checked against the float range. Each fault is thrown as an EFloatingPointError that carries its
 * text.
 */
#include "runtime/floating_point.h"

namespace dorirav::library {
namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
// Doubles from here on round to an infinite float (half an ulp above FLT_MAX).
constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;

// The upper bound is exclusive because 2^63 does not fit an int64, while -2^63 does; a NaN fails
// both comparisons.
bool InInt64Range(double v) { return v >= -kTwoTo63 && v < kTwoTo63; }

}  // namespace

EFloatingPointError::EFloatingPointError(FloatingPointFault fault)
    : ERunError(FloatingPointFaultText(fault)), fault_(fault) {}

const char* FloatingPointFaultText(FloatingPointFault fault) {
    switch (fault) {
        case FloatingPointFault::InvalidOperation: return "Invalid floating point operation";
        case FloatingPointFault::DivisionByZero: return "Floating point division by zero";
        case FloatingPointFault::Overflow: return "Floating point overflow";
    }
    return "Invalid floating point operation";
}

void RaiseFloatingPointError(FloatingPointFault fault) { throw EFloatingPointError(fault); }

double detail::CheckNonFinite(double r, double a, double b) {
    // Example: inf - inf gives NaN from non-NaN operands and is invalid; 1e308 * 10 gives inf from
    // finite operands and is an overflow. A result made non-finite by an operand that is already
    // inf or NaN is returned unchanged.
    if (std::isnan(r)) {
        if (!std::isnan(a) && !std::isnan(b)) RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
    } else if (std::isfinite(a) && std::isfinite(b)) {
        RaiseFloatingPointError(FloatingPointFault::Overflow);
    }
    return r;
}

std::int64_t RoundToInt64(double v) {
    // nearbyint rounds in the default mode: to nearest, halves to even.
    const double rounded = std::nearbyint(v);
    // The range is checked on the rounded number, so 2.5 first becomes 2, and a NaN fails the
    // range test.
    if (!InInt64Range(rounded)) RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
    return static_cast<std::int64_t>(rounded);
}

std::int64_t TruncToInt64(double v) {
    const double truncated = std::trunc(v);
    if (!InInt64Range(truncated)) RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
    return static_cast<std::int64_t>(truncated);
}

void CheckFitsSingle(double v) {
    if (std::isfinite(v) && std::fabs(v) >= kSingleOverflow) RaiseFloatingPointError(FloatingPointFault::Overflow);
}

}  // namespace dorirav::library
