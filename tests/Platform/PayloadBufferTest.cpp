#include "Platform/PayloadBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(PayloadBuffer, ResidentRoomIsWholeAndWritable) {
    constexpr qint64 MiB = qint64(1) << 20;
    for (const qint64 size : {qint64(-1), qint64(0), qint64(10), MiB / 4, 3 * MiB + 1, 33 * MiB}) {
        SCOPED_TRACE(size);
        QByteArray payload = residentPayload(size);
        EXPECT_EQ(payload.size(), std::max<qint64>(size, 0));
        EXPECT_FALSE(payload.isNull());
        payload.fill('r');
        EXPECT_EQ(payload.count('r'), payload.size());
    }
    EXPECT_EQ(mapResidentMemory(0), nullptr);
    const qint64 bytes = 5 * MiB + 3;
    auto* memory = static_cast<char*>(mapResidentMemory(bytes));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory[0], 0);  // fresh memory reads as zeros
    memory[bytes - 1] = 'x';
    EXPECT_EQ(memory[bytes - 1], 'x');
    unmapResidentMemory(memory, bytes);
}
