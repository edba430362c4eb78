#include "Platform/LargeAllocations.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavra {

void configureLargeAllocations() {
#if defined(__GLIBC__)
    // A megabyte and more: clip texts, images and file contents, never the
    // small records of the store and the views.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // A fixed mapping threshold also fixes the trim threshold at its 128 KiB
    // default: each worker's freed memory would go back to the kernel and be
    // faulted in again by its next job (a find in a long text).
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

}  // namespace kavra
