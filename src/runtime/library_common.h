#pragma once
// The rules every run-time library entry shares: temporal operands act as
// the scalar of the current time step, results are shaped and stored through
// the value's conversion and range-check rules, errors are reported through
// the run message reporter, and the temporaries of an entry are freed when
// it ends.
//
// The helpers here are the hot path of every model: scalar paths allocate
// nothing, and matrix results are written by typed loops over the raw
// element storage inside one BeginUpdate/EndUpdate bracket.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "model/value.h"
#include "model/value_update_scope.h"
#include "runtime/floating_point.h"
#include "runtime/library_context.h"
#include "runtime/run_messages.h"

namespace dorirav::library {

namespace detail {
TOMEValue* TemporalScalar(const TOMEValue& v);
void ReshapeToScalar(TOMEValue& res, ValuePrecType precision);
void SendElementNotice(TOMEValue& v, int x, int y);
void StoreScalarSlow(TOMEValue& res, double v);
void StoreElementSlow(TOMEValue& res, std::size_t offset, double v);
}  // namespace detail

// --- Operands -------------------------------------------------------------------

// A temporal operand is replaced by a scalar of its precision holding its
// element of the run clock's current step; the scalar lives on the
// temporaries list. Any other operand is used as it is.
inline TOMEValue* ResolveTemporal(TOMEValue* v) { return v->IsTemporal() ? detail::TemporalScalar(*v) : v; }

// Destroys the temporaries of the entry. Every entry that resolves operands
// ends with it on its normal path; an entry ended by an error leaves them to
// the next entry.
inline void FreeTemporaries() noexcept { TheLibrary().Temporaries().Free(); }

// The operand itself, or a temporary copy of it when it is also the result
// (shaping the result would destroy the operand while it is read).
const TOMEValue* Unaliased(const TOMEValue* operand, const TOMEValue& res);

// Reports a run message; a halting level throws and ends the run.
inline void Report(int category, const std::string& text) { TheRunState().ReportRunMessage(category, text); }
// Logs a warning that never ends the run.
inline void Warn(int category, const std::string& text) { TheRunState().ReportRunWarning(category, text); }

// --- Reading --------------------------------------------------------------------

// Calls f with the element storage as an array of the value's element type
// (std::uint8_t, std::int16_t, float or double).
template <class F>
decltype(auto) VisitElements(const TOMEValue& v, F&& f) {
    switch (v.Precision()) {
        case VP_BYTE: return f(v.ElementsAs<std::uint8_t>());
        case VP_INTEGER: return f(v.ElementsAs<std::int16_t>());
        case VP_SINGLE: return f(v.ElementsAs<float>());
        case VP_DOUBLE: break;
    }
    return f(v.ElementsAs<double>());
}

template <class F>
decltype(auto) VisitElements(TOMEValue& v, F&& f) {
    switch (v.Precision()) {
        case VP_BYTE: return f(v.ElementsAs<std::uint8_t>());
        case VP_INTEGER: return f(v.ElementsAs<std::int16_t>());
        case VP_SINGLE: return f(v.ElementsAs<float>());
        case VP_DOUBLE: break;
    }
    return f(v.ElementsAs<double>());
}

// The element at a 0-based storage offset, widened to double.
inline double ElementAtOffset(const TOMEValue& v, std::size_t offset) {
    switch (v.Precision()) {
        case VP_DOUBLE: break;
        case VP_SINGLE: return v.ElementsAs<float>()[offset];
        case VP_INTEGER: return v.ElementsAs<std::int16_t>()[offset];
        case VP_BYTE: return v.ElementsAs<std::uint8_t>()[offset];
    }
    return v.ElementsAs<double>()[offset];
}

// Element (1, 1); 0 without storage.
inline double ScalarOf(const TOMEValue& v) { return v.HasData() ? ElementAtOffset(v, 0) : 0; }

// Storage offset of the 1-based element (x, y).
inline std::size_t OffsetOf(const TOMEValue& v, int x, int y) {
    return static_cast<std::size_t>(v.Height()) * static_cast<std::size_t>(x - 1) + static_cast<std::size_t>(y - 1);
}

// The nearest integer, halves to even (in the default rounding mode).
inline double RoundHalfEven(double v) {
    // Adding 1.5 * 2^52 leaves no bits below the units for |v| < 2^51, so the
    // addition itself rounds; larger numbers have no fraction worth rounding
    // away, or are handled exactly by nearbyint.
    constexpr double kShift = 6755399441055744.0;
    if (std::fabs(v) < 2251799813685248.0) return (v + kShift) - kShift;
    return std::nearbyint(v);
}

// The 1-based index that v rounds to when it lies in 1..extent, else 0.
inline int IndexWithin(double v, int extent) {
    const double index = RoundHalfEven(v);
    return index >= 1 && index <= extent ? static_cast<int>(index) : 0;
}

// --- Result shaping -------------------------------------------------------------

// res becomes a 1 x 1 scalar of the given precision. Its element survives
// when the precision is unchanged.
inline void MakeScalarResult(TOMEValue& res, ValuePrecType precision) {
    if (res.Flags() == VF_SCALAR && res.Width() == 1 && res.Height() == 1 && res.Precision() == precision &&
        res.HasData())
        return;
    detail::ReshapeToScalar(res, precision);
}

// When src is a scalar, makes res a scalar of the given precision and
// answers true; otherwise leaves res alone and answers false.
inline bool ScalarResultIfScalar(const TOMEValue& src, TOMEValue& res, ValuePrecType precision) {
    if (!src.IsScalar()) return false;
    MakeScalarResult(res, precision);
    return true;
}

// res becomes a width x height matrix of the given precision, temporal with
// like's dates when like is temporal. Its elements are zero when the
// precision changes and keep their old bytes otherwise. Raises a run error
// when the storage cannot be made.
void ShapeMatrixResult(TOMEValue& res, const TOMEValue& like, int width, int height, ValuePrecType precision);

// --- Storing --------------------------------------------------------------------
// The stores below keep every conversion and range-check rule of the value,
// taking a direct typed store when the number needs no rule beyond
// truncation. Storing a finite number beyond the single range into single
// precision raises a floating-point overflow.

// Sends the element notice (changed, column x, row y) when res announces changes.
inline void NotifyElementChanged(TOMEValue& v, int x, int y) {
    if (!v.UpdateLocked && v.InMainList) detail::SendElementNotice(v, x, y);
}

// Stores v at a storage offset when no conversion rule other than plain
// truncation or rounding applies; false (nothing stored) otherwise.
template <class T>
inline bool TryStoreDirect(T* elements, std::size_t offset, double v) {
    // Inside these bounds truncation is the whole conversion and no range
    // check can object; -32768 itself is left out, as it wraps to 0.
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if (!(v >= 0 && v <= 255)) return false;
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
        if (!(v > -32768 && v <= 32767)) return false;
    } else if constexpr (std::is_same_v<T, float>) {
        if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
    }
    elements[offset] = static_cast<T>(v);
    return true;
}

// TryStoreDirect at a storage offset of res, whatever its precision.
inline bool TryStoreDirectAt(TOMEValue& res, std::size_t offset, double v) {
    switch (res.Precision()) {
        case VP_DOUBLE: break;
        case VP_SINGLE: return TryStoreDirect(res.ElementsAs<float>(), offset, v);
        case VP_INTEGER: return TryStoreDirect(res.ElementsAs<std::int16_t>(), offset, v);
        case VP_BYTE: return TryStoreDirect(res.ElementsAs<std::uint8_t>(), offset, v);
    }
    return TryStoreDirect(res.ElementsAs<double>(), offset, v);
}

// Stores v at a storage offset of res with the value's conversion and
// range-check rules. Meant for bulk writes inside an UpdateScope: the
// element notice is left to the scope's end.
template <class T>
inline void StoreAt(TOMEValue& res, T* elements, std::size_t offset, double v) {
    if (!TryStoreDirect(elements, offset, v)) detail::StoreElementSlow(res, offset, v);
}

// res's scalar = v, as SetScalar does (conversion, range check, notice).
inline void StoreScalar(TOMEValue& res, double v) {
    if (!res.HasData()) return;
    if (TryStoreDirectAt(res, 0, v))
        NotifyElementChanged(res, 1, 1);
    else
        detail::StoreScalarSlow(res, v);
}

// Element (x, y) of res = v, as SetElement does for an index inside res.
inline void StoreElement(TOMEValue& res, int x, int y, double v) {
    const std::size_t offset = OffsetOf(res, x, y);
    if (TryStoreDirectAt(res, offset, v))
        NotifyElementChanged(res, x, y);
    else
        detail::StoreElementSlow(res, offset, v);
}

// --- Element loops --------------------------------------------------------------
// res must hold at least as many elements as the source operands; the loops
// store without notices, so callers bracket them with an UpdateScope.

// res[i] = op(src[i]) for every element of src.
template <class Op>
void MapElements(const TOMEValue& src, TOMEValue& res, Op op) {
    const auto count = static_cast<std::size_t>(src.ElementCount());
    VisitElements(src, [&](const auto* in) {
        VisitElements(res, [&](auto* out) {
            for (std::size_t i = 0; i < count; ++i) StoreAt(res, out, i, op(static_cast<double>(in[i])));
        });
    });
}

// res[i] = op(a[i], b[i]) for every element where keep(a[i], b[i]); the
// other elements of res are left as they are.
template <class Keep, class Op>
void CombineElementsWhere(const TOMEValue& a, const TOMEValue& b, TOMEValue& res, Keep keep, Op op) {
    const auto count = static_cast<std::size_t>(a.ElementCount());
    VisitElements(a, [&](const auto* ea) {
        VisitElements(b, [&](const auto* eb) {
            VisitElements(res, [&](auto* out) {
                for (std::size_t i = 0; i < count; ++i) {
                    const auto x = static_cast<double>(ea[i]);
                    const auto y = static_cast<double>(eb[i]);
                    if (keep(x, y)) StoreAt(res, out, i, op(x, y));
                }
            });
        });
    });
}

// res[i] = op(a[i], b[i]) for every element of a.
template <class Op>
void CombineElements(const TOMEValue& a, const TOMEValue& b, TOMEValue& res, Op op) {
    CombineElementsWhere(a, b, res, [](double, double) { return true; }, op);
}

}  // namespace dorirav::library
