#include "compiler/optimiser.h"

#include <algorithm>
#include <numeric>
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

// What the passes ask of a line's text, answered once per line: exact text
// comparisons, made on the instruction record where the line is one
// instruction and on the written text otherwise.
class LineTexts {
public:
    enum Trait : std::uint8_t {
        Plain = 1,  // no label or function name: nothing else jumps or calls to the line
        AssignLoad = 2,
        CallEax = 4,
        LineNumberLoad = 8,
        LineStore = 16,
    };

    explicit LineTexts(const Listing& listing) : listing_(listing), traits_(listing.CompletedLines()) {
        for (std::size_t line = 0; line < traits_.size(); ++line) traits_[line] = TraitsOf(line);
    }

    bool Is(std::size_t line, Trait trait) const { return (traits_[line] & trait) != 0; }

    bool Same(std::size_t first, std::size_t second) const {
        const auto a = listing_.SoleInstruction(first);
        const auto b = listing_.SoleInstruction(second);
        if (a && b) return *a == *b;
        return listing_.LineText(first) == listing_.LineText(second);
    }

private:
    std::uint8_t TraitsOf(std::size_t line) const {
        // Every text the passes look for starts with a blank.
        std::uint8_t traits = Plain;
        const auto add = [&traits](bool holds, Trait trait) { traits |= holds ? trait : 0; };
        if (const auto sole = listing_.SoleInstruction(line)) {
            // The form alone rules out all but one of the texts looked for.
            switch (sole->form) {
                case InstructionForm::FunctionEntry: return 0;
                case InstructionForm::LoadLibrary:
                    add(*sole == kAssignLoad.text, AssignLoad);
                    add(*sole == kLineNumberLoad.text, LineNumberLoad);
                    break;
                case InstructionForm::CallEax: add(*sole == kCallEax.text, CallEax); break;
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
};

// push source; push T; assign; call; push T; push destination; assign
// becomes push source; push destination; assign.
bool CopiesThroughTemporary(const LineTexts& text, std::span<const std::uint32_t, 8> w) {
    using T = LineTexts;
    return text.Is(w[2], T::AssignLoad) && text.Is(w[3], T::CallEax) && text.Is(w[6], T::AssignLoad) &&
           text.Is(w[1], T::Plain) && text.Is(w[5], T::Plain) && text.Same(w[1], w[4]);
}

// X Y X Y where X Y records the current line: the second record goes.
bool RepeatsLineRecord(const LineTexts& text, std::span<const std::uint32_t, 4> w) {
    using T = LineTexts;
    return text.Is(w[0], T::LineNumberLoad) && text.Is(w[1], T::LineStore) && text.Same(w[2], w[0]) &&
           text.Same(w[3], w[1]);
}

// Reports the position of a pass only when it moves.
class PassProgress {
public:
    PassProgress(const OptimiserProgress& progress, int base, int span, std::size_t lineCount)
        : progress_(progress), base_(base), span_(span), lineCount_(lineCount) {}

    void At(std::size_t position) {
        if (!progress_ || lineCount_ == 0) return;
        const int now = base_ + static_cast<int>(static_cast<std::size_t>(span_) * position / lineCount_);
        if (now == last_) return;
        last_ = now;
        progress_(now);
    }

private:
    const OptimiserProgress& progress_;
    int base_;
    int span_;
    std::size_t lineCount_;
    int last_ = -1;
};

// One pass over `lines`, the surviving lines in order. At each position
// `removes` looks at the window of `size` lines there and tells how many of
// the lines after the current one go; they are added to `removed` and the
// window at the same position is looked at again. The kept lines are written
// back from the front, so the window ahead always lies together.
template <std::size_t size, typename Removes>
void RunPass(std::vector<std::uint32_t>& lines, std::vector<std::uint32_t>& removed, PassProgress progress,
             Removes removes) {
    std::size_t kept = 0;
    std::size_t read = 0;
    for (std::size_t position = 0; read < lines.size(); ++position) {
        progress.At(position);
        if (lines.size() - read >= size) {
            const std::span<const std::uint32_t, size> window(lines.data() + read, size);
            if (const std::size_t count = removes(window); count != 0) {
                removed.insert(removed.end(), window.begin() + 1, window.begin() + 1 + count);
                lines[read + count] = lines[read];
                read += count;
                continue;
            }
        }
        lines[kept++] = lines[read++];
    }
    lines.resize(kept);
}

// A jump or call with a 32-bit relative offset: its size, or 0 for any other instruction.
std::size_t RelativeInstructionSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() == kCallSize && (bytes[0] == 0xE8 || bytes[0] == 0xE9)) return kCallSize;
    if (bytes.size() == kJzSize && bytes[0] == 0x0F && bytes[1] == 0x84) return kJzSize;
    return 0;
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

// Closes up the code after the removals and re-aims every jump and call.
void Rebuild(Listing& listing, const std::vector<RemovedLine>& removed, const CodeRelocation& relocation) {
    std::vector<std::size_t> lines;
    lines.reserve(removed.size());
    for (const RemovedLine& line : removed) lines.push_back(line.line);
    listing.RemoveLines(lines);

    auto nextRemoved = removed.begin();
    std::int32_t removedBytes = 0;
    for (std::size_t line = 0, oldLine = 0; line < listing.CompletedLines(); ++line, ++oldLine) {
        for (; nextRemoved != removed.end() && nextRemoved->line == oldLine; ++nextRemoved, ++oldLine) {
            removedBytes += nextRemoved->size;
        }
        const std::span<const std::uint8_t> bytes = listing.LineBytes(line);
        const std::size_t size = RelativeInstructionSize(bytes);
        if (size == 0) continue;
        const bool call = bytes[0] == 0xE8;
        const std::int32_t end = listing.LineOffset(line) + static_cast<std::int32_t>(size);
        const std::int32_t oldTarget = end + removedBytes + Trailing32(bytes);
        std::size_t near = static_cast<std::size_t>(nextRemoved - removed.begin());
        const std::int32_t newTarget = relocation.Map(oldTarget, near);
        listing.PatchTrailing32(line, newTarget - end);
        if (call && newTarget != oldTarget) listing.SetCallAddress(line, newTarget);
    }
}

// Orders the (offset, bytes removed so far) records of a relocation.
bool RemovedBefore(const std::pair<std::int32_t, std::int32_t>& removal, std::int32_t offset) {
    return removal.first < offset;
}

// The line a byte line moved to; a removed line gives 0.
std::size_t MovedLine(std::size_t line, const std::vector<RemovedLine>& removed) {
    const auto after = std::lower_bound(removed.begin(), removed.end(), line,
                                        [](const RemovedLine& gone, std::size_t at) { return gone.line < at; });
    if (after != removed.end() && after->line == line) return 0;
    return line - static_cast<std::size_t>(after - removed.begin());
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
    // Gallops from `near` to a range that holds the first removal at or after
    // the offset, then searches that range.
    const std::size_t count = removals_.size();
    const auto before = [&](std::size_t index) { return RemovedBefore(removals_[index], offset); };
    std::size_t low = 0;
    std::size_t high = count;
    std::size_t step = 1;
    near = std::min(near, count);
    if (near < count && before(near)) {
        low = near + 1;
        while (low + step <= count && before(low + step - 1)) {
            low += step;
            step *= 2;
        }
        high = std::min(count, low + step);
    } else {
        high = near;
        while (high >= step && !before(high - step)) {
            high -= step;
            step *= 2;
        }
        low = high >= step ? high - step : 0;
    }
    const auto after = std::lower_bound(removals_.begin() + static_cast<std::ptrdiff_t>(low),
                                        removals_.begin() + static_cast<std::ptrdiff_t>(high), offset, RemovedBefore);
    near = static_cast<std::size_t>(after - removals_.begin());
    return near == 0 ? offset : offset - removals_[near - 1].second;
}

CodeRelocation OptimiseListing(Listing& listing, std::vector<Label>& labels, const OptimiserProgress& progress) {
    if (listing.HasOpenTextLine()) throw std::invalid_argument("the listing's last line is still open");
    const std::size_t lineCount = listing.CompletedLines();
    std::vector<std::uint32_t> lines(lineCount);
    std::iota(lines.begin(), lines.end(), 0u);
    std::vector<std::uint32_t> removedLines;
    {
        const LineTexts text(listing);
        RunPass<8>(lines, removedLines, PassProgress(progress, 50, 15, lineCount),
                   [&text](std::span<const std::uint32_t, 8> w) { return CopiesThroughTemporary(text, w) ? 4 : 0; });
        const std::size_t firstPassRemovals = removedLines.size();
        RunPass<4>(lines, removedLines, PassProgress(progress, 65, 35, lineCount),
                   [&text](std::span<const std::uint32_t, 4> w) { return RepeatsLineRecord(text, w) ? 2 : 0; });
        // Each pass removes lines in ascending order.
        std::inplace_merge(removedLines.begin(), removedLines.begin() + static_cast<std::ptrdiff_t>(firstPassRemovals),
                           removedLines.end());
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
    for (Label& label : labels) {
        if (label.target >= 0) label.target = relocation.Map(label.target, near);
        label.jumpEnd = relocation.Map(label.jumpEnd, near);
        if (label.jumpByteLine < byteLineCount) label.jumpByteLine = MovedLine(label.jumpByteLine, removed);
    }
    return relocation;
}

}  // namespace dorirav
