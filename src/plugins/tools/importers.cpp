/*
 * Does the tools view's imports and exports through HostProxy, without any window. A matrix import
 * builds one path per chosen object, reads the file with ReadWholeFile and parses it with
 * ReadMatrixText (TextLines, SplitFields, ParseNumber). It then looks up the target value again by
 * ID and template name through FindTarget and FindTemplate, reshapes the value to a double matrix
 * and writes every element. A scalar import matches each "name,value" line to the chosen objects
 * by name and sets the value from a text. Problems go to ImportLog as log lines, or as messages
 * for the view; each import returns how many values it filled. SettingsEditor passes writes to the
 * host only while its lock, engaged at first, is off.
 */
#include "importers.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace zividirir {

namespace {

// 256 << 20 is 268435456 bytes, the 256 MiB limit.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{256} << 20;
// Element writes logged one by one; the rest are counted.
constexpr int kLoggedWrites = 200;
const std::string kStars(43, '*');

// Removes spaces, tabs and carriage returns from both ends; a field made only of these becomes
// empty.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// std::to_chars writes the shortest text that reads back to the same double, always with '.', and
// fits in 32 bytes.
std::string Number(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Rows of 3, 3 and 2 numbers give "3,3,2", the log line that shows which rows differ.
std::string JoinCounts(const std::vector<std::vector<double>>& rows) {
    std::string text;
    for (const auto& row : rows) text += (text.empty() ? "" : ",") + std::to_string(row.size());
    return text;
}

struct Target {
    Ref value = nullptr;
    std::string objectName;
};

// The value of the object's data of the chosen template, found now; none,
// logged, when the object, its class, template or data is gone.
std::optional<Target> FindTarget(HostProxy& host, std::int32_t objectID, std::int32_t classID,
                                 const std::string& templateName, ImportLog& log) {
    // Both are looked up by ID at import time, so a deleted item is skipped rather than replaced
    // by whatever now sits at an old index.
    Ref object = host.ObjectByID(objectID);
    Ref someClass = host.ClassByID(classID);
    if (object == nullptr || someClass == nullptr) {
        log.Line("object #" + std::to_string(objectID) + " or its class is gone - skipped");
        return std::nullopt;
    }
    // The name is fetched before the template check so later skip lines can name the object.
    Target target{nullptr, host.Name(object)};
    Ref dataTemplate = FindTemplate(host, someClass, templateName);
    if (dataTemplate == nullptr) {
        log.Line("data template " + templateName + " is gone - skipped " + target.objectName);
        return std::nullopt;
    }
    Ref instance = host.FindDataInst(object, dataTemplate);
    // ValueOf is asked only when an instance exists; either miss ends in the same skip.
    target.value = instance == nullptr ? nullptr : host.ValueOf(instance);
    if (target.value == nullptr) {
        log.Line("no instance of " + templateName + " in " + target.objectName + " - skipped");
        return std::nullopt;
    }
    return target;
}

const char* PrecisionName(int precision) {
    static const char* const names[] = {"Byte", "Integer", "Single", "Double"};
    // Precisions 0 to 3 have names; anything else logs as "unknown".
    return precision >= 0 && precision <= 3 ? names[precision] : "unknown";
}

}  // namespace

// std::from_chars does not accept a leading '+', so it is stepped over. The whole trimmed field
// must be consumed: " 2.5 " gives 2.5, while "2,5" and "2.5x" give none.
std::optional<double> ParseNumber(std::string_view field) {
    const std::string text = Trimmed(field);
    if (text.empty()) return std::nullopt;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at every comma, so "1, 2," gives "1", "2" and an empty third field. Quotes are removed
// only when they wrap the whole trimmed field; an empty line gives one empty field.
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        std::string field = Trimmed(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
        fields.push_back(field);
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// Dropping the '\r' lets CRLF files parse. Only blank lines at the end are dropped; a blank line
// in the middle stays and later fails as a non-numeric field.
std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && Trimmed(lines.back()).empty()) lines.pop_back();
    return lines;
}

// The size is found by seeking to the end, so a file over the limit, or one whose size cannot be
// told (tellg gives -1), is refused before any buffer is allocated.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxFileBytes) return std::nullopt;
    file.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!file.read(text.data(), size)) return std::nullopt;
    return text;
}

// A bad field still adds a 0 to its row so the scan goes on and every bad cell is logged, with
// 0-based row and column. The popup message is sent only once. Widths are then compared with the
// first row: "1,2" and "3" give the rejection with counts "2,1".
std::optional<std::vector<std::vector<double>>> ReadMatrixText(std::string_view text, const std::string& path,
                                                                ImportLog& log) {
    const std::vector<std::string> lines = TextLines(text);
    log.Line("rows: " + std::to_string(lines.size()));
    if (lines.empty()) {
        log.Message("The file holds no numbers: " + path);
        log.Line("empty file - rejected");
        return std::nullopt;
    }
    std::vector<std::vector<double>> rows;
    bool rejected = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<double>& row = rows.emplace_back();
        const std::vector<std::string> fields = SplitFields(lines[i]);
        for (std::size_t column = 0; column < fields.size(); ++column) {
            if (const std::optional<double> number = ParseNumber(fields[column])) {
                row.push_back(*number);
                continue;
            }
            if (!rejected) log.Message("Non-numeric Data in input file...  rejecting");
            log.Line("non-numeric data in file: " + path + " . row: " + std::to_string(i) +
                     " . column: " + std::to_string(column));
            rejected = true;
            row.push_back(0);
        }
    }
    if (rejected) return std::nullopt;
    bool consistent = true;
    for (const auto& row : rows) {
        if (row.size() == rows.front().size()) continue;
        if (consistent) {
            log.Message("columns per row inconsistency detected");
            log.Line("columns per row inconsistency detected");
            log.Line(JoinCounts(rows));
        }
        consistent = false;
    }
    if (!consistent) {
        log.Line("inconsitency in matrix dimension");
        return std::nullopt;
    }
    return rows;
}

Ref FindTemplate(HostProxy& host, Ref someClass, const std::string& name) {
    for (Ref dataTemplate : host.DataTemplatesOf(someClass))
        if (host.Name(dataTemplate) == name) return dataTemplate;
    return nullptr;
}

// Either empty choice ends the import before any host request.
int ImportMatrices(HostProxy& host, const MatrixImport& choice, ImportLog& log) {
    if (choice.objectIDs.empty()) {
        log.Message("No objects have been selected to import data to.");
        return 0;
    }
    if (choice.templateName.empty()) {
        log.Message("No data template has been selected to import data to.");
        return 0;
    }
    int imported = 0;
    for (const std::int32_t objectID : choice.objectIDs) {
        Ref object = host.ObjectByID(objectID);
        // An object that is gone gets an empty name, so the path becomes folder/template.csv;
        // FindTarget then logs the object as gone and skips it.
        const std::string objectName = object == nullptr ? std::string() : host.Name(object);
        const std::string path = choice.folder + "/" + choice.templateName + objectName + ".csv";
        log.Line("attempting to open file: " + path);
        const std::optional<std::string> text = ReadWholeFile(path);
        if (!text) {
            log.Message("Problem loading alleged text file at: " + path);
            log.Line("Problem loading alleged text file");
            continue;
        }
        log.Line("loaded file");
        const auto rows = ReadMatrixText(*text, path, log);
        if (!rows) continue;
        const std::optional<Target> target = FindTarget(host, objectID, choice.classID, choice.templateName, log);
        if (!target) continue;
        const std::optional<HostProxy::ValueForm> form = host.FormOf(target->value);
        if (!form) continue;
        log.Line("Instance of Object " + target->objectName + " , DT " + choice.templateName + " ...");
        log.Line(form->kind == 0 ? "is Scalar - this could be a problem" : "is Matrix");
        log.Line(std::string("Precision: ") + PrecisionName(form->precision) + " - should be Double probably");
        log.Line(form->precision == DORIRAV_PRECISION_DOUBLE ? "Precision Double" : "precision not double");

        // ReadMatrixText guarantees at least one row and equal row lengths, so the first row's
        // length is the width of every row.
        const auto width = static_cast<std::int32_t>(rows->front().size());
        const auto height = static_cast<std::int32_t>(rows->size());
        const bool transpose = choice.transpose;
        // Transposing swaps the shape: 3 lines of 2 numbers make a value 3 wide and 2 high,
        // instead of 2 wide and 3 high.
        if (!host.Reshape(target->value, transpose ? height : width, transpose ? width : height,
                          DORIRAV_PRECISION_DOUBLE)) {
            log.Message("The value of " + target->objectName + " cannot take " + std::to_string(width) + " x " +
                        std::to_string(height) + " numbers: " + host.LastFailure());
            continue;
        }
        log.Line("reset precision to DOUBLE");
        int writes = 0;
        // Element coordinates start at 1: x is the file column and y the file line, each one above
        // the vector index.
        for (std::int32_t y = 1; y <= height; ++y) {
            for (std::int32_t x = 1; x <= width; ++x) {
                const double number = (*rows)[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
                // Only the first 200 writes get their own line; the rest are totalled after the
                // loop.
                if (++writes <= kLoggedWrites)
                    log.Line("writing: x= " + std::to_string(x) + "  y= " + std::to_string(y) + "  value= " +
                             Number(number));
                // The result of each element write is not checked, so the object counts as
                // imported once the reshape succeeded.
                if (transpose) host.SetElement(target->value, y, x, number);
                else host.SetElement(target->value, x, y, number);
            }
        }
        if (writes > kLoggedWrites) log.Line("... " + std::to_string(writes - kLoggedWrites) + " more values written");
        if (transpose) log.Line("transpose .. " + std::to_string(height) + ", " + std::to_string(width));
        ++imported;
    }
    return imported;
}

int ImportScalars(HostProxy& host, const ScalarImport& choice, std::string_view fileText, ImportLog& log) {
    std::vector<std::pair<std::int32_t, std::string>> objects;
    // IDs whose objects are gone are dropped here, and names are read once for matching every
    // line.
    for (const std::int32_t id : choice.objectIDs)
        if (Ref object = host.ObjectByID(id)) objects.emplace_back(id, host.Name(object));
    int imported = 0;
    const std::vector<std::string> lines = TextLines(fileText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitFields(lines[i]);
        // Lines need exactly two fields: "a" or "a,1,2" are rejected, and the line number is
        // logged 1-based.
        if (fields.size() != 2) {
            log.Line("Problem making sense of line " + std::to_string(i + 1) + " of import file.");
            continue;
        }
        // Every checked object whose name equals the first field is set, so two objects with the
        // same name are both counted.
        for (const auto& [id, name] : objects) {
            if (name != fields[0]) continue;
            log.Line("attempting " + name);
            const std::optional<double> number = ParseNumber(fields[1]);
            log.Line(number ? "numeric nice" : "non-numeric data detected");
            const std::optional<Target> target = FindTarget(host, id, choice.classID, choice.templateName, log);
            if (!target) continue;
            const std::optional<HostProxy::ValueForm> form = host.FormOf(target->value);
            const bool scalar = form && form->kind == 0;
            log.Line(scalar ? "scalar nice" : "data instance is NOT SCALAR!");
            // FindTarget and FormOf run even for a non-numeric field so the log reports both
            // checks before the skip.
            if (!number || !scalar) continue;
            // The scalar takes double precision and the number.
            const std::string text = "DOUBLE SCALAR 0 1 1 " + Number(*number);
            const char* textPointer = text.c_str();
            Ref value = target->value;
            if (!host.SetValueFromText(value, textPointer)) {
                log.Line("the value refused the number: " + host.LastFailure());
                continue;
            }
            log.Line("Precision set to scalar.");
            log.Line("imported " + Number(*number) + " data for object " + name);
            ++imported;
        }
    }
    return imported;
}

std::string DataLinksCsv(HostProxy& host) {
    // A header line, then one line per link with names written as they are.
    std::string text = "destination object, destination data template, source object, source data template\n";
    const std::int32_t count = host.DataLinkCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // LinkEnds answers source first, then destination.
        const auto [source, destination] = host.LinkEnds(host.DataLink(i));
        const auto [destinationObject, destinationTemplate] = host.InstanceParts(destination);
        const auto [sourceObject, sourceTemplate] = host.InstanceParts(source);
        text += host.Name(destinationObject) + "," + host.Name(destinationTemplate) + "," + host.Name(sourceObject) +
                "," + host.Name(sourceTemplate) + "\n";
    }
    return text;
}

std::optional<std::string> SettingsEditor::Write(const std::string& section, const std::string& key,
                                                 const std::string& text) {
    // While locked, the request never reaches the host.
    if (locked_) return "Writing is disabled by default because it is DANGEROUS!";
    if (!host_.WriteSettingString(section, key, text)) return "The setting was not written: " + host_.LastFailure();
    return std::nullopt;
}

// Unlocking answers a warning to show; locking answers nothing.
std::optional<std::string> SettingsEditor::SetLocked(bool locked) {
    locked_ = locked;
    if (locked) return std::nullopt;
    return "PLEASE be careful when writing strings to the project file.";
}

}  // namespace zividirir
