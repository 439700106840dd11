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

    explicit LineTexts(const Listing& listing) : listing_(listing), traits_(listing.CompletedLines()) {
        if (const auto loads = listing.LibraryLoads()) {
            // Only these lines can start a removal.
            for (const Listing::LibraryLoad& load : *loads) {
                std::uint8_t traits = Plain | Known;
                if (load.slotIndex == kAssignLoad.text.number) {
                    traits |= AssignLoad;
                    assignLoads_.push_back(load.line);
                }
                if (load.slotIndex == kLineNumberLoad.text.number) {
                    traits |= LineNumberLoad;
                    lineNumberLoads_.push_back(load.line);
                }
                traits_[load.line] = traits;
            }
            return;
        }
        for (std::size_t line = 0; line < traits_.size(); ++line) {
            // Both loads looked for are library loads; a line of any other
            // single instruction can wait.
            const auto sole = listing_.SoleInstruction(line);
            if (sole && sole->form != InstructionForm::LoadLibrary) continue;
            if (Is(line, AssignLoad)) assignLoads_.push_back(static_cast<std::uint32_t>(line));
            if (Is(line, LineNumberLoad)) lineNumberLoads_.push_back(static_cast<std::uint32_t>(line));
        }
    }

    std::size_t Count() const { return traits_.size(); }
    bool Is(std::size_t line, Trait trait) {
        if (!(traits_[line] & Known)) traits_[line] |= TraitsOf(line) | Known;
        return (traits_[line] & trait) != 0;
    }
    void Remove(std::size_t line) { traits_[line] |= Removed; }
    const std::vector<std::uint32_t>& AssignLoads() const { return assignLoads_; }
    const std::vector<std::uint32_t>& LineNumberLoads() const { return lineNumberLoads_; }

    // The first line after `line` that has not been removed; Count() if none.
    std::size_t NextKept(std::size_t line) const {
        do ++line;
        while (line < traits_.size() && (traits_[line] & Removed));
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

    const Listing& listing_;
    std::vector<std::uint8_t> traits_;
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

// Reports the position of a pass only when it moves. A pass's positions
// count every window it looks at, a window looked at again included.
class PassProgress {
public:
    PassProgress(const OptimiserProgress& progress, int base, int span, std::size_t lineCount)
        : progress_(progress), base_(base), span_(static_cast<std::size_t>(span)), lineCount_(lineCount) {}

    // Reports every position up to and including `position` not reported yet.
    void Through(std::size_t position) {
        if (!progress_ || lineCount_ == 0) return;
        while (nextChange_ <= position) {
            const std::size_t step = span_ * nextChange_ / lineCount_;
            progress_(base_ + static_cast<int>(step));
            // The first position whose step is higher.
            nextChange_ = ((step + 1) * lineCount_ + span_ - 1) / span_;
        }
    }

private:
    const OptimiserProgress& progress_;
    int base_;
    std::size_t span_;
    std::size_t lineCount_;
    std::size_t nextChange_ = 0;
};

// push source; push T; assign; call; push T; push destination; assign
// becomes push source; push destination; assign. The windows of the pass are
// looked at front to back, each again after a removal in it; a removal needs
// an assignment load third in its window, so only those windows are visited.
// Returns the removed lines in order.
std::vector<std::uint32_t> DropCopiesThroughTemporaries(LineTexts& text, PassProgress progress) {
    using T = LineTexts;
    std::vector<std::uint32_t> removed;
    const std::size_t count = text.Count();
    std::size_t nextWindow = 0;  // the first line not yet looked at as a window start
    for (const std::uint32_t anchor : text.AssignLoads()) {
        if (anchor < 2 || anchor - 2 < nextWindow) continue;
        const std::size_t first = anchor - 2;
        // Before this window come the lines kept and each window looked at twice.
        std::size_t position = first - 3 * (removed.size() / 4);
        std::size_t rest = first + 1;  // the window is `first` then the lines from `rest` on
        for (;; ++position) {
            progress.Through(position);
            if (rest + 6 >= count) break;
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
    progress.Through(count - 3 * (removed.size() / 4) - 1);
    return removed;
}

// X Y X Y where X Y records the current line: the second record goes. Runs
// over the lines the first pass kept, visiting only windows that start with
// a line-number load. Returns the removed lines in order.
std::vector<std::uint32_t> DropRepeatedLineRecords(LineTexts& text, std::span<const std::uint32_t> removedBefore,
                                                   PassProgress progress) {
    using T = LineTexts;
    std::vector<std::uint32_t> removed;
    const std::size_t count = text.Count();
    std::size_t nextWindow = 0;
    auto removedEarlier = removedBefore.begin();
    for (const std::uint32_t first : text.LineNumberLoads()) {
        if (first < nextWindow || text.Is(first, T::Removed)) continue;
        while (removedEarlier != removedBefore.end() && *removedEarlier < first) ++removedEarlier;
        // Before this window come the first pass's survivors it keeps, and
        // each window this pass looked at twice.
        const std::size_t kept = first - static_cast<std::size_t>(removedEarlier - removedBefore.begin());
        std::size_t position = kept - removed.size() / 2;
        std::size_t second = text.NextKept(first);
        std::size_t third = second < count ? text.NextKept(second) : count;
        for (;; ++position) {
            progress.Through(position);
            const std::size_t fourth = third < count ? text.NextKept(third) : count;
            if (fourth >= count) break;
            const bool drops = text.Is(first, T::LineNumberLoad) && text.Is(second, T::LineStore) &&
                               text.Same(third, first) && text.Same(fourth, second);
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
    const std::size_t keptByFirstPass = count - removedBefore.size();
    if (keptByFirstPass != 0) progress.Through(keptByFirstPass - removed.size() / 2 - 1);
    return removed;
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

CodeRelocation OptimiseListing(Listing& listing, std::vector<Label>& labels, const OptimiserProgress& progress) {
    if (listing.HasOpenTextLine()) throw std::invalid_argument("the listing's last line is still open");
    const std::size_t lineCount = listing.CompletedLines();
    std::vector<std::uint32_t> removedLines;
    {
        LineTexts text(listing);
        removedLines = DropCopiesThroughTemporaries(text, PassProgress(progress, 50, 15, lineCount));
        const std::vector<std::uint32_t> secondPass =
            DropRepeatedLineRecords(text, removedLines, PassProgress(progress, 65, 35, lineCount));
        const auto firstPassEnd = static_cast<std::ptrdiff_t>(removedLines.size());
        removedLines.insert(removedLines.end(), secondPass.begin(), secondPass.end());
        std::inplace_merge(removedLines.begin(), removedLines.begin() + firstPassEnd, removedLines.end());
    }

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
