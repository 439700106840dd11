/*
 * Holds the process-wide current project data and a scope guard that swaps it for a block, and
 * implements the project data: its twelve main lists built against itself, id counters, clearing,
 * and reading and writing the body. Item code finds its neighbours through the current project
 * data, so each operation here that can run item code first makes this data current. Loading reads
 * every list, then the excluded set and the messages, and only after everything is read resolves
 * the references and repairs them, in that order.
 */
#include "model/project_data.h"

#include "model/tagged_stream.h"
#include "model/temporal.h"
#include "model/value.h"

namespace dorirav {

namespace {
// A single plain global, so only one project data is current at a time for the whole process.
TOMEProjectData* currentProjectData = nullptr;
}  // namespace

TOMEProjectData* CurrentProjectData() { return currentProjectData; }

void SetCurrentProjectData(TOMEProjectData* data) { currentProjectData = data; }

// Scopes nest: each one restores whatever was current before it, including none.
CurrentProjectDataScope::CurrentProjectDataScope(TOMEProjectData* data) : previous_(CurrentProjectData()) {
    SetCurrentProjectData(data);
}

CurrentProjectDataScope::~CurrentProjectDataScope() { SetCurrentProjectData(previous_); }

TOMEProjectData::TOMEProjectData()
    : Classes(*this),
      DataTemps(*this),
      Models(*this),
      Symbols(*this),
      DObjects(*this),
      DataInsts(*this),
      DataLinks(*this),
      ParseResults(*this),
      SaveValues(*this),
      ParseLibs(*this),
      Temporals(*this),
      Values(*this) {}

TOMEProjectData::~TOMEProjectData() { ClearAll(); }

std::int32_t TOMEProjectData::NextClassID() { return ProjectOpen ? ++ClassIDCounter : 0; }
// The counter is incremented before it is returned: after ResetCounters the first object gets 0
// and the next 1. With no project open the call returns 0 and leaves the counter alone.
std::int32_t TOMEProjectData::NextObjectID() { return ProjectOpen ? ++ObjectIDCounter : 0; }
std::int32_t TOMEProjectData::NextRunCode() { return ProjectOpen ? ++RunCodeCounter : 0; }

void TOMEProjectData::ResetCounters() {
    ClassIDCounter = 0;
    ObjectIDCounter = -1;
    RunCodeCounter = 0;
}

void TOMEProjectData::ClearAll() {
    // The destructors look up their neighbours in the current project.
    CurrentProjectDataScope scope(this);
    // The excluded set is emptied before the objects go, so it never holds a destroyed object;
    // links and run results go before the objects and data instances they point at.
    ObjectsNotToRun.Clear();
    RunMessages.Clear();
    DataLinks.Clear();
    ParseResults.Clear();
    ParseLibs.Clear();
    SaveValues.Clear();
    DObjects.Clear();
    DataInsts.Clear();
    Symbols.Clear();
    Models.Clear();
    DataTemps.Clear();
    Classes.Clear();
    Values.Clear();
    Temporals.Clear();
}

std::uint8_t TOMEProjectData::SaveBody(TTaggedWriter& writer) const {
    // The scope takes a non-const pointer; saving itself only reads.
    CurrentProjectDataScope scope(const_cast<TOMEProjectData*>(this));
    for (const TOMEAbstractList* list : MainLists())
        if (std::uint8_t code = list->SaveToStream(writer, true)) return code;
    if (std::uint8_t code = ObjectsNotToRun.SaveToStream(writer)) return code;
    return RunMessages.SaveToStream(writer);
}

std::uint8_t TOMEProjectData::LoadBody(TTaggedReader& reader) {
    // ClearAll sets up its own scope, so clearing can happen before this one is opened.
    ClearAll();
    CurrentProjectDataScope scope(this);
    std::uint8_t code = 0;
    for (TOMEAbstractList* list : MainLists()) {
        code = list->LoadFromStream(reader, true);
        if (code != 0) break;
    }
    if (code == 0) code = ObjectsNotToRun.LoadFromStream(reader);
    if (code == 0) code = RunMessages.LoadFromStream(reader);
    // On failure the counters and the open flag stay as they were; only the items are dropped.
    if (code != 0) {
        // Nothing has been resolved yet, so every item can go as it is.
        ClearAll();
        return code;
    }
    // References are resolved only after every list is read, because an item refers by index to
    // lists that come later in the body; repairs need the resolved pointers, so they follow.
    UpdateAllPointers();
    RepairedReferences = RepairReferences();
    return 0;
}

void TOMEProjectData::UpdateAllPointers() {
    CurrentProjectDataScope scope(this);
    for (TOMEAbstractList* list : MainLists()) list->UpdateItemPointers();
}

std::array<TOMEAbstractList*, 12> TOMEProjectData::MainLists() {
    // Body order: both overloads must list the same lists in the same order, and reordering them
    // changes what saved files contain.
    return {&Classes, &DataTemps,    &Models,     &Symbols,   &DObjects,  &DataInsts,
            &DataLinks, &ParseResults, &SaveValues, &ParseLibs, &Temporals, &Values};
}

std::array<const TOMEAbstractList*, 12> TOMEProjectData::MainLists() const {
    return {&Classes, &DataTemps,    &Models,     &Symbols,   &DObjects,  &DataInsts,
            &DataLinks, &ParseResults, &SaveValues, &ParseLibs, &Temporals, &Values};
}

}  // namespace dorirav
