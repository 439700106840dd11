#pragma once
// The frame of one library entry call: the temporaries the entry creates
// while resolving its operands are freed when the call ends, whether it
// returns normally, after a report or through an error.

#include "runtime/library_common.h"

namespace dorirav::library {

class EntryScope {
public:
    EntryScope() = default;
    ~EntryScope() { FreeTemporaries(); }
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
};

}  // namespace dorirav::library
