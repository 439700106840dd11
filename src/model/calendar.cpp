/*
 * Implements the step calendar over day serials counted from 30 December 1899, bounded to years 1
 * to 9999. Dates convert to and from proleptic Gregorian parts through day counts from 1 January
 * 1970. Step lengths are matched to one of four kinds. Hourly and daily steps add the length
 * directly. Monthly and yearly steps decode the date and move by whole months or years to the
 * first day of the target, keeping the time of day. Formatting decodes once, then walks the format
 * text and replaces runs of letters with date parts.
 */
#include "model/calendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "model/value_format.h"

namespace dorirav {
namespace {

// A stored 1/24 such as 0.041667 differs from kHourlyStep by about 0.0000003, so it still matches
// hourly.
constexpr double kSameStepTolerance = 0.0001;
constexpr std::int64_t kMsPerDay = 86'400'000;
// Day 0 (30 December 1899) counted from 1 January 1970.
constexpr std::int64_t kSerialToUnixDays = -25'569;
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

constexpr std::array<const char*, 12> kShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kLongMonthNames = {"January", "February", "March",     "April",
                                                         "May",     "June",     "July",      "August",
                                                         "September", "October", "November", "December"};

// Days from 1 January 1970 of a proleptic Gregorian date (civil calendar).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March so the leap day falls last. January and February belong to the
    // year before, and months map to 0 for March through 11 for February.
    y -= m <= 2 ? 1 : 0;
    // Floor division into 400-year eras of 146097 days, also correct for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 1 March of year 0 to 1 January 1970. Worked example for
    // 1970-01-01: y=1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 134685+92-3+306 = 135080.
    // Then 584388+135080-719468 = 0.
    return era * 146'097 + dayOfEra - 719'468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    // Inverse of DaysFromCivil: shifts the count to March of year 0, then splits it into era, year
    // within the era, and March-based day of the year.
    z += 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    // Removes the leap days counted so far, so dividing by 365 gives the year within the era.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp is the month counted from March, 0 for March through 11 for February.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February count in the next civil year, undoing the shift in DaysFromCivil.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Serials of 1 January 1 and 31 December 9999; DecodeDateTime rejects anything outside them.
const std::int64_t kFirstSerial = DaysFromCivil(kFirstYear, 1, 1) - kSerialToUnixDays;
const std::int64_t kLastSerial = DaysFromCivil(kLastYear, 12, 31) - kSerialToUnixDays;

// The first day of d's day with the time of day of d added (for days before
// day 0 the time counts backwards, as such dates store it).
double WithTimeOf(double dayStart, double d) {
    // The magnitude is used because a negative date stores its time as a positive fraction. For d
    // = -1.25 the time is 0.25. A negative dayStart of -2 then gives -2.25.
    const double time = std::fabs(d - std::trunc(d));
    return dayStart >= 0 ? dayStart + time : dayStart - time;
}

// Months counted from year 0: year * 12 + (month - 1).
double FirstDayOfMonthIndex(std::int64_t monthIndex) {
    const int year = static_cast<int>(monthIndex / 12);
    const int month = static_cast<int>(monthIndex % 12) + 1;
    return *EncodeDate(year, month, 1);
}

constexpr std::int64_t kFirstMonthIndex = std::int64_t{kFirstYear} * 12;
constexpr std::int64_t kLastMonthIndex = std::int64_t{kLastYear} * 12 + 11;

// The first day of the month `offset` months from d's month, with d's time;
// the month is kept within the calendar.
std::optional<double> ShiftMonths(double d, std::int64_t offset) {
    const auto parts = DecodeDateTime(d);
    if (!parts) return std::nullopt;
    // 15 January 2000 with offset 1 gives index 24001, which is February 2000. The result is 1
    // February at 15 January's time, so the day of the month is not kept.
    std::int64_t target = std::int64_t{parts->year} * 12 + (parts->month - 1) + offset;
    if (target < kFirstMonthIndex || target > kLastMonthIndex) return std::nullopt;
    return WithTimeOf(FirstDayOfMonthIndex(target), d);
}

std::optional<double> ShiftYears(double d, std::int64_t offset) {
    const auto parts = DecodeDateTime(d);
    if (!parts) return std::nullopt;
    const std::int64_t target = parts->year + offset;
    if (target < kFirstYear || target > kLastYear) return std::nullopt;
    return WithTimeOf(*EncodeDate(static_cast<int>(target), 1, 1), d);
}

// Rounds half to even into an int; none when the result does not fit.
std::optional<int> RoundToInt(double v) {
    // Under the default rounding mode, nearbyint rounds halves to even. The negated range test
    // also rejects NaN.
    const double r = std::nearbyint(v);
    if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(r);
}

std::string Padded(int number, int width) {
    char buffer[16];
    // The * takes the width from the argument; width 1 gives no padding.
    std::snprintf(buffer, sizeof buffer, "%0*d", width, number);
    return buffer;
}

// The `| 0x20` folds ASCII capitals to lower case, so a mixed run such as "Mm" counts as one run.
int RunLength(std::string_view text, std::size_t start, char lower) {
    std::size_t end = start;
    while (end < text.size() && (text[end] | 0x20) == lower) ++end;
    return static_cast<int>(end - start);
}

}  // namespace

bool SameStep(double a, double b) { return std::fabs(a - b) < kSameStepTolerance; }

std::optional<StepKind> MatchStepKind(double stepLength) {
    if (SameStep(stepLength, kHourlyStep)) return SK_HOURLY;
    if (SameStep(stepLength, kDailyStep)) return SK_DAILY;
    if (SameStep(stepLength, kMonthlyStep)) return SK_MONTHLY;
    if (SameStep(stepLength, kYearlyStep)) return SK_YEARLY;
    return std::nullopt;
}

int StepKindOf(double stepLength) { return MatchStepKind(stepLength).value_or(SK_HOURLY); }

double StepLengthOfKind(int index) {
    switch (index) {
        case SK_HOURLY: return kHourlyStep;
        case SK_MONTHLY: return kMonthlyStep;
        case SK_YEARLY: return kYearlyStep;
        default: return kDailyStep;
    }
}

std::string StepUnitName(double stepLength, bool upperCase) {
    const auto kind = MatchStepKind(stepLength);
    if (!kind) return {};
    static constexpr std::array<const char*, 4> kUpper = {"Hours", "Days", "Months", "Years"};
    static constexpr std::array<const char*, 4> kLower = {"hours", "days", "months", "years"};
    return upperCase ? kUpper[*kind] : kLower[*kind];
}

std::string StepDateText(double stepLength) {
    const auto kind = MatchStepKind(stepLength);
    if (!kind) return {};
    static constexpr std::array<const char*, 4> kFormats = {"h:nn:ss d/m/yyyy", "d/m/yyyy", "mmm yyyy", "yyyy"};
    return kFormats[*kind];
}

std::string FormatStepDate(double stepLength, double date) {
    return FormatDateTime(StepDateText(stepLength), date);
}

double NextStepDate(double stepLength, double d) {
    const auto kind = MatchStepKind(stepLength);
    if (!kind) return d;
    switch (*kind) {
        case SK_HOURLY:
        // Hourly and daily steps add the exact length, so the time of day carries over unchanged.
        case SK_DAILY: return d + stepLength;
        // The result is the first of the next month. value_or leaves d as it is when the shift
        // would leave the calendar.
        case SK_MONTHLY: return ShiftMonths(d, 1).value_or(d);
        case SK_YEARLY: return ShiftYears(d, 1).value_or(d);
    }
    return d;
}

double PreviousStepDate(double stepLength, double d) {
    const auto kind = MatchStepKind(stepLength);
    if (!kind) return d;
    switch (*kind) {
        case SK_HOURLY:
        case SK_DAILY: return d - stepLength;
        case SK_MONTHLY: return ShiftMonths(d, -1).value_or(d);
        case SK_YEARLY: return ShiftYears(d, -1).value_or(d);
    }
    return d;
}

double StepDate(int n, double stepLength, double start) {
    const auto kind = MatchStepKind(stepLength);
    if (!kind) return start;
    // Step 1 is start, so step n lies n-1 lengths later. Daily from 45000, step 3 gives 45002.
    if (*kind == SK_HOURLY || *kind == SK_DAILY) return start + stepLength * (static_cast<double>(n) - 1);
    if (n <= 1) return start;
    // Stepping stops at the calendar's end, so the step is clamped there.
    const auto parts = DecodeDateTime(start);
    if (!parts) return start;
    if (*kind == SK_MONTHLY) {
        const std::int64_t current = std::int64_t{parts->year} * 12 + (parts->month - 1);
        // The offset is clamped so the target never passes December 9999. A start in December 9999
        // gives offset 0, and start is returned. Within the clamp the shift cannot fail, so its
        // result is read directly.
        const std::int64_t offset = std::min<std::int64_t>(n - 1, kLastMonthIndex - current);
        return offset <= 0 ? start : *ShiftMonths(start, offset);
    }
    const std::int64_t offset = std::min<std::int64_t>(n - 1, kLastYear - parts->year);
    return offset <= 0 ? start : *ShiftYears(start, offset);
}

int StepsBetween(double end, double start, double stepLength) {
    const auto kind = MatchStepKind(stepLength);
    if (!kind) return 0;
    // The rounded quotient is negative when end precedes start. A quotient beyond int range gives
    // 0.
    if (*kind == SK_HOURLY || *kind == SK_DAILY) return RoundToInt((end - start) / stepLength).value_or(0);
    // Month and year lengths vary, so steps are counted by walking from start. From 15 January to
    // 1 March the walk lands on 1 February and then 1 March, which counts 2.
    if (!(start < end)) return 0;
    int count = 0;
    for (double date = start; date < end; ++count) {
        const double next = NextStepDate(stepLength, date);
        // At the calendar's end NextStepDate returns the date unchanged, and the walk would never
        // finish.
        if (!(next > date)) return 0;  // the calendar ran out
        date = next;
    }
    return count;
}

double SnapToStep(double stepLength, double d) {
    const auto kind = MatchStepKind(stepLength);
    if (!kind || !std::isfinite(d)) return d;
    switch (*kind) {
        // Rounds to the nearest hour rather than down: 0.03 days is 0.72 hours, which becomes
        // 1/24.
        case SK_HOURLY: return std::nearbyint(d * 24) / 24;
        // For negative dates, trunc moves toward zero, which keeps the stored day and drops its
        // time.
        case SK_DAILY: return std::trunc(d);
        case SK_MONTHLY:
        case SK_YEARLY: {
            const auto parts = DecodeDateTime(d);
            if (!parts) return d;
            // The time is dropped; the date becomes the first of its month, or the first of
            // January for yearly steps.
            return *EncodeDate(parts->year, *kind == SK_MONTHLY ? parts->month : 1, 1);
        }
    }
    return d;
}

std::string DurationText(double days) {
    // Below 2 minutes (1/720 day) the text is whole seconds. Below 2 hours (1/12 day) it is
    // minutes to one decimal, and hours otherwise. 0.1 days gives "2.4 hours".
    if (days < 1.0 / 720) return FormatFixed(days * 86'400, 0) + " seconds";
    if (days < 1.0 / 12) return FormatFixed(days * 1'440, 1) + " minutes";
    return FormatFixed(days * 24, 1) + " hours";
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<double> EncodeDate(int year, int month, int day) {
    // DaysInMonth returns 0 for a month outside 1 to 12, so the day test rejects it.
    if (year < kFirstYear || year > kLastYear || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    return static_cast<double>(DaysFromCivil(year, month, day) - kSerialToUnixDays);
}

std::optional<double> EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    const std::int64_t ms = ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
    // 12:00:00 gives 43200000 / 86400000 = 0.5.
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

std::optional<double> EncodeDateTime(const DateTimeParts& parts) {
    const auto date = EncodeDate(parts.year, parts.month, parts.day);
    const auto time = EncodeTime(parts.hour, parts.minute, parts.second, parts.millisecond);
    if (!date || !time) return std::nullopt;
    // A negative date stores its time as a subtracted fraction, matching WithTimeOf and
    // DecodeDateTime.
    return *date >= 0 ? *date + *time : *date - *time;
}

std::optional<DateTimeParts> DecodeDateTime(double d) {
    // The upper bound is the start of the day after 31 December 9999, so times on that last day
    // pass.
    if (!std::isfinite(d) || d < static_cast<double>(kFirstSerial) || d >= static_cast<double>(kLastSerial + 1))
        return std::nullopt;
    std::int64_t serial;
    std::int64_t ms;
    if (d >= 0) {
        // Rounding the whole count lets a time a hair before midnight carry.
        const auto total = static_cast<std::int64_t>(std::llround(d * static_cast<double>(kMsPerDay)));
        serial = total / kMsPerDay;
        ms = total % kMsPerDay;
        // The midnight carry can push 31 December 9999 past the calendar, so that case is rejected
        // here.
        if (serial > kLastSerial) return std::nullopt;
    } else {
        // Here the whole part is the day and the fraction's magnitude is the time. The time is
        // capped one millisecond before midnight because no carry into another day is made.
        serial = static_cast<std::int64_t>(std::trunc(d));
        ms = std::min<std::int64_t>(std::llround(std::fabs(d - std::trunc(d)) * static_cast<double>(kMsPerDay)),
                                    kMsPerDay - 1);
    }
    DateTimeParts parts;
    CivilFromDays(serial + kSerialToUnixDays, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ms / 3'600'000);
    parts.minute = static_cast<int>(ms / 60'000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.millisecond = static_cast<int>(ms % 1000);
    return parts;
}

std::string FormatDateTime(std::string_view format, double d) {
    const auto parts = DecodeDateTime(d);
    if (!parts) return {};
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        // Quoted text is copied without its quotes. An unclosed quote copies to the end, and i
        // then passes the end of the format.
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const char lower = static_cast<char>(c | 0x20);
        // A run is counted only for letters, case-insensitively; any other character gets run 0
        // and falls to the default copy.
        const int run = (lower >= 'a' && lower <= 'z') ? RunLength(format, i, lower) : 0;
        switch (run > 0 ? lower : '\0') {
            // Two or more letters pad to two digits but consume at most two. So "hhh" prints the
            // hour padded, then the hour again unpadded.
            case 'h': out += Padded(parts->hour, run >= 2 ? 2 : 1); i += std::min(run, 2); continue;
            case 'n': out += Padded(parts->minute, run >= 2 ? 2 : 1); i += std::min(run, 2); continue;
            case 's': out += Padded(parts->second, run >= 2 ? 2 : 1); i += std::min(run, 2); continue;
            case 'd': out += Padded(parts->day, run >= 2 ? 2 : 1); i += std::min(run, 2); continue;
            // Minutes use n, because m is the month.
            case 'm':
                if (run >= 4)
                    out += kLongMonthNames[parts->month - 1];
                else if (run == 3)
                    out += kShortMonthNames[parts->month - 1];
                else
                    out += Padded(parts->month, run);
                // Four or more m give the long name, three the short name, one or two the number.
                // "mmmmm" consumes four letters, and the fifth m prints the month number.
                i += std::min(run, 4);
                continue;
            case 'y':
                // One or two y give the last two digits, so 2024 prints "24". Three or more print
                // four digits and consume at most four.
                out += run <= 2 ? Padded(parts->year % 100, 2) : Padded(parts->year, 4);
                i += run <= 2 ? run : std::min(run, 4);
                continue;
            // Letters with no meaning, and every other character, are copied one at a time.
            default: out += c; ++i;
        }
    }
    return out;
}

}  // namespace dorirav
