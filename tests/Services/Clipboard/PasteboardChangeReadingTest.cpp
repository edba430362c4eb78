// Reading one pasteboard change: payload choice, limits, markers and the
// representations kept beside each kind of payload.
#include "Services/Clipboard/PasteboardChangeReading.h"

#include "fakes/FakePasteboard.h"

#include "Platform/ImageTranscoder.h"
#include "Platform/PasteboardTypeMap.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using Outcome = PasteboardChangeOutcome;
// A 64-bit type keeps products such as 64 * MiB + 1 in the range of QByteArray's own size type.
constexpr qint64 MiB = 1024 * 1024;

// Sets the item list even when it is empty, which is what tells an empty pasteboard (noContent)
// from a snapshot whose items were left unset (unreadable). File URLs are a separate argument: an
// item of the file URL type does not fill them, so a file copy has to give both. The count 7 comes
// back in the payload of the empty string case.
PasteboardSnapshot snapshotOf(QList<PasteboardItem> items, QList<QUrl> files = {}) {
    PasteboardSnapshot snapshot;
    snapshot.changeCount = 7;
    snapshot.items = std::move(items);
    snapshot.fileURLs = std::move(files);
    return snapshot;
}

// The transcoder is built at the first call and then shared by the tests here. The reading holds
// no state between calls, so each test depends on its snapshot alone.
PasteboardChangeReading read(const PasteboardSnapshot& snapshot) {
    static const auto transcoder = makeQtImageTranscoder();
    return readPasteboardChange(snapshot, *transcoder);
}

// Encodes a real picture, since the BMP case has to be decoded before it can be stored as PNG.
// Width and height differ, so a size check would also notice swapped sides.
QByteArray imageBytes(const char* format) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Adds the types in the order written. The tests on kept types compare whole ordered lists, so
// that order is part of their input.
PasteboardItem item(std::initializer_list<std::pair<QString, QByteArray>> types) {
    PasteboardItem result;
    for (const auto& [type, data] : types) result.add(type, data);
    return result;
}

// Joins item index and type, as in "1:public.html", so that one list comparison covers the type,
// the item it came from and the order.
QStringList typeIds(const QList<PasteboardRichType>& types) {
    QStringList ids;
    for (const auto& t : types) ids << QStringLiteral("%1:%2").arg(t.itemIndex).arg(t.typeId);
    return ids;
}

const QString kText = PasteboardTypeId::utf8PlainText;
const QString kPng = PasteboardTypeId::png;
const QString kTiff = PasteboardTypeId::tiff;
const QString kHtml = PasteboardTypeId::html;
const QString kRtf = PasteboardTypeId::rtf;
const QString kFileURL = PasteboardTypeId::fileURL;

// Each snapshot offers several kinds at once, so only the precedence between them can explain the
// payload that comes out.
TEST(PasteboardChangeReadingTest, ChoosesFilesThenPngBeforeTiffThenTheFirstItemsString) {
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    const QByteArray pngData = imageBytes("png");
    const QByteArray tiffData = imageBytes("tiff");

    auto files = read(snapshotOf({item({{kFileURL, file.toEncoded()}, {kText, "a.txt"}, {kPng, pngData}})}, {file}));
    ASSERT_EQ(files.outcome, Outcome::delivered);
    EXPECT_EQ(files.payload.fileURLs, QList<QUrl>{file});
    // Both fields are optionals: this asks that neither was set at all, not that they are empty.
    EXPECT_FALSE(files.payload.text || files.payload.imageData);
    EXPECT_TRUE(files.richTypes.isEmpty());  // the file URL repeats the payload

    // The PNG sits in the second item and still beats the TIFF in the first: the image type is
    // decided across the items before their order counts. The caption is dropped, not delivered
    // beside the image.
    auto image = read(snapshotOf({item({{kText, "caption"}, {kTiff, tiffData}}), item({{kPng, pngData}})}));
    ASSERT_EQ(image.outcome, Outcome::delivered);
    EXPECT_EQ(image.payload.imageData, pngData);
    EXPECT_FALSE(image.payload.text);

    // A TIFF on its own is delivered byte for byte, without conversion to PNG.
    auto onlyTiff = read(snapshotOf({item({{kTiff, tiffData}})}));
    EXPECT_EQ(onlyTiff.payload.imageData, tiffData);

    // Another image type is stored as PNG.
    auto bmp = read(snapshotOf({item({{QStringLiteral("image/bmp"), imageBytes("bmp")}})}));
    ASSERT_EQ(bmp.outcome, Outcome::delivered);
    // Stops the test before the optional is dereferenced below. That check compares the decoded
    // size and not the bytes, because a converted PNG has no fixed byte form to compare with.
    ASSERT_TRUE(bmp.payload.imageData);
    EXPECT_EQ(QImage::fromData(*bmp.payload.imageData, "png").size(), QSize(3, 2));

    // The first item has HTML but no string, so the text comes from the first item that does have
    // one, here index 1. The HTML is not turned into text.
    auto second = read(snapshotOf({item({{kHtml, "<b>x</b>"}}), item({{kText, "second"}}), item({{kText, "third"}})}));
    EXPECT_EQ(second.payload.text, QStringLiteral("second"));

    auto empty = read(snapshotOf({item({{kText, ""}})}));
    ASSERT_EQ(empty.outcome, Outcome::delivered);
    // Comparing an optional with a value fails when the optional is unset, so this shows that an
    // empty string is delivered as text and not treated as missing.
    EXPECT_EQ(empty.payload.text, QString());
    EXPECT_EQ(empty.payload.pasteboardChangeCount, 7);
}

TEST(PasteboardChangeReadingTest, SnapshotsWithoutItemsOrContentDeliverNothing) {
    // Only the change count is set. The items stay unset, unlike in the next case, where the list
    // is there but empty.
    PasteboardSnapshot unreadable;
    unreadable.changeCount = 3;
    EXPECT_EQ(read(unreadable).outcome, Outcome::unreadable);
    EXPECT_EQ(read(snapshotOf({})).outcome, Outcome::noContent);
    // HTML can accompany a payload but is none itself, so a change with nothing else has no
    // content.
    EXPECT_EQ(read(snapshotOf({item({{kHtml, "<p>"}})})).outcome, Outcome::noContent);
    // Remote URLs are no files; the change has nothing else.
    EXPECT_EQ(read(snapshotOf({item({{kFileURL, "https://example.org/"}})}, {QUrl("https://example.org/")})).outcome,
              Outcome::noContent);
}

// The limits are inclusive. A payload over its limit refuses the whole change, while an
// accompanying representation over its own limit is just left out and the text is still delivered.
TEST(PasteboardChangeReadingTest, LimitsAtTheirExactSizeAndOneByteMore) {
    struct Case {
        const char* name;
        QList<PasteboardItem> items;
        Outcome outcome;
        QStringList kept;
    };
    // Filler bytes, not a real PNG: the row at 64 MiB is delivered all the same, so a PNG payload
    // is accepted without being decoded.
    const QByteArray atImage(64 * MiB, 'i');
    const QByteArray atText(8 * MiB, 't');
    const QList<Case> cases{
        {"image at 64 MiB", {item({{kPng, atImage}})}, Outcome::delivered, {}},
        {"image over 64 MiB, no kText fallback",
         {item({{kText, "fallback"}, {kPng, atImage + 'x'}})},
         Outcome::overLimit,
         {}},
        {"image over-size mark, no kText fallback",
         {item({{kText, "fallback"}}), test::FakePasteboard::overSizeItem(kPng)},
         Outcome::overLimit,
         {}},
        {"text at 8 MiB", {item({{kText, atText}})}, Outcome::delivered, {}},
        {"text over 8 MiB", {item({{kText, atText + 'x'}})}, Outcome::overLimit, {}},
        {"text over-size mark", {test::FakePasteboard::overSizeItem(kText)}, Outcome::overLimit, {}},
        {"RTF at 10 MiB",
         {item({{kText, "t"}, {kRtf, QByteArray(10 * MiB, 'r')}})},
         Outcome::delivered,
         {"0:public.rtf"}},
        {"RTF over 10 MiB left out",
         {item({{kText, "t"}, {kRtf, QByteArray(10 * MiB + 1, 'r')}})},
         Outcome::delivered,
         {}},
        {"web data at 2 MiB",
         {item({{kText, "t"}, {PasteboardTypeId::chromiumWebCustomData, QByteArray(2 * MiB, 'w')}})},
         Outcome::delivered,
         {"0:org.chromium.web-custom-data"}},
        {"web data over 2 MiB left out",
         {item({{kText, "t"}, {PasteboardTypeId::chromiumWebCustomData, QByteArray(2 * MiB + 1, 'w')}})},
         Outcome::delivered,
         {}},
    };
    // The checks are EXPECTs, so a failing row is reported under its name and the later rows still
    // run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = read(snapshotOf(c.items));
        EXPECT_EQ(reading.outcome, c.outcome);
        EXPECT_EQ(typeIds(reading.richTypes), c.kept);
    }
}

TEST(PasteboardChangeReadingTest, MarkersTransientDropsAllConcealedMarksSensitive) {
    // The marker has no data and sits in another item than the text. Its presence anywhere in the
    // change is enough to drop everything.
    const auto transient = read(snapshotOf({item({{kText, "secret"}}), item({{"org.nspasteboard.TransientType", ""}})}));
    EXPECT_EQ(transient.outcome, Outcome::transient);
    EXPECT_EQ(read(snapshotOf({item({{kText, "x"}, {"org.nspasteboard.AutoGeneratedType", ""}})})).outcome,
              Outcome::transient);

    struct Case {
        QString type;
        bool sensitive;
    };
    // The mixed-case row shows that case does not matter. The last two rows are near misses: a
    // type that merely contains "concealed", or merely "pasteboard", does not mark the clip.
    for (const Case& c :
         {Case{PasteboardTypeId::concealed, true}, Case{"com.apple.is-plaintext-concealed", true},
          Case{"com.apple.private.is-plaintext-concealed", true}, Case{"com.Example.PasteBoard.CONCEALED", true},
          Case{"x.concealed.type", false}, Case{"x.pasteboard.type", false}}) {
        SCOPED_TRACE(c.type.toStdString());
        // The marker is again in a second item, so it has to count for the payload taken from the
        // first.
        const auto reading = read(snapshotOf({item({{kText, "x"}}), item({{c.type, ""}})}));
        ASSERT_EQ(reading.outcome, Outcome::delivered);
        EXPECT_EQ(reading.payload.isMarkedSensitive, c.sensitive);
    }
}

TEST(PasteboardChangeReadingTest, KeptTypesPerPayloadKindRefuseRedundantOnesAndKeepOrder) {
    const QByteArray pngData = imageBytes("png");
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a"));
    // One item with types to keep and types to refuse. HTML, RTF and the web archive are kept
    // below; the plain text, the dynamic "dyn." type, the PNG and the private type are not.
    const PasteboardItem rich = item({{PasteboardTypeId::plainText, "t"},
                                      {kHtml, "<i>t</i>"},
                                      {"dyn.ah62d4rv4gu8y", "d"},
                                      {kRtf, "{\\rtf1 t}"},
                                      {kPng, pngData},
                                      {"public.webarchive", "w"},
                                      {"com.example.private", "p"}});
    const PasteboardItem second = item({{kText, "u"}, {kFileURL, file.toEncoded()}, {kHtml, "<u>"}});

    // Uses a first item without a PNG, since the rich one would be read as an image. The file URL
    // in the second item is kept here because it does not repeat a text payload.
    const auto asText = read(snapshotOf({item({{kText, "t"}, {kHtml, "<i>t</i>"}, {kRtf, "{\\rtf1 t}"}}), second}));
    EXPECT_EQ(asText.payload.text, QStringLiteral("t"));
    EXPECT_EQ(typeIds(asText.richTypes),
              (QStringList{"0:public.html", "0:public.rtf", "1:public.file-url", "1:public.html"}));

    // The snapshot's own file list is empty, so the file URL in the second item does not make this
    // a file copy and stays as an accompanying type.
    const auto asImage = read(snapshotOf({rich, second}));
    EXPECT_EQ(asImage.payload.imageData, pngData);
    EXPECT_EQ(typeIds(asImage.richTypes), (QStringList{"0:public.html", "0:public.rtf", "0:public.webarchive",
                                                       "1:public.file-url", "1:public.html"}));

    // The same items with the file list filled: the payload turns into files and the file URL
    // drops out as redundant. The PNG stays out too, although no image is delivered.
    const auto asFiles = read(snapshotOf({rich, second}, {file}));
    ASSERT_TRUE(asFiles.payload.fileURLs);
    EXPECT_EQ(typeIds(asFiles.richTypes),
              (QStringList{"0:public.html", "0:public.rtf", "0:public.webarchive", "1:public.html"}));
}

}  // namespace
}  // namespace kavra
