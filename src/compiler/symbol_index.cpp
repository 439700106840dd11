#include "compiler/symbol_index.h"

#include <cstring>

#include "compiler/symbol_table.h"

namespace dorirav {
namespace {

constexpr std::size_t kFirstBucketCount = 256;

// Names are short: mixed eight characters at a time.
std::uint64_t HashName(std::string_view name) {
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    std::uint64_t hash = name.size() * 0x9e3779b97f4a7c15ull;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; name.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, sizeof word);
        mix(word);
    }
    if (at < name.size()) {
        std::uint64_t word = 0;
        for (std::size_t k = at; k < name.size(); ++k) word |= std::uint64_t{static_cast<unsigned char>(name[k])} << (8 * (k - at));
        mix(word);
    }
    return hash;
}

// Compares short names a word at a time instead of calling memcmp.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::size_t at = 0;
    for (; a.size() - at >= 8; at += 8) {
        std::uint64_t left;
        std::uint64_t right;
        std::memcpy(&left, a.data() + at, sizeof left);
        std::memcpy(&right, b.data() + at, sizeof right);
        if (left != right) return false;
    }
    for (; at < a.size(); ++at)
        if (a[at] != b[at]) return false;
    return true;
}

}  // namespace

void SymbolIndex::Clear() {
    buckets_.clear();
    occupied_ = 0;
}

std::size_t SymbolIndex::BucketOf(std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = buckets_.size() - 1;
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
        if (bucket.occupied) buckets_[BucketOf(bucket.name, bucket.hash)] = bucket;
    }
}

}  // namespace dorirav
