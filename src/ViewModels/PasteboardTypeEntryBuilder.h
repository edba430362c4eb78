#pragma once

#include "ViewModels/PasteboardTypeEntry.h"

#include <QByteArray>
#include <QSize>

namespace kavra {

struct PasteboardTypeEntryRequest {
    QString typeIdentifier;  // the target as its owner names it
    QByteArray data;         // all of it, what was read of an over-size target, or none when not read
    PasteboardTypeEntry::Extent extent = PasteboardTypeEntry::Extent::whole;
    qint64 itemIndex = 0;
    QSize imageBox;  // the largest image the inspector draws, in device pixels
};

// The inspector's entry of one target: its category, MIME type and
// description, size, whether it is a concealed marker, and at most one
// preview. Plain text is decoded as UTF-8, else UTF-16 (a byte-order mark
// decides the order, little-endian without one), else has no preview; the
// other text categories as UTF-8 only. Texts keep the 4000 characters the
// inspector shows, so the entry never holds the whole data. An image is
// decoded at `imageBox`; binary data is its first 2000 characters when it is
// printable UTF-8, else a dump. Characters are grapheme clusters; the shown
// text is checked by the sensitive-content detector. Any thread; decodes
// images, so keep it off the GUI thread.
PasteboardTypeEntry buildPasteboardTypeEntry(const PasteboardTypeEntryRequest& request);

inline constexpr qsizetype inspectorTextLimit = 4000;
inline constexpr qsizetype inspectorBinaryTextLimit = 2000;

}  // namespace kavra
