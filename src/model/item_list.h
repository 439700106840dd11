#pragma once
// Lists of project items. A main list owns its items (one per item type, held
// by the project data); every other list only refers to items owned by a
// main list.

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "model/abstract_object.h"
#include "model/first_by_key.h"
#include "model/tiered_array.h"

namespace dorirav {

class TOMEClass;
class TOMEModel;
class TOMEDataTemp;
class TOMESymbol;
class TOMEDObject;
class TOMEDataInst;
class TOMEDataLink;
class TOMEParseRes;
class TOMEParseLib;
class TOMESaveValue;
class TOMETemporal;
class TOMEValue;

class TOMEAbstractList {
public:
    TOMEAbstractList(std::uint8_t loadErrorCode, std::uint8_t kindCode, bool owning)
        : LoadErrorCode(loadErrorCode), Owning(owning), KindCode(kindCode) {}
    // A main list destroys its items; any other list lets go of them.
    virtual ~TOMEAbstractList();
    TOMEAbstractList(const TOMEAbstractList&) = delete;
    TOMEAbstractList& operator=(const TOMEAbstractList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // Compares pointers only, so it may be asked about any pointer.
    bool Contains(const TOMEAbstractObject* item) const { return IndexOfItem(item) >= 0; }
    // Contains for a live item, at once whatever the length of the list: it
    // asks the item which lists hold it.
    bool Holds(const TOMEAbstractObject& item) const;
    // A main list, and the children list of an object, find an item where
    // it remembers its position or, when entries before it have gone, by a
    // search near there; once such searches have cost about as much as a
    // pass over the list, the list renumbers all its items in one.
    int IndexOfItem(const TOMEAbstractObject* item) const;
    // IndexOfItem, for the look-ups of saving and IndexOf.
    int PositionOf(const TOMEAbstractObject* item) const { return IndexOfItem(item); }
    // None when the index is out of range.
    TOMEAbstractObject* ItemAtBase(int index) const;

    // Appends; refuses a duplicate with "Cannot add duplicates to a list!"
    // and returns false. A main list marks the item InMainList and announces
    // it.
    bool AddBase(TOMEAbstractObject* item);
    // A main list announces the removal, drops the item and clears its
    // InMainList; any other list ignores this (see Extract).
    virtual void Remove(TOMEAbstractObject* item);
    // The plain removal of one entry: no notices, the item stays alive.
    void Extract(TOMEAbstractObject* item);
    // From the last item to the first: a main list destroys, others remove.
    virtual void Clear();
    // Destroys every item, last first, whatever the list owns; a main list
    // then marks the project modified.
    void FreeAll();
    // Makes this the children list of an object: its items are objects,
    // each in the children list of one parent at most, and remember their
    // position in it as the items of a main list do.
    void HoldChildren() { holdsChildren_ = true; }
    // Main lists only, with a manager and no model running: marks the
    // project modified and sends (operation, KindCode, 0, 0, item).
    void NotifyList(std::uint8_t operation, TOMEAbstractObject* item) const;

    // Full form (every record; main lists only) or index form (indexes into
    // the main list of the item type). Return 0 or LoadErrorCode.
    virtual std::uint8_t LoadFromStream(TTaggedReader& reader, bool full);
    virtual std::uint8_t SaveToStream(TTaggedWriter& writer, bool full) const;
    // Turns the indexes read by the index form into the items they name;
    // indexes naming nothing, and repeats, are dropped.
    virtual void UpdatePointers();
    // Calls UpdatePointers on every item of the list (after a full load).
    void UpdateItemPointers();

    std::uint8_t LoadErrorCode;
    bool Owning;
    std::uint8_t KindCode;

private:
    bool holdsChildren_ = false;
    // Entries erased since the positions the items remember were last all
    // true (with the flag above it fits beside the three bytes before). An
    // entry only moves towards the front, by one for each erasure before
    // it, so one that remembers position p now sits at most this many
    // places before p. An item appended meanwhile remembers its position
    // plus this count, so that the remembered values rise along the list
    // and a search may halve its range at each step.
    mutable std::uint32_t erasedSince_ = 0;
    // Entries looked at by searches for moved items since the positions
    // were last all true.
    mutable std::uint32_t searchProbes_ = 0;

protected:
    // Creates an empty item of the list's type for loading a full list.
    virtual TOMEAbstractObject* NewItem() const = 0;
    // The main list of the item type (none without a project), used to turn
    // items into indexes and back.
    virtual const TOMEAbstractList* MainList() const = 0;

    // Appends without checks or notices (loading).
    void AppendLoaded(TOMEAbstractObject* item);

    // What the look-up indexes of a derived list follow: an item joined the
    // end of the list, an item left it, the fields an index is keyed by
    // changed on a listed item.
    virtual void Appended(TOMEAbstractObject*) {}
    virtual void Erased(const TOMEAbstractObject*) {}
    virtual void KeyChanged(const TOMEAbstractObject*) {}

    // Each item appears at most once. Kept in blocks, so that erasing from
    // the middle of a long list costs about one block, not the whole tail.
    TieredArray<TOMEAbstractObject*> items_;

private:
    friend class TOMEAbstractObject;
    // Loading and its repairs append without checks.
    friend class TOMEProjectData;
    // Drops every entry of a destroyed item, silently.
    void Forget(const TOMEAbstractObject* item);
    void EraseAt(std::size_t position);

    // An entry has gone from the list.
    void Left();

    bool RemembersPositions() const { return Owning || holdsChildren_; }
    // Where the item keeps its position in this list; none when it keeps
    // none there.
    std::int32_t* PositionSlot(const TOMEAbstractObject* item) const;
    // The item's position, found where it remembers it or within
    // erasedSince_ places before; -1 when it is not there.
    int KnownPosition(const TOMEAbstractObject* item) const;
    // KnownPosition for an item not where it remembers being, nor as many
    // places before as entries were erased: a search of the places between.
    // Kept apart so that the common case stays a short call.
    [[gnu::noinline]] int MovedPosition(const TOMEAbstractObject* item, std::size_t remembered) const;
    // The entry in [lowest, highest) that is `item`, -1 when none is; adds
    // the entries looked at to `probes`.
    int SearchBackwards(const TOMEAbstractObject* item, std::size_t lowest, std::size_t highest,
                        std::uint32_t& probes) const;
    int SearchByRemembered(const TOMEAbstractObject* item, std::size_t lowest, std::size_t highest,
                           std::uint32_t& probes) const;
    void RememberPositions() const;

    // Indexes read by the index form, until UpdatePointers; held apart, as
    // most lists never load any and a project has many small lists.
    std::unique_ptr<std::vector<int>> pendingIndexes_;
};

// A list of one item type T.
template <class T>
class TOMEItemList : public TOMEAbstractList {
public:
    using TOMEAbstractList::TOMEAbstractList;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        Iterator() = default;
        explicit Iterator(TieredArray<TOMEAbstractObject*>::const_iterator it) : it_(it) {}
        T* operator*() const { return static_cast<T*>(*it_); }
        Iterator& operator++() { ++it_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++it_; return old; }
        bool operator==(const Iterator&) const = default;

    private:
        TieredArray<TOMEAbstractObject*>::const_iterator it_;
    };

    T* ItemAt(int index) const { return static_cast<T*>(ItemAtBase(index)); }
    T* Last() const { return items_.empty() ? nullptr : static_cast<T*>(items_.back()); }
    int IndexOf(const T* item) const { return PositionOf(item); }
    // The typed Add of main lists adds the item's side effects.
    virtual void Add(T* item) { AddBase(item); }

    // Iterating while items are destroyed is not allowed; walk by index
    // from the end instead.
    Iterator begin() const { return Iterator(items_.begin()); }
    Iterator end() const { return Iterator(items_.end()); }
};

class TOMEProjectData;

// One list class per item type: a sub-list (refers) and its main variant
// (owns, belongs to a project and gives new items their side effects).
#define DORIRAV_DECLARE_LIST(Item, ListName)                                   \
    class ListName : public TOMEItemList<Item> {                              \
    public:                                                                   \
        explicit ListName(bool owning = false);                               \
                                                                              \
    protected:                                                                \
        TOMEAbstractObject* NewItem() const override;                         \
        const TOMEAbstractList* MainList() const override;                    \
    };

DORIRAV_DECLARE_LIST(TOMEClass, TOMEClassList)
DORIRAV_DECLARE_LIST(TOMEModel, TOMEModelList)
DORIRAV_DECLARE_LIST(TOMEDataTemp, TOMEDataTempList)
DORIRAV_DECLARE_LIST(TOMESymbol, TOMESymbolList)
DORIRAV_DECLARE_LIST(TOMEDObject, TOMEDObjectList)
DORIRAV_DECLARE_LIST(TOMEDataInst, TOMEDataInstList)
DORIRAV_DECLARE_LIST(TOMEDataLink, TOMEDataLinkList)
DORIRAV_DECLARE_LIST(TOMEParseRes, TOMEParseResList)
DORIRAV_DECLARE_LIST(TOMEParseLib, TOMEParseLibList)
DORIRAV_DECLARE_LIST(TOMETemporal, TOMETemporalList)
DORIRAV_DECLARE_LIST(TOMEValue, TOMEValueList)

#undef DORIRAV_DECLARE_LIST

class TOMESaveValueList : public TOMEItemList<TOMESaveValue> {
public:
    explicit TOMESaveValueList(bool owning = false);

    // The entry that covers a data instance: the first of type SVT_DATATEMP
    // for its template or of type SVT_DATAINST for the instance itself.
    TOMESaveValue* FindFor(const TOMEDataInst& instance) const;

protected:
    TOMEAbstractObject* NewItem() const override;
    const TOMEAbstractList* MainList() const override;
};

// Main lists. Each is owned by a TOMEProjectData and takes its ids and
// counters from it.
template <class SubList>
class TOMEMainList : public SubList {
public:
    explicit TOMEMainList(TOMEProjectData& project) : SubList(true), project_(project) {}
    TOMEProjectData& Project() const { return project_; }

protected:
    const TOMEAbstractList* MainList() const override { return this; }

private:
    TOMEProjectData& project_;
};

// Takes the next class id when ClassID is -1.
class TOMEMainClassList final : public TOMEMainList<TOMEClassList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEClass* item) override;
};

// Also adds the model to its class's Models.
class TOMEMainModelList final : public TOMEMainList<TOMEModelList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEModel* item) override;
};

// Also adds the template to its class's DataTemplates.
class TOMEMainDataTempList final : public TOMEMainList<TOMEDataTempList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEDataTemp* item) override;
};

// Also adds the symbol to its model's Symbols.
class TOMEMainSymbolList final : public TOMEMainList<TOMESymbolList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMESymbol* item) override;
};

// Gives the object an id when it has none and creates its data instances
// with their values, one per data template of its class.
class TOMEMainDObjectList final : public TOMEMainList<TOMEDObjectList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEDObject* item) override;
    // The first listed object with the id, none when there is none.
    TOMEDObject* FindByID(std::int32_t id) const;

protected:
    void Appended(TOMEAbstractObject* item) override;
    void Erased(const TOMEAbstractObject* item) override;
    void KeyChanged(const TOMEAbstractObject* item) override;

private:
    void CreateDataInstances(TOMEDObject& object);

    mutable FirstByKey<std::int32_t, TOMEDObject> byID_;
};

// Gives `object` an instance of `dataTemplate` with a value of the template's
// default kind, size and precision; a temporal value spans the project's
// temporal data when there is some, else the value is a matrix.
void AddDataInstanceFor(TOMEProjectData& project, TOMEDObject& object, TOMEDataTemp& dataTemplate);

// Also adds the instance to its object's DataInstances.
class TOMEMainDataInstList final : public TOMEMainList<TOMEDataInstList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEDataInst* item) override;
};

// Hooks the link into the link lists of both ends and their objects; its
// Remove unhooks it again.
class TOMEMainDataLinkList final : public TOMEMainList<TOMEDataLinkList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEDataLink* item) override;
    void Remove(TOMEAbstractObject* item) override;
    // The first listed link other than `link` from the same source to the
    // same destination, none when there is none.
    TOMEDataLink* FindSameEnds(const TOMEDataLink& link) const;

protected:
    void Appended(TOMEAbstractObject* item) override;
    void Erased(const TOMEAbstractObject* item) override;
    void KeyChanged(const TOMEAbstractObject* item) override;

private:
    struct Ends {
        const TOMEDataInst* source;
        const TOMEDataInst* destination;
        bool operator==(const Ends&) const = default;
    };
    struct EndsHash {
        std::size_t operator()(const Ends& ends) const noexcept;
    };
    static Ends EndsOf(const TOMEDataLink& link);

    mutable FirstByKey<Ends, TOMEDataLink, EndsHash> byEnds_;
};

// Also adds the saved value to its object's RunValues and its run's
// ParseResults.
class TOMEMainParseResList final : public TOMEMainList<TOMEParseResList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEParseRes* item) override;
};

// Takes the next run code when RunCode is -1.
class TOMEMainParseLibList final : public TOMEMainList<TOMEParseLibList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEParseLib* item) override;
};

class TOMEMainSaveValueList final : public TOMEMainList<TOMESaveValueList> {
public:
    using TOMEMainList::TOMEMainList;
};

// Also sets the definition's value's Temporal to it.
class TOMEMainTemporalList final : public TOMEMainList<TOMETemporalList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMETemporal* item) override;
};

// Also lists the value's temporal definition and makes the value its
// parent's Value. Throws std::invalid_argument("Value parent is unknown"),
// adding nothing, when the parent is neither a data instance nor a saved
// run value.
class TOMEMainValueList final : public TOMEMainList<TOMEValueList> {
public:
    using TOMEMainList::TOMEMainList;
    void Add(TOMEValue* item) override;
};

}  // namespace dorirav
