/*
 * Holds a temporal definition's step length and start date, notifying the model only on real
 * changes, and maps a date to a 1-based step number by the step kind matched for a given step
 * length. Saving writes four tagged fields. Loading reads the same four but keeps only the value's
 * list index. UpdatePointers must run afterwards, once the project's value list is loaded, to turn
 * that index into the back reference.
 */
#include "model/temporal.h"

#include <cmath>
#include <limits>

#include "model/calendar.h"
#include "model/project_data.h"
#include "model/tagged_stream.h"
#include "model/value.h"

namespace dorirav {
namespace {

// A step number computed in doubles, 0 when it does not fit an int.
int StepNumber(double steps) {
    // The +1 makes steps 1-based: a date equal to the start gives 0 steps, so step 1. The negated
    // range test also sends NaN to 0.
    const double n = steps + 1;
    if (!(n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())) return 0;
    return static_cast<int>(n);
}

}  // namespace

TOMETemporal::TOMETemporal() {
    LoadErrorCode = 12;
    KindCode = kind::Temporal;
}

TOMETemporal::~TOMETemporal() {
    if (value_) value_->DetachTemporal(this);
    LeaveMainList();
}

void TOMETemporal::SetStepLength(double stepLength) {
    if (stepLength == stepLength_) return;
    stepLength_ = stepLength;
    NotifyChange(change::Changed);
}

void TOMETemporal::SetStartDate(double startDate) {
    if (startDate == startDate_) return;
    startDate_ = startDate;
    NotifyChange(change::Changed);
}

int TOMETemporal::StepIndexOf(double date, double stepLength) const {
    const auto kind = MatchStepKind(stepLength);
    if (!kind) return 0;
    switch (*kind) {
        // Both dates round to whole hours before subtracting: start 0.5 (noon) and date 0.75 give
        // 18 - 12 = 6, so step 7.
        case SK_HOURLY: return StepNumber(std::nearbyint(date * 24) - std::nearbyint(startDate_ * 24));
        case SK_DAILY: return StepNumber(std::nearbyint(date - startDate_));
        case SK_MONTHLY:
        case SK_YEARLY: {
            const auto at = DecodeDateTime(date);
            const auto start = DecodeDateTime(startDate_);
            if (!at || !start) return 0;
            if (*kind == SK_YEARLY) return at->year - start->year + 1;
            // Months count across year ends: start March of year Y, date February of Y+1 gives
            // (12Y+14) - (12Y+3) + 1 = 12.
            return (at->year * 12 + at->month) - (start->year * 12 + start->month) + 1;
        }
    }
    return 0;
}

double TOMETemporal::EndDate() const { return StepDate(value_ ? value_->Width() : 0, stepLength_, startDate_); }

int TOMETemporal::IndexOf() const {
    const TOMEProjectData* project = CurrentProjectData();
    return project ? project->Temporals.IndexOf(this) : -1;
}

std::uint8_t TOMETemporal::SaveToStream(TTaggedWriter& writer) const {
    try {
        writer.WriteFloat(stepLength_);
        writer.WriteFloat(0);  // reserved
        writer.WriteFloat(startDate_);
        writer.WriteInteger(value_ ? value_->IndexOf() : -1);
    } catch (const std::exception&) {
        return LoadErrorCode;
    }
    return 0;
}

std::uint8_t TOMETemporal::LoadFromStream(TTaggedReader& reader) {
    try {
        const double stepLength = reader.ReadFloat();
        reader.ReadFloat();  // reserved
        const double startDate = reader.ReadFloat();
        loadedValueIndex_ = reader.ReadInteger();
        // The fields change only after all four reads succeed, so a failed load keeps the previous
        // step length and start date.
        stepLength_ = stepLength;
        startDate_ = startDate;
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return 0;
}

void TOMETemporal::UpdatePointers() {
    // The back reference names the value that owns this definition, and only
    // that one: a value that does not own it could be destroyed without
    // telling it. The owner links itself when its own references resolve.
    if (value_ && value_->Temporal() == this) return;
    const TOMEProjectData* project = CurrentProjectData();
    TOMEValue* named = project ? project->Values.ItemAt(loadedValueIndex_) : nullptr;
    // A value at that index that does not own this definition leaves the reference null.
    value_ = named && named->Temporal() == this ? named : nullptr;
}

}  // namespace dorirav
