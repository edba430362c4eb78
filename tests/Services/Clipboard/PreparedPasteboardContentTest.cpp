/*
 * Checks how a stored clip is turned back into pasteboard content. A ClipListItem and its stored
 * representations go through forCopy or forPlainText, which settle on files, an image, rich
 * entries, text or nothing. willWriteToPasteboard then tells whether that choice would put
 * anything on the pasteboard, and pasteboardItems turns it into items, which PasteboardTypeMap
 * merges into X11 targets. The fixture supplies what forCopy needs besides the clip: a vault, an
 * image transcoder and a directory for the stored image.
 */
#include "Platform/ImageTranscoder.h"
#include "Platform/PasteboardTypeMap.h"
#include "Services/Clipboard/PreparedPasteboardContent.h"
#include "Services/Security/EncryptionManaging.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using Content = PreparedPasteboardContent;
using Primary = PrimaryPasteboardRepresentation;

// RGB32 has no transparency and PNG is lossless, so a pixel read back later can be compared with
// the exact fill colour.
QByteArray pngOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

class PreparedContentTest : public ::testing::Test {
protected:
    // Runs the real conversion with the fixture's vault and transcoder, so a test gives just the
    // clip and its stored entries.
    Content forCopy(const ClipListItem& item, const QList<RichTypeEntry>& types = {}) const {
        return Content::forCopy(item, types, vault, *transcoder);
    }
    // Every call writes the same file name, and opening for writing truncates it, so a second call
    // replaces the image of the first. The QFile closes when the function returns, so the bytes
    // are on disk before forCopy reads them.
    QUrl storedImage(const QByteArray& bytes) const {
        QFile file(dir.filePath(QStringLiteral("image.png")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    }

    test::TempDir dir;
    // Lets a test write plain image bytes to disk and expect exactly those bytes back.
    PlainEncryptionManager vault;
    std::shared_ptr<const ImageTranscoder> transcoder = makeQtImageTranscoder();
};

// An unset text and an empty one are different inputs: for a plain text copy an unset text gives
// Empty, while an empty one can still give Text, as it does for a file clip.
ClipListItem textClip(std::optional<QString> text) {
    ClipListItem item;
    item.textContent = std::move(text);
    item.isFullyHydrated = true;
    return item;
}
// A file clip keeps its paths in the text, one per line. The separate URL counts when the text
// holds no path.
ClipListItem fileClip(std::optional<QString> text, std::optional<QUrl> fileURL = {}) {
    ClipListItem item = textClip(std::move(text));
    item.isFile = true;
    item.fileURL = std::move(fileURL);
    return item;
}

// Lines are trimmed, blank ones skipped, a leading ~ becomes the home directory, and a file: URL
// is parsed as a URL, so its %20 is not encoded twice. The fallback text stays exactly as stored.
TEST_F(PreparedContentTest, BuildsFileReferencesFromTheStoredPaths) {
    const QUrl single = QUrl::fromLocalFile(QStringLiteral("/srv/one.txt"));
    struct Case {
        ClipListItem item;
        Content expected;
    };
    // In the first row four pieces of input, two of them a blank line and padding, become two
    // URLs. The third and fourth rows have no path in the text and take the clip's own URL; the
    // last two have neither and become plain text.
    const Case cases[] = {
        {fileClip(QStringLiteral("~/notes.txt\n\n   /tmp/with space.txt  ")),
         {Content::Files{.urls = {QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/notes.txt")),
                                  QUrl::fromLocalFile(QStringLiteral("/tmp/with space.txt"))},
                         .fallbackText = QStringLiteral("~/notes.txt\n\n   /tmp/with space.txt  ")}}},
        {fileClip(QStringLiteral("file:///srv/a%20b.txt")),
         {Content::Files{.urls = {QUrl(QStringLiteral("file:///srv/a%20b.txt"))},
                         .fallbackText = QStringLiteral("file:///srv/a%20b.txt")}}},
        {fileClip(QStringLiteral("\n  \n"), single),
         {Content::Files{.urls = {single}, .fallbackText = QStringLiteral("\n  \n")}}},
        {fileClip(std::nullopt, single), {Content::Files{.urls = {single}, .fallbackText = std::nullopt}}},
        {fileClip(QStringLiteral(" \n")), {Content::Text{QStringLiteral(" \n")}}},
        {fileClip(std::nullopt), {Content::Text{}}},
    };
    for (const Case& c : cases) {
        const Content content = forCopy(c.item);
        EXPECT_EQ(content, c.expected) << qPrintable(c.item.textContent.value_or(QStringLiteral("<none>")));
    }
    // With neither path nor text the result is a Text without content, which counts as nothing to
    // write.
    EXPECT_FALSE(forCopy(fileClip(std::nullopt)).willWriteToPasteboard());
}

TEST_F(PreparedContentTest, WillWriteOnlyWhatPutsSomethingOnThePasteboard) {
    // Neither a complete TIFF nor a PNG: the answer depends on an image being present, not on its
    // being decodable.
    const PasteboardImageData image{.tiff = "II*", .png = {}};
    struct Case {
        Content content;
        bool expected;
    };
    // An empty text does not count as something to write, but a TIFF primary does even without
    // bytes, and so does text of blanks. Files without URLs and an image without data depend on
    // their fallback text.
    const Case cases[] = {
        {{Content::Rich{.entries = {{.itemIndex = 0, .typeId = PasteboardTypeId::html, .data = "<b>x</b>"}}}}, true},
        {{Content::Rich{.primary = Primary::text(QStringLiteral("a"))}}, true},
        {{Content::Rich{.primary = Primary::text(QString())}}, false},
        {{Content::Rich{.primary = Primary::tiff({})}}, true},
        {{Content::Rich{}}, false},
        {{Content::Files{.urls = {QUrl(QStringLiteral("file:///a"))}, .fallbackText = std::nullopt}}, true},
        {{Content::Files{.urls = {}, .fallbackText = QString()}}, false},
        {{Content::Files{.urls = {}, .fallbackText = QStringLiteral("x")}}, true},
        {{Content::Image{.tiffData = image, .fallbackText = std::nullopt}}, true},
        {{Content::Image{.tiffData = std::nullopt, .fallbackText = QString()}}, false},
        {{Content::Image{.tiffData = std::nullopt, .fallbackText = QStringLiteral("caption")}}, true},
        {{Content::Text{QStringLiteral("   ")}}, true},
        {{Content::Text{}}, false},
        {{Content::Empty{}}, false},
    };
    // The index is streamed because the rows have no names; it is what identifies a failing one.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].content.willWriteToPasteboard(), cases[i].expected) << i;
}

// An image with an empty text gives Empty, and with a caption gives just the caption. A file clip
// with an empty text gives an empty Text instead. Blanks are kept, not trimmed away.
TEST_F(PreparedContentTest, PlainTextCopiesOnlyText) {
    ClipListItem emptyImage = textClip(QString());
    emptyImage.hasImage = true;
    ClipListItem captionedImage = textClip(QStringLiteral("caption"));
    captionedImage.hasImage = true;
    EXPECT_EQ(Content::forPlainText(emptyImage), Content{Content::Empty{}});
    EXPECT_EQ(Content::forPlainText(captionedImage), Content{Content::Text{QStringLiteral("caption")}});
    EXPECT_EQ(Content::forPlainText(textClip(std::nullopt)), Content{Content::Empty{}});
    EXPECT_EQ(Content::forPlainText(textClip(QStringLiteral("  "))), Content{Content::Text{QStringLiteral("  ")}});
    EXPECT_EQ(Content::forPlainText(fileClip(QString())), Content{Content::Text{}});
}

TEST_F(PreparedContentTest, AnImageIsOfferedAsTiffAndItsStoredPng) {
    const QByteArray png = pngOf({3, 2}, Qt::red);
    ClipListItem image = textClip(QStringLiteral("caption"));
    image.hasImage = true;
    image.imageURL = storedImage(png);
    const Content content = forCopy(image);
    // get_if gives a null pointer when the variant holds another alternative, so the assertion
    // below also proves that the image branch was taken.
    const auto* written = std::get_if<Content::Image>(&content.value);
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(written->tiffData.has_value());
    // The stored PNG is passed on byte for byte, while the TIFF is made from it. The TIFF is
    // therefore checked by a decoded pixel; (1, 1) lies inside the 3 by 2 picture.
    EXPECT_EQ(written->tiffData->png, png);
    EXPECT_EQ(QImage::fromData(written->tiffData->tiff, "tiff").pixelColor(1, 1), QColor(Qt::red));
    // Only the image types are written, not the caption.
    const QList<PasteboardItem> items = content.pasteboardItems();
    // One item with two types, so a reader sees two forms of the same picture and not two
    // pictures.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].types(), (QStringList{PasteboardTypeId::tiff, PasteboardTypeId::png}));

    // Without a decodable image: the caption, else nothing.
    image.imageURL = storedImage("not an image");
    // The bytes cannot be decoded, so the content is still of the image kind but carries only the
    // caption.
    EXPECT_EQ(forCopy(image),
              (Content{Content::Image{.tiffData = std::nullopt, .fallbackText = QStringLiteral("caption")}}));
    // The image file is still the undecodable one, so without the caption nothing is left to
    // write.
    image.textContent.reset();
    EXPECT_FALSE(forCopy(image).willWriteToPasteboard());

    // With stored representations and no image: the text is the primary.
    image.textContent = QStringLiteral("caption");
    const RichTypeEntry html{.itemIndex = 0, .typeId = PasteboardTypeId::html, .data = "<i>c</i>"};
    EXPECT_EQ(forCopy(image, {html}),
              (Content{Content::Rich{.entries = {html}, .primary = Primary::text(QStringLiteral("caption"))}}));
}

TEST_F(PreparedContentTest, RestoresStoredRepresentationsByItemIndex) {
    // Takes the index first so that the calls below show the grouping at a glance.
    auto entry = [](int index, const QString& type, const QByteArray& data) {
        return RichTypeEntry{.itemIndex = index, .typeId = type, .data = data};
    };
    const QString text = PasteboardTypeId::utf8PlainText;
    const auto primary = Primary::text(QStringLiteral("clip text"));

    // One group, whatever its index, is one item; the primary comes last and
    // replaces a stored entry of its type.
    QList<PasteboardItem> items =
        restoreRichTypes({entry(3, PasteboardTypeId::html, "<p>h</p>"), entry(3, text, "stored text"),
                          entry(3, PasteboardTypeId::rtf, "{\\rtf1}")},
                         primary);
    ASSERT_EQ(items.size(), 1);
    // The replaced text keeps the place of the stored entry, between HTML and RTF. Its new bytes
    // are checked in the next line.
    EXPECT_EQ(items[0].types(), (QStringList{PasteboardTypeId::html, text, PasteboardTypeId::rtf}));
    EXPECT_EQ(items[0].data(text), QByteArray("clip text"));
    EXPECT_EQ(items[0].data(PasteboardTypeId::rtf), QByteArray("{\\rtf1}"));

    // Indexes 2 and 0: two items in ascending order, the primary on the first only.
    items = restoreRichTypes({entry(2, PasteboardTypeId::html, "second"), entry(0, PasteboardTypeId::html, "first")},
                             primary);
    // The entries were given as 2 then 0, so the order here comes from sorting by index, not from
    // the input.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].data(PasteboardTypeId::html), QByteArray("first"));
    EXPECT_EQ(items[0].data(text), QByteArray("clip text"));
    EXPECT_EQ(items[1].types(), QStringList{PasteboardTypeId::html});

    // On X11 the items merge into one: the lowest index wins a shared type.
    const auto targets = PasteboardTypeMap::targetsForItems(items);
    EXPECT_EQ(std::find_if(targets.begin(), targets.end(),
                           [](const auto& t) { return t.first == QStringLiteral("text/html"); })
                  ->second,
              QByteArray("first"));
}

// A kept HTML entry must not turn the clip into a rich copy that loses its files.
TEST_F(PreparedContentTest, AFileClipWithKeptRepresentationsStillWritesItsFiles) {
    const RichTypeEntry html{.itemIndex = 0, .typeId = PasteboardTypeId::html, .data = "<a>f</a>"};
    const Content content = forCopy(fileClip(QStringLiteral("/tmp/a.txt\n/tmp/b.txt")), {html});
    const QList<PasteboardItem> items = content.pasteboardItems();
    // One item per path, in the order of the lines. The HTML does not add an item of its own.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].data(PasteboardTypeId::fileURL), QByteArray("file:///tmp/a.txt"));
    EXPECT_EQ(items[1].data(PasteboardTypeId::fileURL), QByteArray("file:///tmp/b.txt"));
    const auto targets = PasteboardTypeMap::targetsForItems(items);
    const auto uriList =
        std::find_if(targets.begin(), targets.end(), [](const auto& t) { return t.first == X11Target::uriList; });
    // Guards the dereference below, since find_if returns end() when the target is missing.
    ASSERT_NE(uriList, targets.end());
    // The two items end up in one value because a target is offered once per selection. Each URI
    // ends in CRLF, the last one too, as the text/uri-list format has it.
    EXPECT_EQ(uriList->second, QByteArray("file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n"));
}

}  // namespace
}  // namespace kavra
