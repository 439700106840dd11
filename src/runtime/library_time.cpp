/*
 * Date entries decode the run clock's current date into parts and store integer scalars. Calendar
 * entries check that their inputs are scalars, truncate them, and answer from the calendar.
 * InitTemp shapes a value into a temporal matrix spanning the run's steps. ShowMessage reports a
 * numbered user message, and RefreshScreen sends a refresh notice to the current project.
 */
#include "runtime/library_time.h"

#include <cstdint>
#include <limits>
#include <string>

#include "model/calendar.h"
#include "model/temporal.h"
#include "runtime/library_common.h"
#include "runtime/library_entry_scope.h"

namespace dorirav::library {
namespace {

std::string D(const TOMEValue* v) { return v->DescribeShort(); }

// The parts of the run clock's current date-time, rounded to the
// millisecond so that a step date carrying rounding noise just below a full
// hour or midnight counts as that hour or day.
DateTimeParts CurrentParts() {
    // A date DecodeDateTime cannot place throws ERunError, so each date entry stops the run
    // instead of returning made-up parts.
    const double date = TheLibrary().CurrentDate();
    const std::optional<DateTimeParts> parts = DecodeDateTime(date);
    if (!parts) throw ERunError("The run clock's date is outside the calendar: " + FormatElement(VP_DOUBLE, date));
    return *parts;
}

void StoreInteger(TOMEValue* res, int v) {
    MakeScalarResult(*res, VP_INTEGER);
    StoreScalar(*res, v);
}

// The -1 is stored before the report, so res already holds it if the report ends the run.
void NotOffered(TOMEValue* res, const char* text) {
    StoreInteger(res, -1);
    Report(message_category::Other, text);
}

// Gregorian rule: 2024 and 2000 are leap, 1900 is not.
bool IsLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

void CurrentHour(TOMEValue* res) { StoreInteger(res, CurrentParts().hour); }

void CurrentDay(TOMEValue* res) {
    const DateTimeParts parts = CurrentParts();
    // The day of the year is the gap between today's encoded date and 1 January, plus one; 1
    // February gives 31 + 1 = 32.
    StoreInteger(res, static_cast<int>(*EncodeDate(parts.year, parts.month, parts.day) - *EncodeDate(parts.year, 1, 1)) + 1);
}

void CurrentMonth(TOMEValue* res) { StoreInteger(res, CurrentParts().month); }
void CurrentYear(TOMEValue* res) { StoreInteger(res, CurrentParts().year); }
void DayOfMonth(TOMEValue* res) { StoreInteger(res, CurrentParts().day); }

void CurrentWeek(TOMEValue* res) { NotOffered(res, "CurrentWeek() function has not been implemented yet."); }
void CurrentFortnight(TOMEValue* res) {
    NotOffered(res, "CurrentFortnight() function has not been implemented yet.");
}

// The length is the gap from the current date to NextStepDate, not StepLength read directly.
void TimeStepLength(TOMEValue* res) {
    const LibraryContext& library = TheLibrary();
    const double date = library.CurrentDate();
    MakeScalarResult(*res, VP_DOUBLE);
    StoreScalar(*res, NextStepDate(library.StepLength(), date) - date);
}

void NumberOfDaysInMonth(TOMEValue* res, TOMEValue* month, TOMEValue* year) {
    const EntryScope entry;
    const TOMEValue* m = ResolveTemporal(month);
    const TOMEValue* y = ResolveTemporal(year);
    if (!m->IsScalar()) {
        Report(message_category::Matrix, "NumberOfDaysInMonth: The month cannot be a matrix: Month=" + D(m));
        return;
    }
    if (!y->IsScalar()) {
        Report(message_category::Matrix, "NumberOfDaysInMonth: The year cannot be a matrix: Year=" + D(y));
        return;
    }
    // Both numbers are truncated before the range checks, so a month of 12.7 counts as 12 and one
    // of 0.5 fails as 0.
    const std::int64_t monthNumber = TruncToInt64(ScalarOf(*m));
    const std::int64_t yearNumber = TruncToInt64(ScalarOf(*y));
    if (monthNumber < 1 || monthNumber > 12)
        throw ERunError("NumberOfDaysInMonth: The month must lie between 1 and 12: Month=" + D(m));
    if (yearNumber < 1 || yearNumber > 9999)
        throw ERunError("NumberOfDaysInMonth: The year must lie between 1 and 9999: Year=" + D(y));
    // A byte is enough, since no month has more than 31 days.
    MakeScalarResult(*res, VP_BYTE);
    StoreScalar(*res, DaysInMonth(static_cast<int>(yearNumber), static_cast<int>(monthNumber)));
}

void NumberOfDaysInYear(TOMEValue* res, TOMEValue* year) {
    const EntryScope entry;
    const TOMEValue* y = ResolveTemporal(year);
    if (!y->IsScalar()) {
        Report(message_category::Matrix, "NumberOfDaysInYear: The year cannot be a matrix: Year=" + D(y));
        return;
    }
    // Unlike NumberOfDaysInMonth, no range check is made; any truncated year, including zero or a
    // negative one, goes to IsLeap.
    const bool leap = IsLeap(TruncToInt64(ScalarOf(*y)));
    StoreInteger(res, leap ? 366 : 365);
}

// The precision is checked before src is touched. The value is resized to steps x 1 and retyped,
// zeroed only when erase is 1, and marked as matrix and then as temporal. Only after that does it
// take the run's start date and step length. A failed resize or retype throws.
void InitTemp(TOMEValue* src, int precision, int erase) {
    if (!IsValidPrecision(precision)) throw ERunError("Invalid precision code " + std::to_string(precision));
    const LibraryContext& library = TheLibrary();
    const int steps = library.StepCount();
    const UpdateScope update(*src);
    if (!src->Resize(steps, 1) || !src->SetPrecision(static_cast<ValuePrecType>(precision), true))
        throw ERunError("Not enough memory for a temporal value of " + std::to_string(steps) + " steps");
    if (erase == 1) src->ZeroData();
    src->MakeMatrix();
    src->MakeTemporal();
    src->Temporal()->SetStartDate(library.StartDate());
    src->Temporal()->SetStepLength(library.StepLength());
}

void ShowMessage(TOMEValue* num1) {
    const EntryScope entry;
    const TOMEValue* n = ResolveTemporal(num1);
    if (!n->IsScalar()) {
        Report(message_category::Matrix, "Cannot use a matrix when calling ShowMessage: Value=" + D(n));
        return;
    }
    const std::int64_t number = TruncToInt64(ScalarOf(*n));
    // Numbers outside the 32-bit range get empty text, so 3000000000 is reported as "Message
    // #3000000000" with nothing after it.
    const bool listed = number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
    const std::string text = listed ? TheLibrary().UserMessageText(static_cast<std::int32_t>(number)) : std::string();
    Report(message_category::User, "Message #" + std::to_string(number) + ": \n" + text);
}

void RefreshScreen() {
    // With no current project context, nothing is sent.
    if (ProjectContext* project = CurrentContext()) project->Notify({change::Clock, kind::Refresh, 0, 0, nullptr});
}

}  // namespace dorirav::library
