#pragma once
// An index from a key to the first item of a list that has it. It follows
// items appended to the list and items leaving it; anything else (a key
// field changed, a list loaded) invalidates it, and the next look-up
// rebuilds it in one pass over the list.

#include <cstddef>
#include <functional>
#include <unordered_map>

namespace dorirav {

template <class Key, class Item, class Hash = std::hash<Key>>
class FirstByKey {
public:
    // The first item of `items` (in list order) whose key is `key`.
    template <class Items, class KeyOf>
    Item* Find(const Key& key, const Items& items, KeyOf keyOf) {
        if (!valid_) Rebuild(items, keyOf);
        const auto found = first_.find(key);
        return found == first_.end() ? nullptr : found->second;
    }

    // True when some key belongs to more than one item.
    bool Shared() const { return shared_ > 0; }

    void Appended(Item* item, const Key& key) {
        if (valid_ && !first_.emplace(key, item).second) ++shared_;
    }

    // `item` has left the list; `key` is its key while it was listed.
    void Erased(const Item* item, const Key& key) {
        if (!valid_) return;
        const auto found = first_.find(key);
        if (found != first_.end() && found->second == item) {
            // A later item with the same key, if any, takes its place.
            if (shared_ > 0)
                valid_ = false;
            else
                first_.erase(found);
        } else if (found != first_.end() && shared_ > 0) {
            --shared_;
        } else {
            valid_ = false;
        }
    }

    void Invalidate() { valid_ = false; }

private:
    template <class Items, class KeyOf>
    void Rebuild(const Items& items, KeyOf keyOf) {
        first_.clear();
        shared_ = 0;
        for (Item* item : items)
            if (!first_.emplace(keyOf(*item), item).second) ++shared_;
        valid_ = true;
    }

    std::unordered_map<Key, Item*, Hash> first_;
    std::size_t shared_ = 0;
    bool valid_ = false;
};

}  // namespace dorirav
