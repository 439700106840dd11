/*
 * Turns a run's saved values into per-object groups and into comma-separated files.
 * GroupSavedValues finds the objects the run's results point to, orders them by project index and
 * gathers each object's values of this run, with results that have lost their object in a trailing
 * group. ExportRunValues walks those groups and splits each one by data template in first-met
 * order. It hands each batch to WriteExportFile, which measures the batch once with LayoutOf so
 * that HeaderOf and every LineOf call agree on the leading columns and on the number of value
 * columns. FindRun resolves a run by name or by "#n", and LastSavedValue picks the latest result
 * for one data instance.
 */
#include "project/run_library.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <stdexcept>

#include "model/calendar.h"
#include "model/items.h"
#include "model/project_data.h"
#include "model/temporal.h"
#include "model/value.h"
#include "model/value_format.h"

namespace dorirav {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The columns that lead each line of an export file.
struct ExportLayout {
    bool step = false;  // the file holds several saved values
    bool date = false;  // some value is temporal: one line per time step
    bool row = false;   // some matrix has more than one row
    // Starts at 1 and temporal values never raise it, so a file of only temporal values still gets
    // a single "Value" column.
    int columns = 1;    // value columns
};

// Scans every value once; a temporal value only turns on the Date column and is left out of the
// row and column counts, because each of its time steps becomes a one-element line. Example: a
// 3-wide, 2-high matrix and a 5-wide, 1-high matrix give row true and columns 5.
ExportLayout LayoutOf(const std::vector<TOMEParseRes*>& values) {
    ExportLayout layout;
    layout.step = values.size() > 1;
    for (const TOMEParseRes* saved : values) {
        const TOMEValue& value = *saved->Value;
        // LinesOf uses the same test, so a value flagged temporal but without a definition is laid
        // out and written as a plain matrix.
        if (value.IsTemporal() && value.Temporal() != nullptr) {
            layout.date = true;
            continue;
        }
        layout.row = layout.row || value.Height() > 1;
        layout.columns = std::max(layout.columns, value.Width());
    }
    return layout;
}

// Field names come in the same order that LinesOf's leading lambda emits its fields. Example: with
// step and row on and 3 columns, the header is "Step,Row,1,2,3".
std::string HeaderOf(const ExportLayout& layout) {
    std::string line;
    const auto add = [&line](const std::string& field) { line += (line.empty() ? "" : ",") + field; };
    if (layout.step) add("Step");
    if (layout.date) add("Date");
    if (layout.row) add("Row");
    if (layout.columns == 1) {
        add("Value");
    } else {
        for (int column = 1; column <= layout.columns; ++column) add(std::to_string(column));
    }
    return line + '\n';
}

// Byte and integer precision ask FormatFixed for 0 decimals; every other precision asks for 6.
std::string ElementText(const TOMEValue& value, int x, int y) {
    const bool whole = value.Precision() == VP_BYTE || value.Precision() == VP_INTEGER;
    return FormatFixed(value.GetElement(x, y), whole ? 0 : 6);
}

// One line: the leading fields, then the elements, padded to the layout's
// number of value columns so that every line has as many fields.
std::string LineOf(const ExportLayout& layout, const std::vector<std::string>& leading,
                   const std::vector<std::string>& elements) {
    std::string line;
    bool first = true;
    const auto add = [&](const std::string& field) {
        if (!first) line += ',';
        line += field;
        first = false;
    };
    for (const std::string& field : leading) add(field);
    // Elements past the layout's column count are dropped, and missing ones become empty fields,
    // so a 2-wide matrix in a 4-column file ends each line with two empty fields.
    for (int column = 0; column < layout.columns; ++column)
        add(column < static_cast<int>(elements.size()) ? elements[static_cast<std::size_t>(column)] : std::string());
    return line + '\n';
}

// A temporal value gives one line per time step x: its date in the Date column, row 1, and its
// element in the first value column. Any other value gives one line per row y, with its elements
// across. Indices run from 1.
std::string LinesOf(const ExportLayout& layout, const TOMEParseRes& saved) {
    const TOMEValue& value = *saved.Value;
    std::string text;
    // Emits only the leading fields the layout turned on; a matrix in a file that also holds a
    // temporal value gets an empty Date field.
    const auto leading = [&](const std::string& date, int row) {
        std::vector<std::string> fields;
        if (layout.step) fields.push_back(std::to_string(saved.RunStep));
        if (layout.date) fields.push_back(date);
        if (layout.row) fields.push_back(std::to_string(row));
        return fields;
    };
    if (value.IsTemporal() && value.Temporal() != nullptr) {
        const TOMETemporal& definition = *value.Temporal();
        for (int x = 1; x <= value.Width(); ++x) {
            // The date of step x is derived from the definition's step length and start date;
            // FormatStepDate renders it at the resolution of that step length.
            const double date = StepDate(x, definition.StepLength(), definition.StartDate());
            text += LineOf(layout, leading(FormatStepDate(definition.StepLength(), date), 1),
                           {ElementText(value, x, 1)});
        }
        return text;
    }
    for (int y = 1; y <= value.Height(); ++y) {
        std::vector<std::string> elements;
        for (int x = 1; x <= value.Width(); ++x) elements.push_back(ElementText(value, x, y));
        text += LineOf(layout, leading({}, y), elements);
    }
    return text;
}

// The file is truncated if it exists. Binary mode keeps '\n' as written. The second check after
// close catches buffered writes that fail only when the stream flushes.
void WriteExportFile(const std::filesystem::path& path, const std::vector<TOMEParseRes*>& values) {
    const ExportLayout layout = LayoutOf(values);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot create file " + path.string());
    out << HeaderOf(layout);
    for (const TOMEParseRes* saved : values) out << LinesOf(layout, *saved);
    out.close();
    if (!out) throw std::runtime_error("Error writing file " + path.string());
}

}  // namespace

// Works in two passes. The first finds the distinct objects in result order, using seen because
// one object can own many results, and sets aside results with no ParentData or no Object. The
// second takes each object's values from its own RunValues, keeping only this run's, so within a
// group the order is the object's and not the run's.
std::vector<SavedValueGroup> GroupSavedValues(const TOMEParseLib& run) {
    std::vector<TOMEDObject*> objects;
    std::set<const TOMEDObject*> seen;
    SavedValueGroup deleted;
    for (TOMEParseRes* saved : run.ParseResults) {
        TOMEDObject* object = saved->ParentData != nullptr ? saved->ParentData->Object : nullptr;
        if (object == nullptr)
            deleted.values.push_back(saved);
        else if (seen.insert(object).second)
            objects.push_back(object);
    }
    // IndexOf gives project order, so groups do not depend on the order in which the run saved its
    // values.
    std::sort(objects.begin(), objects.end(),
              [](const TOMEDObject* a, const TOMEDObject* b) { return a->IndexOf() < b->IndexOf(); });

    std::vector<SavedValueGroup> groups;
    // The extra slot is for the trailing deleted-data group.
    groups.reserve(objects.size() + 1);
    for (TOMEDObject* object : objects) {
        SavedValueGroup& group = groups.emplace_back();
        group.object = object;
        for (TOMEParseRes* saved : object->RunValues)
            if (saved->Run == &run) group.values.push_back(saved);
    }
    // That group has no object, comes last, and is added only when it holds something.
    if (!deleted.values.empty()) groups.push_back(std::move(deleted));
    return groups;
}

// "#n" needs at least one character after '#', all digits consumed, and n within 1..count.
// Anything else that starts with "#" and has more characters throws rather than falling back to a
// name lookup. A bare "#" is looked up as a name.
TOMEParseLib& FindRun(const TOMEProjectData& project, const std::string& name) {
    const int count = project.ParseLibs.Count();
    if (name.size() > 1 && name[0] == '#') {
        int number = 0;
        const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
        if (error == std::errc() && end == name.data() + name.size() && number >= 1 && number <= count)
            return *project.ParseLibs.ItemAt(number - 1);
        throw std::runtime_error("no run " + name + " (the library holds " + std::to_string(count) + " runs)");
    }
    // Collects the 1-based numbers of all runs with the name, so that a duplicate error can list
    // them, for example "#2, #5".
    std::vector<int> numbers;
    for (int index = 0; index < count; ++index)
        if (project.ParseLibs.ItemAt(index)->Name == name) numbers.push_back(index + 1);
    if (numbers.empty()) throw std::runtime_error("no run is named " + Quoted(name));
    if (numbers.size() > 1) {
        std::string choices;
        for (int number : numbers) choices += (choices.empty() ? "#" : ", #") + std::to_string(number);
        throw std::runtime_error(std::to_string(numbers.size()) + " runs are named " + Quoted(name) +
                                 "; name one by its number: " + choices);
    }
    return *project.ParseLibs.ItemAt(numbers.front() - 1);
}

// Scans every result and keeps overwriting, so the match latest in ParseResults wins; results with
// a null Value are skipped, and nullptr comes back when nothing matches.
TOMEValue* LastSavedValue(const TOMEParseLib& run, const TOMEDataInst& instance) {
    TOMEValue* saved = nullptr;
    for (const TOMEParseRes* result : run.ParseResults)
        if (result->ParentData == &instance && result->Value != nullptr) saved = result->Value;
    return saved;
}

// Example: object "Pump/A" with template "Flow:1" gives "Pump_A-Flow_1.csv".
std::string ExportFileName(const std::string& objectName, const std::string& templateName) {
    std::string name = objectName + "-" + templateName;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == ':') c = '_';
    // A leading dot would hide the file or, as "..", name another folder.
    if (!name.empty() && name.front() == '.') name.front() = '_';
    return name + ".csv";
}

// taken spans all groups of the run, so a name collision is seen across objects. Example: a second
// object "Tank" with template "Level" and ObjectID 12 is written as "Tank #12-Level.csv".
std::vector<std::string> ExportRunValues(const TOMEParseLib& run, const std::filesystem::path& folder) {
    std::vector<std::string> written;
    std::set<std::string> taken;
    for (const SavedValueGroup& group : GroupSavedValues(run)) {
        // Values of one template together, templates in the order first met.
        std::vector<std::pair<const TOMEDataTemp*, std::vector<TOMEParseRes*>>> byTemplate;
        for (TOMEParseRes* saved : group.values) {
            // Results without a value are skipped before a template entry is made, so a template
            // whose values are all empty gets no file.
            if (saved->Value == nullptr) continue;
            // Values with no data template share one entry, and their file name has an empty
            // template part, as in "Tank-.csv".
            const TOMEDataTemp* dataTemplate = saved->ParentData != nullptr ? saved->ParentData->DataTemplate : nullptr;
            auto found = std::find_if(byTemplate.begin(), byTemplate.end(),
                                      [dataTemplate](const auto& entry) { return entry.first == dataTemplate; });
            if (found == byTemplate.end()) found = byTemplate.insert(byTemplate.end(), {dataTemplate, {}});
            found->second.push_back(saved);
        }
        for (const auto& [dataTemplate, values] : byTemplate) {
            std::string name;
            if (group.object == nullptr) {
                name = std::string(kDeletedDataCaption) + ".csv";
            } else {
                const std::string templateName = dataTemplate != nullptr ? dataTemplate->Name : std::string();
                name = ExportFileName(group.object->Name, templateName);
                // Objects of one name under different parents stay apart.
                if (taken.contains(name))
                    name = ExportFileName(group.object->Name + " #" + std::to_string(group.object->ObjectID),
                                          templateName);
            }
            // Every name is recorded, including suffixed ones, so later groups compare against all
            // earlier files.
            taken.insert(name);
            WriteExportFile(folder / name, values);
            written.push_back(name);
        }
    }
    return written;
}

}  // namespace dorirav
