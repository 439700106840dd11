/*
 * Keeps the process-wide project context and the base item's notice and list-membership logic.
 * NotifyChange marks the project modified and sends a notice only when the item is unlocked, in
 * its main list and a context is installed. The destructor and LeaveMainList detach the item from
 * the lists holding it.
 */
#include "model/abstract_object.h"

#include <algorithm>

#include "model/item_list.h"

namespace dorirav {

namespace {
ProjectContext* currentContext = nullptr;
}  // namespace

ProjectContext* CurrentContext() { return currentContext; }

void SetCurrentContext(ProjectContext* context) { currentContext = context; }

TOMEAbstractObject::TOMEAbstractObject() = default;

TOMEAbstractObject::~TOMEAbstractObject() {
    // Derived destructors have left the main list; whatever still refers to
    // this item forgets it now.
    HolderList holders = std::move(holders_);
    // Holders has one entry per list entry, so a list holding the item twice appears twice;
    // sorting and dropping duplicates calls Forget once per list.
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (TOMEAbstractList* list : holders) list->Forget(this);
}

std::uint8_t TOMEAbstractObject::LoadFromStream(TTaggedReader&) { return LoadErrorCode; }

std::uint8_t TOMEAbstractObject::SaveToStream(TTaggedWriter&) const { return LoadErrorCode; }

bool TOMEAbstractObject::NoticesDue() const { return !UpdateLocked && InMainList && CurrentContext() != nullptr; }

void TOMEAbstractObject::NotifyChange(std::uint8_t operation) const {
    if (!NoticesDue()) return;
    ProjectContext* context = CurrentContext();
    context->MarkModified();
    context->Notify({operation, KindCode, 0, 0, const_cast<TOMEAbstractObject*>(this)});
}

void TOMEAbstractObject::EndUpdate() {
    // The lock is cleared first so NoticesDue lets one Changed notice through, sent whether or not
    // a field changed.
    UpdateLocked = false;
    NotifyChange(change::Changed);
}

void TOMEAbstractObject::LeaveMainList() {
    if (!InMainList) return;
    auto owner = std::find_if(holders_.begin(), holders_.end(),
                              [](const TOMEAbstractList* list) { return list->Owning; });
    if (owner != holders_.end()) (*owner)->Remove(this);
    InMainList = false;
}

void TOMEAbstractObject::KeyFieldsChanged() {
    for (TOMEAbstractList* list : holders_) list->KeyChanged(this);
}

}  // namespace dorirav
