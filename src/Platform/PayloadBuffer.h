#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kavra {

// An empty byte array with room for `capacity` bytes, for one large payload
// filled in parts (a clipboard target read from its owner). From a megabyte
// on, the room reserved is past glibc's largest dynamic mmap threshold
// (32 MiB on 64-bit): the allocator then maps the buffer on its own, only
// the pages written become resident (huge ones where the kernel gives
// them), and freeing it unmaps it. A buffer that
// grows step by step, or is freed at a size below that threshold, goes back
// into the reading thread's heap and raises the allocator's thresholds, so
// that the next payloads stay there too; that heap keeps such space after
// the payload has gone. Any thread.
QByteArray reservePayloadBuffer(qint64 capacity);

// Makes the next `bytes` of the buffer's free room resident at once, where
// the kernel can, before they are written: fresh pages faulted in one at a
// time cost more than the copy into them. Any thread.
void prefaultPayloadRoom(QByteArray& buffer, qint64 bytes);

// An uninitialized byte array of `size` bytes (empty for a negative size),
// resident at once, for a large result about to be written whole (a file
// read, an opened payload). Where the allocator maps it on its own (past
// 32 MiB, or from 1 MiB on once keepLargeBuffersMapped ran), it is backed by
// huge pages where the kernel gives them: on the virtual machine of the
// benches, 43 MB of fresh memory took 300 ms to touch a page at a time and
// 20 ms in huge pages. Any thread.
QByteArray residentPayload(qint64 size);

// The same for a text of `length` UTF-16 units.
QString residentText(qsizetype length);

// QString::fromUtf8 and QString::toUtf8 for a large text, written into
// resident memory: each of a large copy's conversions is a fresh buffer of
// megabytes, given back when freed, whose pages would otherwise come one
// fault at a time. Small texts convert as usual. Any thread.
QString textFromUtf8(QByteArrayView utf8);
QByteArray utf8OfText(QStringView text);

// `bytes` of fresh memory in a mapping of its own, resident at once as
// residentPayload's; null when it cannot be had. Given back with
// unmapResidentMemory. Any thread.
void* mapResidentMemory(qint64 bytes);
void unmapResidentMemory(void* data, qint64 bytes);

}  // namespace kavra
