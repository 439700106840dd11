#pragma once
// Reading the typed options that several commands share: dates, numbers and
// choices among names. A malformed option is a UsageError naming it.

#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/cli/cli.h"

namespace dorirav::cli {

// "D/M/YYYY" as a date.
double ParseDate(const std::string& text, const char* option);
std::optional<double> DateOption(const Arguments& arguments, const char* option);

template <class Number>
Number NumberOption(const Arguments& arguments, const char* option, Number fallback, Number minimum) {
    const std::string* text = arguments.Option(option);
    if (text == nullptr) return fallback;
    Number value{};
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < minimum)
        throw UsageError(std::string(option) + " expects a number of at least " + std::to_string(minimum) +
                         ", not '" + *text + "'");
    return value;
}

// Chooses one of `names` by the option's text; the index, or `fallback`.
int ChoiceOption(const Arguments& arguments, const char* option, std::initializer_list<const char*> names,
                 int fallback);

}  // namespace dorirav::cli
