#pragma once
// The saved forms of a project (its data stream and its domain text) made
// from the example files and from a generated chain of buckets that is then
// edited. The tests compare them byte for byte with files written from the
// same cases by the program before the look-up indexes, so that the order
// of saved items and the IDs are known not to have changed.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chain_domain.h"
#include "model/items.h"
#include "project/domain_file.h"
#include "project/manager.h"

namespace dorirav::testing {

struct SavedForms {
    std::string stream;
    std::string domain;
};

inline SavedForms FormsOf(TOMEManager& manager) {
    return {manager.GetFileAccess().WriteDataStream(), ExportDomainText(manager, domainmode::Domain, nullptr)};
}

inline const std::vector<std::string>& SavedFormCases() {
    static const std::vector<std::string> cases{"allocation", "catchment", "terrain", "chain"};
    return cases;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Edits a twelve-bucket chain the ways that move items around its lists:
// deletes a bucket with its data and links, links round the gap, replaces a
// link by one between the same ends, renames, adds a bucket and deletes a
// link from the middle of the link list.
inline void EditChain(TOMEManager& manager) {
    const auto object = [&manager](int id) { return manager.GetDObjectByID(id); };
    const auto data = [](TOMEDObject* owner, int position) { return owner->DataInstances.ItemAt(position); };
    const auto link = [&manager](TOMEDataInst* source, TOMEDataInst* destination, int percentage) {
        auto* made = new TOMEDataLink();
        made->SetSource(source);
        made->SetDestination(destination);
        made->SetPercentage(percentage);
        if (manager.AddDataLink(made) != linkcheck::Valid) {
            delete made;
            throw std::runtime_error("link refused");
        }
    };
    manager.DeleteDObject(object(5));
    link(data(object(4), 1), data(object(6), 0), 60);
    link(data(object(1), 1), data(object(2), 0), 80);
    object(7)->SetName("Bucket seven");
    auto* added = new TOMEDObject();
    added->SetClass(object(3)->Class);
    added->SetName("Bucket 13");
    manager.AddDObject(added);
    added->SetParent(manager.GetGlobalObject());
    link(data(object(12), 1), data(added, 0), 100);
    manager.DeleteDataLink(object(9)->OutgoingLinks.ItemAt(0));
}

// Makes the case's project in `manager`, whose project is open and empty;
// the example files are read from `source`.
inline void MakeCase(TOMEManager& manager, const std::string& name, const std::filesystem::path& source) {
    if (name == "chain") {
        if (!ImportDomainText(manager, domainmode::Domain, chain::DomainText(12)))
            throw std::runtime_error("chain import failed");
        EditChain(manager);
        return;
    }
    if (!ImportDomainText(manager, domainmode::Domain, ReadWholeFile(source / "examples" / (name + ".dom"))))
        throw std::runtime_error(name + " import failed");
}

}  // namespace dorirav::testing
