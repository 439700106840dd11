#pragma once
// Second versions of the loops whose every op is a call done in place, a
// line record or a jump. While the slots hold the words they held at
// translation and the stack has room for the pushes, nothing such a loop
// does can change either: its calls leave the stack as they found it and
// store only into values. Its second version therefore pushes the words as
// constants, checks no callee and no stack, and keeps ESP where it is; each
// call still checks its cells and leaves for the first version at that op
// when it finds no place to work in. A call that sends a notice stays in the
// version unless the notice emptied the cells, since only a notice that may
// change the project does that, and nothing else it does can change what the
// version relies on. The first version enters the second at the loop's first
// op, after checking the slots and the stack.
//
// When, besides, the cells whose values keep one precision throughout the
// loop are filled with values of that precision, the cells of different
// slots name different values and no cell of changing precision announces
// its changes, nothing in the loop can change that either, and a third
// version runs instead, whose calls trust those cells. The cells whose
// precision changes from call to call (a temporary holding a comparison's
// byte, then a sum) are checked only where the calls on the way to them do
// not tell what they hold. That version also writes only the pushed words
// and the EAX values that code after it may read before they are written
// again.
//
// Straight stretches of such ops, long enough to be worth the checks, get
// the version that trusts its cells too. Code outside loops runs once per
// run of the model, while every run starts with empty cells, so the entry of
// a stretch fills the cells of its slots before it checks them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <span>
#include <vector>

#include "execution/code_writer.h"
#include "execution/executor.h"
#include "execution/fast_entries.h"
#include "execution/form_stencils.h"
#include "execution/in_place_calls.h"

namespace dorirav {

// A fused library call that the code may do in place: a call of an entry
// with an in-place form, by the word its callee slot held at translation,
// with exactly the entry's arguments, from slots whose cells are in reach.
struct InPlaceSite {
    const std::int32_t* run;  // the pushed slots, then the callee slot
    std::uint32_t count;
    std::int32_t calleeSlot;
    std::uint32_t word;
    LibraryEntry entry;

    static std::optional<InPlaceSite> Of(const Op& op, const ModelProgram& program,
                                         std::span<const std::uint32_t> slotWords);
};

class LoopVersions : public CodeWriter {
public:
    struct Loop {
        std::size_t first;  // ops, both included
        std::size_t last;
        std::uint32_t mostPushes;
        // A straight stretch: entered from above, with no version that
        // checks its cells; else a loop.
        bool straight = false;

        bool Holds(std::size_t op) const { return op >= first && op <= last; }
    };

    LoopVersions(Xbyak::CodeGenerator& code, const ModelProgram& program, std::span<const std::uint32_t> slotWords)
        : CodeWriter(code), program_(program), slotWords_(slotWords), forms_(code) {}

    // The loops that have a second version, by the backward jumps that make
    // them, merged where they overlap, and the straight stretches, in the
    // order of their ops.
    std::vector<Loop> Find() const;

    // The jumps of a loop's entry to its second versions, still to come.
    struct Entry {
        Forward known;                  // to the version whose calls trust their cells
        std::optional<Forward> checked;  // to the one whose calls check them; none for a stretch
    };

    // The exit for an exception a notice threw, and code that goes on to
    // AnnounceStore, near enough for the versions' notices to call it
    // directly; before any version.
    void UseSharedCode(const void* threw, const void* noticeCall) {
        threw_ = threw;
        noticeCall_ = noticeCall;
    }

    // At the loop's first op: when the slots hold their words of
    // translation and the stack has room, a jump to a second version: the
    // one that trusts its cells when every cell of every call is filled
    // with what the call works on, else the one that checks them; otherwise
    // the code goes on after the checks.
    Entry EmitEntry(const Loop& loop);
    // At a straight stretch's first op: a jump to its version when
    // EnterStretch, given `checks` (made here, to outlive the code), says
    // it may run; otherwise the code goes on.
    Entry EmitStretchEntry(const Loop& stretch, StretchChecks& checks);

    // A second version of `loop`, after its entry; `firstVersion` holds
    // where the code of every op of the first version starts (after the
    // entry checks at a loop's first op). Answers where the version starts.
    const std::uint8_t* EmitVersion(const Loop& loop, bool knownCells, std::span<const std::size_t> firstVersion);

private:
    // Precisions of values, by the slots whose cells name them.
    using Precisions = std::map<std::int32_t, ValuePrecType>;

    // What a loop's calls need of the slots and the cells.
    struct LoopCells {
        // Slots and the words they must hold; a slot with two cannot run the loop.
        std::set<std::pair<std::int32_t, std::uint32_t>> slotWords;
        std::vector<InPlaceCalls::KnownCell> known;  // of one precision throughout; by slot
        std::vector<std::int32_t> changing;          // the other cells, all stored into
        std::set<std::pair<std::int32_t, std::int32_t>> assigns;  // source and destination
        // The precisions of the changing cells' values as the calls on the
        // way to each op leave them, by op from the loop's first; at the
        // first op, those its entry checks.
        std::vector<Precisions> before;
        // After each op, the words below ESP that the code that follows may
        // read before writing them (bit j for the word j + 1 deep), and
        // whether it may read EAX before setting it: what leaves the loop
        // reads all; a call that finds no place to work in goes to the first
        // version, which pushes its own words and sets EAX again.
        std::vector<std::uint32_t> wordsReadAfter;
        std::vector<bool> eaxReadAfter;

        bool IsKnown(std::int32_t slot) const;
        // What the version that trusts its cells knows of the cells of the
        // call at op `index` of the loop, counted from its first.
        InPlaceCalls::KnownPrecisions KnownAt(std::size_t index, const InPlaceSite& site) const;
    };
    LoopCells CellsOf(const Loop& loop) const;

    // The ops that op `index` may go on at.
    struct Successors {
        std::array<std::size_t, 2> ops;
        std::size_t count = 0;
        const std::size_t* begin() const { return ops.data(); }
        const std::size_t* end() const { return ops.data() + count; }
    };
    Successors SuccessorsOf(std::size_t index) const;
    // Fills `wordsReadAfter` and `eaxReadAfter` of `cells`.
    void FindWhatIsRead(const Loop& loop, LoopCells& cells) const;
    // The precisions before each op of `loop` when it is entered with `head`
    // known, and what the jumps back to its first op bring.
    std::pair<std::vector<Precisions>, Precisions> Flow(const Loop& loop, const LoopCells& cells,
                                                        const Precisions& head) const;

    bool Qualifies(const Op& op) const;
    // The straight stretches among the ops that no loop of `loops` holds.
    std::vector<Loop> FindStretches(const std::vector<Loop>& loops) const;
    // A jump to op `target` from the second version of `loop`, whose ops
    // before `from` have their code.
    void JumpToOp(Condition condition, std::size_t target, const Loop& loop, std::size_t from);

    const ModelProgram& program_;
    std::span<const std::uint32_t> slotWords_;
    FormStencils forms_;
    const void* threw_ = nullptr;
    const void* noticeCall_ = nullptr;
    // What the entries found of the loops' cells, by first op, for their
    // versions that trust them.
    std::map<std::size_t, LoopCells> analysed_;
    std::span<const std::size_t> firstVersion_;
    std::vector<std::size_t> secondVersion_;                   // by op, from the loop's first
    std::vector<std::pair<Forward, std::size_t>> forwardJumps_;  // to ops of the second version

};

}  // namespace dorirav
