// Element storage, conversions, element access and shape changes of values.

#include "model/value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "model/calendar.h"
#include "model/host_services.h"
#include "model/temporal.h"
#include "model/value_format.h"

namespace dorirav {
namespace {

// 2^63 is exactly representable as a double, and the 64-bit integer range is [-2^63, 2^63), so
// this is the exclusive upper bound and the inclusive lower bound for truncation.
constexpr double kTwoTo63 = 9223372036854775808.0;
// Doubles from here on round to an infinite float (half an ulp above FLT_MAX).
constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;

std::optional<std::int64_t> TruncateToInt64(double v) {
    const double t = std::trunc(v);
    // The negated test also rejects NaN, because every comparison with NaN is false. Infinities
    // fail the range test.
    if (!(t >= -kTwoTo63 && t < kTwoTo63)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// Formats an element index for messages, for example (3, 4) gives "[3,4]".
std::string Index2(int x, int y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; }

// Without a current project context the message is dropped.
void ReportRun(int category, const std::string& text) {
    if (ProjectContext* context = CurrentContext()) context->ReportRunMessage(category, text);
}

// Every block holds at least one element of any precision, so that a single
// element changes precision in place. A block of dataSize_ bytes is therefore
// at least BlockCapacity(dataSize_) bytes long.
constexpr std::int64_t kMinimumBlockBytes = TOMEValue::kScalarBlockBytes;

// A 3-byte block gets capacity 8, because kMinimumBlockBytes is sizeof(double). A 24-byte block
// keeps 24.
constexpr std::int64_t BlockCapacity(std::int64_t size) { return std::max(size, kMinimumBlockBytes); }

// Bytes of storage for width x height elements; none when the size exceeds
// the 32-bit storage size.
std::optional<std::int64_t> BlockBytes(int width, int height, ValuePrecType precision) {
    const std::int64_t count = std::int64_t{width} * height;  // cannot overflow from two ints
    // Counts above the 32-bit maximum are rejected before the multiplication, so count times at
    // most 8 stays inside 64 bits. A zero or negative side gives a count of 0 or below, which is
    // rejected.
    if (count <= 0 || count > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    const std::int64_t size = count * ElementWidth(precision);
    // For example, 300,000,000 doubles need 2.4e9 bytes, which is rejected. An unknown precision
    // has width 0, so its size is 0 and it is rejected too.
    if (size <= 0 || size > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return size;
}

// Zeroed storage for width x height elements; null when the size exceeds the
// 32-bit storage size or memory runs out.
ValueBlock AllocateBlock(int width, int height, ValuePrecType precision) {
    const auto size = BlockBytes(width, height, precision);
    // An empty block tests false, which is how callers detect failure.
    if (!size) return {};
    // The capacity, not the exact size, is allocated. So 1 byte of storage becomes an 8-byte
    // block, which fits inside the owner.
    return ValueBlock::Zeroed(static_cast<std::size_t>(BlockCapacity(*size)));
}

}  // namespace

// Small sizes use the block's own buffer, which a fresh block has zero-initialised. Larger sizes
// use value-initialised new[], which is also zeroed. Returning the block moves it, and TakeFrom
// then re-points an inside block at the destination's buffer.
ValueBlock ValueBlock::Zeroed(std::size_t bytes) {
    ValueBlock block;
    if (bytes <= kInsideBytes) {
        block.data_ = block.inside_;
        return block;
    }
    // An allocation failure becomes an empty block instead of an exception.
    try {
        block.data_ = new std::uint8_t[bytes]();
    } catch (const std::bad_alloc&) {
        block.data_ = nullptr;
    }
    return block;
}

// Inside storage is not heap memory, so it is never deleted. Nulling data_ makes the block test
// false either way.
void ValueBlock::reset() noexcept {
    if (!Inside()) delete[] data_;
    data_ = nullptr;
}

// Expects this block to be empty: the move constructor starts empty and move assignment resets
// first. Inside bytes are copied, and data_ must point at this block's own buffer, because the
// other's buffer dies with it. Heap storage changes owner, and the source is left empty so its
// destructor frees nothing.
void ValueBlock::TakeFrom(ValueBlock& other) noexcept {
    if (other.Inside()) {
        std::memcpy(inside_, other.inside_, kInsideBytes);
        data_ = inside_;
    } else {
        data_ = other.data_;
    }
    other.data_ = nullptr;
}

int ElementWidth(ValuePrecType precision) {
    switch (precision) {
        case VP_BYTE: return 1;
        case VP_INTEGER: return 2;
        case VP_SINGLE: return 4;
        case VP_DOUBLE: return 8;
    }
    return 0;
}

// Relies on the four precisions being numbered 0 to 3 without gaps.
bool IsValidPrecision(int precision) { return precision >= VP_BYTE && precision <= VP_DOUBLE; }

std::string PrecisionName(ValuePrecType precision) {
    switch (precision) {
        case VP_BYTE: return "byte";
        case VP_INTEGER: return "integer";
        case VP_SINGLE: return "single";
        case VP_DOUBLE: return "double";
    }
    return {};
}

std::string FormatElement(ValuePrecType precision, double v) {
    switch (precision) {
        case VP_BYTE:
        case VP_INTEGER: {
            // Truncating a value in (-1, 0) leaves -0, which prints as "-0".
            const double whole = std::trunc(v);
            return FormatFixed(whole == 0 ? 0.0 : whole, 0);
        }
        case VP_SINGLE: return FormatGeneral(v, 8);
        case VP_DOUBLE: return FormatGeneral(v, 15);
    }
    return {};
}

std::optional<std::uint8_t> WrapToByte(double v) {
    // C++ keeps the sign of the dividend in %, so -1 % 256 is -1. The conversion to uint8_t then
    // takes it modulo 256, which gives 255.
    const auto t = TruncateToInt64(v);
    if (!t) return std::nullopt;
    return static_cast<std::uint8_t>(*t % 256);
}

std::optional<std::int16_t> WrapToInteger(double v) {
    const auto t = TruncateToInt64(v);
    if (!t) return std::nullopt;
    // The remainder always lies in -32767..32767, so the int16_t conversion never alters it. For
    // example, -40000 becomes -7232.
    return static_cast<std::int16_t>(*t % 32768);
}

float RoundToSingle(double v) {
    // Magnitudes from the overflow bound up become an infinity with the sign of v. Smaller ones
    // round to the nearest float.
    if (std::fabs(v) >= kSingleOverflow) return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(v));
    return static_cast<float>(v);
}

// offset counts elements, not bytes. For example, offset 3 of a single-precision block reads bytes
// 12 to 15. memcpy reads without needing alignment. An unknown precision reads 0.
double ReadElement(const std::uint8_t* data, ValuePrecType precision, std::size_t offset) noexcept {
    switch (precision) {
        case VP_BYTE: return data[offset];
        case VP_INTEGER: {
            std::int16_t e;
            std::memcpy(&e, data + offset * sizeof e, sizeof e);
            return e;
        }
        case VP_SINGLE: {
            float e;
            std::memcpy(&e, data + offset * sizeof e, sizeof e);
            return e;
        }
        case VP_DOUBLE: {
            double e;
            std::memcpy(&e, data + offset * sizeof e, sizeof e);
            return e;
        }
    }
    return 0;
}

// Single and double stores always succeed. Byte and integer stores fail when truncation is
// impossible. An unknown precision stores nothing and returns false.
bool StoreElement(std::uint8_t* data, ValuePrecType precision, std::size_t offset, double v) noexcept {
    switch (precision) {
        case VP_BYTE: {
            const auto e = WrapToByte(v);
            if (!e) return false;
            data[offset] = *e;
            return true;
        }
        case VP_INTEGER: {
            const auto e = WrapToInteger(v);
            if (!e) return false;
            std::memcpy(data + offset * sizeof *e, &*e, sizeof *e);
            return true;
        }
        case VP_SINGLE: {
            const float e = RoundToSingle(v);
            std::memcpy(data + offset * sizeof e, &e, sizeof e);
            return true;
        }
        case VP_DOUBLE: std::memcpy(data + offset * sizeof v, &v, sizeof v); return true;
    }
    return false;
}

// --- Construction and storage -----------------------------------------------

TOMEValue::TOMEValue() {
    LoadErrorCode = 13;
    KindCode = kind::Value;
}

// Delegates first so the kind and error code are set. precision_ must be assigned before
// AllocateData, which sizes the block by it.
TOMEValue::TOMEValue(int width, ValuePrecType precision, std::int32_t flags, int height) : TOMEValue() {
    flags_ = flags;
    precision_ = precision;
    AllocateData(width, height);
}

// The old storage is released only when the new block is assigned, so a failed allocation leaves
// the value intact. For example, AllocateData(0, 5) in double gives 1x5 elements and a dataSize_
// of 40.
bool TOMEValue::AllocateData(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    auto block = AllocateBlock(width, height, precision_);
    if (!block) return false;
    data_ = std::move(block);
    width_ = width;
    height_ = height;
    // The product was already checked against the 32-bit maximum by BlockBytes, so it cannot
    // overflow here.
    dataSize_ = width * height * ElementWidth(precision_);
    return true;
}

// Flags, precision and the temporal definition are kept. Only the storage and the size go.
void TOMEValue::FreeData() {
    data_.reset();
    width_ = 0;
    height_ = 0;
    dataSize_ = 0;
}

// Only dataSize_ bytes are cleared. The padding of a block whose capacity exceeds its size is left
// as it is.
void TOMEValue::ZeroData() {
    if (data_) std::memset(data_.get(), 0, static_cast<std::size_t>(dataSize_));
}

// --- Element access -----------------------------------------------------------

void TOMEValue::ShowError(const std::string& text) const {
    if (ProjectContext* context = CurrentContext())
        context->Host().ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
}

// No notice is sent while updates are locked, for values outside the main list, or without a
// context. Otherwise the project is marked modified first, then the change notice carries the
// coordinates.
void TOMEValue::NotifyElement(int x, int y) const {
    ProjectContext* context = CurrentContext();
    if (UpdateLocked || !InMainList || !context) return;
    context->MarkModified();
    context->Notify({change::Changed, KindCode, x, y, const_cast<TOMEValue*>(this)});
}

// Only byte and integer are range checked. For example, 300 into a byte is reported and stored as
// 0, while with checking off it wraps to 44. The test !(v >= 0) also flags NaN and values such as
// -0.5.
bool TOMEValue::StoreChecked(std::size_t offset, double v, int x, int y) {
    const ProjectContext* context = CurrentContext();
    if (context && context->RangeChecking()) {
        const bool outOfRange = (precision_ == VP_BYTE && (v > 255 || !(v >= 0))) ||
                                (precision_ == VP_INTEGER && (v > 32767 || !(v >= -32768)));
        if (outOfRange) {
            // x is 0 only on the scalar path, so the message names the value, as in "value
            // 12(byte) to 300.000".
            const std::string target = x == 0 ? "value " : Index2(x, y) + " of value ";
            ReportRun(kNumericErrors, "Range check: Setting " + target + std::to_string(valueId_) +
                                          (precision_ == VP_BYTE ? "(byte) to " : "(integer) to ") + FormatFixed(v, 3));
            v = 0;
        }
    }
    return StoreElementAt(offset, v);
}

// Storage is column by column. For example, in a 3x2 value, element (2, 1) lies at offset 2 * 1 +
// 0 = 2. A value without storage reads 0 without any message.
double TOMEValue::GetElement(int x, int y) const {
    if (!data_) return 0;
    if (!IndexValid(x, y)) {
        ShowError("Invalid index " + Index2(x, y));
        return 0;
    }
    return ElementAt(OffsetOf(x, y));
}

// Index check, then store, then notice: a notice goes out only after a successful store.
void TOMEValue::SetElement(int x, int y, double v) {
    if (!data_) return;
    if (!IndexValid(x, y)) {
        ShowError("Invalid index " + Index2(x, y));
        return;
    }
    if (!StoreChecked(OffsetOf(x, y), v, x, y)) {
        ShowError("Error accessing " + Index2(x, y));
        return;
    }
    NotifyElement(x, y);
}

// Reads offset 0, element (1, 1), for a matrix as well. It is 0 without storage.
double TOMEValue::GetScalar() const { return data_ ? ElementAt(0) : 0; }

void TOMEValue::SetScalar(double v) {
    if (!data_) return;
    if (!StoreChecked(0, v, 0, 0)) {
        ShowError("Error accessing value " + std::to_string(valueId_));
        return;
    }
    NotifyElement(1, 1);
}

// The date maps to a 1-based step. It is answered only for a matrix of one row whose width covers
// the step; every other case is reported.
double TOMEValue::GetTemporal(double date, double stepLength) const {
    if (!temporal_) return 0;
    const int n = temporal_->StepIndexOf(date, stepLength);
    if (n >= 1 && n <= width_ && IsMatrix() && height_ == 1) return GetElement(n, 1);
    ReportRun(kMatrixErrors, "Could not access temporal value: " + DescribeShort() + ", Location : " +
                                 std::to_string(n) + ", Time: " + FormatDateTime("h:nn:ss d/m/yyyy", date));
    return 0;
}

void TOMEValue::SetTemporal(const TOMEValue& source, int stepCount, double date, double stepLength) {
    // Without a definition the step is 0, which the first check reports.
    const int n = temporal_ ? temporal_->StepIndexOf(date, stepLength) : 0;
    const std::string where = DescribeShort() + ", Location : " + std::to_string(n) +
                              ", Time: " + FormatDateTime("h:nn:ss d/m/yyyy", date);
    if (n <= 0 || !IsMatrix() || height_ != 1) {
        ReportRun(kMatrixErrors, "Could not assign to temporal value: " + where);
        return;
    }
    if (source.IsMatrix()) {
        ReportRun(kMatrixErrors, "Cannot assign a matrix to a temporal matrix: " + where);
        return;
    }
    // For example, with width 10, a date at step 12 and stepCount 11, the value grows to 11
    // columns but step 12 still lies beyond, so the assignment is reported. A failed Resize leaves
    // the width unchanged and is reported the same way.
    if (n > width_) {
        // Growing only: a step count below the width must not cut off steps.
        if (stepCount > width_) Resize(stepCount, 1);
        if (n > width_) {
            ReportRun(kMatrixErrors, "Could not assign to temporal value: " + where);
            return;
        }
    }
    SetElement(n, 1, source.GetScalar());
}

ValueStats TOMEValue::MinMaxMean() const {
    // Any value with the scalar flag answers element (1, 1) three times, whatever its size.
    if (IsScalar()) {
        const double v = GetScalar();
        return {v, v, v};
    }
    if (!data_) return {};
    // The starting bounds are ±1e20.
    ValueStats stats{1e20, -1e20, 0};
    double sum = 0;
    const auto count = static_cast<std::size_t>(ElementCount());
    for (std::size_t i = 0; i < count; ++i) {
        const double e = ElementAt(i);
        if (!(e >= stats.min)) stats.min = e;
        if (e > stats.max) stats.max = e;
        sum += e;
    }
    // For example, a 2x2 value with elements 1, 2, 3 and 6 has a sum of 12, which divided by 2 and
    // then by 2 gives a mean of 3.
    stats.mean = sum / width_ / height_;
    return stats;
}

void TOMEValue::Scale(double factor) {
    // A factor of 1 returns before any notice. Otherwise each element goes through SetElement, so
    // range checking and one notice per element apply.
    if (factor == 1) return;
    for (int x = 1; x <= width_; ++x)
        for (int y = 1; y <= height_; ++y) SetElement(x, y, factor * GetElement(x, y));
}

// --- Shape and kind -------------------------------------------------------------

bool TOMEValue::Resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size returns true without a notice.
    if (width == width_ && height == height_) return true;
    auto block = AllocateBlock(width, height, precision_);
    if (!block) return false;
    if (data_) {
        const auto elementWidth = static_cast<std::size_t>(ElementWidth(precision_));
        const auto columnBytes = static_cast<std::size_t>(std::min(height, height_)) * elementWidth;
        // Columns start every height elements, so each overlapping column is copied separately.
        // For example, going from 3x2 to 2x4 copies 2 elements of columns 1 and 2 to offsets 0 and
        // 4 and leaves the rest zero.
        for (int x = 0; x < std::min(width, width_); ++x)
            std::memcpy(block.get() + static_cast<std::size_t>(x) * height * elementWidth,
                        data_.get() + static_cast<std::size_t>(x) * height_ * elementWidth, columnBytes);
    }
    // Temporal access needs a single row.
    if (height > 1) ClearTemporal();
    data_ = std::move(block);
    width_ = width;
    height_ = height;
    dataSize_ = width * height * ElementWidth(precision_);
    NotifyChange(change::Changed);
    return true;
}

bool TOMEValue::SetPrecision(ValuePrecType precision, bool discard) {
    if (!IsValidPrecision(precision)) return false;
    // A value without storage, or one already at this precision, succeeds with nothing changed.
    if (width_ == 0 || height_ == 0 || !data_ || precision == precision_) return true;
    if (ElementCount() == 1) {
        // Scalars change precision often in arithmetic: no fresh block for them.
        std::uint8_t converted[kMinimumBlockBytes] = {};
        // The conversion goes into a zeroed local buffer, so failure leaves the value intact and
        // discard leaves zeros. All 8 bytes are then copied over the block, which BlockCapacity
        // makes at least that long. For example, byte 200 becomes int16 200 in the first two
        // bytes, with the rest zero.
        if (!discard && !StoreElement(converted, precision, 0, ElementAt(0))) return false;
        std::memcpy(data_.get(), converted, sizeof converted);
    } else {
        auto block = AllocateBlock(width_, height_, precision);
        if (!block) return false;
        if (!discard) {
            const auto count = static_cast<std::size_t>(ElementCount());
            for (std::size_t i = 0; i < count; ++i)
                if (!StoreElement(block.get(), precision, i, ElementAt(i))) return false;
        }
        data_ = std::move(block);
    }
    precision_ = precision;
    dataSize_ = width_ * height_ * ElementWidth(precision_);
    NotifyChange(change::Changed);
    return true;
}

TOMEValue::ScalarFieldOffsets TOMEValue::FieldOffsets() {
    // The offsets are measured once, by pointer difference on a default-constructed probe. The
    // static local is initialised on first call, and C++ makes that initialisation thread-safe.
    static const ScalarFieldOffsets offsets = [] {
        const TOMEValue probe;
        const auto offsetOf = [&probe](const void* field) {
            return static_cast<std::size_t>(static_cast<const std::uint8_t*>(field) -
                                            reinterpret_cast<const std::uint8_t*>(&probe));
        };
        static_assert(sizeof(probe.precision_) == 1 && sizeof(probe.dataSize_) == 4);
        return ScalarFieldOffsets{offsetOf(&probe.precision_), offsetOf(&probe.dataSize_)};
    }();
    return offsets;
}

void TOMEValue::MakeMatrix() {
    if (IsMatrix()) return;
    // The temporal bit and the storage are kept.
    flags_ = (flags_ & ~VF_SCALAR) | VF_MATRIX;
    NotifyChange(change::Changed);
}

void TOMEValue::MakeScalar() {
    if (!IsMatrix()) return;
    // Drops the definition before the flags are reset, and that sends its own notice. A larger
    // matrix then shrinks through Resize, keeping element (1, 1).
    ClearTemporal();
    flags_ = VF_SCALAR;
    if (width_ == 1 && height_ == 1)
        NotifyChange(change::Changed);
    else
        Resize(1, 1);
}

void TOMEValue::ClearTemporal() {
    // Acts only when the flag is set: a definition held without the flag is not deleted here.
    if (!IsTemporal()) return;
    flags_ &= ~VF_TEMPORAL;
    delete std::exchange(temporal_, nullptr);
    NotifyChange(change::Changed);
}

void TOMEValue::AdoptTemporal(TOMETemporal* definition) {
    if (definition == temporal_) return;
    // A definition belongs to one value only.
    if (definition && definition->Value() && definition->Value() != this) definition->Value()->DetachTemporal(definition);
    TOMETemporal* previous = std::exchange(temporal_, definition);
    if (definition) definition->SetValue(this);
    // The old definition's back-reference is cleared before it is deleted.
    if (previous) {
        previous->SetValue(nullptr);
        delete previous;
    }
}

void TOMEValue::DetachTemporal(const TOMETemporal* definition) {
    // The flags are left as they are.
    if (temporal_ == definition) temporal_ = nullptr;
}

// --- Whole value ------------------------------------------------------------------

bool TOMEValue::Assign(const TOMEValue& source) {
    if (&source == this) return true;
    const int width = std::max(source.width_, 1);
    const int height = std::max(source.height_, 1);
    const auto size = BlockBytes(width, height, source.precision_);
    if (!size) return false;
    // Storage of the same capacity is reused: assignments between scalars are common.
    if (!data_ || BlockCapacity(*size) != BlockCapacity(dataSize_)) {
        auto block = AllocateBlock(width, height, source.precision_);
        if (!block) return false;
        data_ = std::move(block);
    }
    if (source.data_)
        std::memcpy(data_.get(), source.data_.get(), static_cast<std::size_t>(source.dataSize_));
    else
        std::memset(data_.get(), 0, static_cast<std::size_t>(*size));
    // A definition the source lacks would outlive the kind it belonged to.
    if (!source.temporal_) delete std::exchange(temporal_, nullptr);
    width_ = width;
    height_ = height;
    precision_ = source.precision_;
    dataSize_ = width * height * ElementWidth(precision_);
    // The flags are copied before MakeTemporal, so the kind flag is already set when the
    // definition is created.
    flags_ = source.flags_;
    if (source.temporal_) {
        MakeTemporal();
        temporal_->SetStartDate(source.temporal_->StartDate());
        temporal_->SetStepLength(source.temporal_->StepLength());
    }
    NotifyChange(change::Changed);
    return true;
}

std::unique_ptr<TOMEValue> TOMEValue::Clone() const {
    auto copy = std::make_unique<TOMEValue>();
    copy->flags_ = flags_;
    copy->precision_ = precision_;
    // The id is copied, but not the parent or list membership.
    copy->valueId_ = valueId_;
    // A source without storage gives a 1x1 zeroed clone. Its dataSize_ then differs, so nothing is
    // copied.
    if (!copy->AllocateData(width_, height_)) throw std::bad_alloc();
    if (data_ && copy->dataSize_ == dataSize_)
        std::memcpy(copy->data_.get(), data_.get(), static_cast<std::size_t>(dataSize_));
    if (temporal_) {
        auto* definition = new TOMETemporal();
        // The definition is adopted before its dates are set.
        copy->AdoptTemporal(definition);
        definition->SetStartDate(temporal_->StartDate());
        definition->SetStepLength(temporal_->StepLength());
    }
    return copy;
}

// --- Texts ----------------------------------------------------------------------------

std::string TOMEValue::Describe() const {
    // The scalar flag is tested first. A 1x1 matrix also shows its element, as in "2.5 - 1x1 -
    // matrix, double".
    if (IsScalar()) return FormatElement(precision_, GetScalar()) + " - scalar, " + PrecisionName();
    std::string text;
    if (width_ == 1 && height_ == 1) text = FormatElement(precision_, GetScalar()) + " - ";
    text += std::to_string(width_) + "x" + std::to_string(height_) + " - matrix";
    if (IsTemporal()) text += ", temporal";
    return text + ", " + PrecisionName();
}

std::string TOMEValue::DescribeShort() const {
    if (IsScalar()) {
        // The same FormatGeneral argument that FormatElement uses for 8 and 15 significant digits
        // gives 2 here.
        return "- scalar " + FormatGeneral(GetScalar(), 2);
    }
    std::string text = "- " + std::to_string(width_) + " by " + std::to_string(height_) + " matrix";
    if (IsTemporal()) text += " (temporal)";
    return text;
}

}  // namespace dorirav
