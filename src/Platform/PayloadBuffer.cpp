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

// madvise over the whole units of `unit` bytes inside the range: the pages
// at its ends may be shared with what lies beside it.
void adviseInside(void* data, qint64 bytes, std::uintptr_t unit, int advice) {
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t start = (from + unit - 1) & ~(unit - 1);
    const std::uintptr_t end = (from + std::uintptr_t(bytes)) & ~(unit - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, advice);
}

std::uintptr_t pageSize() {
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

void populate(void* data, qint64 bytes) {
#ifdef MADV_POPULATE_WRITE
    // Where the kernel lacks it, the pages come in as written.
    adviseInside(data, bytes, pageSize(), MADV_POPULATE_WRITE);
#endif
}

// Only for memory in a mapping of our own: advised inside the heap, huge
// pages would spread to the small allocations beside it.
void populateHuge(void* data, qint64 bytes) {
#ifdef MADV_HUGEPAGE
    adviseInside(data, bytes, std::uintptr_t(2) << 20, MADV_HUGEPAGE);
#endif
    populate(data, bytes);
}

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
    populate(buffer.data() + buffer.size(), bytes);
}

QByteArray residentPayload(qint64 size) {
    QByteArray bytes(std::max<qint64>(size, 0), Qt::Uninitialized);
    if (bytes.size() < kLargePayload / 4) return bytes;
    // Past the largest mmap threshold the allocator maps the block on its
    // own; below it the block may be heap memory already resident.
    if (bytes.size() >= kAlwaysMapped)
        populateHuge(bytes.data(), bytes.size());
    else
        populate(bytes.data(), bytes.size());
    return bytes;
}

void* mapResidentMemory(qint64 bytes) {
    if (bytes <= 0) return nullptr;
    void* data = mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return nullptr;
    populateHuge(data, bytes);
    return data;
}

void unmapResidentMemory(void* data, qint64 bytes) {
    if (data) munmap(data, std::size_t(bytes));
}

}  // namespace kavra
