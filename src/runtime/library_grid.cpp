#include "runtime/library_grid.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include "runtime/library_common.h"
#include "runtime/library_entry_scope.h"

namespace dorirav::library {
namespace {

std::string D(const TOMEValue* v) { return v->DescribeShort(); }

// Whether v is stored into an element of type R by plain conversion (no
// wrap, range check or floating-point fault to consider).
template <class R>
bool StoresPlainly(double v) {
    if constexpr (std::is_same_v<R, double>) return std::isfinite(v);
    if constexpr (std::is_same_v<R, float>) return std::fabs(v) <= std::numeric_limits<float>::max();
    if constexpr (std::is_same_v<R, std::int16_t>) return v >= -32768 && v <= 32767;
    return v >= 0 && v <= 255;
}

// res(i) = op(a(i), b(i)) wherever neither holds the no-data marker, and 0
// where one does: the result is a temporary the compiled code reuses from
// statement to statement, so whatever it held before is another
// statement's value and must not show through. The
// first pass is branch-free and stores only results that need no rule of
// the value beyond plain conversion; a second pass, run only when some
// result was left out, stores those through the checked operation and the
// value's conversion and range-check rules.
template <class Op, class CheckedOp>
void CombineSkippingNoData(const TOMEValue& a, const TOMEValue& b, TOMEValue& res, double noData, Op op,
                           CheckedOp checkedOp) {
    const auto count = static_cast<std::size_t>(a.ElementCount());
    VisitElements(a, [&](const auto* ea) {
        VisitElements(b, [&](const auto* eb) {
            VisitElements(res, [&](auto* out) {
                using R = std::remove_pointer_t<decltype(out)>;
                bool leftOut = false;
                for (std::size_t i = 0; i < count; ++i) {
                    const auto x = static_cast<double>(ea[i]);
                    const auto y = static_cast<double>(eb[i]);
                    const double r = op(x, y);
                    const bool kept = x != noData && y != noData;
                    const bool plain = StoresPlainly<R>(r);
                    out[i] = !kept ? R{0} : plain ? static_cast<R>(r) : out[i];
                    leftOut |= kept && !plain;
                }
                if (!leftOut) return;
                for (std::size_t i = 0; i < count; ++i) {
                    const auto x = static_cast<double>(ea[i]);
                    const auto y = static_cast<double>(eb[i]);
                    if (x != noData && y != noData && !StoresPlainly<R>(op(x, y)))
                        StoreAt(res, out, i, checkedOp(x, y));
                }
            });
        });
    });
}

template <class Op, class CheckedOp>
void CombineGrids(const char* name, TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata, Op op,
                  CheckedOp checkedOp) {
    const EntryScope entry;
    const TOMEValue* a = ResolveTemporal(mat1);
    const TOMEValue* b = ResolveTemporal(mat2);
    const TOMEValue* marker = ResolveTemporal(nodata);
    const std::string entryName = name;
    const std::string operands = "Value1=" + D(a) + ", Value2=" + D(b);
    if (!a->IsMatrix() || !b->IsMatrix()) {
        Report(message_category::Matrix, entryName + ": Cannot use scalars in " + entryName + ": " + operands);
        return;
    }
    if (!marker->IsScalar()) {
        Report(message_category::Matrix,
               entryName + ": Cannot use a matrix to specify NODATA value: " + operands + ", NODATA=" + D(marker));
        return;
    }
    if (a->Width() != b->Width() || a->Height() != b->Height()) {
        Report(message_category::Matrix, entryName + ": Matrix dimensions do not match: " + operands);
        return;
    }
    const double noData = ScalarOf(*marker);
    a = Unaliased(a, *res);
    b = Unaliased(b, *res);
    const UpdateScope update(*res);
    ShapeMatrixResult(*res, *a, a->Width(), a->Height(), WiderPrecision(a->Precision(), b->Precision()));
    CombineSkippingNoData(*a, *b, *res, noData, op, checkedOp);
}

// x truncated toward zero to a 32-bit integer.
int Trunc32(double v) {
    const std::int64_t t = TruncToInt64(v);
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())
        RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
    return static_cast<int>(t);
}

struct Offset {
    int dx = 0;
    int dy = 0;
};

// Codes 0 to 7 go round the eight neighbours starting at (+1, -1); any
// other code stays where it is.
Offset FlowOffset(std::int64_t code) {
    static constexpr Offset kNeighbours[8] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
    return code >= 0 && code < 8 ? kNeighbours[code] : Offset{};
}

}  // namespace

void GridSum(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata) {
    CombineGrids("GridSum", res, mat1, mat2, nodata, std::plus<double>(), [](double x, double y) { return CheckedSum(x, y); });
}

void GridDiff(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata) {
    CombineGrids("GridDiff", res, mat1, mat2, nodata, std::minus<double>(),
                 [](double x, double y) { return CheckedDifference(x, y); });
}

void GridProd(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata) {
    CombineGrids("GridProd", res, mat1, mat2, nodata, std::multiplies<double>(),
                 [](double x, double y) { return CheckedProduct(x, y); });
}

void GridDiv(TOMEValue* res, TOMEValue* mat1, TOMEValue* mat2, TOMEValue* nodata) {
    CombineGrids("GridDiv", res, mat1, mat2, nodata, std::divides<double>(),
                 [](double x, double y) { return CheckedDivision(x, y); });
}

void WhereTo(TOMEValue* targetx, TOMEValue* targety, TOMEValue* x_in, TOMEValue* y_in, TOMEValue* flowDir) {
    const EntryScope entry;
    const TOMEValue* directions = ResolveTemporal(flowDir);
    if (!directions->IsMatrix()) {
        Report(message_category::Matrix, "WhereTo: The flow direction must be a matrix: FlowDir=" + D(directions));
        return;
    }
    const TOMEValue* currentX = ResolveTemporal(x_in);
    const TOMEValue* currentY = ResolveTemporal(y_in);
    if (!currentX->IsScalar() || !currentY->IsScalar()) {
        Report(message_category::Matrix, "WhereTo: Current x and current y values cannot be matrices: CurrentX=" +
                                             D(currentX) + ", CurrentY=" + D(currentY));
        return;
    }
    // Read everything first: the targets are often the very values holding x and y.
    const int x = Trunc32(ScalarOf(*currentX));
    const int y = Trunc32(ScalarOf(*currentY));
    // An index outside the grid shows the value's invalid-index message and reads 0.
    const Offset step = FlowOffset(TruncToInt64(directions->GetElement(x, y)));
    MakeScalarResult(*targetx, VP_INTEGER);
    StoreScalar(*targetx, static_cast<double>(x) + step.dx);
    MakeScalarResult(*targety, VP_INTEGER);
    StoreScalar(*targety, static_cast<double>(y) + step.dy);
}

}  // namespace dorirav::library
