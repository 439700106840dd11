#pragma once
// Reading the arguments of one plug-in request and storing its result. Every
// reference is looked up in the project's live lists (never dereferenced
// before it is found there) and every missing slot is refused, so that a
// plug-in passing rubbish gets a status instead of harming the project.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dorirav/plugin.h"
#include "model/items.h"
#include "model/project_data.h"

namespace dorirav::plugins {

// A refused or failed request: its status and the message request 15 gives.
class RequestFailure : public std::runtime_error {
public:
    RequestFailure(std::int32_t status, const std::string& message) : std::runtime_error(message), status(status) {}
    std::int32_t status;
};

// A list of items the host handed to a plug-in (requests 33, 70, 104). Its
// entries are checked again on every read: an item deleted since reads as none.
struct HandedList {
    std::vector<TOMEAbstractObject*> items;
};

// What the host handed out that is not part of the project: free values
// (request 3) and lists. The request host owns them.
struct HandedOut {
    std::vector<std::unique_ptr<TOMEValue>> values;
    std::vector<std::unique_ptr<HandedList>> lists;

    bool IsFreeValue(const void* reference) const;
    std::unique_ptr<TOMEValue> TakeFreeValue(const void* reference);
    HandedList* FindList(const void* reference) const;
    void FreeList(const HandedList* list);
};

// The main list of each item type.
template <class T>
const TOMEItemList<T>& MainListOf(const TOMEProjectData& data);

// The live item of type T that `reference` names, or none.
template <class T>
T* FindLive(const TOMEProjectData& data, const void* reference) {
    const TOMEItemList<T>& list = MainListOf<T>(data);
    return list.ItemAt(list.PositionOf(static_cast<const TOMEAbstractObject*>(reference)));
}

// The live item of any type that `reference` names, or none.
TOMEAbstractObject* FindLiveAny(const TOMEProjectData& data, const void* reference);

// A readable name of each item type, for messages.
template <class T>
const char* ItemTypeName();

class RequestArguments {
public:
    RequestArguments(std::int32_t code, void* result, void* const* slots, const TOMEProjectData& data,
                     HandedOut& handedOut);

    std::int32_t Code() const { return code_; }
    bool Has(int slot) const { return Slot(slot) != nullptr; }
    // The address in slot A1..A6 as given (the window side checks widgets itself).
    void* Raw(int slot) const { return Slot(slot); }

    // A live item of type T in slot A<slot>.
    template <class T>
    T& Item(int slot) const {
        T* item = ItemOrNone<T>(slot);
        if (item == nullptr) throw Refused(DORIRAV_STATUS_INVALID_REFERENCE, std::string("A") + Digit(slot) +
                                                                                  " is none, not " + ItemTypeName<T>());
        return *item;
    }
    // The same, accepting a NULL reference as none.
    template <class T>
    T* ItemOrNone(int slot) const {
        const void* reference = Reference(slot);
        if (reference == nullptr) return nullptr;
        if (T* item = FindLive<T>(data_, reference)) return item;
        throw Refused(DORIRAV_STATUS_INVALID_REFERENCE,
                      std::string("A") + Digit(slot) + " is not a live " + ItemTypeName<T>());
    }
    // A value of the project or a free value the host handed out.
    TOMEValue& Value(int slot) const;
    HandedList& List(int slot) const;
    const void* Reference(int slot) const;

    std::int32_t Integer(int slot) const;
    std::uint8_t Byte(int slot) const;
    double Number(int slot) const;
    std::string Text(int slot) const;
    // A valid 0-based index into a list of `count` entries.
    std::int32_t Index(int slot, int count) const;

    // Results. Each refuses a missing result address.
    void StoreText(std::string_view text) const;
    void StoreBytes(std::string_view bytes) const;
    void StoreInteger(std::int32_t value) const;
    void StoreByte(std::uint8_t value) const;
    void StoreBool(bool value) const { StoreByte(value ? 1 : 0); }
    void StoreNumber(double value) const;
    void StoreReference(const TOMEAbstractObject* item) const;
    // A list the host handed out.
    void StoreHandle(const HandedList* list) const;
    void StoreReferences(const std::vector<const TOMEAbstractObject*>& items) const;
    // The result address; refuses a missing one.
    void* ResultAddress() const { return Result(); }
    // Stores none where an item result is expected, if a result address is given.
    void StoreNoneIfPossible() const;

    RequestFailure Refused(std::int32_t status, const std::string& message) const;

private:
    void* Slot(int slot) const;
    void* Result() const;
    static char Digit(int slot) { return static_cast<char>('0' + slot); }

    std::int32_t code_;
    void* result_;
    void* const* slots_;
    const TOMEProjectData& data_;
    HandedOut& handedOut_;
};

}  // namespace dorirav::plugins
