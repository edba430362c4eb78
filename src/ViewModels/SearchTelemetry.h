#pragma once

// The progress of a list's search and the timing and counts of its latest
// search: plain values of the GUI thread.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavra {

enum class SearchLoadState {
    idle,                   // no search runs: recent history, history around a clip, nothing, or abandoned
    loadingFirstBatch,      // a search runs and its first batch has not arrived
    showingPartialResults,  // its first rows are shown and more are being fetched
    complete,               // its rows are shown and nothing more is fetched
    failed,                 // the store could not read the list or its next page
};
// "idle", "loadingFirstBatch", "showingPartialResults", "complete", "failed".
QString rawValue(SearchLoadState state);
// Exact and case-sensitive; none for any other text.
std::optional<SearchLoadState> searchLoadStateFromRaw(const QString& raw);

struct SearchTelemetrySnapshot {
    QString query;                               // as typed when the search started
    std::optional<double> firstBatchDurationMs;  // start of the task to its first batch
    std::optional<double> totalDurationMs;       // absent while a top-up is pending
    qint64 firstBatchCount = 0;
    qint64 cachedResultCount = 0;  // rows held for this search
    qint64 initialBatchLimit = 0;
    qint64 finalLimit = 0;

    friend bool operator==(const SearchTelemetrySnapshot&, const SearchTelemetrySnapshot&) = default;

    // Keys are the field names; the two durations only when present.
    QByteArray toJson() const;
    // The two durations may be missing (or null); the other five are
    // required. Throws RecordDecodeError for a missing key or a value of
    // another type.
    static SearchTelemetrySnapshot fromJson(const QJsonObject& object);
    static SearchTelemetrySnapshot fromJson(const QByteArray& json);
};

}  // namespace kavra
