#pragma once
// Moving the value of a tree node in and out: files and the value text form
// that the clipboard carries. Failures are told through the host and leave
// the value as it was.

#include <optional>
#include <string>
#include <string_view>

#include "model/value.h"

namespace dorirav {

class HostServices;

// Reads the first line of the file as a value text and makes `value` a copy
// of it. Says "<file> is not available" when the file cannot be read and
// "<file> is not a valid VOZE data file" when the line is not a value.
bool ImportValueFile(TOMEValue& value, const std::string& fileName, HostServices& host);

// Writes the value in the form the file's extension names (".prn", ".csv",
// ".txt", ".val"); any other extension or a failed write is reported.
bool ExportValueFile(const TOMEValue& value, const std::string& fileName, HostServices& host);

// Makes `value` a copy of the value `text` holds; text that is no value is
// reported and changes nothing.
bool PasteValueText(TOMEValue& value, std::string_view text, HostServices& host);

// A number typed for a scalar: the number, or why it does not fit the
// value's precision (the message names the value by `name`).
struct ScalarEntry {
    std::optional<double> number;
    std::string problem;
};
ScalarEntry ReadScalarEntry(std::string_view text, ValuePrecType precision, const std::string& name);

}  // namespace dorirav
