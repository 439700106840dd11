#include "compiler/optimiser.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorirav {
namespace {

constexpr std::string_view kAssignText = " mov eax, @Assign(src,res)";
constexpr std::string_view kCallEaxText = " call eax";
constexpr std::string_view kLineNumberText = " mov eax, @LineNumber";
constexpr std::string_view kStoreLinePrefix = " mov [eax], ";

// A line that starts with anything but a blank carries a label or a function
// name: code elsewhere may jump or call to it.
bool IsPlainInstruction(std::string_view text) { return !text.empty() && text.front() == ' '; }

// The instruction lines as a linked list, so that removals cost nothing and
// the scan can re-read the window at the same position after each one.
class LineChain {
public:
    explicit LineChain(const std::vector<std::string>& text)
        : text_(text), next_(text.size()), previous_(text.size()), removed_(text.size(), false) {
        for (std::size_t line = 0; line < text.size(); ++line) {
            next_[line] = line + 1;
            previous_[line] = line == 0 ? kEnd : line - 1;
        }
    }

    std::size_t First() const { return text_.empty() ? kEnd : 0; }
    std::size_t Next(std::size_t line) const { return next_[line]; }
    bool IsEnd(std::size_t line) const { return line >= text_.size(); }
    bool Removed(std::size_t line) const { return removed_[line]; }
    const std::string& Text(std::size_t line) const { return text_[line]; }

    // The first `size` lines from `start`; false when fewer remain.
    template <std::size_t size>
    bool Window(std::size_t start, std::array<std::size_t, size>& lines) const {
        std::size_t line = start;
        for (std::size_t slot = 0; slot < size; ++slot) {
            if (IsEnd(line)) return false;
            lines[slot] = line;
            line = next_[line];
        }
        return true;
    }

    void Remove(std::size_t line) {
        removed_[line] = true;
        const std::size_t before = previous_[line];
        const std::size_t after = next_[line];
        if (before != kEnd) next_[before] = after;
        if (!IsEnd(after)) previous_[after] = before;
    }

private:
    static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
    const std::vector<std::string>& text_;
    std::vector<std::size_t> next_;
    std::vector<std::size_t> previous_;
    std::vector<bool> removed_;
};

// push source; push T; assign; call; push T; push destination; assign
// becomes push source; push destination; assign.
bool CopiesThroughTemporary(const LineChain& chain, const std::array<std::size_t, 8>& w) {
    return chain.Text(w[2]) == kAssignText && chain.Text(w[3]) == kCallEaxText &&
           chain.Text(w[6]) == kAssignText && chain.Text(w[1]) == chain.Text(w[4]) &&
           IsPlainInstruction(chain.Text(w[1])) && IsPlainInstruction(chain.Text(w[5]));
}

// X Y X Y where X Y records the current line: the second record goes.
bool RepeatsLineRecord(const LineChain& chain, const std::array<std::size_t, 4>& w) {
    return chain.Text(w[0]) == kLineNumberText && chain.Text(w[1]).starts_with(kStoreLinePrefix) &&
           chain.Text(w[2]) == chain.Text(w[0]) && chain.Text(w[3]) == chain.Text(w[1]);
}

void ReportProgress(const OptimiserProgress& progress, int base, int span, std::size_t line, std::size_t count) {
    if (!progress || count == 0) return;
    progress(base + static_cast<int>(static_cast<std::size_t>(span) * line / count));
}

void RunCopyPass(LineChain& chain, std::size_t lineCount, const OptimiserProgress& progress) {
    std::size_t position = 0;
    for (std::size_t line = chain.First(); !chain.IsEnd(line); ++position) {
        ReportProgress(progress, 50, 15, position, lineCount);
        std::array<std::size_t, 8> w{};
        if (chain.Window(line, w) && CopiesThroughTemporary(chain, w)) {
            for (std::size_t slot = 1; slot <= 4; ++slot) chain.Remove(w[slot]);
            continue;
        }
        line = chain.Next(line);
    }
}

void RunLineRecordPass(LineChain& chain, std::size_t lineCount, const OptimiserProgress& progress) {
    std::size_t position = 0;
    for (std::size_t line = chain.First(); !chain.IsEnd(line); ++position) {
        ReportProgress(progress, 65, 35, position, lineCount);
        std::array<std::size_t, 4> w{};
        if (chain.Window(line, w) && RepeatsLineRecord(chain, w)) {
            chain.Remove(w[1]);
            chain.Remove(w[2]);
            continue;
        }
        line = chain.Next(line);
    }
}

// A jump or call with a 32-bit relative offset: its size, or 0 for any other instruction.
std::size_t RelativeInstructionSize(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() == kCallSize && (bytes[0] == 0xE8 || bytes[0] == 0xE9)) return kCallSize;
    if (bytes.size() == kJzSize && bytes[0] == 0x0F && bytes[1] == 0x84) return kJzSize;
    return 0;
}

std::int32_t Trailing32(const std::vector<std::uint8_t>& bytes) {
    const std::size_t field = bytes.size() - 4;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value |= std::uint32_t{bytes[field + k]} << (8 * k);
    return static_cast<std::int32_t>(value);
}

// " call f [120]" names its target's address; keep it true after a move.
std::string WithCallAddress(const std::string& text, std::int32_t address) {
    const std::size_t open = text.rfind('[');
    if (open == std::string::npos) return text;
    return text.substr(0, open + 1) + std::to_string(address) + "]";
}

std::vector<std::int32_t> ReadOffsets(const Listing& listing) {
    const auto& byteLines = listing.ByteLines();
    if (byteLines.size() != listing.TextLines().size() + 1) {
        throw std::invalid_argument("text and byte lines of the listing do not match");
    }
    std::vector<std::int32_t> offsets;
    offsets.reserve(byteLines.size());
    for (const std::string& line : byteLines) {
        const auto offset = ByteLineOffset(line);
        if (!offset) throw std::invalid_argument("byte line without an offset: " + line);
        offsets.push_back(*offset);
    }
    return offsets;
}

// Builds the optimised listing from the surviving lines of the original.
Listing Rebuild(const Listing& original, const LineChain& chain, const std::vector<std::int32_t>& offsets,
                const CodeRelocation& relocation, std::vector<std::size_t>& newLineOf) {
    const auto& text = original.TextLines();
    const auto& byteLines = original.ByteLines();
    std::vector<std::string> newText;
    std::vector<std::string> newBytes;
    newLineOf.assign(byteLines.size(), 0);
    std::int32_t offset = 0;
    for (std::size_t line = 0; line < text.size(); ++line) {
        if (chain.Removed(line)) continue;
        const std::vector<std::uint8_t> bytes = ByteLineBytes(byteLines[line]);
        std::string lineText = text[line];
        std::string lineBytes = ByteLinePrefix(offset) + ByteGroups(bytes);
        if (const std::size_t size = RelativeInstructionSize(bytes); size != 0) {
            const std::int32_t oldTarget = offsets[line] + static_cast<std::int32_t>(size) + Trailing32(bytes);
            const std::int32_t newTarget = relocation.Map(oldTarget);
            std::vector<std::uint8_t> patched(bytes.begin(), bytes.end() - 4);
            AppendLittleEndian32(patched, newTarget - (offset + static_cast<std::int32_t>(size)));
            lineBytes = ByteLinePrefix(offset) + ByteGroups(patched);
            if (bytes[0] == 0xE8 && newTarget != oldTarget) lineText = WithCallAddress(lineText, newTarget);
        }
        newLineOf[line] = newText.size();
        newText.push_back(std::move(lineText));
        newBytes.push_back(std::move(lineBytes));
        offset += static_cast<std::int32_t>(bytes.size());
    }
    newLineOf.back() = newText.size();
    newBytes.push_back(ByteLinePrefix(offset));
    return Listing(std::move(newText), std::move(newBytes));
}

}  // namespace

void CodeRelocation::AddRemoval(std::int32_t offset, std::int32_t bytes) {
    const std::int32_t total = removals_.empty() ? 0 : removals_.back().second;
    removals_.emplace_back(offset, total + bytes);
}

std::int32_t CodeRelocation::Map(std::int32_t offset) const {
    // Everything removed strictly before the offset moves it back.
    const auto after = std::lower_bound(removals_.begin(), removals_.end(), offset,
                                        [](const auto& removal, std::int32_t at) { return removal.first < at; });
    return after == removals_.begin() ? offset : offset - std::prev(after)->second;
}

CodeRelocation OptimiseListing(Listing& listing, std::vector<Label>& labels, const OptimiserProgress& progress) {
    const std::vector<std::int32_t> offsets = ReadOffsets(listing);
    const std::size_t lineCount = listing.TextLines().size();
    LineChain chain(listing.TextLines());
    RunCopyPass(chain, lineCount, progress);
    RunLineRecordPass(chain, lineCount, progress);

    CodeRelocation relocation;
    for (std::size_t line = 0; line < lineCount; ++line) {
        if (chain.Removed(line)) {
            relocation.AddRemoval(offsets[line], static_cast<std::int32_t>(ByteLineSize(listing.ByteLines()[line])));
        }
    }
    if (relocation.Empty()) return relocation;

    std::vector<std::size_t> newLineOf;
    Listing optimised = Rebuild(listing, chain, offsets, relocation, newLineOf);
    std::vector<Label> moved = labels;
    for (Label& label : moved) {
        if (label.target >= 0) label.target = relocation.Map(label.target);
        label.jumpEnd = relocation.Map(label.jumpEnd);
        if (label.jumpByteLine < newLineOf.size()) label.jumpByteLine = newLineOf[label.jumpByteLine];
    }
    listing = std::move(optimised);
    labels = std::move(moved);
    return relocation;
}

}  // namespace dorirav
