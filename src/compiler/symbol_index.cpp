/*
 * Hashes and compares identifier names a machine word at a time and keeps them in a linearly
 * probed table of buckets. Each bucket holds a name, its hash and the newest entry of that name.
 * Add chains a new entry in front of the older ones, Remove unlinks one wherever it sits, and
 * Newest reads the head of the chain. An occupied bucket is never emptied except by Clear, so
 * probe sequences stay unbroken, and the table doubles before it becomes more than half full.
 */
#include "compiler/symbol_index.h"

#include <cstring>

#include "compiler/symbol_table.h"

namespace dorirav {
namespace {

constexpr std::size_t kFirstBucketCount = 256;

std::uint64_t Load64(const char* at) {
    std::uint64_t word;
    // memcpy makes the unaligned load well defined. Words come in host byte order, used alike by
    // HashName and SameName.
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint32_t Load32(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Names are short: hashed a word at a time, the last word loaded from the
// name's end (overlapping the one before), with no loop over characters.
std::uint64_t HashName(std::string_view name) {
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    const char* text = name.data();
    const std::size_t size = name.size();
    // The size seeds the hash, so an empty name hashes to 0 and names of different sizes start
    // from different seeds. For 12 characters, bytes 0-7 are mixed, then bytes 4-11.
    std::uint64_t hash = size * 0x9e3779b97f4a7c15ull;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) mix(Load64(text + at));
        mix(Load64(text + size - 8));
    } else if (size >= 4) {
        mix(std::uint64_t{Load32(text)} << 32 | Load32(text + size - 4));
    } else if (size > 0) {
        const auto byte = [text](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(text[at])}; };
        // Under 4 characters, the first, middle and last bytes cover every character: bytes 0, 1,
        // 2 for size 3, or bytes 0, 1, 1 for size 2.
        mix(byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1));
    }
    return hash;
}

// Compares names the same way: equal sizes, then words from both ends.
bool SameName(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* left = a.data();
    const char* right = b.data();
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8)
            if (Load64(left + at) != Load64(right + at)) return false;
        return Load64(left + size - 8) == Load64(right + size - 8);
    }
    if (size >= 4) return Load32(left) == Load32(right) && Load32(left + size - 4) == Load32(right + size - 4);
    for (std::size_t at = 0; at < size; ++at)
        if (left[at] != right[at]) return false;
    return true;
}

}  // namespace

void SymbolIndex::Clear() {
    buckets_.clear();
    occupied_ = 0;
}

std::size_t SymbolIndex::BucketOf(std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = buckets_.size() - 1;
    // Probing ends because Add keeps at most half the buckets occupied. buckets_ must not be empty
    // here, and Newest, Add and Remove each make sure it isn't.
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        const Bucket& bucket = buckets_[index];
        if (!bucket.occupied || (bucket.hash == hash && SameName(bucket.name, name))) return index;
    }
}

SymbolEntry* SymbolIndex::Newest(std::string_view name) const {
    if (buckets_.empty()) return nullptr;
    const Bucket& bucket = buckets_[BucketOf(name, HashName(name))];
    return bucket.occupied ? bucket.newest : nullptr;
}

void SymbolIndex::Add(SymbolEntry& entry) {
    // The first Add allocates 256 buckets. The check counts a new bucket even when the name
    // already has one, so with 128 occupied the table grows to 512.
    if (2 * (occupied_ + 1) > buckets_.size()) Grow();
    const std::uint64_t hash = HashName(entry.name);
    Bucket& bucket = buckets_[BucketOf(entry.name, hash)];
    if (!bucket.occupied) {
        bucket = {hash, entry.name, nullptr, true};
        ++occupied_;
    }
    entry.hidden = bucket.newest;
    bucket.newest = &entry;
}

void SymbolIndex::Remove(SymbolEntry& entry) {
    if (buckets_.empty()) return;
    Bucket& bucket = buckets_[BucketOf(entry.name, HashName(entry.name))];
    // The bucket stays occupied, perhaps with a null newest, so later names probed past it are
    // still found and Newest answers null for this one. occupied_ does not drop.
    if (!bucket.occupied) return;
    for (SymbolEntry** link = &bucket.newest; *link != nullptr; link = &(*link)->hidden) {
        if (*link == &entry) {
            *link = entry.hidden;
            entry.hidden = nullptr;
            return;
        }
    }
}

void SymbolIndex::Grow() {
    std::vector<Bucket> old = std::move(buckets_);
    buckets_.assign(old.empty() ? kFirstBucketCount : 2 * old.size(), Bucket{});
    for (const Bucket& bucket : old) {
        // Stored hashes are reused rather than recomputed. Each name is in only one old bucket, so
        // BucketOf lands on an empty bucket here.
        if (bucket.occupied) buckets_[BucketOf(bucket.name, bucket.hash)] = bucket;
    }
}

}  // namespace dorirav
