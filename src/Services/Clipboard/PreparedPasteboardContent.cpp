/*
 * Turns a clip row into what a copy will offer, then into pasteboard items. forCopy and
 * forPlainText choose one alternative of a variant and load any file or image data it needs;
 * willWriteToPasteboard tells whether that alternative has real content, and pasteboardItems
 * builds the items from it. Images are offered as TIFF, with PNG beside it when that can be made.
 * Stored rich entries are regrouped into their items, and the clip's main text or image is then
 * laid over the first one.
 */
#include "Services/Clipboard/PreparedPasteboardContent.h"

#include "Platform/ImageTranscoder.h"
#include "Platform/PasteboardTypeMap.h"
#include "Services/Security/EncryptionManaging.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <map>

namespace kavra {

namespace {

bool isNonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// Sets one type on an item, replacing the data of a type it already holds.
void setData(PasteboardItem& item, const QString& typeId, const QByteArray& data) {
    for (PasteboardRepresentation& r : item.representations) {
        if (r.typeId != typeId) continue;
        r.data = data;
        // Status and size change together with the data, so the three keep describing the same
        // bytes.
        r.status = RepresentationStatus::complete;
        r.size = data.size();
        return;
    }
    item.add(typeId, data);
}

void setImage(PasteboardItem& item, const PasteboardImageData& image) {
    setData(item, PasteboardTypeId::tiff, image.tiff);
    // Empty PNG bytes mean that no PNG could be made; the TIFF is then offered alone.
    if (!image.png.isEmpty()) setData(item, PasteboardTypeId::png, image.png);
}

void setPrimaryRepresentation(const std::optional<PrimaryPasteboardRepresentation>& primary, PasteboardItem& item) {
    if (!primary) return;
    if (const auto* text = std::get_if<PrimaryPasteboardRepresentation::Text>(&primary->value)) {
        // Replaces a plain text already restored from the entries, so the row's own text wins over
        // the captured one.
        setData(item, PasteboardTypeId::utf8PlainText, text->text.toUtf8());
    } else {
        setImage(item, std::get<PrimaryPasteboardRepresentation::Tiff>(primary->value).image);
    }
}

PasteboardItem textItem(const QString& text) {
    PasteboardItem item;
    item.add(PasteboardTypeId::utf8PlainText, text.toUtf8());
    return item;
}

// One item per URL, as the pasteboard holds file references.
QList<PasteboardItem> fileItems(const QList<QUrl>& urls) {
    QList<PasteboardItem> items;
    for (const QUrl& url : urls) {
        PasteboardItem item;
        item.add(PasteboardTypeId::fileURL, url.toEncoded());
        items.append(item);
    }
    return items;
}

QString expandTilde(const QString& path) {
    if (path == QStringLiteral("~")) return QDir::homePath();
    // Keeps the slash: "~/a" becomes the home path followed by "/a". A form such as "~name/a" is
    // left as it is.
    if (path.startsWith(QStringLiteral("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

// Goes by the leading bytes alone, so the result does not depend on a file name or a recorded
// type. Content that begins with none of these signatures is not treated as an image.
std::optional<QString> imageTypeOf(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return PasteboardTypeId::png;
    if (bytes.startsWith("\xff\xd8\xff")) return PasteboardTypeId::jpeg;
    // The second TIFF form has a zero byte in the middle. Without the explicit length of 4 the
    // literal would end there, and anything beginning with "MM" would match.
    if (bytes.startsWith("II*\0") || bytes.startsWith(QByteArray("MM\0*", 4))) return PasteboardTypeId::tiff;
    return std::nullopt;
}

std::optional<PasteboardImageData> imageDataOfBytes(const QByteArray& bytes, const ImageTranscoder& transcoder) {
    const std::optional<QString> type = imageTypeOf(bytes);
    if (!type) return std::nullopt;
    // The TIFF is required and its failure gives no image at all, while a failed PNG conversion
    // below only leaves the PNG empty.
    std::optional<QByteArray> tiff = transcoder.tiffData(*type, bytes);
    if (!tiff) return std::nullopt;
    // Stored images are PNG already: the stored bytes are offered unchanged.
    QByteArray png = *type == PasteboardTypeId::png ? bytes : transcoder.pngData(*type, bytes).value_or(QByteArray());
    return PasteboardImageData{.tiff = std::move(*tiff), .png = std::move(png)};
}

std::optional<QByteArray> encodedImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Writing fails, for instance, when Qt has no plugin for the format; callers then get no value
    // instead of partial bytes.
    if (!writer.write(image)) return std::nullopt;
    return bytes;
}

}  // namespace

bool PrimaryPasteboardRepresentation::willWriteToPasteboard() const {
    if (const auto* text = std::get_if<Text>(&value)) return !text->text.isEmpty();
    return true;
}

QList<QUrl> fileURLsForFileClip(const ClipListItem& item) {
    QList<QUrl> urls;
    const QStringList pieces = item.textContent.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        // Trimming also takes off the carriage return that a CRLF list leaves on each piece.
        const QString path = piece.trimmed();
        if (path.isEmpty()) continue;
        const QUrl url(path, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile()) {
            urls.append(url);
        } else {
            urls.append(QUrl::fromLocalFile(expandTilde(path)));
        }
    }
    // The row's single URL serves only when the text gave no path.
    if (urls.isEmpty() && item.fileURL) urls.append(*item.fileURL);
    return urls;
}

std::optional<PasteboardImageData> makeDragImageTIFFData(const std::optional<QUrl>& imageURL,
                                                         const QVariant& fallbackPreview,
                                                         const EncryptionManaging& encryptionManager,
                                                         const ImageTranscoder& transcoder) {
    // A usable preview is taken first, which spares reading and decrypting the file. If it cannot
    // be encoded as TIFF the result is none, and the file is not tried.
    if (fallbackPreview.canConvert<QImage>()) {
        const QImage preview = fallbackPreview.value<QImage>();
        // The check above looks only at the type, so a null image can get this far; it falls
        // through to the file.
        if (!preview.isNull()) {
            std::optional<QByteArray> tiff = encodedImage(preview, "tiff");
            if (!tiff) return std::nullopt;
            return PasteboardImageData{.tiff = std::move(*tiff),
                                       .png = encodedImage(preview, "png").value_or(QByteArray())};
        }
    }
    if (!imageURL || !imageURL->isLocalFile()) return std::nullopt;
    QFile file(imageURL->toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // The assignment happens only when decryptData returns, so after a throw bytes still holds
    // what was read.
    try {
        bytes = encryptionManager.decryptData(bytes);
    } catch (const std::exception&) {
        // Bytes the vault cannot open are tried as they are (a plain file).
    }
    // Content that is still unreadable is turned away here, since it lacks a known image
    // signature.
    return imageDataOfBytes(bytes, transcoder);
}

PreparedPasteboardContent PreparedPasteboardContent::forCopy(const ClipListItem& item,
                                                             const QList<RichTypeEntry>& richTypes,
                                                             const EncryptionManaging& encryptionManager,
                                                             const ImageTranscoder& transcoder) {
    // Stored representations take precedence over the row's kind, which then only decides what is
    // added to them.
    if (!richTypes.isEmpty()) {
        Rich rich{.entries = richTypes};
        std::optional<PasteboardImageData> image;
        if (item.hasImage)
            image = makeDragImageTIFFData(item.imageURL, item.imagePreview, encryptionManager, transcoder);
        // The image goes before the text. If it cannot be loaded, the text becomes the primary,
        // and with neither the entries stand alone.
        if (image) {
            rich.primary = PrimaryPasteboardRepresentation::tiff(std::move(*image));
        } else if (item.textContent) {
            rich.primary = PrimaryPasteboardRepresentation::text(*item.textContent);
        }
        if (item.isFile) rich.fileURLs = fileURLsForFileClip(item);
        return {std::move(rich)};
    }
    if (item.isFile) {
        QList<QUrl> urls = fileURLsForFileClip(item);
        // A file clip without any usable path is offered as its text, which may be empty.
        if (urls.isEmpty()) return {Text{item.textContent.value_or(QString())}};
        return {Files{.urls = std::move(urls), .fallbackText = item.textContent}};
    }
    if (item.hasImage) {
        return {
            Image{.tiffData = makeDragImageTIFFData(item.imageURL, item.imagePreview, encryptionManager, transcoder),
                  .fallbackText = item.textContent}};
    }
    if (item.textContent) return {Text{*item.textContent}};
    return {Empty{}};
}

PreparedPasteboardContent PreparedPasteboardContent::forPlainText(const ClipListItem& item) {
    if (!item.textContent) return {Empty{}};
    // An image row with empty text has no plain text to offer. A file row is exempt and keeps its
    // text.
    if (item.hasImage && !item.isFile && item.textContent->isEmpty()) return {Empty{}};
    return {Text{*item.textContent}};
}

// Must be asked separately, as a non-empty list from pasteboardItems does not prove there is
// content: an empty Text still yields one item, holding an empty string.
bool PreparedPasteboardContent::willWriteToPasteboard() const {
    return std::visit(
        [](const auto& c) -> bool {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Rich>) {
                return !c.entries.isEmpty() || (c.primary && c.primary->willWriteToPasteboard());
            } else if constexpr (std::is_same_v<T, Files>) {
                return !c.urls.isEmpty() || isNonEmpty(c.fallbackText);
            } else if constexpr (std::is_same_v<T, Image>) {
                return c.tiffData.has_value() || isNonEmpty(c.fallbackText);
            } else if constexpr (std::is_same_v<T, Text>) {
                return !c.text.isEmpty();
            } else {
                return false;
            }
        },
        value);
}

QList<PasteboardItem> restoreRichTypes(const QList<RichTypeEntry>& entries,
                                       const std::optional<PrimaryPasteboardRepresentation>& primary) {
    std::map<int, PasteboardItem> groups;
    // The map sorts by item index and closes gaps: entries with indexes 0, 2 and 2 give two items,
    // the second holding both later entries. When an item has the same type twice, the last data
    // wins.
    for (const RichTypeEntry& entry : entries) setData(groups[entry.itemIndex], entry.typeId, entry.data);
    QList<PasteboardItem> items;
    for (auto& [index, item] : groups) items.append(std::move(item));
    if (!items.isEmpty()) setPrimaryRepresentation(primary, items.first());
    return items;
}

QList<PasteboardItem> PreparedPasteboardContent::pasteboardItems() const {
    return std::visit(
        [](const auto& c) -> QList<PasteboardItem> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Rich>) {
                QList<PasteboardItem> items = restoreRichTypes(c.entries, c.primary);
                if (items.isEmpty()) {
                    // No entries: only the primary, when it has something to write.
                    if (!c.primary || !c.primary->willWriteToPasteboard()) return fileItems(c.fileURLs);
                    // setPrimaryRepresentation fills an existing item, so a blank one is put in
                    // for it.
                    items.append(PasteboardItem());
                    setPrimaryRepresentation(c.primary, items.first());
                }
                QList<PasteboardItem> files = fileItems(c.fileURLs);
                // The first file joins the first item, so that its text or image and the file
                // count as one thing. For files a and b, the item takes a, and b follows as an
                // item of its own; takeFirst keeps a from being listed again.
                if (!files.isEmpty() && !items.first().representation(PasteboardTypeId::fileURL)) {
                    setData(items.first(), PasteboardTypeId::fileURL, files.takeFirst().representations.first().data);
                }
                return items + files;
            } else if constexpr (std::is_same_v<T, Files>) {
                if (!c.urls.isEmpty()) return fileItems(c.urls);
                if (isNonEmpty(c.fallbackText)) return {textItem(*c.fallbackText)};
                return {};
            } else if constexpr (std::is_same_v<T, Image>) {
                if (c.tiffData) {
                    // Both encodings go on one item, as alternatives of a single picture; two
                    // items would stand for two pictures.
                    PasteboardItem item;
                    setImage(item, *c.tiffData);
                    return {item};
                }
                if (c.fallbackText) return {textItem(*c.fallbackText)};
                return {};
            } else if constexpr (std::is_same_v<T, Text>) {
                return {textItem(c.text)};
            } else {
                // Empty ends here, and so would an alternative added to the variant without a
                // branch of its own.
                return {};
            }
        },
        value);
}

}  // namespace kavra
