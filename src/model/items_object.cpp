/*
 * Implements the object-side items: domain objects arranged in a parent/child tree, their data
 * instances, and the data links between instances. Destroying an object cascades through its
 * incoming and outgoing links, its children, its saved run values and its data instances, in that
 * order, before it leaves its parent. A data instance detaches from its object, deletes its links,
 * detaches the saved results that refer to it, deletes or clears the save entries that point at
 * it, and then frees its value. SetParent keeps the tree acyclic and reports membership changes to
 * the current context.
 */
#include "model/items_object.h"

#include "model/items_class.h"
#include "model/items_run.h"
#include "model/project_data.h"
#include "model/value.h"

namespace dorirav {

namespace {

template <class List>
void DestroyAll(List& list) {
    // Same last-first teardown as for class items: each item is extracted before deletion, so the
    // list never points at a destroyed item.
    while (auto* item = list.Last()) {
        list.Extract(item);
        delete item;
    }
}

// A child joining (Added) or leaving (Removed) its parent object.
void NotifyMembership(std::uint8_t operation, TOMEDObject* child) {
    // Without a context, nothing is marked modified and no notice is sent.
    ProjectContext* context = CurrentContext();
    if (context == nullptr) return;
    context->MarkModified();
    context->Notify({operation, kind::Membership, 0, 0, child});
}

}  // namespace

// --- Object -------------------------------------------------------------------

TOMEDObject::TOMEDObject() {
    LoadErrorCode = 5;
    KindCode = kind::DObject;
    Children.HoldChildren();
}

TOMEDObject::~TOMEDObject() {
    // Links go first, so no link outlives the instances and children deleted after it.
    DestroyAll(IncomingLinks);
    DestroyAll(OutgoingLinks);
    DestroyAll(Children);
    // Saved run values go before the data they belong to.
    DestroyAll(RunValues);
    DestroyAll(DataInstances);
    if (Parent != nullptr) {
        Parent->Children.Extract(this);
        // Removal is reported only while the parent is still in the main list.
        if (Parent->InMainList) NotifyMembership(change::Removed, this);
    }
    LeaveMainList();
}

int TOMEDObject::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->DObjects.PositionOf(this);
}

void TOMEDObject::SetDiagramLayout(const std::string& value) { SetField(DiagramLayout, value); }
void TOMEDObject::SetDescription(const std::string& value) { SetField(Description, value); }
void TOMEDObject::SetLastRunID(std::int32_t value) { SetField(LastRunID, value); }
void TOMEDObject::SetModel(TOMEModel* value) { SetField(Model, value); }
void TOMEDObject::SetName(const std::string& value) { SetField(Name, value); }
void TOMEDObject::SetClass(TOMEClass* value) { SetField(Class, value); }
void TOMEDObject::SetObjectID(std::int32_t value) {
    SetField(ObjectID, value);
    // ObjectID is a key field, so the list is told after the value is set.
    KeyFieldsChanged();
}

bool TOMEDObject::Contains(const TOMEDObject* object) const {
    // Walks up from object through the parents, and also matches when object is this. Example:
    // with A parent of B and B parent of C, A.Contains(C) is true and C.Contains(A) is false.
    for (const TOMEDObject* ancestor = object; ancestor != nullptr; ancestor = ancestor->Parent)
        if (ancestor == this) return true;
    return false;
}

bool TOMEDObject::SetParent(TOMEDObject* parent) {
    // Returns false and changes nothing when the parent is unchanged or the object is not in the
    // main list.
    if (parent == Parent || !InMainList) return false;
    // An object cannot be placed inside itself: the hierarchy must stay a
    // tree for the destruction cascade.
    if (parent != nullptr && Contains(parent)) return false;
    if (Parent != nullptr) {
        Parent->Children.Extract(this);
        NotifyMembership(change::Removed, this);
    }
    Parent = parent;
    // The Holds check keeps a child from being added to the same parent twice.
    if (parent != nullptr && !parent->Children.Holds(*this)) {
        parent->Children.AddBase(this);
        NotifyMembership(change::Added, this);
    }
    return true;
}

// --- Data instance --------------------------------------------------------------

TOMEDataInst::TOMEDataInst() {
    LoadErrorCode = 6;
    KindCode = kind::DataInst;
}

TOMEDataInst::~TOMEDataInst() {
    if (Object != nullptr) Object->DataInstances.Extract(this);
    DestroyAll(IncomingLinks);
    DestroyAll(OutgoingLinks);
    // Saved results of this data stay in their runs without it.
    if (Object != nullptr) {
        TOMEParseResList& saved = Object->RunValues;
        // Walks backwards because Extract shrinks the list, so the indexes still to visit stay
        // valid.
        for (int i = saved.Count() - 1; i >= 0; --i) {
            TOMEParseRes* result = saved.ItemAt(i);
            if (result->ParentData != this) continue;
            saved.Extract(result);
            result->ParentData = nullptr;
        }
    }
    if (TOMEProjectData* data = CurrentProjectData()) {
        // A free-standing instance has no object list to search, so its results are looked up in
        // the project-wide ParseResults instead.
        if (Object == nullptr) {
            for (TOMEParseRes* result : data->ParseResults)
                if (result->ParentData == this) result->ParentData = nullptr;
        }
        // An entry that saves this instance saves nothing any more.
        TOMEMainSaveValueList& entries = data->SaveValues;
        for (int i = entries.Count() - 1; i >= 0; --i) {
            TOMESaveValue* entry = entries.ItemAt(i);
            if (entry->DataInst != this) continue;
            if (entry->SaveType == SVT_DATAINST)
                delete entry;
            else
                entry->DataInst = nullptr;
        }
    }
    // The field is cleared before the delete, so it never points at a destroyed value.
    TOMEValue* value = Value;
    Value = nullptr;
    delete value;
    LeaveMainList();
}

int TOMEDataInst::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->DataInsts.PositionOf(this);
}

void TOMEDataInst::SetDataTemplate(TOMEDataTemp* value) { SetField(DataTemplate, value); }
void TOMEDataInst::SetDescription(const std::string& value) { SetField(Description, value); }
void TOMEDataInst::SetLastRunStep(std::int32_t value) { SetField(LastRunStep, value); }
void TOMEDataInst::SetObject(TOMEDObject* value) { SetField(Object, value); }

// --- Data link ------------------------------------------------------------------

TOMEDataLink::TOMEDataLink() {
    LoadErrorCode = 7;
    KindCode = kind::DataLink;
}

// The main link list unhooks the link from the lists of both ends.
TOMEDataLink::~TOMEDataLink() { LeaveMainList(); }

int TOMEDataLink::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->DataLinks.PositionOf(this);
}

void TOMEDataLink::SetComment(const std::string& value) { SetField(Comment, value); }
void TOMEDataLink::SetDestination(TOMEDataInst* value) {
    SetField(Destination, value);
    KeyFieldsChanged();
}
void TOMEDataLink::SetPercentage(std::int32_t value) { SetField(Percentage, value); }
void TOMEDataLink::SetSource(TOMEDataInst* value) {
    SetField(Source, value);
    KeyFieldsChanged();
}

// Null when there is no source; it is also null when the source instance is free-standing and has
// no object.
TOMEDObject* TOMEDataLink::SourceObject() const { return Source == nullptr ? nullptr : Source->Object; }

TOMEDObject* TOMEDataLink::DestinationObject() const {
    return Destination == nullptr ? nullptr : Destination->Object;
}

}  // namespace dorirav
