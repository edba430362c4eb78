#include "Platform/LargeAllocations.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavra {
namespace {

// Kept where the compiler cannot drop an allocation and its free.
void* volatile kept = nullptr;

TEST(LargeAllocations, AMegabyteBufferHasAMappingOfItsOwnAfterALargerOneWasFreed) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    configureLargeAllocations();
    // By default, freeing a mapped 24 MiB buffer raises the mapping threshold
    // past it, and the next 2 MiB buffer would come from the shared heap.
    kept = std::malloc(24 << 20);
    std::free(kept);
    const std::size_t before = mallinfo2().hblks;
    kept = std::malloc(2 << 20);
    const std::size_t during = mallinfo2().hblks;
    std::free(kept);
    EXPECT_EQ(during, before + 1);
#endif
}

}  // namespace
}  // namespace kavra
