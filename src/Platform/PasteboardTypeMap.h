#pragma once

#include "Platform/PasteboardItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace kavra {

// The pasteboard type identifiers the rest of the system speaks.
namespace PasteboardTypeId {
inline const QString utf8PlainText = QStringLiteral("public.utf8-plain-text");
inline const QString plainText = QStringLiteral("public.plain-text");
inline const QString html = QStringLiteral("public.html");
inline const QString rtf = QStringLiteral("public.rtf");
inline const QString png = QStringLiteral("public.png");
inline const QString tiff = QStringLiteral("public.tiff");
inline const QString jpeg = QStringLiteral("public.jpeg");
inline const QString heic = QStringLiteral("public.heic");
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString chromiumWebCustomData = QStringLiteral("org.chromium.web-custom-data");
inline const QString concealed = QStringLiteral("org.nspasteboard.ConcealedType");
}  // namespace PasteboardTypeId

// X11 selection target names.
namespace X11Target {
inline const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");
inline const QString utf8String = QStringLiteral("UTF8_STRING");
inline const QString plainText = QStringLiteral("text/plain");
inline const QString uriList = QStringLiteral("text/uri-list");
inline const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
inline const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
}  // namespace X11Target

// What capture does with a type, which decides whether and how far the
// clipboard reader transfers it.
enum class PasteboardTypeRole {
    text,      // plain text: read unless files or an image were read
    image,     // image formats: the first one offered that reads completely
    fileList,  // "text/uri-list", else "x-special/gnome-copied-files"
    kept,      // extra representations capture keeps beside a clip
    hint,      // the password-manager hint (its value decides its type)
    other,     // listed, not read (markers are judged by their name)
};

// Translates between X11 selection targets (MIME names and a few atoms) and
// the type identifiers above. Pure functions; any thread.
class PasteboardTypeMap {
public:
    // The type a target reads as; none for meta targets (TARGETS, TIMESTAMP,
    // MULTIPLE, SAVE_TARGETS, DELETE, INCR) and the legacy text targets
    // (STRING, TEXT, COMPOUND_TEXT). Names with no mapping stay as offered.
    static std::optional<QString> typeIdForTarget(const QString& target);

    struct OfferedType {
        QString typeId;
        QString target;  // the target to read it from
        bool operator==(const OfferedType&) const = default;
    };
    // The types a TARGETS list offers, in the order of their first target,
    // each once: "text/plain;charset=utf-8" is preferred over "UTF8_STRING",
    // otherwise the first target of a type wins.
    static QList<OfferedType> offeredTypes(const QStringList& targets);

    static PasteboardTypeRole roleOf(const QString& typeId);

    // The X11 target a type is written under ("public.html" → "text/html",
    // "public.file-url" → "text/uri-list"); other identifiers as they are.
    static QString targetForTypeId(const QString& typeId);

    // The most bytes of one target the reader accepts: images 64 MiB, text and
    // file lists 8 MiB, RTF and HTML 10 MiB, the hint 64 bytes, others 2 MiB.
    static qint64 transferLimit(const QString& typeId);

    // File URLs of a "text/uri-list" (CRLF or LF lines, "#" comments): "file:"
    // URIs whose host is empty or "localhost"; other URIs are skipped.
    static QList<QUrl> fileURLsFromUriList(const QByteArray& list);
    // The same for "x-special/gnome-copied-files" ("copy" or "cut", then URIs).
    static QList<QUrl> fileURLsFromGnomeCopiedFiles(const QByteArray& list);

    // One read target: its status and data as the reader left them.
    struct TargetData {
        RepresentationStatus status = RepresentationStatus::unavailable;
        QByteArray data;
        qint64 size = 0;
    };
    struct Contents {
        QList<PasteboardItem> items;
        QList<QUrl> fileURLs;
        // The targets carry our marker: our copy served again by another
        // owner (XWayland's mirror of our Wayland copy, a clipboard keeper).
        bool ownWrite = false;
    };
    // The items of one X11 selection: item 0 carries every offered type; each
    // file URL after the first is an item of its own with only
    // "public.file-url". The hint whose value is "secret" reads as
    // "org.nspasteboard.ConcealedType". Targets that are no types give no item.
    static Contents contentsFromTargets(const QStringList& targets, const QHash<QString, TargetData>& read);

    // The (target, bytes) pairs that put these items on the X11 clipboard:
    // each type under its target, UTF-8 text also as "text/plain" (which Qt's
    // clipboard offers as "UTF8_STRING" as well), the file URLs of
    // all items as one "text/uri-list" and as "x-special/gnome-copied-files".
    // For a type found in several items the first item's data is written.
    static QList<std::pair<QString, QByteArray>> targetsForItems(const QList<PasteboardItem>& items);
};

}  // namespace kavra
