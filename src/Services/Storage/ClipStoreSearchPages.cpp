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

// A page's walk down the newest events looks at most this many events per
// verified content before it reads the rest content by content: a walk step
// costs about a twentieth of a look-up in the content index, so a walk that
// finds too little wastes a fifth of what the look-ups cost.
constexpr qsizetype walkedEventsPerContent = 4;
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
        return inOneRead([&] {
            return runSearchStep<SearchEventsPage>(execution.get(), [&] {
                return searchEventsPageImpl(compactSearchPlan(plan), nullptr, after, limit, sortMode, filterMode,
                                            execution.get());
            });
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
        return inOneRead([&] {
            return runSearchStep<SearchEventsPage>(execution.get(), [&] {
                return searchEventsPageImpl(compactSearchPlan(plan), &preparedContext, after, limit, sortMode,
                                            filterMode, execution.get());
            });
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
        // The page reaches past what the stopped preparation settled: a
        // preparation that goes on from it until this page is settled
        // answers it, with the rows the whole preparation would give. It
        // starts afresh when the history changed since. (The caller keeps
        // its context: a later page past this one prepares again.)
        const bool unchanged = context->settledPrefix->storeChanges == sqlite3_total_changes64(db_);
        const SearchPreparedContext deeper =
            prepareSearchContextImpl(plan, sortMode, filterMode, context->settledPrefix->verificationLimit, textCache,
                                     textLookupStatement, execution, limit, after, unchanged ? context : nullptr);
        matched = searchRowsImpl(plan, deeper, after, qsizetype{limit} + 1, sortMode, filterMode, textCache,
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
        const SearchCandidateBatch batch =
            fetchSearchCandidateEvents(context.verifiedContentIds, verifiedJSON, appClauses, cursor, batchSize,
                                       sortMode, filterMode, execution, admits, visit);
        if (cancelled || batch.rowsRead == 0) break;
        cursor = batch.lastRow;
        if (batch.rowsRead < batchSize) break;
    }
    if (isSearchCancelled(execution)) return {};
    return matched;
}

std::optional<std::vector<ClipStore::ProposedEvent>> ClipStore::fetchEventsOfContents(
    const std::vector<qint64>& contentIds, const std::optional<SearchEventCursor>& after, int limit,
    ClipSortMode sortMode, const SearchExecutionContext* execution) {
    const EventTypeFilter typeFilter = eventTypeFilter(sortMode);
    const std::string sql = std::string("SELECT e.event_id, e.event_type, e.event_time\nFROM events e\n"
                                        "WHERE e.content_id = ? ") +
                            typeFilter.sql + (after ? std::string(" ") + afterCursorSQL : std::string()) + ";";
    SQLiteStatement statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchEventsOfContents");
    std::vector<qint64> ids = contentIds;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<ProposedEvent> events;
    events.reserve(ids.size() + ids.size() / 2);
    for (const qint64 contentId : ids) {
        if (isSearchCancelled(execution)) return std::nullopt;
        statement.resetAndClear();
        int index = 1;
        statement.bindInt64(index++, contentId);
        if (typeFilter.value) statement.bindInt(index++, *typeFilter.value);
        if (after) {
            statement.bindInt64(index++, after->eventTime);
            statement.bindInt64(index++, after->eventId);
        }
        int status = SQLITE_ROW;
        while ((status = statement.step()) == SQLITE_ROW)
            events.push_back({statement.columnInt64(0), statement.columnInt(1), statement.columnInt64(2)});
        if (status == SQLITE_INTERRUPT && isSearchCancelled(execution)) return std::nullopt;
        requireDone(status, statement, QStringLiteral("step fetchEventsOfContents"));
    }
    const auto newer = [](const ProposedEvent& a, const ProposedEvent& b) {
        return a.eventTime != b.eventTime ? a.eventTime > b.eventTime : a.eventId > b.eventId;
    };
    const auto kept = std::min(events.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::partial_sort(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(kept), events.end(), newer);
    events.resize(kept);
    return events;
}

bool ClipStore::hasEventsNewerThan(const std::vector<qint64>& contentIds, qint64 sortKey, qsizetype count,
                                   const std::optional<SearchEventCursor>& after, ClipSortMode sortMode,
                                   const SearchExecutionContext* execution) {
    if (count < 1) return true;
    const EventTypeFilter typeFilter = eventTypeFilter(sortMode);
    // Both types named, though every event is one of them: the content index
    // (content, type, time) then seeks each type's newer events instead of
    // reading all of the content's.
    const std::string sql = std::string(
                                "SELECT COUNT(*) FROM (SELECT 1 FROM events e\n"
                                "WHERE e.content_id = ? AND e.event_type IN (?, ?) ") +
                            typeFilter.sql + " AND e.event_time > ? " + (after ? afterCursorSQL : "") + " LIMIT ?);";
    SQLiteStatement statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare hasEventsNewerThan");
    qsizetype found = 0;
    for (const qint64 contentId : contentIds) {
        if (isSearchCancelled(execution)) return false;
        statement.resetAndClear();
        int index = 1;
        statement.bindInt64(index++, contentId);
        statement.bindInt(index++, rawValue(ClipEventType::copy));
        statement.bindInt(index++, rawValue(ClipEventType::paste));
        if (typeFilter.value) statement.bindInt(index++, *typeFilter.value);
        statement.bindInt64(index++, sortKey);
        if (after) {
            statement.bindInt64(index++, after->eventTime);
            statement.bindInt64(index++, after->eventId);
        }
        statement.bindInt64(index, count - found);
        const int status = statement.step();
        if (status != SQLITE_ROW) {
            if (status == SQLITE_INTERRUPT && isSearchCancelled(execution)) return false;
            requireDone(status, statement, QStringLiteral("step hasEventsNewerThan"));
            continue;
        }
        found += statement.columnInt64(0);
        if (found >= count) return true;
    }
    return false;
}

ClipStore::SearchCandidateBatch ClipStore::fetchSearchCandidateEvents(
    const std::vector<qint64>& verifiedContentIds, const QByteArray& verifiedContentIdsJSON,
    const QList<SearchQueryClause>& appClauses,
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
    // Where no filter reads the contents row, the events of the verified
    // contents are found without one statement over them all: it put the
    // ids through an IN list and every event through a sorter, and read each
    // content's row for nothing, most of a page's time. Instead the newest
    // events are walked in order and those of verified contents taken as
    // they come, which finds a page of the newest matches at once; past a
    // walk as long as a few events per verified content, the rest are read
    // content by content from their index and put in order here.
    const bool byContents = twoSteps && *filterClause(filterMode) == '\0';
    std::optional<SQLiteStatement> statement;
    if (!byContents) {
        std::string sql =
            twoSteps ? std::string("SELECT e.event_id, e.event_type, e.event_time\nFROM events e\n"
                                   "JOIN contents c ON c.content_id = e.content_id")
                     : listRowSelectSQL(ListRowHydration::light, "LEFT JOIN apps a ON a.app_key = e.app_key");
        sql += "\nWHERE 1 = 1 ";
        sql += std::string(typeFilter.sql) + " " + filterClause(filterMode) + "\n  AND (" + matchCondition + ")\n  ";
        if (after) sql += afterCursorSQL;
        sql += "\nORDER BY " + descendingEventOrderClause("e") + "\nLIMIT ?;";
        statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchSearchCandidateEvents");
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
    }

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
    // Hands one proposed event on; false when the batch ends with it (visit
    // ended it, or the search was cancelled).
    const auto take = [&](qint64 eventId, qint64 eventTime, int type) {
        ++batch.rowsRead;
        batch.lastRow = SearchEventCursor(eventTime, eventId);
        if (type != 0 && type != 1) return true;  // neither a copy nor a paste: never a row
        if (twoSteps && admits) {
            const std::optional<bool> admitted = admitsEvent(eventId);
            if (isSearchCancelled(execution)) return false;
            if (admitted == false) return true;
        }
        const std::optional<ClipListItem> item =
            twoSteps ? readRow(eventId) : buildClipListItem(*statement, ListRowHydration::light);
        if (isSearchCancelled(execution)) return false;
        return !item || visit(*item);
    };

    if (byContents) {
        std::vector<qint64> ids = verifiedContentIds;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        const std::string walkSQL = std::string(
                                        "SELECT e.event_id, e.event_type, e.event_time, e.content_id\n"
                                        "FROM events e\nWHERE 1 = 1 ") +
                                    typeFilter.sql + " " + (after ? afterCursorSQL : "") + "\nORDER BY " +
                                    descendingEventOrderClause("e") + ";";
        SQLiteStatement walk = prepare(walkSQL.c_str(), ClipStoreErrorCode::prepare, "prepare fetchSearchCandidateEvents");
        int index = 1;
        if (typeFilter.value) walk.bindInt(index++, *typeFilter.value);
        if (after) {
            walk.bindInt64(index++, after->eventTime);
            walk.bindInt64(index++, after->eventId);
        }
        const auto walkLimit = static_cast<qsizetype>(ids.size()) * walkedEventsPerContent;
        std::optional<SearchEventCursor> walked = after;
        int status = SQLITE_DONE;
        for (qsizetype steps = 0; steps < walkLimit; ++steps) {
            if (isSearchCancelled(execution)) return {};
            status = walk.step();
            if (status != SQLITE_ROW) break;
            const qint64 eventId = walk.columnInt64(0);
            const qint64 eventTime = walk.columnInt64(2);
            walked = SearchEventCursor(eventTime, eventId);
            if (!std::binary_search(ids.begin(), ids.end(), walk.columnInt64(3))) continue;
            if (!take(eventId, eventTime, walk.columnInt(1))) return isSearchCancelled(execution) ? SearchCandidateBatch{} : batch;
            if (batch.rowsRead == limit) return batch;
        }
        if (isSearchCancelled(execution)) return {};
        if (status != SQLITE_ROW) {
            requireDone(status, walk, QStringLiteral("step fetchSearchCandidateEvents"));
            return batch;  // the walk reached the oldest event
        }
        walk = SQLiteStatement();
        const std::optional<std::vector<ProposedEvent>> rest = fetchEventsOfContents(
            ids, walked, static_cast<int>(limit - batch.rowsRead), sortMode, execution);
        if (!rest) return {};
        for (const ProposedEvent& event : *rest) {
            if (isSearchCancelled(execution)) return {};
            if (!take(event.eventId, event.eventTime, event.eventType))
                return isSearchCancelled(execution) ? SearchCandidateBatch{} : batch;
        }
        if (isSearchCancelled(execution)) return {};
        return batch;
    }

    int status = SQLITE_DONE;
    while (true) {
        if (isSearchCancelled(execution)) return {};
        status = statement->step();
        if (status != SQLITE_ROW) break;
        if (!take(statement->columnInt64(eventIdColumn), statement->columnInt64(eventTimeColumn),
                  statement->columnInt(eventTypeColumn)))
            return isSearchCancelled(execution) ? SearchCandidateBatch{} : batch;
    }
    if (isSearchCancelled(execution)) return {};
    requireDone(status, *statement, QStringLiteral("step fetchSearchCandidateEvents"));
    return batch;
}

}  // namespace kavra
