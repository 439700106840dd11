#pragma once
// The time-step calendar shared by temporal values and the run clock.
//
// Dates are doubles counting days since 30 December 1899; the fraction is the
// time of day (for dates before that day, the magnitude of the fraction).
// Four step kinds are known, by their length in days: hourly (1/24), daily
// (1), monthly (31) and yearly (365), each matched within 0.0001.

#include <optional>
#include <string>
#include <string_view>

namespace dorirav {

inline constexpr double kHourlyStep = 1.0 / 24.0;
inline constexpr double kDailyStep = 1.0;
inline constexpr double kMonthlyStep = 31.0;
inline constexpr double kYearlyStep = 365.0;

enum StepKind { SK_HOURLY = 0, SK_DAILY = 1, SK_MONTHLY = 2, SK_YEARLY = 3 };

// True when two step lengths differ by less than 0.0001.
bool SameStep(double a, double b);
// The kind of a step length, none when it matches no kind.
std::optional<StepKind> MatchStepKind(double stepLength);
// Index of the first matching kind, 0 when none matches.
int StepKindOf(double stepLength);
// 1/24 for 0, 31 for 2, 365 for 3 and 1 for every other index.
double StepLengthOfKind(int index);
// "Hours"/"hours", "Days"/"days", "Months"/"months", "Years"/"years";
// empty for a length of no kind.
std::string StepUnitName(double stepLength, bool upperCase);
// The date format of a step: "h:nn:ss d/m/yyyy", "d/m/yyyy", "mmm yyyy",
// "yyyy"; empty for a length of no kind.
std::string StepDateText(double stepLength);
// A date formatted with the format of its step.
std::string FormatStepDate(double stepLength, double date);

// Date of the step after / before d; d unchanged for a length of no kind
// or when the result would leave the calendar (years 1 to 9999).
double NextStepDate(double stepLength, double d);
double PreviousStepDate(double stepLength, double d);
// Date of step n, step 1 being start.
double StepDate(int n, double stepLength, double start);
// Steps from start to end; 0 for a length of no kind or a calendar fault.
int StepsBetween(double end, double start, double stepLength);
// d moved to the start of its step.
double SnapToStep(double stepLength, double d);
// "12 seconds", "3.5 minutes", "2.0 hours".
std::string DurationText(double days);

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// None when the date is invalid (years 1 to 9999).
std::optional<double> EncodeDate(int year, int month, int day);
// Time of day as a fraction of a day; none when out of range.
std::optional<double> EncodeTime(int hour, int minute, int second, int millisecond = 0);
std::optional<double> EncodeDateTime(const DateTimeParts& parts);
// None for a date outside years 1 to 9999 or not a number.
std::optional<DateTimeParts> DecodeDateTime(double d);
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);

// Formats a date with the letters h, hh, n, nn, s, ss, d, dd, m, mm, mmm,
// yy, yyyy (case-insensitive); other characters are copied. Text in double
// or single quotes is copied literally. An invalid date gives an empty text.
std::string FormatDateTime(std::string_view format, double d);

}  // namespace dorirav
