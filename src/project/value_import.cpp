/*
 * Reads delimited text into a double matrix and stores it in a data instance. Lines come from a
 * file or a string, trimmed and with blank lines dropped. ParseImportedValue reads them from a
 * start row and column, optionally transposed and cut to one row or column, and then converts the
 * result to the requested precision. ImportSpanOf and ApplyImportSpan make a one-row result
 * temporal, with a start snapped to the step length. StoreImportedValue assigns the result to the
 * instance and recomputes the run period when temporality is involved.
 */
#include "project/value_import.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model/calendar.h"
#include "model/items_object.h"
#include "model/temporal.h"
#include "project/manager.h"

namespace dorirav {

namespace {

// Spaces and every control character, '\r' and tab included, count as blank; bytes of 0x80 and
// above do not.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

void SkipFields(std::string_view& line, char separator, int count) {
    for (int i = 0; i < count && !line.empty(); ++i) NextField(line, separator);
}

// A trailing separator adds no empty field: "1,2," gives "1", then "2" with the line left empty,
// so the count is 2.
int CountFields(std::string_view line, char separator) {
    int count = 0;
    while (!line.empty()) {
        NextField(line, separator);
        ++count;
    }
    return count;
}

std::string RowWord(bool transpose) { return transpose ? "column" : "row"; }

}  // namespace

char SeparatorChar(ImportSeparator separator) {
    switch (separator) {
    case ImportSeparator::Tab: return '\t';
    case ImportSeparator::Semicolon: return ';';
    case ImportSeparator::Space: return ' ';
    case ImportSeparator::Comma: break;
    }
    return ',';
}

// Splits on '\n'; a trailing '\r' is trimmed as blank. Blank lines are dropped, so start rows
// count only lines that hold something.
std::vector<std::string> SplitImportLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::vector<std::string>> ReadImportLines(const std::string& fileName, std::string& error) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        error = "Cannot open " + fileName + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::string> lines;
    // Trimming and blank-line dropping match SplitImportLines, so a file and the same text give
    // the same lines.
    for (std::string line; std::getline(file, line);) {
        const std::string_view trimmed = Trimmed(line);
        if (!trimmed.empty()) lines.emplace_back(trimmed);
    }
    // Only bad() is an error, because getline ends every read by setting eof and fail at the end
    // of the file.
    if (file.bad()) {
        error = "Cannot read " + fileName + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return lines;
}

// Only leading spaces are skipped, not tabs. With the space separator, runs of spaces collapse: "1
// 2" gives "1" and then "2". An empty field reads as "0", so "1,,3" gives 1, 0, 3.
std::string NextField(std::string_view& line, char separator) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const std::size_t end = line.find(separator);
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    return field.empty() ? std::string("0") : std::string(field);
}

// from_chars does not accept a leading '+', so one is removed here and a second one, as in "++1",
// is rejected. Infinity, NaN and out-of-range results are all refused.
std::optional<double> ParseImportNumber(std::string_view field) {
    field = Trimmed(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty() || field.front() == '+') return std::nullopt;
    double number = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(number)) return std::nullopt;
    return number;
}

ImportResult ParseImportedValue(const std::vector<std::string>& lines, const ImportOptions& options) {
    ImportResult result;
    const char separator = SeparatorChar(options.separator);
    // Transposing swaps the roles of the options: the start column then picks the first line and
    // the start row the first field. Values below 1 are raised to 1.
    int firstLine = std::max(1, options.transpose ? options.startColumn : options.startRow);
    int firstField = std::max(1, options.transpose ? options.startRow : options.startColumn);
    if (lines.empty()) {
        result.error = "The file holds no data.";
        return result;
    }
    if (static_cast<std::size_t>(firstLine) > lines.size()) {
        result.error = "The file has only " + std::to_string(lines.size()) + " line(s) of data; the start " +
                       RowWord(options.transpose) + " lies past its end.";
        return result;
    }
    std::string_view first = lines[static_cast<std::size_t>(firstLine - 1)];
    SkipFields(first, separator, firstField - 1);
    // The field count comes from the first line used only; later lines that are shorter get zeros,
    // and their extra fields are ignored.
    int fields = CountFields(first, separator);
    int rows = static_cast<int>(lines.size()) - firstLine + 1;
    if (fields == 0) {
        result.error = "Line " + std::to_string(firstLine) + " has fewer than " + std::to_string(firstField) +
                       " fields; the start " + RowWord(!options.transpose) + " lies past its end.";
        return result;
    }
    // The cut applies to the dimension that becomes the value's rows: lines when not transposed,
    // fields when transposed.
    if (options.onlyOneRow) (options.transpose ? fields : rows) = std::min(options.transpose ? fields : rows, 1);
    if (options.onlyOneColumn) (options.transpose ? rows : fields) = std::min(options.transpose ? rows : fields, 1);

    const int width = options.transpose ? rows : fields;
    const int height = options.transpose ? fields : rows;
    auto value = std::make_unique<TOMEValue>(width, VP_DOUBLE, VF_MATRIX, height);
    // When the value holds no data for these dimensions, the import stops and reports the size.
    if (!value->HasData()) {
        result.error = "A value of " + std::to_string(width) + " x " + std::to_string(height) +
                       " elements is too large.";
        return result;
    }
    for (int k = 1; k <= rows; ++k) {
        std::string_view line = lines[static_cast<std::size_t>(firstLine + k - 2)];
        SkipFields(line, separator, firstField - 1);
        for (int i = 1; i <= fields; ++i) {
            double number = 0;
            if (!line.empty()) {
                const std::string field = NextField(line, separator);
                const std::optional<double> parsed = ParseImportNumber(field);
                if (!parsed) {
                    result.error = "Line " + std::to_string(firstLine + k - 1) + ", field " +
                                   std::to_string(firstField + i - 1) + ": \"" + field + "\" is not a number.";
                    return result;
                }
                number = *parsed;
            }
            const int x = options.transpose ? k : i;
            const int y = options.transpose ? i : k;
            // Elements are stored column by column: (x, y) goes to height*(x-1)+(y-1). With height
            // 3, x=2 and y=1 give index 3.
            value->StoreElementAt(static_cast<std::size_t>(height) * static_cast<std::size_t>(x - 1) +
                                      static_cast<std::size_t>(y - 1),
                                  number);
        }
    }
    // Numbers are read as doubles and converted only at the end; if the conversion is refused, the
    // import fails with the precision's name.
    if (!value->SetPrecision(options.precision, false)) {
        result.error = "The numbers cannot be stored at " + PrecisionName(options.precision) + " precision.";
        return result;
    }
    result.value = std::move(value);
    return result;
}

// The stop is the date of step width counted from the snapped start; if it is not finite or does
// not decode as a date, it becomes 0.
ImportSpan ImportSpanOf(double stepLength, double start, int width) {
    ImportSpan span;
    span.start = SnapToStep(stepLength, start);
    span.stop = StepDate(width, stepLength, span.start);
    if (!std::isfinite(span.stop) || !DecodeDateTime(span.stop)) span.stop = 0;
    return span;
}

void ApplyImportSpan(TOMEValue& value, bool temporal, double stepLength, const ImportSpan& span) {
    // Only a one-row value can become temporal; any other value, or a non-temporal request, loses
    // its temporal definition.
    if (!temporal || value.Height() != 1) {
        if (value.IsTemporal()) value.ClearTemporal();
        return;
    }
    value.MakeTemporal();
    value.Temporal()->SetStartDate(span.start);
    value.Temporal()->SetStepLength(stepLength);
}

// Returns false when the instance has no value or Assign refuses. The run period is recomputed
// when the target was temporal before or is temporal after the assignment.
bool StoreImportedValue(TOMEManager& manager, TOMEDataInst& instance, const TOMEValue& value) {
    TOMEValue* target = instance.Value;
    if (target == nullptr) return false;
    const bool wasTemporal = target->IsTemporal();
    if (!target->Assign(value)) return false;
    if (wasTemporal || target->IsTemporal()) manager.ComputeRunPeriod();
    return true;
}

}  // namespace dorirav
