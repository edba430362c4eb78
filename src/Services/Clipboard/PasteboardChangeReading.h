#pragma once

#include "Platform/PasteboardItem.h"
#include "Services/Clipboard/ClipboardPayload.h"

#include <QList>

namespace kavra {

class ImageTranscoder;

// What reading one pasteboard change gave.
enum class PasteboardChangeOutcome {
    delivered,   // `payload` and `richTypes` hold the change
    unreadable,  // the change came without an item list
    transient,   // an item is marked transient or auto-generated
    overLimit,   // the chosen image or text is over its limit
    noContent,   // no files, no image and no string
};

// The primary payload a change was read as.
enum class PrimaryPayloadKind { text, image, files };

struct PasteboardChangeReading {
    PasteboardChangeOutcome outcome = PasteboardChangeOutcome::noContent;
    // The content, the marker and the change count; the application fields
    // are the monitor's to fill.
    ClipboardPayload payload;
    QList<PasteboardRichType> richTypes;
};

// The most bytes accepted of each kind besides images (kMaxCapturedImageBytes);
// one more is refused.
inline constexpr qint64 kMaxCapturedTextBytes = 8LL * 1024 * 1024;
inline constexpr qint64 kMaxEssentialRichTypeBytes = 10LL * 1024 * 1024;
inline constexpr qint64 kMaxSecondaryRichTypeBytes = 2LL * 1024 * 1024;

// Reads one snapshot: transient markers drop it; concealed markers are noted;
// the payload is the change's local files, else its image ("public.png",
// "public.tiff", then any other type the transcoder decodes, re-encoded to
// PNG), else the first item's string (an empty one too); the kept
// representations follow. Pure; any thread.
PasteboardChangeReading readPasteboardChange(const PasteboardSnapshot& snapshot, const ImageTranscoder& transcoder);

// Whether some item carries a concealed-content marker type: a known one, or
// one whose lower-cased name contains both "concealed" and "pasteboard".
bool isSensitiveClipboardMarked(const QList<PasteboardItem>& items);

// The representations kept beside a payload of that kind, in item order and
// each item's type order.
QList<PasteboardRichType> snapshotRichTypes(const QList<PasteboardItem>& items, PrimaryPayloadKind kind);

}  // namespace kavra
