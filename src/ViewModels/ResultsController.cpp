#include "ViewModels/ResultsController.h"

#include "Services/Storage/ClipStoring.h"

namespace kavra {

ResultsController::ResultsController(int pageSize, int initialSearchLimit, QObject* parent)
    : QObject(parent), pageSize_(pageSize), initialSearchLimit_(initialSearchLimit)
{
}

ResultsController::~ResultsController() = default;

void ResultsController::setStore(const std::shared_ptr<ClipStoring>& store, std::uint64_t storeGeneration)
{
    store_ = store;
    storeGeneration_ = storeGeneration;
    releaseTransientResults(QueryReset::keep);
}

void ResultsController::setSearchMode(SearchExperienceMode mode)
{
    if (mode == searchMode_) return;
    searchMode_ = mode;
    emit searchModeChanged();
}

void ResultsController::performSearch() {}

void ResultsController::refreshRecentResultsIfIdle() {}

void ResultsController::releaseTransientResults(QueryReset)
{
    searchResults_.clear();
    if (onResultsChanged) onResultsChanged();
}

void ResultsController::removeItems(std::int64_t contentId)
{
    searchResults_.removeIf([contentId](const ClipListItem& item) { return item.contentId == contentId; });
}

bool ResultsController::canActOnDisplayedResults() const
{
    return !searchResults_.isEmpty();
}

QList<ClipListItem> ResultsController::dedupeByContentAndApp(const QList<ClipListItem>& items)
{
    return items;
}

}  // namespace kavra
