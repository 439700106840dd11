#include "compiler/optimiser.h"

#include <algorithm>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>

namespace dorirav {
namespace {

// The instructions the passes look for.
const Instruction kAssignLoad = x86::LoadLibrary(LibraryEntry::Assign, 0);
const Instruction kCallEax = x86::CallEax();
const Instruction kLineNumberLoad = x86::LoadLibrary(LibraryEntry::LineNumber, 0);
constexpr std::string_view kLineStorePrefix = " mov [eax], ";

// What the passes ask of a line's text: exact text comparisons, made on the
// instruction record where the line is one instruction and on the written
// text otherwise. The lines that can start a removal are found up front; any
// other line is looked at only when a pass asks about it.
class LineTexts {
public:
    enum Trait : std::uint8_t {
        Plain = 1,  // no label or function name: nothing else jumps or calls to the line
        AssignLoad = 2,
        CallEax = 4,
        LineNumberLoad = 8,
        LineStore = 16,
        Removed = 32,  // set by the passes
        Known = 64,    // the other traits have been worked out
    };

    // The lines [first, end) of the listing.
    LineTexts(const Listing& listing, std::size_t first, std::size_t end)
        : listing_(listing), first_(first), end_(end), traits_(end - first) {
        if (const auto loads = listing.LibraryLoads()) {
            // Only these lines can start a removal.
            const auto from = std::partition_point(loads->begin(), loads->end(),
                                                   [first](const Listing::LibraryLoad& load) { return load.line < first; });
            for (auto load = from; load != loads->end() && load->line < end; ++load) {
                std::uint8_t traits = Plain | Known;
                if (load->slotIndex == kAssignLoad.text.number) {
                    traits |= AssignLoad;
                    assignLoads_.push_back(load->line);
                }
                if (load->slotIndex == kLineNumberLoad.text.number) {
                    traits |= LineNumberLoad;
                    lineNumberLoads_.push_back(load->line);
                }
                TraitsAt(load->line) = traits;
            }
            loadsKnown_ = true;
            return;
        }
        for (std::size_t line = first; line < end; ++line) {
            // Both loads looked for are library loads; a line of any other
            // single instruction can wait.
            const auto sole = listing_.SoleInstruction(line);
            if (sole && sole->form != InstructionForm::LoadLibrary) continue;
            if (Is(line, AssignLoad)) assignLoads_.push_back(static_cast<std::uint32_t>(line));
            if (Is(line, LineNumberLoad)) lineNumberLoads_.push_back(static_cast<std::uint32_t>(line));
        }
    }

    std::size_t First() const { return first_; }
    std::size_t End() const { return end_; }
    bool Is(std::size_t line, Trait trait) {
        std::uint8_t& traits = TraitsAt(line);
        if (!(traits & Known)) {
            // Every load looked for has been found up front.
            if (loadsKnown_ && (trait == AssignLoad || trait == LineNumberLoad)) return false;
            traits |= TraitsOf(line) | Known;
        }
        return (traits & trait) != 0;
    }
    void Remove(std::size_t line) { TraitsAt(line) |= Removed; }
    const std::vector<std::uint32_t>& AssignLoads() const { return assignLoads_; }
    const std::vector<std::uint32_t>& LineNumberLoads() const { return lineNumberLoads_; }

    // The first line after `line` that has not been removed; End() if none.
    std::size_t NextKept(std::size_t line) const {
        do ++line;
        while (line < end_ && (traits_[line - first_] & Removed));
        return line;
    }

    bool Same(std::size_t first, std::size_t second) const {
        const auto a = listing_.SoleInstruction(first);
        const auto b = listing_.SoleInstruction(second);
        if (a && b) return Equal(*a, *b);
        return listing_.LineText(first) == listing_.LineText(second);
    }

private:
    // Records mostly differ in their number: compared first, it spares
    // comparing the names.
    static bool Equal(const InstructionText& a, const InstructionText& b) {
        return a.number == b.number && a == b;
    }

    std::uint8_t TraitsOf(std::size_t line) const {
        // Every text the passes look for starts with a blank.
        std::uint8_t traits = Plain;
        const auto add = [&traits](bool holds, Trait trait) { traits |= holds ? trait : 0; };
        if (const auto sole = listing_.SoleInstruction(line)) {
            // The form alone rules out all but one of the texts looked for.
            switch (sole->form) {
                case InstructionForm::FunctionEntry: return 0;
                case InstructionForm::LoadLibrary:
                    add(Equal(*sole, kAssignLoad.text), AssignLoad);
                    add(Equal(*sole, kLineNumberLoad.text), LineNumberLoad);
                    break;
                case InstructionForm::CallEax: add(Equal(*sole, kCallEax.text), CallEax); break;
                case InstructionForm::StoreLine: traits |= LineStore; break;
                default: break;
            }
        } else {
            if (!listing_.IsPlainInstruction(line)) return 0;
            const std::string text = listing_.LineText(line);
            add(text == kAssignLoad.Text(), AssignLoad);
            add(text == kCallEax.Text(), CallEax);
            add(text == kLineNumberLoad.Text(), LineNumberLoad);
            add(text.starts_with(kLineStorePrefix), LineStore);
        }
        return traits;
    }

    std::uint8_t& TraitsAt(std::size_t line) { return traits_[line - first_]; }

    const Listing& listing_;
    std::size_t first_;
    std::size_t end_;
    std::vector<std::uint8_t> traits_;
    bool loadsKnown_ = false;
    std::vector<std::uint32_t> assignLoads_;
    std::vector<std::uint32_t> lineNumberLoads_;
};

// The index of the first item of the sorted `items` for which `before` is
// false, searched for outwards from index `near`: quick when searches follow
// each other closely.
template <class Items, class Before>
std::size_t GallopLowerBound(const Items& items, std::size_t near, Before before) {
    const std::size_t count = items.size();
    std::size_t low = 0;
    std::size_t high = count;
    std::size_t step = 1;
    near = std::min(near, count);
    if (near < count && before(items[near])) {
        low = near + 1;
        while (low + step <= count && before(items[low + step - 1])) {
            low += step;
            step *= 2;
        }
        high = std::min(count, low + step);
    } else {
        high = near;
        while (high >= step && !before(items[high - step])) {
            high -= step;
            step *= 2;
        }
        low = high >= step ? high - step : 0;
    }
    const auto first = items.begin() + static_cast<std::ptrdiff_t>(low);
    const auto last = items.begin() + static_cast<std::ptrdiff_t>(high);
    return static_cast<std::size_t>(std::partition_point(first, last, before) - items.begin());
}

// push source; push T; assign; call; push T; push destination; assign
// becomes push source; push destination; assign. The windows of the pass are
// looked at front to back, each again after a removal in it; a removal needs
// an assignment load third in its window, so only those windows are visited.
// Appends the removed lines in order.
void DropCopiesThroughTemporaries(LineTexts& text, std::vector<std::uint32_t>& removed) {
    using T = LineTexts;
    const std::size_t end = text.End();
    std::size_t nextWindow = 0;  // the first line not yet looked at as a window start
    for (const std::uint32_t anchor : text.AssignLoads()) {
        if (anchor < text.First() + 2 || anchor - 2 < nextWindow) continue;
        std::size_t rest = anchor - 1;  // the window is the line before `rest`, then the lines from `rest` on
        while (rest + 6 < end) {
            const bool drops = text.Is(rest + 1, T::AssignLoad) && text.Is(rest + 2, T::CallEax) &&
                               text.Is(rest + 5, T::AssignLoad) && text.Is(rest, T::Plain) &&
                               text.Is(rest + 4, T::Plain) && text.Same(rest, rest + 3);
            if (!drops) break;
            for (std::size_t line = rest; line < rest + 4; ++line) {
                text.Remove(line);
                removed.push_back(static_cast<std::uint32_t>(line));
            }
            rest += 4;
        }
        nextWindow = rest;
    }
}

// X Y X Y where X Y records the current line: the second record goes. Runs
// over the lines the first pass kept, visiting only windows that start with
// a line-number load. Appends the removed lines in order.
void DropRepeatedLineRecords(LineTexts& text, std::vector<std::uint32_t>& removed) {
    using T = LineTexts;
    const std::size_t end = text.End();
    std::size_t nextWindow = 0;
    for (const std::uint32_t first : text.LineNumberLoads()) {
        if (first < nextWindow || text.Is(first, T::Removed)) continue;
        std::size_t second = text.NextKept(first);
        std::size_t third = second < end ? text.NextKept(second) : end;
        for (;;) {
            const std::size_t fourth = third < end ? text.NextKept(third) : end;
            if (fourth >= end) break;
            // The window's first line is a line-number load, so the third
            // reads the same exactly when it is one too.
            const bool drops = text.Is(first, T::LineNumberLoad) && text.Is(second, T::LineStore) &&
                               text.Is(third, T::LineNumberLoad) && text.Same(fourth, second);
            if (!drops) break;
            // The window closes up behind its first line.
            for (const std::size_t line : {second, third}) {
                text.Remove(line);
                removed.push_back(static_cast<std::uint32_t>(line));
            }
            second = fourth;
            third = text.NextKept(fourth);
        }
        nextWindow = second;
    }
}

// Both passes over the lines [first, end), which hold whole functions: no
// window of either pass reaches past the exit code of a function.
void FindRemovals(const Listing& listing, std::size_t first, std::size_t end, std::vector<std::uint32_t>& copies,
                  std::vector<std::uint32_t>& lineRecords) {
    LineTexts text(listing, first, end);
    DropCopiesThroughTemporaries(text, copies);
    DropRepeatedLineRecords(text, lineRecords);
}

// Reports the steps of a pass, from `base` to `base + span`, that its
// positions 0 to `last` reach, each step once.
void ReportPass(const OptimiserProgress& progress, int base, std::size_t span, std::size_t lineCount,
                std::size_t last) {
    for (std::size_t position = 0; position <= last;) {
        const std::size_t step = span * position / lineCount;
        progress(base + static_cast<int>(step));
        position = ((step + 1) * lineCount + span - 1) / span;  // the first position of a higher step
    }
}

// A pass's positions count the lines it keeps and every window it looked at
// again after a removal, so its last position follows from how many lines it
// removed.
void ReportPasses(const OptimiserProgress& progress, std::size_t lineCount, std::size_t copies,
                  std::size_t lineRecords) {
    if (!progress || lineCount == 0) return;
    ReportPass(progress, 50, 15, lineCount, lineCount - 3 * (copies / 4) - 1);
    const std::size_t keptByFirstPass = lineCount - copies;
    if (keptByFirstPass != 0) ReportPass(progress, 65, 35, lineCount, keptByFirstPass - lineRecords / 2 - 1);
}

std::int32_t Trailing32(std::span<const std::uint8_t> bytes) {
    const std::size_t field = bytes.size() - 4;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value |= std::uint32_t{bytes[field + k]} << (8 * k);
    return static_cast<std::int32_t>(value);
}

struct RemovedLine {
    std::size_t line;
    std::int32_t size;
};

// Re-aims every jump and call that stays, then closes up the code after the
// removals.
void Rebuild(Listing& listing, const std::vector<RemovedLine>& removed, const CodeRelocation& relocation) {
    auto nextRemoved = removed.begin();
    std::int32_t removedBytes = 0;
    for (const std::uint32_t line : listing.RelativeLines()) {
        for (; nextRemoved != removed.end() && nextRemoved->line < line; ++nextRemoved) {
            removedBytes += nextRemoved->size;
        }
        if (nextRemoved != removed.end() && nextRemoved->line == line) continue;
        const std::span<const std::uint8_t> bytes = listing.LineBytes(line);
        const std::size_t size = RelativeInstructionSize(bytes);
        const bool call = bytes[0] == 0xE8;
        const std::int32_t oldEnd = listing.LineOffset(line) + static_cast<std::int32_t>(size);
        const std::int32_t end = oldEnd - removedBytes;
        const std::int32_t oldTarget = oldEnd + Trailing32(bytes);
        std::size_t near = static_cast<std::size_t>(nextRemoved - removed.begin());
        const std::int32_t newTarget = relocation.Map(oldTarget, near);
        listing.PatchTrailing32(line, newTarget - end);
        if (call && newTarget != oldTarget) listing.SetCallAddress(line, newTarget);
    }

    std::vector<std::size_t> lines;
    lines.reserve(removed.size());
    for (const RemovedLine& line : removed) lines.push_back(line.line);
    listing.RemoveLines(lines);
}

// Orders the (offset, bytes removed so far) records of a relocation.
bool RemovedBefore(const std::pair<std::int32_t, std::int32_t>& removal, std::int32_t offset) {
    return removal.first < offset;
}

// The line a byte line moved to; a removed line gives 0. Searches outwards
// from `near`, the index the previous search ended at.
std::size_t MovedLine(std::size_t line, const std::vector<RemovedLine>& removed, std::size_t& near) {
    near = GallopLowerBound(removed, near, [line](const RemovedLine& gone) { return gone.line < line; });
    if (near != removed.size() && removed[near].line == line) return 0;
    return line - near;
}

}  // namespace

void CodeRelocation::AddRemoval(std::int32_t offset, std::int32_t bytes) {
    const std::int32_t total = removals_.empty() ? 0 : removals_.back().second;
    removals_.emplace_back(offset, total + bytes);
}

std::int32_t CodeRelocation::Map(std::int32_t offset) const {
    // Everything removed strictly before the offset moves it back.
    const auto after = std::lower_bound(removals_.begin(), removals_.end(), offset, RemovedBefore);
    return after == removals_.begin() ? offset : offset - std::prev(after)->second;
}

std::int32_t CodeRelocation::Map(std::int32_t offset, std::size_t& near) const {
    near = GallopLowerBound(removals_, near, [offset](const auto& removal) { return RemovedBefore(removal, offset); });
    return near == 0 ? offset : offset - removals_[near - 1].second;
}

void RemovalPlan::AnalyseNewLines(const Listing& listing) {
    const std::size_t end = listing.CompletedLines();
    if (end > analysedLines_) FindRemovals(listing, analysedLines_, end, copies_, lineRecords_);
    analysedLines_ = end;
}

CodeRelocation OptimiseListing(Listing& listing, std::vector<Label>& labels, const OptimiserProgress& progress,
                               RemovalPlan* plan) {
    if (listing.HasOpenTextLine()) throw std::invalid_argument("the listing's last line is still open");
    const std::size_t lineCount = listing.CompletedLines();
    std::vector<std::uint32_t> removedLines;
    std::vector<std::uint32_t> lineRecords;
    if (plan != nullptr && plan->AnalysedLines() == lineCount) {
        removedLines = std::move(plan->copies_);
        lineRecords = std::move(plan->lineRecords_);
    } else {
        FindRemovals(listing, 0, lineCount, removedLines, lineRecords);
    }
    ReportPasses(progress, lineCount, removedLines.size(), lineRecords.size());
    const auto firstPassEnd = static_cast<std::ptrdiff_t>(removedLines.size());
    removedLines.insert(removedLines.end(), lineRecords.begin(), lineRecords.end());
    std::inplace_merge(removedLines.begin(), removedLines.begin() + firstPassEnd, removedLines.end());

    CodeRelocation relocation;
    std::vector<RemovedLine> removed;
    removed.reserve(removedLines.size());
    for (const std::uint32_t line : removedLines) {
        const auto size = static_cast<std::int32_t>(listing.LineBytes(line).size());
        removed.push_back({line, size});
        relocation.AddRemoval(listing.LineOffset(line), size);
    }
    if (relocation.Empty()) return relocation;

    const std::size_t byteLineCount = lineCount + 1;
    Rebuild(listing, removed, relocation);
    std::size_t near = 0;
    std::size_t nearLine = 0;
    for (Label& label : labels) {
        if (label.target >= 0) label.target = relocation.Map(label.target, near);
        label.jumpEnd = relocation.Map(label.jumpEnd, near);
        if (label.jumpByteLine < byteLineCount) label.jumpByteLine = MovedLine(label.jumpByteLine, removed, nearLine);
    }
    return relocation;
}

}  // namespace dorirav
