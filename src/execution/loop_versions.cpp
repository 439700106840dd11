/*
 * Builds, for loops and long straight stretches of the translated program, a second version made
 * only of in-place calls, line records and jumps, together with the entry code that decides
 * whether that version may run. Find takes loops from backward jumps, merges overlapping ones,
 * keeps those whose every op Qualifies, and adds the stretches between them. For one span, CellsOf
 * splits the cells its calls use into those of one precision and those whose precision changes;
 * Flow finds which precisions hold before each op, and FindWhatIsRead finds which pushed words and
 * EAX are read later. EmitEntry or EmitStretchEntry stores that analysis in analysed_ and emits
 * the checks, and EmitVersion with known cells must follow them, since it takes the analysis out.
 * Jumps inside a version go to its own code, while misses and ways out go to first-version code at
 * offsets passed in.
 */
#include "execution/loop_versions.h"

#include <algorithm>
#include <map>
#include <set>

#include "compiler/library_table.h"
#include "execution/address_space.h"
#include "execution/fast_entries.h"

namespace dorirav {

using namespace Xbyak::util;

namespace {

// These calls both call in place and branch on al to op.operand, so they have a second successor
// and need a valid target.
bool CallsInPlaceThenJumps(OpCode code) { return code == OpCode::CallLibraryJz || code == OpCode::CallTestJz; }

// What is known on both of two ways into an op.
std::map<std::int32_t, ValuePrecType> Meet(const std::map<std::int32_t, ValuePrecType>& a,
                                           const std::map<std::int32_t, ValuePrecType>& b) {
    // Only slots known on both ways with the same precision survive; {3: double, 4: byte} met with
    // {3: double, 4: double} gives {3: double}.
    std::map<std::int32_t, ValuePrecType> both;
    for (const auto& [slot, precision] : a)
        if (const auto found = b.find(slot); found != b.end() && found->second == precision) both.emplace(slot, precision);
    return both;
}

Xbyak::Address SlotWord(std::int32_t slot) {
    // The slot's word in the slot table, in model memory based at r12.
    return dword[r12 + static_cast<int>(kSlotTableAddress + 4 * static_cast<std::uint32_t>(slot))];
}

}  // namespace

std::optional<InPlaceSite> InPlaceSite::Of(const Op& op, const ModelProgram& program,
                                           std::span<const std::uint32_t> slotWords) {
    // The run holds the argument slots followed by the callee slot, so a call with count 2 reads
    // run[0] and run[1] and takes run[2] as the callee.
    const std::int32_t* run = program.SlotRuns().data() + op.extra;
    const std::int32_t calleeSlot = run[op.count];
    const auto callee = static_cast<std::size_t>(calleeSlot);
    if (callee >= slotWords.size()) return std::nullopt;
    const std::uint32_t word = slotWords[callee];
    // A word below kLibraryBaseAddress wraps to a large unsigned entry and fails the bound check
    // below.
    const std::uint32_t entry = word - kLibraryBaseAddress;
    // A site exists only when the word names a library entry taking exactly op.count arguments,
    // the entry has an in-place form, and each argument's cell is within displacement reach.
    if (entry >= kLibraryEntryCount || LibraryArgumentCounts()[entry] != op.count ||
        !HasInPlaceForm(static_cast<LibraryEntry>(entry)) || !InPlaceCalls::CellsReachable(run, op.count))
        return std::nullopt;
    return InPlaceSite{run, op.count, calleeSlot, word, static_cast<LibraryEntry>(entry)};
}

bool LoopVersions::Qualifies(const Op& op) const {
    const std::size_t opCount = program_.Ops().size();
    const auto validTarget = [&] { return op.operand >= 0 && static_cast<std::size_t>(op.operand) < opCount; };
    switch (op.code) {
    case OpCode::LineRecord: return op.operand >= 0 && static_cast<std::size_t>(op.operand) < slotWords_.size();
    case OpCode::Jz:
    case OpCode::Jmp: return validTarget();
    default:
        // Ops below CallLibrary other than the ones above have no second-version code.
        if (op.code < OpCode::CallLibrary) return false;
        if (CallsInPlaceThenJumps(op.code) && !validTarget()) return false;
        const std::optional<InPlaceSite> site = InPlaceSite::Of(op, program_, slotWords_);
        if (!site) return false;
        // Argument slots must index slotWords_, since the version writes their words and the entry
        // compares them; a negative slot fails.
        for (std::uint32_t index = 0; index < site->count; ++index)
            if (site->run[index] < 0 || static_cast<std::size_t>(site->run[index]) >= slotWords_.size()) return false;
        return true;
    }
}

std::vector<LoopVersions::Loop> LoopVersions::Find() const {
    const std::vector<Op>& ops = program_.Ops();
    std::vector<Loop> loops;
    // A loop spans from a jump's target to the jump when that target is at or before the jump; a
    // program without loops yields none, though stretches are still searched.
    for (std::size_t index = 0; program_.HasLoops() && index < ops.size(); ++index) {
        const Op& op = ops[index];
        if (!JumpsWithinFunction(op.code) || op.operand < 0 || static_cast<std::size_t>(op.operand) > index) continue;
        loops.push_back({static_cast<std::size_t>(op.operand), index, 0});
    }
    // Sorting by first lets one pass merge overlaps: [2,9] and [5,12] become [2,12], while [2,9]
    // and [10,14] stay apart.
    std::sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.first < b.first; });
    std::vector<Loop> merged;
    for (const Loop& loop : loops) {
        if (!merged.empty() && loop.first <= merged.back().last)
            merged.back().last = std::max(merged.back().last, loop.last);
        else
            merged.push_back(loop);
    }
    // The lambda also fills mostPushes, the largest count of any op in a kept loop, which sizes
    // the entry's stack check and the word masks.
    std::erase_if(merged, [&](Loop& loop) {
        // The second version goes on after the loop in the first.
        if (loop.last + 1 >= ops.size()) return true;
        for (std::size_t index = loop.first; index <= loop.last; ++index) {
            if (!Qualifies(ops[index])) return true;
            loop.mostPushes = std::max<std::uint32_t>(loop.mostPushes, ops[index].count);
        }
        return false;
    });
    // Stretches are searched only outside kept loops, and the list is sorted again so that loops
    // and stretches come in op order.
    std::vector<Loop> stretches = FindStretches(merged);
    merged.insert(merged.end(), stretches.begin(), stretches.end());
    std::sort(merged.begin(), merged.end(), [](const Loop& a, const Loop& b) { return a.first < b.first; });
    return merged;
}

std::vector<LoopVersions::Loop> LoopVersions::FindStretches(const std::vector<Loop>& loops) const {
    // Fewer calls than this gain less than the entry's checks cost.
    constexpr std::size_t kLeastCalls = 16;
    const std::vector<Op>& ops = program_.Ops();
    std::vector<Loop> stretches;
    std::optional<Loop> stretch;
    std::size_t calls = 0;
    // A stretch is kept only with at least kLeastCalls calls and an op after its last.
    const auto close = [&] {
        // The version goes on after the stretch in the first.
        if (stretch && calls >= kLeastCalls && stretch->last + 1 < ops.size()) stretches.push_back(*stretch);
        stretch.reset();
        calls = 0;
    };
    auto loop = loops.begin();
    for (std::size_t index = 0; index < ops.size(); ++index) {
        while (loop != loops.end() && loop->last < index) ++loop;
        // An op in a loop, or one that does not qualify, ends the current stretch.
        if ((loop != loops.end() && loop->Holds(index)) || !Qualifies(ops[index])) {
            close();
            continue;
        }
        if (!stretch) stretch = Loop{index, index, 0, true};
        stretch->last = index;
        stretch->mostPushes = std::max<std::uint32_t>(stretch->mostPushes, ops[index].count);
        // Only call ops count toward kLeastCalls; line records and jumps lengthen a stretch
        // without counting.
        if (ops[index].code >= OpCode::CallLibrary) ++calls;
    }
    close();
    return stretches;
}

LoopVersions::LoopCells LoopVersions::CellsOf(const Loop& loop) const {
    LoopCells cells;
    // What the calls take for granted of each cell: its precisions, and
    // whether it is stored into.
    std::map<std::int32_t, std::pair<std::set<ValuePrecType>, bool>> roles;
    // Every slot word the version relies on is collected for the entry to compare: the callee's,
    // each argument's, and kLineCellAddress for a line record's operand; emplace keeps the first
    // word seen for a slot.
    for (std::size_t index = loop.first; index <= loop.last; ++index) {
        const Op& op = program_.Ops()[index];
        if (op.code == OpCode::LineRecord) {
            cells.slotWords.emplace(op.operand, kLineCellAddress);
        } else if (op.code >= OpCode::CallLibrary) {
            // Qualifies accepted every op in the span, so the site exists.
            const InPlaceSite site = *InPlaceSite::Of(op, program_, slotWords_);
            cells.slotWords.emplace(site.calleeSlot, site.word);
            for (std::uint32_t argument = 0; argument < site.count; ++argument)
                cells.slotWords.emplace(site.run[argument], slotWords_[static_cast<std::size_t>(site.run[argument])]);
            for (const InPlaceCalls::KnownCell& cell : InPlaceCalls::KnownCellsOfSite(site.entry, site.run)) {
                auto& [precisions, stored] = roles[cell.slot];
                precisions.insert(cell.precision);
                stored = stored || cell.stored;
            }
            // Assign pairs are kept so that the entry can check that source and destination name
            // different values.
            if (site.entry == LibraryEntry::Assign) cells.assigns.emplace(site.run[0], site.run[1]);
        }
    }
    // A slot that all calls take at one precision is known, one taken at two or more is changing;
    // iterating the map keeps both lists sorted by slot, which the binary searches in IsKnown and
    // KnownAt rely on.
    for (const auto& [slot, role] : roles) {
        if (role.first.size() == 1)
            cells.known.push_back({slot, *role.first.begin(), role.second});
        else
            cells.changing.push_back(slot);
    }
    // Entered knowing nothing, the loop brings back to its first op what it
    // leaves there on every turn; the entry checks that, and the precisions
    // follow from it.
    const Precisions back = Flow(loop, cells, {}).second;
    // A changing slot left double on every way back to the first op is taken as double before it,
    // and Flow then carries that through the loop.
    cells.before = Flow(loop, cells, back).first;
    FindWhatIsRead(loop, cells);
    return cells;
}

void LoopVersions::FindWhatIsRead(const Loop& loop, LoopCells& cells) const {
    // Bit i of a mask stands for the word of argument i, pushed 4·(i+1) bytes below r14;
    // mostPushes 3 gives allWords 0b111.
    const std::size_t count = loop.last - loop.first + 1;
    const std::uint32_t allWords = (1u << loop.mostPushes) - 1;
    std::vector<std::uint32_t> wordsReadBefore(count, 0);
    std::vector<bool> eaxReadBefore(count, false);
    cells.wordsReadAfter.assign(count, 0);
    cells.eaxReadAfter.assign(count, false);
    // What is read only ever grows, so this ends.
    for (bool changed = true; changed;) {
        changed = false;
        // Ops are visited from last to first so that reads flow backward, and passes repeat until
        // no mask changes.
        for (std::size_t at = count; at-- > 0;) {
            const std::size_t index = loop.first + at;
            const Op& op = program_.Ops()[index];
            std::uint32_t words = 0;
            bool eax = false;
            for (const std::size_t to : SuccessorsOf(index)) {
                if (loop.Holds(to)) {
                    words |= wordsReadBefore[to - loop.first];
                    eax = eax || eaxReadBefore[to - loop.first];
                } else {
                    words = allWords;  // a way out of the loop
                    eax = true;
                }
            }
            cells.wordsReadAfter[at] = words;
            cells.eaxReadAfter[at] = eax;
            std::uint32_t before = words;
            bool eaxBefore = eax;
            if (op.code >= OpCode::CallLibrary) {
                // Its pushes come first; a miss after them leaves the deeper
                // words to the first version.
                before = allWords & ~((1u << op.count) - 1);
                // A call and a line record are taken to set EAX, so no earlier value of it is read
                // through them.
                eaxBefore = false;
            } else if (op.code == OpCode::LineRecord) {
                eaxBefore = false;
            }
            if (before != wordsReadBefore[at] || eaxBefore != eaxReadBefore[at]) {
                wordsReadBefore[at] = before;
                eaxReadBefore[at] = eaxBefore;
                changed = true;
            }
        }
    }
}

LoopVersions::Successors LoopVersions::SuccessorsOf(std::size_t index) const {
    const Op& op = program_.Ops()[index];
    Successors next;
    // Every op but Jmp falls through to the next one; jumps and calls that then jump also reach
    // op.operand, so an op has at most two successors.
    if (op.code != OpCode::Jmp) next.ops[next.count++] = index + 1;
    if (op.code == OpCode::Jz || op.code == OpCode::Jmp || CallsInPlaceThenJumps(op.code))
        next.ops[next.count++] = static_cast<std::size_t>(op.operand);
    return next;
}

std::pair<std::vector<LoopVersions::Precisions>, LoopVersions::Precisions> LoopVersions::Flow(
    const Loop& loop, const LoopCells& cells, const Precisions& head) const {
    const std::size_t count = loop.last - loop.first + 1;
    // An op not yet reached has no map; a reached op's map holds the precisions known on every way
    // into it.
    std::vector<std::optional<Precisions>> before(count);
    std::optional<Precisions> back;
    before[0] = head;
    // Known precisions only ever become fewer, so this ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t at = 0; at < count; ++at) {
            if (!before[at]) continue;
            Precisions after = *before[at];
            const Op& op = program_.Ops()[loop.first + at];
            if (op.code >= OpCode::CallLibrary) {
                const InPlaceSite site = *InPlaceSite::Of(op, program_, slotWords_);
                for (const InPlaceCalls::KnownCell& cell : InPlaceCalls::KnownCellsOfSite(site.entry, site.run))
                    if (!cells.IsKnown(cell.slot)) after[cell.slot] = cell.precision;
            }
            for (const std::size_t next : SuccessorsOf(loop.first + at)) {
                // Ways out of the loop do not feed back into it.
                if (!loop.Holds(next)) continue;
                const std::size_t to = next - loop.first;
                // Each way into the first op is also met into back, which a pass from an empty
                // head returns.
                if (to == 0) back = back ? Meet(*back, after) : after;
                Precisions merged = before[to] ? Meet(*before[to], after) : after;
                if (merged != before[to]) {
                    before[to] = std::move(merged);
                    changed = true;
                }
            }
        }
    }
    std::vector<Precisions> known(count);
    for (std::size_t at = 0; at < count; ++at)
        if (before[at]) known[at] = *before[at];
    // An op never reached gets an empty map.
    return {known, back.value_or(Precisions{})};
}

InPlaceCalls::KnownPrecisions LoopVersions::LoopCells::KnownAt(std::size_t index, const InPlaceSite& site) const {
    InPlaceCalls::KnownPrecisions precisions;
    // KnownPrecisions has room for three arguments, so any past the third get none.
    for (std::uint32_t argument = 0; argument < site.count && argument < precisions.size(); ++argument) {
        const std::int32_t slot = site.run[argument];
        // A known cell's precision holds everywhere in the span; otherwise the flow's precision
        // before this op is used, if there is one.
        const auto cell = std::ranges::lower_bound(known, slot, {}, &InPlaceCalls::KnownCell::slot);
        if (cell != known.end() && cell->slot == slot) {
            precisions[argument] = cell->precision;
        } else if (const auto found = before[index].find(slot); found != before[index].end()) {
            precisions[argument] = found->second;
        }
    }
    return precisions;
}

bool LoopVersions::LoopCells::IsKnown(std::int32_t slot) const {
    return std::ranges::binary_search(known, slot, {}, &InPlaceCalls::KnownCell::slot);
}

LoopVersions::Entry LoopVersions::EmitEntry(const Loop& loop) {
    // The analysis is stored under the span's first op for EmitVersion to take out; a repeated
    // call for the same span replaces it.
    const LoopCells& cells = analysed_[loop.first] = CellsOf(loop);
    std::vector<Forward> stay;
    // r14d minus stackLow must lie between 4·mostPushes and stackBytes because the pushes write
    // that many bytes below r14; mostPushes 3 needs at least 12. Above is unsigned, so an r14
    // below stackLow wraps to a large value and also stays.
    c_.mov(eax, r14d);
    c_.sub(eax, dword[r13 + static_cast<int>(offsetof(NativeFrame, stackLow))]);
    c_.cmp(eax, dword[r13 + static_cast<int>(offsetof(NativeFrame, stackBytes))]);
    stay.push_back(JumpForward(Condition::Above));
    c_.cmp(eax, 4 * loop.mostPushes);
    stay.push_back(JumpForward(Condition::Below));
    // Each slot word the analysis assumed must still be in the slot table; any other word leaves
    // control in the first version.
    for (const auto& [slot, word] : cells.slotWords) {
        c_.cmp(SlotWord(slot), word);
        stay.push_back(JumpForward(Condition::NotEqual));
    }
    // r10 is loaded once here and serves every cell of the version.
    c_.mov(r10, qword[r13 + static_cast<int>(offsetof(NativeFrame, cells))]);
    std::vector<Forward> failed;
    const auto value = [](std::int32_t slot) {
        return qword[r10 + InPlaceCalls::CellField(slot, offsetof(NativeCell, value))];
    };
    // The known cells hold values of their precision that announce nothing
    // when stored into; no cell of changing precision names one of them.
    for (const InPlaceCalls::KnownCell& cell : cells.known) {
        c_.mov(rax, value(cell.slot));
        c_.cmp(byte[rax + static_cast<int>(TOMEValue::FieldOffsets().precision)],
               static_cast<std::uint8_t>(cell.precision));
        failed.push_back(JumpForward(Condition::NotEqual));
        if (cell.stored) {
            c_.cmp(byte[r10 + InPlaceCalls::CellField(cell.slot, offsetof(NativeCell, announces))], 0);
            failed.push_back(JumpForward(Condition::NotEqual));
        }
        for (const std::int32_t other : cells.changing) {
            c_.cmp(rax, value(other));
            failed.push_back(JumpForward(Condition::Equal));
        }
    }
    // The changing cells announce nothing, name values of their own, and
    // have what the loop leaves them on each turn.
    for (auto changing = cells.changing.begin(); changing != cells.changing.end(); ++changing) {
        c_.cmp(byte[r10 + InPlaceCalls::CellField(*changing, offsetof(NativeCell, announces))], 0);
        failed.push_back(JumpForward(Condition::NotEqual));
        c_.mov(rax, value(*changing));
        for (auto other = std::next(changing); other != cells.changing.end(); ++other) {
            c_.cmp(rax, value(*other));
            failed.push_back(JumpForward(Condition::Equal));
        }
        // A changing cell whose precision is known on entry to the first op must have that
        // precision now.
        if (const auto found = cells.before[0].find(*changing); found != cells.before[0].end()) {
            c_.cmp(byte[rax + static_cast<int>(TOMEValue::FieldOffsets().precision)],
                   static_cast<std::uint8_t>(found->second));
            failed.push_back(JumpForward(Condition::NotEqual));
        }
    }
    // Only assigns between two known cells are checked here.
    for (const auto& [source, destination] : cells.assigns) {
        if (!cells.IsKnown(source) || !cells.IsKnown(destination)) continue;
        c_.mov(rax, value(source));
        c_.cmp(rax, value(destination));
        failed.push_back(JumpForward(Condition::Equal));
    }
    // Passing every cell check takes `known` and failing one takes `checked`; a failed stack or
    // slot-word check lands past both, in the code that follows the entry.
    const Forward known = JumpForward(Condition::Always);
    for (const Forward& jump : failed) Land(jump);
    const Forward checked = JumpForward(Condition::Always);
    for (const Forward& jump : stay) Land(jump);
    return {known, checked};
}

LoopVersions::Entry LoopVersions::EmitStretchEntry(const Loop& stretch, StretchChecks& checks) {
    const LoopCells& cells = analysed_[stretch.first] = CellsOf(stretch);
    // EnterStretch reads `checks` through its address baked into the code, so the object must live
    // as long as that code.
    checks.pushBytes = 4 * stretch.mostPushes;
    checks.slotWords.assign(cells.slotWords.begin(), cells.slotWords.end());
    for (const InPlaceCalls::KnownCell& cell : cells.known) checks.known.emplace_back(cell.slot, cell.precision);
    for (const std::int32_t slot : cells.changing) {
        // A changing cell with no precision known before the first op is passed with none.
        const auto found = cells.before[0].find(slot);
        checks.changing.emplace_back(slot, found != cells.before[0].end() ? std::optional(found->second) : std::nullopt);
    }
    for (const auto& [source, destination] : cells.assigns)
        if (cells.IsKnown(source) && cells.IsKnown(destination)) checks.assigns.emplace_back(source, destination);

    // The model's registers live in registers that a call keeps, and the
    // host stack is aligned at every op.
    c_.mov(rdi, r13);
    c_.mov(rsi, reinterpret_cast<std::uintptr_t>(&checks));
    // EnterStretch gets the frame, the checks and r14d; a zero al leaves control in the first
    // version, and otherwise r10 is loaded and `known` is taken.
    c_.mov(edx, r14d);
    c_.mov(rax, reinterpret_cast<std::uintptr_t>(&EnterStretch));
    c_.call(rax);
    c_.test(al, al);
    const Forward stay = JumpForward(Condition::Equal);
    c_.mov(r10, qword[r13 + static_cast<int>(offsetof(NativeFrame, cells))]);
    const Forward known = JumpForward(Condition::Always);
    Land(stay);
    // A stretch has no path for failed cell checks alone, so the second jump is empty.
    return {known, std::nullopt};
}

void LoopVersions::JumpToOp(Condition condition, std::size_t target, const Loop& loop, std::size_t from) {
    // A target outside the loop goes to its first version; a backward target already has
    // second-version code; a forward one is recorded and landed after the whole version is
    // emitted. Offsets count from the start of the code buffer.
    if (!loop.Holds(target)) return JumpTo(condition, c_.getCode() + firstVersion_[target]);
    if (target < from) return JumpTo(condition, c_.getCode() + secondVersion_[target - loop.first]);
    forwardJumps_.emplace_back(JumpForward(condition), target);
}

const std::uint8_t* LoopVersions::EmitVersion(const Loop& loop, bool knownCells,
                                              std::span<const std::size_t> firstVersion) {
    firstVersion_ = firstVersion;
    secondVersion_.assign(loop.last - loop.first + 1, 0);
    forwardJumps_.clear();
    // firstVersion holds each op's first-version offset from the buffer start, including the op
    // after the span.
    const auto firstVersionOf = [&](std::size_t op) { return c_.getCode() + firstVersion[op]; };
    LoopCells cells;
    // The analysis is moved out, so EmitEntry or EmitStretchEntry must have run for this span
    // first, and only one version with known cells can use it.
    if (knownCells) {
        const auto found = analysed_.find(loop.first);
        cells = std::move(found->second);
        analysed_.erase(found);
    }
    // Notices in line that emptied the cells, where the code goes on in the
    // first version after a jump of its own.
    std::vector<std::pair<Forward, std::size_t>> emptiedBeforeJumps;
    const std::uint8_t* start = c_.getCurr();
    for (std::size_t index = loop.first; index <= loop.last; ++index) {
        secondVersion_[index - loop.first] = c_.getSize();
        const Op& op = program_.Ops()[index];
        switch (op.code) {
        case OpCode::LineRecord:
            // EAX is left holding the slot's word, as the first version leaves it.
            if (!knownCells || cells.eaxReadAfter[index - loop.first]) c_.mov(ebx, kLineCellAddress);
            c_.mov(dword[r12 + static_cast<int>(kLineCellAddress)], static_cast<std::uint32_t>(op.extra));
            break;
        case OpCode::Jz:
            c_.test(ebp, ebp);
            JumpToOp(Condition::NotEqual, static_cast<std::size_t>(op.operand), loop, index);
            break;
        case OpCode::Jmp: JumpToOp(Condition::Always, static_cast<std::size_t>(op.operand), loop, index); break;
        default: {
            const InPlaceSite site = *InPlaceSite::Of(op, program_, slotWords_);
            const std::size_t at = index - loop.first;
            // The words that what follows overwrites before it reads them
            // need not be written.
            for (std::uint32_t argument = 0; argument < site.count; ++argument)
                if (!knownCells || (cells.wordsReadAfter[at] >> argument & 1) != 0)
                    c_.mov(dword[r12 + r14 - static_cast<int>(4 * (argument + 1))],
                           slotWords_[static_cast<std::size_t>(site.run[argument])]);
            // A loop's version that trusts its cells stores into none that
            // announces.
            const InPlaceCalls::Exits exits =
                knownCells ? forms_.EmitForKnownCells(
                                 site.entry, site.run, site.count, cells.KnownAt(at, site),
                                 cells.eaxReadAfter[at] || CallsInPlaceThenJumps(op.code),
                                 loop.straight ? InPlaceCalls::Notices::InLine : InPlaceCalls::Notices::None)
                           : forms_.EmitForSite(site.entry, site.run, site.count, InPlaceCalls::Notices::InLine);
            // A miss resumes at the first version of the same op, which does the call again from
            // its pushes.
            for (const Forward& miss : exits.misses) Land(miss, firstVersionOf(index));
            if (exits.notice) Land(*exits.notice, noticeCall_);
            if (exits.threw) Land(*exits.threw, threw_);
            // Once the cells are emptied, a plain call goes on in the first version of the next
            // op; a call that then jumps must still have its branch decided, so it goes to a stub
            // emitted after the loop.
            if (exits.emptied) {
                if (CallsInPlaceThenJumps(op.code))
                    emptiedBeforeJumps.emplace_back(*exits.emptied, index);
                else
                    Land(*exits.emptied, firstVersionOf(index + 1));
            }
            if (CallsInPlaceThenJumps(op.code)) {
                TestAl();
                JumpToOp(Condition::Equal, static_cast<std::size_t>(op.operand), loop, index);
            }
            break;
        }
        }
    }
    // Falling out past the last op continues in the first version of the op after it, unless that
    // last op is a Jmp, which never falls through.
    if (program_.Ops()[loop.last].code != OpCode::Jmp && loop.last + 1 < program_.Ops().size())
        JumpTo(Condition::Always, firstVersionOf(loop.last + 1));
    // Forward jumps inside the loop land now that every op's second-version offset is known.
    for (const auto& [jump, target] : forwardJumps_) Land(jump, c_.getCode() + secondVersion_[target - loop.first]);

    // Each stub tests al and goes to the first version of the jump target when al is zero,
    // otherwise to that of the next op.
    for (const auto& [jump, index] : emptiedBeforeJumps) {
        Land(jump);
        TestAl();
        JumpTo(Condition::Equal, firstVersionOf(static_cast<std::size_t>(program_.Ops()[index].operand)));
        JumpTo(Condition::Always, firstVersionOf(index + 1));
    }

    return start;
}

}  // namespace dorirav
