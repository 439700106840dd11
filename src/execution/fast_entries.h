#pragma once
// Fast paths of the library entries that dominate scalar models, for
// translated code to call straight on the arguments the model pushed. Each
// does the whole entry only when its operands are plain values of the kinds
// it knows (non-temporal scalars, or non-temporal matrices for element
// access) and the result needs no rule beyond a direct store, so that its
// effect, change notice included, is bit for bit the library's; otherwise it
// changes nothing and answers kFastEntryDeclined, and the code calls the
// library.

#include <cstdint>

#include "compiler/library_table.h"

namespace dorirav {

inline constexpr std::uint32_t kFastEntryDeclined = 0xFFFFFFFF;
// The change notice threw; the exception is in the frame's calls.
inline constexpr std::uint32_t kFastEntryThrew = 0xFFFFFFFE;

struct NativeFrame;

// `stackTop` points at the entry's argument words as pushed (the last pushed
// lowest); answers what the entry leaves in EAX, or one of the two above.
using FastEntry = std::uint32_t (*)(NativeFrame* frame, const std::uint8_t* stackTop) noexcept;

// The fast path of `entry`; null when it has none.
FastEntry FastEntryOf(LibraryEntry entry);

}  // namespace dorirav
