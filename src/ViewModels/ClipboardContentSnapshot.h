#pragma once

#include <QList>
#include <QString>

namespace kavra {

// What the clipboard holds at one moment, for the pasteboard inspector: each
// offered type with the size of its data. A value; captured on the main thread.
struct ClipboardContentSnapshot {
    struct Representation {
        QString type;     // MIME type as offered
        qsizetype bytes;  // size of its data
        friend bool operator==(const Representation&, const Representation&) = default;
    };
    QList<Representation> representations;

    // The clipboard's current types and sizes; empty when it holds nothing.
    // Main thread.
    static ClipboardContentSnapshot capture();

    friend bool operator==(const ClipboardContentSnapshot&, const ClipboardContentSnapshot&) = default;
};

}  // namespace kavra
