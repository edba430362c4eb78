/*
 * Tracks how much of a list has been fetched, so that later pages can come from cached search rows
 * without another fetch. resetSearch fills the cache and hands out the first page, nextSearchPage
 * slices further ones, and resetRecents empties it and counts recent rows instead.
 */
#include "ViewModels/PaginationState.h"

#include <algorithm>

namespace kavra {

namespace {
qint64 limitFor(qint64 pageSize, qint64 initialSearchLimit) { return std::max(pageSize, initialSearchLimit); }
}  // namespace

PaginationState::PaginationState(qint64 pageSize, qint64 initialSearchLimit,
                                 std::optional<qint64> initialSearchBatchSize)
    : pageSize(pageSize),
      initialSearchBatchSize(initialSearchBatchSize.value_or(
          std::min(std::max<qint64>(pageSize, 1), limitFor(pageSize, initialSearchLimit)))),
      searchFetchLimit(limitFor(pageSize, initialSearchLimit)),
      defaultSearchLimit(limitFor(pageSize, initialSearchLimit)) {}

void PaginationState::resetRecents(qint64 count) {
    fullSearchResults.clear();
    lastQuery.clear();
    lastSearchKey.clear();
    recentOffset = count;
    searchHasMore = false;
}

QList<ClipListItem> PaginationState::resetSearch(const QString& query, const QString& searchKey,
                                                 const QList<ClipListItem>& hits, std::optional<bool> hasMore) {
    lastQuery = query;
    lastSearchKey = searchKey;
    fullSearchResults = hits;
    recentOffset = 0;
    // Without a given answer, a full fetch is taken to mean more: with a limit of 200, 200 hits
    // give true and 199 give false.
    searchHasMore = hasMore.value_or(hits.size() >= searchFetchLimit);
    return hits.mid(0, std::max<qint64>(pageSize, 0));
}

void PaginationState::updateSearchResults(const QList<ClipListItem>& hits, bool hasMore) {
    fullSearchResults = hits;
    searchHasMore = hasMore;
}

QList<ClipListItem> PaginationState::nextSearchPage(qint64 currentCount) const {
    // With 120 cached rows and pages of 50, a count of 100 gives the last 20 and 120 gives none.
    if (currentCount < 0 || currentCount >= fullSearchResults.size()) return {};
    return fullSearchResults.mid(currentCount, std::max<qint64>(pageSize, 0));
}

void PaginationState::removeSearchResults(const QSet<qint64>& contentIds) {
    if (contentIds.isEmpty()) return;
    fullSearchResults.removeIf([&](const ClipListItem& item) { return contentIds.contains(item.contentId); });
}

}  // namespace kavra
