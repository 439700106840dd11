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

class RemovalPlan;

// Optimises the listing and moves the labels with their code. Function code
// addresses are the caller's to move, through the returned relocation. A plan
// that has analysed every line saves the passes; it is used up.
// Throws std::invalid_argument for a listing whose byte lines cannot be read;
// the listing and the labels are then left exactly as they were.
CodeRelocation OptimiseListing(Listing& listing, std::vector<Label>& labels,
                               const OptimiserProgress& progress = {}, RemovalPlan* plan = nullptr);

// The lines the passes will remove, worked out a part of the listing at a
// time, each part as soon as it is complete and its lines are still in the
// processor's cache. A part must hold whole functions: no window of either
// pass reaches past a function's exit code.
class RemovalPlan {
public:
    // Works out the removals in the completed lines added since the last call.
    void AnalyseNewLines(const Listing& listing);
    std::size_t AnalysedLines() const { return analysedLines_; }

private:
    friend CodeRelocation OptimiseListing(Listing&, std::vector<Label>&, const OptimiserProgress&, RemovalPlan*);

    std::vector<std::uint32_t> copies_;       // removed by the first pass, in order
    std::vector<std::uint32_t> lineRecords_;  // removed by the second pass, in order
    std::size_t analysedLines_ = 0;
};

}  // namespace dorirav
