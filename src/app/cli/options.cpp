/*
 * Parses the typed option values several commands share, turning malformed text into a UsageError
 * that names the option and the form it accepts.
 */
#include "app/cli/options.h"

#include <cstdio>

#include "model/calendar.h"

namespace dorirav::cli {

double ParseDate(const std::string& text, const char* option) {
    int day = 0;
    int month = 0;
    int year = 0;
    char rest = 0;
    // The trailing %c catches anything after the year: "1/2/2000x", or even a trailing space,
    // makes sscanf return 4 and is refused. A count of exactly 3 still needs EncodeDate to accept
    // the day, month and year; when it returns no date, the text is refused.
    if (std::sscanf(text.c_str(), "%d/%d/%d%c", &day, &month, &year, &rest) == 3)
        if (const std::optional<double> date = EncodeDate(year, month, day)) return *date;
    throw UsageError(std::string(option) + " expects a date D/M/YYYY, not '" + text + "'");
}

std::optional<double> DateOption(const Arguments& arguments, const char* option) {
    const std::string* text = arguments.Option(option);
    if (text == nullptr) return std::nullopt;
    return ParseDate(*text, option);
}

// The answer is the position of the matching name in `names`. An unknown text throws with every
// name joined by '|', for example "--precision expects byte|integer|single|double, not 'float'".
int ChoiceOption(const Arguments& arguments, const char* option, std::initializer_list<const char*> names,
                 int fallback) {
    const std::string* text = arguments.Option(option);
    if (text == nullptr) return fallback;
    int index = 0;
    std::string known;
    for (const char* name : names) {
        if (*text == name) return index;
        known += (index++ == 0 ? "" : "|") + std::string(name);
    }
    throw UsageError(std::string(option) + " expects " + known + ", not '" + *text + "'");
}

}  // namespace dorirav::cli
