/*
 * Decides from the offered targets and the results so far what to read next of a copy, and holds
 * no state. A reader passes a growing `read` map to wanted() until nothing more comes back; each
 * call works out the choice afresh. kept() then removes what reading side by side fetched
 * needlessly.
 */
#include "Platform/PasteboardReadRule.h"

namespace kavra {

namespace {

using OfferedType = PasteboardTypeMap::OfferedType;

bool isFileList(const OfferedType& type) {
    return type.typeId == PasteboardTypeId::fileURL || type.typeId == X11Target::gnomeCopiedFiles;
}

// Judged by the URLs the data really yields, so a file list that was read but names no files does
// not count.
bool filesRead(const QStringList& targets, const QHash<QString, PasteboardReadRule::TargetData>& read) {
    return !PasteboardTypeMap::contentsFromTargets(targets, read).fileURLs.isEmpty();
}

// An over-size or unavailable read does not count. contains() is needed because value() returns a
// default for a target never read.
bool anyReadWhole(const QList<OfferedType>& offered, const QHash<QString, PasteboardReadRule::TargetData>& read,
                  PasteboardTypeRole role) {
    for (const OfferedType& type : offered)
        if (PasteboardTypeMap::roleOf(type.typeId) == role &&
            read.value(type.target).status == RepresentationStatus::complete && read.contains(type.target))
            return true;
    return false;
}

}  // namespace

QList<OfferedType> PasteboardReadRule::wanted(const QStringList& targets, const QHash<QString, TargetData>& read) {
    const QList<OfferedType> offered = PasteboardTypeMap::offeredTypes(targets);
    QList<OfferedType> result;
    const auto want = [&](const OfferedType& type) {
        if (!read.contains(type.target)) result.append(type);
    };
    for (const OfferedType& type : offered)
        if (PasteboardTypeMap::roleOf(type.typeId) == PasteboardTypeRole::hint) want(type);
    // Files make image and text needless, and any other file list too unless its role is hint or
    // kept.
    if (filesRead(targets, read)) {
        for (const OfferedType& type : offered)
            if (PasteboardTypeMap::roleOf(type.typeId) == PasteboardTypeRole::kept) want(type);
        return result;
    }
    for (const OfferedType& type : offered)
        if (isFileList(type)) want(type);
    // The first of `order` not read yet, unless one already read whole.
    const auto firstOf = [&](PasteboardTypeRole role, const QStringList& order) {
        // Adds at most one target per call. True means a type of this role was read whole; false
        // means one was just added or none is left. With PNG and JPEG offered, PNG is added first;
        // if it comes back unavailable, the next call adds JPEG; if complete, JPEG is never asked
        // for.
        for (const QString& typeId : order)
            for (const OfferedType& type : offered) {
                // The same type may be offered under several targets, so a failed one leads on to
                // the next.
                if (type.typeId != typeId || PasteboardTypeMap::roleOf(typeId) != role) continue;
                const auto found = read.constFind(type.target);
                if (found == read.constEnd()) {
                    result.append(type);
                    return false;
                }
                if (found->status == RepresentationStatus::complete) return true;
            }
        return false;
    };
    const bool image = firstOf(PasteboardTypeRole::image, {PasteboardTypeId::png, PasteboardTypeId::tiff,
                                                           PasteboardTypeId::jpeg, PasteboardTypeId::heic});
    // While the image is only wanted, text is listed after it: a reader taking one at a time asks
    // again before reaching it, and one reading side by side fetches both.
    if (!image) firstOf(PasteboardTypeRole::text, {PasteboardTypeId::utf8PlainText, PasteboardTypeId::plainText});
    for (const OfferedType& type : offered)
        if (PasteboardTypeMap::roleOf(type.typeId) == PasteboardTypeRole::kept) want(type);
    return result;
}

// `read` is taken by value, so the removals leave the caller's map as it was.
QHash<QString, PasteboardReadRule::TargetData> PasteboardReadRule::kept(const QStringList& targets,
                                                                        QHash<QString, TargetData> read) {
    const QList<OfferedType> offered = PasteboardTypeMap::offeredTypes(targets);
    // Both answers are taken before anything is removed, so the loop's order cannot change them.
    const bool files = filesRead(targets, read);
    const bool image = anyReadWhole(offered, read, PasteboardTypeRole::image);
    for (const OfferedType& type : offered) {
        const PasteboardTypeRole role = PasteboardTypeMap::roleOf(type.typeId);
        // A whole PNG beside text drops the text; an over-size PNG leaves both entries, as the
        // text is then the usable part.
        if ((files && (role == PasteboardTypeRole::image || role == PasteboardTypeRole::text)) ||
            (image && role == PasteboardTypeRole::text))
            read.remove(type.target);
    }
    return read;
}

}  // namespace kavra
