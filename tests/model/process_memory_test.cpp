#include "model/process_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dorirav {
namespace {

#if defined(__GLIBC__)
// A block of the size a large compile allocates comes from the heap, not a
// mapping of its own, and stays with the process once freed.
TEST(ProcessMemory, LargeBlocksComeFromTheHeapAndStayWithTheProcess) {
    KeepFreedMemoryForReuse();
    constexpr std::size_t kBlock = std::size_t{8} << 20;
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    static_cast<volatile char*>(block)[kBlock - 1] = 1;
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    const std::size_t heapWithBlock = mallinfo2().arena;
    std::free(block);
    EXPECT_EQ(mallinfo2().arena, heapWithBlock);
}
#endif

}  // namespace
}  // namespace dorirav
