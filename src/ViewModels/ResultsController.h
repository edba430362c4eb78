#pragma once

#include "Models/ClipModels.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace kavra {

class ClipStoring;

// Whether releasing a list's transient results also clears its query.
enum class QueryReset { keep, clear };

// The model behind one result list (the main window's or the sidebar's): the
// query, the rows on screen and the work in flight. Lives on the main thread:
// every member is called there and every store call leaves it through the
// store work runners. Not copyable.
class ResultsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(kavra::SearchExperienceMode searchMode READ searchMode WRITE setSearchMode NOTIFY searchModeChanged)

public:
    // A list bound to no store, locked and empty.
    ResultsController(int pageSize, int initialSearchLimit, QObject* parent = nullptr);
    ~ResultsController() override;

    int pageSize() const { return pageSize_; }
    int initialSearchLimit() const { return initialSearchLimit_; }

    // Binds the list weakly to `store` (or to none), tagged with the model's
    // store generation; resets the transient results, keeps the query and
    // refreshes the application suggestions. Runs in full on every call.
    void setStore(const std::shared_ptr<ClipStoring>& store, std::uint64_t storeGeneration);

    // While false, searches, refreshes and page loads do nothing.
    bool isUnlocked() const { return isUnlocked_; }
    void setUnlocked(bool unlocked) { isUnlocked_ = unlocked; }

    SearchExperienceMode searchMode() const { return searchMode_; }
    void setSearchMode(SearchExperienceMode mode);

    // Cancels running work and runs the current query off the main thread;
    // an empty query loads the recent history. Nothing while locked.
    void performSearch();
    // Reloads the first page of the recent history when the query is empty
    // and the history around a clip is not shown.
    void refreshRecentResultsIfIdle();
    // Cancels running work, empties the rows and the display cache, resets
    // paging and the history-around view; clears the query on request
    // (starting no search) and calls onResultsChanged.
    void releaseTransientResults(QueryReset reset);
    // Cancels running search work and removes every row of the content.
    void removeItems(std::int64_t contentId);

    // True only when the shown list is non-empty and was produced by the
    // current query, mode, sort and filter.
    bool canActOnDisplayedResults() const;
    // The rows as shown, folded by content and application when enabled.
    const QList<ClipListItem>& searchResults() const { return searchResults_; }

    // Keeps the first row of each (content, application key) pair, adding
    // each later row of the pair to its duplicateCount; order is kept.
    static QList<ClipListItem> dedupeByContentAndApp(const QList<ClipListItem>& items);

    // Called after the rows change through a release.
    std::function<void()> onResultsChanged;

signals:
    void searchModeChanged();

private:
    const int pageSize_;
    const int initialSearchLimit_;
    std::weak_ptr<ClipStoring> store_;
    std::uint64_t storeGeneration_ = 0;
    bool isUnlocked_ = false;
    SearchExperienceMode searchMode_ = SearchExperienceMode::rich;
    QList<ClipListItem> searchResults_;
};

}  // namespace kavra
