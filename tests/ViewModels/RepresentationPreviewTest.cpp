/*
 * Tests how the bytes of one clipboard representation become a text, an image or a hex dump. The
 * type name picks what is tried first; when that decoding fails, the dump is the fallback, so each
 * result has a kind and something to show. Every build goes through a helper that runs it on a
 * worker thread and waits for it. The later tests cover the limits: text cut by clusters, images
 * scaled to their box, and dumps that stop early on huge data.
 */
#include "ViewModels/RepresentationPreview.h"

#include "Platform/Graphemes.h"
#include "ViewModels/PasteboardTypeEntry.h"
#include "support/ImageBytes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>

#include <thread>

namespace kavra {
namespace {

using Kind = RepresentationPreview::Kind;

// Built on a thread of its own: on the GUI thread the builder aborts in test builds.
RepresentationPreview build(const char* typeId, const QByteArray& data, QSize box = {400, 200}) {
    // Written by the worker and read only after join, so it needs no lock. Join also keeps the
    // captured references valid, since the function cannot return earlier.
    RepresentationPreview preview;
    std::thread worker([&] {
        preview = buildRepresentationPreview({.typeId = QString::fromLatin1(typeId), .data = data, .imageBox = box});
    });
    worker.join();
    return preview;
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return test::encodedImage(image);
}

// One flag sets both the mark and the byte order. With true, U+2603 follows an FF FE mark as 03
// 26; with false it is 26 03 and there is no mark.
QByteArray utf16(const QString& text, bool littleEndianWithMark) {
    QByteArray bytes;
    if (littleEndianWithMark) bytes.append("\xFF\xFE", 2);
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (littleEndianWithMark) {
            bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
        } else {
            bytes.append(char(unit >> 8)).append(char(unit & 0xFF));
        }
    }
    return bytes;
}

TEST(RepresentationPreview, FollowsTheRowRulesForEachCategory) {
    // Invalid as UTF-8, since 28 does not continue C3, and at three bytes no whole number of
    // UTF-16 units either.
    const QByteArray invalidUtf8("\xC3\x28\xFF", 3);
    // Empty data is an empty text for a text type but an empty dump for custom and image types. A
    // zero byte inside text is kept. The four bytes D8 3D DE 00 carry no mark and are read as
    // big-endian, giving one emoji, whereas the inspector's builder reads unmarked UTF-16 as
    // little-endian.
    const struct {
        const char* typeId;
        QByteArray data;
        Kind kind;
        QString text;
    } cases[] = {
        {"public.utf8-plain-text", "hello", Kind::text, QStringLiteral("hello")},
        {"public.html", "<b>x</b><img src=\"file:a.png\">", Kind::text,
         QStringLiteral("<b>x</b><img src=\"file:a.png\">")},
        {"public.rtf", "{\\rtf1 hi}", Kind::text, QStringLiteral("{\\rtf1 hi}")},
        {"public.utf8-plain-text", {}, Kind::text, QString()},
        {"public.utf8-plain-text", QByteArray("a\0b", 3), Kind::text, QString::fromUtf8("a\0b", 3)},
        {"public.utf16-plain-text", utf16(QStringLiteral("h\u00e9\u2603"), true), Kind::text,
         QStringLiteral("h\u00e9\u2603")},
        {"public.utf8-plain-text", QByteArray("\xD8\x3D\xDE\x00", 4), Kind::text, QStringLiteral("\U0001F600")},
        {"public.utf8-plain-text", QByteArray("\xC3\x28\xFF", 3), Kind::dump, QStringLiteral("C328 FF")},
        {"com.example.custom", "plain words", Kind::text, QStringLiteral("plain words")},
        {"com.example.custom", {}, Kind::dump, QString()},
        {"com.example.custom", "\xEF\xB7\x90", Kind::dump, QStringLiteral("EFB7 90")},  // U+FDD0
        {"com.example.custom", invalidUtf8, Kind::dump, QStringLiteral("C328 FF")},
        {"public.png", "not an image", Kind::dump, PasteboardTypeEntry::hexDump("not an image", 12)},
        {"public.png", {}, Kind::dump, QString()},
    };
    for (const auto& c : cases) {
        const RepresentationPreview preview = build(c.typeId, c.data);
        EXPECT_EQ(preview.kind, c.kind) << c.typeId << " " << c.data.toHex().constData();
        EXPECT_EQ(preview.text, c.text) << c.typeId << " " << c.data.toHex().constData();
    }
}

TEST(RepresentationPreview, JpegIsBinaryAndShowsItsBytes) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // A real JPEG that could be decoded: the dump comes from the type name, which is classified as
    // binary, not from a failed decode.
    const QByteArray jpeg = test::encodedImage(image, "JPEG");
    const RepresentationPreview preview = build("public.jpeg", jpeg);
    EXPECT_EQ(preview.kind, Kind::dump);
    EXPECT_TRUE(preview.text.startsWith(QLatin1String("FFD8")));
}

TEST(RepresentationPreview, CutsTextToItsCharacterLimitsLeavingClustersWhole) {
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one cluster
    // 3999 letters and the family make 4000 clusters, so the tail is cut off and the family stays
    // whole.
    const QString text = QString(3999, QLatin1Char('a')) + family + QStringLiteral("tail");
    const RepresentationPreview plain = build("public.utf8-plain-text", text.toUtf8());
    EXPECT_EQ(plain.text, QString(3999, QLatin1Char('a')) + family);
    // The count is in clusters. In UTF-16 units the text is 4007 long, because the family takes
    // eight.
    EXPECT_EQ(graphemeCount(plain.text), 4000);

    const RepresentationPreview utf16Cut = build("public.utf16-plain-text", utf16(text, true));
    EXPECT_EQ(utf16Cut.text, plain.text);

    // With one byte per cluster the limits show directly: 4000 for a text type, 2000 for printable
    // text of a custom type.
    const QByteArray long8 = QByteArray(5000, 'x');
    EXPECT_EQ(build("public.html", long8).text.size(), 4000);
    EXPECT_EQ(build("com.example.custom", long8).text.size(), 2000);
    // Combining marks make one cluster longer than the first decoded window.
    const QString heavy = QStringLiteral("e") + QString(30000, QChar(0x0301)) + QStringLiteral("z");
    // One letter with 30000 marks and a z are two clusters but over 60000 bytes. That is far below
    // the limit of 2000, so nothing may be lost.
    EXPECT_EQ(build("com.example.custom", heavy.toUtf8()).text, heavy);
}

TEST(RepresentationPreview, DecodesImagesAtTheirDrawnSizeAndDumpsWhatDoesNotDecode) {
    // An image smaller than the box keeps its size; it is not enlarged.
    const RepresentationPreview small = build("public.png", png(40, 20));
    ASSERT_EQ(small.kind, Kind::image);
    EXPECT_EQ(small.image.size(), QSize(40, 20));

    // Source and box are both twice as wide as high, so the scaled image fills the box exactly.
    const RepresentationPreview large = build("public.png", png(2000, 1000), QSize(400, 200));
    ASSERT_EQ(large.kind, Kind::image);
    EXPECT_EQ(large.image.size(), QSize(400, 200));

    // A header that claims more pixels than the allocation limit allows.
    QByteArray bomb = png(1, 1);
    // In a PNG the four-byte width and then the height follow the chunk name, most significant
    // byte first. 00 01 86 A0 is 100000, so the header claims ten thousand million pixels.
    const qsizetype ihdr = bomb.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    bomb[ihdr + 4] = char(0x00), bomb[ihdr + 5] = char(0x01), bomb[ihdr + 6] = char(0x86), bomb[ihdr + 7] = char(0xA0);
    bomb[ihdr + 8] = char(0x00), bomb[ihdr + 9] = char(0x01), bomb[ihdr + 10] = char(0x86),
                bomb[ihdr + 11] = char(0xA0);
    const RepresentationPreview refused = build("public.png", bomb, QSize());
    EXPECT_EQ(refused.kind, Kind::dump);
}

TEST(RepresentationPreview, AnImageWhoseFormatTellsNoSizeUpFrontStillFitsItsBox) {
    // A PNG stream behind an MNG signature: the MNG reader gives no size
    // before reading, so the scaled size cannot be set.
    QByteArray mng = png(300, 150);
    // Only the first four of the eight signature bytes differ between PNG and MNG, so the rest of
    // the stream can stay.
    mng.replace(0, 4, "\x8AMNG");
    const DecodedImage decoded = decodeImageToFit(mng, QSize(64, 64));
    // The MNG reader is an optional Qt plugin; without it nothing decodes and there is no fit to
    // check.
    if (decoded.image.isNull()) GTEST_SKIP() << "no MNG reader in this Qt";
    // The source is 300 by 150, so an image left unscaled would fail both checks.
    EXPECT_LE(decoded.image.width(), 64);
    EXPECT_LE(decoded.image.height(), 64);
}

TEST(RepresentationPreview, DumpsOnlyTheFirstBytesOfAHugeRepresentation) {
    // 80 is a continuation byte with no lead byte before it, so the text attempt fails and the
    // dump is used. The total still names all 8 times 1048576 bytes.
    const QByteArray huge(8 * 1024 * 1024, '\x80');  // invalid UTF-8 everywhere
    const RepresentationPreview preview = build("com.example.custom", huge);
    EXPECT_EQ(preview.kind, Kind::dump);
    EXPECT_TRUE(preview.text.endsWith(QStringLiteral("\n... (8388608 bytes total)")));
}

}  // namespace
}  // namespace kavra
