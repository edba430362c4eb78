/*
 * Turns search states into fixed text and back, and telemetry snapshots into compact JSON and
 * back. Reading a state compares the text with what the writing direction produces, so both share
 * one set of spellings. The byte form of fromJson parses its input and hands the object to the
 * other form, which checks keys and types while it fills the snapshot.
 */
#include "ViewModels/SearchTelemetry.h"

#include "Models/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace kavra {

QString rawValue(SearchLoadState state) {
    switch (state) {
        case SearchLoadState::idle: return QStringLiteral("idle");
        case SearchLoadState::loadingFirstBatch: return QStringLiteral("loadingFirstBatch");
        case SearchLoadState::showingPartialResults: return QStringLiteral("showingPartialResults");
        case SearchLoadState::complete: return QStringLiteral("complete");
        case SearchLoadState::failed: return QStringLiteral("failed");
    }
    // Reached for a value outside the enumerators, such as one made by a cast; the result is a
    // null string.
    return {};
}

// A state added to the enum must be added to this list as well, or its text can be written but not
// read back.
std::optional<SearchLoadState> searchLoadStateFromRaw(const QString& raw) {
    for (SearchLoadState state :
         {SearchLoadState::idle, SearchLoadState::loadingFirstBatch, SearchLoadState::showingPartialResults,
          SearchLoadState::complete, SearchLoadState::failed})
        if (rawValue(state) == raw) return state;
    return std::nullopt;
}

QByteArray SearchTelemetrySnapshot::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("query"), query);
    // The test is for presence, not value, so a duration of 0 is still written.
    if (firstBatchDurationMs) object.insert(QStringLiteral("firstBatchDurationMs"), *firstBatchDurationMs);
    if (totalDurationMs) object.insert(QStringLiteral("totalDurationMs"), *totalDurationMs);
    object.insert(QStringLiteral("firstBatchCount"), firstBatchCount);
    object.insert(QStringLiteral("cachedResultCount"), cachedResultCount);
    object.insert(QStringLiteral("initialBatchLimit"), initialBatchLimit);
    object.insert(QStringLiteral("finalLimit"), finalLimit);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

SearchTelemetrySnapshot SearchTelemetrySnapshot::fromJson(const QJsonObject& object) {
    const JsonObjectReader reader(object);
    const auto optionalDouble = [&](const QString& key) -> std::optional<double> {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (!value.isDouble()) reader.fail(key, QStringLiteral("expected a number"));
        return value.toDouble();
    };
    SearchTelemetrySnapshot snapshot;
    snapshot.query = reader.requiredString(QStringLiteral("query"));
    snapshot.firstBatchDurationMs = optionalDouble(QStringLiteral("firstBatchDurationMs"));
    snapshot.totalDurationMs = optionalDouble(QStringLiteral("totalDurationMs"));
    snapshot.firstBatchCount = reader.requiredInteger(QStringLiteral("firstBatchCount"));
    snapshot.cachedResultCount = reader.requiredInteger(QStringLiteral("cachedResultCount"));
    snapshot.initialBatchLimit = reader.requiredInteger(QStringLiteral("initialBatchLimit"));
    snapshot.finalLimit = reader.requiredInteger(QStringLiteral("finalLimit"));
    return snapshot;
}

SearchTelemetrySnapshot SearchTelemetrySnapshot::fromJson(const QByteArray& json) {
    return fromJson(parseJsonObject(json));
}

}  // namespace kavra
