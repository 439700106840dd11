#pragma once
// Reading an ensemble's results file and the values an ordinary saved run
// left in a project, in one form, so that a member and a sequential run can
// be compared element by element.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fake_host.h"
#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav::testing {

// "object|template|step|row|column" -> value.
using Elements = std::map<std::string, double>;

inline std::string ElementKey(const std::string& object, const std::string& dataTemplate, const std::string& step,
                              const std::string& row, const std::string& column) {
    return object + "|" + dataTemplate + "|" + step + "|" + row + "|" + column;
}

struct EnsembleMember {
    std::vector<std::string> parameters;
    Elements elements;
};

struct EnsembleResults {
    std::vector<std::string> names;
    std::map<int, EnsembleMember> members;
};

// Reads a results file whose names hold no commas or quotes.
inline EnsembleResults ReadEnsembleResults(const std::string& path) {
    EnsembleResults results;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) {
        ADD_FAILURE() << "no results in " << path;
        return results;
    }
    const auto split = [](const std::string& text) {
        std::vector<std::string> fields;
        std::stringstream stream(text);
        for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
        if (!text.empty() && text.back() == ',') fields.emplace_back();
        return fields;
    };
    const std::vector<std::string> header = split(line);
    // member, parameters..., object, template, step, date, row, column, value
    const std::size_t parameters = header.size() - 8;
    results.names.assign(header.begin() + 1, header.begin() + 1 + static_cast<std::ptrdiff_t>(parameters));
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line);
        if (fields.size() != header.size()) {
            ADD_FAILURE() << "malformed line " << line;
            continue;
        }
        EnsembleMember& member = results.members[std::atoi(fields[0].c_str())];
        member.parameters.assign(fields.begin() + 1, fields.begin() + 1 + static_cast<std::ptrdiff_t>(parameters));
        const std::size_t at = 1 + parameters;
        member.elements[ElementKey(fields[at], fields[at + 1], fields[at + 2], fields[at + 4], fields[at + 5])] =
            std::strtod(fields[at + 6].c_str(), nullptr);
    }
    return results;
}

// Every element of every value the project's latest run saved.
inline Elements SavedElements(const std::string& project) {
    FakeHost host;
    TOMEManager manager(host);
    Elements elements;
    if (manager.OpenProject(project) != 0 || manager.GetFileAccess().ParseLibs.Count() == 0) {
        ADD_FAILURE() << "no saved run in " << project;
        return elements;
    }
    const TOMEParseLib* run = manager.GetFileAccess().ParseLibs.ItemAt(manager.GetFileAccess().ParseLibs.Count() - 1);
    for (const TOMEParseRes* saved : run->ParseResults) {
        const TOMEValue& value = *saved->Value;
        for (int y = 1; y <= value.Height(); ++y)
            for (int x = 1; x <= value.Width(); ++x)
                elements[ElementKey(saved->ParentData->Object->Name, saved->ParentData->DataTemplate->Name,
                                    std::to_string(saved->RunStep), std::to_string(y), std::to_string(x))] =
                    value.GetElement(x, y);
    }
    manager.CloseProject();
    return elements;
}

}  // namespace dorirav::testing
