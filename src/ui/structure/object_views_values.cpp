/*
 * Turns user actions on a value into calls to the project's text, export and raster routines, and
 * reports every failure through HostServices with a message. Value files and clipboard text both
 * go through TextToValue and then the shared AssignFrom, so text that does not parse never reaches
 * the target value. Raster import may first ask the user which band to read. Raster export first
 * finds the owning data instance with DataOfValue so that it can place the grid. ReadScalarEntry
 * stands apart: it parses typed text and checks it against a precision, returning either the
 * number or the message to show.
 */
#include "ui/structure/object_views_values.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "model/host_services.h"
#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "project/raster_exchange.h"
#include "project/value_export.h"
#include "project/value_text.h"

namespace dorirav {

namespace {

// Copies `source` into `value`. A false result from Assign is reported as a memory shortage,
// naming the source's size, for example "a value of 300 by 200 elements".
bool AssignFrom(TOMEValue& value, const TOMEValue& source, HostServices& host) {
    if (value.Assign(source)) return true;
    host.ShowMessage(MessageKind::Error, "There is not enough memory for a value of " + std::to_string(source.Width()) +
                                             " by " + std::to_string(source.Height()) + " elements.");
    return false;
}

// Strips only spaces and tabs from both ends. Text that is empty or all blanks gives an empty view
// rather than npos arithmetic.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Accepts the whole trimmed text as one finite number or nothing. For example, "  +12.5 " gives
// 12.5, while "12abc", "inf" and "" give nullopt.
std::optional<double> NumberIn(std::string_view text) {
    text = Trimmed(text);
    // std::from_chars rejects a leading '+', so it is dropped here. Because trimming happens
    // first, "+ 5" still fails: the blank left after the sign is not skipped.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The empty check also covers text that was only "+". Requiring `end` at the last character
    // rejects trailing junk. The isfinite test rejects the "inf" and "nan" spellings that
    // from_chars accepts.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

}  // namespace

// Returns either a number with an empty problem, or nullopt with the message to show. The first
// message quotes the trimmed text the user typed.
ScalarEntry ReadScalarEntry(std::string_view text, ValuePrecType precision, const std::string& name) {
    const std::optional<double> number = NumberIn(text);
    if (!number)
        return {std::nullopt, "\"" + std::string(Trimmed(text)) + "\" is not a number - enter a number for " + name};
    // Byte and integer precisions take only whole numbers. So "3.0" passes as 3 for a byte, but
    // "2.5" is refused even though it lies within 0 to 255.
    const bool whole = *number == std::trunc(*number);
    switch (precision) {
    case VP_BYTE:
        if (!whole || *number < 0 || *number > 255)
            return {std::nullopt, name + " has byte precision - Enter a value between 0 and 255"};
        break;
    case VP_INTEGER:
        if (!whole || *number < -32768 || *number > 32767)
            return {std::nullopt, name + " has integer precision - Enter a value between -32768 and 32767"};
        break;
    case VP_SINGLE:
        // Only the magnitude is checked against the largest finite single value; fractions are
        // allowed. Double precision has no range check beyond the finiteness that NumberIn already
        // required.
        if (std::fabs(*number) > 3.4028234663852886e38)
            return {std::nullopt, name + " has single precision - Enter a value between -3.4E38 and 3.4E38"};
        break;
    case VP_DOUBLE: break;
    }
    return {number, {}};
}

// Opens the file in binary mode, so a file with CRLF line ends keeps the '\r' that the next lines
// remove.
bool ImportValueFile(TOMEValue& value, const std::string& fileName, HostServices& host) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file.is_open()) {
        host.ShowMessage(MessageKind::Error, fileName + " is not available");
        return false;
    }
    std::string line;
    // Only the first line is read; anything after it is ignored.
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::unique_ptr<TOMEValue> read = TextToValue(line);
    if (read == nullptr) {
        host.ShowMessage(MessageKind::Error, fileName + " is not a valid VOZE data file");
        return false;
    }
    return AssignFrom(value, *read, host);
}

// ExportValueToFile reports two kinds of failure. A false result is shown as the list of accepted
// extensions, and a thrown exception is shown with its own text.
bool ExportValueFile(const TOMEValue& value, const std::string& fileName, HostServices& host) {
    try {
        if (ExportValueToFile(value, fileName)) return true;
        host.ShowMessage(MessageKind::Error, fileName +
                                                 " was not written: a value can be exported to .prn, .csv, .txt "
                                                 "or .val files.");
    } catch (const std::exception& error) {
        host.ShowMessage(MessageKind::Error, error.what());
    }
    return false;
}

bool ImportRasterFile(TOMEManager& manager, TOMEDataInst& instance, const std::string& fileName, HostServices& host) {
    RasterImportOptions options;
    // The band question is asked only for rasters with more than one band. A single-band raster
    // keeps the default options.
    if (const int bands = RasterBandCount(fileName); bands > 1) {
        const std::optional<std::string> answer = host.AskText(
            "Import raster", fileName + " has " + std::to_string(bands) + " bands. Band to read (1 to " +
                                 std::to_string(bands) + "):",
            "1");
        // Cancelling the question ends the import with no message.
        if (!answer) return false;
        int band = 0;
        const auto [end, error] = std::from_chars(answer->data(), answer->data() + answer->size(), band);
        // An answer that is not a plain integer (for example " 2" or "2a") leaves band 0 in the
        // options. The number is not checked against the band count here.
        options.band = error == std::errc() && end == answer->data() + answer->size() ? band : 0;
    }
    // The busy state covers only the import itself, not the band question above.
    BusyScope busy(host);
    std::string error;
    if (ImportRaster(manager, instance, fileName, options, error)) return true;
    host.ShowMessage(MessageKind::Error, error);
    return false;
}

// Finds where the value belongs, shows any placement warning without stopping, then writes the
// raster.
bool ExportRasterFile(const TOMEManager& manager, const TOMEValue& value, const std::string& fileName,
                      HostServices& host) {
    const TOMEDataInst* instance = DataOfValue(value);
    ExportPlacement placement;
    // A value with no data instance keeps a default-constructed placement.
    if (instance != nullptr) placement = PlacementForExport(manager, *instance, value);
    if (!placement.warning.empty()) host.ShowMessage(MessageKind::Warning, placement.warning);
    try {
        // The busy scope sits inside the try. Stack unwinding ends it before the catch shows the
        // error.
        BusyScope busy(host);
        const std::optional<Georeference>& georeference = placement.georeference;
        // With no georeference, a null pointer is passed and the raster is written without
        // placement. The format is chosen from the file name alone.
        WriteRaster(value, georeference ? &*georeference : nullptr, RasterFormatForFile(fileName), fileName);
        return true;
    } catch (const std::exception& error) {
        host.ShowMessage(MessageKind::Error, error.what());
    }
    return false;
}

// A value's own data instance wins. Otherwise, a value saved by a run leads to that run's
// ParentData. Any other value gives null.
const TOMEDataInst* DataOfValue(const TOMEValue& value) {
    if (const TOMEDataInst* instance = value.DataInstParent()) return instance;
    const TOMEParseRes* saved = value.ParseResParent();
    return saved != nullptr ? saved->ParentData : nullptr;
}

// Unlike file import, text that is not a value is reported as Information, not as Error.
bool PasteValueText(TOMEValue& value, std::string_view text, HostServices& host) {
    const std::unique_ptr<TOMEValue> pasted = TextToValue(text);
    if (pasted == nullptr) {
        host.ShowMessage(MessageKind::Information, "The clipboard does not hold a value.");
        return false;
    }
    return AssignFrom(value, *pasted, host);
}

}  // namespace dorirav
