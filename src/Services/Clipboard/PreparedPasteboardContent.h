#pragma once

#include "Models/ClipModels.h"
#include "Platform/PasteboardItem.h"
#include "Services/Storage/ClipStoring.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace kavra {

class EncryptionManaging;
class ImageTranscoder;

// An image made ready for the pasteboard: TIFF (what other applications of
// the system expect) and PNG (what X11 clients read), from one decode.
struct PasteboardImageData {
    QByteArray tiff{};
    QByteArray png{};  // empty when it could not be encoded
    friend bool operator==(const PasteboardImageData&, const PasteboardImageData&) = default;
};

// The representation made from the clip itself and written after its stored
// ones: a text under the plain-string type, or an image as TIFF (and PNG).
struct PrimaryPasteboardRepresentation {
    struct Text {
        QString text{};
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Tiff {
        PasteboardImageData image{};
        friend bool operator==(const Tiff&, const Tiff&) = default;
    };
    std::variant<Text, Tiff> value;

    static PrimaryPasteboardRepresentation text(QString text) { return {Text{std::move(text)}}; }
    static PrimaryPasteboardRepresentation tiff(PasteboardImageData image) { return {Tiff{std::move(image)}}; }
    // A text when it is not empty; an image always.
    bool willWriteToPasteboard() const;
    friend bool operator==(const PrimaryPasteboardRepresentation&, const PrimaryPasteboardRepresentation&) = default;
};

// Everything one write of a stored clip puts on the pasteboard, prepared off
// the main thread so that the write only hands bytes over. A plain value:
// any thread.
struct PreparedPasteboardContent {
    // The clip's stored representations (in the store's order) plus its
    // primary. `fileURLs`: the references of a file clip that kept
    // representations, written too so that it still pastes as files.
    struct Rich {
        QList<RichTypeEntry> entries{};
        std::optional<PrimaryPasteboardRepresentation> primary{};
        QList<QUrl> fileURLs{};
        friend bool operator==(const Rich&, const Rich&) = default;
    };
    struct Files {
        QList<QUrl> urls{};
        std::optional<QString> fallbackText{};
        friend bool operator==(const Files&, const Files&) = default;
    };
    struct Image {
        std::optional<PasteboardImageData> tiffData{};
        std::optional<QString> fallbackText{};
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct Text {
        QString text{};
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Empty {
        friend bool operator==(const Empty&, const Empty&) = default;
    };
    std::variant<Rich, Files, Image, Text, Empty> value = Empty{};

    // A full copy of a fully loaded item. May read the clip's image file and
    // open it through the vault: off the main thread.
    static PreparedPasteboardContent forCopy(const ClipListItem& item, const QList<RichTypeEntry>& richTypes,
                                             const EncryptionManaging& encryptionManager,
                                             const ImageTranscoder& transcoder);
    // A plain-text copy: only `Text` or `Empty`. Any thread.
    static PreparedPasteboardContent forPlainText(const ClipListItem& item);

    // Whether writing it would put anything on the pasteboard.
    bool willWriteToPasteboard() const;
    // The pasteboard items of the write, in order (empty for nothing to write).
    QList<PasteboardItem> pasteboardItems() const;

    friend bool operator==(const PreparedPasteboardContent&, const PreparedPasteboardContent&) = default;
};

// The file URLs a file clip's text holds (paths one per line, a leading "~"
// for the home folder, "file:" URLs taken as they are), else its `fileURL`.
QList<QUrl> fileURLsForFileClip(const ClipListItem& item);

// The image of an image clip for writing back or dragging: the in-memory
// preview when there is one (the file is then not read), else the stored
// file at `imageURL`, opened through the vault (bytes it cannot open are used
// as read). None when nothing decodes. Reads a file: off the main thread.
std::optional<PasteboardImageData> makeDragImageTIFFData(const std::optional<QUrl>& imageURL,
                                                         const QVariant& fallbackPreview,
                                                         const EncryptionManaging& encryptionManager,
                                                         const ImageTranscoder& transcoder);

// The items of restoring stored representations with a primary: one item per
// item index, ascending; the lowest one receives the primary after its
// entries (replacing an entry of the same type). Empty for no entries.
QList<PasteboardItem> restoreRichTypes(const QList<RichTypeEntry>& entries,
                                       const std::optional<PrimaryPasteboardRepresentation>& primary);

}  // namespace kavra
