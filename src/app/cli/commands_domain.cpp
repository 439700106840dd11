// Exchange commands: domain, class and model library files, and value files.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "model/value.h"
#include "project/domain_file.h"
#include "project/model_library.h"
#include "project/value_export.h"

namespace dorirav::cli {
namespace {

// Lowercasing lets "FILE.DOM" count as ".dom"; the result keeps its dot and is empty when the name
// has no extension.
std::string LowerExtension(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Replaces the project file (asking first when there is one) by a project
// made from the domain file.
void ImportProject(Session& session, const std::string& project, const std::string& file) {
    // The confirmation is asked only when the project file already exists; a new path is created
    // without a question.
    if (std::filesystem::exists(project)) {
        const MessageAnswer answer = session.Host().ShowMessage(
            MessageKind::Confirmation, "This will overwrite all exising data.  Are you sure you want to continue?",
            MessageButtons::YesNo, {});
        // Checking questions before looking at the answer makes an unanswerable question fail with
        // its own message rather than with "was left as it is".
        session.CheckQuestions();
        if (answer != MessageAnswer::Yes) throw CommandError(project + " was left as it is");
    }
    if (session.Manager().NewProject(project) != 0) throw CommandError("cannot create " + project);
    // confirm is false because the overwrite was already confirmed above.
    if (!ImportDomain(session.Manager(), domainmode::Domain, file, /*confirm=*/false))
        throw CommandError("the import of " + file + " did not complete; " + project + " was not written");
}

void ImportClasses(Session& session, const std::string& file) {
    if (!ImportDomain(session.Manager(), domainmode::Classes, file))
        throw CommandError("the import of " + file + " did not complete; the project was not saved");
}

void ImportLibrary(Session& session, const std::string& file) {
    const std::unique_ptr<ModelLibrary> library = LoadModelLibrary(session.Host(), file);
    if (!library) throw CommandError("cannot read " + file);
    // The count added may be lower than the number of classes in the library, and both numbers are
    // printed.
    const int added = ImportModelLibrary(session.Manager(), *library);
    std::cout << added << " of " << library->Classes.size() << " classes added\n";
}

TOMEClass& LibraryClass(const TOMEManager& manager, const std::string& name) {
    // Only classes offered by LibraryClassChoices can be named; any other class, even one that
    // exists, is rejected.
    for (TOMEClass* someClass : LibraryClassChoices(manager))
        if (someClass->Name == name) return *someClass;
    throw CommandError("no class " + name + " that a model library can take");
}

}  // namespace

int CommandImport(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"});
    const std::string& project = arguments.At(0, "PROJECT.zud");
    const std::string& file = arguments.At(1, "FILE.dom|FILE.cls|FILE.mdl");
    const std::string extension = LowerExtension(file);
    // The extension is checked before any session is made, so a wrong file type exits with a usage
    // error without touching the project.
    if (extension != ".dom" && extension != ".cls" && extension != ".mdl")
        throw UsageError("the file to import must end in .dom, .cls or .mdl");
    Session session(arguments.Flag("--yes"));
    if (extension == ".dom") {
        // A domain import does not open the existing project; ImportProject creates a new one at
        // the same path.
        ImportProject(session, project, file);
    } else {
        session.Open(project);
        if (extension == ".cls")
            ImportClasses(session, file);
        else
            ImportLibrary(session, file);
    }
    // All three import kinds end here, so the new or changed project is written only when the
    // import did not throw.
    session.Save();
    return kSuccess;
}

int CommandExport(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"});
    const std::string& project = arguments.At(0, "PROJECT.zud");
    const std::string& file = arguments.At(1, "FILE.dom|FILE.cls");
    const std::string extension = LowerExtension(file);
    if (extension != ".dom" && extension != ".cls") throw UsageError("the file to export must end in .dom or .cls");
    Session session(arguments.Flag("--yes"));
    session.Open(project);
    const int mode = extension == ".dom" ? domainmode::Domain : domainmode::Classes;
    if (!ExportDomain(session.Manager(), mode, nullptr, file)) throw CommandError("cannot export " + file);
    return kSuccess;
}

int CommandExportLibrary(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--name", "--author", "--description"}, {"--yes"});
    const std::string& project = arguments.At(0, "PROJECT.zud");
    const std::string& file = arguments.At(1, "FILE.mdl");
    // The result is discarded; the call only requires that at least one CLASS is given.
    arguments.At(2, "CLASS");
    Session session(arguments.Flag("--yes"));
    session.Open(project);
    std::vector<TOMEClass*> classes;
    for (std::size_t i = 2; i < arguments.positional.size(); ++i) {
        TOMEClass& someClass = LibraryClass(session.Manager(), arguments.positional[i]);
        // A class named twice is kept once.
        if (std::find(classes.begin(), classes.end(), &someClass) == classes.end()) classes.push_back(&someClass);
    }
    // The library lists its classes in project order, whatever the order asked.
    std::vector<TOMEClass*> ordered;
    for (TOMEClass* someClass : LibraryClassChoices(session.Manager()))
        if (std::find(classes.begin(), classes.end(), someClass) != classes.end()) ordered.push_back(someClass);
    const std::string* name = arguments.Option("--name");
    const std::string* author = arguments.Option("--author");
    const std::string* description = arguments.Option("--description");
    // Without --name, the library is named from the output file's base name.
    WriteModelLibrary(file, ordered, name ? *name : TOMEManager::GetBaseName(file), author ? *author : "",
                      description ? *description : "");
    return kSuccess;
}

int CommandExportValue(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"});
    Session session(arguments.Flag("--yes"));
    session.Open(arguments.At(0, "PROJECT.zud"));
    // Object and template names are checked only after the project opens, and FILE only after
    // them, so a missing FILE is reported after the project has been read.
    TOMEDataInst& data = session.Data(session.Object(arguments.At(1, "OBJECT")), arguments.At(2, "TEMPLATE"));
    const std::string& file = arguments.At(3, "FILE.csv|FILE.prn|FILE.txt|FILE.val");
    if (data.Value == nullptr) throw CommandError("the data has no value");
    // A false result is reported as an unsupported extension, exit code 2.
    if (!ExportValueToFile(*data.Value, file))
        throw UsageError("the value file must end in .csv, .prn, .txt or .val");
    return kSuccess;
}

}  // namespace dorirav::cli
