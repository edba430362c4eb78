#pragma once

#include "Models/ClipModels.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kavra {

// The paging record of a result list: page size, the first-batch size and
// limits of a search, every search row fetched so far (the cache), the key of
// those rows, and the number of recent rows loaded. A plain value; it lives
// on its controller's (the GUI) thread.
struct PaginationState {
    // searchFetchLimit = defaultSearchLimit = max(pageSize, initialSearchLimit);
    // the first-batch size, when not given, is pageSize raised to at least 1
    // and capped at that limit.
    PaginationState(qint64 pageSize, qint64 initialSearchLimit,
                    std::optional<qint64> initialSearchBatchSize = std::nullopt);

    const qint64 pageSize;
    const qint64 initialSearchBatchSize;
    qint64 searchFetchLimit;
    const qint64 defaultSearchLimit;
    QList<ClipListItem> fullSearchResults;
    QString lastQuery;
    // Empty while the recent list is shown; "context:<event id>" in the
    // history around a clip.
    QString lastSearchKey;
    qint64 recentOffset = 0;
    bool searchHasMore = false;

    bool showingRecents() const { return lastSearchKey.isEmpty(); }

    void resetRecents(qint64 count);
    // Replaces the cache; hasMore defaults to (hits ≥ searchFetchLimit).
    // Returns the first page: the first pageSize hits.
    QList<ClipListItem> resetSearch(const QString& query, const QString& searchKey, const QList<ClipListItem>& hits,
                                    std::optional<bool> hasMore = std::nullopt);
    void updateSearchResults(const QList<ClipListItem>& hits, bool hasMore);
    // The cached rows after the first currentCount, at most pageSize of them.
    QList<ClipListItem> nextSearchPage(qint64 currentCount) const;
    void resetSearchLimit() { searchFetchLimit = defaultSearchLimit; }
    void advanceRecents(qint64 by) { recentOffset += by; }
    void updateRecentOffset(qint64 to) { recentOffset = to; }
    // Keeps the order of the other rows.
    void removeSearchResults(const QSet<qint64>& contentIds);

    PaginationState& operator=(const PaginationState&) = delete;
};

}  // namespace kavra
