// Imports fuzzed domain and class files, and parses fuzzed model libraries.
//
// A file that imports (wholly or in part) must export to a text that
// imports completely and exports to the very same text again: whatever the
// import makes of a file, the export writes without loss.
//
// Input: one byte choosing domain file, class file or model library, then
// the file itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/host_services.h"
#include "project/domain_file.h"
#include "project/manager.h"
#include "project/model_library.h"

namespace {

using namespace dorirav;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

TOMEManager& Manager() {
    static SilentHost host;
    static TOMEManager manager(host);
    static const bool opened = manager.NewProject("/nonexistent-folder/fuzz.zud") == 0;
    Check(opened);
    return manager;
}

void ImportAndCompare(int mode, std::string_view file) {
    TOMEManager& manager = Manager();
    manager.ClearProject();
    ImportDomainText(manager, mode, file);
    const std::string first = ExportDomainText(manager, mode, nullptr);
    manager.ClearProject();
    Check(ImportDomainText(manager, mode, first));
    Check(ExportDomainText(manager, mode, nullptr) == first);
}

void ParseLibrary(std::string_view bytes) {
    try {
        const ModelLibrary library = ParseModelLibrary(bytes);
        auto inRange = [](int position, std::size_t count) {
            return position == -1 || (position >= 0 && static_cast<std::size_t>(position) < count);
        };
        for (const LibraryClass& item : library.Classes) {
            for (const int position : item.Templates) Check(inRange(position, library.Templates.size()));
            for (const int position : item.Models) Check(inRange(position, library.Models.size()));
        }
        for (const LibrarySymbol& item : library.Symbols) {
            Check(inRange(item.Class, library.Classes.size()));
            Check(inRange(item.Model, library.Models.size()));
            Check(inRange(item.Template, library.Templates.size()));
        }
    } catch (const std::exception&) {
        // Refused with a reason: what a malformed file should get.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: ImportAndCompare(domainmode::Domain, file); break;
        case 1: ImportAndCompare(domainmode::Classes, file); break;
        default: ParseLibrary(file); break;
    }
    return 0;
}
