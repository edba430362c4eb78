#include "Platform/PayloadBuffer.h"

#include <algorithm>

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

}  // namespace kavra
