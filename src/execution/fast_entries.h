#pragma once
// Fast paths of the library entries that dominate scalar models, for
// translated code to call straight on the arguments the model pushed. Each
// does the whole entry only when its operands are plain values of the kinds
// it knows (non-temporal scalars, or non-temporal matrices for element
// access) and the result needs no rule beyond a direct store, so that its
// effect, change notice included, is bit for bit the library's; otherwise it
// changes nothing and answers kFastEntryDeclined, and the code calls the
// library.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "compiler/library_table.h"
#include "model/value.h"

namespace dorirav {

inline constexpr std::uint32_t kFastEntryDeclined = 0xFFFFFFFF;
// The change notice threw; the exception is in the frame's calls.
inline constexpr std::uint32_t kFastEntryThrew = 0xFFFFFFFE;

struct NativeFrame;
class TOMEValue;

// `stackTop` points at the entry's argument words as pushed (the last pushed
// lowest); answers what the entry leaves in EAX, or one of the two above.
using FastEntry = std::uint32_t (*)(NativeFrame* frame, const std::uint8_t* stackTop) noexcept;

// The fast path of `entry`; null when it has none.
FastEntry FastEntryOf(LibraryEntry entry);

// Whether translated code may do a call of `entry` in place (see
// InPlaceCalls); each such entry has a fast path too.
inline bool HasInPlaceForm(LibraryEntry entry) {
    using E = LibraryEntry;
    switch (entry) {
    case E::Add: case E::Sub: case E::Mult: case E::Div:
    case E::LT: case E::GT: case E::GE: case E::LE: case E::NE: case E::EQ:
    case E::Assign: case E::Test: return true;
    default: return false;
    }
}

// A library call of translated code that pushes its arguments from slots
// and calls the entry a slot holds: what shared code needs to make it, and,
// when the code may do it in place, the slots whose cells to fill.
struct CallSite {
    FastEntry fast;               // of the entry the callee slot held at translation; null when none
    const std::int32_t* slots;    // pushed, the first first
    std::uint32_t pushCount;
    std::uint32_t cellCount;      // 0, or pushCount when the call is done in place
    std::uint32_t argumentBytes;  // of that entry
    std::uint32_t callOffset;     // the code offset of the model's call
    std::uint32_t pushOffset;     // of the first push
    std::int32_t calleeSlot;
    std::uint32_t calleeWord;     // the word the callee slot held
    std::uint32_t entry;          // the library entry of that word
    bool pushesArguments;         // the word is an entry's, and the site pushes all its arguments
    // When the call may be done in place, where the cells of its arguments'
    // slots lie from the first cell, for shared code to find them at once.
    std::array<std::uint32_t, 3> cellOffsets{};
};

// Whether code that handles a notice may change the project: then a notice
// empties the cells before it is sent. Within a run only a library call
// (which may let the window handle its events) can change the answer, since
// code that handles a notice is bound by it; so it is asked when a run
// starts and after every library call, not at every notice.
bool NoticesMayChangeProject() noexcept;

// The notice of a store done in place into a value whose notices are due: of
// the whole value, or of its element. Answers 0, or kFastEntryThrew.
std::uint32_t AnnounceStore(NativeFrame* frame, TOMEValue* value, bool wholeValue) noexcept;

// The site's fast path on the arguments at `stackTop`; when it did the call,
// also fills the cells of the site's slots, so that the next time the code
// can do the call in place. Answers as the fast path does.
std::uint32_t CallFastSite(NativeFrame* frame, const std::uint8_t* stackTop, const CallSite* site) noexcept;

// What the entry of a straight stretch of calls done in place checks before
// the stretch's version that trusts its cells may run (see LoopVersions).
struct StretchChecks {
    std::uint32_t pushBytes = 0;  // the room the stack must have below ESP
    std::vector<std::pair<std::int32_t, std::uint32_t>> slotWords;  // slot, the word it must hold
    // Cells that must name values of one precision, none named by a cell of
    // changing precision.
    std::vector<std::pair<std::int32_t, ValuePrecType>> known;
    // Cells of changing precision: filled, announcing nothing, naming values
    // of their own, of the precision given when there is one.
    std::vector<std::pair<std::int32_t, std::optional<ValuePrecType>>> changing;
    // Sources and destinations of assignments that must name different values.
    std::vector<std::pair<std::int32_t, std::int32_t>> assigns;
};

// The entry of a stretch: fills the empty cells of its slots that name plain
// scalars, as a call done by its fast path fills those of its own, then
// answers whether the stretch's version may run, ESP being `esp`.
bool EnterStretch(NativeFrame* frame, const StretchChecks* checks, std::uint32_t esp) noexcept;

}  // namespace dorirav
