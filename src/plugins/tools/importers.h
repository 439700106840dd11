#pragma once
// The work behind the tools view's pages, without any window: importing
// matrices from one CSV file per object, scalars from one file of
// "name,value" lines, listing the data links as CSV, and reading and writing
// single project settings behind a write lock. Items are found by their IDs
// and names when the work starts, so choices made earlier never point at
// the wrong item; numbers are read with "." whatever the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_proxy.h"

namespace zividirir {

// Log lines, and the messages the view pops up.
struct ImportLog {
    std::vector<std::string> lines;
    std::vector<std::string> messages;
    void Line(const std::string& text) { lines.push_back(text); }
    void Message(const std::string& text) { messages.push_back(text); }
};

std::optional<double> ParseNumber(std::string_view field);
std::vector<std::string> SplitFields(std::string_view line);
// The lines of a text, without line ends and without the empty lines at its end.
std::vector<std::string> TextLines(std::string_view text);
// A whole file, or none when it cannot be read (or is larger than 256 MiB).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Rows of numbers, all of one length; none (with log lines and messages)
// when the text is empty, holds something that is no number or has lines
// of different lengths.
std::optional<std::vector<std::vector<double>>> ReadMatrixText(std::string_view text, const std::string& path,
                                                                ImportLog& log);

// The data template named `name` of a class, or none.
Ref FindTemplate(HostProxy& host, Ref someClass, const std::string& name);

struct MatrixImport {
    std::int32_t classID = -1;
    std::string templateName;
    std::vector<std::int32_t> objectIDs;  // the checked objects
    std::string folder;                   // where "<template><object>.csv" files lie
    bool transpose = false;
};
// Fills the template's value of each object from its file; returns how many
// values were filled.
int ImportMatrices(HostProxy& host, const MatrixImport& choice, ImportLog& log);

struct ScalarImport {
    std::int32_t classID = -1;
    std::string templateName;
    std::vector<std::int32_t> objectIDs;  // the checked objects
};
// Each "name,value" line sets the scalar of the checked object of that exact
// name; returns how many were set.
int ImportScalars(HostProxy& host, const ScalarImport& choice, std::string_view fileText, ImportLog& log);

// "destination object, destination data template, source object, source
// data template", then one line per link of the project.
std::string DataLinksCsv(HostProxy& host);

// Single settings of the project's settings file. Writing is refused while
// the lock is engaged (it is at first).
class SettingsEditor {
public:
    explicit SettingsEditor(HostProxy& host) : host_(host) {}

    std::string Read(const std::string& section, const std::string& key) {
        return host_.ReadSettingString(section, key, "(None)");
    }
    // The message to show, or none.
    std::optional<std::string> Write(const std::string& section, const std::string& key, const std::string& text);
    std::optional<std::string> SetLocked(bool locked);
    bool Locked() const { return locked_; }

private:
    HostProxy& host_;
    bool locked_ = true;
};

}  // namespace zividirir
