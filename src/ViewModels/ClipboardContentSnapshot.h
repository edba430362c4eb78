#pragma once

#include "ViewModels/PasteboardTypeEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>

namespace kavra {

class Pasteboard;

// What the clipboard held when the inspector was opened, type by type. A
// value, immutable once built; identity by `id`.
struct ClipboardContentSnapshot {
    QUuid id;
    // One entry per target that gave data, in the owner's order.
    QList<PasteboardTypeEntry> entries;
    std::int64_t changeCount = 0;  // read before anything else
    std::int64_t itemCount = 0;    // 1 when the owner listed a type, else 0

    // Some entry is a concealed-content marker: every entry is masked.
    bool isConcealed() const;
    // Whether the inspector hides this entry's content until revealed: the
    // snapshot is concealed or the entry's shown text was flagged.
    bool isMasked(const PasteboardTypeEntry& entry) const;

    struct CaptureRequest {
        std::shared_ptr<Pasteboard> pasteboard;
        QSize imageBox;  // the largest image the inspector draws, in device pixels
        // Gets the snapshot on the GUI thread, unless `context` went away.
        QPointer<QObject> context;
        std::function<void(ClipboardContentSnapshot)> onCaptured;
    };
    // Reads the clipboard through Pasteboard::inspect() and builds each
    // entry on the inspection's thread as its target arrives, dropping the
    // target's bytes once its entry is made. Returns at once; never fails (a
    // clipboard without an owner gives an empty snapshot). Main thread.
    static void capture(CaptureRequest request);

    friend bool operator==(const ClipboardContentSnapshot&, const ClipboardContentSnapshot&) = default;
};

}  // namespace kavra
