// Checking a data link before it is made: the two ends must be siblings or
// parent and child, and the link must not close a loop through which data
// would flow back into where it came from in the same step.
#include <unordered_map>
#include <vector>

#include "project/manager.h"

namespace dorirav {
namespace {

// The links data leaves an instance by: every link of the object for a leaf
// (a model may turn any input into any output), only the instance's own for
// a parent, which passes data straight through. `extra` is the link under
// test, `replaced` an existing link between the same two instances that the
// new one would replace.
std::vector<const TOMEDataLink*> LinksLeaving(const TOMEDataInst& instance, const TOMEDataLink& extra,
                                              const TOMEDataLink* replaced) {
    std::vector<const TOMEDataLink*> links;
    const TOMEDObject* object = instance.Object;
    const bool leaf = IsLeafObject(object);
    const TOMEDataLinkList& outgoing = leaf ? object->OutgoingLinks : instance.OutgoingLinks;
    for (const TOMEDataLink* link : outgoing)
        if (link != replaced) links.push_back(link);
    if (leaf ? extra.Source->Object == object : extra.Source == &instance) links.push_back(&extra);
    return links;
}

// Data through a delay object arrives a step late, so only links between two
// objects of the same kind (both delay objects or neither) carry it on.
bool CarriesOn(const TOMEDataLink& link, const TOMEDObject& from) {
    const TOMEDObject* to = link.Destination != nullptr ? link.Destination->Object : nullptr;
    return to != nullptr && IsDelayObject(to) == IsDelayObject(&from);
}

}  // namespace

int TOMEManager::CheckLink(const TOMEDataLink& link) {
    TOMEDataInst* source = link.Source;
    TOMEDataInst* destination = link.Destination;
    if (source == nullptr || destination == nullptr || source->Object == nullptr || destination->Object == nullptr)
        return linkcheck::Invalid;
    const TOMEDObject* from = source->Object;
    const TOMEDObject* to = destination->Object;
    if (!(from->Parent == to->Parent || to->Parent == from || from->Parent == to)) return linkcheck::Invalid;

    const TOMEDataLink* replaced = FindDataLink(&link);

    // Depth-first search from the source instance with an explicit stack:
    // reaching an instance that is still on the path closes a loop.
    enum class Mark { OnPath, Done };
    std::unordered_map<const TOMEDataInst*, Mark> marks;
    struct Frame {
        const TOMEDataInst* instance;
        std::vector<const TOMEDataLink*> links;
        std::size_t next = 0;
    };
    std::vector<Frame> path;
    path.push_back({source, LinksLeaving(*source, link, replaced)});
    marks[source] = Mark::OnPath;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.links.size()) {
            marks[frame.instance] = Mark::Done;
            path.pop_back();
            continue;
        }
        const TOMEDataLink* next = frame.links[frame.next++];
        if (!CarriesOn(*next, *frame.instance->Object)) continue;
        const TOMEDataInst* target = next->Destination;
        const auto mark = marks.find(target);
        if (mark != marks.end()) {
            if (mark->second == Mark::OnPath) return linkcheck::Circular;
            continue;
        }
        marks[target] = Mark::OnPath;
        path.push_back({target, LinksLeaving(*target, link, replaced)});
    }
    return linkcheck::Valid;
}

}  // namespace dorirav
