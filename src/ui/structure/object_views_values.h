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
class TOMEDataInst;
class TOMEManager;

// Reads the first line of the file as a value text and makes `value` a copy
// of it. Says "<file> is not available" when the file cannot be read and
// "<file> is not a valid VOZE data file" when the line is not a value.
bool ImportValueFile(TOMEValue& value, const std::string& fileName, HostServices& host);

// Writes the value in the form the file's extension names (".prn", ".csv",
// ".txt", ".val"); any other extension or a failed write is reported.
bool ExportValueFile(const TOMEValue& value, const std::string& fileName, HostServices& host);

// Reads a GIS raster into the instance's value and keeps its georeference
// with the instance; a raster of several bands asks which one. Failures are
// told and change nothing.
bool ImportRasterFile(TOMEManager& manager, TOMEDataInst& instance, const std::string& fileName, HostServices& host);

// Writes the value as a GeoTIFF, or an ASCII grid for a ".asc" file, placed
// where the grid of its data (or of its object's imported data) lies.
bool ExportRasterFile(const TOMEManager& manager, const TOMEValue& value, const std::string& fileName,
                      HostServices& host);

// The data a value belongs to: its own data instance, or the one a run
// saved it from; none for any other value.
const TOMEDataInst* DataOfValue(const TOMEValue& value);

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
