// The benchmarks run under the memory policy the programs set in main.
#include "model/process_memory.h"

namespace {

const bool kPolicySet = [] {
    dorirav::KeepFreedMemoryForReuse();
    return true;
}();

}  // namespace
