/*
 * Implements the command-line tool's argument parsing, a self-removing temporary folder and a
 * session that wraps a project manager. ParseArguments sorts words into positionals, single-value
 * options, flags and multi-word lists, using the option sets the caller passes, and Arguments then
 * answers look-ups. Session owns a TerminalHost and a TOMEManager built on it. Object resolves
 * either "#ID" or a slash-separated path of names walked down from the global object, and Data
 * picks an object's instance by template name.
 */
#include "app/cli/cli.h"

#include <stdlib.h>

#include <cstdlib>

namespace dorirav::cli {

const std::string* Arguments::Option(const std::string& name) const {
    const auto found = options.find(name);
    // The pointer points into the map, so it stays usable while this Arguments lives; nullptr
    // tells an absent option apart from one given an empty word.
    return found == options.end() ? nullptr : &found->second;
}

const std::vector<std::string>& Arguments::List(const std::string& name) const {
    // A function-local static gives absent lists something to return by reference without
    // allocating on each call.
    static const std::vector<std::string> none;
    const auto found = lists.find(name);
    return found == lists.end() ? none : found->second;
}

const std::string& Arguments::At(std::size_t index, const char* what) const {
    // The index counts from 0, so At(1, "FILE") with only one positional throws "missing FILE".
    if (index >= positional.size()) throw UsageError(std::string("missing ") + what);
    return positional[index];
}

Arguments ParseArguments(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions, const std::set<std::string>& listOptions) {
    // Only words longer than two characters that start with "--" count as options, so a bare "--"
    // or a negative number such as "-5" is taken as a positional word.
    const auto isOption = [](const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; };
    Arguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (isOption(word)) {
            // List options are checked first, so a name placed in both listOptions and
            // valueOptions behaves as a list.
            if (listOptions.count(word) != 0) {
                std::vector<std::string>& list = arguments.lists[word];
                const std::size_t before = list.size();
                while (i + 1 < words.size() && !isOption(words[i + 1])) list.push_back(words[++i]);
                // The count is compared with the size before this occurrence, so "--set a=1 --set"
                // still fails even though the list already holds a value.
                if (list.size() == before) throw UsageError(word + " needs at least one value");
            } else if (valueOptions.count(word) != 0) {
                // The next word is taken without an option check, so "--out --gather" gives --out
                // the value "--gather"; if an option is repeated, the last value wins.
                if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
                arguments.options[word] = words[++i];
            } else if (flagOptions.count(word) != 0) {
                arguments.flags.insert(word);
            } else {
                throw UsageError("unknown option " + word);
            }
        } else {
            arguments.positional.push_back(word);
        }
    }
    return arguments;
}

ScratchFolder::ScratchFolder(const std::string& stem) {
    // mkdtemp rewrites the six X's in place, which needs the writable buffer that
    // std::string::data() gives since C++17.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw CommandError("cannot create a temporary folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// host_ is declared before manager_, so the host is fully constructed when the manager receives
// it.
Session::Session(bool assumeYes) : host_(assumeYes), manager_(host_) {}

void Session::Open(const std::string& path) {
    // When the variable is unset, Password keeps whatever value it had, and the terminal is asked
    // instead.
    if (const char* password = std::getenv("DORIRAV_PASSWORD")) manager_.Password = password;
    if (manager_.OpenProject(path) != 0) {
        // The refused-question check runs first, so a question that could not be answered is
        // reported as that rather than as a failed open.
        CheckQuestions();
        const std::string reason = manager_.GetLastErrorText();
        throw CommandError("cannot open " + path + (reason.empty() ? "" : ": " + reason));
    }
}

void Session::Save() {
    if (manager_.SaveProject() != 0) throw CommandError("could not save " + manager_.ProjectFilePath);
}

TOMEDObject& Session::Object(const std::string& path) {
    TOMEProjectData& data = manager_.GetFileAccess();
    if (!path.empty() && path[0] == '#') {
        char* end = nullptr;
        const long id = std::strtol(path.c_str() + 1, &end, 10);
        // The whole text after '#' must be digits, so "#", "#12x" and "#-" all fall through to "no
        // object".
        if (end != path.c_str() + 1 && *end == '\0')
            if (TOMEDObject* object = manager_.GetDObjectByID(static_cast<std::int32_t>(id))) return *object;
        throw CommandError("no object " + path);
    }
    // The walk starts at the global object. For example, "Reach/Gauge" first finds the global
    // object's child named "Reach", then Reach's child named "Gauge". An empty segment, as in
    // "Reach//Gauge", looks for a child with an empty name.
    TOMEDObject* parent = manager_.GetGlobalObject();
    TOMEDObject* found = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        // Every object is scanned for each segment, and the first match wins when a parent has two
        // children of the same name.
        for (TOMEDObject* object : data.DObjects)
            if (object->Parent == parent && object->Name == name) {
                found = object;
                break;
            }
        if (found == nullptr) throw CommandError("no object " + path);
        parent = found;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return *found;
}

TOMEDataInst& Session::Data(TOMEDObject& object, const std::string& name) {
    for (TOMEDataInst* instance : object.DataInstances)
        if (instance->DataTemplate != nullptr && instance->DataTemplate->Name == name) return *instance;
    throw CommandError("object " + object.Name + " has no data " + name);
}

void Session::CheckQuestions() const {
    if (host_.QuestionRefused()) throw CommandError("a question needed an answer");
}

}  // namespace dorirav::cli
