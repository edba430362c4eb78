#include "Platform/PayloadBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace kavra {

namespace {

constexpr qint64 kLargePayload = qint64(1) << 20;
// glibc's DEFAULT_MMAP_THRESHOLD_MAX on 64-bit, and a page more: its dynamic
// threshold never reaches this, and freeing such a block leaves it alone.
constexpr qint64 kAlwaysMapped = (qint64(32) << 20) + 4096;

}  // namespace

QByteArray reservePayloadBuffer(qint64 capacity) {
    QByteArray buffer;
    if (capacity <= 0) return buffer;
    buffer.reserve(capacity < kLargePayload ? capacity : std::max(capacity, kAlwaysMapped));
    return buffer;
}

void prefaultPayloadRoom(QByteArray& buffer, qint64 bytes) {
    bytes = std::min(bytes, qint64(buffer.capacity() - buffer.size()));
    if (bytes < kLargePayload / 4) return;
#ifdef MADV_POPULATE_WRITE
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Whole pages inside the room only: the pages at its ends are shared
    // with what lies beside it.
    const auto from = reinterpret_cast<std::uintptr_t>(buffer.data() + buffer.size());
    const std::uintptr_t start = (from + page - 1) & ~(page - 1);
    const std::uintptr_t end = (from + std::uintptr_t(bytes)) & ~(page - 1);
    // Where the kernel lacks it, the pages come in as written.
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

}  // namespace kavra
