/*
 * Converts a value to and from its one-line text form. ValueToText writes the header words, the ID
 * and sizes, the dates of a temporal value, and then the elements in storage order. TextToValue
 * takes the precision from the earliest precision word in the text and branches on "SCALAR" or
 * "MATRIX". It then reads the numbers after that word one by one through NumberReader, which uses
 * std::from_chars, so the decimal mark is "." whatever the locale. Any malformed or missing number
 * makes TextToValue return no value rather than a partly filled one.
 */
#include "project/value_text.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "model/calendar.h"
#include "model/temporal.h"
#include "model/value.h"
#include "model/value_format.h"

namespace dorirav {
namespace {

const char* PrecisionWord(ValuePrecType precision) {
    switch (precision) {
        case VP_BYTE: return "BYTE";
        case VP_INTEGER: return "INTEGER";
        case VP_SINGLE: return "SINGLE";
        case VP_DOUBLE: return "DOUBLE";
    }
    // Reached only for a precision outside the four enumerators; such a precision is written as
    // double.
    return "DOUBLE";
}

// The precision named first in the text (by position); double when none.
ValuePrecType PrecisionNamedIn(std::string_view text) {
    static constexpr std::pair<std::string_view, ValuePrecType> kWords[] = {
        {"BYTE", VP_BYTE}, {"INTEGER", VP_INTEGER}, {"SINGLE", VP_SINGLE}, {"DOUBLE", VP_DOUBLE}};
    ValuePrecType found = VP_DOUBLE;
    std::size_t first = std::string_view::npos;
    for (const auto& [word, precision] : kWords) {
        const std::size_t at = text.find(word);
        // npos is the largest size, so a word that is absent never wins, and with no word found
        // the default double stays. For "SINGLE TEMPORAL MATRIX", SINGLE is found at position 0
        // and wins.
        if (at < first) {
            first = at;
            found = precision;
        }
    }
    return found;
}

// Reads the numbers of the text one after the other.
class NumberReader {
public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    // Skips blanks and then parses one number, which must end at a blank, a line break or the end
    // of the text, so "12x" gives none. On failure the position is left just after the skipped
    // blanks.
    std::optional<double> Next() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
        const char* begin = text_.data() + position_;
        const char* end = text_.data() + text_.size();
        double value = 0;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || (stop != end && *stop != ' ' && *stop != '\t' && *stop != '\r' &&
                                     *stop != '\n'))
            return std::nullopt;
        position_ += static_cast<std::size_t>(stop - begin);
        return value;
    }

    std::optional<int> NextWhole() {
        const auto value = Next();
        // Range first: casting a number beyond it would be undefined.
        if (!value || *value < -2147483648.0 || *value > 2147483647.0 || *value != std::trunc(*value))
            return std::nullopt;
        return static_cast<int>(*value);
    }

    // An upper bound of the numbers left (each takes a character and a blank).
    std::size_t MostNumbersLeft() const { return (text_.size() - position_ + 1) / 2; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

std::string ValueToText(const TOMEValue* value) {
    if (value == nullptr) return {};
    std::string text = PrecisionWord(value->Precision());
    if (value->IsScalar())
        text += " SCALAR";
    else if (value->IsTemporal())
        text += " TEMPORAL MATRIX";
    else
        text += " MATRIX";
    text += " " + std::to_string(value->ValueId()) + " " + std::to_string(value->Width()) + " " +
            std::to_string(value->Height());
    if (value->IsTemporal() && value->Temporal() != nullptr) {
        const TOMETemporal& temporal = *value->Temporal();
        text += " " + FormatGeneral(temporal.StartDate(), 15) + " " + FormatGeneral(temporal.StepLength(), 15) + " " +
                FormatGeneral(temporal.EndDate(), 15);
    }
    const bool whole = value->Precision() == VP_BYTE || value->Precision() == VP_INTEGER;
    // Byte and integer elements are whole numbers, so they are written without decimals; single
    // and double elements keep five, so 2.5 is written as 2.50000.
    const int decimals = whole ? 0 : 5;
    // Storage is column by column, which is the order of the text.
    const std::size_t count = static_cast<std::size_t>(value->Width()) * static_cast<std::size_t>(value->Height());
    // A value without storage writes only its header.
    for (std::size_t offset = 0; value->HasData() && offset < count; ++offset) {
        text += ' ';
        text += FormatFixed(value->ElementAt(offset), decimals);
    }
    return text;
}

std::unique_ptr<TOMEValue> TextToValue(std::string_view text) {
    const ValuePrecType precision = PrecisionNamedIn(text);
    if (const std::size_t scalarAt = text.find("SCALAR"); scalarAt != std::string_view::npos) {
        // Skips the six letters of "SCALAR"; the ID, width, height and element follow in that
        // order.
        NumberReader numbers(text.substr(scalarAt + 6));
        const auto id = numbers.NextWhole();
        const auto ignoredWidth = numbers.Next();
        const auto ignoredHeight = numbers.Next();
        const auto element = numbers.Next();
        // The width and height must be well-formed numbers but do not shape the result, which is
        // always 1 x 1.
        if (!id || !ignoredWidth || !ignoredHeight || !element) return nullptr;
        auto value = std::make_unique<TOMEValue>(1, precision, VF_SCALAR, 1);
        value->SetValueId(*id);
        value->SetScalar(*element);
        return value;
    }
    const std::size_t matrixAt = text.find("MATRIX");
    if (matrixAt == std::string_view::npos) return nullptr;
    const bool temporal = text.find("TEMPORAL") != std::string_view::npos;
    NumberReader numbers(text.substr(matrixAt + 6));
    const auto id = numbers.NextWhole();
    const auto width = numbers.NextWhole();
    const auto height = numbers.NextWhole();
    if (!id || !width || !height || *width < 1 || *height < 1) return nullptr;
    // Every element must be in the text: refuse a size it cannot fill
    // before allocating anything.
    const auto elements = static_cast<unsigned long long>(*width) * static_cast<unsigned long long>(*height);
    // Example: a 1000 by 1000 matrix needs a million numbers, but 100 characters left can hold at
    // most 50, so the text is refused here.
    if (elements > numbers.MostNumbersLeft()) return nullptr;
    auto value = std::make_unique<TOMEValue>(*width, precision, temporal ? VF_MATRIX | VF_TEMPORAL : VF_MATRIX, *height);
    // No storage means the allocation failed.
    if (!value->HasData()) return nullptr;
    value->SetValueId(*id);
    if (temporal) {
        const auto start = numbers.Next();
        const auto step = numbers.Next();
        const auto end = numbers.Next();
        if (!start || !step || !end) return nullptr;
        value->MakeTemporal();
        if (value->Temporal() == nullptr) return nullptr;
        value->Temporal()->SetStepLength(*step);
        // The start date is snapped to the step before it is stored; the end date is read only to
        // move past it.
        value->Temporal()->SetStartDate(SnapToStep(*step, *start));
    }
    // x outer and y inner follows the storage order, so the elements are read in the order
    // ValueToText wrote them.
    for (int x = 1; x <= *width; ++x)
        for (int y = 1; y <= *height; ++y) {
            const auto element = numbers.Next();
            if (!element) return nullptr;
            value->SetElement(x, y, *element);
        }
    return value;
}

}  // namespace dorirav
