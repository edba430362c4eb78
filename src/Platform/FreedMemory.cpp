// The allocator's freed memory given back to the system.
#include "Platform/FreedMemory.h"

#include <atomic>
#include <chrono>
#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavra {
namespace {

constexpr int kMapThreshold = 1 << 20;
constexpr int kTrimThreshold = 2 * kMapThreshold;
std::atomic<bool> mappedAlone{false};

}  // namespace

void keepLargeBuffersMapped() {
#if defined(__GLIBC__)
    // Setting either threshold ends glibc's own raising of both.
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mappedAlone = true;
#endif
}

bool largeBuffersMappedAlone() { return mappedAlone; }

double releaseFreedMemory() {
    const auto start = std::chrono::steady_clock::now();
#if defined(__GLIBC__)
    // Every heap, not only the caller's: the free pages inside them too.
    malloc_trim(0);
#endif
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kavra
