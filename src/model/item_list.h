#pragma once
// Lists of project items. A main list owns its items (one per item type, held
// by the project data); every other list only refers to items.

#include <cstdint>
#include <vector>

#include "model/abstract_object.h"

namespace dorirav {

class TOMEAbstractList {
public:
    TOMEAbstractList(std::uint8_t loadErrorCode, std::uint8_t kindCode, bool owning)
        : LoadErrorCode(loadErrorCode), Owning(owning), KindCode(kindCode) {}
    virtual ~TOMEAbstractList();
    TOMEAbstractList(const TOMEAbstractList&) = delete;
    TOMEAbstractList& operator=(const TOMEAbstractList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Contains(const TOMEAbstractObject* item) const { return IndexOfItem(item) >= 0; }
    int IndexOfItem(const TOMEAbstractObject* item) const;
    TOMEAbstractObject* ItemAtBase(int index) const;

    // Appends; refuses duplicates with "Cannot add duplicates to a list!".
    // A main list marks the item InMainList and announces it.
    void AddBase(TOMEAbstractObject* item);
    virtual void Remove(TOMEAbstractObject* item);
    // The plain removal of a sub-list (no notices, the item stays alive).
    void Extract(TOMEAbstractObject* item);
    // From the last item to the first: a main list destroys, others remove.
    virtual void Clear();
    // Destroys every item, last first, whatever the list owns.
    void FreeAll();
    void NotifyList(std::uint8_t operation, TOMEAbstractObject* item) const;

    // Full form (main lists: every record) or index form (indexes into the
    // main list of the item type). Return 0 or LoadErrorCode.
    virtual std::uint8_t LoadFromStream(TTaggedReader& reader, bool full);
    virtual std::uint8_t SaveToStream(TTaggedWriter& writer, bool full) const;
    virtual void UpdatePointers();

    std::uint8_t LoadErrorCode;
    bool Owning;
    std::uint8_t KindCode;

protected:
    // Creates an empty item of the list's type for loading a full list.
    virtual TOMEAbstractObject* NewItem() const = 0;
    // The main list of the item type, used to turn items into indexes.
    virtual const TOMEAbstractList* MainList() const = 0;

    std::vector<TOMEAbstractObject*> items_;
    // Indexes read by the index form, until UpdatePointers.
    std::vector<int> pendingIndexes_;
};

// A list of one item type T.
template <class T>
class TOMEItemList : public TOMEAbstractList {
public:
    using TOMEAbstractList::TOMEAbstractList;

    T* ItemAt(int index) const { return static_cast<T*>(ItemAtBase(index)); }
    int IndexOf(const T* item) const { return IndexOfItem(item); }
    virtual void Add(T* item) { AddBase(item); }
};

}  // namespace dorirav
