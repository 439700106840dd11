#pragma once
// Peephole optimiser over a finished listing. Pass 1 drops a copy through a
// temporary that is immediately copied on; pass 2 drops a line-number record
// that repeats the one just before it. Every jump, call, label and byte-line
// offset is repaired so that the code stays consistent.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "compiler/listing.h"

namespace dorirav {

// Maps code offsets from before an optimisation to after it.
class CodeRelocation {
public:
    // Records that `bytes` bytes starting at `offset` (an offset before
    // optimisation) were removed. Removals must be recorded in offset order.
    void AddRemoval(std::int32_t offset, std::int32_t bytes);
    // The new offset of an instruction that started at `offset`.
    std::int32_t Map(std::int32_t offset) const;
    // As Map, searching outwards from the removal at index `near` and leaving
    // `near` where the offset was found: quick for offsets close together.
    std::int32_t Map(std::int32_t offset, std::size_t& near) const;
    bool Empty() const { return removals_.empty(); }

private:
    // (offset of a removed instruction, bytes removed up to and including it)
    std::vector<std::pair<std::int32_t, std::int32_t>> removals_;
};

// Called with the progress position (50 to 100) as the passes advance.
using OptimiserProgress = std::function<void(int position)>;

// Optimises the listing and moves the labels with their code. Function code
// addresses are the caller's to move, through the returned relocation.
// Throws std::invalid_argument for a listing whose byte lines cannot be read;
// the listing and the labels are then left exactly as they were.
CodeRelocation OptimiseListing(Listing& listing, std::vector<Label>& labels,
                               const OptimiserProgress& progress = {});

}  // namespace dorirav
