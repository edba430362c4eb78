/*
 * Converts the clip history's enumerations and migration records to and from their stored forms,
 * and works out for a list row whether its file is a video and what it costs to cache. Records are
 * written key by key through a JsonObjectWriter and read through a JsonObjectReader, which reports
 * a bad value under its key. The file-local decodeEvent and decodeRichType serve both the records'
 * own fromJson and MigratableClip::fromJson, so a nested record meets the same checks as one
 * decoded alone.
 */
#include "Models/ClipModels.h"

#include "Models/RawValues.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace kavra {
namespace {

// The default type is what Qt gives for content it cannot identify, so it counts as no match.
// Ancestors are searched because a type whose own name lies outside video/ can still derive from
// one inside it.
bool isVideoMimeType(const QMimeType& type) {
    if (!type.isValid() || type.isDefault()) return false;
    if (type.name().startsWith(QLatin1String("video/"))) return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [](const QString& name) { return name.startsWith(QLatin1String("video/")); });
}

// The type the file system reports for an existing local file; an unreadable
// or missing file has none, as a failed query would.
std::optional<QMimeType> contentType(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // An unidentified type is reported as none, just like a missing file, and isVideoFile then
    // goes by the extension.
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return type;
}

// UTF-8 length without building the bytes (texts may be megabytes long). A
// lone surrogate counts as the 3-byte replacement character it encodes to.
qint64 utf8Size(QStringView text) {
    // Counts by UTF-16 unit: "aé你😀" is five units and gives 1 + 2 + 3 + 4 = 10.
    qint64 size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            size += 4;
            // The 4 covers both halves of the pair, so the low surrogate is skipped; counted again
            // it would add 3.
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

qint64 utf8Size(const std::optional<QString>& text) { return text ? utf8Size(QStringView(*text)) : 0; }

// Measures the decoded path, so a space counts as 1 byte and not as the 3 of "%20".
qint64 pathSize(const QUrl& url) { return utf8Size(QStringView(url.path(QUrl::FullyDecoded))); }

MigratableRichType decodeRichType(const JsonObjectReader& reader) {
    const qint64 itemIndex = reader.requiredInteger(QStringLiteral("itemIndex"));
    // Must come before the narrowing cast below: 4294967296 would wrap to 0 there and pass for
    // item 0.
    if (itemIndex < std::numeric_limits<int>::min() || itemIndex > std::numeric_limits<int>::max())
        reader.fail(QStringLiteral("itemIndex"), QStringLiteral("%1 is out of the signed 32-bit range").arg(itemIndex));
    return MigratableRichType{static_cast<int>(itemIndex), reader.requiredString(QStringLiteral("typeId")),
                              reader.requiredBytes(QStringLiteral("data"))};
}

MigratableEvent decodeEvent(const JsonObjectReader& reader) {
    MigratableEvent event;
    event.id = reader.optionalString(QStringLiteral("id"));
    const qint64 rawType = reader.requiredInteger(QStringLiteral("type"));
    const auto type = clipEventTypeFromRaw(rawType);
    // fail has to leave by throwing, since the next step dereferences the optional. Keys are read
    // in this order, so when both "type" and "time" are bad the error names "type".
    if (!type) reader.fail(QStringLiteral("type"), QStringLiteral("%1 is not an event type").arg(rawType));
    event.type = *type;
    event.time = reader.requiredInteger(QStringLiteral("time"));
    event.appBundle = reader.optionalString(QStringLiteral("appBundle"));
    event.appName = reader.optionalString(QStringLiteral("appName"));
    event.appIconData = reader.optionalBytes(QStringLiteral("appIconData"));
    event.windowTitle = reader.optionalString(QStringLiteral("windowTitle"));
    return event;
}

}  // namespace

// Lists the known numbers instead of casting, so 3 or -1 gives nullopt and not a ClipKind without
// an enumerator. A new kind needs a case here.
std::optional<ClipKind> clipKindFromRaw(std::int64_t raw) {
    switch (raw) {
        case 0: return ClipKind::textOnly;
        case 1: return ClipKind::imageOnly;
        case 2: return ClipKind::textAndImage;
        default: return std::nullopt;
    }
}

// Takes the full 64-bit number although the enumeration is 32 bits wide, so 4294967296 is refused
// and not cut down to 0, which is copy.
std::optional<ClipEventType> clipEventTypeFromRaw(std::int64_t raw) {
    switch (raw) {
        case 0: return ClipEventType::copy;
        case 1: return ClipEventType::paste;
        default: return std::nullopt;
    }
}

// Searches allClipSortModes, so a mode left out of that array could be written by rawValue but not
// parsed again. The filter and search modes below depend on their arrays in the same way.
std::optional<ClipSortMode> clipSortModeFromRaw(const QString& raw) { return enumFromRaw(allClipSortModes, raw); }

QString rawValue(ClipSortMode mode) {
    switch (mode) {
        case ClipSortMode::lastCopy: return QStringLiteral("lastCopy");
        case ClipSortMode::lastPaste: return QStringLiteral("lastPaste");
        case ClipSortMode::lastActivity: return QStringLiteral("lastActivity");
    }
    return {};
}

std::optional<ClipFilterMode> clipFilterModeFromRaw(const QString& raw) { return enumFromRaw(allClipFilterModes, raw); }

QString rawValue(ClipFilterMode mode) {
    switch (mode) {
        case ClipFilterMode::all: return QStringLiteral("all");
        case ClipFilterMode::text: return QStringLiteral("text");
        case ClipFilterMode::images: return QStringLiteral("images");
    }
    return {};
}

std::optional<SearchExperienceMode> searchExperienceModeFromRaw(const QString& raw) {
    return enumFromRaw(allSearchExperienceModes, raw);
}

QString rawValue(SearchExperienceMode mode) {
    switch (mode) {
        case SearchExperienceMode::rich: return QStringLiteral("rich");
        case SearchExperienceMode::plain: return QStringLiteral("plain");
    }
    return {};
}

size_t qHash(const SearchAppSuggestion& suggestion, size_t seed) noexcept {
    // Whether a bundle is present is hashed beside its text, because operator== tells an absent
    // bundle from an empty one while value_or gives an empty string for both.
    return qHashMulti(seed, suggestion.appName, suggestion.appBundle.has_value(),
                      suggestion.appBundle.value_or(QString()));
}

bool ClipListItem::isVideoFile() const {
    // Settled from the row's own fields before the disk is touched. A row with several files has
    // no fileURL and so is never a video.
    if (!isFile || isDirectory || !fileURL) return false;
    // Only a yes ends the search here. A file that is missing, or whose known type is not video,
    // is still judged by its name below.
    if (const auto type = contentType(*fileURL); type && isVideoMimeType(*type)) return true;
    static const QStringList kVideoExtensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                              QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("webm")};
    // suffix takes what follows the last dot, and lower case makes it comparable with the list:
    // "/a/trip.day1.MOV" gives "mov", which is accepted even if the file is gone.
    const QString extension = QFileInfo(fileURL->path(QUrl::FullyDecoded)).suffix().toLower();
    return kVideoExtensions.contains(extension);
}

// Uses only fields already in the row and never reads the files. With the title "abc", a 500-byte
// icon and the single path "/tmp/a.txt", the cost is 1024 + 2 * 3 + 500 + 10 = 1540.
qint64 ClipListItem::estimatedCacheCost() const {
    qint64 cost = 1024;
    cost += 2 * (utf8Size(QStringView(displayTitle)) + utf8Size(displaySubtitle) + utf8Size(textContent) +
                 utf8Size(ocrText));
    cost += appIconData ? appIconData->size() : 0;
    if (fileURL) cost += pathSize(*fileURL);
    if (fileURLs)
        for (const QUrl& url : *fileURLs) cost += pathSize(url);
    return std::max<qint64>(cost, 1);
}

QByteArray MigratableRichType::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addInteger(QStringLiteral("itemIndex"), itemIndex);
    writer.addString(QStringLiteral("typeId"), typeId);
    writer.addBytes(QStringLiteral("data"), data);
    return writer.toJson(order);
}

MigratableRichType MigratableRichType::fromJson(const QJsonObject& object) {
    return decodeRichType(JsonObjectReader(object));
}

size_t qHash(const MigratableRichType& richType, size_t seed) noexcept {
    return qHashMulti(seed, richType.itemIndex, richType.typeId, richType.data);
}

QByteArray MigratableEvent::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(QStringLiteral("id"), id);
    writer.addInteger(QStringLiteral("type"), rawValue(type));
    writer.addInteger(QStringLiteral("time"), time);
    writer.addString(QStringLiteral("appBundle"), appBundle);
    writer.addString(QStringLiteral("appName"), appName);
    writer.addBytes(QStringLiteral("appIconData"), appIconData);
    writer.addString(QStringLiteral("windowTitle"), windowTitle);
    return writer.toJson(order);
}

MigratableEvent MigratableEvent::fromJson(const QJsonObject& object) { return decodeEvent(JsonObjectReader(object)); }

MigratableEvent MigratableEvent::fromJsonElement(const QJsonValue& element, qsizetype index) {
    const QString path = QStringLiteral("events[%1]").arg(index);
    // Tested first because toObject turns any other value into an empty object, and the error
    // would then complain of a missing key. For index 3 the path is "events[3]", which the reader
    // also receives to place errors inside the element.
    if (!element.isObject()) throw RecordDecodeError(path, QStringLiteral("expected an object"));
    return decodeEvent(JsonObjectReader(element.toObject(), path));
}

QByteArray MigratableClip::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addInteger(QStringLiteral("kind"), rawValue(kind));
    writer.addString(QStringLiteral("text"), text);
    writer.addBool(QStringLiteral("isFile"), isFile);
    writer.addBool(QStringLiteral("isSensitive"), isSensitive);
    writer.addString(QStringLiteral("appBundle"), appBundle);
    writer.addString(QStringLiteral("appName"), appName);
    writer.addBytes(QStringLiteral("imageData"), imageData);
    // The nested records get the caller's key order too, so the whole clip is written in one
    // order.
    writer.addRaw(QStringLiteral("events"), jsonArrayOf(events, order));
    writer.addRaw(QStringLiteral("richTypes"), jsonArrayOf(richTypes, order));
    return writer.toJson(order);
}

MigratableClip MigratableClip::fromJson(const QByteArray& json) { return fromJson(parseJsonObject(json)); }

MigratableClip MigratableClip::fromJson(const QJsonObject& object) {
    const JsonObjectReader reader(object);
    MigratableClip clip;
    const qint64 rawKind = reader.requiredInteger(QStringLiteral("kind"));
    const auto kind = clipKindFromRaw(rawKind);
    // As in decodeEvent, fail must throw, because kind is dereferenced next.
    if (!kind) reader.fail(QStringLiteral("kind"), QStringLiteral("%1 is not a clip kind").arg(rawKind));
    clip.kind = *kind;
    clip.text = reader.optionalString(QStringLiteral("text"));
    clip.isFile = reader.optionalBool(QStringLiteral("isFile")).value_or(false);
    clip.isSensitive = reader.optionalBool(QStringLiteral("isSensitive")).value_or(false);
    clip.appBundle = reader.optionalString(QStringLiteral("appBundle"));
    clip.appName = reader.optionalString(QStringLiteral("appName"));
    clip.imageData = reader.optionalBytes(QStringLiteral("imageData"));
    // Elements are appended in array order, so events written oldest first stay that way. The clip
    // is returned only after every element has decoded; one bad element makes the whole call
    // throw.
    const QString eventsKey = QStringLiteral("events");
    if (const auto events = reader.optionalArray(eventsKey))
        for (qsizetype i = 0; i < events->size(); ++i)
            clip.events.append(decodeEvent(reader.objectElement(eventsKey, *events, i)));
    // Repeated pairs of itemIndex and typeId are kept as they come; nothing is merged here.
    const QString richTypesKey = QStringLiteral("richTypes");
    if (const auto richTypes = reader.optionalArray(richTypesKey))
        for (qsizetype i = 0; i < richTypes->size(); ++i)
            clip.richTypes.append(decodeRichType(reader.objectElement(richTypesKey, *richTypes, i)));
    return clip;
}

}  // namespace kavra
