// The second step of a search: keyset pages of the copy and paste events that
// match the plan, proposed by SQL in batches and decided by the row test.
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/ClipStoreListRow.h"
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/SQLiteStatement.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kavra {
namespace {

// The verified ids arrive as one JSON array, whatever their number. As an IN
// list SQLite either reads the events of each verified content through the
// content index, or probes the list while it walks the events by time.
constexpr const char* verifiedContentConditionSQL = "e.content_id IN (SELECT value FROM json_each(?))";

// One application term tried on the application's stored search text, the
// event's key and its normalized name and bundle identifier; the pattern's
// wildcards are escaped, so a term matches only itself.
constexpr const char* appTermConditionSQL =
    "(COALESCE(a.search_text, '') LIKE ? ESCAPE '\\'\n"
    " OR COALESCE(e.app_key, '') LIKE ? ESCAPE '\\'\n"
    " OR kavra_normalize_search(e.app_name) LIKE ? ESCAPE '\\'\n"
    " OR kavra_normalize_search(e.app_bundle) LIKE ? ESCAPE '\\')";
constexpr int bindingsPerAppTerm = 4;

// Rows strictly older than the cursor, as a row value: SQLite turns it into
// a range of the (event_time, event_id) index.
constexpr const char* afterCursorSQL = "AND (e.event_time, e.event_id) < (?, ?)";

// A batch of verified contents' events is chosen from the events' content
// index alone, and only the rows the page goes on to test are then read
// whole: sorting every candidate event with its row, application and image
// would read them all for the few dozen a page needs.
const std::string& candidateRowSQL() {
    static const std::string sql = listRowSelectSQL(ListRowHydration::light) + "\nWHERE e.event_id = ?;";
    return sql;
}

// What the row test reads of an event where the plan names applications.
constexpr const char* candidateAppSQL = "SELECT content_id, app_bundle, app_name FROM events WHERE event_id = ?;";

constexpr int candidateBatchFactor = 12;
constexpr int fallbackVerificationFactor = 8;
constexpr int minimumFallbackVerificationLimit = 960;

QString likeContainsPattern(const QString& term) {
    QString escaped;
    escaped.reserve(term.size() + 2);
    for (const QChar c : term) {
        if (c == u'\\' || c == u'%' || c == u'_') escaped += u'\\';
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

std::string appClausesCondition(const QList<SearchQueryClause>& appClauses) {
    std::string condition;
    for (const SearchQueryClause& clause : appClauses) {
        if (!condition.empty()) condition += " OR ";
        condition += "(";
        for (qsizetype term = 0; term < clause.appTerms.size(); ++term) {
            if (term > 0) condition += " AND ";
            condition += appTermConditionSQL;
        }
        condition += ")";
    }
    return condition;
}

int clampedProduct(int factor, int limit) {
    const qint64 product = static_cast<qint64>(factor) * limit;
    return static_cast<int>(std::min<qint64>(product, std::numeric_limits<int>::max()));
}

// The page of a context that did not complete: it ends the same way.
SearchEventsPage endedPage(const SearchPreparedContext& context) {
    SearchEventsPage page;
    page.outcome = context.outcome;
    page.error = context.error;
    return page;
}

// The list forms: a failure is thrown, a cancelled search gives no rows.
QList<ClipListItem> itemsOrThrow(SearchEventsPage page) {
    if (page.outcome == SearchOutcome::failed && page.error) throw *page.error;
    return std::move(page.items);
}

}  // namespace

// --- Operations ---

QList<ClipListItem> ClipStore::searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                            ClipFilterMode filterMode) {
    return searchEvents(plan, limit, sortMode, filterMode, nullptr);
}

QList<ClipListItem> ClipStore::searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                            ClipFilterMode filterMode,
                                            const std::shared_ptr<SearchExecutionContext>& execution) {
    return itemsOrThrow(searchEventsPage(plan, std::nullopt, limit, sortMode, filterMode, execution));
}

QList<ClipListItem> ClipStore::searchEvents(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                            int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                            const std::shared_ptr<SearchExecutionContext>& execution) {
    return itemsOrThrow(searchEventsPage(plan, preparedContext, std::nullopt, limit, sortMode, filterMode, execution));
}

SearchEventsPage ClipStore::searchEventsPage(const SearchQueryPlan& plan, const std::optional<SearchEventCursor>& after,
                                             int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                             const std::shared_ptr<SearchExecutionContext>& execution) {
    return onQueue([&] {
        return runSearchStep<SearchEventsPage>(execution.get(), [&] {
            return searchEventsPageImpl(compactSearchPlan(plan), nullptr, after, limit, sortMode, filterMode,
                                        execution.get());
        });
    });
}

SearchEventsPage ClipStore::searchEventsPage(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                             const std::optional<SearchEventCursor>& after, int limit,
                                             ClipSortMode sortMode, ClipFilterMode filterMode,
                                             const std::shared_ptr<SearchExecutionContext>& execution) {
    // A context that did not complete proposes nothing: its page ends the same way.
    if (preparedContext.outcome != SearchOutcome::completed) {
        SearchEventsPage page;
        page.outcome = preparedContext.outcome;
        page.error = preparedContext.error;
        return page;
    }
    return onQueue([&] {
        return runSearchStep<SearchEventsPage>(execution.get(), [&] {
            return searchEventsPageImpl(compactSearchPlan(plan), &preparedContext, after, limit, sortMode, filterMode,
                                        execution.get());
        });
    });
}

// --- Pages ---

SearchEventsPage ClipStore::searchEventsPageImpl(const SearchQueryPlan& plan,
                                                 const SearchPreparedContext* providedContext,
                                                 const std::optional<SearchEventCursor>& after, int limit,
                                                 ClipSortMode sortMode, ClipFilterMode filterMode,
                                                 const SearchExecutionContext* execution) {
    if (limit < 1 || plan.clauses.isEmpty() || !plan.meetsExecutionRequirement || isSearchCancelled(execution))
        return {};
    const SearchProgressHandlerScope progressHandler(db_, execution);

    SearchTextCache textCache;
    SQLiteStatement lookup = prepareContentTextLookupStatement();
    SQLiteStatement* textLookupStatement = &lookup;

    SearchPreparedContext resolved;
    const SearchPreparedContext* context = providedContext;
    if (!context) {
        const int verificationLimit =
            std::max(clampedProduct(fallbackVerificationFactor, limit), minimumFallbackVerificationLimit);
        resolved = prepareSearchContextImpl(plan, sortMode, filterMode, verificationLimit, textCache,
                                            textLookupStatement, execution);
        context = &resolved;
    }
    if (context->outcome != SearchOutcome::completed) return endedPage(*context);
    if (isSearchCancelled(execution)) return {};

    QList<ClipListItem> matched = searchRowsImpl(plan, *context, after, qsizetype{limit} + 1, sortMode, filterMode,
                                                 textCache, textLookupStatement, execution);
    if (context->settledPrefix && !settlesRows(*context->settledPrefix, matched, qsizetype{limit} + 1)) {
        // The page reaches past what the stopped preparation settled: the
        // whole preparation answers it.
        const SearchPreparedContext whole =
            prepareSearchContextImpl(plan, sortMode, filterMode, context->settledPrefix->verificationLimit, textCache,
                                     textLookupStatement, execution);
        matched = searchRowsImpl(plan, whole, after, qsizetype{limit} + 1, sortMode, filterMode, textCache,
                                 textLookupStatement, execution);
    }
    if (isSearchCancelled(execution)) return {};

    SearchEventsPage page;
    page.hasMore = matched.size() > limit;
    if (page.hasMore) matched.resize(limit);
    page.items = std::move(matched);
    return page;
}

QList<ClipListItem> ClipStore::searchRowsImpl(const SearchQueryPlan& plan, const SearchPreparedContext& context,
                                              const std::optional<SearchEventCursor>& after, qsizetype count,
                                              ClipSortMode sortMode, ClipFilterMode filterMode,
                                              SearchTextCache& textCache, SQLiteStatement* textLookupStatement,
                                              const SearchExecutionContext* execution) {
    // A clause whose text the context decided accepts only events of verified
    // contents, which the query proposes anyway: its application terms would
    // only propose rows the row test rejects, walking the whole history when
    // few of them match.
    QList<SearchQueryClause> appClauses;
    for (int index = 0; index < plan.clauses.size(); ++index) {
        const SearchQueryClause& clause = plan.clauses[index];
        const bool decidedByText = !clause.textTerms.isEmpty() && context.preparedTextClauseIndexes.contains(index);
        if (!clause.appTerms.isEmpty() && !decidedByText) appClauses.append(clause);
    }
    if (context.verifiedContentIds.empty() && appClauses.isEmpty()) return {};

    const int pageLimit = static_cast<int>(std::min<qsizetype>(count - 1, std::numeric_limits<int>::max()));
    const int batchSize = std::max(clampedProduct(candidateBatchFactor, pageLimit), pageLimit);
    const QByteArray verifiedJSON =
        context.verifiedContentIds.empty() ? QByteArray() : idsJSON(context.verifiedContentIds);
    QList<ClipListItem> matched;
    matched.reserve(std::min<qsizetype>(count, 1025));
    std::optional<SearchEventCursor> cursor = after;
    bool cancelled = false;
    // Rows are tested as they are read: once count matched, the rest of the
    // batch would not change the page.
    const auto visit = [&](const ClipListItem& item) {
        if (isSearchCancelled(execution)) {
            cancelled = true;
            return false;
        }
        if (matchesSearchPlan(plan, item, &context, textCache, textLookupStatement, execution)) matched.append(item);
        return matched.size() < count;
    };
    // Where the plan names applications, the row test first sees only the
    // event's content and application: an event whose application fails it
    // is never built whole. (Every clause's text is decided by the context
    // there, so the test reads nothing else of the row.)
    const bool namesApplications =
        std::any_of(plan.clauses.begin(), plan.clauses.end(),
                    [](const SearchQueryClause& clause) { return !clause.appTerms.isEmpty(); });
    std::function<bool(const ClipListItem&)> admits;
    if (namesApplications && appClauses.isEmpty()) {
        admits = [&](const ClipListItem& item) {
            return matchesSearchPlan(plan, item, &context, textCache, textLookupStatement, execution);
        };
    }
    while (matched.size() < count) {
        if (isSearchCancelled(execution)) return {};
        const SearchCandidateBatch batch = fetchSearchCandidateEvents(verifiedJSON, appClauses, cursor, batchSize,
                                                                      sortMode, filterMode, execution, admits, visit);
        if (cancelled || batch.rowsRead == 0) break;
        cursor = batch.lastRow;
        if (batch.rowsRead < batchSize) break;
    }
    if (isSearchCancelled(execution)) return {};
    return matched;
}

ClipStore::SearchCandidateBatch ClipStore::fetchSearchCandidateEvents(
    const QByteArray& verifiedContentIdsJSON, const QList<SearchQueryClause>& appClauses,
    const std::optional<SearchEventCursor>& after, int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
    const SearchExecutionContext* execution, const std::function<bool(const ClipListItem&)>& admits,
    const std::function<bool(const ClipListItem&)>& visit) {
    if (isSearchCancelled(execution)) return {};
    const bool hasVerified = !verifiedContentIdsJSON.isEmpty();
    std::vector<std::string> conditions;
    if (hasVerified) conditions.push_back(verifiedContentConditionSQL);
    if (!appClauses.isEmpty()) conditions.push_back(appClausesCondition(appClauses));
    if (conditions.empty()) return {};
    const std::string matchCondition =
        conditions.size() == 1 ? conditions.front() : "(" + conditions[0] + " OR " + conditions[1] + " )";

    const EventTypeFilter typeFilter = eventTypeFilter(sortMode);
    const bool twoSteps = appClauses.isEmpty();  // then only the verified contents propose rows
    // The contents row only where the filter reads it: joined for nothing, it
    // was a random read of every verified content's row, half the page's time.
    const bool filtersContents = *filterClause(filterMode) != '\0';
    std::string sql = twoSteps ? std::string("SELECT e.event_id, e.event_type, e.event_time\nFROM events e") +
                                     (filtersContents ? "\nJOIN contents c ON c.content_id = e.content_id" : "")
                               : listRowSelectSQL(ListRowHydration::light, "LEFT JOIN apps a ON a.app_key = e.app_key");
    sql += "\nWHERE 1 = 1 ";
    sql += std::string(typeFilter.sql) + " " + filterClause(filterMode) + "\n  AND (" + matchCondition + ")\n  ";
    if (after) sql += afterCursorSQL;
    sql += "\nORDER BY " + descendingEventOrderClause("e") + "\nLIMIT ?;";

    std::optional<SQLiteStatement> statement =
        prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchSearchCandidateEvents");
    int index = 1;
    if (typeFilter.value) statement->bindInt(index++, *typeFilter.value);
    if (hasVerified) statement->bindText(index++, QString::fromLatin1(verifiedContentIdsJSON));
    for (const SearchQueryClause& clause : appClauses) {
        for (const QString& term : clause.appTerms) {
            const QString pattern = likeContainsPattern(term);
            for (int copy = 0; copy < bindingsPerAppTerm; ++copy) statement->bindText(index++, pattern);
        }
    }
    if (after) {
        statement->bindInt64(index++, after->eventTime);
        statement->bindInt64(index++, after->eventId);
    }
    statement->bindInt(index, limit);

    std::optional<SQLiteStatement> rowStatement;
    if (twoSteps) {
        rowStatement =
            prepare(candidateRowSQL().c_str(), ClipStoreErrorCode::prepare, "prepare fetchSearchCandidateEvents");
    }
    // The whole row of a chosen event; none when it is gone or the search was
    // cancelled. Throws when it cannot be read.
    const auto readRow = [&](qint64 eventId) -> std::optional<ClipListItem> {
        rowStatement->resetAndClear();
        rowStatement->bindInt64(1, eventId);
        const int rowStatus = rowStatement->step();
        if (rowStatus == SQLITE_ROW) return buildClipListItem(*rowStatement, ListRowHydration::light);
        if (rowStatus != SQLITE_INTERRUPT || !isSearchCancelled(execution))
            requireDone(rowStatus, *rowStatement, QStringLiteral("step fetchSearchCandidateEvents"));
        return std::nullopt;
    };

    // Whether admits takes the event, from its content and application
    // alone; none when its name is missing (the window title, read with the
    // whole row, stands in for it) or the event is gone.
    std::optional<SQLiteStatement> appStatement;
    if (twoSteps && admits)
        appStatement = prepare(candidateAppSQL, ClipStoreErrorCode::prepare, "prepare fetchSearchCandidateEvents");
    const auto admitsEvent = [&](qint64 eventId) -> std::optional<bool> {
        appStatement->resetAndClear();
        appStatement->bindInt64(1, eventId);
        const int appStatus = appStatement->step();
        if (appStatus != SQLITE_ROW) {
            if (appStatus != SQLITE_INTERRUPT || !isSearchCancelled(execution))
                requireDone(appStatus, *appStatement, QStringLiteral("step fetchSearchCandidateEvents"));
            return std::nullopt;
        }
        if (appStatement->isNull(2)) return std::nullopt;
        ClipListItem probe;
        probe.id = eventId;
        probe.contentId = appStatement->columnInt64(0);
        probe.appBundle = appStatement->columnOptionalText(1);
        probe.appName = appStatement->columnText(2);
        return admits(probe);
    };

    SearchCandidateBatch batch;
    int status = SQLITE_DONE;
    while (true) {
        if (isSearchCancelled(execution)) return {};
        status = statement->step();
        if (status != SQLITE_ROW) break;
        ++batch.rowsRead;
        const qint64 eventId = statement->columnInt64(eventIdColumn);
        batch.lastRow = SearchEventCursor(statement->columnInt64(eventTimeColumn), eventId);
        const int type = statement->columnInt(eventTypeColumn);
        if (type != 0 && type != 1) continue;  // neither a copy nor a paste: never a row
        if (twoSteps && admits) {
            const std::optional<bool> admitted = admitsEvent(eventId);
            if (isSearchCancelled(execution)) return {};
            if (admitted == false) continue;
        }
        const std::optional<ClipListItem> item =
            twoSteps ? readRow(eventId) : buildClipListItem(*statement, ListRowHydration::light);
        if (isSearchCancelled(execution)) return {};
        if (item && !visit(*item)) return batch;
    }
    if (isSearchCancelled(execution)) return {};
    requireDone(status, *statement, QStringLiteral("step fetchSearchCandidateEvents"));
    return batch;
}

}  // namespace kavra
