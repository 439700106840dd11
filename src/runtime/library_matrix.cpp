/*
 * Matrix entries of the runtime library. Each public entry opens an EntryScope, resolves temporal
 * arguments to their current values and checks the operand kinds; when they do not fit, it reports
 * a matrix-category message instead of computing. Transpose and the two slices go through
 * RearrangeInto, which rebuilds res in src's precision from a mapping of each result position to a
 * source position. MatrixInverse copies the matrix into a row-major double buffer for
 * InvertGaussJordan and copies the result back. QuickSort collects one key per line, orders the
 * keys with SortLines and then moves whole rows or columns in place with ReorderLines.
 */
#include "runtime/library_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/library_common.h"
#include "runtime/library_entry_scope.h"

namespace dorirav::library {
namespace {

std::string D(const TOMEValue* v) { return v->DescribeShort(); }

// Both sizes are formatted as doubles, so a size too large for an int still appears in the message
// as given.
[[noreturn]] void RaiseNoMemory(double width, double height) {
    throw ERunError("Not enough memory for a " + FormatElement(VP_DOUBLE, width) + " by " +
                    FormatElement(VP_DOUBLE, height) + " matrix");
}

// Resizes v to a size given as whole numbers of at least 1; a size the
// value cannot hold is a run error.
void ResizeOrRaise(TOMEValue& v, double width, double height) {
    // The range test comes before the cast, because converting a double beyond the int range is
    // undefined; a width of 3e9 raises here instead of reaching Resize. A failed Resize raises the
    // same message.
    constexpr double kLargest = std::numeric_limits<int>::max();
    if (width > kLargest || height > kLargest || !v.Resize(static_cast<int>(width), static_cast<int>(height)))
        RaiseNoMemory(width, height);
}

// res becomes a width x height plain matrix of src's precision with
// res(x, y) = src(from(x, y)).
template <class From>
void RearrangeInto(TOMEValue& res, const TOMEValue& src, int width, int height, From from) {
    // res takes src's precision, so out can use the same element type T that VisitElements picks
    // for src, and no element is converted.
    const UpdateScope update(res);
    ShapeMatrixResult(res, src, width, height, src.Precision());
    VisitElements(src, [&](const auto* in) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(in)>>;
        T* out = res.ElementsAs<T>();
        // Walks columns, then rows, in 1-based coordinates; from maps each result position to the
        // src position it copies, so for a transpose position (2, 3) reads src(3, 2).
        for (int x = 1; x <= width; ++x)
            for (int y = 1; y <= height; ++y) {
                const auto [fromX, fromY] = from(x, y);
                out[OffsetOf(res, x, y)] = in[OffsetOf(src, fromX, fromY)];
            }
    });
}

// Message texts for one slice direction; indexLabel joins the matrix description and the index
// description in every message.
struct SliceTexts {
    const char* scalar;
    const char* matrixIndex;
    const char* outside;
    const char* indexLabel;
};

enum class SliceKind { Row, Column };

void Slice(TOMEValue* res, TOMEValue* src, TOMEValue* index, SliceKind kind) {
    static constexpr SliceTexts kRowTexts{"SliceRow: Cannot slice a scalar: Matrix=",
                                          "SliceRow: Cannot use a matrix to select the row to slice: Matrix=",
                                          "SliceRow: Selected row is outside the bounds: Matrix=", ", Row="};
    static constexpr SliceTexts kColumnTexts{"SliceCol: Cannot slice a scalar: Matrix=",
                                             "SliceCol: Cannot use a matrix to select the column to slice: Matrix=",
                                             "SliceCol: Selected column is outside the bounds: Matrix=", ", Column="};
    const SliceTexts& texts = kind == SliceKind::Row ? kRowTexts : kColumnTexts;
    const EntryScope entry;
    const TOMEValue* s = ResolveTemporal(src);
    const TOMEValue* i = ResolveTemporal(index);
    // Built once from the resolved values and appended to whichever of the three messages applies.
    const std::string operands = D(s) + texts.indexLabel + D(i);
    if (!s->IsMatrix()) {
        Report(message_category::Matrix, texts.scalar + operands);
        return;
    }
    if (!i->IsScalar()) {
        Report(message_category::Matrix, texts.matrixIndex + operands);
        return;
    }
    const double line = std::trunc(ScalarOf(*i));
    const int extent = kind == SliceKind::Row ? s->Height() : s->Width();
    // Written as a negated range test, so a NaN index, which fails both comparisons, is reported
    // as outside too.
    if (!(line >= 1 && line <= extent)) {
        Report(message_category::Matrix, texts.outside + operands);
        return;
    }
    const int n = static_cast<int>(line);
    // Applied only after all checks and just before res is rebuilt, since res may be src itself.
    s = Unaliased(s, *res);
    // A row slice is Width wide and 1 high with res(x, 1) = s(x, n); a column slice is 1 wide and
    // Height high with res(1, y) = s(n, y).
    if (kind == SliceKind::Row)
        RearrangeInto(*res, *s, s->Width(), 1, [n](int x, int) { return std::pair{x, n}; });
    else
        RearrangeInto(*res, *s, 1, s->Height(), [n](int, int y) { return std::pair{n, y}; });
}

// --- Inverse --------------------------------------------------------------------------

// The inverse of the n x n matrix a (row-major), or none when a is singular.
std::optional<std::vector<double>> InvertGaussJordan(std::vector<double> a, int n) {
    // Offset of (row, column) in a row-major n x n buffer, computed in size_t so that large n
    // cannot overflow int.
    const auto at = [n](int row, int column) { return static_cast<std::size_t>(row) * n + column; };
    double largest = 0;
    // An infinity or NaN anywhere in the input raises an invalid operation before elimination
    // starts, so the pivot tests below only see finite numbers.
    for (const double e : a) {
        if (!std::isfinite(e)) RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
        largest = std::max(largest, std::fabs(e));
    }
    // Pivots this small relative to the matrix are rounding noise of a zero.
    const double tolerance = largest * n * std::numeric_limits<double>::epsilon();
    std::vector<double> inverse(a.size(), 0.0);
    // inverse starts as the identity and receives every row operation applied to a. It holds the
    // inverse once a has become the identity.
    for (int i = 0; i < n; ++i) inverse[at(i, i)] = 1;
    for (int column = 0; column < n; ++column) {
        // Partial pivoting picks the row at or below the diagonal with the largest magnitude in
        // this column, which limits the growth of rounding error.
        int pivotRow = column;
        for (int row = column + 1; row < n; ++row)
            if (std::fabs(a[at(row, column)]) > std::fabs(a[at(pivotRow, column)])) pivotRow = row;
        const double pivot = a[at(pivotRow, column)];
        // With largest 10 and n = 3, the tolerance is 30 times epsilon, about 6.7e-15. An all-zero
        // matrix gives a tolerance of 0, and its first pivot of 0 fails this strict test.
        if (!(std::fabs(pivot) > tolerance)) return std::nullopt;
        // Rows are swapped in both buffers, so inverse tracks the same row operations as a.
        if (pivotRow != column)
            for (int k = 0; k < n; ++k) {
                std::swap(a[at(pivotRow, k)], a[at(column, k)]);
                std::swap(inverse[at(pivotRow, k)], inverse[at(column, k)]);
            }
        // Dividing the pivot row by the pivot makes the diagonal entry 1.
        for (int k = 0; k < n; ++k) {
            a[at(column, k)] /= pivot;
            inverse[at(column, k)] /= pivot;
        }
        // Gauss-Jordan clears this column in every other row, above the diagonal as well as below,
        // so no back substitution is needed. Rows already zero in this column are skipped.
        for (int row = 0; row < n; ++row) {
            const double factor = a[at(row, column)];
            if (row == column || factor == 0) continue;
            for (int k = 0; k < n; ++k) {
                a[at(row, k)] -= factor * a[at(column, k)];
                inverse[at(row, k)] -= factor * inverse[at(column, k)];
            }
        }
    }
    // Finite input can still produce entries beyond the double range during elimination. Any such
    // entry raises an overflow instead of being returned.
    for (const double e : inverse)
        if (!std::isfinite(e)) RaiseFloatingPointError(FloatingPointFault::Overflow);
    return inverse;
}

// --- Sorting -------------------------------------------------------------------------

struct KeyedLine {
    // The value this line holds in the key row or key column.
    double key;
    int line;  // 0-based position before sorting
};

// Sorts ascending by key: a quicksort with an explicit stack of subranges,
// median-of-three pivots and straight insertion for subranges of up to
// seven lines. Equal keys keep no particular order.
void SortLines(std::vector<KeyedLine>& lines) {
    // greater and exchange index into lines; every position in this function is 0-based.
    const auto greater = [&lines](int a, int b) { return lines[a].key > lines[b].key; };
    const auto exchange = [&lines](int a, int b) { std::swap(lines[a], lines[b]); };
    std::vector<std::pair<int, int>> pending;
    // The whole vector is the first range. For an empty vector r is -1, and, as with a single
    // line, the first pass does nothing and returns.
    int l = 0;
    int r = static_cast<int>(lines.size()) - 1;
    for (;;) {
        // A range of at most seven lines (r - l up to 6) is finished by straight insertion, and
        // then the next pending range is taken. The sort ends when none is left.
        if (r - l <= 6) {
            for (int j = l + 1; j <= r; ++j) {
                const KeyedLine taken = lines[j];
                int i = j - 1;
                for (; i >= l && lines[i].key > taken.key; --i) lines[i + 1] = lines[i];
                lines[i + 1] = taken;
            }
            if (pending.empty()) return;
            std::tie(l, r) = pending.back();
            pending.pop_back();
            continue;
        }
        // Median of three: the middle line moves to l + 1, and the three compares leave lines[l +
        // 1] <= lines[l] <= lines[r]. lines[l] is then the median of the left, middle and right
        // keys and becomes the pivot.
        exchange((l + r) / 2, l + 1);
        if (greater(l + 1, r)) exchange(l + 1, r);
        if (greater(l, r)) exchange(l, r);
        if (greater(l + 1, l)) exchange(l + 1, l);
        // Lines l + 1 and r now bound the scans below.
        const KeyedLine pivot = lines[l];
        // Both scans pre-increment, so i first tests l + 2 and j first tests r - 1. The ordered
        // ends l + 1 and r are never exchanged, because no exchange happens once the scans reach
        // them.
        int i = l + 1;
        int j = r;
        // Keys below the pivot end up left of j and keys above it right of i. Equal keys stop both
        // scans and are exchanged, which keeps the split balanced when many keys are equal.
        for (;;) {
            do ++i;
            while (lines[i].key < pivot.key);
            do --j;
            while (lines[j].key > pivot.key);
            if (j < i) break;
            exchange(i, j);
        }
        // j is the last position of the left part, so the pivot moves there and is in its final
        // place.
        lines[l] = lines[j];
        lines[j] = pivot;
        // The larger part is pushed and the smaller one is sorted next, which keeps pending at
        // about log2 of the line count deep at most.
        if (r - i + 1 >= j - l) {
            pending.emplace_back(i, r);
            r = j - 1;
        } else {
            pending.emplace_back(l, j - 1);
            l = i;
        }
    }
}

// Moves the lines of dest (its columns, or its rows) to the order given:
// new line p is old line order[p].
void ReorderLines(TOMEValue& dest, const std::vector<KeyedLine>& order, bool columns) {
    // width is the byte size of one element, not the matrix width. Elements are stored column by
    // column, element (x, y) at 0-based offset x * height + y, and both copies below rely on that
    // layout.
    const auto width = static_cast<std::size_t>(ElementWidth(dest.Precision()));
    const auto height = static_cast<std::size_t>(dest.Height());
    const auto size = static_cast<std::size_t>(dest.DataSize());
    // A snapshot of the old data is needed because lines are written over the storage they are
    // read from; new column 0 may come from old column 2 while old column 0 is still needed.
    std::vector<std::uint8_t> before(dest.Data(), dest.Data() + size);
    std::uint8_t* after = dest.Data();
    for (std::size_t p = 0; p < order.size(); ++p) {
        const auto from = static_cast<std::size_t>(order[p].line);
        // A column is height contiguous elements and moves with one copy. A row has one element in
        // every column, so it moves element by element.
        if (columns) {
            std::memcpy(after + p * height * width, before.data() + from * height * width, height * width);
        } else {
            for (std::size_t x = 0; x < static_cast<std::size_t>(dest.Width()); ++x)
                std::memcpy(after + (x * height + p) * width, before.data() + (x * height + from) * width, width);
        }
    }
}

}  // namespace

// A width x height matrix becomes a height x width one in s's precision, with res(x, y) = s(y, x);
// 3 wide and 2 high gives 2 wide and 3 high. A scalar is reported, and res is left as it was.
void Transpose(TOMEValue* res, TOMEValue* src) {
    const EntryScope entry;
    const TOMEValue* s = ResolveTemporal(src);
    if (!s->IsMatrix()) {
        Report(message_category::Matrix, "Transpose: Cannot transpose a scalar: Value=" + D(s));
        return;
    }
    s = Unaliased(s, *res);
    RearrangeInto(*res, *s, s->Height(), s->Width(), [](int x, int y) { return std::pair{y, x}; });
}

void SliceRow(TOMEValue* res, TOMEValue* src, TOMEValue* row) { Slice(res, src, row, SliceKind::Row); }
void SliceCol(TOMEValue* res, TOMEValue* src, TOMEValue* column) { Slice(res, src, column, SliceKind::Column); }

// src is the output here. width and height are inputs, each truncated toward zero.
void Identity(TOMEValue* src, TOMEValue* width, TOMEValue* height) {
    const EntryScope entry;
    const TOMEValue* w = ResolveTemporal(width);
    const TOMEValue* h = ResolveTemporal(height);
    if (!w->IsScalar()) {
        Report(message_category::Matrix, "Identity: The width cannot be a matrix: Width=" + D(w));
        return;
    }
    if (!h->IsScalar()) {
        Report(message_category::Matrix, "Identity: The height cannot be a matrix: Height=" + D(h));
        return;
    }
    const double columns = std::trunc(ScalarOf(*w));
    const double rows = std::trunc(ScalarOf(*h));
    // src becomes a matrix before the size is validated, so when the report below follows it is
    // already a matrix but has not been resized.
    src->MakeMatrix();
    // Rejects sizes that truncate to 0 or below, such as 0.9 or -2, and NaN, which fails both
    // comparisons.
    if (!(columns > 0 && rows > 0)) {
        Report(message_category::Matrix, "Identity: The width and height are invalid: Width=" + D(w) + ", Height=" + D(h));
        return;
    }
    const UpdateScope update(*src);
    ResizeOrRaise(*src, columns, rows);
    src->ZeroData();
    // Only the diagonal up to the shorter side gets 1; a 3 wide, 2 high identity has ones at (1,
    // 1) and (2, 2).
    for (int i = 1; i <= std::min(src->Width(), src->Height()); ++i) StoreElement(*src, i, i, 1);
}

// The value keeps its current width and height, with 1 x 1 as the smallest, takes the given
// precision and has every element set to defaultValue.
void InitialiseMatrix(TOMEValue* src, int precision, TOMEValue* defaultValue) {
    const EntryScope entry;
    const TOMEValue* d = ResolveTemporal(defaultValue);
    if (!d->IsScalar()) {
        Report(message_category::Matrix, "Cannot initialise matrix: Default=" + D(d));
        return;
    }
    // An unknown precision code is thrown as a run error rather than reported like the argument
    // errors.
    if (!IsValidPrecision(precision)) throw ERunError("Invalid precision code " + std::to_string(precision));
    const double fill = ScalarOf(*d);
    const UpdateScope update(*src);
    src->ClearTemporal();
    src->MakeMatrix();
    // A value without storage gets one element to hold the default.
    ResizeOrRaise(*src, std::max(src->Width(), 1), std::max(src->Height(), 1));
    if (!src->SetPrecision(static_cast<ValuePrecType>(precision), true)) RaiseNoMemory(src->Width(), src->Height());
    // Convert once (with the range check), then copy the stored element.
    VisitElements(*src, [&](auto* elements) {
        StoreAt(*src, elements, 0, fill);
        // elements[0] already holds the converted value, so the fill copies it without converting
        // again; a 2 x 3 matrix gets five copies.
        std::fill(elements + 1, elements + src->ElementCount(), elements[0]);
    });
}

// The result is always double precision, even for a byte or integer source.
void MatrixInverse(TOMEValue* res, TOMEValue* src) {
    const EntryScope entry;
    const TOMEValue* s = ResolveTemporal(src);
    // Built up front from the resolved source, because both the scalar path and the matrix path
    // may report it.
    const std::string singular = "MatrixInverse: Cannot invert a singular matrix: Value=" + D(s);
    if (s->IsScalar()) {
        const double v = ScalarOf(*s);
        // res becomes a double scalar before the zero test, so a zero source leaves res reshaped
        // with no reciprocal stored.
        MakeScalarResult(*res, VP_DOUBLE);
        if (v == 0) {
            Report(message_category::Matrix, singular);
            return;
        }
        StoreScalar(*res, CheckedQuotient(1, v));
        return;
    }
    if (s->Width() != s->Height()) {
        Report(message_category::Matrix, "MatrixInverse: Cannot invert a non-square matrix: Value=" + D(s));
        return;
    }
    const int n = s->Width();
    // Copied into a row-major buffer at row y - 1 and column x - 1, each element read as a double
    // through ElementAtOffset.
    std::vector<double> rows(static_cast<std::size_t>(n) * n);
    for (int x = 1; x <= n; ++x)
        for (int y = 1; y <= n; ++y) rows[static_cast<std::size_t>(y - 1) * n + (x - 1)] = ElementAtOffset(*s, OffsetOf(*s, x, y));
    const std::optional<std::vector<double>> inverse = InvertGaussJordan(std::move(rows), n);
    if (!inverse) {
        Report(message_category::Matrix, singular);
        return;
    }
    const UpdateScope update(*res);
    ShapeMatrixResult(*res, *s, n, n, VP_DOUBLE);
    double* out = res->ElementsAs<double>();
    // Copied back with the same row-major indexing, so res(x, y) is row y, column x of the
    // inverse.
    for (int x = 1; x <= n; ++x)
        for (int y = 1; y <= n; ++y) out[OffsetOf(*res, x, y)] = (*inverse)[static_cast<std::size_t>(y - 1) * n + (x - 1)];
}

// Sorts dest in place. direction kSortColumnsByRow keys on a row and moves whole columns; any
// other value keys on a column and moves rows. updown kSortDescending reverses the ascending
// order; any other value keeps it.
void QuickSort(TOMEValue* dest, TOMEValue* rowcol, int updown, int direction) {
    const EntryScope entry;
    const TOMEValue* index = ResolveTemporal(rowcol);
    if (!index->IsScalar()) {
        Report(message_category::Matrix, "Cannot use a matrix as the row/col in a QuickSort: RowCol=" + D(index));
        return;
    }
    if (dest->IsTemporal()) {
        Report(message_category::Matrix, "Cannot QuickSort a temporal matrix: Value=" + D(dest));
        return;
    }
    if (!dest->IsMatrix()) {
        Report(message_category::Matrix, "Cannot sort a scalar using QuickSort: Value=" + D(dest));
        return;
    }
    const bool byRow = direction == kSortColumnsByRow;
    const double wanted = ScalarOf(*index);
    const int keyExtent = byRow ? dest->Height() : dest->Width();
    // 0.5 lies inside (0, extent] but rounds to line 0, which does not exist.
    const int key = IndexWithin(wanted, keyExtent);
    // The index must lie in (0, extent]; a NaN index fails this test as well.
    if (!(wanted > 0 && wanted <= keyExtent) || key == 0) {
        Report(message_category::Matrix, byRow ? "The row index is out of bounds in QuickSort: Value=" + D(dest) +
                                                     ", Row=" + D(index)
                                               : "The column index is out of bounds in QuickSort: Value=" + D(dest) +
                                                     ", Column=" + D(index));
        return;
    }
    // count lines move, each keyed by its element on the key line. Sorting the columns of a 4 x 3
    // matrix by row 2 reads (1, 2) through (4, 2).
    const int count = byRow ? dest->Width() : dest->Height();
    std::vector<KeyedLine> lines(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p) {
        const double k = ElementAtOffset(*dest, byRow ? OffsetOf(*dest, p + 1, key) : OffsetOf(*dest, key, p + 1));
        // The scans rely on ordered keys to stop.
        if (std::isnan(k)) RaiseFloatingPointError(FloatingPointFault::InvalidOperation);
        lines[static_cast<std::size_t>(p)] = {k, p};
    }
    SortLines(lines);
    // Descending order is the ascending result reversed, so equal keys also come out in the
    // reverse of their sorted order.
    if (updown == kSortDescending) std::reverse(lines.begin(), lines.end());
    const UpdateScope update(*dest);
    // Columns move when the key is a row, and rows move when the key is a column.
    ReorderLines(*dest, lines, byRow);
}

}  // namespace dorirav::library
