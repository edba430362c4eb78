#include "Platform/PayloadBuffer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <string>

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

// A large copy's text is converted into resident memory, byte for byte as
// Qt converts it: stored hashes depend on those bytes. Each text repeats a
// part with what the two conversions treat alike or apart: a leading byte
// order mark, broken and cut sequences, characters of four bytes, lone
// surrogates.
TEST(PayloadBuffer, LargeTextsConvertAsQtConvertsThem) {
    static const char oddBytes[] = "a\xC3\xA9 \xEF\xBB\xBF\xF0\x9F\x98\x80\xF0\x9F\x98 \xFF\xC3";
    const QByteArray odd(oddBytes, sizeof oddBytes - 1);
    for (const QByteArray& part : {QByteArray("plain words "), odd}) {
        for (const QByteArray& start : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            for (const int times : {1, 300'000}) {
                const QByteArray utf8 = start + part.repeated(times) + "\xE2\x82";
                SCOPED_TRACE(utf8.left(40).toHex().toStdString() + " " + std::to_string(utf8.size()));
                const QString text = textFromUtf8(utf8);
                EXPECT_EQ(text, QString::fromUtf8(utf8));
                EXPECT_EQ(utf8OfText(text), text.toUtf8());
            }
        }
    }
    QString surrogates = QString::fromUtf8("x\xF0\x9F\x98\x80").repeated(300'000);
    surrogates[7] = QChar(char16_t(0xD800));
    surrogates.append(QChar(char16_t(0xDC00)));
    EXPECT_EQ(utf8OfText(surrogates), surrogates.toUtf8());
}
