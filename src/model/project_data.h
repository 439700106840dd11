#pragma once
// The data of the open project: one main list per item type, the objects
// excluded from runs, the user messages of models and the id counters, with
// the reading and writing of the project body.

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/item_list.h"
#include "model/items.h"

namespace dorirav {

class TTaggedReader;
class TTaggedWriter;

class TOMEProjectData {
public:
    TOMEProjectData();
    // Destroys every item.
    ~TOMEProjectData();
    TOMEProjectData(const TOMEProjectData&) = delete;
    TOMEProjectData& operator=(const TOMEProjectData&) = delete;

    // The main lists, in the order of the project body.
    TOMEMainClassList Classes;
    TOMEMainDataTempList DataTemps;
    TOMEMainModelList Models;
    TOMEMainSymbolList Symbols;
    TOMEMainDObjectList DObjects;
    TOMEMainDataInstList DataInsts;
    TOMEMainDataLinkList DataLinks;
    TOMEMainParseResList ParseResults;
    TOMEMainSaveValueList SaveValues;
    TOMEMainParseLibList ParseLibs;
    TOMEMainTemporalList Temporals;
    TOMEMainValueList Values;

    TObjectsNotToRunClass ObjectsNotToRun;
    TModelRunMessagesList RunMessages;

    // Counters of the last id handed out; a new project starts them at 0,
    // -1 and 0 (the first object, the global object, gets id 0).
    std::int32_t ClassIDCounter = 0;
    std::int32_t ObjectIDCounter = -1;
    std::int32_t RunCodeCounter = 0;
    bool ProjectOpen = false;

    // Increment the counter and return the new id; 0 with no project open.
    std::int32_t NextClassID();
    std::int32_t NextObjectID();
    std::int32_t NextRunCode();
    void ResetCounters();

    // Destroys every item (objects and runs first, so that no cascade finds
    // a half-destroyed neighbour) and empties both small sets; counters and
    // the open flag stay.
    void ClearAll();

    // Writes the twelve main lists in full form, then the objects excluded
    // from runs and the run messages. Returns 0 or the code of the first
    // list that failed.
    std::uint8_t SaveBody(TTaggedWriter& writer) const;
    // Reads what SaveBody writes into this (emptied first) project data,
    // stopping at the first failing list, then resolves every item's
    // references. Returns 0 or the failing list's code; on failure the
    // project data is left empty.
    std::uint8_t LoadBody(TTaggedReader& reader);
    // Calls UpdatePointers on every item of every main list, classes first.
    void UpdateAllPointers();
    // Brings the resolved references of a load into agreement: sub-lists
    // keep only the items that name their owner and gain those missing,
    // a value belongs only to the item it names as parent, and a loop of
    // parents is cut. Returns the number of repairs (0 for any file the
    // program wrote). LoadBody calls it and keeps the count.
    std::size_t RepairReferences();
    std::size_t RepairedReferences = 0;

    // The twelve main lists in body order.
    std::array<TOMEAbstractList*, 12> MainLists();
    std::array<const TOMEAbstractList*, 12> MainLists() const;

private:
    // Cuts every loop in the object hierarchy; returns how many.
    std::size_t BreakParentLoops();
};

// The project data of the process (one project at a time), or none. Items
// look up their main lists here.
TOMEProjectData* CurrentProjectData();
void SetCurrentProjectData(TOMEProjectData* data);

// Makes a project data current for a scope and restores the previous one.
class CurrentProjectDataScope {
public:
    explicit CurrentProjectDataScope(TOMEProjectData* data);
    ~CurrentProjectDataScope();
    CurrentProjectDataScope(const CurrentProjectDataScope&) = delete;
    CurrentProjectDataScope& operator=(const CurrentProjectDataScope&) = delete;

private:
    TOMEProjectData* previous_;
};

}  // namespace dorirav
