#pragma once
// Model libraries (".mdl"): chosen classes of a project with their data
// templates, model formulas and model symbols, for use in other projects.
// The file is a sequence of tagged items: header, version, name, author,
// description, then the classes, templates, models and symbols, each
// counted, referring to one another by 0-based positions in the file
// (-1 for an item the file does not hold). Compiled code is not carried.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dorirav {

class HostServices;
class TOMEClass;
class TOMEManager;

inline constexpr std::string_view kModelLibraryHeader = "VOZE Model Library";
inline constexpr std::int32_t kModelLibraryVersion = 1;

// A file that is not a model library this program can read.
class EModelLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The items of a library as read; positions index the library's own
// sequences, -1 for none.
struct LibraryClass {
    std::string Name;
    std::string Description;
    std::string Icon;  // bitmap file bytes, empty for none
    std::vector<int> Templates;
    std::vector<int> Models;
};

struct LibraryTemplate {
    int Class = -1;
    std::string Name;
    std::string DisplayName;
    std::uint8_t DataType = 0;
    std::int32_t Units = 0;
    std::int32_t DefaultWidth = 1;
    std::int32_t DefaultHeight = 1;
    std::uint8_t Precision = 0;
    std::int32_t DefaultValueType = 1;
    std::string Description;
};

struct LibraryModel {
    int Class = -1;
    std::string Name;
    std::string Description;
    std::string Formula;
    bool Optimisation = true;
    std::vector<int> Symbols;
};

struct LibrarySymbol {
    int Class = -1;
    int Model = -1;
    int Template = -1;
    std::string Name;
    std::int32_t Status = 0;
};

struct ModelLibrary {
    std::string Name;
    std::string Author;
    std::string Description;
    std::vector<LibraryClass> Classes;
    std::vector<LibraryTemplate> Templates;
    std::vector<LibraryModel> Models;
    std::vector<LibrarySymbol> Symbols;
};

// --- Writing ---------------------------------------------------------------

// The classes a library can take: every class that is not predefined, in
// project order.
std::vector<TOMEClass*> LibraryClassChoices(const TOMEManager& manager);
// "<name> contains - <model>,<model>", or "<name> contains - NO MODELS".
std::string LibraryClassHint(const TOMEClass& someClass);

// The library file of `classes` (in the order given) with their templates,
// models and symbols.
std::string ModelLibraryBytes(const std::vector<TOMEClass*>& classes, const std::string& name,
                              const std::string& author, const std::string& description);
// Creates or overwrites the file; std::runtime_error when it cannot.
void WriteModelLibrary(const std::string& fileName, const std::vector<TOMEClass*>& classes, const std::string& name,
                       const std::string& author, const std::string& description);

// --- Reading ---------------------------------------------------------------

// Throws EModelLibraryError for a wrong header or version and
// ETaggedStreamError for a malformed item.
ModelLibrary ParseModelLibrary(std::string_view bytes);
// Reads a library file; on any failure shows "Could not load model
// library" with the reason and returns none.
std::unique_ptr<ModelLibrary> LoadModelLibrary(HostServices& host, const std::string& fileName);

// Adds the library's classes to the project as new classes with their
// templates, compiled models and symbols bound as the library says. A class
// whose name the project has already is refused with a message. Returns the
// number of classes added.
int ImportModelLibrary(TOMEManager& manager, const ModelLibrary& library);
// The same for the library's classes at `positions` only, in library order;
// positions that name no class are ignored.
int ImportModelLibrary(TOMEManager& manager, const ModelLibrary& library, const std::vector<int>& positions);

}  // namespace dorirav
