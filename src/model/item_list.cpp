/*
 * Keeps ordered lists of project items: main lists own and announce their items, and other lists
 * only refer to them. Every entry is mirrored in the item's holders, so the item itself answers
 * whether a list holds it. Main and children lists also have their items remember a position.
 * AppendLoaded writes it, EraseAt and Forget make it stale by counting erasures, and IndexOfItem
 * checks it, searches near it and renumbers. Loading fills main lists with records and other lists
 * with pending indexes, which UpdatePointers turns into items from the main list. The typed main
 * lists wrap AddBase to give new items ids and hook them into related sub-lists.
 */
#include "model/item_list.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "model/host_services.h"
#include "model/items.h"
#include "model/project_data.h"
#include "model/tagged_stream.h"
#include "model/temporal.h"
#include "model/value.h"

namespace dorirav {

namespace {

// A moved item is looked for entry by entry within this many places of
// where it remembers being; further off, by halving the range.
constexpr std::size_t kLinearSearchLimit = 16;

// Drops the first entry for `list` and does nothing when there is none; lists keep each item once,
// so one entry is all there is.
void RemoveOneHolder(HolderList& holders, const TOMEAbstractList* list) {
    auto found = std::find(holders.begin(), holders.end(), list);
    if (found != holders.end()) holders.erase(found);
}

}  // namespace

// Qualified because a destructor never dispatches to a derived Clear: a main list deletes its
// remaining items here, and any other list just lets go of them.
TOMEAbstractList::~TOMEAbstractList() { TOMEAbstractList::Clear(); }

// Scans the item's holders rather than the list, so the cost follows how many lists hold the item,
// not this list's length.
bool TOMEAbstractList::Holds(const TOMEAbstractObject& item) const {
    return std::find(item.holders_.begin(), item.holders_.end(), this) != item.holders_.end();
}

// Main lists use the item's main slot and a children list the object's child slot; every other
// list gets none, so only these two kinds remember positions.
std::int32_t* TOMEAbstractList::PositionSlot(const TOMEAbstractObject* item) const {
    if (Owning) return &item->mainPosition_;
    if (holdsChildren_ && item->KindCode == kind::DObject) return &static_cast<const TOMEDObject*>(item)->childPosition_;
    return nullptr;
}

int TOMEAbstractList::KnownPosition(const TOMEAbstractObject* item) const {
    const std::int32_t* slot = PositionSlot(item);
    // A negative remembered value counts as no position at all.
    if (slot == nullptr || *slot < 0) return -1;
    const auto remembered = static_cast<std::size_t>(*slot);
    // The common case: nothing before the item was erased since its value was written.
    if (remembered < items_.size() && items_[remembered] == item) return static_cast<int>(remembered);
    // Where it is when every erasure since was before it, as when erasures
    // are all near the front or all came before the item was appended. A
    // look there counts towards renumbering, after which such items are
    // found at once again.
    const std::size_t shifted = remembered - erasedSince_;
    // Checked before using the difference, since the values are unsigned. Example: seven items
    // remember 0 to 6 and the entries at 1 and 2 are erased, so erasedSince_ is 2; the item
    // remembering 6 now sits at 4, and 6 minus 2 finds it.
    if (remembered >= erasedSince_ && shifted < items_.size() && items_[shifted] == item) {
        if (++searchProbes_ > items_.size()) RememberPositions();
        return static_cast<int>(shifted);
    }
    // Something after the item was erased too, so it sits between these two places.
    return MovedPosition(item, remembered);
}

// Example: seven items remember 0 to 6, then the entries at 5 and 0 are erased. The item
// remembering 3 is now at 2, which is neither 3 nor 3 minus 2, so the range searched is [1, 3).
// That range holds it, since each erasure moved it one place at most.
int TOMEAbstractList::MovedPosition(const TOMEAbstractObject* item, std::size_t remembered) const {
    // The found position is not written back: that would break the rise of
    // the remembered values the search by halving relies on.
    const std::size_t highest = std::min(remembered, items_.size());
    // An item remembering less than erasedSince_ may have moved as far as the front.
    const std::size_t lowest = remembered > erasedSince_ ? remembered - erasedSince_ : 0;
    // Empty when the item remembers 0, or when the whole range lies past the list's end.
    if (lowest >= highest) return -1;
    std::uint32_t probes = 0;
    // A short range is cheaper to scan than to halve.
    const int found = highest - lowest <= kLinearSearchLimit ? SearchBackwards(item, lowest, highest, probes)
                                                             : SearchByRemembered(item, lowest, highest, probes);
    searchProbes_ += probes;
    // Renumbering moves no entries, so the index found stays right; it only makes later look-ups
    // hit where items remember being.
    if (searchProbes_ > items_.size()) RememberPositions();
    return found;
}

int TOMEAbstractList::SearchBackwards(const TOMEAbstractObject* item, std::size_t lowest, std::size_t highest,
                                      std::uint32_t& probes) const {
    // Counts down from highest minus one to lowest without the unsigned index going below zero.
    for (std::size_t i = highest; i-- > lowest;) {
        ++probes;
        if (items_[i] == item) return static_cast<int>(i);
    }
    return -1;
}

int TOMEAbstractList::SearchByRemembered(const TOMEAbstractObject* item, std::size_t lowest, std::size_t highest,
                                         std::uint32_t& probes) const {
    // Remembered values rise along the list, so the range is halved on them as on a sorted array.
    // The caller has already found that the item has a slot.
    const std::int32_t wanted = *PositionSlot(item);
    while (lowest < highest) {
        const std::size_t middle = lowest + (highest - lowest) / 2;
        ++probes;
        const std::int32_t* slot = PositionSlot(items_[middle]);
        // An entry with no slot gives nothing to compare, so the search stops.
        if (slot == nullptr) return -1;
        // A different item holding the wanted value ends the search with -1, after which
        // IndexOfItem renumbers or scans.
        if (*slot == wanted) return items_[middle] == item ? static_cast<int>(middle) : -1;
        if (*slot < wanted)
            lowest = middle + 1;
        else
            highest = middle;
    }
    return -1;
}

void TOMEAbstractList::RememberPositions() const {
    std::int32_t position = 0;
    for (const TOMEAbstractObject* item : items_) {
        // The counter runs over every entry, with or without a slot, so each remembered value
        // equals the entry's index until the next erasure.
        if (std::int32_t* slot = PositionSlot(item)) *slot = position;
        ++position;
    }
    // Every value is now true, so both counters start again.
    erasedSince_ = 0;
    searchProbes_ = 0;
}

int TOMEAbstractList::IndexOfItem(const TOMEAbstractObject* item) const {
    // A null item is never listed.
    if (item == nullptr) return -1;
    if (const int known = KnownPosition(item); known >= 0) return known;
    // A list whose items remember their positions misses a held item only
    // when the value the item remembers was written by another list; it
    // renumbers its items rather than search the whole list. The item knows
    // whether the list holds it.
    if (RemembersPositions()) {
        // The item's holders answer membership at once, so an unlisted item costs no renumbering
        // or scan.
        if (!Holds(*item)) return -1;
        // Renumbering writes this list's positions into the slots, so the retry finds the item
        // where it remembers being.
        RememberPositions();
        if (const int known = KnownPosition(item); known >= 0) return known;
    }
    // Entries are unique, so the search may start at the end, where the
    // cascades (which destroy the newest items first) find theirs at once.
    const std::size_t found = items_.FindLast(item);
    return found == items_.npos ? -1 : static_cast<int>(found);
}

TOMEAbstractObject* TOMEAbstractList::ItemAtBase(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

bool TOMEAbstractList::AddBase(TOMEAbstractObject* item) {
    if (item == nullptr) return false;
    // Holds is checked first, so a duplicate never reaches the list; without a current context it
    // is refused silently.
    if (Holds(*item)) {
        if (ProjectContext* context = CurrentContext())
            context->Host().ShowMessage(MessageKind::Error, "Cannot add duplicates to a list!");
        return false;
    }
    // Appended before the flag and the notice, so the notice is sent with the item already in the
    // list.
    AppendLoaded(item);
    if (Owning) {
        item->InMainList = true;
        NotifyList(change::Added, item);
    }
    return true;
}

void TOMEAbstractList::AppendLoaded(TOMEAbstractObject* item) {
    const std::size_t position = items_.size();
    items_.push_back(item);
    item->holders_.push_back(this);
    if (std::int32_t* slot = PositionSlot(item)) {
        // Renumbering keeps the remembered values within an int32_t.
        if (position + erasedSince_ > static_cast<std::size_t>(INT32_MAX)) RememberPositions();
        *slot = static_cast<std::int32_t>(position + erasedSince_);
    }
    // The derived look-up indexes hear of the item only once it is listed and numbered.
    Appended(item);
}

void TOMEAbstractList::EraseAt(std::size_t position) {
    TOMEAbstractObject* item = items_[position];
    // The holder goes first, then the entry. Left counts the erasure so that remembered positions
    // stay findable, and the Erased hook runs last, once the item is out of the list.
    RemoveOneHolder(item->holders_, this);
    items_.erase(position);
    Left();
    Erased(item);
}

void TOMEAbstractList::Forget(const TOMEAbstractObject* item) {
    // Left counts one erasure only, and the Erased hook runs even when the item was not listed.
    if (items_.EraseAll(item) > 0) Left();
    Erased(item);
}

void TOMEAbstractList::Left() {
    // Lists that remember no positions never search by them, so they keep no count.
    if (RemembersPositions()) ++erasedSince_;
}

void TOMEAbstractList::Remove(TOMEAbstractObject* item) {
    // Other lists drop items with Extract; on them this does nothing and the item stays listed.
    if (!Owning) return;
    int index = IndexOfItem(item);
    if (index < 0) return;
    // The notice goes out while the item is still in the list, before EraseAt.
    NotifyList(change::Removed, item);
    EraseAt(static_cast<std::size_t>(index));
    item->InMainList = false;
}

void TOMEAbstractList::Extract(TOMEAbstractObject* item) {
    // An unlisted item is ignored; there is no notice, no flag change and no deletion.
    int index = IndexOfItem(item);
    if (index >= 0) EraseAt(static_cast<std::size_t>(index));
}

void TOMEAbstractList::Clear() {
    // Both loops take the last entry, whose removal shifts no other entry.
    if (Owning) {
        // A destroyed item leaves every list that holds it, this one too.
        while (!items_.empty()) delete items_.back();
    } else {
        while (!items_.empty()) EraseAt(items_.size() - 1);
    }
    // Indexes still waiting for UpdatePointers are dropped too, so a later UpdatePointers adds
    // nothing.
    pendingIndexes_.reset();
}

void TOMEAbstractList::FreeAll() {
    while (!items_.empty()) {
        TOMEAbstractObject* item = items_.back();
        // A non-owning list drops the entry itself before deleting; a main list relies on the
        // deletion taking the item out of the list, as in Clear, for the loop to advance.
        if (!Owning) EraseAt(items_.size() - 1);
        delete item;
    }
    // Only a main list marks the project, and only when there is a current context.
    if (Owning)
        if (ProjectContext* context = CurrentContext()) context->MarkModified();
}

void TOMEAbstractList::NotifyList(std::uint8_t operation, TOMEAbstractObject* item) const {
    if (!Owning) return;
    ProjectContext* context = CurrentContext();
    // Nothing is marked or sent without a context, or while a model is running.
    if (context == nullptr || context->ModelRunning()) return;
    context->MarkModified();
    // A null item still marks the project modified but sends no notice.
    if (item != nullptr) context->Notify({operation, KindCode, 0, 0, item});
}

std::uint8_t TOMEAbstractList::LoadFromStream(TTaggedReader& reader, bool full) {
    // Records belong in main lists, indexes in sub-lists.
    if (full != Owning) return LoadErrorCode;
    // A new load replaces indexes left from an earlier one.
    pendingIndexes_.reset();
    std::uint8_t firstItemFailure = 0;
    try {
        reader.ReadListBegin();
        const std::int32_t count = reader.ReadCount();
        for (std::int32_t i = 0; i < count; ++i) {
            if (full) {
                TOMEAbstractObject* item = NewItem();
                // Each record is listed even when its own load fails. Only the first failure code
                // is kept, and it is returned after the whole list is read.
                const std::uint8_t code = item->LoadFromStream(reader);
                item->InMainList = true;
                AppendLoaded(item);
                if (code != 0 && firstItemFailure == 0) firstItemFailure = code;
            } else {
                // Created on the first index, so empty loads and full loads allocate nothing.
                if (!pendingIndexes_) pendingIndexes_ = std::make_unique<std::vector<int>>();
                pendingIndexes_->push_back(reader.ReadInteger());
            }
        }
        reader.ReadListEnd();
    } catch (const ETaggedStreamError&) {
        return LoadErrorCode;
    }
    return firstItemFailure;
}

std::uint8_t TOMEAbstractList::SaveToStream(TTaggedWriter& writer, bool full) const {
    const TOMEAbstractList* main = MainList();
    writer.WriteListBegin();
    // The count comes first; each entry then writes one record or one index.
    writer.WriteInteger(Count());
    for (const TOMEAbstractObject* item : items_) {
        if (full) {
            // A record that fails to save ends the save at once with LoadErrorCode.
            if (item->SaveToStream(writer) != 0) return LoadErrorCode;
        } else {
            // The index is the item's position in its main list; it is -1 when there is no main
            // list or the item is not in it.
            writer.WriteInteger(main != nullptr ? main->PositionOf(item) : -1);
        }
    }
    writer.WriteListEnd();
    return 0;
}

void TOMEAbstractList::UpdatePointers() {
    const TOMEAbstractList* main = MainList();
    // Taken out at once, so the indexes are resolved only once and a second call adds nothing.
    const std::unique_ptr<std::vector<int>> pending = std::move(pendingIndexes_);
    if (main == nullptr || !pending) return;
    const std::vector<int>& indexes = *pending;
    // An index a damaged file repeats is dropped. Most lists name an item or
    // two, which are looked for in the list itself; a set of the members
    // would cost more than the look it spares.
    constexpr std::size_t kMostScanned = 16;
    // Example: a list holding 3 items that read 5 indexes has 8 to check, which is at most 16, so
    // each index is checked by a scan instead of a set.
    if (items_.size() + indexes.size() <= kMostScanned) {
        for (int index : indexes) {
            TOMEAbstractObject* item = main->ItemAtBase(index);
            // The scan also sees items appended for earlier indexes, so a repeated index adds
            // nothing.
            if (item != nullptr && items_.FindLast(item) == items_.npos) AppendLoaded(item);
        }
        return;
    }
    // Seeded with the items already listed, so none of them is appended a second time.
    std::unordered_set<const TOMEAbstractObject*> present(items_.begin(), items_.end());
    for (int index : indexes) {
        TOMEAbstractObject* item = main->ItemAtBase(index);
        // The insert both records the item and tells whether it was new.
        if (item != nullptr && present.insert(item).second) AppendLoaded(item);
    }
}

void TOMEAbstractList::UpdateItemPointers() {
    for (TOMEAbstractObject* item : items_) item->UpdatePointers();
}

// --- The typed lists -------------------------------------------------------

namespace {

template <class MainListMember>
const TOMEAbstractList* CurrentMain(MainListMember member) {
    // None without current project data; otherwise the given main list member of it.
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? nullptr : &(data->*member);
}

}  // namespace

// Defines the constructor, NewItem, which makes an empty item, and MainList, which finds the
// member of the current project data. Each row gives the item type, the list class, that member,
// the load error code and the kind code.
#define DORIRAV_DEFINE_LIST(Item, ListName, Member, ErrorCode, KindCode)                         \
    ListName::ListName(bool owning) : TOMEItemList<Item>(ErrorCode, KindCode, owning) {}          \
    TOMEAbstractObject* ListName::NewItem() const { return new Item(); }                          \
    const TOMEAbstractList* ListName::MainList() const { return CurrentMain(&TOMEProjectData::Member); }

DORIRAV_DEFINE_LIST(TOMEClass, TOMEClassList, Classes, 1, kind::Class)
DORIRAV_DEFINE_LIST(TOMEModel, TOMEModelList, Models, 3, kind::Model)
DORIRAV_DEFINE_LIST(TOMEDataTemp, TOMEDataTempList, DataTemps, 2, kind::DataTemp)
DORIRAV_DEFINE_LIST(TOMESymbol, TOMESymbolList, Symbols, 4, kind::Symbol)
DORIRAV_DEFINE_LIST(TOMEDObject, TOMEDObjectList, DObjects, 5, kind::DObject)
DORIRAV_DEFINE_LIST(TOMEDataInst, TOMEDataInstList, DataInsts, 6, kind::DataInst)
DORIRAV_DEFINE_LIST(TOMEDataLink, TOMEDataLinkList, DataLinks, 7, kind::DataLink)
DORIRAV_DEFINE_LIST(TOMEParseRes, TOMEParseResList, ParseResults, 8, kind::ParseRes)
DORIRAV_DEFINE_LIST(TOMEParseLib, TOMEParseLibList, ParseLibs, 9, kind::ParseLib)
DORIRAV_DEFINE_LIST(TOMESaveValue, TOMESaveValueList, SaveValues, 10, kind::SaveValue)
DORIRAV_DEFINE_LIST(TOMETemporal, TOMETemporalList, Temporals, 12, kind::Temporal)
DORIRAV_DEFINE_LIST(TOMEValue, TOMEValueList, Values, 13, kind::Value)

#undef DORIRAV_DEFINE_LIST

TOMESaveValue* TOMESaveValueList::FindFor(const TOMEDataInst& instance) const {
    // Returns the first entry in list order that matches either way, so a template entry listed
    // earlier wins over one for the instance itself.
    for (TOMESaveValue* entry : *this) {
        if (entry->SaveType == SVT_DATATEMP && entry->DataTemp == instance.DataTemplate) return entry;
        if (entry->SaveType == SVT_DATAINST && entry->DataInst == &instance) return entry;
    }
    return nullptr;
}

// --- Typed Add of the main lists ------------------------------------------

void TOMEMainClassList::Add(TOMEClass* item) {
    if (item == nullptr) return;
    // An id is given only to an unlisted item still at -1, so adding a listed class again takes no
    // id before AddBase refuses it.
    if (item->ClassID == -1 && !Holds(*item)) item->ClassID = Project().NextClassID();
    AddBase(item);
}

void TOMEMainModelList::Add(TOMEModel* item) {
    // The class is told only when AddBase accepted the item, so a duplicate is hooked nowhere.
    if (AddBase(item) && item->Class != nullptr) item->Class->Models.Add(item);
}

void TOMEMainDataTempList::Add(TOMEDataTemp* item) {
    if (AddBase(item) && item->Class != nullptr) item->Class->DataTemplates.Add(item);
}

void TOMEMainSymbolList::Add(TOMESymbol* item) {
    if (AddBase(item) && item->Model != nullptr) item->Model->Symbols.Add(item);
}

void TOMEMainDObjectList::Add(TOMEDObject* item) {
    if (item == nullptr) return;
    // As for classes: an id is given only to an unlisted object without one, and it is set through
    // SetObjectID.
    if (item->ObjectID == -1 && !Holds(*item)) item->SetObjectID(Project().NextObjectID());
    // Data instances are made only for a newly listed object that has a class.
    if (AddBase(item) && item->Class != nullptr) CreateDataInstances(*item);
}

TOMEDObject* TOMEMainDObjectList::FindByID(std::int32_t id) const {
    // byID_ is kept current by the Appended and Erased hooks and invalidated by KeyChanged; the
    // lambda gives each object's key.
    return byID_.Find(id, *this, [](const TOMEDObject& object) { return object.ObjectID; });
}

void TOMEMainDObjectList::Appended(TOMEAbstractObject* item) {
    auto* object = static_cast<TOMEDObject*>(item);
    byID_.Appended(object, object->ObjectID);
}

void TOMEMainDObjectList::Erased(const TOMEAbstractObject* item) {
    byID_.Erased(static_cast<const TOMEDObject*>(item), static_cast<const TOMEDObject*>(item)->ObjectID);
}

void TOMEMainDObjectList::KeyChanged(const TOMEAbstractObject*) { byID_.Invalidate(); }

void TOMEMainDObjectList::CreateDataInstances(TOMEDObject& object) {
    for (TOMEDataTemp* dataTemplate : object.Class->DataTemplates) AddDataInstanceFor(Project(), object, *dataTemplate);
}

void AddDataInstanceFor(TOMEProjectData& project, TOMEDObject& object, TOMEDataTemp& dataTemplate) {
    ProjectContext* context = CurrentContext();
    TOMEDataInst* instance = dataTemplate.CreateDataInst();
    instance->SetObject(&object);
    // An invalid template precision falls back to VP_BYTE.
    const auto precision =
        IsValidPrecision(dataTemplate.Precision) ? static_cast<ValuePrecType>(dataTemplate.Precision) : VP_BYTE;
    // Temporal only when the default type is exactly matrix plus temporal, with no other flags.
    const bool temporal = dataTemplate.DefaultValueType == (VF_MATRIX | VF_TEMPORAL);
    // The run period is computed first, before TemporalData, FoundStepCount, FirstDate and
    // StepLength are read below.
    if (temporal && context != nullptr) context->ComputeRunPeriod();
    TOMEValue* value = nullptr;
    if (temporal && context != nullptr && context->TemporalData()) {
        // The width is the found step count and the height is one.
        value = new TOMEValue(context->FoundStepCount(), precision, VF_MATRIX | VF_TEMPORAL, 1);
        value->SetParent(instance);
        // Listed after SetParent, because the value list's Add reads the parent and throws when
        // its kind is unknown.
        project.Values.Add(value);
        value->MakeTemporal();
        if (TOMETemporal* definition = value->Temporal()) {
            definition->SetStartDate(context->FirstDate());
            definition->SetStepLength(context->StepLength());
        }
    } else {
        // Only the scalar and matrix bits are kept. Example: a temporal template in a project
        // without temporal data gets VF_MATRIX alone, a plain matrix of the template's default
        // width and height.
        const std::int32_t flags = dataTemplate.DefaultValueType & (VF_SCALAR | VF_MATRIX);
        value = new TOMEValue(dataTemplate.DefaultWidth, precision, flags, dataTemplate.DefaultHeight);
        value->SetParent(instance);
        project.Values.Add(value);
    }
    // Listed after its value; the main data instance list's Add then hooks it into its object's
    // DataInstances when it has an object.
    project.DataInsts.Add(instance);
}

void TOMEMainDataInstList::Add(TOMEDataInst* item) {
    if (AddBase(item) && item->Object != nullptr) item->Object->DataInstances.Add(item);
}

void TOMEMainDataLinkList::Add(TOMEDataLink* item) {
    if (item == nullptr) return;
    // Hooked only when not yet listed and only when both ends exist with objects; a link missing
    // either is still listed, but in no link list.
    if (!Holds(*item)) {
        TOMEDataInst* source = item->Source;
        TOMEDataInst* destination = item->Destination;
        if (source != nullptr && destination != nullptr && source->Object != nullptr &&
            destination->Object != nullptr) {
            source->Object->OutgoingLinks.Add(item);
            source->OutgoingLinks.Add(item);
            destination->Object->IncomingLinks.Add(item);
            destination->IncomingLinks.Add(item);
        }
    }
    // A link that is already listed reaches AddBase again, which refuses it as a duplicate.
    AddBase(item);
}

void TOMEMainDataLinkList::Remove(TOMEAbstractObject* item) {
    auto* link = static_cast<TOMEDataLink*>(item);
    // Unhooked only when listed, from each end that is present; the base Remove then announces and
    // drops it.
    if (link != nullptr && Holds(*link)) {
        if (TOMEDataInst* source = link->Source) {
            source->OutgoingLinks.Extract(link);
            if (source->Object != nullptr) source->Object->OutgoingLinks.Extract(link);
        }
        if (TOMEDataInst* destination = link->Destination) {
            destination->IncomingLinks.Extract(link);
            if (destination->Object != nullptr) destination->Object->IncomingLinks.Extract(link);
        }
    }
    TOMEAbstractList::Remove(item);
}

TOMEDataLink* TOMEMainDataLinkList::FindSameEnds(const TOMEDataLink& link) const {
    const Ends ends = EndsOf(link);
    // byEnds_ gives the first listed link with these ends, or none; any answer other than `link`
    // itself is the one wanted.
    TOMEDataLink* first = byEnds_.Find(ends, *this, EndsOf);
    if (first != &link) return first;
    // The link asked about is listed itself: the next one with its ends.
    if (!byEnds_.Shared()) return nullptr;
    for (TOMEDataLink* item : *this)
        if (item != &link && EndsOf(*item) == ends) return item;
    return nullptr;
}

std::size_t TOMEMainDataLinkList::EndsHash::operator()(const Ends& ends) const noexcept {
    const std::hash<const void*> hash;
    // Combines the two pointer hashes with the source weighted by 31, so swapped ends usually hash
    // apart.
    return hash(ends.source) * 31 + hash(ends.destination);
}

TOMEMainDataLinkList::Ends TOMEMainDataLinkList::EndsOf(const TOMEDataLink& link) {
    return {link.Source, link.Destination};
}

void TOMEMainDataLinkList::Appended(TOMEAbstractObject* item) {
    auto* link = static_cast<TOMEDataLink*>(item);
    byEnds_.Appended(link, EndsOf(*link));
}

void TOMEMainDataLinkList::Erased(const TOMEAbstractObject* item) {
    auto* link = static_cast<const TOMEDataLink*>(item);
    byEnds_.Erased(link, EndsOf(*link));
}

void TOMEMainDataLinkList::KeyChanged(const TOMEAbstractObject*) { byEnds_.Invalidate(); }

void TOMEMainParseResList::Add(TOMEParseRes* item) {
    // A refused item is hooked nowhere; the object hook and the run hook each apply only when
    // present.
    if (!AddBase(item)) return;
    if (item->ParentData != nullptr && item->ParentData->Object != nullptr)
        item->ParentData->Object->RunValues.Add(item);
    if (item->Run != nullptr) item->Run->ParseResults.Add(item);
}

void TOMEMainParseLibList::Add(TOMEParseLib* item) {
    if (item == nullptr) return;
    // As for classes: a run code is given only to an unlisted library still at -1.
    if (item->RunCode == -1 && !Holds(*item)) item->RunCode = Project().NextRunCode();
    AddBase(item);
}

void TOMEMainTemporalList::Add(TOMETemporal* item) {
    // The value adopts its definition only when the definition was newly listed.
    if (AddBase(item) && item->Value() != nullptr) item->Value()->AdoptTemporal(item);
}

void TOMEMainValueList::Add(TOMEValue* item) {
    if (item == nullptr) return;
    TOMEAbstractObject* parent = item->Parent();
    // The kind is checked before the cast, and the parent before AddBase, so an unknown parent
    // throws with nothing listed; a value with no parent is accepted.
    auto* instance = item->ParentKind() == kParentDataInst ? dynamic_cast<TOMEDataInst*>(parent) : nullptr;
    auto* saved = item->ParentKind() == kParentParseRes ? dynamic_cast<TOMEParseRes*>(parent) : nullptr;
    if (parent != nullptr && instance == nullptr && saved == nullptr)
        throw std::invalid_argument("Value parent is unknown");
    if (!AddBase(item)) return;
    // A definition made before the value was listed joins the temporal list
    // with it, so that it is stored with the project.
    if (TOMETemporal* definition = item->Temporal(); definition != nullptr && !definition->InMainList)
        Project().Temporals.Add(definition);
    // The parent gets its Value only after the value, and its definition too, were listed.
    if (instance != nullptr) instance->Value = item;
    if (saved != nullptr) saved->Value = item;
}

}  // namespace dorirav
