#include "Platform/PayloadBuffer.h"

#include "Platform/FreedMemory.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>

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

// Resident at once, in huge pages where the block is a mapping of its own.
void makeResident(void* data, qint64 bytes) {
    if (bytes >= kAlwaysMapped || (bytes >= kLargePayload && largeBuffersMappedAlone()))
        populateHuge(data, bytes);
    else
        populate(data, bytes);
}

// The bytes of `text` in UTF-8; none when it holds a lone surrogate, which
// QString::toUtf8 writes otherwise than the encoder.
std::optional<qint64> utf8Length(QStringView text) {
    qint64 bytes = 0;
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (!QChar::isSurrogate(c)) {
            bytes += 3;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

}  // namespace

QByteArray reservePayloadBuffer(qint64 capacity) {
    QByteArray buffer;
    if (capacity <= 0) return buffer;
    buffer.reserve(capacity < kLargePayload ? capacity : std::max(capacity, kAlwaysMapped));
#ifdef MADV_HUGEPAGE
    // A mapping of its own: its pages come in huge ones as they are written
    // or made resident, where the kernel gives them.
    if (buffer.capacity() >= kAlwaysMapped)
        adviseInside(buffer.data(), buffer.capacity(), std::uintptr_t(2) << 20, MADV_HUGEPAGE);
#endif
    return buffer;
}

void prefaultPayloadRoom(QByteArray& buffer, qint64 bytes) {
    bytes = std::min(bytes, qint64(buffer.capacity() - buffer.size()));
    if (bytes < kLargePayload / 4) return;
    populate(buffer.data() + buffer.size(), bytes);
}

QByteArray residentPayload(qint64 size) {
    QByteArray bytes(std::max<qint64>(size, 0), Qt::Uninitialized);
    if (bytes.size() >= kLargePayload / 4) makeResident(bytes.data(), bytes.size());
    return bytes;
}

QString residentText(qsizetype length) {
    QString text(std::max<qsizetype>(length, 0), Qt::Uninitialized);
    const qint64 bytes = text.size() * qint64(sizeof(QChar));
    if (bytes >= kLargePayload / 4) makeResident(text.data(), bytes);
    return text;
}

QString textFromUtf8(QByteArrayView utf8) {
    if (utf8.size() < kLargePayload / 8) return QString::fromUtf8(utf8);
    // At most one unit per byte, as QString::fromUtf8 allocates; a leading
    // byte order mark goes, as there.
    QString text = residentText(utf8.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* end = decoder.appendToBuffer(text.data(), utf8);
    text.truncate(end - text.constData());
    return text;
}

QByteArray utf8OfText(QStringView text) {
    if (text.size() < kLargePayload / 8) return text.toUtf8();
    const std::optional<qint64> length = utf8Length(text);
    if (!length) return text.toUtf8();
    QByteArray utf8 = residentPayload(*length);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const char* end = encoder.appendToBuffer(utf8.data(), text);
    if (end - utf8.constData() != utf8.size()) return text.toUtf8();  // written otherwise than counted
    return utf8;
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
