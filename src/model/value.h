#pragma once
// The value of a data item: a scalar, a matrix or a temporal matrix whose
// elements all share one precision. Elements are stored in one contiguous
// little-endian block, column by column: element (x, y), 1-based, lies at
// element offset Height * (x - 1) + (y - 1). Every element is read and
// written as a double.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/abstract_object.h"

static_assert(std::endian::native == std::endian::little,
              "element storage is little-endian and accessed in place");

namespace dorirav {

class TOMEDataInst;
class TOMEParseRes;
class TOMETemporal;

enum ValuePrecType : std::uint8_t {
    VP_BYTE = 0,     // unsigned 8-bit integer
    VP_INTEGER = 1,  // signed 16-bit integer
    VP_SINGLE = 2,   // IEEE 32-bit float
    VP_DOUBLE = 3,   // IEEE 64-bit float
};

inline constexpr std::int32_t VF_SCALAR = 1;
inline constexpr std::int32_t VF_MATRIX = 2;
inline constexpr std::int32_t VF_TEMPORAL = 4;

// Parent kinds of a value.
inline constexpr std::uint8_t kParentDataInst = 0;
inline constexpr std::uint8_t kParentParseRes = 1;

// Run message categories used by values.
inline constexpr int kMatrixErrors = 0;
inline constexpr int kNumericErrors = 1;

// Bytes per element: 1, 2, 4, 8; 0 for an unknown precision.
int ElementWidth(ValuePrecType precision);
bool IsValidPrecision(int precision);
// "byte", "integer", "single", "double"; empty for an unknown precision.
std::string PrecisionName(ValuePrecType precision);
// The wider of two precisions (the larger number).
inline ValuePrecType WiderPrecision(ValuePrecType a, ValuePrecType b) { return a > b ? a : b; }

// Element text: byte and integer as whole numbers (truncated), single with
// 8 and double with 15 significant digits; empty for an unknown precision.
std::string FormatElement(ValuePrecType precision, double v);

// The store conversions without range checking. Byte and integer truncate
// toward zero and keep the remainder of 256 (low 8 bits) or of 32768, with
// the sign of the truncated number: -1 -> 255, 300 -> 44, 40000 -> 7232.
// They return nothing when v cannot be truncated to a 64-bit integer (NaN,
// infinities, magnitudes of 2^63 and more): such a store is a fault.
std::optional<std::uint8_t> WrapToByte(double v);
std::optional<std::int16_t> WrapToInteger(double v);
// v rounded to the nearest float (infinite beyond the float range).
float RoundToSingle(double v);

// Reads the element at `offset` of raw storage of the given precision.
double ReadElement(const std::uint8_t* data, ValuePrecType precision, std::size_t offset) noexcept;
// Stores v at `offset` with the conversions above; false (nothing stored)
// when v is not representable.
bool StoreElement(std::uint8_t* data, ValuePrecType precision, std::size_t offset, double v) noexcept;

// The storage of a value's elements. A block of up to one double (any
// scalar) lies inside its owner, so that reading a scalar value touches no
// other memory; a longer one is on the heap. Moving a block copies an
// inside one's bytes.
class ValueBlock {
public:
    static constexpr std::size_t kInsideBytes = sizeof(double);

    ValueBlock() = default;
    ValueBlock(ValueBlock&& other) noexcept { TakeFrom(other); }
    ValueBlock& operator=(ValueBlock&& other) noexcept {
        if (this != &other) {
            reset();
            TakeFrom(other);
        }
        return *this;
    }
    ~ValueBlock() { reset(); }

    // A zeroed block of `bytes`; an empty one when memory runs out.
    static ValueBlock Zeroed(std::size_t bytes);

    std::uint8_t* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    void reset() noexcept;

private:
    bool Inside() const { return data_ == inside_; }
    void TakeFrom(ValueBlock& other) noexcept;

    std::uint8_t* data_ = nullptr;
    alignas(double) std::uint8_t inside_[kInsideBytes] = {};
};

struct ValueStats {
    double min = 0;
    double max = 0;
    double mean = 0;
};

class TOMEValue final : public TOMEAbstractObject {
public:
    // A scalar of double precision without storage.
    TOMEValue();
    // Flags and precision as given, then AllocateData (width, height). When
    // the size cannot be allocated the value is left without storage.
    TOMEValue(int width, ValuePrecType precision, std::int32_t flags, int height);
    // Destroys the temporal definition, clears the parent's reference to this
    // value and leaves the main value list.
    ~TOMEValue() override;

    // --- Storage -----------------------------------------------------------
    // Zeroed storage for width x height elements (a size below 1 becomes 1).
    // False, with the value unchanged, when the storage would exceed the
    // 32-bit size or cannot be allocated.
    bool AllocateData(int width, int height);
    void FreeData();
    void ZeroData();
    bool HasData() const { return static_cast<bool>(data_); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::int32_t DataSize() const { return dataSize_; }
    int ElementCount() const { return width_ * height_; }
    ValuePrecType Precision() const { return precision_; }
    std::int32_t Flags() const { return flags_; }
    bool IsScalar() const { return (flags_ & VF_SCALAR) != 0; }
    bool IsMatrix() const { return (flags_ & VF_MATRIX) != 0; }
    bool IsTemporal() const { return (flags_ & VF_TEMPORAL) != 0; }

    std::int32_t ValueId() const { return valueId_; }
    // Set by loaders only; sends no notice.
    void SetValueId(std::int32_t id) { valueId_ = id; }

    // --- Fast access for bulk code (no checks, no notices) -----------------
    // The raw storage (null without storage), DataSize bytes.
    std::uint8_t* Data() { return data_.get(); }
    const std::uint8_t* Data() const { return data_.get(); }
    // The storage as an array of T; T must match the precision
    // (uint8_t, int16_t, float, double).
    template <class T>
    T* ElementsAs() {
        assert(sizeof(T) == static_cast<std::size_t>(ElementWidth(precision_)));
        return reinterpret_cast<T*>(data_.get());
    }
    template <class T>
    const T* ElementsAs() const {
        assert(sizeof(T) == static_cast<std::size_t>(ElementWidth(precision_)));
        return reinterpret_cast<const T*>(data_.get());
    }
    // Element at a 0-based storage offset, widened to double.
    double ElementAt(std::size_t offset) const noexcept { return ReadElement(data_.get(), precision_, offset); }
    // Stores with the conversion rules, range checking off; false when v is
    // not representable (nothing stored).
    bool StoreElementAt(std::size_t offset, double v) noexcept {
        return StoreElement(data_.get(), precision_, offset, v);
    }

    // --- Checked element access --------------------------------------------
    // A bad index shows "Invalid index [x,y]" and reads 0 / stores nothing.
    double GetElement(int x, int y) const;
    // Converts by the precision with range checking when the project asks for
    // it; out-of-range stores are reported (category 1) and store 0. A halting
    // report's exception passes through with nothing stored.
    void SetElement(int x, int y, double v);
    // Element (1, 1), whatever the kind.
    double GetScalar() const;
    void SetScalar(double v);

    // Element of the time step of `date` in a temporal value; 0 and a report
    // (category 0) when the date lies outside.
    double GetTemporal(double date, double stepLength) const;
    // Stores the scalar of `source` at the time step of `date`, growing the
    // value to stepCount columns when the step lies beyond its end.
    void SetTemporal(const TOMEValue& source, int stepCount, double date, double stepLength);

    ValueStats MinMaxMean() const;
    // Multiplies every element by factor through SetElement.
    void Scale(double factor);

    // --- Shape and kind ----------------------------------------------------
    // Keeps the overlapping elements; a height above 1 drops the temporal
    // definition. False, with the value unchanged, when allocation fails.
    bool Resize(int width, int height);
    // Converts every element (or zeroes them all when discard is set).
    // False, with the value unchanged, when allocation or a conversion fails.
    bool SetPrecision(ValuePrecType precision, bool discard);

    // Where a value keeps its precision (one byte) and its data size, for
    // machine code that works on scalars in place. Such code may change a
    // 1 x 1 scalar's precision only as SetPrecision with discard does when
    // no notices are due: both fields, then all kScalarBlockBytes of its
    // storage, which a scalar always has, written afresh.
    struct ScalarFieldOffsets {
        std::size_t precision;
        std::size_t dataSize;
    };
    static ScalarFieldOffsets FieldOffsets();
    static constexpr std::size_t kScalarBlockBytes = sizeof(double);
    void MakeScalar();
    void MakeMatrix();
    // Sets the temporal matrix kind and creates the temporal definition when
    // there is none (adding it to the main temporal list when this value is
    // in the main value list).
    void MakeTemporal();
    void ClearTemporal();

    // The temporal definition, owned; none for a non-temporal value.
    TOMETemporal* Temporal() const { return temporal_; }
    // Makes `definition` this value's definition (destroying a different
    // previous one) without a notice; used when the main temporal list takes
    // a definition in or a loader links them.
    void AdoptTemporal(TOMETemporal* definition);
    // Forgets the definition without destroying it (its destructor calls it).
    void DetachTemporal(const TOMETemporal* definition);

    // --- Whole value -------------------------------------------------------
    // Becomes a copy of source: size, precision, flags, elements and the
    // temporal definition's dates. False when the storage cannot be made.
    bool Assign(const TOMEValue& source);
    // A free-standing copy without parent and outside every list, with a
    // temporal definition of the same dates when this value has one. Throws
    // std::bad_alloc when the storage cannot be made.
    std::unique_ptr<TOMEValue> Clone() const;

    TOMEAbstractObject* Parent() const { return parent_; }
    std::uint8_t ParentKind() const { return parentKind_; }
    // A data instance makes the parent kind 0, any other item 1.
    void SetParent(TOMEAbstractObject* item);
    // Forgets the parent without notice (the parent is going away).
    void DetachParent() { parent_ = nullptr; }
    TOMEDataInst* DataInstParent() const;
    TOMEParseRes* ParseResParent() const;

    // --- Texts -------------------------------------------------------------
    std::string PrecisionName() const { return dorirav::PrecisionName(precision_); }
    // "2.5 - 1x1 - matrix, double", "7 - scalar, byte", "12x1 - matrix, temporal, single".
    std::string Describe() const;
    // "- scalar 2.5", "- 12 by 1 matrix (temporal)".
    std::string DescribeShort() const;
    // "<template display name> in <object name>"; empty when unknown.
    std::string LocationText() const;

    // Writes the elements row by row: ".prn" space-, ".csv" comma- and
    // ".txt" tab-delimited; other extensions write nothing. Throws
    // std::runtime_error when the file cannot be written.
    void ExportToFile(const std::string& fileName) const;

    // --- Persistence -------------------------------------------------------
    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

private:
    // Converts and stores v at a storage offset by the range-checking rules.
    // The report names element (x, y), or the value itself when x is 0.
    // False on a fault.
    bool StoreChecked(std::size_t offset, double v, int x, int y);
    void ShowError(const std::string& text) const;
    void NotifyElement(int x, int y) const;
    bool IndexValid(int x, int y) const { return x >= 1 && x <= width_ && y >= 1 && y <= height_; }
    std::size_t OffsetOf(int x, int y) const {
        return static_cast<std::size_t>(height_) * static_cast<std::size_t>(x - 1) + static_cast<std::size_t>(y - 1);
    }

    // What reading or writing the elements looks at comes first, close to
    // the flags of the item, so that a scalar value is one or two cache
    // lines.
    ValueBlock data_;
    std::int32_t flags_ = VF_SCALAR;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t dataSize_ = 0;
    ValuePrecType precision_ = VP_DOUBLE;
    std::uint8_t parentKind_ = kParentDataInst;
    TOMETemporal* temporal_ = nullptr;
    TOMEAbstractObject* parent_ = nullptr;
    std::int32_t valueId_ = 0;

    // List indexes read by LoadFromStream, resolved by UpdatePointers.
    std::int32_t loadedTemporalIndex_ = -1;
    std::int32_t loadedParentIndex_ = -1;
};

}  // namespace dorirav
