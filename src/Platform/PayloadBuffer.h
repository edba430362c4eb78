#pragma once

#include <QByteArray>

namespace kavra {

// An empty byte array with room for `capacity` bytes, for one large payload
// filled in parts (a clipboard target read from its owner). From a megabyte
// on, the room reserved is past glibc's largest dynamic mmap threshold
// (32 MiB on 64-bit): the allocator then maps the buffer on its own, only
// the pages written become resident, and freeing it unmaps it. A buffer that
// grows step by step, or is freed at a size below that threshold, goes back
// into the reading thread's heap and raises the allocator's thresholds, so
// that the next payloads stay there too; that heap keeps such space after
// the payload has gone. Any thread.
QByteArray reservePayloadBuffer(qint64 capacity);

// Makes the next `bytes` of the buffer's free room resident at once, where
// the kernel can, before they are written: fresh pages faulted in one at a
// time cost more than the copy into them. Any thread.
void prefaultPayloadRoom(QByteArray& buffer, qint64 bytes);

}  // namespace kavra
