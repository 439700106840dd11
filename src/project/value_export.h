#pragma once
// Writing one value to a file in the form its extension names: ".prn",
// ".csv" and ".txt" the elements row by row (space, comma, tab), ".val" the
// value text form.

#include <string>

namespace dorirav {

class TOMEValue;

// False, writing nothing, for an extension of none of these forms. Throws
// std::runtime_error when the file cannot be written.
bool ExportValueToFile(const TOMEValue& value, const std::string& fileName);

}  // namespace dorirav
