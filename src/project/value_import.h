#pragma once
// Reading a value from a delimited text file: the lines of the file, the
// fields of a line, the value they make from a chosen row and column
// (optionally transposed, cut to one row or column, stored at a chosen
// precision) and the time axis that turns a one-row value into a temporal
// one. The import wizard and `dorirav import-values` both read through here.
// Numbers are read with "." as the decimal mark whatever the locale.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/value.h"

namespace dorirav {

class TOMEDataInst;
class TOMEManager;

enum class ImportSeparator { Comma, Tab, Semicolon, Space };

char SeparatorChar(ImportSeparator separator);

struct ImportOptions {
    ImportSeparator separator = ImportSeparator::Comma;
    // 1-based; values below 1 count as 1.
    int startRow = 1;
    int startColumn = 1;
    bool transpose = false;
    bool onlyOneRow = false;
    bool onlyOneColumn = false;
    ValuePrecType precision = VP_DOUBLE;
};

// The lines of a text, each trimmed of leading and trailing blanks (control
// characters and spaces); empty lines are dropped.
std::vector<std::string> SplitImportLines(std::string_view text);

// The lines of a file; no value and `error` set to the system's reason when
// it cannot be read.
std::optional<std::vector<std::string>> ReadImportLines(const std::string& fileName, std::string& error);

// Takes the next field off the front of `line`: leading spaces are skipped,
// the field runs up to the separator (consumed) or the end of the line. An
// empty field reads "0".
std::string NextField(std::string_view& line, char separator);

// A field as a number: optional sign, digits with "." as the decimal mark,
// optional exponent; surrounding spaces allowed. None for anything else.
std::optional<double> ParseImportNumber(std::string_view field);

struct ImportResult {
    // None when the lines make no value; `error` then says why.
    std::unique_ptr<TOMEValue> value;
    std::string error;
};

// The value the lines hold from the start row and column on. Lines shorter
// than the first read their missing fields as 0.
ImportResult ParseImportedValue(const std::vector<std::string>& lines, const ImportOptions& options);

// The time axis of an imported one-row value.
struct ImportSpan {
    double start = 0;  // snapped to the start of its step
    double stop = 0;   // date of the last column; 0 on a calendar fault
};

// `start` snapped to the step of `stepLength` and the date of column `width`.
ImportSpan ImportSpanOf(double stepLength, double start, int width);

// Makes a one-row value temporal over `span`, or removes its temporal
// definition when `temporal` is off or the value has more than one row.
void ApplyImportSpan(TOMEValue& value, bool temporal, double stepLength, const ImportSpan& span);

// Stores an imported value into the instance's value (which keeps its ID)
// and brings the run period up to date with it. False, changing nothing,
// when the instance has no value or the storage cannot be made.
bool StoreImportedValue(TOMEManager& manager, TOMEDataInst& instance, const TOMEValue& value);

}  // namespace dorirav
