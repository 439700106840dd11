#pragma once
// What an INI file holds, entry by entry, for comparing in tests.

#include <string>
#include <tuple>
#include <vector>

#include "project/ini_file.h"

namespace dorirav::testing {

using IniEntry = std::tuple<std::string, std::string, std::string>;

// Every (section, key, value) in file order.
inline std::vector<IniEntry> Contents(const IniFile& ini) {
    std::vector<IniEntry> entries;
    for (const std::string& section : ini.Sections())
        for (const std::string& key : ini.Keys(section))
            entries.emplace_back(section, key, ini.ReadString(section, key, "<absent>"));
    return entries;
}

}  // namespace dorirav::testing
