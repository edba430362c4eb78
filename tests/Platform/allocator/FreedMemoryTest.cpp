// Built without the sanitizers (tests/freed_memory.cmake): their allocators
// stand in for glibc's and keep what is freed.
#include "Platform/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavra {
namespace {

constexpr std::size_t kMiB = 1 << 20;

// Kept where the compiler cannot drop an allocation and its free.
void* volatile kept = nullptr;

// The process's resident size in MiB.
double residentMiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / double(kMiB);
}

// A buffer whose every page was written, so that it is resident.
void* written(std::size_t bytes) {
    void* buffer = std::malloc(bytes);
    std::memset(buffer, 0x5a, bytes);
    kept = buffer;
    return buffer;
}

#if defined(__GLIBC__)
// Whether a new buffer of this size gets a mapping of its own.
bool mapped(std::size_t bytes) {
    const std::size_t before = mallinfo2().hblks;
    kept = std::malloc(bytes);
    const bool result = mallinfo2().hblks == before + 1;
    std::free(kept);
    return result;
}

// How much of a freed 6 MiB buffer stays resident once it is freed, taken
// from a heap with no free end.
double keptOfAFreedBuffer() {
    malloc_trim(0);
    const double before = residentMiB();
    std::free(written(6 * kMiB));
    return residentMiB() - before;
}

// How much of 8 MiB in buffers of 256 KiB, below the mapping threshold,
// stays resident once they are freed, the last first (the heap's free end).
double keptOfFreedSmallBuffers() {
    malloc_trim(0);
    const double before = residentMiB();
    std::vector<void*> buffers;
    buffers.reserve(32);  // nothing of its own between them
    for (int i = 0; i < 32; ++i) buffers.push_back(written(256 << 10));
    for (auto it = buffers.rbegin(); it != buffers.rend(); ++it) std::free(*it);
    return residentMiB() - before;
}
#endif

// The two run in this order, in a process of their own: glibc's thresholds
// are process-wide and the first test needs them as glibc left them.
TEST(FreedMemory, LargeBuffersLeaveTheProcessWhenFreedAfterALargerOneWas) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    // Freeing a mapped 24 MiB buffer raises glibc's own thresholds: a 6 MiB
    // buffer then comes from the heap, and the heap keeps a free end of
    // megabytes.
    std::free(written(24 * kMiB));
    EXPECT_FALSE(mapped(6 * kMiB));
    EXPECT_GT(keptOfFreedSmallBuffers(), 5.0);

    keepLargeBuffersMapped();
    std::free(written(24 * kMiB));
    // The heap's free end goes back first: a size it holds would be taken
    // from there whatever the threshold.
    malloc_trim(0);
    EXPECT_TRUE(mapped(6 * kMiB));
    EXPECT_TRUE(mapped(1 * kMiB));
    EXPECT_FALSE(mapped(512 << 10));
    EXPECT_LT(keptOfAFreedBuffer(), 0.5);
    EXPECT_LT(keptOfFreedSmallBuffers(), 2.5);
#endif
}

TEST(FreedMemory, ReleaseGivesBackTheFreedPagesInsideTheHeap) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    keepLargeBuffersMapped();
    // 16 MiB freed between buffers still in use: no free end to give back.
    std::vector<void*> freed;
    std::vector<void*> between;
    freed.reserve(64);
    between.reserve(64);
    for (int i = 0; i < 64; ++i) {
        freed.push_back(written(256 << 10));
        between.push_back(written(4 << 10));
    }
    const double before = residentMiB();
    for (void* buffer : freed) std::free(buffer);
    // Only what is inside the heap; its end went back as it was freed.
    const double afterFree = residentMiB();
    EXPECT_GT(afterFree, before - 2.0) << "the freed buffers were at the heap's end";
    releaseFreedMemory();
    EXPECT_LT(residentMiB(), afterFree - 12.0);
    for (void* buffer : between) std::free(buffer);
#endif
}

}  // namespace
}  // namespace kavra
