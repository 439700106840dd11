#include "model/process_memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dorirav {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Blocks below 32 MiB come from the heap rather than their own mappings,
    // and up to 128 MiB of free heap stays with the process.
    constexpr int kMappedFrom = 32 << 20;
    constexpr int kKeptFree = 128 << 20;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptFree);
#endif
}

}  // namespace dorirav
