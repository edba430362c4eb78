#pragma once

#include "Platform/PasteboardTypeMap.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace kavra {

// What capture reads of one copy, and for how long, whichever backend reads
// it: the bounds of every transfer from a clipboard owner, and the order
// that lets later groups be skipped: the hint, file lists, the first image
// type that reads, text; the kept types. Pure.
class PasteboardReadRule {
public:
    // Silence allowed before an owner's answer and between its writes.
    static constexpr std::chrono::milliseconds replyTimeout{1000};
    // Time allowed for all the targets read of one owner.
    static constexpr std::chrono::milliseconds ownerTimeout{5000};
    // A read whose owner keeps sending past ownerTimeout goes on up to this
    // long: a loaded machine sends a large image slowly, and a copy cut off
    // while it still comes is lost. Silence or a newer copy still ends it.
    static constexpr std::chrono::milliseconds sendingOwnerLimit{60000};

    using TargetData = PasteboardTypeMap::TargetData;

    // The targets still wanted of a copy offering `targets`, given what was
    // read of it so far (a target read, whatever its status, is not asked
    // again), in reading order: every hint; the file lists until one gives
    // files; unless files were read, the first image type not yet read
    // unless one read whole, then the same of text unless an image did; the
    // kept types. A reader that takes one at a time reads the first and
    // asks again; one that reads side by side takes them all and applies
    // kept() at the end.
    static QList<PasteboardTypeMap::OfferedType> wanted(const QStringList& targets,
                                                        const QHash<QString, TargetData>& read);

    // What of `read` a copy keeps: no image or text beside files, no text
    // beside an image, as a reader one at a time would not have read them.
    static QHash<QString, TargetData> kept(const QStringList& targets, QHash<QString, TargetData> read);
};

}  // namespace kavra
