/*
 * Picks a writer from the file extension, compared without regard to case. ".val" goes to
 * WriteValueText, which writes the value's text form followed by CRLF and reports status through
 * the current project's host or a silent one. ".prn", ".csv" and ".txt" are left to the value's
 * own ExportToFile, and any other extension writes nothing.
 */
#include "project/value_export.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "model/host_services.h"
#include "model/value.h"
#include "project/value_text.h"

namespace dorirav {
namespace {

std::string LowerExtension(const std::string& fileName) {
    // Example: "Data.CSV" gives ".csv"; a name with no extension gives an empty string, which
    // matches none of the forms.
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

void WriteValueText(const TOMEValue& value, const std::string& fileName) {
    ProjectContext* context = CurrentContext();
    SilentHost silent;
    // With no project context a SilentHost takes the status calls, so export also works outside an
    // open project.
    HostServices& host = context != nullptr ? context->Host() : silent;
    BusyScope busy(host);
    host.ShowStatus("Exporting...");
    // Lets the host show the status text before the write blocks.
    host.ProcessEvents();
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot create file " + fileName);
    out << ValueToText(&value) << "\r\n";
    out.close();
    if (!out) throw std::runtime_error("Error writing file " + fileName);
    host.ShowStatus("Done.");
}

}  // namespace

bool ExportValueToFile(const TOMEValue& value, const std::string& fileName) {
    const std::string extension = LowerExtension(fileName);
    if (extension == ".val") {
        WriteValueText(value, fileName);
        return true;
    }
    if (extension != ".prn" && extension != ".csv" && extension != ".txt") return false;
    value.ExportToFile(fileName);
    return true;
}

}  // namespace dorirav
