// After a load, the references of a file must agree with each other before
// the destruction cascades can rely on them: a sub-list holds exactly the
// items that name its owner, and the object hierarchy is a tree. A file
// written by the program always agrees; a damaged one is brought into line
// here instead of leaving references that would dangle later.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/items.h"
#include "model/project_data.h"
#include "model/value.h"

namespace dorirav {

namespace {

// Drops the members for which `belongs` fails; returns how many.
template <class T, class Belongs>
std::size_t Prune(TOMEItemList<T>& list, Belongs belongs) {
    std::size_t dropped = 0;
    for (int i = list.Count() - 1; i >= 0; --i) {
        T* item = list.ItemAt(i);
        if (!belongs(item)) {
            list.Extract(item);
            ++dropped;
        }
    }
    return dropped;
}

std::size_t Members(const TOMEAbstractList& list) { return static_cast<std::size_t>(list.Count()); }

}  // namespace

std::size_t TOMEProjectData::RepairReferences() {
    CurrentProjectDataScope scope(this);
    std::size_t repairs = BreakParentLoops();

    // How many members the sub-lists of each kind hold once pruned.
    struct Listed {
        std::size_t models = 0, templates = 0, symbols = 0, children = 0, instances = 0;
        std::size_t objectIncoming = 0, objectOutgoing = 0, runValues = 0;
        std::size_t instanceIncoming = 0, instanceOutgoing = 0, runResults = 0;
    } listed;
    for (TOMEClass* owner : Classes) {
        repairs += Prune(owner->Models, [owner](const TOMEModel* m) { return m->Class == owner; });
        repairs += Prune(owner->DataTemplates, [owner](const TOMEDataTemp* t) { return t->Class == owner; });
        listed.models += Members(owner->Models);
        listed.templates += Members(owner->DataTemplates);
    }
    for (TOMEModel* model : Models) {
        repairs += Prune(model->Symbols, [model](const TOMESymbol* s) { return s->Model == model; });
        listed.symbols += Members(model->Symbols);
    }
    for (TOMEDObject* object : DObjects) {
        repairs += Prune(object->Children, [object](const TOMEDObject* c) { return c->Parent == object; });
        repairs += Prune(object->DataInstances, [object](const TOMEDataInst* i) { return i->Object == object; });
        repairs += Prune(object->IncomingLinks,
                         [object](const TOMEDataLink* l) { return l->DestinationObject() == object; });
        repairs += Prune(object->OutgoingLinks, [object](const TOMEDataLink* l) { return l->SourceObject() == object; });
        repairs += Prune(object->RunValues, [object](const TOMEParseRes* r) {
            return r->ParentData != nullptr && r->ParentData->Object == object;
        });
        listed.children += Members(object->Children);
        listed.instances += Members(object->DataInstances);
        listed.objectIncoming += Members(object->IncomingLinks);
        listed.objectOutgoing += Members(object->OutgoingLinks);
        listed.runValues += Members(object->RunValues);
    }
    for (TOMEDataInst* instance : DataInsts) {
        repairs += Prune(instance->IncomingLinks, [instance](const TOMEDataLink* l) { return l->Destination == instance; });
        repairs += Prune(instance->OutgoingLinks, [instance](const TOMEDataLink* l) { return l->Source == instance; });
        listed.instanceIncoming += Members(instance->IncomingLinks);
        listed.instanceOutgoing += Members(instance->OutgoingLinks);
        // A value belongs to the item it names as its parent, and only to it.
        if (instance->Value != nullptr && instance->Value->Parent() != instance) {
            instance->Value = nullptr;
            ++repairs;
        }
    }
    for (TOMEParseRes* result : ParseResults) {
        if (result->Value != nullptr && result->Value->Parent() != result) {
            result->Value = nullptr;
            ++repairs;
        }
    }
    for (TOMEParseLib* run : ParseLibs) {
        repairs += Prune(run->ParseResults, [run](const TOMEParseRes* r) { return r->Run == run; });
        listed.runResults += Members(run->ParseResults);
    }

    // Appends items missing from the sub-lists that should hold them. A
    // short list is looked through; a long one gets a set of its members,
    // built once. Most sub-lists hold an item or two, and a set for each
    // would cost more than the look it spares.
    constexpr int kMostScannedMembers = 16;
    std::unordered_map<const TOMEAbstractList*, std::unordered_set<const TOMEAbstractObject*>> members;
    auto ensure = [&](TOMEAbstractList* list, TOMEAbstractObject* item) {
        if (list->Count() <= kMostScannedMembers) {
            if (std::find(list->items_.begin(), list->items_.end(), item) != list->items_.end()) return;
        } else {
            auto [entry, fresh] = members.try_emplace(list);
            if (fresh) {
                entry->second.reserve(list->items_.size() + 1);
                entry->second.insert(list->items_.begin(), list->items_.end());
            }
            if (!entry->second.insert(item).second) return;
        }
        list->AppendLoaded(item);
        ++repairs;
    };
    // Once pruned, every member of a sub-list names the list's owner, so it
    // sits in no other list of that kind, and no list holds an item twice.
    // The lists of a kind therefore hold every item that names an owner
    // exactly when they hold as many members as there are such items. So
    // each item that names an owner (`listOf` gives the list it belongs in,
    // or none) is looked up in that list only when the count falls short, as
    // it does only in a damaged file.
    const auto restore = [&ensure](const auto& items, std::size_t listedMembers, auto listOf) {
        std::size_t naming = 0;
        for (auto* item : items) naming += listOf(item) != nullptr ? 1 : 0;
        if (naming == listedMembers) return;
        for (auto* item : items)
            if (TOMEAbstractList* list = listOf(item)) ensure(list, item);
    };
    restore(Models, listed.models, [](TOMEModel* m) -> TOMEAbstractList* {
        return m->Class != nullptr ? &m->Class->Models : nullptr;
    });
    restore(DataTemps, listed.templates, [](TOMEDataTemp* t) -> TOMEAbstractList* {
        return t->Class != nullptr ? &t->Class->DataTemplates : nullptr;
    });
    restore(Symbols, listed.symbols, [](TOMESymbol* s) -> TOMEAbstractList* {
        return s->Model != nullptr ? &s->Model->Symbols : nullptr;
    });
    restore(DObjects, listed.children, [](TOMEDObject* o) -> TOMEAbstractList* {
        return o->Parent != nullptr ? &o->Parent->Children : nullptr;
    });
    restore(DataInsts, listed.instances, [](TOMEDataInst* i) -> TOMEAbstractList* {
        return i->Object != nullptr ? &i->Object->DataInstances : nullptr;
    });

    // Links belong in four lists and run results in two; each is walked once
    // to count, and again only when a count falls short.
    Listed naming;
    for (const TOMEDataLink* link : DataLinks) {
        naming.instanceOutgoing += link->Source != nullptr ? 1 : 0;
        naming.objectOutgoing += link->SourceObject() != nullptr ? 1 : 0;
        naming.instanceIncoming += link->Destination != nullptr ? 1 : 0;
        naming.objectIncoming += link->DestinationObject() != nullptr ? 1 : 0;
    }
    if (naming.instanceOutgoing != listed.instanceOutgoing || naming.objectOutgoing != listed.objectOutgoing ||
        naming.instanceIncoming != listed.instanceIncoming || naming.objectIncoming != listed.objectIncoming)
        for (TOMEDataLink* link : DataLinks) {
            if (TOMEDataInst* source = link->Source) {
                ensure(&source->OutgoingLinks, link);
                if (source->Object != nullptr) ensure(&source->Object->OutgoingLinks, link);
            }
            if (TOMEDataInst* destination = link->Destination) {
                ensure(&destination->IncomingLinks, link);
                if (destination->Object != nullptr) ensure(&destination->Object->IncomingLinks, link);
            }
        }

    for (const TOMEParseRes* result : ParseResults) {
        naming.runValues += result->ParentData != nullptr && result->ParentData->Object != nullptr ? 1 : 0;
        naming.runResults += result->Run != nullptr ? 1 : 0;
    }
    if (naming.runValues != listed.runValues || naming.runResults != listed.runResults)
        for (TOMEParseRes* result : ParseResults) {
            if (result->ParentData != nullptr && result->ParentData->Object != nullptr)
                ensure(&result->ParentData->Object->RunValues, result);
            if (result->Run != nullptr) ensure(&result->Run->ParseResults, result);
        }
    return repairs;
}

std::size_t TOMEProjectData::BreakParentLoops() {
    enum class Walk { OnPath, Done };
    std::unordered_map<const TOMEDObject*, Walk> seen;
    seen.reserve(static_cast<std::size_t>(DObjects.Count()));
    std::size_t broken = 0;
    std::vector<TOMEDObject*> path;
    for (TOMEDObject* start : DObjects) {
        path.clear();
        TOMEDObject* object = start;
        while (object != nullptr && !seen.contains(object)) {
            seen.emplace(object, Walk::OnPath);
            path.push_back(object);
            object = object->Parent;
        }
        // Reaching an object of this same walk closes a loop: the last step
        // into it is cut.
        if (object != nullptr && seen[object] == Walk::OnPath) {
            path.back()->Parent = nullptr;
            ++broken;
        }
        for (TOMEDObject* walked : path) seen[walked] = Walk::Done;
    }
    return broken;
}

}  // namespace dorirav
