#pragma once
// The symbol table's index of names: an open-addressing hash table holding
// the newest entry of each name. Older entries of the same name hang off it,
// newest first, through SymbolEntry::hidden. Names are viewed, not copied:
// the entries that own them live as long as the index's contents.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dorirav {

struct SymbolEntry;

class SymbolIndex {
public:
    void Clear();
    // The newest entry named `name`; null when there is none.
    SymbolEntry* Newest(std::string_view name) const;
    // Makes `entry` the newest entry of its name.
    void Add(SymbolEntry& entry);
    // Takes `entry` out of the entries of its name.
    void Remove(SymbolEntry& entry);

private:
    struct Bucket {
        std::uint64_t hash = 0;
        std::string_view name;
        SymbolEntry* newest = nullptr;
        bool occupied = false;
    };

    // The bucket holding `name`, or the empty bucket where it would go.
    std::size_t BucketOf(std::string_view name, std::uint64_t hash) const;
    void Grow();

    std::vector<Bucket> buckets_;  // a power of two of them, at most half occupied
    std::size_t occupied_ = 0;
};

}  // namespace dorirav
