/*
 * Decodes the arguments of one plug-in request and writes its answer. A RequestArguments holds the
 * request code, the plug-in's result address and its array of argument addresses; the reading
 * helpers copy typed values out of those addresses and throw a RequestFailure built by Refused
 * when an address is missing or a reference is unknown, and the Store helpers fill result
 * structures the plug-in supplied. References are matched by address against the project's main
 * lists or against HandedOut, which owns values and lists made for plug-ins outside the project.
 */
#include "plugins/host/request_arguments.h"

#include <algorithm>
#include <cstring>

#include "model/items_class.h"
#include "model/items_object.h"
#include "model/items_run.h"
#include "model/temporal.h"
#include "model/value.h"

namespace dorirav::plugins {

namespace {

// Longest text argument read; a text without its NUL stops here.
constexpr std::size_t kMaxTextArgument = std::size_t{64} << 20;

}  // namespace

// Each use defines two specialisations: MainListOf returns the project's list for the type,
// ItemTypeName a label for it.
#define DORIRAV_MAIN_LIST(Type, Field, Label)                                        \
    template <>                                                                      \
    const TOMEItemList<Type>& MainListOf<Type>(const TOMEProjectData& data) {        \
        return data.Field;                                                           \
    }                                                                                \
    template <>                                                                      \
    const char* ItemTypeName<Type>() {                                               \
        return Label;                                                                \
    }
DORIRAV_MAIN_LIST(TOMEClass, Classes, "class")
DORIRAV_MAIN_LIST(TOMEModel, Models, "model")
DORIRAV_MAIN_LIST(TOMEDataTemp, DataTemps, "data template")
DORIRAV_MAIN_LIST(TOMESymbol, Symbols, "symbol")
DORIRAV_MAIN_LIST(TOMEDObject, DObjects, "object")
DORIRAV_MAIN_LIST(TOMEDataInst, DataInsts, "data instance")
DORIRAV_MAIN_LIST(TOMEDataLink, DataLinks, "data link")
DORIRAV_MAIN_LIST(TOMEParseRes, ParseResults, "run value")
DORIRAV_MAIN_LIST(TOMEParseLib, ParseLibs, "run")
DORIRAV_MAIN_LIST(TOMESaveValue, SaveValues, "save-value entry")
DORIRAV_MAIN_LIST(TOMETemporal, Temporals, "temporal definition")
DORIRAV_MAIN_LIST(TOMEValue, Values, "value")
#undef DORIRAV_MAIN_LIST

TOMEAbstractObject* FindLiveAny(const TOMEProjectData& data, const void* reference) {
    // The pointer is only cast, not read; each main list is asked for its position and the item
    // there, and the first list that yields an item supplies the non-const result.
    const auto* wanted = static_cast<const TOMEAbstractObject*>(reference);
    for (const TOMEAbstractList* list : data.MainLists()) {
        if (TOMEAbstractObject* item = list->ItemAtBase(list->PositionOf(wanted))) return item;
    }
    return nullptr;
}

bool HandedOut::IsFreeValue(const void* reference) const {
    return std::any_of(values.begin(), values.end(), [&](const auto& value) { return value.get() == reference; });
}

// Moves ownership of the matching value to the caller and drops its entry, so later IsFreeValue
// and Value lookups no longer find it; nullptr when no entry matches.
std::unique_ptr<TOMEValue> HandedOut::TakeFreeValue(const void* reference) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->get() != reference) continue;
        std::unique_ptr<TOMEValue> value = std::move(*it);
        values.erase(it);
        return value;
    }
    return nullptr;
}

HandedList* HandedOut::FindList(const void* reference) const {
    for (const auto& list : lists)
        if (list.get() == reference) return list.get();
    return nullptr;
}

// Erasing the owning pointer destroys the list; a handle the plug-in still holds then matches
// nothing in FindList and List refuses it.
void HandedOut::FreeList(const HandedList* list) {
    std::erase_if(lists, [&](const auto& entry) { return entry.get() == list; });
}

// Only the pointers are kept, so the plug-in's slot array and result memory must stay valid while
// this object is used.
RequestArguments::RequestArguments(std::int32_t code, void* result, void* const* slots, const TOMEProjectData& data,
                                   HandedOut& handedOut)
    : code_(code), result_(result), slots_(slots), data_(data), handedOut_(handedOut) {}

// For code 12 and the message index 5 is outside 0..3, the text becomes Request 12: index 5 is
// outside 0..3.
RequestFailure RequestArguments::Refused(std::int32_t status, const std::string& message) const {
    return RequestFailure(status, "Request " + std::to_string(code_) + ": " + message);
}

// Slots are numbered from 1, so slot 1 reads slots_[0]; there is no bound check, so callers pass
// only slot numbers the request's layout has.
void* RequestArguments::Slot(int slot) const { return slots_[slot - 1]; }

void* RequestArguments::Result() const {
    if (result_ == nullptr) throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, "the result address is missing");
    return result_;
}

const void* RequestArguments::Reference(int slot) const {
    void* address = Slot(slot);
    if (address == nullptr) throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, std::string("A") + Digit(slot) + " is missing");
    // The slot holds the address of a DoriravRef; a null reference inside it is returned as is for
    // the caller to judge.
    return *static_cast<DoriravRef*>(address);
}

// A reference counts as a value only if it is found among the project's values or HandedOut's free
// values; null or any other address is refused with an invalid-reference status.
TOMEValue& RequestArguments::Value(int slot) const {
    const void* reference = Reference(slot);
    if (reference != nullptr) {
        if (TOMEValue* value = FindLive<TOMEValue>(data_, reference)) return *value;
        for (const auto& value : handedOut_.values)
            if (value.get() == reference) return *value;
    }
    throw Refused(DORIRAV_STATUS_INVALID_REFERENCE, std::string("A") + Digit(slot) + " is not a live value");
}

HandedList& RequestArguments::List(int slot) const {
    if (HandedList* list = handedOut_.FindList(Reference(slot))) return *list;
    throw Refused(DORIRAV_STATUS_INVALID_REFERENCE, std::string("A") + Digit(slot) + " is not a list the host gave");
}

std::int32_t RequestArguments::Integer(int slot) const {
    void* address = Slot(slot);
    if (address == nullptr) throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, std::string("A") + Digit(slot) + " is missing");
    std::int32_t value = 0;
    // memcpy reads the plug-in's bytes without requiring int32 alignment of its address; Number
    // does the same for doubles.
    std::memcpy(&value, address, sizeof value);
    return value;
}

std::uint8_t RequestArguments::Byte(int slot) const {
    void* address = Slot(slot);
    if (address == nullptr) throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, std::string("A") + Digit(slot) + " is missing");
    return *static_cast<const std::uint8_t*>(address);
}

double RequestArguments::Number(int slot) const {
    void* address = Slot(slot);
    if (address == nullptr) throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, std::string("A") + Digit(slot) + " is missing");
    double value = 0;
    std::memcpy(&value, address, sizeof value);
    return value;
}

std::string RequestArguments::Text(int slot) const {
    void* address = Slot(slot);
    if (address == nullptr) throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, std::string("A") + Digit(slot) + " is missing");
    // The slot holds the address of a char pointer, not the text itself.
    const char* text = *static_cast<const char* const*>(address);
    if (text == nullptr) throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, std::string("A") + Digit(slot) + " holds no text");
    // strnlen stops at kMaxTextArgument, so a text without its NUL yields at most 64 MiB instead
    // of an unbounded scan.
    return std::string(text, ::strnlen(text, kMaxTextArgument));
}

std::int32_t RequestArguments::Index(int slot, int count) const {
    const std::int32_t index = Integer(slot);
    // With count 4, indices 0 to 3 pass and 4 is refused as outside 0..3; with count 0 every index
    // is refused.
    if (index < 0 || index >= count)
        throw Refused(DORIRAV_STATUS_INDEX_OUT_OF_RANGE,
                      "index " + std::to_string(index) + " is outside 0.." + std::to_string(count - 1));
    return index;
}

void RequestArguments::StoreText(std::string_view text) const {
    auto* out = static_cast<DoriravTextResult*>(Result());
    if (out->capacity > 0 && out->buffer == nullptr)
        throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, "the text result has a capacity but no buffer");
    // Capacity counts the NUL: capacity 6 and text abcdefgh copy abcde plus NUL and report length
    // 8, so a length at or above capacity tells the plug-in its buffer was short. A capacity of 0
    // or below writes only the length.
    const std::size_t room = out->capacity > 0 ? static_cast<std::size_t>(out->capacity) - 1 : 0;
    const std::size_t copied = std::min(room, text.size());
    if (out->capacity > 0) {
        std::memcpy(out->buffer, text.data(), copied);
        out->buffer[copied] = '\0';
    }
    out->length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
}

void RequestArguments::StoreBytes(std::string_view bytes) const {
    auto* out = static_cast<DoriravByteResult*>(Result());
    if (out->capacity > 0 && out->buffer == nullptr)
        throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, "the byte result has a capacity but no buffer");
    // Bytes get no terminator, so the whole capacity is usable: capacity 4 with 10 bytes copies 4
    // and reports length 10.
    const std::size_t room = out->capacity > 0 ? static_cast<std::size_t>(out->capacity) : 0;
    if (room > 0) std::memcpy(out->buffer, bytes.data(), std::min(room, bytes.size()));
    out->length = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
}

void RequestArguments::StoreInteger(std::int32_t value) const { std::memcpy(Result(), &value, sizeof value); }

void RequestArguments::StoreByte(std::uint8_t value) const { *static_cast<std::uint8_t*>(Result()) = value; }

void RequestArguments::StoreNumber(double value) const { std::memcpy(Result(), &value, sizeof value); }

void RequestArguments::StoreReference(const TOMEAbstractObject* item) const {
    *static_cast<DoriravRef*>(Result()) = const_cast<TOMEAbstractObject*>(item);
}

void RequestArguments::StoreHandle(const HandedList* list) const {
    *static_cast<DoriravRef*>(Result()) = const_cast<HandedList*>(list);
}

void RequestArguments::StoreReferences(const std::vector<const TOMEAbstractObject*>& items) const {
    auto* out = static_cast<DoriravRefArray*>(Result());
    if (out->capacity > 0 && out->items == nullptr)
        throw Refused(DORIRAV_STATUS_MISSING_ARGUMENT, "the array result has a capacity but no items");
    const std::size_t room = out->capacity > 0 ? static_cast<std::size_t>(out->capacity) : 0;
    for (std::size_t i = 0; i < std::min(room, items.size()); ++i)
        out->items[i] = const_cast<TOMEAbstractObject*>(items[i]);
    // count is the full number of items, not the number written: capacity 2 with 5 items fills 2
    // and reports 5, so the plug-in can size a second call.
    out->count = static_cast<std::int32_t>(items.size());
}

void RequestArguments::StoreNoneIfPossible() const {
    // Unlike Result, a missing result address is not refused here; nothing is written.
    if (result_ != nullptr) *static_cast<DoriravRef*>(result_) = nullptr;
}

}  // namespace dorirav::plugins
