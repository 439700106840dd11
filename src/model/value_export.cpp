// Delimited text export of a value's elements.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "model/host_services.h"
#include "model/value.h"
#include "model/value_format.h"

namespace dorirav {
namespace {

// Lower-cases the extension before matching it to a field separator: "Map.CSV" gives ',', ".prn" a
// space and ".txt" a tab; any other extension, or none, gives no delimiter.
std::optional<char> DelimiterFor(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".prn") return ' ';
    if (extension == ".csv") return ',';
    if (extension == ".txt") return '\t';
    return std::nullopt;
}

}  // namespace

void TOMEValue::ExportToFile(const std::string& fileName) const {
    const auto delimiter = DelimiterFor(fileName);
    // An unknown extension ends the export quietly, before any file is created or any status is
    // shown.
    if (!delimiter) return;

    ProjectContext* context = CurrentContext();
    SilentHost silent;
    // Without a current context the export still runs and reports to the local silent host.
    HostServices& host = context ? context->Host() : silent;
    BusyScope busy(host);
    host.ShowStatus("Exporting...");
    host.ProcessEvents();

    // Binary mode keeps every line ending a single '\n'.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot create file " + fileName);
    // Byte and integer values print as whole numbers; other values get six decimals, so 2.5 prints
    // as "2.500000".
    const int decimals = precision_ == VP_BYTE || precision_ == VP_INTEGER ? 0 : 6;
    std::string line;
    for (int y = 1; y <= height_; ++y) {
        line.clear();
        for (int x = 1; x <= width_; ++x) {
            if (x > 1) line += *delimiter;
            line += FormatFixed(ElementAt(OffsetOf(x, y)), decimals);
        }
        line += '\n';
        out << line;
    }
    out.close();
    // The stream is checked after close, so a failure while flushing the last buffered lines is
    // reported too.
    if (!out) throw std::runtime_error("Error writing file " + fileName);
    host.ShowStatus("Done.");
}

}  // namespace dorirav
