#include "Platform/LargeBufferGrowth.h"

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

TEST(LargeBufferGrowth, BuffersOverFourMegabytesAreMappedOnlyWhileOneLives) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    // Freeing a mapped 24 MiB buffer raises glibc's threshold past 6 MiB.
    // (Sizes grow from check to check: a size the heap's free end already
    // holds is taken from there whatever the threshold.)
    kept = std::malloc(24 << 20);
    std::free(kept);
    EXPECT_FALSE(mapped(6 << 20));
    {
        const LargeBufferGrowth outer;
        EXPECT_TRUE(mapped(12 << 20));
        { const LargeBufferGrowth inner; }
        EXPECT_TRUE(mapped(12 << 20)) << "the outer one still lives";
        EXPECT_FALSE(mapped(2 << 20));
    }
    // After: 32 MiB, where glibc's own rule ends up, whatever was freed before.
    EXPECT_FALSE(mapped(16 << 20));
    EXPECT_FALSE(mapped(30 << 20));
    EXPECT_TRUE(mapped(40 << 20));
#endif
}

}  // namespace
}  // namespace kavra
