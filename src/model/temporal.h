#pragma once
// The temporal definition that turns a one-row matrix into a time series:
// column x of its value holds time step x, step 1 starting at StartDate.

#include <cstdint>

#include "model/abstract_object.h"

namespace dorirav {

class TOMEValue;

class TOMETemporal final : public TOMEAbstractObject {
public:
    TOMETemporal();
    // Detaches itself from its value and leaves the main temporal list.
    ~TOMETemporal() override;

    // Length of one time step in days (see the calendar).
    double StepLength() const { return stepLength_; }
    // Date-time of step 1, days since 30 December 1899.
    double StartDate() const { return startDate_; }
    // The value that owns this definition (back reference).
    TOMEValue* Value() const { return value_; }

    // Both store and notify only when the new value differs.
    void SetStepLength(double stepLength);
    void SetStartDate(double startDate);
    // Sets the back reference; no notice.
    void SetValue(TOMEValue* value) { value_ = value; }

    // 1-based step of `date` counted in steps of `stepLength` from StartDate
    // (0 or below for dates before it); 0 for a step length of no known
    // kind, a date outside the calendar or a step beyond the int range.
    int StepIndexOf(double date, double stepLength) const;
    // Date of the last column of the value.
    double EndDate() const;

    int IndexOf() const override;
    std::uint8_t LoadFromStream(TTaggedReader& reader) override;
    std::uint8_t SaveToStream(TTaggedWriter& writer) const override;
    void UpdatePointers() override;

private:
    double stepLength_ = 0;
    TOMEValue* value_ = nullptr;
    double startDate_ = 0;

    // Main value list index read by LoadFromStream, resolved by UpdatePointers.
    std::int32_t loadedValueIndex_ = -1;
};

}  // namespace dorirav
