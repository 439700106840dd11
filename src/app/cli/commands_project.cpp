// Project commands: create, list, save under a new name, show and set data.
#include <cstdlib>
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "model/value.h"
#include "project/value_text.h"

namespace dorirav::cli {
namespace {

// The name is wrapped in double quotes so that names with spaces read as one item in the listing.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Each class line is followed by its templates (name, display name, type, precision, default size
// as WIDTHxHEIGHT, default value kind) and then its models with their compile state.
void PrintClasses(const TOMEProjectData& data) {
    for (const TOMEClass* item : data.Classes) {
        std::cout << "class " << item->ClassID << ' ' << Quoted(item->Name) << '\n';
        for (const TOMEDataTemp* dataTemp : item->DataTemplates) {
            std::cout << "  template " << dataTemp->Name << ' ' << Quoted(dataTemp->DisplayName) << ' '
                      << DataTypeName(dataTemp->DataType) << ' '
                      << PrecisionName(static_cast<ValuePrecType>(dataTemp->Precision)) << ' '
                      << dataTemp->DefaultWidth << 'x' << dataTemp->DefaultHeight << " kind "
                      << dataTemp->DefaultValueType << '\n';
        }
        for (const TOMEModel* model : item->Models)
            std::cout << "  model " << Quoted(model->Name) << (model->IsCompiled() ? " compiled" : " not compiled")
                      << '\n';
    }
}

void PrintObject(const TOMEDObject& object, int depth) {
    // Indentation is two spaces per depth, so an object at depth 2 gets four spaces. A missing
    // class prints as empty quotes, and a missing model prints as "none" without quotes.
    std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "object #" << object.ObjectID << ' '
              << Quoted(object.Name) << " class " << Quoted(object.Class != nullptr ? object.Class->Name : "")
              << " model " << (object.Model != nullptr ? Quoted(object.Model->Name) : "none") << '\n';
    // The recursion prints the children one level deeper, which makes the output a tree.
    for (const TOMEDObject* child : object.Children) PrintObject(*child, depth + 1);
}

void PrintObjects(const TOMEProjectData& data) {
    // Only objects without a parent start a tree here; objects with a parent are reached through
    // PrintObject's recursion instead.
    for (const TOMEDObject* object : data.DObjects)
        if (object->Parent == nullptr) PrintObject(*object, 0);
}

}  // namespace

int CommandNew(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"});
    const std::string& path = arguments.At(0, "PROJECT.zud");
    Session session(arguments.Flag("--yes"));
    // A non-zero result from NewProject means failure. The new project is saved at once, so the
    // file exists when the command ends.
    if (session.Manager().NewProject(path) != 0) throw CommandError("cannot create " + path);
    session.Save();
    return kSuccess;
}

// Lists classes, object trees, data links, data-to-save entries and saved runs (with each run's
// value count), and never saves the project.
int CommandInfo(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"});
    Session session(arguments.Flag("--yes"));
    session.Open(arguments.At(0, "PROJECT.zud"));
    const TOMEProjectData& data = session.Manager().GetFileAccess();
    PrintClasses(data);
    PrintObjects(data);
    for (const TOMEDataLink* link : data.DataLinks)
        std::cout << "link " << link->LinkText() << ' ' << link->Percentage << "%\n";
    for (const TOMESaveValue* entry : data.SaveValues) std::cout << "save " << entry->MakeSaveValueName() << '\n';
    for (const TOMEParseLib* run : data.ParseLibs)
        std::cout << "run " << run->RunCode << ' ' << run->MakeParseLibName() << ' ' << run->ParseResults.Count()
                  << " values\n";
    return kSuccess;
}

int CommandSaveAs(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes", "--encrypt"});
    const std::string& source = arguments.At(0, "PROJECT.zud");
    const std::string& target = arguments.At(1, "NEW.zud");
    Session session(arguments.Flag("--yes"));
    session.Open(source);
    if (arguments.Flag("--encrypt")) {
        std::string password;
        // A password in DORIRAV_NEW_PASSWORD takes precedence, so no question is asked; otherwise
        // the password is asked twice and both answers must match.
        if (const char* fromEnvironment = std::getenv("DORIRAV_NEW_PASSWORD")) {
            password = fromEnvironment;
        } else {
            auto first = session.Host().AskText("ZUD Password", "New password (up to 10 characters)", {}, true);
            auto second = session.Host().AskText("ZUD Password", "Reenter Password", {}, true);
            // Questions are checked after both asks and before either answer is looked at.
            session.CheckQuestions();
            if (!first || !second) throw CommandError("no password given");
            if (*first != *second) throw CommandError("The passwords do not match, please reenter");
            password = *first;
        }
        // An empty password is refused on both paths, including DORIRAV_NEW_PASSWORD set to an
        // empty string.
        if (password.empty()) throw CommandError("the new password is empty");
        session.Manager().SetProjectPassword(password);
    }
    // Only the target is written; this command does not save the source file.
    if (session.Manager().SaveProjectAs(target) != 0) throw CommandError("could not save " + target);
    return kSuccess;
}

int CommandShow(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"});
    Session session(arguments.Flag("--yes"));
    session.Open(arguments.At(0, "PROJECT.zud"));
    TOMEDataInst& data =
        session.Data(session.Object(arguments.At(1, "OBJECT")), arguments.At(2, "TEMPLATE"));
    // Prints the data's current value as text and does not save.
    std::cout << ValueToText(data.Value) << '\n';
    return kSuccess;
}

int CommandSet(const Words& words) {
    const Arguments arguments = ParseArguments(words, {}, {"--yes"});
    Session session(arguments.Flag("--yes"));
    session.Open(arguments.At(0, "PROJECT.zud"));
    TOMEDataInst& data =
        session.Data(session.Object(arguments.At(1, "OBJECT")), arguments.At(2, "TEMPLATE"));
    const std::string& text = arguments.At(3, "VALUE TEXT");
    std::unique_ptr<TOMEValue> value = TextToValue(text);
    // Text that does not parse is reported before the data is checked for a value.
    if (!value) throw CommandError("not a value: " + text);
    if (data.Value == nullptr) throw CommandError("the data has no value");
    // The value id is kept across Assign and restored afterwards, so the data keeps its id while
    // its contents are replaced by the parsed value.
    const std::int32_t id = data.Value->ValueId();
    if (!data.Value->Assign(*value)) throw CommandError("the value is too large");
    data.Value->SetValueId(id);
    session.Save();
    return kSuccess;
}

}  // namespace dorirav::cli
