// One pass of a run: bringing objects up to date in data-flow order,
// combining the values that arrive over data links, and saving run values.
#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>
#include <vector>

#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"
#include "model/value_update_scope.h"
#include "project/manager.h"
#include "project/run_engine.h"
#include "runtime/run_messages.h"

namespace dorirav {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A copy of a link list, to walk while the list may change. Short lists, by
// far the usual ones, are copied without going to the heap: a pass copies
// the incoming links of every object at every step.
class LinkSnapshot {
public:
    // Up to kShort links go into the fixed array, and the span covers only the count copied, so
    // with 3 links it covers short_[0] to short_[2]. Longer lists are copied into the vector.
    explicit LinkSnapshot(const TOMEDataLinkList& links) {
        const auto count = static_cast<std::size_t>(links.Count());
        if (count <= kShort) {
            std::copy(links.begin(), links.end(), short_.begin());
            links_ = std::span(short_.data(), count);
        } else {
            long_.assign(links.begin(), links.end());
            links_ = long_;
        }
    }
    // Copying is disabled because links_ may point into this object's own short_ array, so a copy
    // would refer to the original's storage.
    LinkSnapshot(const LinkSnapshot&) = delete;
    LinkSnapshot& operator=(const LinkSnapshot&) = delete;

    auto begin() const { return links_.begin(); }
    auto end() const { return links_.end(); }

private:
    static constexpr std::size_t kShort = 8;
    std::array<TOMEDataLink*, kShort> short_;
    std::vector<TOMEDataLink*> long_;
    std::span<TOMEDataLink* const> links_;
};

// Two values combine element by element only when their flags and both dimensions match.
bool SameShape(const TOMEValue& a, const TOMEValue& b) {
    return a.Flags() == b.Flags() && a.Width() == b.Width() && a.Height() == b.Height();
}

// A null template or template class counts as not a delay.
bool IsDelayTemplate(const TOMEDataTemp* dataTemp) {
    return dataTemp != nullptr && dataTemp->Class != nullptr && dataTemp->Class->ClassID == kDelayClassID;
}


// Marks an item as being brought up to date, so that a loop of links
// (possible only in a damaged file) is reported instead of recursing. Every
// object is marked at every step, so the set's nodes are kept for reuse.
class InProgressScope {
public:
    using Set = std::unordered_set<const TOMEAbstractObject*>;

    // Callers check that the item is not already marked, as RunObjectOf does. Capacity is reserved
    // first so the destructor's push_back never has to allocate: with 3 marked and 1 spare, room
    // for 5 is needed, and 10 are reserved if capacity is short. A spare node is reused when there
    // is one, so repeated steps stop allocating.
    InProgressScope(Set& items, std::vector<Set::node_type>& spareNodes, const TOMEAbstractObject* item)
        : items_(items), spareNodes_(spareNodes), item_(item) {
        // Room for every node there will be, so that giving one back cannot fail.
        const std::size_t nodes = items_.size() + spareNodes_.size() + 1;
        if (spareNodes_.capacity() < nodes) spareNodes_.reserve(2 * nodes);
        if (spareNodes_.empty()) {
            items_.insert(item_);
        } else {
            Set::node_type node = std::move(spareNodes_.back());
            spareNodes_.pop_back();
            node.value() = item_;
            items_.insert(std::move(node));
        }
    }
    // Extracts the node instead of erasing it, so the allocation stays in spareNodes_ for the next
    // scope.
    ~InProgressScope() { spareNodes_.push_back(items_.extract(item_)); }
    InProgressScope(const InProgressScope&) = delete;
    InProgressScope& operator=(const InProgressScope&) = delete;

private:
    Set& items_;
    std::vector<Set::node_type>& spareNodes_;
    const TOMEAbstractObject* item_;
};

}  // namespace

// -1 differs from the initialisation key 0, so every object and instance counts as not yet run
// when initialisation starts. The checks skip setter calls for items that already hold -1.
void RunEngine::ClearRunSteps() {
    LogRunTime("  Clearing IDs...");
    TOMEFileAccessClass& project = manager_.GetFileAccess();
    for (TOMEDObject* object : project.DObjects)
        if (object->LastRunID != -1) object->SetLastRunID(-1);
    for (TOMEDataInst* instance : project.DataInsts)
        if (instance->LastRunStep != -1) instance->SetLastRunStep(-1);
}

// Non-delay objects run first and delay objects after them. A parent object is served through the
// destination instance of each of its incoming links. A leaf runs once through its first data
// instance, unless another object's links already ran it in this pass. The first failure ends the
// pass with false.
bool RunEngine::RunObjects(int phase, TOMEParseLib* runLib, int key) {
    const TOMEFileAccessClass& project = manager_.GetFileAccess();
    LogRunTime("    Running normal objects...");
    // The delay objects are noted on the way, so that their pass need not
    // walk every object of the project again.
    std::vector<TOMEDObject*> delayObjects;
    for (TOMEDObject* object : project.DObjects) {
        if (IsDelayObject(object)) {
            delayObjects.push_back(object);
            continue;
        }
        if (!object->Children.Empty()) {
            for (TOMEDataLink* link : LinkSnapshot(object->IncomingLinks)) {
                TOMEDataInst& destination = *link->Destination;
                if (destination.LastRunStep != key && !RunObjectOf(false, phase, destination, key, runLib))
                    return false;
            }
        } else if (object->LastRunID != key && !object->DataInstances.Empty()) {
            if (!RunObjectOf(false, phase, *object->DataInstances.ItemAt(0), key, runLib)) return false;
        }
    }
    LogRunTime("    Running delay objects...");
    for (TOMEDObject* object : delayObjects) {
        if (object->LastRunID == key || object->DataInstances.Empty()) continue;
        if (!RunObjectOf(true, phase, *object->DataInstances.ItemAt(0), key, runLib)) return false;
    }
    return true;
}

// Combines the unit's incoming links, running stale sources first through CombineLink, which can
// come back here recursively. A parent is done once its links are combined. A leaf then runs its
// model unless it has none or is excluded.
bool RunEngine::RunObjectOf(bool delayPass, int phase, TOMEDataInst& instance, int key, TOMEParseLib* runLib) {
    TOMEDObject& object = *instance.Object;
    const bool parent = !object.Children.Empty();
    // A parent passes data through instance by instance; a leaf runs as a whole.
    const TOMEAbstractObject* unit = parent ? static_cast<const TOMEAbstractObject*>(&instance) : &object;
    // A loop is reported but treated as success, so the pass goes on with whatever values the
    // inputs already hold.
    if (inProgress_.contains(unit)) {
        manager_.ReportRunMessage(message_category::Linking,
                                  "Circular data links through object " + Quoted(object.Name));
        return true;
    }
    // The mark lasts until this function returns, covering the recursive runs of sources and the
    // model itself.
    const InProgressScope inProgress(inProgress_, spareInProgressNodes_, unit);

    // A parent gets the key as soon as any of its instances is taken up.
    if (parent) object.SetLastRunID(key);
    // A parent's links are those into this instance; a leaf's are all links into the object.
    const LinkSnapshot links(parent ? instance.IncomingLinks : object.IncomingLinks);

    bool linksCombined = true;
    if (!delayPass) {
        LogRunTime([&] { return "      Doing links for object " + Quoted(object.Name) + "..."; });
        for (TOMEDataLink* link : links)
            if (!CombineLink(*link, delayPass, key, runLib, phase)) {
                linksCombined = false;
                break;
            }
        LogRunTime([&] { return "      Done links for object " + Quoted(object.Name) + "."; });
    } else {
        LogRunTime([&] { return "      Doing delay links for object " + object.Name + "\")..."; });
        for (TOMEDataLink* link : links)
            if (!CombineDelayLink(*link, delayPass, key, runLib, phase)) {
                linksCombined = false;
                break;
            }
        LogRunTime([&] { return "      Done delay links for object " + Quoted(object.Name) + "."; });
    }
    if (parent) return linksCombined;

    // A leaf takes the key even when a link failed or its model does not run, so the pass does not
    // try it again at this key.
    object.SetLastRunID(key);
    if (!linksCombined) return false;
    TOMEModel* model = object.Model;
    // An excluded object receives its inputs, but its model does not run.
    if (model == nullptr || manager_.GetObjectsNotToRun().IsExcluded(&object)) return true;
    HostServices& host = manager_.Host();
    // Both checks show a message and then throw; RunSystem's catch turns the exception into a
    // failed run.
    if (model->CompiledCode.empty()) {
        host.ShowMessage(MessageKind::Error,
                         "Model " + Quoted(model->Name) + " has not been compiled yet!\nRun will be stopped.");
        throw EModelRunError("Cannot run model " + model->Name);
    }
    if (!IsCurrentCode(model->CompiledCode)) {
        host.ShowMessage(MessageKind::Error, "Model " + Quoted(model->Name) +
                                                 " was compiled with an old version of DORIRavevid\n"
                                                 "Run will be stopped.\n"
                                                 "Use Run|Compile All Models to recompile all your models.");
        throw EModelRunError(model->Name + " model is incompatible.");
    }
    const bool ran = RunModel(phase, object, runLib);
    // Objects may run deep inside one another's links, so the window's turn
    // comes after each model rather than after each object of a pass.
    LetEventsRunWhenDue();
    return ran;
}

// Sources other than delay objects are brought up to date first: a leaf source is judged by its
// object's LastRunID, a parent source by the instance's LastRunStep. A missing value on either
// side skips the link but counts as success.
bool RunEngine::CombineLink(TOMEDataLink& link, bool delayPass, int key, TOMEParseLib* runLib, int phase) {
    TOMEDataInst& source = *link.Source;
    TOMEDataInst& destination = *link.Destination;
    // A delay object is never run from here, so its readers see last step's value.
    if (!IsDelayTemplate(source.DataTemplate)) {
        const TOMEDObject& sourceObject = *source.Object;
        const bool stale =
            sourceObject.Children.Empty() ? sourceObject.LastRunID != key : source.LastRunStep != key;
        if (stale && !RunObjectOf(delayPass, phase, source, key, runLib)) return false;
    }
    if (source.Value == nullptr || destination.Value == nullptr) return true;
    const TOMEValue& sourceValue = *source.Value;
    TOMEValue& destinationValue = *destination.Value;
    const double factor = link.Factor();
    const TOMETemporalManager& clock = manager_.GetRunClock();

    // The first link to reach a destination in this pass replaces its value, and later links add
    // to it. With values 10 and 4 and factors 1.0 and 0.5, the input becomes 10, then 10 + 2 = 12.
    if (destination.LastRunStep == key) {
        AddToInput(destination, sourceValue, factor, true);
        return true;
    }
    // In main and finalisation passes, a link between temporal values carries only the source's
    // value at CurrentDate, times the factor, into the destination's series at that date.
    // Initialisation copies the whole value.
    if (sourceValue.IsTemporal() && destinationValue.IsTemporal() && phase != phase::Initialisation) {
        TOMEValue stepValue(1, sourceValue.Precision(), VF_SCALAR, 1);
        stepValue.SetScalar(sourceValue.GetTemporal(clock.CurrentDate, clock.StepLength) * factor);
        destinationValue.SetTemporal(stepValue, clock.StepCount, clock.CurrentDate, clock.StepLength);
    } else {
        CopyIntoInput(destination, sourceValue, factor);
    }
    destination.SetLastRunStep(key);
    return true;
}

// Delay objects fed by this destination are run first. So in a chain A to D1 to D2, D2 takes D1's
// old value before D1 takes A's new one. The link's own source is not run here; the normal pass
// before has already brought it up to date.
bool RunEngine::CombineDelayLink(TOMEDataLink& link, bool delayPass, int key, TOMEParseLib* runLib, int phase) {
    TOMEDataInst& destination = *link.Destination;
    // A chain of delay objects shifts from its far end, so each stage delays
    // by exactly one step.
    for (TOMEDataLink* outgoing : LinkSnapshot(destination.Object->OutgoingLinks)) {
        TOMEDataInst& next = *outgoing->Destination;
        if (IsDelayObject(next.Object) && next.Object->LastRunID != key &&
            !RunObjectOf(delayPass, phase, next, key, runLib))
            return false;
    }
    if (link.Source->Value == nullptr || destination.Value == nullptr) return true;
    // Later links add their values whole (temporalSteps false), not only at the current step.
    if (destination.LastRunStep == key) {
        AddToInput(destination, *link.Source->Value, link.Factor(), false);
        return true;
    }
    CopyIntoInput(destination, *link.Source->Value, link.Factor());
    destination.SetLastRunStep(key);
    return true;
}

// When Assign fails, the shortage is reported and the scaling is skipped; the caller still marks
// the destination as written. A factor of exactly 1.0 skips Scale.
void RunEngine::CopyIntoInput(TOMEDataInst& destination, const TOMEValue& source, double factor) {
    TOMEValue& value = *destination.Value;
    if (!value.Assign(source)) {
        manager_.ReportRunMessage(message_category::Linking,
                                  "Not enough memory to combine links: " + source.DescribeShort() + " in object " +
                                      Quoted(destination.Object->Name) + " for input " +
                                      Quoted(destination.DataTemplate->Name));
        return;
    }
    if (factor != 1.0) value.Scale(factor);
}

void RunEngine::AddToInput(TOMEDataInst& destination, const TOMEValue& source, double factor, bool temporalSteps) {
    TOMEValue& value = *destination.Value;
    const TOMETemporalManager& clock = manager_.GetRunClock();
    if (temporalSteps && source.IsTemporal() && value.IsTemporal()) {
        TOMEValue stepValue(1, source.Precision(), VF_SCALAR, 1);
        stepValue.SetScalar(value.GetTemporal(clock.CurrentDate, clock.StepLength) +
                            factor * source.GetTemporal(clock.CurrentDate, clock.StepLength));
        value.SetTemporal(stepValue, clock.StepCount, clock.CurrentDate, clock.StepLength);
    } else if (SameShape(source, value)) {
        const UpdateScope update(value);
        for (int x = 1; x <= value.Width(); ++x)
            for (int y = 1; y <= value.Height(); ++y)
                value.SetElement(x, y, factor * source.GetElement(x, y) + value.GetElement(x, y));
    } else {
        manager_.ReportRunMessage(message_category::Linking,
                                  "Invalid value types/sizes when combining links: " + source.DescribeShort() + ", " +
                                      value.DescribeShort() + " in object " + Quoted(destination.Object->Name) +
                                      " for input " + Quoted(destination.DataTemplate->Name));
    }
}

// The first save entry naming this exact instance or its data template decides. Values with no
// entry, and runs with no library, are not saved. The key comes from the object's LastRunID, which
// RunObjectOf sets before the model runs.
void RunEngine::SaveRunValue(TOMEDataInst& instance, TOMEParseLib* runLib) {
    if (runLib == nullptr || instance.Value == nullptr) return;
    const TOMESaveValue* entry = nullptr;
    for (const TOMESaveValue* candidate : manager_.GetFileAccess().SaveValues)
        if ((candidate->SaveType == SVT_DATAINST && candidate->DataInst == &instance) ||
            (candidate->SaveType == SVT_DATATEMP && candidate->DataTemp == instance.DataTemplate)) {
            entry = candidate;
            break;
        }
    if (entry == nullptr) return;
    const int when = entry->SaveWhen;
    const int key = instance.Object->LastRunID;
    const TOMETemporalManager& clock = manager_.GetRunClock();

    const auto addRunValue = [&](int runStep) {
        auto* runValue = new TOMEParseRes();
        runValue->SetRun(runLib);
        runValue->SetRunStep(runStep);
        runValue->SetParentData(&instance);
        manager_.AddParseRes(runValue);
        return runValue;
    };
    // BeforeStart saves at initialisation, AfterFinish at finalisation and EachTimeStep at every
    // main step. Each save adds a new result tagged with the key and holding a clone of the value.
    if ((when == savewhen::BeforeStart && key == kInitialisationKey) ||
        (when == savewhen::AfterFinish && key == kFinalisationKey) || (when == savewhen::EachTimeStep && key > 0)) {
        TOMEParseRes* runValue = addRunValue(key);
        std::unique_ptr<TOMEValue> copy = instance.Value->Clone();
        copy->SetParent(runValue);
        manager_.AddValue(copy.release());
        return;
    }
    // MakeTemporal builds one series per instance. At initialisation a temporal row of StepCount
    // elements is made, starting at the run's start date with its step length, under a result
    // tagged -1. A matrix is refused with a message.
    if (when != savewhen::MakeTemporal) return;
    if (key == kInitialisationKey) {
        if (instance.Value->IsMatrix()) {
            manager_.Host().ShowMessage(MessageKind::Error, "Error saving " + Quoted(instance.DataTemplate->Name) +
                                                                " in " + Quoted(instance.Object->Name) +
                                                                ".\nCannot save a matrix as a temporal matrix!");
            return;
        }
        TOMEParseRes* runValue = addRunValue(-1);
        auto* series = new TOMEValue(clock.StepCount, instance.Value->Precision(), VF_MATRIX | VF_TEMPORAL, 1);
        series->SetParent(runValue);
        manager_.AddValue(series);
        series->MakeTemporal();
        if (TOMETemporal* definition = series->Temporal()) {
            definition->SetStartDate(clock.StartDate);
            definition->SetStepLength(clock.StepLength);
        }
    } else if (key > 0) {
        // Each main step finds the series again by searching the run library for a temporal result
        // of this instance, and writes the current value into it at CurrentDate; only the first
        // match is used.
        for (TOMEParseRes* runValue : runLib->ParseResults)
            if (runValue->ParentData == &instance && runValue->Value != nullptr && runValue->Value->IsTemporal()) {
                runValue->Value->SetTemporal(*instance.Value, clock.StepCount, clock.CurrentDate, clock.StepLength);
                return;
            }
    }
}

}  // namespace dorirav
