/*
 * Operator entries that compiled code calls for arithmetic, comparisons, bitwise logic, condition
 * tests, element access, matrix creation, precision conversion, copying, increments and sizes.
 * Most entries resolve temporal arguments to their current values and dispatch on whether the
 * operands are scalars or matrices. They then either compute into res or report a message naming
 * the operands, and most finish with FreeTemporaries once the result is made or the message text
 * is built. Where res may be one of the operands, the operands are read first or passed through
 * Unaliased before res is reshaped. Test also counts its calls and, every so many, lets the host
 * process events and offer to stop the run.
 */
#include "runtime/library_operators.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "model/host_services.h"
#include "runtime/library_common.h"

namespace dorirav::library {
namespace {

// The checked operations as function objects, so that the element loops
// inline them.
constexpr auto kSum = [](double x, double y) { return CheckedSum(x, y); };
constexpr auto kDifference = [](double x, double y) { return CheckedDifference(x, y); };
constexpr auto kProduct = [](double x, double y) { return CheckedProduct(x, y); };

std::string Pair(const char* lead, const TOMEValue& a, const char* joint, const TOMEValue& b) {
    return lead + a.DescribeShort() + joint + b.DescribeShort();
}

// Reports lead + D(a) + joint + D(b). Kept out of line, so that the fast
// paths of the entries carry no text building.
[[gnu::noinline, gnu::cold]] void ReportPair(int category, const char* lead, const TOMEValue& a, const char* joint,
                                             const TOMEValue& b) {
    Report(category, Pair(lead, a, joint, b));
}

// Compares width and height only; precision and kind are not compared.
bool SameSize(const TOMEValue& a, const TOMEValue& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }

// The precision a mixed operation produces, taken from WiderPrecision; sums, products, logic
// results and element reads use it.
ValuePrecType Wider(const TOMEValue& a, const TOMEValue& b) { return WiderPrecision(a.Precision(), b.Precision()); }

// --- Arithmetic --------------------------------------------------------------------

template <class Op>
void ScalarArithmetic(const TOMEValue& a, const TOMEValue& b, TOMEValue& res, Op op) {
    // Both operands are read before res is reshaped: res may be one of them.
    const double result = op(ScalarOf(a), ScalarOf(b));
    // res takes the wider precision, so a byte plus a double gives a double scalar, and the result
    // is stored in that precision.
    MakeScalarResult(res, Wider(a, b));
    StoreScalar(res, result);
}

// res(x, y) = op(a(x, y), b(x, y)) for two matrices of one size.
template <class Op>
[[gnu::noinline]] void ElementWise(const TOMEValue* a, const TOMEValue* b, TOMEValue& res, Op op) {
    // Both operands go through Unaliased before res is reshaped, since res may be one of them.
    a = Unaliased(a, res);
    b = Unaliased(b, res);
    UpdateScope update(res);
    // The result has a's size and the wider precision of the two; the callers have already checked
    // that b has the same size.
    ShapeMatrixResult(res, *a, a->Width(), a->Height(), Wider(*a, *b));
    CombineElements(*a, *b, res, op);
}

// res(x, y) = factor x matrix(x, y), in the given precision.
[[gnu::noinline]] void ScaleMatrix(double factor, const TOMEValue* matrix, TOMEValue& res, ValuePrecType precision) {
    matrix = Unaliased(matrix, res);
    UpdateScope update(res);
    ShapeMatrixResult(res, *matrix, matrix->Width(), matrix->Height(), precision);
    // Each element is scaled through CheckedProduct and stored in the precision the caller chose.
    MapElements(*matrix, res, [factor](double e) { return CheckedProduct(factor, e); });
}

// Raises the floating-point error behind a sum of products that came out
// infinite or NaN, unless the terms themselves held an infinity or a NaN.
template <class Terms>
void CheckProductSum(double sum, Terms terms) {
    // Called only once a sum is not finite. A NaN among the terms lets the sum pass without error.
    // Otherwise a NaN sum, such as two opposite overflowing products, is an invalid operation. An
    // infinite sum from finite terms, such as 1e200 times 1e200, is an overflow. An infinite term
    // passes through silently.
    bool anyNaN = false;
    bool anyInfinite = false;
    // terms is called with a visitor and replays every (p, q) pair that went into the sum.
    terms([&](double p, double q) {
        anyNaN = anyNaN || std::isnan(p) || std::isnan(q);
        anyInfinite = anyInfinite || std::isinf(p) || std::isinf(q);
    });
    if (anyNaN) return;
    if (std::isnan(sum)) RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
    if (!anyInfinite) RaiseFloatingPointError(FloatingPointFault::Overflow);
}

// The matrix product with x as column and y as row: res(x, y) is the sum
// over k of a(k, y) x b(x, k), a's width being b's height.
[[gnu::noinline]] void MatrixProduct(const TOMEValue* a, const TOMEValue* b, TOMEValue& res) {
    a = Unaliased(a, res);
    b = Unaliased(b, res);
    // The result is b's width by a's height, and a's width is the shared inner length. A 3 wide, 2
    // high matrix times a 4 wide, 3 high one gives a 4 wide, 2 high result.
    const auto width = static_cast<std::size_t>(b->Width());
    const auto height = static_cast<std::size_t>(a->Height());
    const auto inner = static_cast<std::size_t>(a->Width());
    UpdateScope update(res);
    ShapeMatrixResult(res, *a, b->Width(), a->Height(), Wider(*a, *b));
    // The nested visits give a, b and res each their own element type, so mixed precisions are
    // read with no per-element switch.
    VisitElements(*a, [&](const auto* ea) {
        VisitElements(*b, [&](const auto* eb) {
            VisitElements(res, [&](auto* out) {
                for (std::size_t x = 0; x < width; ++x) {
                    // Column x of b is inner contiguous elements, because storage runs column by
                    // column and b's height equals inner. a(k, y) sits at k * height + y.
                    const auto* column = eb + x * inner;
                    for (std::size_t y = 0; y < height; ++y) {
                        // Each sum is taken in double whatever the operand precisions, and only
                        // the finished sum is stored through StoreAt.
                        double sum = 0;
                        for (std::size_t k = 0; k < inner; ++k)
                            sum += static_cast<double>(ea[k * height + y]) * static_cast<double>(column[k]);
                        // The terms are revisited only for a non-finite sum, so the normal path
                        // does no per-term check.
                        if (!std::isfinite(sum))
                            CheckProductSum(sum, [&](auto visit) {
                                for (std::size_t k = 0; k < inner; ++k)
                                    visit(static_cast<double>(ea[k * height + y]), static_cast<double>(column[k]));
                            });
                        StoreAt(res, out, x * height + y, sum);
                    }
                }
            });
        });
    });
}

// Adds scalar to scalar, or two matrices with equal flags and size element by element. Anything
// else, such as a scalar plus a matrix, is reported, and res is not touched.
void AddResolved(const TOMEValue* a, const TOMEValue* b, TOMEValue& res) {
    if (a->IsScalar() && b->IsScalar())
        ScalarArithmetic(*a, *b, res, kSum);
    else if (a->IsMatrix() && a->Flags() == b->Flags() && SameSize(*a, *b))
        ElementWise(a, b, res, kSum);
    else
        ReportPair(kMatrixErrors, "Cannot add these matrices - ", *a, " plus ", *b);
}

// Chooses by shape. Two scalars multiply, a scalar on either side scales the matrix, and two
// matrices multiply when a's width equals b's height. Unmatched one-column or one-row pairs, such
// as two 1 wide, 3 high columns, get the message pointing to GridProd.
void MultResolved(const TOMEValue* a, const TOMEValue* b, TOMEValue& res) {
    if (a->IsScalar() && b->IsScalar()) {
        ScalarArithmetic(*a, *b, res, kProduct);
    } else if (a->IsScalar()) {
        ScaleMatrix(ScalarOf(*a), b, res, Wider(*a, *b));
    } else if (b->IsScalar()) {
        ScaleMatrix(ScalarOf(*b), a, res, Wider(*a, *b));
    } else if (a->Width() == b->Height()) {
        MatrixProduct(a, b, res);
    } else if ((a->Width() == 1 && b->Width() == 1) || (a->Height() == 1 && b->Height() == 1)) {
        ReportPair(kMatrixErrors, "Cannot use * to vector multiply matrices - use GridProd instead.\r\r", *a,
                                   " times ", *b);
    } else {
        ReportPair(kMatrixErrors, "Cannot multiply unmatched matrices - width of first must match the height "
                                   "of the second.\r\r",
                                   *a, " times ", *b);
    }
}

// Results are always double. Only scalar by scalar and matrix by scalar divide; a matrix divisor
// is reported, whatever the dividend.
void DivResolved(const TOMEValue* a, const TOMEValue* b, TOMEValue& res) {
    const double divisor = ScalarOf(*b);
    if (a->IsScalar() && b->IsScalar()) {
        const double dividend = ScalarOf(*a);
        MakeScalarResult(res, VP_DOUBLE);
        // A zero divisor is reported after res has already become a double scalar; nothing is
        // stored in it.
        if (divisor == 0)
            ReportPair(kNumericErrors, "Cannot divide by zero - ", *a, " divided by ", *b);
        else
            StoreScalar(res, CheckedQuotient(dividend, divisor));
        return;
    }
    if (!b->IsScalar() || !a->IsMatrix()) {
        ReportPair(kMatrixErrors, "Cannot divide matrices - ", *a, " divided by ", *b);
        return;
    }
    a = Unaliased(a, res);
    UpdateScope update(res);
    ShapeMatrixResult(res, *a, a->Width(), a->Height(), VP_DOUBLE);
    // For a matrix dividend the zero test comes after res is reshaped, so when the division is
    // reported res has the dividend's size but holds no quotients.
    if (divisor == 0)
        ReportPair(kNumericErrors, "Cannot divide by zero - ", *a, " divided by ", *b);
    else
        MapElements(*a, res, [divisor](double e) { return CheckedQuotient(e, divisor); });
}

// --- Comparisons and logic ------------------------------------------------------

template <class Relation>
void Compare(TOMEValue* a, TOMEValue* b, TOMEValue* res, Relation holds, const char* text, const char* joint) {
    const TOMEValue* left = ResolveTemporal(a);
    const TOMEValue* right = ResolveTemporal(b);
    // Only two scalars compare, giving a byte 1 or 0. Both values pass CheckComparable before the
    // relation is applied, as in IsZero.
    if (left->IsScalar() && right->IsScalar()) {
        const double x = ScalarOf(*left);
        const double y = ScalarOf(*right);
        CheckComparable(x, y);
        MakeScalarResult(*res, VP_BYTE);
        StoreScalar(*res, holds(x, y) ? 1 : 0);
    } else {
        ReportPair(kMatrixErrors, text, *left, joint, *right);
    }
    // Reached on both paths, after any message text has been built from the operands.
    FreeTemporaries();
}

template <class Bitwise>
void Logic(TOMEValue* a, TOMEValue* b, TOMEValue* res, Bitwise op, const char* text, const char* joint) {
    const TOMEValue* left = ResolveTemporal(a);
    const TOMEValue* right = ResolveTemporal(b);
    if (left->IsScalar() && right->IsScalar()) {
        // The operation is bitwise, not boolean: each operand is converted to a 64-bit integer
        // first, so 6 AND 3 is 2, 6 OR 3 is 7, and 2 AND 1 is 0 although both are nonzero.
        const std::int64_t result = op(RoundToInt64(ScalarOf(*left)), RoundToInt64(ScalarOf(*right)));
        // The result keeps the wider operand precision, while comparisons always give a byte.
        MakeScalarResult(*res, Wider(*left, *right));
        StoreScalar(*res, static_cast<double>(result));
    } else {
        ReportPair(kMatrixErrors, text, *left, joint, *right);
    }
    FreeTemporaries();
}

// Whether a number counts as zero; comparing a NaN is an invalid operation.
bool IsZero(double v) {
    CheckComparable(v, 0);
    return v == 0;
}

// True when a scalar is zero or every element of a matrix is. The scan stops at the first nonzero
// element, each element passes the NaN check in IsZero, and a matrix with no elements counts as
// all zero.
bool AllZero(const TOMEValue& v) {
    if (v.IsScalar()) return IsZero(ScalarOf(v));
    const auto count = static_cast<std::size_t>(v.ElementCount());
    return VisitElements(v, [count](const auto* elements) {
        for (std::size_t i = 0; i < count; ++i)
            if (!IsZero(static_cast<double>(elements[i]))) return false;
        return true;
    });
}

// --- Condition tests -------------------------------------------------------------

HostServices& RunHost() {
    // Without a current project context, every call gets one static SilentHost, created on first
    // use.
    static SilentHost silent;
    ProjectContext* context = CurrentContext();
    return context ? context->Host() : silent;
}

void CheckForStopRequest(LibraryContext& library) {
    HostServices& host = RunHost();
    host.ProcessEvents();
    host.ProcessEvents();
    TRunState& state = TheRunState();
    // The question is shown only when a stop was requested, since && short-circuits, and only a
    // Yes answer stops the run.
    const bool stop =
        state.StopRequested &&
        host.ShowMessage(MessageKind::Error,
                         "The models are currently running.  Select YES if you really want to stop the model run "
                         "right now, or No to wait a bit longer for it to finish.",
                         MessageButtons::YesNo, "Stop model run") == MessageAnswer::Yes;
    // The flag and the test counter are reset whatever the answer. After a No, the run goes on
    // until another request arrives and another kTestsBetweenStopChecks tests have passed.
    state.StopRequested = false;
    library.TestCalls = 0;
    if (stop) throw ERunError("User halted model run");
}

// --- Element access ----------------------------------------------------------------

std::string IndexText(const char* lead, const TOMEValue& matrix, const TOMEValue& x, const TOMEValue& y) {
    return lead + matrix.DescribeShort() + ", Column: " + x.DescribeShort() + ", Row: " + y.DescribeShort();
}

[[gnu::noinline, gnu::cold]] void ReportIndex(const char* lead, const TOMEValue& matrix, const TOMEValue& x,
                                              const TOMEValue& y) {
    Report(kMatrixErrors, IndexText(lead, matrix, x, y));
}

// The failure report of the element access entries, which comes after the
// temporaries are freed; the text is built while the operands still exist.
[[gnu::noinline, gnu::cold]] void FreeAndReport(const std::string& text) {
    FreeTemporaries();
    Report(kMatrixErrors, text);
}

// num = element (column, row) of matrix, in the wider precision of the two.
void ReadInto(TOMEValue& num, const TOMEValue& matrix, int column, int row) {
    // The element is read before num is reshaped. num's precision becomes the wider of its own and
    // the matrix's, so reading a double element into a byte variable makes that variable double.
    const double element = ElementAtOffset(matrix, OffsetOf(matrix, column, row));
    MakeScalarResult(num, Wider(matrix, num));
    StoreScalar(num, element);
}

// Returns false with no message for a non-scalar index, a scalar in place of the matrix, or an
// index outside the matrix, leaving the report to Array2Index. A temporal matrix gets its own
// message first and then the caller's as well.
bool ReadElement2(TOMEValue& element, const TOMEValue& matrix, const TOMEValue& x, const TOMEValue& y) {
    if (!x.IsScalar() || !y.IsScalar() || !matrix.IsMatrix()) return false;
    if (matrix.IsTemporal()) {
        ReportIndex("Cannot read temporal matrix index - Matrix: ", matrix, x, y);
        return false;
    }
    // An index that names no column or row comes back as 0, and the access then fails.
    const int column = IndexWithin(ScalarOf(x), matrix.Width());
    const int row = IndexWithin(ScalarOf(y), matrix.Height());
    if (column == 0 || row == 0) return false;
    ReadInto(element, matrix, column, row);
    return true;
}

// Same checks as ReadElement2, and the element must also be a scalar. The value goes to (column,
// row) through StoreElement.
bool StoreElement2(const TOMEValue& element, TOMEValue& matrix, const TOMEValue& x, const TOMEValue& y) {
    if (!element.IsScalar() || !x.IsScalar() || !y.IsScalar() || !matrix.IsMatrix()) return false;
    if (matrix.IsTemporal()) {
        ReportIndex("Cannot write temporal matrix index - Matrix: ", matrix, x, y);
        return false;
    }
    const int column = IndexWithin(ScalarOf(x), matrix.Width());
    const int row = IndexWithin(ScalarOf(y), matrix.Height());
    if (column == 0 || row == 0) return false;
    StoreElement(matrix, column, row, ScalarOf(element));
    return true;
}

// The element of a one-row or one-column matrix that a single index names,
// as (column, row); none when the index names no element.
std::optional<std::pair<int, int>> SingleIndexed(const TOMEValue& matrix, double index) {
    // A one-row matrix is tried first, so a 4 wide, 1 high matrix with index 3 gives (3, 1). A 1 x
    // 1 matrix takes the row path, and when the index is out of range there, the column path fails
    // with the same extent.
    if (matrix.Height() == 1) {
        if (const int column = IndexWithin(index, matrix.Width())) return std::pair{column, 1};
    }
    if (matrix.Width() == 1) {
        if (const int row = IndexWithin(index, matrix.Height())) return std::pair{1, row};
    }
    return std::nullopt;
}

bool ReadElement1(TOMEValue& num, const TOMEValue& matrix, const TOMEValue& x) {
    if (!x.IsScalar() || !matrix.IsMatrix()) return false;
    const auto element = SingleIndexed(matrix, ScalarOf(x));
    // A 2-D matrix and an out-of-range index both give this same message, and ArrayIndex then adds
    // its own report.
    if (!element) {
        ReportPair(kMatrixErrors, "Cannot get single index from 2-D matrix: ", matrix, ", ", x);
        return false;
    }
    ReadInto(num, matrix, element->first, element->second);
    return true;
}

bool StoreElement1(const TOMEValue& num, TOMEValue& matrix, const TOMEValue& x) {
    if (!num.IsScalar() || !x.IsScalar() || !matrix.IsMatrix()) return false;
    const auto element = SingleIndexed(matrix, ScalarOf(x));
    // Unlike ReadElement1, a failed store reports nothing here, so only ArrayIndex's message
    // appears.
    if (!element) return false;
    StoreElement(matrix, element->first, element->second, ScalarOf(num));
    return true;
}

// --- Matrix creation and conversions ---------------------------------------------

// A size argument truncated toward zero, below 1 made 1; none when it
// cannot be a size at all.
std::optional<int> MatrixExtent(double size) {
    // 2.7 gives 2, 0.4 and -5 give 1, and NaN, infinities and values from the int maximum up give
    // none.
    const double extent = std::trunc(size);
    if (!std::isfinite(extent) || extent >= std::numeric_limits<int>::max()) return std::nullopt;
    return extent < 1 ? 1 : static_cast<int>(extent);
}

// Returns false, leaving the report to CreateMatrix, when a size or the precision code is unusable
// or the storage cannot be made. The value is resized before it becomes a matrix and loses its
// temporal state. With erase other than kErase, the elements are not zeroed here.
bool BuildMatrix(TOMEValue& res, double width, double height, int precision, int erase) {
    const auto columns = MatrixExtent(width);
    const auto rows = MatrixExtent(height);
    if (!columns || !rows || !IsValidPrecision(precision)) return false;
    UpdateScope update(res);
    if (!res.Resize(*columns, *rows)) return false;
    res.MakeMatrix();
    res.ClearTemporal();
    if (!res.SetPrecision(static_cast<ValuePrecType>(precision), true)) return false;
    if (erase == kErase) res.ZeroData();
    return true;
}

// Raises the floating-point error that converting src to the target
// precision would hit: a number with no integer value for byte and integer
// targets, a finite number beyond the single range for single.
void CheckConvertible(const TOMEValue& src, ValuePrecType target) {
    // Precision codes are compared as ordered from narrow to wide. Only a narrowing from single or
    // double precision is checked, element by element; every other conversion returns at once.
    if (src.Precision() < VP_SINGLE || target >= src.Precision()) return;
    const auto count = static_cast<std::size_t>(src.ElementCount());
    VisitElements(src, [&](const auto* elements) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto e = static_cast<double>(elements[i]);
            // A single target is checked against the single range. A byte or integer target calls
            // TruncToInt64 only for the error it raises, and its result is discarded.
            if (target == VP_SINGLE)
                CheckFitsSingle(e);
            else
                TruncToInt64(e);
        }
    });
}

void Convert(TOMEValue* res, TOMEValue* num, ValuePrecType target) {
    const TOMEValue* src = ResolveTemporal(num);
    CheckConvertible(*src, target);
    // The checks run before Assign, so a failing element raises before res changes. A failure to
    // copy or to change precision is thrown as std::bad_alloc.
    if (!res->Assign(*src) || !res->SetPrecision(target, false)) throw std::bad_alloc();
    FreeTemporaries();
}

// --- Copies, increments and sizes ------------------------------------------------

// res becomes a copy of source; false when the storage cannot be made.
bool CopyValue(const TOMEValue& source, TOMEValue& res) {
    // The in-place path needs two distinct values, both with storage, with equal flags, precision
    // and size and no temporal state. The byte counts then match, and the memcpy is exact.
    const bool sameLayout = &source != &res && source.HasData() && res.HasData() &&
                            source.Flags() == res.Flags() && source.Precision() == res.Precision() &&
                            SameSize(source, res) && !source.Temporal() && !res.Temporal();
    if (!sameLayout) return res.Assign(source);
    // The common case of one scalar or matrix over another of its own kind:
    // copied in place rather than through fresh storage.
    std::memcpy(res.Data(), source.Data(), static_cast<std::size_t>(source.DataSize()));
    // The existing storage is reused, so the change is announced explicitly.
    res.NotifyChange(change::Changed);
    return true;
}

void Step(TOMEValue* num, double delta, const char* text) {
    // A temporal num is resolved to its current scalar. A matrix is reported using num's own
    // description.
    TOMEValue* current = ResolveTemporal(num);
    if (!current->IsScalar()) {
        Report(kMatrixErrors, text + num->DescribeShort());
    } else if (num->IsTemporal()) {
        // current is the scalar of this step; it takes the new value through
        // the conversion rules of num's precision before going back.
        StoreScalar(*current, ScalarOf(*current) + delta);
        const LibraryContext& library = TheLibrary();
        // The changed value is then written back as num's temporal value, with the library's
        // current step count, date and step length.
        num->SetTemporal(*current, library.StepCount(), library.CurrentDate(), library.StepLength());
    } else {
        StoreScalar(*num, ScalarOf(*num) + delta);
    }
    FreeTemporaries();
}

// size is read by the caller before the matrix check, and a scalar argument is reported. The
// result is a single-precision scalar.
void Size(TOMEValue* res, const TOMEValue* matrix, int size, const char* text) {
    if (!matrix->IsMatrix()) {
        Report(kMatrixErrors, text + matrix->DescribeShort());
        return;
    }
    MakeScalarResult(*res, VP_SINGLE);
    StoreScalar(*res, size);
}

}  // namespace

// Takes the source first and the destination second. A temporal res takes the value as its entry
// for the current step; otherwise the value is copied, reusing res's storage when the layout
// matches.
void Assign(TOMEValue* src, TOMEValue* res) {
    const TOMEValue* source = ResolveTemporal(src);
    if (res->IsTemporal()) {
        const LibraryContext& library = TheLibrary();
        res->SetTemporal(*source, library.StepCount(), library.CurrentDate(), library.StepLength());
    } else if (!CopyValue(*source, *res)) {
        Report(kMatrixErrors, "Error copying this matrix: " + source->DescribeShort());
    }
    FreeTemporaries();
}

void Add(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    AddResolved(ResolveTemporal(a), ResolveTemporal(b), *res);
    FreeTemporaries();
}

// Only scalars subtract; unlike Add, two matrices of equal size are reported.
void Sub(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    const TOMEValue* left = ResolveTemporal(a);
    const TOMEValue* right = ResolveTemporal(b);
    if (left->IsScalar() && right->IsScalar())
        ScalarArithmetic(*left, *right, *res, kDifference);
    else
        ReportPair(kMatrixErrors, "Cannot subtract these matrices - ", *left, " minus ", *right);
    FreeTemporaries();
}

void Mult(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    MultResolved(ResolveTemporal(a), ResolveTemporal(b), *res);
    FreeTemporaries();
}

void Div(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    DivResolved(ResolveTemporal(a), ResolveTemporal(b), *res);
    FreeTemporaries();
}

void LT(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Compare(a, b, res, std::less<double>(), "Cannot compare LT matrices - ", " < ");
}
void GT(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Compare(a, b, res, std::greater<double>(), "Cannot compare GT matrices - ", " > ");
}
void GE(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Compare(a, b, res, std::greater_equal<double>(), "Cannot compare GE matrices - ", " >= ");
}
void LE(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Compare(a, b, res, std::less_equal<double>(), "Cannot compare LE matrices - ", " <= ");
}
void NE(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Compare(a, b, res, std::not_equal_to<double>(), "Cannot compare NE matrices - ", " != ");
}
void EQ(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Compare(a, b, res, std::equal_to<double>(), "Cannot compare EQ matrices - ", " == ");
}

void And(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Logic(a, b, res, std::bit_and<std::int64_t>(), "Cannot AND matrices - ", " and ");
}
void Or(TOMEValue* a, TOMEValue* b, TOMEValue* res) {
    Logic(a, b, res, std::bit_or<std::int64_t>(), "Cannot OR matrices - ", " or ");
}

// Gives a byte 1 when the operand is zero, or is a matrix whose elements are all zero, and 0
// otherwise.
void Not(TOMEValue* num1, TOMEValue* res) {
    // Decided before res is reshaped: res may be num1 itself.
    const bool zero = AllZero(*ResolveTemporal(num1));
    MakeScalarResult(*res, VP_BYTE);
    StoreScalar(*res, zero ? 1 : 0);
    FreeTemporaries();
}

// Every call counts toward the stop check: once TestCalls exceeds kTestsBetweenStopChecks, the
// host processes events and the counter restarts at 0. A scalar is true when nonzero; a matrix is
// reported and counts as true.
bool Test(TOMEValue* num) {
    LibraryContext& library = TheLibrary();
    if (++library.TestCalls > kTestsBetweenStopChecks) CheckForStopRequest(library);
    if (num->IsScalar()) return !IsZero(ScalarOf(*num));
    Report(kMatrixErrors, "Cannot TEST matrix - " + num->DescribeShort());
    return true;
}

// When save equals kStoreElement, num is written into mat at index x. Any other value reads that
// element into num, which is then used as given because it is the target.
void ArrayIndex(TOMEValue* num, TOMEValue* mat, TOMEValue* x, int save) {
    const TOMEValue* index = ResolveTemporal(x);
    const bool done = save == kStoreElement ? StoreElement1(*ResolveTemporal(num), *mat, *index)
                                            : ReadElement1(*num, *mat, *index);
    if (done)
        FreeTemporaries();
    else
        FreeAndReport(Pair("Cannot get matrix index: ", *mat, ", ", *index));
}

// Works like ArrayIndex, with x as the column index and y as the row index; when storing, the
// element must be a scalar.
void Array2Index(TOMEValue* element, TOMEValue* matrix, TOMEValue* x, TOMEValue* y, int save) {
    const TOMEValue* column = ResolveTemporal(x);
    const TOMEValue* row = ResolveTemporal(y);
    const bool done = save == kStoreElement ? StoreElement2(*ResolveTemporal(element), *matrix, *column, *row)
                                            : ReadElement2(*element, *matrix, *column, *row);
    if (done)
        FreeTemporaries();
    else
        FreeAndReport(IndexText("Cannot get matrix index - Matrix: ", *matrix, *column, *row));
}

// Sizes must be scalars. BuildMatrix truncates them and turns any size below 1 into 1, so a width
// of 0.5 and a height of 3 give a 1 wide, 3 high matrix.
void CreateMatrix(TOMEValue* res, TOMEValue* width, TOMEValue* height, int precision, int erase) {
    const TOMEValue* columns = ResolveTemporal(width);
    const TOMEValue* rows = ResolveTemporal(height);
    if (!columns->IsScalar() || !rows->IsScalar() ||
        !BuildMatrix(*res, ScalarOf(*columns), ScalarOf(*rows), precision, erase))
        ReportPair(kMatrixErrors, "Cannot create matrix: Rows=", *columns, ", Cols=", *rows);
    FreeTemporaries();
}

// Each entry makes res a copy of num in the target precision, after CheckConvertible has checked
// any narrowing.
void ByteType(TOMEValue* res, TOMEValue* num) { Convert(res, num, VP_BYTE); }
void IntegerType(TOMEValue* res, TOMEValue* num) { Convert(res, num, VP_INTEGER); }
void SingleType(TOMEValue* res, TOMEValue* num) { Convert(res, num, VP_SINGLE); }
void DoubleType(TOMEValue* res, TOMEValue* num) { Convert(res, num, VP_DOUBLE); }

// Adds 1 or -1 to a scalar, writing it back through its temporal value when it has one.
void Increment(TOMEValue* num) { Step(num, 1, "Cannot increment matrix: Value="); }
void Decrement(TOMEValue* num) { Step(num, -1, "Cannot decrement matrix: Value="); }

// Width and height come back as single-precision scalars; a scalar argument is reported instead.
void MatrixWidth(TOMEValue* res, TOMEValue* matrix) {
    Size(res, matrix, matrix->Width(), "Cannot get matrix width: ");
}
void MatrixHeight(TOMEValue* res, TOMEValue* matrix) {
    Size(res, matrix, matrix->Height(), "Cannot get matrix height: ");
}

}  // namespace dorirav::library
