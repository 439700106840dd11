// The requests on the project's item lists and runs.

#include "model/items_class.h"
#include "model/items_object.h"
#include "model/items_run.h"
#include "model/temporal.h"
#include "model/value.h"
#include "plugins/host/request_host.h"
#include "project/manager.h"
#include "project/run_engine.h"

namespace dorirav::plugins {

namespace {

// Stores the size of the main list of item type T as the integer result.
template <class T>
void StoreCount(RequestArguments& a, const TOMEProjectData& data) {
    a.StoreInteger(MainListOf<T>(data).Count());
}

// The item at an index: none, and the index status, when it is outside the list.
template <class T>
void StoreAt(RequestArguments& a, const TOMEProjectData& data) {
    const TOMEItemList<T>& list = MainListOf<T>(data);
    // Index throws before the second store, so this none is what the plug-in finds after an index
    // refusal.
    a.StoreNoneIfPossible();
    // Index accepts 0 up to Count minus 1, e.g. with 3 items the index 3 is refused, so ItemAt
    // only gets a position inside the list.
    a.StoreReference(list.ItemAt(a.Index(1, list.Count())));
}

// Only free items the host handed out may join the project; a plug-in has
// no other way to make one, so anything else is refused before use.
template <class T>
[[noreturn]] void RefuseAdd(RequestArguments& a) {
    // A1 is read first, so any refusal Reference gives for the slot itself comes before this one.
    a.Reference(1);
    throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE,
                    std::string("A1 is not a free ") + ItemTypeName<T>() + " the host handed out");
}

// Throws OPERATION_ERROR, with the class name in the message, before any deletion starts; a class
// that is not predefined passes.
void RefusePredefined(RequestArguments& a, const TOMEClass& someClass) {
    if (someClass.IsPredefined())
        throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR,
                        "The class " + someClass.Name + " is managed by DORIRavevid and cannot be deleted.");
}

// Copies any range of item pointers, e.g. TOMEDObject pointers, to base pointers so they fit in a
// HandedList.
std::vector<TOMEAbstractObject*> AsItems(const auto& items) {
    return std::vector<TOMEAbstractObject*>(items.begin(), items.end());
}

}  // namespace

// The requests on the item lists; returns false for codes that belong to another group.
bool RequestHost::PerformItems(RequestArguments& a) {
    TOMEManager& m = manager_;
    TOMEProjectData& d = m.GetFileAccess();
    switch (a.Code()) {
    case DORIRAV_GetClassCount: StoreCount<TOMEClass>(a, d); return true;
    case DORIRAV_GetClassByID: a.StoreReference(m.GetClassByID(a.Integer(1))); return true;
    case DORIRAV_GetClass: StoreAt<TOMEClass>(a, d); return true;
    case DORIRAV_GetGlobalClass: a.StoreReference(m.GetGlobalClass()); return true;
    // RefuseAdd is [[noreturn]], so this and each later Add case never falls through into the next
    // case label.
    case DORIRAV_AddClass: RefuseAdd<TOMEClass>(a);
    case DORIRAV_DeleteClass: {
        TOMEClass& someClass = a.Item<TOMEClass>(1);
        // Checked before DeleteClass, so a predefined class stays in the project.
        RefusePredefined(a, someClass);
        m.DeleteClass(&someClass);
        return true;
    }
    case DORIRAV_GetDObjectCount: StoreCount<TOMEDObject>(a, d); return true;
    case DORIRAV_GetDObjectByID: a.StoreReference(m.GetDObjectByID(a.Integer(1))); return true;
    case DORIRAV_GetDObject: StoreAt<TOMEDObject>(a, d); return true;
    case DORIRAV_GetDObjectsOfClass:
    case DORIRAV_GetLinksBetween:
    case DORIRAV_GetObjectsNotToRun: {
        // The three cases share the handing out: the list is built, kept by handedOut_ until
        // FreeList, and its address stored as a handle.
        auto list = std::make_unique<HandedList>();
        // Item checks its slots before anything is pushed into handedOut_; a refusal frees the new
        // list with its unique_ptr, so nothing is handed out.
        if (a.Code() == DORIRAV_GetDObjectsOfClass) list->items = AsItems(m.GetDObjectsOfClass(&a.Item<TOMEClass>(1)));
        else if (a.Code() == DORIRAV_GetLinksBetween)
            list->items = AsItems(m.GetLinksBetween(&a.Item<TOMEDObject>(1), &a.Item<TOMEDObject>(2)));
        else list->items = AsItems(m.GetObjectsNotToRun());
        handedOut_.lists.push_back(std::move(list));
        // Only the unique_ptr moved into the vector, so back().get() is the same HandedList built
        // above.
        a.StoreHandle(handedOut_.lists.back().get());
        return true;
    }
    case DORIRAV_AddDObject: RefuseAdd<TOMEDObject>(a);
    case DORIRAV_DeleteDObject: {
        TOMEDObject& object = a.Item<TOMEDObject>(1);
        // The object whose ObjectID is kGlobalObjectID is refused; every other live object may be
        // deleted.
        if (object.ObjectID == kGlobalObjectID)
            throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "The global object cannot be deleted.");
        m.DeleteDObject(&object);
        return true;
    }
    case DORIRAV_GetGlobalObject: a.StoreReference(m.GetGlobalObject()); return true;
    case DORIRAV_AddModel: RefuseAdd<TOMEModel>(a);
    case DORIRAV_DeleteModel: m.DeleteModel(&a.Item<TOMEModel>(1)); return true;
    case DORIRAV_GetModelCount: StoreCount<TOMEModel>(a, d); return true;
    case DORIRAV_GetModel: StoreAt<TOMEModel>(a, d); return true;
    case DORIRAV_GetSymbolCount: StoreCount<TOMESymbol>(a, d); return true;
    case DORIRAV_GetSymbol: StoreAt<TOMESymbol>(a, d); return true;
    case DORIRAV_AddSymbol: RefuseAdd<TOMESymbol>(a);
    case DORIRAV_DeleteSymbol: m.DeleteSymbol(&a.Item<TOMESymbol>(1)); return true;
    case DORIRAV_DeleteModelSymbols: m.DeleteModelSymbols(&a.Item<TOMEModel>(1)); return true;
    case DORIRAV_GetDataTempCount: StoreCount<TOMEDataTemp>(a, d); return true;
    case DORIRAV_GetDataTemp: StoreAt<TOMEDataTemp>(a, d); return true;
    case DORIRAV_AddDataTemp: RefuseAdd<TOMEDataTemp>(a);
    case DORIRAV_DeleteDataTemp: {
        TOMEDataTemp& dataTemp = a.Item<TOMEDataTemp>(1);
        // A data template without a class skips the predefined check; one whose class is
        // predefined cannot be deleted.
        if (dataTemp.Class != nullptr) RefusePredefined(a, *dataTemp.Class);
        m.DeleteDataTemp(&dataTemp);
        return true;
    }
    case DORIRAV_SetDefaultView: {
        TOMEDataTemp& dataTemp = a.Item<TOMEDataTemp>(1);
        const std::uint8_t viewKind = a.Byte(2);
        // Values above defaultview::Map are refused before SetDefaultView runs, so only 0, 1 or 2
        // is ever set.
        if (viewKind > defaultview::Map) throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE, "the view kind is 0, 1 or 2");
        m.SetDefaultView(dataTemp, viewKind);
        return true;
    }
    case DORIRAV_GetDefaultView:
        a.StoreByte(static_cast<std::uint8_t>(m.GetDefaultView(a.Item<TOMEDataTemp>(1))));
        return true;
    case DORIRAV_GetDataInstCount: StoreCount<TOMEDataInst>(a, d); return true;
    case DORIRAV_GetDataInst: StoreAt<TOMEDataInst>(a, d); return true;
    case DORIRAV_FindDataInst: {
        // None is stored before either item is checked, so a refused A1 or A2 leaves none;
        // otherwise FindDataInst's answer overwrites it.
        a.StoreNoneIfPossible();
        TOMEDObject& object = a.Item<TOMEDObject>(1);
        // A1 is checked on the line before, so when both slots are bad the A1 message is the one
        // given.
        a.StoreReference(m.FindDataInst(&object, &a.Item<TOMEDataTemp>(2)));
        return true;
    }
    case DORIRAV_AddDataInst: RefuseAdd<TOMEDataInst>(a);
    case DORIRAV_GetDataLinkCount: StoreCount<TOMEDataLink>(a, d); return true;
    case DORIRAV_GetDataLink: StoreAt<TOMEDataLink>(a, d); return true;
    case DORIRAV_FindDataLink: a.StoreReference(m.FindDataLink(&a.Item<TOMEDataLink>(1))); return true;
    case DORIRAV_AddDataLink: RefuseAdd<TOMEDataLink>(a);
    case DORIRAV_DeleteDataLink: m.DeleteDataLink(&a.Item<TOMEDataLink>(1)); return true;
    case DORIRAV_GetParseResCount: StoreCount<TOMEParseRes>(a, d); return true;
    case DORIRAV_GetParseRes: StoreAt<TOMEParseRes>(a, d); return true;
    case DORIRAV_AddParseRes: RefuseAdd<TOMEParseRes>(a);
    case DORIRAV_DeleteParseRes: m.DeleteParseRes(&a.Item<TOMEParseRes>(1)); return true;
    case DORIRAV_GetParseLibCount: StoreCount<TOMEParseLib>(a, d); return true;
    case DORIRAV_GetParseLibByRunCode: a.StoreReference(m.GetParseLibByRunCode(a.Integer(1))); return true;
    case DORIRAV_GetParseLib: StoreAt<TOMEParseLib>(a, d); return true;
    case DORIRAV_AddParseLib: RefuseAdd<TOMEParseLib>(a);
    case DORIRAV_DeleteParseLib: m.DeleteParseLib(&a.Item<TOMEParseLib>(1)); return true;
    case DORIRAV_GetSaveValueCount: StoreCount<TOMESaveValue>(a, d); return true;
    case DORIRAV_GetSaveValue: StoreAt<TOMESaveValue>(a, d); return true;
    case DORIRAV_ClearSaveValues: m.ClearSaveValues(); return true;
    case DORIRAV_AddSaveValue: RefuseAdd<TOMESaveValue>(a);
    case DORIRAV_DeleteSaveValue: m.DeleteSaveValue(&a.Item<TOMESaveValue>(1)); return true;
    case DORIRAV_GetTemporalCount: StoreCount<TOMETemporal>(a, d); return true;
    case DORIRAV_GetTemporal: StoreAt<TOMETemporal>(a, d); return true;
    case DORIRAV_AddTemporal: RefuseAdd<TOMETemporal>(a);
    case DORIRAV_GetValueCount: StoreCount<TOMEValue>(a, d); return true;
    case DORIRAV_GetValue: StoreAt<TOMEValue>(a, d); return true;
    case DORIRAV_AddValue:
        // A free value has no data instance to belong to.
        a.Value(1);
        // A1 is checked first, so a bad reference gets INVALID_REFERENCE and a good one
        // OPERATION_ERROR; this case never adds a value.
        throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR,
                        "a free value has no data to belong to; SetValueFromText fills a project value");
    case DORIRAV_DeleteValue: {
        const void* reference = a.Reference(1);
        // A free value is taken out of handedOut_, and the returned unique_ptr is destroyed at
        // once, freeing it; only project values reach DeleteValue.
        if (handedOut_.TakeFreeValue(reference)) return true;
        // Not a free value, so it must be a live project value or it is refused.
        TOMEValue* value = FindLive<TOMEValue>(d, reference);
        if (value == nullptr) throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "A1 is not a live value");
        m.DeleteValue(value);
        return true;
    }
    case DORIRAV_Notify: {
        const std::uint8_t operation = a.Byte(1);
        const std::uint8_t itemKind = a.Byte(2);
        TOMEAbstractObject* item = nullptr;
        // A NULL A3 passes nullptr to NotifyViews. Otherwise the item must be live and its
        // KindCode must equal A2, e.g. a live class given with a model's kind code is refused.
        if (const void* reference = a.Reference(3)) {
            item = FindLiveAny(d, reference);
            if (item == nullptr || item->KindCode != itemKind)
                throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "A3 is not a live item of the kind A2 names");
        }
        // The operation is range-checked only after the item, so a bad A3 is reported before a bad
        // A1.
        if (operation > change::Changed) throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE, "the change is 0, 1 or 2");
        m.NotifyViews(operation, itemKind, a.Integer(4), a.Integer(5), item);
        return true;
    }
    default: return false;
    }
}

// Handles the codes from DORIRAV_RunModel to DORIRAV_RunSelectedObjects plus DORIRAV_SaveRunValue;
// any other code returns false before the clock is consulted.
bool RequestHost::PerformRuns(RequestArguments& a) {
    RunEngine& engine = manager_.GetRunEngine();
    const std::int32_t code = a.Code();
    if ((code < DORIRAV_RunModel || code > DORIRAV_RunSelectedObjects) && code != DORIRAV_SaveRunValue) return false;
    // A whole run started from inside a run would step the same clock twice.
    if ((code == DORIRAV_RunSystem || code == DORIRAV_RunSelectedObjects) && !manager_.GetRunClock().IsStopped())
        throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "a run is in progress");
    // Reads a phase byte and refuses anything above 2, e.g. 3; each request that takes a phase
    // reads it through this.
    const auto phaseIn = [&a](int slot) {
        const std::uint8_t phase = a.Byte(slot);
        if (phase > 2) throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE, "the phase is 0, 1 or 2");
        return phase;
    };
    switch (code) {
    case DORIRAV_RunModel: {
        const std::uint8_t phase = phaseIn(1);
        TOMEDObject& object = a.Item<TOMEDObject>(2);
        // A missing A3 and a NULL A3 both mean no run; any other reference must be a live run.
        TOMEParseLib* run = a.Has(3) ? a.ItemOrNone<TOMEParseLib>(3) : nullptr;
        a.StoreBool(engine.RunModel(phase, object, run));
        return true;
    }
    case DORIRAV_RunObjects: {
        const std::uint8_t phase = phaseIn(1);
        // With no Has test as in RunModel, A2 goes straight to ItemOrNone, where NULL means no
        // run.
        TOMEParseLib* run = a.ItemOrNone<TOMEParseLib>(2);
        a.StoreBool(engine.RunObjects(phase, run, a.Integer(3)));
        return true;
    }
    case DORIRAV_RunSystem: engine.RunSystem(); return true;
    case DORIRAV_RunObjectOf: {
        // The slots are read in the order A1, A2, A4, A5, A6, with A3 not read, so refusals come
        // in that order.
        const bool delayPass = a.Byte(1) != 0;
        const std::uint8_t phase = phaseIn(2);
        TOMEParseLib* run = a.ItemOrNone<TOMEParseLib>(4);
        const std::int32_t key = a.Integer(5);
        TOMEDataInst& instance = a.Item<TOMEDataInst>(6);
        a.StoreBool(engine.RunObjectOf(delayPass, phase, instance, key, run));
        return true;
    }
    case DORIRAV_RunSelectedObjects: {
        std::vector<TOMEDObject*> objects;
        // Each entry is looked up again among the live objects; one stale or foreign entry refuses
        // the whole request before the run starts.
        for (TOMEAbstractObject* item : a.List(1).items) {
            TOMEDObject* object = FindLive<TOMEDObject>(manager_.GetFileAccess(), item);
            if (object == nullptr)
                throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "the list holds something that is no live object");
            objects.push_back(object);
        }
        engine.RunSelectedObjects(objects);
        return true;
    }
    case DORIRAV_SaveRunValue: {
        TOMEDataInst& instance = a.Item<TOMEDataInst>(1);
        // Here A2 must name a live run: it is read with Item, so NULL is refused rather than taken
        // as none.
        engine.SaveRunValue(instance, &a.Item<TOMEParseLib>(2));
        return true;
    }
    default: return false;
    }
}

}  // namespace dorirav::plugins
