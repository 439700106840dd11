// The requests that give a C plug-in what it cannot read from the items
// themselves: names, IDs, parts, elements and shapes of values, and lists
// as arrays.

#include <cstring>

#include "model/items_class.h"
#include "model/items_object.h"
#include "model/items_run.h"
#include "model/temporal.h"
#include "model/value.h"
#include "plugins/host/request_host.h"
#include "project/manager.h"
#include "project/value_text.h"

namespace dorirav::plugins {

namespace {

// The largest value a plug-in may ask for (elements).
constexpr std::int64_t kMaxShapeElements = std::int64_t{1} << 26;

// Tries each item type in turn with dynamic_cast and takes the first match: the Name field for
// some types, text the item builds for data instances, links, parse results, save values and
// values, and an empty string for any other type.
std::string NameOf(const TOMEAbstractObject& item) {
    if (auto* p = dynamic_cast<const TOMEClass*>(&item)) return p->Name;
    if (auto* p = dynamic_cast<const TOMEModel*>(&item)) return p->Name;
    if (auto* p = dynamic_cast<const TOMEDataTemp*>(&item)) return p->Name;
    if (auto* p = dynamic_cast<const TOMESymbol*>(&item)) return p->Name;
    if (auto* p = dynamic_cast<const TOMEDObject*>(&item)) return p->Name;
    if (auto* p = dynamic_cast<const TOMEDataInst*>(&item)) return p->DataInstText();
    if (auto* p = dynamic_cast<const TOMEDataLink*>(&item)) return p->LinkText();
    if (auto* p = dynamic_cast<const TOMEParseRes*>(&item)) return p->MakeParseResName();
    if (auto* p = dynamic_cast<const TOMEParseLib*>(&item)) return p->Name;
    if (auto* p = dynamic_cast<const TOMESaveValue*>(&item)) return p->MakeSaveValueName();
    if (auto* p = dynamic_cast<const TOMEValue*>(&item)) return p->LocationText();
    return {};
}

// An element position checked against the value's size.
void CheckElement(RequestArguments& a, const TOMEValue& value, std::int32_t x, std::int32_t y) {
    // Positions are 1-based and inclusive: for a 3 x 2 value x runs 1..3 and y 1..2, so [0,1] or
    // [4,1] is refused with the size in the message.
    if (x < 1 || x > value.Width() || y < 1 || y > value.Height())
        throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE,
                        "element [" + std::to_string(x) + "," + std::to_string(y) + "] is outside the value's " +
                            std::to_string(value.Width()) + " x " + std::to_string(value.Height()));
}

// Copies any range of item pointers to const base pointers, the form StoreReferences takes.
template <class List>
std::vector<const TOMEAbstractObject*> Entries(const List& list) {
    return std::vector<const TOMEAbstractObject*>(list.begin(), list.end());
}

}  // namespace

// Gives plain forms of data a C plug-in cannot read from the items; returns false for any other
// code, which Perform then refuses.
bool RequestHost::PerformPlainForms(RequestArguments& a) {
    TOMEProjectData& d = manager_.GetFileAccess();
    switch (a.Code()) {
    case DORIRAV_GetItemName: {
        const void* reference = a.Reference(1);
        const TOMEAbstractObject* item = FindLiveAny(d, reference);
        // A free value is in no project list, so FindLiveAny misses it; Value(1) then reads A1 as
        // the free value.
        if (item == nullptr && handedOut_.IsFreeValue(reference)) item = &a.Value(1);
        if (item == nullptr) throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "A1 is not a live item");
        a.StoreText(NameOf(*item));
        return true;
    }
    case DORIRAV_GetItemID: {
        // A dead reference gives nullptr, and dynamic_cast of nullptr gives nullptr, so it reaches
        // the refusal, as a live item of another type does.
        const TOMEAbstractObject* item = FindLiveAny(d, a.Reference(1));
        if (auto* p = dynamic_cast<const TOMEClass*>(item)) a.StoreInteger(p->ClassID);
        else if (auto* p = dynamic_cast<const TOMEDObject*>(item)) a.StoreInteger(p->ObjectID);
        else if (auto* p = dynamic_cast<const TOMEParseLib*>(item)) a.StoreInteger(p->RunCode);
        else throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "A1 is not a live class, object or run");
        return true;
    }
    case DORIRAV_GetInstanceValue: a.StoreReference(a.Item<TOMEDataInst>(1).Value); return true;
    case DORIRAV_SetValueFromText: {
        TOMEValue& value = a.Value(1);
        // The text is parsed into a separate value first, so a text that does not parse leaves the
        // target untouched.
        std::unique_ptr<TOMEValue> parsed = TextToValue(a.Text(2));
        if (!parsed) throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "A2 is not a value in its text form");
        // Assign copies into the existing value, so the address plug-ins hold stays the same;
        // false means the value could not take the new size.
        if (!value.Assign(*parsed)) throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "the value could not be resized");
        return true;
    }
    case DORIRAV_GetValueElement: {
        const TOMEValue& value = a.Value(1);
        const std::int32_t x = a.Integer(2);
        const std::int32_t y = a.Integer(3);
        // Checked only after every slot is read, so a missing slot is refused before a bad
        // position; the set case below does the same.
        CheckElement(a, value, x, y);
        a.StoreNumber(value.GetElement(x, y));
        return true;
    }
    case DORIRAV_SetValueElement: {
        TOMEValue& value = a.Value(1);
        const std::int32_t x = a.Integer(2);
        const std::int32_t y = a.Integer(3);
        const double number = a.Number(4);
        CheckElement(a, value, x, y);
        value.SetElement(x, y, number);
        return true;
    }
    case DORIRAV_GetValueSize: {
        const TOMEValue& value = a.Value(1);
        const std::int32_t size[2] = {value.Width(), value.Height()};
        // Two integers are written one after the other: the width at the result address and the
        // height right after it, e.g. a 3 x 2 value gives 3 then 2.
        a.StoreInteger(size[0]);
        std::memcpy(static_cast<char*>(a.ResultAddress()) + sizeof(std::int32_t), &size[1], sizeof size[1]);
        return true;
    }
    // Counts the entries as handed out, stale ones included; GetListItem checks each entry when it
    // is read.
    case DORIRAV_GetListCount: a.StoreInteger(static_cast<std::int32_t>(a.List(1).items.size())); return true;
    case DORIRAV_GetListItem: {
        // Stored before Index runs, so an index outside the list leaves none in the result.
        a.StoreNoneIfPossible();
        const HandedList& list = a.List(1);
        const std::int32_t index = a.Index(2, static_cast<int>(list.items.size()));
        // FindLiveAny is where an entry deleted since the list was made turns into none.
        a.StoreReference(FindLiveAny(d, list.items[static_cast<std::size_t>(index)]));
        return true;
    }
    // List(1) refuses anything that is not a handed list before FreeList is called.
    case DORIRAV_FreeList: handedOut_.FreeList(&a.List(1)); return true;
    // A1 is a flag byte; any nonzero value counts as true.
    case DORIRAV_FillClassArray: a.StoreReferences(Entries(manager_.ClassChoices(a.Byte(1) != 0))); return true;
    case DORIRAV_FillModelArray: a.StoreReferences(Entries(a.Item<TOMEClass>(1).Models)); return true;
    case DORIRAV_FillObjectArray: a.StoreReferences(Entries(manager_.ObjectChoices(a.Byte(1) != 0))); return true;
    case DORIRAV_FillDataTempArray: a.StoreReferences(Entries(a.Item<TOMEClass>(1).DataTemplates)); return true;
    case DORIRAV_GetItemClass: {
        const TOMEAbstractObject* item = FindLiveAny(d, a.Reference(1));
        if (auto* p = dynamic_cast<const TOMEDObject*>(item)) a.StoreReference(p->Class);
        else if (auto* p = dynamic_cast<const TOMEModel*>(item)) a.StoreReference(p->Class);
        else if (auto* p = dynamic_cast<const TOMEDataTemp*>(item)) a.StoreReference(p->Class);
        else throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "A1 is not a live object, model or data template");
        return true;
    }
    case DORIRAV_GetInstanceParts: {
        const TOMEDataInst& instance = a.Item<TOMEDataInst>(1);
        // Two references in order: the instance's object, then its data template.
        a.StoreReferences({instance.Object, instance.DataTemplate});
        return true;
    }
    case DORIRAV_GetLinkEnds: {
        const TOMEDataLink& link = a.Item<TOMEDataLink>(1);
        // Two references in order: the source, then the destination.
        a.StoreReferences({link.Source, link.Destination});
        return true;
    }
    case DORIRAV_GetValueForm: {
        const TOMEValue& value = a.Value(1);
        // The first byte gives the kind: 2 temporal, 1 matrix, 0 otherwise. Temporal is tested
        // first, so a value that reports both gives 2; the second byte is the precision.
        const char kindByte = value.IsTemporal() ? 2 : value.IsMatrix() ? 1 : 0;
        a.StoreBytes(std::string{kindByte, static_cast<char>(value.Precision())});
        return true;
    }
    case DORIRAV_SetValueShape: {
        TOMEValue& value = a.Value(1);
        const std::int32_t width = a.Integer(2);
        const std::int32_t height = a.Integer(3);
        const std::uint8_t precision = a.Byte(4);
        // Each side must be at least 1 and the product at most kMaxShapeElements, 2^26 or
        // 67108864; the product is taken in 64 bits, so e.g. 100000 x 100000 is refused without
        // overflowing.
        if (width < 1 || height < 1 || std::int64_t{width} * height > kMaxShapeElements)
            throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE,
                            "the size " + std::to_string(width) + " x " + std::to_string(height) + " is not allowed");
        // Every check comes before BeginUpdate, so a refused size or precision leaves the value
        // unchanged.
        if (!IsValidPrecision(precision)) throw a.Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE, "the precision is 0 to 3");
        value.BeginUpdate();
        value.ClearTemporal();
        value.MakeMatrix();
        // && stops at a failed SetPrecision, so Resize is not tried; the elements are zeroed only
        // when both succeed.
        const bool done = value.SetPrecision(static_cast<ValuePrecType>(precision), true) &&
                          value.Resize(width, height);
        if (done) value.ZeroData();
        // EndUpdate runs before the refusal below is thrown, so the update is closed on failure
        // too.
        value.EndUpdate();
        if (!done) throw a.Refused(DORIRAV_STATUS_OPERATION_ERROR, "the value could not take that size");
        return true;
    }
    default: return false;
    }
}

}  // namespace dorirav::plugins
