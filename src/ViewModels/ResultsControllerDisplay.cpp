// The displayed rows: the fold of repeated rows, its cache, and whether the
// rows on screen may be acted on; with the signals of the derived flags.
#include "ViewModels/ResultsController.h"

#include "Services/Search/SearchQuery.h"

#include <QHash>

namespace kavra {

namespace {

// Two rows repeat each other when both fields are equal (exactly).
struct DedupeKey {
    qint64 contentId = 0;
    QString appKey;
    friend bool operator==(const DedupeKey&, const DedupeKey&) = default;
};
// QHash finds this overload through the key's namespace. It must cover the same fields as the
// equality above, so that equal keys hash alike.
size_t qHash(const DedupeKey& key, size_t seed = 0) noexcept { return qHashMulti(seed, key.contentId, key.appKey); }

}  // namespace

// Folds repeats across the whole list, not just neighbours. The first row of each key keeps its
// place and counts the rest: A, B, A becomes A with count 2 and B with count 1.
QList<ClipListItem> ResultsController::dedupeByContentAndApp(const QList<ClipListItem>& items) {
    QList<ClipListItem> output;
    if (items.isEmpty()) return output;
    QHash<DedupeKey, qsizetype> positions;
    positions.reserve(items.size());
    for (const ClipListItem& item : items) {
        // The bundle wins over the name. Rows with neither share an empty app key, so they fold
        // together when their content id is equal.
        const DedupeKey key{item.contentId, item.appBundle ? *item.appBundle : item.appName.value_or(QString())};
        const auto found = positions.constFind(key);
        if (found != positions.constEnd()) {
            // The stored positions stay valid because rows are only ever appended to the output.
            output[*found].duplicateCount += 1;
            continue;
        }
        positions.insert(key, output.size());
        output.append(item);
        output.last().duplicateCount = 1;
    }
    return output;
}

// A cheap fingerprint of the list, not a full comparison: a change to a middle row leaves it the
// same. That is why setResults also drops the cache explicitly.
ResultsController::DisplayKey ResultsController::computeResultsKey() const {
    return {results_.size(), dedupeAdjacentEnabled_, searchState_,
            results_.isEmpty() ? std::nullopt : std::optional(results_.first().id),
            results_.isEmpty() ? std::nullopt : std::optional(results_.last().id)};
}

// The reference points into the cache, so it must not be kept across setResults or another call
// that rebuilds the rows.
const QList<ClipListItem>& ResultsController::searchResults() const {
    const DisplayKey key = computeResultsKey();
    if (!cachedDisplayResults_ || cachedResultsKey_ != key) {
        cachedDisplayResults_ = dedupeAdjacentEnabled_ ? dedupeByContentAndApp(results_) : results_;
        cachedResultsKey_ = key;
    }
    return *cachedDisplayResults_;
}

void ResultsController::invalidateDisplayResults() {
    cachedDisplayResults_.reset();
    cachedResultsKey_.reset();
}

// The cache is dropped before the signals go out, so a slot that reads searchResults gets the new
// rows.
void ResultsController::setResults(QList<ClipListItem> rows) {
    results_ = std::move(rows);
    invalidateDisplayResults();
    emit resultsChanged();
    emit searchResultsChanged();
    refreshDerivedFlags();
}

void ResultsController::appendResults(const QList<ClipListItem>& rows) {
    QList<ClipListItem> grown = results_;
    grown.append(rows);
    setResults(std::move(grown));
}

// Building the query plan is repeated only when the query or the mode differs from the cached
// pair.
bool ResultsController::isCurrentQueryTooShort() const {
    if (!shortQueryHintCache_ || std::get<0>(*shortQueryHintCache_) != searchQuery_ ||
        std::get<1>(*shortQueryHintCache_) != searchMode_)
        shortQueryHintCache_.emplace(searchQuery_, searchMode_,
                                     buildSearchQueryPlan(searchQuery_, searchMode_).shouldShowShortQueryHint);
    return std::get<2>(*shortQueryHintCache_);
}

bool ResultsController::canActOnDisplayedResults() const {
    if (results_.isEmpty() || searchResults().isEmpty()) return false;
    if (isShowingStaleSearchResults_) return false;
    if (displayedConfiguration_ != currentConfiguration()) return false;
    if (isShowingContext_) return displayedContextSession_ && *displayedContextSession_ == contextSessionToken_;
    // Rows still marked with a context session after the context has closed belong to the old view
    // and cannot be acted on.
    if (displayedContextSession_) return false;
    return !isCurrentQueryTooShort();
}

void ResultsController::refreshDerivedFlags() {
    const bool footer = shouldShowSearchLoadingFooter();
    if (footer != lastFooterFlag_) {
        // Stored before the signal, so a nested call from a slot compares with the new value and
        // does not emit it again.
        lastFooterFlag_ = footer;
        emit shouldShowSearchLoadingFooterChanged();
    }
    const bool canAct = canActOnDisplayedResults();
    if (canAct != lastCanActFlag_) {
        lastCanActFlag_ = canAct;
        emit canActOnDisplayedResultsChanged();
    }
}

}  // namespace kavra
