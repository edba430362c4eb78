// The inspector's entry of one target: which preview each category gets,
// how texts are decoded and cut, dumps, images, over-size data and the
// concealed and sensitive flags.
#include "ViewModels/PasteboardTypeEntryBuilder.h"

#include "Platform/Graphemes.h"
#include "support/ImageBytes.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace kavra {
namespace {

using Category = PasteboardTypeEntry::Category;

// Runs the builder under test with the inputs that stay the same in these cases: item index 0 and
// an image box of 400 by 200. Extent defaults to whole, so only the over-size cases pass another.
PasteboardTypeEntry build(const QString& name, const QByteArray& data,
                          PasteboardTypeEntry::Extent extent = PasteboardTypeEntry::Extent::whole) {
    return buildPasteboardTypeEntry(
        {.typeIdentifier = name, .data = data, .extent = extent, .itemIndex = 0, .imageBox = QSize(400, 200)});
}

// Encodes by hand so that byte order and mark can vary independently. A QChar is one UTF-16 unit,
// so a character beyond U+FFFF arrives as two surrogates and takes four bytes. For example, é
// (U+00E9) becomes E9 00 in little-endian and 00 E9 in big-endian order.
QByteArray utf16(const QString& text, bool bigEndian, bool mark) {
    QByteArray bytes;
    if (mark) bytes += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        // The length of 1 is needed: high and low are lone chars with no terminator after them,
        // and high is zero for ASCII letters, a byte that has to reach the output.
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

TEST(PasteboardTypeEntryBuilder, RecordsTheNameTypeAndSize) {
    const PasteboardTypeEntry html = build(QStringLiteral("text/html"), "<b>x</b>");
    EXPECT_FALSE(html.id.isNull());
    EXPECT_EQ(html.typeIdentifier, QStringLiteral("text/html"));
    EXPECT_EQ(html.category, Category::html);
    // Eight bytes: three for the opening tag, one letter and four for the closing tag. The
    // literal's terminator is not counted.
    EXPECT_EQ(html.dataSize, 8);
    ASSERT_TRUE(html.utType.has_value());
    EXPECT_EQ(html.utType->name(), QStringLiteral("text/html"));
    EXPECT_TRUE(html.displayName.has_value());
    EXPECT_EQ(html.textContent, QStringLiteral("<b>x</b>"));
    // A second build under the same type name gets another id, so the name alone does not identify
    // an entry.
    EXPECT_NE(build(QStringLiteral("text/html"), "x").id, html.id);

    // An X11 target name that is no MIME type: both optional fields stay unset instead of holding
    // an empty value.
    const PasteboardTypeEntry custom = build(QStringLiteral("UTF8_STRING"), "x");
    EXPECT_FALSE(custom.utType.has_value());
    EXPECT_FALSE(custom.displayName.has_value());
}

TEST(PasteboardTypeEntryBuilder, PlainTextIsUtf8ThenUtf16ElseNothing) {
    // The é matters. In UTF-16 its byte E9 stands next to a 00, which UTF-8 forbids, so the first
    // attempt fails and the UTF-16 one is reached. Pure ASCII in UTF-16 would pass as UTF-8 with
    // zero bytes between the letters.
    const QString text = QStringLiteral("héllo");
    EXPECT_EQ(build(QStringLiteral("UTF8_STRING"), text.toUtf8()).textContent, text);
    // Without a mark UTF-16 is little-endian; a mark decides the order.
    EXPECT_EQ(build(QStringLiteral("text/plain"), utf16(text, false, false)).textContent, text);
    EXPECT_EQ(build(QStringLiteral("text/plain"), utf16(text, true, true)).textContent, text);
    EXPECT_EQ(build(QStringLiteral("text/plain"), utf16(text, false, true)).textContent, text);
    // Neither decoding can succeed: C3 needs a continuation byte and 28 is none, and three bytes
    // are no whole number of UTF-16 units. Plain text that fails gets no dump either, so all three
    // previews stay unset.
    const PasteboardTypeEntry broken = build(QStringLiteral("text/plain"), QByteArray("\xC3\x28\x00", 3));
    EXPECT_FALSE(broken.textContent || broken.rawDataPreview || broken.imageContent);
    // The other text categories are UTF-8 only.
    EXPECT_FALSE(build(QStringLiteral("text/html"), utf16(QStringLiteral("ab\u00E9"), false, true)).textContent);
}

TEST(PasteboardTypeEntryBuilder, BinaryIsItsPrintableTextElseADump) {
    // `text` says which preview the bytes must produce. Tab, carriage return and line feed are
    // allowed, while one control character or noncharacter anywhere sends the whole value to the
    // dump.
    const struct {
        QByteArray data;
        bool text;
    } cases[] = {
        {"name=value\tnext\r\nline", true},
        {QStringLiteral("漢字").toUtf8(), true},
        {"a\x01z", false},
        {QStringLiteral("a\u0085z").toUtf8(), false},
        {QStringLiteral("a\uFFFEz").toUtf8(), false},
        {QStringLiteral("a\uFDD0z").toUtf8(), false},
        {"\xFF\xD8\xFF\xE0", false},  // JPEG's start: invalid UTF-8
        {"\xEF\xBB\xBF", false},          // a lone byte-order mark is no text to show
    };
    // The two optional fields are checked with opposite expectations, so an entry with both
    // previews, or with neither, fails its row.
    for (const auto& c : cases) {
        const PasteboardTypeEntry entry = build(QStringLiteral("application/x-custom"), c.data);
        EXPECT_EQ(entry.category, Category::binary);
        EXPECT_EQ(entry.textContent.has_value(), c.text) << c.data.toHex().toStdString();
        EXPECT_EQ(entry.rawDataPreview.has_value(), !c.text) << c.data.toHex().toStdString();
    }
    // No bytes count as no printable text, so the dump is chosen. It is present but empty, which
    // differs from having no preview.
    const PasteboardTypeEntry empty = build(QStringLiteral("application/x-custom"), QByteArray());
    ASSERT_TRUE(empty.rawDataPreview.has_value());
    EXPECT_TRUE(empty.rawDataPreview->isEmpty());
    // Both names are classified as binary: the rules know neither the upper-case HTML nor
    // public.jpeg. The first still shows its markup because the bytes are printable, the second
    // gets the dump.
    EXPECT_EQ(build(QStringLiteral("HTML"), "<p>").textContent, QStringLiteral("<p>"));
    EXPECT_EQ(build(QStringLiteral("public.jpeg"), "\xFF\xD8\xFF").rawDataPreview, QStringLiteral("FFD8 FF"));
}

TEST(PasteboardTypeEntryBuilder, DumpsShowTheFirst512BytesAndTheTotal) {
    // Sixteen bytes make a line, so 17 need two lines and 512 fill 32. From 513 on, a line with
    // the total follows as the 33rd; 600 bytes also give 33 because nothing past byte 512 is
    // printed.
    const struct {
        int size;
        int lines;
        bool total;
    } cases[] = {{3, 1, false}, {16, 1, false}, {17, 2, false}, {512, 32, false}, {513, 33, true}, {600, 33, true}};
    for (const auto& c : cases) {
        // Byte 01 is a control character, so the value cannot pass as printable text and the dump
        // is reached at each size.
        const PasteboardTypeEntry entry = build(QStringLiteral("application/octet-stream"), QByteArray(c.size, '\x01'));
        ASSERT_TRUE(entry.rawDataPreview) << c.size;
        EXPECT_EQ(entry.rawDataPreview->split(QLatin1Char('\n')).size(), c.lines) << c.size;
        EXPECT_EQ(entry.rawDataPreview->endsWith(QStringLiteral("... (%1 bytes total)").arg(c.size)), c.total)
            << c.size;
    }
}

TEST(PasteboardTypeEntryBuilder, TextsAreCutWithoutSplittingAGraphemeCluster) {
    // Three emoji of two UTF-16 units each and two joiners: eight units that a reader sees as one
    // character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one cluster
    // The limit here is 4000 clusters. The letters use 3999, the first family is the 4000th, and
    // the second family and the tail fall away. A cut at 4000 UTF-16 units would split the first
    // emoji's surrogate pair.
    const QString longText = QString(3999, QLatin1Char('a')) + family + family + QStringLiteral("tail");
    const PasteboardTypeEntry plain = build(QStringLiteral("UTF8_STRING"), longText.toUtf8());
    EXPECT_EQ(plain.textContent, QString(3999, QLatin1Char('a')) + family);
    // The size stays that of all the data, not of the shortened preview.
    EXPECT_EQ(plain.dataSize, longText.toUtf8().size());
    const PasteboardTypeEntry utf16Plain = build(QStringLiteral("text/plain"), utf16(longText, false, true));
    EXPECT_EQ(utf16Plain.textContent, QString(3999, QLatin1Char('a')) + family);

    // Printable text in the binary category has a lower limit of 2000 clusters: 1999 letters and
    // one family.
    const QString binaryText = QString(1999, QLatin1Char('b')) + family + QStringLiteral("more");
    const PasteboardTypeEntry binary = build(QStringLiteral("application/x-notes"), binaryText.toUtf8());
    EXPECT_EQ(binary.textContent, QString(1999, QLatin1Char('b')) + family);
}

TEST(PasteboardTypeEntryBuilder, ImagesAreDecodedToFitWithTheirOwnPixelSize) {
    // At 800 by 100 the width is what exceeds the box, so the preview is halved to fit while
    // imagePixelSize keeps the source's dimensions.
    const PasteboardTypeEntry png = build(QStringLiteral("image/png"), test::solidPng(Qt::red, QSize(800, 100)));
    ASSERT_TRUE(png.imageContent.has_value());
    EXPECT_EQ(png.imagePixelSize, QSize(800, 100));
    EXPECT_LE(png.imageContent->width(), 400);
    // Bytes that do not decode as an image leave the entry without a preview; there is no fallback
    // to text or dump.
    const PasteboardTypeEntry broken = build(QStringLiteral("image/png"), "not a png");
    EXPECT_FALSE(broken.imageContent || broken.textContent || broken.rawDataPreview);
}

TEST(PasteboardTypeEntryBuilder, OverSizeDataPreviewsWhatWasRead) {
    // A cut that splits the last character still decodes the text before it.
    const QByteArray cut = QByteArray(100, 'x') + QByteArray("\xE6\xBC", 2);
    // E6 BC opens a three-byte character whose last byte is missing. With the over-size extent
    // this tail is dropped instead of failing the decode.
    const PasteboardTypeEntry text = build(QStringLiteral("UTF8_STRING"), cut, PasteboardTypeEntry::Extent::overSize);
    EXPECT_EQ(text.textContent, QString(100, QLatin1Char('x')));
    // The text states the limit, not the 102 bytes passed in: the extent decides, not the data's
    // length.
    EXPECT_EQ(text.formattedSize(), QStringLiteral("> 64.0 MB"));
    const PasteboardTypeEntry html = build(QStringLiteral("text/html"), cut, PasteboardTypeEntry::Extent::overSize);
    EXPECT_EQ(html.textContent, QString(100, QLatin1Char('x')));
}

TEST(PasteboardTypeEntryBuilder, MarksConcealedMarkersAndSensitiveText) {
    // The hint counts only with the value "secret", with or without a final newline. The concealed
    // type counts by its name alone, even with no data, and the word "secret" under an ordinary
    // text target means nothing.
    EXPECT_TRUE(build(QStringLiteral("x-kde-passwordManagerHint"), "secret").isConcealedMarker);
    EXPECT_TRUE(build(QStringLiteral("x-kde-passwordManagerHint"), "secret\n").isConcealedMarker);
    EXPECT_FALSE(build(QStringLiteral("x-kde-passwordManagerHint"), "no").isConcealedMarker);
    EXPECT_TRUE(build(QStringLiteral("org.nspasteboard.ConcealedType"), "").isConcealedMarker);
    EXPECT_FALSE(build(QStringLiteral("UTF8_STRING"), "secret").isConcealedMarker);

    // Sensitivity is judged from the decoded text, separately from the concealed marker: the
    // target name is the same in both cases.
    EXPECT_EQ(build(QStringLiteral("UTF8_STRING"), "card 4111 1111 1111 1111").textSensitivity,
              PasteboardTypeEntry::TextSensitivity::flagged);
    EXPECT_EQ(build(QStringLiteral("UTF8_STRING"), "shopping list").textSensitivity,
              PasteboardTypeEntry::TextSensitivity::clean);
}

}  // namespace
}  // namespace kavra
