/*
 * Implements the life cycle and setters of run items: saved run values, run library entries,
 * save-value entries, the set of objects excluded from runs, and the lookup of model messages.
 * Each constructor stamps its kind's load error code and kind tag. Destructors first detach the
 * item from every neighbour list that holds it, then leave the main list, so no list keeps a
 * pointer to a destroyed item. IndexOf and the neighbour lookups go through the current project
 * data, which the caller must have set.
 */
#include "model/items_run.h"

#include "model/items_class.h"
#include "model/items_object.h"
#include "model/project_data.h"
#include "model/value.h"

namespace dorirav {

// --- Saved run value ------------------------------------------------------------

TOMEParseRes::TOMEParseRes() {
    // Each item kind stamps its own load error code and kind tag; this file uses 8, 9 and 10 for
    // saved values, run entries and save-value entries.
    LoadErrorCode = 8;
    KindCode = kind::ParseRes;
}

TOMEParseRes::~TOMEParseRes() {
    if (ParentData != nullptr && ParentData->Object != nullptr) ParentData->Object->RunValues.Extract(this);
    if (Run != nullptr) Run->ParseResults.Extract(this);
    // Value is cleared before the delete, so the value's destructor, which resets its owner's
    // Value, finds it already none.
    TOMEValue* value = Value;
    Value = nullptr;
    delete value;
    // Leaving the main list comes last, after both owner lists have let go of this item.
    LeaveMainList();
}

int TOMEParseRes::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    // With no current project data there is no list to search, so the position is -1.
    return data == nullptr ? -1 : data->ParseResults.PositionOf(this);
}

void TOMEParseRes::SetParentData(TOMEDataInst* value) {
    // Returning on an equal pointer keeps a listed value from being extracted and added back to
    // the same RunValues.
    if (ParentData == value) return;
    // Only an item in its main list moves between RunValues lists; an unlisted one only records
    // the new pointer.
    if (InMainList && ParentData != nullptr && ParentData->Object != nullptr)
        ParentData->Object->RunValues.Extract(this);
    ParentData = value;
    // The Holds check keeps the new object's RunValues from getting this saved value twice.
    if (InMainList && value != nullptr && value->Object != nullptr && !value->Object->RunValues.Holds(*this))
        value->Object->RunValues.AddBase(this);
}

void TOMEParseRes::SetRun(TOMEParseLib* value) { SetField(Run, value); }
void TOMEParseRes::SetRunStep(std::int32_t value) { SetField(RunStep, value); }

// --- Run library entry ------------------------------------------------------------

TOMEParseLib::TOMEParseLib() {
    LoadErrorCode = 9;
    KindCode = kind::ParseLib;
}

TOMEParseLib::~TOMEParseLib() {
    // Each result is extracted before it is deleted, so Last() moves on to the next one and the
    // result's own destructor finds nothing to extract from this run.
    while (TOMEParseRes* result = ParseResults.Last()) {
        ParseResults.Extract(result);
        delete result;
    }
    LeaveMainList();
}

int TOMEParseLib::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->ParseLibs.PositionOf(this);
}

void TOMEParseLib::SetDate(const std::string& value) { SetField(Date, value); }
void TOMEParseLib::SetDescription(const std::string& value) { SetField(Description, value); }
void TOMEParseLib::SetName(const std::string& value) { SetField(Name, value); }
void TOMEParseLib::SetTime(const std::string& value) { SetField(Time, value); }

// --- Save-value entry -------------------------------------------------------------

TOMESaveValue::TOMESaveValue() {
    LoadErrorCode = 10;
    KindCode = kind::SaveValue;
}

TOMESaveValue::~TOMESaveValue() { LeaveMainList(); }

int TOMESaveValue::IndexOf() const {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? -1 : data->SaveValues.PositionOf(this);
}

void TOMESaveValue::SetDataInst(TOMEDataInst* value) {
    // Setting an instance also switches SaveType but leaves DataTemp as it was; MakeSaveValueName
    // then reads only DataInst.
    if (DataInst == value) return;
    DataInst = value;
    SaveType = SVT_DATAINST;
    NotifyChange(change::Changed);
}

void TOMESaveValue::SetDataTemp(TOMEDataTemp* value) {
    if (DataTemp == value) return;
    DataTemp = value;
    SaveType = SVT_DATATEMP;
    NotifyChange(change::Changed);
}

// Changing only the type switches which pointer MakeSaveValueName reads, without touching either
// pointer.
void TOMESaveValue::SetSaveType(TSaveValueType value) { SetField(SaveType, value); }
void TOMESaveValue::SetSaveWhen(std::int32_t value) { SetField(SaveWhen, value); }

// --- Objects excluded from runs -------------------------------------------------------

TObjectsNotToRunClass::TObjectsNotToRunClass() : TOMEDObjectList(false) {
    LoadErrorCode = ErrorCode;
    KindCode = kind::NotToRun;
}

namespace {

// Announces the change with the object and marks the project modified; does nothing at all when
// there is no project context.
void NotifyExclusion(std::uint8_t operation, TOMEDObject* object) {
    ProjectContext* context = CurrentContext();
    if (context == nullptr) return;
    context->Notify({operation, kind::NotToRun, 0, 0, object});
    context->MarkModified();
}

}  // namespace

void TObjectsNotToRunClass::Exclude(TOMEDObject* object) {
    // Null objects, members already held, and calls with no project context are all refused
    // silently, with no notice.
    if (object == nullptr || Holds(*object) || CurrentContext() == nullptr) return;
    AddBase(object);
    NotifyExclusion(change::Added, object);
}

void TObjectsNotToRunClass::Include(TOMEDObject* object) {
    // A non-member gives neither a change nor a notice.
    if (!Contains(object)) return;
    Extract(object);
    NotifyExclusion(change::Removed, object);
}

bool TObjectsNotToRunClass::IsExcluded(const TOMEDObject* object) const { return Contains(object); }

void TObjectsNotToRunClass::ClearAll() {
    // Emptying sends no notice per object; it only marks the project modified when there is a
    // context.
    Clear();
    if (ProjectContext* context = CurrentContext()) context->MarkModified();
}

void TObjectsNotToRunClass::AddAllTo(TOMEDObjectList& list) const {
    for (TOMEDObject* object : *this) list.AddBase(object);
}

void TObjectsNotToRunClass::AssignFrom(const TOMEDObjectList& list) {
    // Replaces the members with no notice and no modified mark; the Holds check drops duplicates
    // in `list`, so {A, B, A} gives {A, B}.
    Clear();
    for (TOMEDObject* object : list)
        if (!Holds(*object)) AppendLoaded(object);
}

// --- Run messages ------------------------------------------------------------------

std::string TModelRunMessagesList::MessageText(std::int32_t number) const {
    // Linear scan in insertion order, so for two entries numbered 5 the earlier one's text wins.
    for (const Entry& entry : entries_)
        if (entry.Number == number) return entry.Text;
    return {};
}

}  // namespace dorirav
