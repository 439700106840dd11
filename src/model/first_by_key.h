#pragma once
// An index from a key to the first item of a list that has it. It follows
// items appended to the list and items leaving it; anything else (a key
// field changed, a list loaded) invalidates it, and the next look-up
// rebuilds it in one pass over the list.
//
// The entries lie in one array, found by linear probing from a slot the
// hashed key picks: a look-up reads one place in memory rather than a
// bucket and a node allocated apart, and a list of a hundred thousand items
// costs no allocation per item.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace dorirav {

template <class Key, class Item, class Hash = std::hash<Key>>
class FirstByKey {
public:
    // The first item of `items` (in list order) whose key is `key`.
    template <class Items, class KeyOf>
    Item* Find(const Key& key, const Items& items, KeyOf keyOf) {
        if (!valid_) Rebuild(items, keyOf);
        const std::size_t at = Locate(key);
        return at == kAbsent ? nullptr : slots_[at].item;
    }

    // True when some key belongs to more than one item.
    bool Shared() const { return shared_ > 0; }

    void Appended(Item* item, const Key& key) {
        if (valid_ && !Insert(key, item)) ++shared_;
    }

    // `item` has left the list; `key` is its key while it was listed.
    void Erased(const Item* item, const Key& key) {
        if (!valid_) return;
        const std::size_t at = Locate(key);
        if (at != kAbsent && slots_[at].item == item) {
            // A later item with the same key, if any, takes its place.
            if (shared_ > 0)
                valid_ = false;
            else
                EraseAt(at);
        } else if (at != kAbsent && shared_ > 0) {
            --shared_;
        } else {
            valid_ = false;
        }
    }

    void Invalidate() { valid_ = false; }

private:
    // An empty slot has no item.
    struct Slot {
        Key key{};
        Item* item = nullptr;
    };
    static constexpr std::size_t kAbsent = SIZE_MAX;

    std::size_t Mask() const { return slots_.size() - 1; }

    // The hash's bits mixed, so that keys differing in a few bits (ids one
    // apart, pointers a few objects apart) spread over the table.
    std::size_t Home(const Key& key) const {
        std::uint64_t hash = static_cast<std::uint64_t>(Hash{}(key));
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 33;
        return static_cast<std::size_t>(hash) & Mask();
    }

    std::size_t Locate(const Key& key) const {
        if (slots_.empty()) return kAbsent;
        for (std::size_t at = Home(key);; at = (at + 1) & Mask()) {
            if (slots_[at].item == nullptr) return kAbsent;
            if (slots_[at].key == key) return at;
        }
    }

    // Files the key's first item; false, changing nothing, when the key has
    // one already.
    bool Insert(const Key& key, Item* item) {
        // At most three quarters full, so that probes stay short and end.
        if ((used_ + 1) * 4 > slots_.size() * 3) Resize(std::max<std::size_t>(16, slots_.size() * 2));
        std::size_t at = Home(key);
        for (; slots_[at].item != nullptr; at = (at + 1) & Mask())
            if (slots_[at].key == key) return false;
        slots_[at] = {key, item};
        ++used_;
        return true;
    }

    void EraseAt(std::size_t hole) {
        // Entries further along the probe move back into the hole unless
        // their home lies after it, so that no later search stops short.
        for (std::size_t at = (hole + 1) & Mask(); slots_[at].item != nullptr; at = (at + 1) & Mask()) {
            if (((at - Home(slots_[at].key)) & Mask()) >= ((at - hole) & Mask())) {
                slots_[hole] = slots_[at];
                hole = at;
            }
        }
        slots_[hole] = Slot{};
        --used_;
    }

    // An empty table of `size` slots, a power of two, holding what the
    // table held.
    void Resize(std::size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{});
        used_ = 0;
        for (const Slot& slot : old)
            if (slot.item != nullptr) Insert(slot.key, slot.item);
    }

    template <class Items, class KeyOf>
    void Rebuild(const Items& items, KeyOf keyOf) {
        std::size_t size = 16;
        while (size * 3 < static_cast<std::size_t>(items.Count()) * 4) size *= 2;
        slots_.clear();
        Resize(size);
        shared_ = 0;
        for (Item* item : items)
            if (!Insert(keyOf(*item), item)) ++shared_;
        valid_ = true;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::size_t shared_ = 0;
    bool valid_ = false;
};

}  // namespace dorirav
