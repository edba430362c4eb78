// The values declared with the store interface.
#include "Services/Storage/ClipStoring.h"

#include "Models/JsonCoding.h"

#include <QHashFunctions>

namespace kavra {

// Gives the search cursor its JSON form and hash, and the store interface its plain import forms.
// Both cursor fields go into the JSON and the hash, as both count for equality. The import forms
// prepare nothing and pass the collected clips to importBatch in the order they were pulled.
QByteArray SearchEventCursor::toJson() const {
    JsonObjectWriter writer;
    writer.addInteger(QStringLiteral("eventTime"), eventTime);
    writer.addInteger(QStringLiteral("eventId"), eventId);
    return writer.toJson(JsonKeyOrder::declared);
}

SearchEventCursor SearchEventCursor::fromJson(const QJsonObject& object) {
    const JsonObjectReader reader(object);
    return {reader.requiredInteger(QStringLiteral("eventTime")), reader.requiredInteger(QStringLiteral("eventId"))};
}

SearchEventCursor SearchEventCursor::fromJson(const QByteArray& json) { return fromJson(parseJsonObject(json)); }

size_t qHash(const SearchEventCursor& cursor, size_t seed) noexcept {
    return qHashMulti(seed, cursor.eventTime, cursor.eventId);
}

ImportRecord ClipStoring::prepareImportRecord(MigratableClip clip) const { return {.clip = std::move(clip)}; }

QList<ImportClipResult> ClipStoring::importStream(const std::function<std::optional<ImportRecord>()>& next,
                                                  qint64 fallbackTime) {
    // Nothing is written while records are pulled, so an error thrown by next leaves the store
    // untouched.
    QList<MigratableClip> clips;
    while (std::optional<ImportRecord> record = next()) clips.append(std::move(record->clip));
    // Without records importBatch is not called at all.
    if (clips.isEmpty()) return {};
    return importBatch(clips, fallbackTime);
}

}  // namespace kavra
