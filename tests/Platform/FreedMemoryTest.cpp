#include "Platform/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavra {
namespace {

// Kept where the compiler cannot drop an allocation and its free.
void* volatile kept = nullptr;

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Whether a new buffer of this size gets a mapping of its own.
bool mapped(std::size_t bytes) {
    const std::size_t before = mallinfo2().hblks;
    kept = std::malloc(bytes);
    const bool result = mallinfo2().hblks == before + 1;
    std::free(kept);
    return result;
}
#endif

TEST(FreedMemory, LargeBuffersStayMappedAfterALargerOneWasFreed) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    // Freeing a mapped 24 MiB buffer raises glibc's own threshold past 6 MiB:
    // the next large buffers would fill the heap's free end, never given back.
    kept = std::malloc(24 << 20);
    std::free(kept);
    EXPECT_FALSE(mapped(6 << 20));
    keepLargeBuffersMapped();
    kept = std::malloc(24 << 20);
    std::free(kept);
    // The heap's free end goes back first: a size it holds would be taken
    // from there whatever the threshold.
    EXPECT_GE(releaseFreedMemory(), 0.0);
    EXPECT_TRUE(mapped(6 << 20));
    EXPECT_TRUE(mapped(1 << 20));
    EXPECT_FALSE(mapped(512 << 10));
#endif
}

}  // namespace
}  // namespace kavra
