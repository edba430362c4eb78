// Application suggestions of a result list: the "@" term's list under the
// search field, its refresh (built-in matches at once, then the recorded
// applications merged with the installed and running ones), the highlight
// and the completion of the term.
#include "ViewModels/ResultsController.h"

#include "Services/Search/SearchNormalization.h"
#include "Services/System/InstalledAppSuggestionProvider.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

namespace kavra {

namespace {
Q_LOGGING_CATEGORY(lcSuggestions, "kavra.results.suggestions")

constexpr int immediateSuggestionLimit = 8;
// Both look-ups may return more than the eight entries finally shown, since the merge drops
// duplicates.
constexpr int recordedSuggestionLimit = 16;
constexpr int installedSuggestionLimit = 24;
constexpr int mergedSuggestionLimit = 8;

// The highlight kept within a list of `count` entries.
qint64 clampedSelection(qint64 index, qsizetype count) {
    // An empty list has no last entry, and count - 1 would give -1. Otherwise an index of 5 in a
    // list of 3 becomes 2.
    if (count == 0) return 0;
    return std::min<qint64>(index, count - 1);
}
}  // namespace

// The two look-ups of one refresh, filled as each comes back.
struct ResultsController::AppSuggestionJoin {
    // Optional, because an empty list is a valid answer: no value means the look-up is still
    // running.
    std::optional<QList<SearchAppSuggestion>> recorded;
    std::optional<QList<SearchAppSuggestion>> installed;
};

// Tells whether an "@" term is being typed in the rich mode. This also holds when no application
// matches it.
bool ResultsController::isShowingAppSuggestionList() const {
    return searchMode_ == SearchExperienceMode::rich && activeRichAppToken(searchQuery_).has_value();
}

QList<SearchAppSuggestion> ResultsController::displayedAppSuggestions() const {
    if (searchMode_ != SearchExperienceMode::rich) return {};
    const std::optional<RichSearchActiveAppToken> token = activeRichAppToken(searchQuery_);
    if (!token) return {};
    // The published list comes first. While it is empty, the built-in matches are worked out on
    // the spot, so the list need not wait for the debounce.
    if (!appSuggestions_.isEmpty()) return appSuggestions_;
    return InstalledAppSuggestionProvider::immediateSuggestions(token->filter, immediateSuggestionLimit);
}

// The result says whether the list took the key. An open but empty list still returns true, though
// no highlight moves.
bool ResultsController::moveAppSuggestionSelection(int delta) {
    if (!isShowingAppSuggestionList()) return false;
    const qint64 count = displayedAppSuggestions().size();
    if (count == 0) return true;
    // The remainder of a negative number is negative in C++, hence the second step. With 5
    // entries, going up from 0 gives -1, then 4, the last entry.
    setSelectedAppSuggestionIndex((((selectedAppSuggestionIndex_ + delta) % count) + count) % count);
    return true;
}

void ResultsController::selectAppSuggestion(qsizetype index) {
    // A list of its own: applying a suggestion empties appSuggestions_, and the chosen entry has
    // to outlive that.
    const QList<SearchAppSuggestion> displayed = displayedAppSuggestions();
    if (index < 0 || index >= displayed.size()) return;
    setSelectedAppSuggestionIndex(index);
    if (searchMode_ != SearchExperienceMode::rich) return;
    if (const auto token = activeRichAppToken(searchQuery_)) applyAppSuggestion(displayed[index], *token);
}

// Completes the term with the highlighted entry. It returns false when no term is active, and true
// without changing the query when the list is empty.
bool ResultsController::acceptSelectedAppSuggestion() {
    const std::optional<RichSearchActiveAppToken> token = activeRichAppToken(searchQuery_);
    if (!token) return false;
    if (searchMode_ != SearchExperienceMode::rich) return false;
    const QList<SearchAppSuggestion> displayed = displayedAppSuggestions();
    if (displayed.isEmpty()) return true;
    // The highlight may lie outside the list shown now, so it is brought into range before it is
    // used as an index.
    const qint64 index = std::clamp<qint64>(selectedAppSuggestionIndex_, 0, displayed.size() - 1);
    applyAppSuggestion(displayed[index], *token);
    return true;
}

// Cancels the refresh before it, shows the built-in matches at once and starts the two look-ups,
// which meet in finishAppSuggestionRefresh. Without an active term the list and the highlight are
// reset.
void ResultsController::refreshAppSuggestions() {
    if (appSuggestionTask_) appSuggestionTask_.cancel();
    appSuggestionTask_ = {};
    const std::optional<RichSearchActiveAppToken> token =
        searchMode_ == SearchExperienceMode::rich ? activeRichAppToken(searchQuery_) : std::nullopt;
    if (!token) {
        publish(appSuggestions_, QList<SearchAppSuggestion>(), &ResultsController::appSuggestionsChanged);
        setSelectedAppSuggestionIndex(0);
        return;
    }
    // The result is published only if the query still reads exactly like this when both look-ups
    // are done.
    const QString capturedQuery = searchQuery_;
    const QString filter = token->filter;
    // A locked list names no recorded application.
    std::shared_ptr<ClipStoring> store = isUnlocked_ ? lockedStore() : nullptr;
    publishAppSuggestions(InstalledAppSuggestionProvider::immediateSuggestions(filter, immediateSuggestionLimit));

    const StoreTaskHandle task = StoreTaskHandle::make();
    appSuggestionTask_ = task;
    auto join = std::make_shared<AppSuggestionJoin>();
    // Both look-ups run at once; the later of the two merges on the main thread.
    if (store) {
        runners_->runStoreWork<QList<SearchAppSuggestion>>(
            this, "application suggestions",
            [store = std::move(store), filter]() -> QList<SearchAppSuggestion> {
                try {
                    return store->fetchSearchAppSuggestions(filter, recordedSuggestionLimit);
                } catch (const ClipStoreError& error) {
                    qCWarning(lcSuggestions, "application suggestions failed: %s (code %d)", error.what(),
                              error.code());
                    // A failed read counts as an empty answer. The merge still takes place and the
                    // installed applications are shown.
                    return {};
                }
            },
            [this, task, capturedQuery, join](QList<SearchAppSuggestion> recorded) {
                join->recorded = std::move(recorded);
                finishAppSuggestionRefresh(task, capturedQuery, join);
            });
    } else {
        // No look-up will fill this side, so an empty answer is put in now; otherwise the merge
        // would wait for ever.
        join->recorded.emplace();
    }
    appSuggestionProvider_->suggestions(
        filter, installedSuggestionLimit, this, [task] { return task.isCancelled(); },
        [this, task, capturedQuery, join](QList<SearchAppSuggestion> installed) {
            join->installed = std::move(installed);
            finishAppSuggestionRefresh(task, capturedQuery, join);
        });
}

void ResultsController::finishAppSuggestionRefresh(const StoreTaskHandle& task, const QString& capturedQuery,
                                                   const std::shared_ptr<AppSuggestionJoin>& join) {
    // The first look-up to return stops here, and the second finds both answers. Both arrive on
    // the main thread, so the join needs no lock.
    if (!join->recorded || !join->installed) return;
    const QList<SearchAppSuggestion> merged =
        mergeAppSuggestions(*join->recorded, *join->installed, mergedSuggestionLimit);
    if (task.isCancelled()) return;
    // The cancellation alone is not enough: after a key press the next refresh waits for its
    // debounce, and until then this task is not cancelled although the text has changed.
    if (searchMode_ != SearchExperienceMode::rich || searchQuery_ != capturedQuery || !activeRichAppToken(searchQuery_))
        return;
    if (appSuggestionTask_ == task) appSuggestionTask_ = {};
    publishAppSuggestions(merged);
}

// Keeps the highlighted position when the list is replaced, moved back to the last entry if the
// new list is shorter.
void ResultsController::publishAppSuggestions(QList<SearchAppSuggestion> list) {
    const qint64 selection = clampedSelection(selectedAppSuggestionIndex_, list.size());
    publish(appSuggestions_, list, &ResultsController::appSuggestionsChanged);
    setSelectedAppSuggestionIndex(selection);
}

// Joins the lists in order, and the first entry with a given key wins. With a limit of 8, five
// recorded entries leave room for the first three installed ones that do not repeat them.
QList<SearchAppSuggestion> ResultsController::mergeAppSuggestions(const QList<SearchAppSuggestion>& primary,
                                                                  const QList<SearchAppSuggestion>& secondary,
                                                                  int limit) {
    QList<SearchAppSuggestion> merged;
    if (limit < 1) return merged;
    QSet<QString> keys;
    for (const QList<SearchAppSuggestion>* list : {&primary, &secondary}) {
        for (const SearchAppSuggestion& suggestion : *list) {
            if (merged.size() >= limit) return merged;
            const QString key = InstalledAppSuggestionProvider::suggestionKey(suggestion);
            if (keys.contains(key)) continue;
            keys.insert(key);
            merged.append(suggestion);
        }
    }
    return merged;
}

// Replaces the term in the query by the chosen application. The token's range must come from the
// query as it stands now, since it is used as a position in that text.
void ResultsController::applyAppSuggestion(const SearchAppSuggestion& suggestion,
                                           const RichSearchActiveAppToken& activeToken) {
    QString query = searchQuery_;
    query.replace(activeToken.range.location, activeToken.range.length, makeRichAppToken(suggestion.appName));
    // The space closes the term, so the user can type on; one already at the end is not doubled.
    if (!query.endsWith(u' ')) query.append(u' ');
    setSearchQuery(query);
    // Empties the list at once instead of leaving the old entries until the suggestion debounce
    // fires.
    publish(appSuggestions_, QList<SearchAppSuggestion>(), &ResultsController::appSuggestionsChanged);
    setSelectedAppSuggestionIndex(0);
}

}  // namespace kavra
