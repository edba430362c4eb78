#include "Platform/LargeBufferGrowth.h"

#include <cstdlib>  // defines __GLIBC__ where it applies
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavra {
namespace {

constexpr int kGrowingMapThreshold = 4 << 20;
constexpr int kMapThreshold = 32 << 20;
constexpr int kTrimThreshold = 2 * kMapThreshold;

std::mutex scopesLock;
int liveScopes = 0;
bool trimFixed = false;

void setMapThreshold([[maybe_unused]] int bytes) {
#if defined(__GLIBC__)
    // Setting either threshold ends glibc's own adjusting of both; the trim
    // threshold would stay wherever it stood, 128 KiB before any large free.
    if (!trimFixed) mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    trimFixed = true;
    mallopt(M_MMAP_THRESHOLD, bytes);
#endif
}

}  // namespace

LargeBufferGrowth::LargeBufferGrowth() {
    const std::lock_guard guard(scopesLock);
    if (liveScopes++ == 0) setMapThreshold(kGrowingMapThreshold);
}

LargeBufferGrowth::~LargeBufferGrowth() {
    const std::lock_guard guard(scopesLock);
    if (--liveScopes == 0) setMapThreshold(kMapThreshold);
}

}  // namespace kavra
