/*
 * Holds the out-of-line parts of the library's shared helpers: the temporal scalar of the current
 * step, result reshaping, element notices, and the slow stores that apply the single-precision
 * check before the value's own setters. A reshape that cannot get storage throws std::bad_alloc or
 * a run error, which ends the entry instead of returning.
 */
#include "runtime/library_common.h"

#include <new>

#include "model/temporal.h"

namespace dorirav::library {

TOMEValue* detail::TemporalScalar(const TOMEValue& v) {
    LibraryContext& library = TheLibrary();
    const double element = v.GetTemporal(library.CurrentDate(), library.StepLength());
    auto scalar = std::make_unique<TOMEValue>(1, v.Precision(), VF_SCALAR, 1);
    if (!scalar->HasData()) throw std::bad_alloc();
    // The element comes from storage of the same precision, so it is stored exactly.
    scalar->StoreElementAt(0, element);
    // The temporaries list owns the scalar, and the returned pointer stays valid until
    // FreeTemporaries.
    return library.Temporaries().Add(std::move(scalar));
}

const TOMEValue* Unaliased(const TOMEValue* operand, const TOMEValue& res) {
    if (operand != &res) return operand;
    return TheLibrary().Temporaries().Add(operand->Clone());
}

void detail::ReshapeToScalar(TOMEValue& res, ValuePrecType precision) {
    if (res.Flags() != VF_SCALAR) {
        // Through the matrix kind, so that any stored flags end as a plain scalar.
        res.MakeMatrix();
        res.MakeScalar();
    }
    // The value is resized before its precision is set; if either step fails, the storage could
    // not be made.
    if (!res.Resize(1, 1) || !res.SetPrecision(precision, true)) throw std::bad_alloc();
}

void ShapeMatrixResult(TOMEValue& res, const TOMEValue& like, int width, int height, ValuePrecType precision) {
    if (!res.Resize(width, height))
        throw ERunError("Not enough memory for a " + std::to_string(width) + " by " + std::to_string(height) +
                        " result matrix");
    res.MakeMatrix();
    if (!like.IsTemporal()) {
        res.ClearTemporal();
    } else {
        res.MakeTemporal();
        if (const TOMETemporal* dates = like.Temporal()) {
            res.Temporal()->SetStartDate(dates->StartDate());
            res.Temporal()->SetStepLength(dates->StepLength());
        }
    }
    if (!res.SetPrecision(precision, true)) throw std::bad_alloc();
}

void detail::SendElementNotice(TOMEValue& v, int x, int y) {
    ProjectContext* context = CurrentContext();
    if (!context) return;
    context->MarkModified();
    context->Notify({change::Changed, v.KindCode, x, y, &v});
}

void detail::StoreScalarSlow(TOMEValue& res, double v) {
    // Checked first, so an out-of-range single raises an overflow instead of being stored.
    if (res.Precision() == VP_SINGLE) CheckFitsSingle(v);
    res.SetScalar(v);
}

void detail::StoreElementSlow(TOMEValue& res, std::size_t offset, double v) {
    if (res.Precision() == VP_SINGLE) CheckFitsSingle(v);
    const auto height = static_cast<std::size_t>(res.Height());
    // Storage runs column by column: with height 3, offset 4 is x = 2, y = 2.
    res.SetElement(static_cast<int>(offset / height) + 1, static_cast<int>(offset % height) + 1, v);
}

}  // namespace dorirav::library
