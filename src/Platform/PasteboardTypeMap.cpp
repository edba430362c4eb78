// Type translation at the X11 clipboard boundary.
#include "Platform/PasteboardTypeMap.h"

#include "Platform/PasteboardSourceMarker.h"

#include <QSet>

namespace kavra {
namespace {

constexpr qint64 MiB = 1024 * 1024;

// Names refused in both directions: typeIdForTarget gives no type for them when reading, and
// targetsForTypeId gives no target for a type that bears such a name when writing. The comparison
// is case-sensitive.
const QSet<QString>& targetsThatAreNoTypes() {
    static const QSet<QString> names{
        QStringLiteral("TARGETS"),      QStringLiteral("TIMESTAMP"), QStringLiteral("MULTIPLE"),
        QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE"),    QStringLiteral("INCR"),
        QStringLiteral("STRING"),       QStringLiteral("TEXT"),      QStringLiteral("COMPOUND_TEXT")};
    return names;
}

// Several targets lead to one type, so offeredTypes has to merge them. The password-manager hint
// and "x-special/gnome-copied-files" have no entry and keep their target names as type
// identifiers; roleOf and contentsFromTargets compare against those names.
const QHash<QString, QString>& typeIdsByTarget() {
    static const QHash<QString, QString> map{
        {X11Target::utf8Text, PasteboardTypeId::utf8PlainText},
        {X11Target::utf8String, PasteboardTypeId::utf8PlainText},
        {X11Target::plainText, PasteboardTypeId::plainText},
        {QStringLiteral("text/html"), PasteboardTypeId::html},
        {QStringLiteral("text/rtf"), PasteboardTypeId::rtf},
        {QStringLiteral("application/rtf"), PasteboardTypeId::rtf},
        {QStringLiteral("text/richtext"), PasteboardTypeId::rtf},
        {QStringLiteral("image/png"), PasteboardTypeId::png},
        {QStringLiteral("image/tiff"), PasteboardTypeId::tiff},
        {QStringLiteral("image/jpeg"), PasteboardTypeId::jpeg},
        {QStringLiteral("image/heic"), PasteboardTypeId::heic},
        {X11Target::uriList, PasteboardTypeId::fileURL},
        {QStringLiteral("chromium/x-web-custom-data"), PasteboardTypeId::chromiumWebCustomData},
    };
    return map;
}

// Where a type is written back; the first target is the type's own.
QStringList targetsForTypeId(const QString& typeId) {
    // Qt serves "text/plain" also as UTF8_STRING, STRING and TEXT.
    if (typeId == PasteboardTypeId::utf8PlainText) return {X11Target::utf8Text, X11Target::plainText};
    if (typeId == PasteboardTypeId::plainText) return {X11Target::plainText};
    if (typeId == PasteboardTypeId::html) return {QStringLiteral("text/html")};
    if (typeId == PasteboardTypeId::rtf) return {QStringLiteral("text/rtf")};
    if (typeId == PasteboardTypeId::png) return {QStringLiteral("image/png")};
    if (typeId == PasteboardTypeId::tiff) return {QStringLiteral("image/tiff")};
    if (typeId == PasteboardTypeId::jpeg) return {QStringLiteral("image/jpeg")};
    if (typeId == PasteboardTypeId::heic) return {QStringLiteral("image/heic")};
    if (typeId == PasteboardTypeId::chromiumWebCustomData) return {QStringLiteral("chromium/x-web-custom-data")};
    // The reverse of the hint rule in contentsFromTargets: a concealed type goes out as the hint,
    // for which targetsForItems supplies the bytes "secret".
    if (typeId == PasteboardTypeId::concealed) return {X11Target::passwordManagerHint};
    if (targetsThatAreNoTypes().contains(typeId)) return {};
    return {typeId};
}

// Surrounding whitespace is ignored, so "secret\n" counts as well; "Secret" does not.
bool isSecretHint(const QByteArray& value) { return value.trimmed() == "secret"; }

// Shared by both list formats, in the order of the lines. Trimming also removes the "\r" that
// splitting a CRLF list at "\n" leaves behind. A line that fails a check is skipped without giving
// up the rest.
QList<QUrl> fileURLsFromLines(const QList<QByteArray>& lines) {
    QList<QUrl> urls;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file")) continue;
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) continue;
        QUrl local = url;
        local.setHost(QString());
        urls.append(local);
    }
    return urls;
}

}  // namespace

std::optional<QString> PasteboardTypeMap::typeIdForTarget(const QString& target) {
    // Dropping markers here keeps them out of the offered types and so out of the items;
    // contentsFromTargets looks for our own in the raw target list instead.
    if (target.isEmpty() || targetsThatAreNoTypes().contains(target) || PasteboardSourceMarker::isMarker(target))
        return std::nullopt;
    return typeIdsByTarget().value(target, target);
}

// The linear search keeps the result in offer order. For "UTF8_STRING", "text/html",
// "text/plain;charset=utf-8" the text type is added first with "UTF8_STRING", then HTML; the third
// target replaces the text type's target but leaves it in first place.
QList<PasteboardTypeMap::OfferedType> PasteboardTypeMap::offeredTypes(const QStringList& targets) {
    QList<OfferedType> result;
    for (const QString& target : targets) {
        const std::optional<QString> typeId = typeIdForTarget(target);
        if (!typeId) continue;
        auto existing =
            std::find_if(result.begin(), result.end(), [&](const OfferedType& t) { return t.typeId == *typeId; });
        if (existing == result.end()) {
            result.append({.typeId = *typeId, .target = target});
        } else if (target == X11Target::utf8Text) {
            existing->target = target;
        }
    }
    return result;
}

QString PasteboardTypeMap::targetForTypeId(const QString& typeId) {
    // Answered here because targetsForTypeId has no case for file URLs and would return the
    // identifier itself: targetsForItems gathers them into lists instead of writing them type by
    // type.
    if (typeId == PasteboardTypeId::fileURL) return X11Target::uriList;
    const QStringList targets = targetsForTypeId(typeId);
    return targets.isEmpty() ? typeId : targets.first();
}

// Expects identifiers as typeIdForTarget returns them, which is why two of the comparisons are
// with X11 target names. Anything unrecognised, the concealed type included, is `other`.
PasteboardTypeRole PasteboardTypeMap::roleOf(const QString& typeId) {
    using Role = PasteboardTypeRole;
    if (typeId == PasteboardTypeId::utf8PlainText || typeId == PasteboardTypeId::plainText) return Role::text;
    if (typeId == PasteboardTypeId::png || typeId == PasteboardTypeId::tiff || typeId == PasteboardTypeId::jpeg ||
        typeId == PasteboardTypeId::heic)
        return Role::image;
    if (typeId == PasteboardTypeId::fileURL || typeId == X11Target::gnomeCopiedFiles) return Role::fileList;
    if (typeId == X11Target::passwordManagerHint) return Role::hint;
    static const QSet<QString> kept{PasteboardTypeId::rtf,
                                    PasteboardTypeId::html,
                                    QStringLiteral("com.apple.flat-rtfd"),
                                    QStringLiteral("com.apple.webarchive"),
                                    QStringLiteral("public.webarchive"),
                                    PasteboardTypeId::chromiumWebCustomData,
                                    QStringLiteral("NSURLPboardType")};
    return kept.contains(typeId) ? Role::kept : Role::other;
}

qint64 PasteboardTypeMap::transferLimit(const QString& typeId) {
    switch (roleOf(typeId)) {
        case PasteboardTypeRole::image: return 64 * MiB;
        case PasteboardTypeRole::text:
        case PasteboardTypeRole::fileList: return 8 * MiB;
        case PasteboardTypeRole::hint: return 64;
        case PasteboardTypeRole::kept:
        case PasteboardTypeRole::other: break;
    }
    // The `kept` role spans two limits, so the identifier decides: RTF, HTML and flat RTFD get the
    // larger one, while Chromium's custom data and web archives fall through to 2 MiB.
    if (typeId == PasteboardTypeId::rtf || typeId == PasteboardTypeId::html ||
        typeId == QLatin1String("com.apple.flat-rtfd"))
        return 10 * MiB;
    return 2 * MiB;
}

QList<QUrl> PasteboardTypeMap::fileURLsFromUriList(const QByteArray& list) {
    return fileURLsFromLines(list.split('\n'));
}

QList<QUrl> PasteboardTypeMap::fileURLsFromGnomeCopiedFiles(const QByteArray& list) {
    QList<QByteArray> lines = list.split('\n');
    if (lines.isEmpty()) return {};
    const QByteArray verb = lines.takeFirst().trimmed();
    // Both verbs give the same result, so a cut reads as a copy. Any other first line, as in an
    // empty list, yields no URLs.
    if (verb != "copy" && verb != "cut") return {};
    return fileURLsFromLines(lines);
}

PasteboardTypeMap::Contents PasteboardTypeMap::contentsFromTargets(const QStringList& targets,
                                                                   const QHash<QString, TargetData>& read) {
    Contents contents;
    contents.ownWrite = PasteboardSourceMarker::isOwn(targets);
    // The bytes of a target that was both offered and read to the end. One missing from `read`
    // gets a default TargetData, whose status is `unavailable`, and so counts as not read.
    const auto complete = [&](const QString& target) -> std::optional<QByteArray> {
        if (!targets.contains(target)) return std::nullopt;
        const TargetData data = read.value(target);
        if (data.status != RepresentationStatus::complete) return std::nullopt;
        return data.data;
    };
    // The URLs are settled before the loop below, which needs the first of them for item 0. The
    // GNOME list is consulted when the URI list was absent, incomplete or held no local file.
    if (const auto list = complete(X11Target::uriList)) contents.fileURLs = fileURLsFromUriList(*list);
    if (contents.fileURLs.isEmpty())
        if (const auto list = complete(X11Target::gnomeCopiedFiles))
            contents.fileURLs = fileURLsFromGnomeCopiedFiles(*list);
    PasteboardItem first;
    for (const OfferedType& offered : offeredTypes(targets)) {
        // A type that was offered but not read still gets its representation, with status
        // `unavailable` and no data, so the item lists it all the same.
        const TargetData data = read.value(offered.target);
        PasteboardRepresentation r{
            .typeId = offered.typeId, .data = data.data, .status = data.status, .size = data.size};
        if (offered.typeId == X11Target::passwordManagerHint &&
            (data.status != RepresentationStatus::complete || isSecretHint(data.data))) {
            // A hint that could not be read (its owner gave up the clipboard
            // or stopped answering) may be a secret's: taken as concealed,
            // never stored in the clear.
            r.typeId = PasteboardTypeId::concealed;
            r.status = RepresentationStatus::complete;
            r.data = "secret";
            r.size = r.data.size();
        } else if (offered.typeId == PasteboardTypeId::fileURL) {
            // One URL per item, as each item holds one file.
            if (contents.fileURLs.isEmpty()) continue;
            r.data = contents.fileURLs.first().toEncoded();
            r.size = r.data.size();
        }
        // offeredTypes gives each type once, but the hint may have just become the concealed type,
        // which the owner can also offer under that very name. The earlier one stays.
        if (first.representation(r.typeId)) continue;
        first.representations.append(r);
    }
    if (!contents.fileURLs.isEmpty() && !first.representation(PasteboardTypeId::fileURL))
        first.add(PasteboardTypeId::fileURL, contents.fileURLs.first().toEncoded());
    // An item exists only with a type to offer.
    if (!first.representations.isEmpty()) contents.items.append(first);
    // Starts at 1 because item 0 already holds the first URL: three files give three items, the
    // last two with nothing but their URL.
    for (qsizetype i = 1; i < contents.fileURLs.size(); ++i)
        contents.items.append(PasteboardItem{}.add(PasteboardTypeId::fileURL, contents.fileURLs[i].toEncoded()));
    return contents;
}

// Works in two passes: the representations are written under their targets as they come, while
// file URLs are collected from all items and written last as whole lists. `written` spans both, so
// a target appears once in the result.
QList<std::pair<QString, QByteArray>> PasteboardTypeMap::targetsForItems(const QList<PasteboardItem>& items) {
    QList<std::pair<QString, QByteArray>> result;
    QSet<QString> written;
    QList<QUrl> fileURLs;
    for (const PasteboardItem& item : items) {
        for (const PasteboardRepresentation& r : item.representations) {
            // Partly read or unread data is not put on the clipboard.
            if (r.status != RepresentationStatus::complete) continue;
            if (r.typeId == PasteboardTypeId::fileURL) {
                const QUrl url = QUrl::fromEncoded(r.data.trimmed());
                if (url.isValid()) fileURLs.append(url);
                continue;
            }
            const QByteArray data = r.typeId == PasteboardTypeId::concealed ? QByteArray("secret") : r.data;
            for (const QString& target : targetsForTypeId(r.typeId)) {
                // The first writer of a target wins. UTF-8 text fills "text/plain" too, so a later
                // plain-text type is dropped; if plain text comes first, its bytes stay under
                // "text/plain" and the UTF-8 text adds just its own target.
                if (written.contains(target)) continue;
                written.insert(target);
                result.append({target, data});
            }
        }
    }
    if (!fileURLs.isEmpty()) {
        QByteArray uriList;
        QByteArray gnome("copy");
        for (const QUrl& url : fileURLs) {
            uriList += url.toEncoded() + "\r\n";
            gnome += '\n' + url.toEncoded();
        }
        for (const auto& [target, data] :
             {std::pair{X11Target::uriList, uriList}, std::pair{X11Target::gnomeCopiedFiles, gnome}}) {
            // An item read from X11 may carry the GNOME list as a type of its own; the loop above
            // has then written those bytes, and they take precedence over the list built here.
            if (written.contains(target)) continue;
            written.insert(target);
            result.append({target, data});
        }
    }
    return result;
}

}  // namespace kavra
