#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>

namespace kavra::test {

// The image encoded in `format` ("PNG", "TIFF", …); empty when it does not encode.
inline QByteArray encodedImage(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small picture of one colour, as PNG.
inline QByteArray solidPng(QColor colour, QSize size = QSize(6, 4)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodedImage(image);
}

}  // namespace kavra::test

namespace kavra::test {

namespace imagebytes {

inline std::uint32_t crc32(QByteArrayView bytes, std::uint32_t crc = 0xFFFFFFFF) {
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return crc;
}

inline void appendBigEndian(QByteArray& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char(value >> shift));
}

inline void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    appendBigEndian(png, std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    appendBigEndian(png, ~crc32(typed));
}

// Bits written least significant first, as deflate packs them.
struct BitWriter {
    QByteArray bytes;
    std::uint32_t pending = 0;
    int count = 0;
    void put(std::uint32_t value, int bits) {
        pending |= value << count;
        count += bits;
        while (count >= 8) {
            bytes.append(char(pending & 0xFF));
            pending >>= 8;
            count -= 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void putCode(std::uint32_t code, int bits) {
        for (int i = bits - 1; i >= 0; --i) put((code >> i) & 1, 1);
    }
    void flush() {
        if (count > 0) bytes.append(char(pending & 0xFF));
        pending = 0;
        count = 0;
    }
};

}  // namespace imagebytes

// A real PNG "bomb": an 8-bit RGB picture of width x height black pixels
// whose data is all there, zlib-compressed 688 to 1 (one block of 258-byte
// repeats with codes of one to three bits), so a decoder that goes ahead
// reads every row at whatever size it is asked for: 20000 x 20000 is a
// 1.7 MB file that takes seconds to decode. With `rows`, only that many
// rows of data are there: the header declares the size all the same.
inline QByteArray pngBomb(std::uint32_t width, std::uint32_t height, std::optional<std::uint32_t> rows = {}) {
    using namespace imagebytes;
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(QByteArray("\x08\x02\x00\x00\x00", 5));  // 8 bits, RGB, deflate, no filter, not interlaced
    appendChunk(png, "IHDR", header);
    // Each row: its filter byte (none) and its pixels, all zero.
    const quint64 total = quint64(rows.value_or(height)) * (1 + 3 * quint64(width));
    BitWriter deflate;
    deflate.bytes.append("\x78\x01", 2);
    deflate.put(1, 1);  // the last block
    deflate.put(2, 2);  // codes of its own
    deflate.put(29, 5);  // 286 literal and length codes
    deflate.put(0, 5);   // one distance code
    deflate.put(14, 4);  // 18 code length codes, in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    const int codeLengthLengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (const int length : codeLengthLengths) deflate.put(std::uint32_t(length), 3);
    // Code lengths: 18 is "0", 1 is "10", 2 is "11". Literal 0 gets 1 bit,
    // 1 to 255 none, end of block 2, 257 to 284 none, length 258 (285) 2;
    // distance 1 gets 1 bit.
    deflate.putCode(0b10, 2);
    deflate.putCode(0, 1);
    deflate.put(127, 7);  // 138 zeros
    deflate.putCode(0, 1);
    deflate.put(106, 7);  // 117 zeros
    deflate.putCode(0b11, 2);
    deflate.putCode(0, 1);
    deflate.put(17, 7);  // 28 zeros
    deflate.putCode(0b11, 2);
    deflate.putCode(0b10, 2);
    // The data: literal 0 is "0", end of block "10", length 258 "11", distance 1 "0".
    deflate.putCode(0, 1);
    quint64 left = total - 1;
    for (; left >= 258; left -= 258) deflate.put(0b011, 3);  // "11" then "0", first bit lowest
    for (; left > 0; --left) deflate.putCode(0, 1);
    deflate.putCode(0b10, 2);
    deflate.flush();
    // Adler-32 of zeros: 1, and the count in the upper half.
    appendBigEndian(deflate.bytes, std::uint32_t((total % 65521) << 16 | 1));
    appendChunk(png, "IDAT", deflate.bytes);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace kavra::test
