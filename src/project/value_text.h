#pragma once
// The value text form: a whole value on one line, used in domain files, on
// the clipboard and in ".val" files.
//   DOUBLE SCALAR 0 1 1 2.50000
//   SINGLE TEMPORAL MATRIX 4 3 1 36526 1 36529 0.50000 1.00000 1.50000
// Precision word, kind words, ValueId, width, height, for a temporal value
// its start date, step length and end date, then the elements column by
// column (x outer, y inner).

#include <memory>
#include <string>
#include <string_view>

namespace dorirav {

class TOMEValue;

std::string ValueToText(const TOMEValue* value);

// A new free-standing value, or none when the text is not a value: it names
// neither "SCALAR" nor "MATRIX", a number is malformed, or elements are
// missing.
std::unique_ptr<TOMEValue> TextToValue(std::string_view text);

}  // namespace dorirav
