/*
 * Implements the library's scalar maths and statistics entries. Each entry that takes operands
 * opens an EntryScope so that temporaries are freed on every exit, then resolves its temporal
 * operands. Where an operand has the wrong kind, it usually reports and leaves res untouched;
 * otherwise it reshapes res and stores the result. Shared helpers keep the checks in one place:
 * ScalarFunction records drive the one-argument functions, ResolveScalarPair the two-operand ones,
 * and MapKeepingShape the element-wise ones that accept matrices. Statistics collect elements into
 * a vector and reduce it with a Statistic, reporting an empty set instead of computing it.
 */
#include "runtime/library_maths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "runtime/library_common.h"
#include "runtime/library_entry_scope.h"

namespace dorirav::library {
namespace {

using Fault = FloatingPointFault;

std::string D(const TOMEValue* v) { return v->DescribeShort(); }

// A function of one scalar with a double result. A NaN or an infinity
// produced from an ordinary argument is a floating-point error.
struct ScalarFunction {
    // Applied to the argument as it stands; its result then passes through CheckedResult with the
    // argument given as both operands.
    double (*compute)(double);
    int matrixCategory;
    const char* matrixText;   // followed by D(argument)
    const char* zeroText;     // reported (numeric errors) for a zero argument, or null
};

// Runs one ScalarFunction. A matrix argument is only reported. Otherwise res becomes a double
// scalar, and it gets either the zero report or the checked result.
void ApplyScalarFunction(TOMEValue* res, TOMEValue* argument, const ScalarFunction& function) {
    const EntryScope entry;
    const TOMEValue* a = ResolveTemporal(argument);
    if (!a->IsScalar()) {
        Report(function.matrixCategory, function.matrixText + D(a));
        return;
    }
    const double v = ScalarOf(*a);
    const std::string description = D(a);  // before res is reshaped, in case they are one value
    MakeScalarResult(*res, VP_DOUBLE);
    // This test comes after res is made a double scalar, so a reported zero still leaves res a
    // double scalar, with no value stored.
    if (function.zeroText && v == 0) {
        Report(message_category::Numeric, function.zeroText + description);
        return;
    }
    StoreScalar(*res, CheckedResult(function.compute(v), v, v));
}

// Only the two logarithms single out a zero argument; a negative argument goes through compute and
// CheckedResult like any other value.
const ScalarFunction kNaturalLog{[](double v) { return std::log(v); }, message_category::Matrix,
                                 "Cannot get natural log of a matrix: ", "Cannot get natural log of zero: "};
const ScalarFunction kLog10{[](double v) { return std::log10(v); }, message_category::Matrix,
                            "Cannot get log10 of a matrix: ", "Cannot get log10 of zero: "};
const ScalarFunction kExp{[](double v) { return std::exp(v); }, message_category::Matrix,
                          "Cannot get exp of a matrix: ", nullptr};
// Unlike the others, Sqrt reports a matrix argument under the numeric category.
const ScalarFunction kSqrt{[](double v) { return std::sqrt(v); }, message_category::Numeric,
                           "Cannot get sqrt: number=", nullptr};
const ScalarFunction kSin{[](double v) { return std::sin(v); }, message_category::Matrix,
                          "Cannot get sin of a matrix: ", nullptr};
const ScalarFunction kCos{[](double v) { return std::cos(v); }, message_category::Matrix,
                          "Cannot get cos of a matrix: ", nullptr};
const ScalarFunction kTan{[](double v) { return std::tan(v); }, message_category::Matrix,
                          "Cannot get tan of a matrix: ", nullptr};
const ScalarFunction kArcSin{[](double v) { return std::asin(v); }, message_category::Matrix,
                             "Cannot get arcsin of a matrix: ", nullptr};
const ScalarFunction kArcCos{[](double v) { return std::acos(v); }, message_category::Matrix,
                             "Cannot get arccos of a matrix: ", nullptr};
const ScalarFunction kArcTan{[](double v) { return std::atan(v); }, message_category::Matrix,
                             "Cannot get arctan of a matrix: ", nullptr};

// Both operands resolved and scalar, or a report naming them both.
struct ScalarPair {
    const TOMEValue* first = nullptr;
    const TOMEValue* second = nullptr;
    bool ok = false;
};

// Both operands are resolved before either is tested, so the report can describe both. For
// example, Min with a matrix first operand reports "Cannot get the min of a matrix: Num1=…,
// Num2=…".
ScalarPair ResolveScalarPair(TOMEValue* first, TOMEValue* second, int category, const std::string& text,
                             const char* secondLabel) {
    ScalarPair pair{ResolveTemporal(first), ResolveTemporal(second)};
    pair.ok = pair.first->IsScalar() && pair.second->IsScalar();
    if (!pair.ok) Report(category, text + D(pair.first) + secondLabel + D(pair.second));
    return pair;
}

// The divisor of div and mod: truncated toward zero to a 32-bit integer.
std::int64_t Divisor32(double v) {
    const std::int64_t d = TruncToInt64(v);
    if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
        RaiseFloatingPointError(Fault::InvalidOperation);
    return d;
}

enum class IntegerDivision { Quotient, Remainder };

// Shared by Mod and Dividend. Both operands are truncated toward zero, and the result is always
// stored as a double scalar.
void DivideIntegers(TOMEValue* res, TOMEValue* src, TOMEValue* num, IntegerDivision part) {
    const EntryScope entry;
    const bool quotient = part == IntegerDivision::Quotient;
    const ScalarPair pair = ResolveScalarPair(
        src, num, message_category::Matrix,
        quotient ? "Cannot get the dividend of a matrix: Src=" : "Cannot get the modulo of a matrix: Src=",
        ", Divisor=");
    if (!pair.ok) return;
    const double s = ScalarOf(*pair.first);
    const double n = ScalarOf(*pair.second);
    // Built before res is reshaped, since res may be one of the operands.
    const std::string description =
        "Cannot divide by zero - " + D(pair.first) + (quotient ? " div " : " mod ") + D(pair.second);
    MakeScalarResult(*res, VP_DOUBLE);
    // The divisor's range check comes before the zero test, so an out-of-range divisor raises an
    // error instead of being reported.
    const std::int64_t d = Divisor32(n);
    const std::int64_t whole = TruncToInt64(s);
    if (d == 0) {
        Report(message_category::Numeric, description);
        return;
    }
    // -2^63 div -1 does not fit in 64 bits; its quotient is exact as a double.
    if (d == -1) {
        StoreScalar(*res, quotient ? -static_cast<double>(whole) : 0.0);
        return;
    }
    // C++ integer division truncates toward zero: -7 div 2 gives -3, and -7 mod 2 gives -1, taking
    // the dividend's sign.
    StoreScalar(*res, static_cast<double>(quotient ? whole / d : whole % d));
}

enum class Extreme { Min, Max };

// Compares as doubles, but the result takes the wider precision of the two operands, whichever one
// is chosen.
void PickExtreme(TOMEValue* res, TOMEValue* num1, TOMEValue* num2, Extreme extreme) {
    const EntryScope entry;
    const ScalarPair pair = ResolveScalarPair(
        num1, num2, message_category::Matrix,
        extreme == Extreme::Min ? "Cannot get the min of a matrix: Num1=" : "Cannot get the max of a matrix: Num1=",
        ", Num2=");
    if (!pair.ok) return;
    const double a = ScalarOf(*pair.first);
    const double b = ScalarOf(*pair.second);
    CheckComparable(a, b);
    // Ties keep the first argument.
    const double chosen = extreme == Extreme::Min ? (b >= a ? a : b) : (b > a ? b : a);
    MakeScalarResult(*res, WiderPrecision(pair.first->Precision(), pair.second->Precision()));
    StoreScalar(*res, chosen);
}

enum class Parity { Odd, Even };

// Only scalars can be tested; the operand is truncated toward zero before its lowest bit is read.
void TestParity(TOMEValue* res, TOMEValue* src, Parity parity) {
    const EntryScope entry;
    const TOMEValue* s = ResolveTemporal(src);
    if (!s->IsScalar()) {
        Report(message_category::Matrix,
               (parity == Parity::Odd ? "Cannot test a matrix for odd: " : "Cannot test a matrix for even: ") + D(s));
        return;
    }
    // Two's complement: the lowest bit of -3 is 1, so -3 is odd.
    const bool odd = (TruncToInt64(ScalarOf(*s)) & 1) != 0;
    // The result is a byte scalar holding 1 or 0; for example, testing 7 for even stores 0.
    MakeScalarResult(*res, VP_BYTE);
    StoreScalar(*res, odd == (parity == Parity::Odd) ? 1 : 0);
}

// res = op(s) element by element, keeping the kind, size and precision of
// the resolved operand s.
template <class Op>
void MapKeepingShape(TOMEValue* res, const TOMEValue* s, Op op) {
    // Serves Round, Trunc, Abs and ZeroValues, which accept matrices as well as scalars.
    s = Unaliased(s, *res);
    if (s->IsScalar()) {
        // The value is read before MakeScalarResult reshapes res, for the same reason as in
        // ApplyScalarFunction.
        const double v = op(ScalarOf(*s));
        MakeScalarResult(*res, s->Precision());
        StoreScalar(*res, v);
        return;
    }
    const UpdateScope update(*res);
    ShapeMatrixResult(*res, *s, s->Width(), s->Height(), s->Precision());
    MapElements(*s, *res, op);
}

// --- Statistics ---------------------------------------------------------------------

// The elements of v that `keep` accepts; a scalar is one element.
template <class Keep>
std::vector<double> ElementsWhere(const TOMEValue& v, Keep keep) {
    // A scalar yields at most one element. A matrix without data yields none, which StoreStatistic
    // then reports as empty.
    std::vector<double> elements;
    if (v.IsScalar()) {
        const double e = ScalarOf(v);
        if (keep(e)) elements.push_back(e);
        return elements;
    }
    if (!v.HasData()) return elements;
    const auto count = static_cast<std::size_t>(v.ElementCount());
    elements.reserve(count);
    VisitElements(v, [&](const auto* stored) {
        for (std::size_t i = 0; i < count; ++i)
            if (keep(static_cast<double>(stored[i]))) elements.push_back(static_cast<double>(stored[i]));
    });
    return elements;
}

// Called only with a non-empty vector, because StoreStatistic returns before an empty one reaches
// it. Example: {1, 2, 6} gives 9 / 3 = 3.
double MeanOf(std::vector<double> elements) {
    // The wider sum cannot overflow where the mean itself is finite.
    long double sum = 0;
    for (const double e : elements) sum += e;
    return static_cast<double>(sum / static_cast<long double>(elements.size()));
}

// Takes its vector by value so that nth_element may reorder it.
double MedianOf(std::vector<double> elements) {
    // NaN is rejected before selection, because nth_element needs an ordering that NaN does not
    // give.
    if (std::any_of(elements.begin(), elements.end(), [](double e) { return std::isnan(e); }))
        RaiseFloatingPointError(Fault::InvalidOperation);
    // Example {4, 1, 3, 2}: the middle index is 2, and nth_element puts 3 there with {1, 2} before
    // it in some order.
    const auto middle = elements.begin() + static_cast<std::ptrdiff_t>(elements.size() / 2);
    std::nth_element(elements.begin(), middle, elements.end());
    if (elements.size() % 2 != 0) return *middle;
    // An even count: the mean of the two middle elements, the lower being the
    // largest of the lower half.
    const double lower = *std::max_element(elements.begin(), middle);
    // Continuing the example: 2 / 2 + 3 / 2 = 2.5. Halving each value first keeps two large finite
    // values from summing to infinity.
    return lower / 2 + *middle / 2;
}

using Statistic = double (*)(std::vector<double>);

// res becomes a double scalar holding the statistic of the elements, or
// keeps its number after reporting `emptyText` when there are none.
void StoreStatistic(TOMEValue* res, std::vector<double> elements, Statistic statistic, const std::string& emptyText) {
    // res becomes a double scalar even when the report follows.
    MakeScalarResult(*res, VP_DOUBLE);
    if (elements.empty()) {
        Report(message_category::Numeric, emptyText);
        return;
    }
    StoreScalar(*res, statistic(std::move(elements)));
}

// Accepts a scalar or a matrix; every element counts, including zeros.
void Summarise(TOMEValue* res, TOMEValue* src, Statistic statistic, const char* name) {
    const EntryScope entry;
    const TOMEValue* s = ResolveTemporal(src);
    std::vector<double> elements = ElementsWhere(*s, [](double) { return true; });
    StoreStatistic(res, std::move(elements), statistic, std::string(name) + ": There are no values: Value=" + D(s));
}

// The threshold as a number, or none after a report.
std::optional<double> ScalarThreshold(const TOMEValue* s, const TOMEValue* threshold, const char* name) {
    // Returns the threshold's number directly when it is a scalar; otherwise it reports both
    // operands.
    if (threshold->IsScalar()) return ScalarOf(*threshold);
    Report(message_category::Matrix,
           std::string(name) + ": The threshold cannot be a matrix: Value=" + D(s) + ", Threshold=" + D(threshold));
    return std::nullopt;
}

void SummariseAboveThreshold(TOMEValue* res, TOMEValue* src, TOMEValue* threshold, Statistic statistic,
                             const char* name) {
    const EntryScope entry;
    const TOMEValue* s = ResolveTemporal(src);
    const TOMEValue* t = ResolveTemporal(threshold);
    const std::optional<double> limit = ScalarThreshold(s, t, name);
    if (!limit) return;
    // Keeps elements whose magnitude is above the limit. A NaN element, or any element under a NaN
    // limit, fails the <= test and is kept. With limit 0.5, -0.3 is dropped and 0.7 is kept.
    std::vector<double> elements = ElementsWhere(*s, [limit](double e) { return !(std::fabs(e) <= *limit); });
    StoreStatistic(res, std::move(elements), statistic,
                   std::string(name) + ": Every value is within the threshold of zero: Value=" + D(s) +
                       ", Threshold=" + D(t));
}

}  // namespace

void NaturalLog(TOMEValue* res, TOMEValue* num) { ApplyScalarFunction(res, num, kNaturalLog); }
void Log10(TOMEValue* res, TOMEValue* num) { ApplyScalarFunction(res, num, kLog10); }
void Exp(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kExp); }
void Sqrt(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kSqrt); }
void Sin(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kSin); }
void Cos(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kCos); }
void Tan(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kTan); }
void ArcSin(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kArcSin); }
void ArcCos(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kArcCos); }
void ArcTan(TOMEValue* res, TOMEValue* src) { ApplyScalarFunction(res, src, kArcTan); }

// Both operands must be scalars; a matrix is reported under the numeric category.
void Power(TOMEValue* res, TOMEValue* src, TOMEValue* exp) {
    const EntryScope entry;
    const ScalarPair pair = ResolveScalarPair(src, exp, message_category::Numeric, "Cannot get power: Base=", ", Power=");
    if (!pair.ok) return;
    const double base = ScalarOf(*pair.first);
    const double exponent = ScalarOf(*pair.second);
    // Zero to a negative power is a pole, not an overflow.
    if (base == 0 && exponent < 0) RaiseFloatingPointError(Fault::DivisionByZero);
    // Unlike the one-argument functions, CheckedResult is given the base and the exponent as its
    // two operands. For example, 0 to the power -2 never reaches std::pow because of the test
    // above.
    const double power = CheckedResult(std::pow(base, exponent), base, exponent);
    MakeScalarResult(*res, VP_DOUBLE);
    StoreScalar(*res, power);
}

// Takes no operand, so it has no temporaries to free and opens no EntryScope.
void Pi(TOMEValue* res) {
    MakeScalarResult(*res, VP_DOUBLE);
    StoreScalar(*res, std::numbers::pi);
}

// With a positive scale the result lies in [0, scale); for example, scale 10 and u = 0.25 give
// 2.5. A negative scale gives values in (scale, 0].
void Rand(TOMEValue* res, TOMEValue* src) {
    const EntryScope entry;
    const TOMEValue* s = ResolveTemporal(src);
    if (!s->IsScalar()) {
        Report(message_category::Matrix, "Cannot get random of a matrix: " + D(s));
        return;
    }
    const double scale = ScalarOf(*s);
    const double u = TheLibrary().UniformRandom();
    MakeScalarResult(*res, VP_DOUBLE);
    StoreScalar(*res, CheckedProduct(scale, u));
}

void Odd(TOMEValue* res, TOMEValue* src) { TestParity(res, src, Parity::Odd); }
void Even(TOMEValue* res, TOMEValue* src) { TestParity(res, src, Parity::Even); }

void Min(TOMEValue* res, TOMEValue* num1, TOMEValue* num2) { PickExtreme(res, num1, num2, Extreme::Min); }
void Max(TOMEValue* res, TOMEValue* num1, TOMEValue* num2) { PickExtreme(res, num1, num2, Extreme::Max); }

void Mod(TOMEValue* res, TOMEValue* src, TOMEValue* num) { DivideIntegers(res, src, num, IntegerDivision::Remainder); }
void Dividend(TOMEValue* res, TOMEValue* src, TOMEValue* num) {
    DivideIntegers(res, src, num, IntegerDivision::Quotient);
}

// The rounded value passes through a 64-bit integer and is stored back at the operand's own
// precision.
void Round(TOMEValue* res, TOMEValue* src) {
    const EntryScope entry;
    MapKeepingShape(res, ResolveTemporal(src), [](double v) { return static_cast<double>(RoundToInt64(v)); });
}

// Truncates toward zero, element by element, keeping the operand's shape.
void Trunc(TOMEValue* res, TOMEValue* src) {
    const EntryScope entry;
    MapKeepingShape(res, ResolveTemporal(src), [](double v) { return static_cast<double>(TruncToInt64(v)); });
}

void Abs(TOMEValue* res, TOMEValue* src) {
    const EntryScope entry;
    MapKeepingShape(res, ResolveTemporal(src), [](double v) { return std::fabs(v); });
}

// Mean and Median use every element; the Zero variants drop those within the threshold of zero.
void Mean(TOMEValue* res, TOMEValue* src) { Summarise(res, src, MeanOf, "Mean"); }
void Median(TOMEValue* res, TOMEValue* src) { Summarise(res, src, MedianOf, "Median"); }

// Example with threshold 0.5 and elements {0.2, 4, -6}: only 4 and -6 are kept, so the mean is -1.
void ZeroMean(TOMEValue* res, TOMEValue* src, TOMEValue* threshold) {
    SummariseAboveThreshold(res, src, threshold, MeanOf, "ZeroMean");
}

void ZeroMedian(TOMEValue* res, TOMEValue* src, TOMEValue* threshold) {
    SummariseAboveThreshold(res, src, threshold, MedianOf, "ZeroMedian");
}

void ZeroValues(TOMEValue* res, TOMEValue* src, TOMEValue* threshold) {
    // The threshold is resolved before src, and it must be a scalar; src may be either kind.
    const EntryScope entry;
    const TOMEValue* t = ResolveTemporal(threshold);
    const TOMEValue* s = ResolveTemporal(src);
    const std::optional<double> limit = ScalarThreshold(s, t, "ZeroValues");
    if (!limit) return;
    // Elements whose magnitude is within the limit become 0, and the rest are copied. With limit
    // 0.5, -0.3 becomes 0 and 0.7 stays 0.7.
    MapKeepingShape(res, s, [limit](double e) { return std::fabs(e) <= *limit ? 0.0 : e; });
}

}  // namespace dorirav::library
