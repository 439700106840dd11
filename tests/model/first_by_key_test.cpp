// The first-by-key index against a plain scan of its list, after every step
// of random appends, erasures from anywhere and changed keys, with a hash
// that gives groups of keys one home so that probes run into each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "model/first_by_key.h"

namespace dorirav {
namespace {

struct Entry {
    int key;
};

// The list the index follows: entries in order, as the project's lists.
struct Entries {
    std::vector<Entry*> items;
    int Count() const { return static_cast<int>(items.size()); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

struct Clumping {
    std::size_t operator()(int key) const { return static_cast<std::size_t>(key / 8); }
};

TEST(FirstByKey, AgreesWithAPlainScanAfterEveryStep) {
    constexpr int kKeys = 1000;
    std::mt19937 random(20261214);
    std::vector<std::unique_ptr<Entry>> owned;
    Entries list;
    FirstByKey<int, Entry, Clumping> index;
    const auto keyOf = [](const Entry& entry) { return entry.key; };
    for (int step = 0; step < 3000; ++step) {
        const unsigned choice = random() % 10;
        if (choice < 5 || list.items.empty()) {
            // Mostly a key no entry has, now and then one that another has.
            const bool repeat = !list.items.empty() && random() % 10 == 0;
            const int key = repeat ? list.items[random() % list.items.size()]->key : static_cast<int>(random() % kKeys);
            owned.push_back(std::make_unique<Entry>(Entry{key}));
            list.items.push_back(owned.back().get());
            index.Appended(list.items.back(), list.items.back()->key);
        } else if (choice < 9) {
            const auto at = list.items.begin() + static_cast<std::ptrdiff_t>(random() % list.items.size());
            Entry* gone = *at;
            list.items.erase(at);
            index.Erased(gone, gone->key);
        } else {
            list.items[random() % list.items.size()]->key = static_cast<int>(random() % kKeys);
            index.Invalidate();
        }
        for (int key = 0; key < kKeys; ++key) {
            const auto first = std::find_if(list.items.begin(), list.items.end(),
                                            [key](const Entry* entry) { return entry->key == key; });
            ASSERT_EQ(index.Find(key, list, keyOf), first == list.items.end() ? nullptr : *first)
                << "key " << key << " after step " << step;
        }
    }
}

}  // namespace
}  // namespace dorirav
