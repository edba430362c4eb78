#include "Platform/PayloadBuffer.h"

#include <gtest/gtest.h>

using namespace kavra;

TEST(PayloadBuffer, HasRoomForThePayloadAndLargeOnesPastTheAllocatorsThreshold) {
    constexpr qint64 MiB = qint64(1) << 20;
    struct Case {
        qint64 capacity;
        qint64 leastRoom;
    };
    for (const Case& c : {Case{0, 0}, Case{100, 100}, Case{MiB - 1, MiB - 1}, Case{MiB, 32 * MiB + 4096},
                          Case{64 * MiB + 1, 64 * MiB + 1}}) {
        SCOPED_TRACE(c.capacity);
        QByteArray buffer = reservePayloadBuffer(c.capacity);
        EXPECT_TRUE(buffer.isEmpty());
        EXPECT_GE(buffer.capacity(), c.leastRoom);
        if (c.capacity < MiB) {
            EXPECT_LT(buffer.capacity(), MiB);
        }
        // Filled in parts up to the payload's size, it is never moved.
        const char* const start = buffer.constData();
        const QByteArray part(4096, 'x');
        while (buffer.size() + part.size() <= c.capacity) buffer.append(part);
        buffer.append(part.constData(), c.capacity - buffer.size());
        EXPECT_EQ(buffer.size(), c.capacity);
        if (c.capacity > 0) {
            EXPECT_EQ(buffer.constData(), start);
        }
    }
}
