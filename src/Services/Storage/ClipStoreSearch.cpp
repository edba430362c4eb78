// Search over the stored history.
#include "Services/Storage/ClipStore.h"

namespace kavra {
namespace {

// Answers each search entry point defined below by throwing a ClipStoreError with the execute code
// and the operation's name in its message. The functions leave their parameters unnamed and touch
// no store state. Because the helper is marked noreturn, they need no return statement despite
// their result types, so the helper must throw on every path.
[[noreturn]] void notAvailable(const char* operation) {
    throw ClipStoreError(ClipStoreErrorCode::execute, QStringLiteral("%1 is not available yet").arg(operation));
}

}  // namespace

QList<ClipListItem> ClipStore::searchEvents(const SearchQueryPlan&, int, ClipSortMode, ClipFilterMode) {
    notAvailable("searchEvents");
}

// The message names the operation but not the overload: all three searchEvents forms report
// "searchEvents is not available yet".
QList<ClipListItem> ClipStore::searchEvents(const SearchQueryPlan&, int, ClipSortMode, ClipFilterMode,
                                            const std::shared_ptr<SearchExecutionContext>&) {
    notAvailable("searchEvents");
}

SearchPreparedContext ClipStore::prepareSearchContext(const SearchQueryPlan&, ClipSortMode, ClipFilterMode, int,
                                                      const std::shared_ptr<SearchExecutionContext>&) {
    notAvailable("prepareSearchContext");
}

QList<ClipListItem> ClipStore::searchEvents(const SearchQueryPlan&, const SearchPreparedContext&, int, ClipSortMode,
                                            ClipFilterMode, const std::shared_ptr<SearchExecutionContext>&) {
    notAvailable("searchEvents");
}

SearchEventsPage ClipStore::searchEventsPage(const SearchQueryPlan&, const std::optional<SearchEventCursor>&, int,
                                             ClipSortMode, ClipFilterMode,
                                             const std::shared_ptr<SearchExecutionContext>&) {
    notAvailable("searchEventsPage");
}

SearchEventsPage ClipStore::searchEventsPage(const SearchQueryPlan&, const SearchPreparedContext&,
                                             const std::optional<SearchEventCursor>&, int, ClipSortMode, ClipFilterMode,
                                             const std::shared_ptr<SearchExecutionContext>&) {
    notAvailable("searchEventsPage");
}

// Throws instead of returning an empty list, so a caller cannot mistake the answer for a search
// that found no applications.
QList<SearchAppSuggestion> ClipStore::fetchSearchAppSuggestions(const QString&, int) {
    notAvailable("fetchSearchAppSuggestions");
}

}  // namespace kavra
