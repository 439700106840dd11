#include "execution/fast_entries.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>

#include "execution/native_program.h"
#include "model/value.h"
#include "runtime/library_common.h"
#include "runtime/library_operators.h"

namespace dorirav {
namespace {

// The arguments of one call of an entry taking `Count` words.
template <std::uint32_t Count>
class Arguments {
public:
    Arguments(const NativeFrame* frame, const std::uint8_t* top) : values_(*frame->valueTable), top_(top) {}

    std::uint32_t Word(std::uint32_t index) const {
        std::uint32_t word;
        std::memcpy(&word, top_ + 4 * (Count - 1 - index), 4);
        return word;
    }
    // The value a handle names; null for any other word.
    TOMEValue* Value(std::uint32_t index) const {
        const std::uint32_t slot = Word(index) - kFirstValueHandle;
        return slot < values_.count ? values_.values[slot] : nullptr;
    }

private:
    const LibraryDispatch::ValueTableView& values_;
    const std::uint8_t* top_;
};

// A non-temporal 1 x 1 scalar with storage.
bool PlainScalar(const TOMEValue* v) {
    return v != nullptr && v->Flags() == VF_SCALAR && v->Width() == 1 && v->Height() == 1 && v->HasData() &&
           v->Temporal() == nullptr;
}

// A non-temporal matrix with storage.
bool PlainMatrix(const TOMEValue* v) {
    return v != nullptr && v->Flags() == VF_MATRIX && v->HasData() && v->Temporal() == nullptr;
}

// Runs a change that may send notices, with the current line where the
// library would see it. Answers `result`, or kFastEntryThrew with the
// exception a notice threw kept in the frame.
template <class Change>
std::uint32_t Guarded(NativeFrame* frame, std::uint32_t result, Change change) {
    NativeCalls& calls = *frame->calls;
    std::memcpy(calls.currentLine, frame->base + kLineCellAddress, 4);
    // Notices may run code of their own, which may change any value.
    if (calls.noticesMayChangeProject) EmptyCells(frame);
    try {
        change();
    } catch (...) {
        calls.error = std::current_exception();
        return kFastEntryThrew;
    }
    return result;
}

bool NoticesDue(const TOMEValue& v) { return !v.UpdateLocked && v.InMainList; }

// Sends the notice the library sends after a store into `v`, when it is due.
template <class Notice>
std::uint32_t Announced(NativeFrame* frame, const TOMEValue& v, std::uint32_t result, Notice notice) {
    return NoticesDue(v) ? Guarded(frame, result, notice) : result;
}

std::uint32_t StoredScalar(NativeFrame* frame, TOMEValue& res) {
    return Announced(frame, res, 0, [&res] { library::NotifyElementChanged(res, 1, 1); });
}

// True when the library stores v into an element of `precision` directly.
bool StoresDirectly(ValuePrecType precision, double v) {
    switch (precision) {
    case VP_BYTE: {
        std::uint8_t element;
        return library::TryStoreDirect(&element, 0, v);
    }
    case VP_INTEGER: {
        std::int16_t element;
        return library::TryStoreDirect(&element, 0, v);
    }
    case VP_SINGLE: {
        float element;
        return library::TryStoreDirect(&element, 0, v);
    }
    case VP_DOUBLE: break;
    }
    return true;
}

// A plain scalar result given `precision` and then v, as the library shapes
// and stores its scalar results; v must store directly.
std::uint32_t StoreResult(NativeFrame* frame, TOMEValue& res, ValuePrecType precision, double v) {
    if (res.Precision() != precision) {
        // A scalar changes precision in its own storage; only its notice
        // can run other code.
        if (!NoticesDue(res)) {
            res.SetPrecision(precision, true);
        } else {
            const std::uint32_t reshaped = Guarded(frame, 0, [&res, precision] { res.SetPrecision(precision, true); });
            if (reshaped != 0) return reshaped;
        }
    }
    library::TryStoreDirectAt(res, 0, v);
    return StoredScalar(frame, res);
}

double Scalar(const TOMEValue& v) { return library::ElementAtOffset(v, 0); }

// The operands a and b and the result of an entry of two operands, when all
// three are plain scalars.
struct ScalarOperands {
    TOMEValue* a;
    TOMEValue* b;
    TOMEValue* res;
};
std::optional<ScalarOperands> PlainScalarOperands(const NativeFrame* frame, const std::uint8_t* top) {
    const Arguments<3> arguments(frame, top);
    const ScalarOperands operands{arguments.Value(0), arguments.Value(1), arguments.Value(2)};
    if (!PlainScalar(operands.a) || !PlainScalar(operands.b) || !PlainScalar(operands.res)) return std::nullopt;
    return operands;
}

// res = a op b for plain scalars whose result fits res without a rule;
// results that are not finite are left to the library, which knows what
// they raise. `Quotient` gives double precision and leaves a zero divisor
// to the library's report.
template <class Op, bool Quotient = false>
std::uint32_t Arithmetic(NativeFrame* frame, const std::uint8_t* top) noexcept {
    const std::optional<ScalarOperands> operands = PlainScalarOperands(frame, top);
    if (!operands) return kFastEntryDeclined;
    const auto [a, b, res] = *operands;
    const ValuePrecType precision = Quotient ? VP_DOUBLE : WiderPrecision(a->Precision(), b->Precision());
    const double x = Scalar(*a);
    const double y = Scalar(*b);
    if (Quotient && y == 0) return kFastEntryDeclined;
    const double result = Op()(x, y);
    if (!std::isfinite(result) || !StoresDirectly(precision, result)) return kFastEntryDeclined;
    return StoreResult(frame, *res, precision, result);
}

// res = 1 when the relation holds, else 0, into a byte scalar; NaNs, which
// the library reports, are left to it.
template <class Relation>
std::uint32_t Comparison(NativeFrame* frame, const std::uint8_t* top) noexcept {
    const std::optional<ScalarOperands> operands = PlainScalarOperands(frame, top);
    if (!operands) return kFastEntryDeclined;
    const double x = Scalar(*operands->a);
    const double y = Scalar(*operands->b);
    if (std::isunordered(x, y)) return kFastEntryDeclined;
    return StoreResult(frame, *operands->res, VP_BYTE, Relation()(x, y) ? 1 : 0);
}

std::uint32_t Assign(NativeFrame* frame, const std::uint8_t* top) noexcept {
    const Arguments<2> arguments(frame, top);
    TOMEValue* source = arguments.Value(0);
    TOMEValue* res = arguments.Value(1);
    if (source == res || !PlainScalar(source) || !PlainScalar(res) || source->Precision() != res->Precision())
        return kFastEntryDeclined;
    std::memcpy(res->Data(), source->Data(), static_cast<std::size_t>(source->DataSize()));
    return Announced(frame, *res, 0, [res] { res->NotifyChange(change::Changed); });
}

// Counts the test as the library does; every so many tests the library
// itself looks for a stop request.
std::uint32_t Test(NativeFrame* frame, const std::uint8_t* top) noexcept {
    const Arguments<1> arguments(frame, top);
    const TOMEValue* num = arguments.Value(0);
    library::LibraryContext& library = library::TheLibrary();
    if (!PlainScalar(num) || library.TestCalls + 1 > library::kTestsBetweenStopChecks) return kFastEntryDeclined;
    const double x = Scalar(*num);
    if (std::isnan(x)) return kFastEntryDeclined;
    ++library.TestCalls;
    return x != 0 ? 1 : 0;
}

// num = matrix(column, row), or matrix(column, row) = num.
std::uint32_t AccessElement(NativeFrame* frame, TOMEValue* num, TOMEValue* matrix, int column, int row, bool store) {
    const std::size_t offset = library::OffsetOf(*matrix, column, row);
    if (store) {
        if (!library::TryStoreDirectAt(*matrix, offset, Scalar(*num))) return kFastEntryDeclined;
        return Announced(frame, *matrix, 0,
                         [matrix, column, row] { library::NotifyElementChanged(*matrix, column, row); });
    }
    const ValuePrecType precision = WiderPrecision(matrix->Precision(), num->Precision());
    const double element = library::ElementAtOffset(*matrix, offset);
    if (!StoresDirectly(precision, element)) return kFastEntryDeclined;
    return StoreResult(frame, *num, precision, element);
}

std::uint32_t Array2Index(NativeFrame* frame, const std::uint8_t* top) noexcept {
    const Arguments<5> arguments(frame, top);
    TOMEValue* element = arguments.Value(0);
    TOMEValue* matrix = arguments.Value(1);
    const TOMEValue* x = arguments.Value(2);
    const TOMEValue* y = arguments.Value(3);
    if (!PlainScalar(element) || !PlainMatrix(matrix) || !PlainScalar(x) || !PlainScalar(y)) return kFastEntryDeclined;
    const int column = library::IndexWithin(Scalar(*x), matrix->Width());
    const int row = library::IndexWithin(Scalar(*y), matrix->Height());
    if (column == 0 || row == 0) return kFastEntryDeclined;
    const auto save = static_cast<std::int32_t>(arguments.Word(4));
    return AccessElement(frame, element, matrix, column, row, save == library::kStoreElement);
}

// Fills the cell of `slot` when it is empty and the slot names a plain scalar.
void FillCell(NativeFrame* frame, std::size_t slot) {
    NativeCell& cell = frame->cells[slot];
    if (cell.value != NoCellValue()) return;
    const LibraryDispatch::ValueTableView& values = *frame->valueTable;
    std::uint32_t word;
    std::memcpy(&word, frame->base + kSlotTableAddress + 4 * slot, 4);
    const std::uint32_t handle = word - kFirstValueHandle;
    TOMEValue* value = handle < values.count ? values.values[handle] : nullptr;
    if (!PlainScalar(value)) return;
    cell.data = value->Data();
    cell.value = reinterpret_cast<std::uint8_t*>(value);
    cell.announces = NoticesDue(*value);
    if (!cell.listed) {
        cell.listed = true;
        frame->filledCells->push_back(static_cast<std::uint32_t>(slot));
    }
}

void FillCells(NativeFrame* frame, const CallSite& site) {
    for (std::uint32_t index = 0; index < site.cellCount; ++index)
        FillCell(frame, static_cast<std::size_t>(site.slots[index]));
}

}  // namespace

bool NoticesMayChangeProject() noexcept {
    const ProjectContext* context = CurrentContext();
    return context != nullptr && context->NoticesMayChangeProject();
}

std::uint8_t* NoCellValue() {
    // As large as a value, so that every field the code reads lies within.
    alignas(TOMEValue) static std::uint8_t noValue[sizeof(TOMEValue)];
    static const bool filled = (std::memset(noValue, 0xFF, sizeof noValue), true);
    static_cast<void>(filled);
    return noValue;
}

void EmptyCells(NativeFrame* frame) noexcept {
    for (const std::uint32_t slot : *frame->filledCells) frame->cells[slot] = NativeCell{};
    frame->filledCells->clear();
}

std::uint32_t AnnounceStore(NativeFrame* frame, TOMEValue* value, bool wholeValue) noexcept {
    return Guarded(frame, 0, [value, wholeValue] {
        if (wholeValue)
            value->NotifyChange(change::Changed);
        else
            library::NotifyElementChanged(*value, 1, 1);
    });
}

bool EnterStretch(NativeFrame* frame, const StretchChecks* checks, std::uint32_t esp) noexcept {
    const std::uint32_t room = esp - frame->stackLow;
    if (room > frame->stackBytes || room < checks->pushBytes) return false;
    for (const auto& [slot, word] : checks->slotWords) {
        std::uint32_t held;
        std::memcpy(&held, frame->base + kSlotTableAddress + 4 * static_cast<std::size_t>(slot), 4);
        if (held != word) return false;
    }
    for (const auto& [slot, precision] : checks->known) FillCell(frame, static_cast<std::size_t>(slot));
    for (const auto& [slot, precision] : checks->changing) FillCell(frame, static_cast<std::size_t>(slot));

    const auto cell = [frame](std::int32_t slot) -> const NativeCell& { return frame->cells[slot]; };
    const auto precisionOf = [](const NativeCell& filled) {
        return reinterpret_cast<const TOMEValue*>(filled.value)->Precision();
    };
    for (const auto& [slot, precision] : checks->known) {
        const NativeCell& known = cell(slot);
        if (known.value == NoCellValue() || precisionOf(known) != precision) return false;
        for (const auto& [other, otherPrecision] : checks->changing)
            if (cell(other).value == known.value) return false;
    }
    for (auto changing = checks->changing.begin(); changing != checks->changing.end(); ++changing) {
        const NativeCell& filled = cell(changing->first);
        // An empty cell announces.
        if (filled.announces) return false;
        for (auto other = std::next(changing); other != checks->changing.end(); ++other)
            if (cell(other->first).value == filled.value) return false;
        if (changing->second && precisionOf(filled) != *changing->second) return false;
    }
    for (const auto& [source, destination] : checks->assigns)
        if (cell(source).value == cell(destination).value) return false;
    return true;
}

std::uint32_t CallFastSite(NativeFrame* frame, const std::uint8_t* stackTop, const CallSite* site) noexcept {
    const std::uint32_t result = site->fast(frame, stackTop);
    if (result != kFastEntryDeclined && result != kFastEntryThrew) FillCells(frame, *site);
    return result;
}

FastEntry FastEntryOf(LibraryEntry entry) {
    using E = LibraryEntry;
    switch (entry) {
    case E::Assign: return &Assign;
    case E::Add: return &Arithmetic<std::plus<double>>;
    case E::Sub: return &Arithmetic<std::minus<double>>;
    case E::Mult: return &Arithmetic<std::multiplies<double>>;
    case E::Div: return &Arithmetic<std::divides<double>, true>;
    case E::LT: return &Comparison<std::less<double>>;
    case E::GT: return &Comparison<std::greater<double>>;
    case E::GE: return &Comparison<std::greater_equal<double>>;
    case E::LE: return &Comparison<std::less_equal<double>>;
    case E::NE: return &Comparison<std::not_equal_to<double>>;
    case E::EQ: return &Comparison<std::equal_to<double>>;
    case E::Test: return &Test;
    case E::Array2Index: return &Array2Index;
    default: return nullptr;
    }
}

}  // namespace dorirav
