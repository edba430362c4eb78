#pragma once

#include "Platform/PlatformClock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace kavra {

// The most bytes of an image the capture accepts; one more is refused. Text
// recognition takes no larger image either.
inline constexpr qint64 kMaxCapturedImageBytes = 64LL * 1024 * 1024;

// How much of a representation's data the clipboard gave us.
enum class RepresentationStatus {
    complete,     // `data` holds all of it
    overSize,     // the owner offered more than the cap for this type; `data` is empty
    unavailable,  // not read (capture has no use for it), refused, or timed out
};

// One type of one item, with its data when it was read.
struct PasteboardRepresentation {
    QString typeId;  // the type identifier, e.g. "public.utf8-plain-text"
    QByteArray data;
    RepresentationStatus status = RepresentationStatus::unavailable;
    qint64 size = 0;  // bytes received: the data's size, or the cap plus one when over-size

    bool operator==(const PasteboardRepresentation&) const = default;
};

// One pasteboard item: its types in the owner's order, data per type.
struct PasteboardItem {
    QList<PasteboardRepresentation> representations;

    QStringList types() const;
    // The representation of that type, or null. The pointer lives as long as the item.
    const PasteboardRepresentation* representation(const QString& typeId) const;
    // The data of that type when it was read completely; none otherwise.
    std::optional<QByteArray> data(const QString& typeId) const;
    // The plain string: "public.utf8-plain-text", else "public.plain-text",
    // read completely and decoded as UTF-8; none when neither was.
    std::optional<QString> string() const;

    // Adds a completely read representation (a writer's convenience).
    PasteboardItem& add(const QString& typeId, const QByteArray& data);

    bool operator==(const PasteboardItem&) const = default;
};

// Whose write a clipboard change was: another client's, ours through
// Pasteboard::write, or another copy of this process's own (text copied in
// one of our windows: the selection's owner is a window of ours).
enum class PasteboardChangeOrigin { otherClient, ownWrite, ownWindow };

// What the clipboard held at one change of its owner.
struct PasteboardSnapshot {
    std::int64_t changeCount = 0;
    // None: the change could not be read (its owner was replaced before or
    // during the read, or did not answer for its types). Empty: the clipboard
    // had no owner (it was cleared or its owner went away).
    std::optional<QList<PasteboardItem>> items;
    // With no items: its owner was replaced before the read ended, an
    // ordinary event, rather than a copy that stayed and gave nothing.
    bool replaced = false;
    // The file URLs of the change, in order (from the items' "public.file-url").
    QList<QUrl> fileURLs;
    // When the change was seen.
    PlatformClock::time_point observedAt;
    PasteboardChangeOrigin origin = PasteboardChangeOrigin::otherClient;

    // Bytes of data held, for the caps on kept snapshots.
    qint64 dataSize() const;
};

}  // namespace kavra
