#pragma once
// Domain files (".dom", the whole project) and class files (".cls", class
// definitions only): INI text files with one record per item.
//
// A domain file exported and imported again gives back the same project:
// the file's object 0 is the global object, and the predefined classes,
// whose items every project has already, are merged into the project's own
// (their extra templates, the global object's data, the delay objects with
// their data and links) instead of being created twice.

#include <string>
#include <string_view>
#include <vector>

namespace dorirav {

class TOMEClass;
class TOMEManager;

namespace domainmode {
inline constexpr int Domain = 0;   // the whole project
inline constexpr int Classes = 1;  // the class definitions only
}  // namespace domainmode

// Writes the project (or only the classes in `classes`, when given) to
// `fileName`, replacing an existing file. Shows the progress and "Done.";
// a failure shows an error and returns false.
bool ExportDomain(TOMEManager& manager, int mode, const std::vector<TOMEClass*>* classes,
                  const std::string& fileName);

// Asks whether the open project may be replaced by a domain file's.
bool ConfirmDomainImport(TOMEManager& manager);

// Domain mode replaces the open project by the file's, after asking when
// `confirm` is set; class mode adds the file's classes to the open project.
// A malformed record stops the import with a message that names its section
// and line, leaving what was imported so far. True when the whole file was
// imported.
bool ImportDomain(TOMEManager& manager, int mode, const std::string& fileName, bool confirm = true);

// The same on text in memory, without the question and the file: the
// file's text as ExportDomainText makes it, and the project from the text
// (decoded as a file is).
std::string ExportDomainText(TOMEManager& manager, int mode, const std::vector<TOMEClass*>* classes);
bool ImportDomainText(TOMEManager& manager, int mode, std::string_view text);

}  // namespace dorirav
