// History lists, single events, context rows, activity logs and full texts.
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/ClipStoreListRow.h"
#include "Services/Storage/SQLiteStatement.h"

#include <algorithm>
#include <string>

namespace kavra {

// Both forms select the same number of columns in the same order, with NULL in place of what a
// light row leaves out. buildClipListItem can so use one set of positions for both; a column added
// or moved here has to change in ListColumn too.
std::string listRowSelectSQL(ListRowHydration hydration, const char* extraJoins) {
    const bool full = hydration == ListRowHydration::full;
    std::string sql = "SELECT e.event_id, e.event_type, e.event_time,\n       c.content_id, c.preview_text, ";
    sql += full ? "t.data" : "NULL";
    // Where has_files is NULL, the value of has_rich stands in for it.
    sql +=
        ", c.has_image, COALESCE(c.has_files, c.has_rich), c.last_copied_at, c.last_pasted_at, c.last_activity_at,\n"
        "       i.image_path, i.thumb_path, e.app_bundle, e.app_name, e.window_title, ";
    sql += full ? "ai.icon_data" : "NULL";
    // An inner join: an event without its contents row does not appear. Images, texts and icons
    // are joined with LEFT JOIN, so a content lacking them still gives a row with NULL in those
    // columns.
    sql += ", c.is_sensitive\nFROM events e\nJOIN contents c ON c.content_id = e.content_id";
    if (full) sql += "\nLEFT JOIN content_texts t ON t.content_id = c.content_id";
    sql += "\nLEFT JOIN content_images i ON i.content_id = c.content_id";
    if (full) sql += "\nLEFT JOIN app_icons ai ON ai.bundle_id = e.app_bundle";
    // The joins follow the built-in ones, so they can refer to the aliases e, c and i, and to t
    // and ai only in a full row.
    if (*extraJoins) sql += std::string("\n") + extraJoins;
    return sql;
}

namespace {

// The event id settles the order of events with equal times. Paging by position needs this fixed
// order, or rows of the same moment could be repeated or lost between pages.
constexpr const char* newestFirstSQL = "\nORDER BY e.event_time DESC, e.event_id DESC";

// Rows after (older than) or before (newer than) a position in list order.
// Written as row values: SQLite turns them into a range of
// idx_events_time_id_asc, where the equivalent OR of two comparisons made it
// walk the index from its end past every newer row.
constexpr const char* olderThanPositionSQL = "(e.event_time, e.event_id) < (?, ?)";
// The time is bound first, then the id. From position (100, 7) the rows (100, 8) and (101, 1) are
// newer, (100, 6) is older, and (100, 7) itself is on neither side.
constexpr const char* newerThanPositionSQL = "(e.event_time, e.event_id) > (?, ?)";

// Images are a small share of the history: the filter piece alone would read
// the contents row of every event passed over. Probing the partial index of
// image contents first (a few cached pages) rejects the others from the
// (time, id, type, content) index entries alone; the filter piece stays.
constexpr const char* imageContentProbeSQL =
    "AND EXISTS (SELECT 1 FROM contents ic INDEXED BY idx_contents_image_ids "
    "WHERE ic.content_id = e.content_id AND ic.has_image = 1)";

std::string listFilterSQL(ClipFilterMode filterMode) {
    // Refers to the aliases e and c of listRowSelectSQL, so it fits only statements built on that
    // select.
    std::string sql = ClipStore::filterClause(filterMode);
    if (filterMode == ClipFilterMode::images) sql = sql + " " + imageContentProbeSQL;
    return sql;
}

const std::string& fetchEventSQL() {
    // Built at the first call and then kept, so the c_str() taken from it stays valid.
    static const std::string sql = listRowSelectSQL(ListRowHydration::full) + "\nWHERE e.event_id = ?\nLIMIT 1;";
    return sql;
}

constexpr const char* fetchActivityLogSQL =
    "SELECT event_id, event_type, event_time, app_name, window_title\n"
    "FROM events\n"
    "WHERE content_id = ?\n"
    "ORDER BY event_time DESC\n"
    "LIMIT ?;";

constexpr const char* getContentTextSQL = "SELECT data FROM content_texts WHERE content_id = ?;";

// Ends in an open WHERE: the caller must go on with a condition. The filter pieces begin with AND,
// so the recent pages put "1 = 1" in front of them, while a context segment starts with its
// position.
std::string listSelect() { return listRowSelectSQL(ListRowHydration::light) + "\nWHERE "; }

}  // namespace

// --- SQL pieces ---

ClipStore::EventTypeFilter ClipStore::eventTypeFilter(ClipSortMode sortMode) {
    // The SQL piece and the value belong together: the value is set only when the piece holds a
    // placeholder. Callers bind it only if it is set, which keeps the parameters after it at the
    // right index.
    switch (sortMode) {
        case ClipSortMode::lastCopy: return {"AND e.event_type = ?", rawValue(ClipEventType::copy)};
        case ClipSortMode::lastPaste: return {"AND e.event_type = ?", rawValue(ClipEventType::paste)};
        case ClipSortMode::lastActivity: break;
    }
    return {};
}

const char* ClipStore::filterClause(ClipFilterMode filterMode) {
    switch (filterMode) {
        case ClipFilterMode::text: return "AND c.has_text = 1";
        case ClipFilterMode::images: return "AND c.has_image = 1";
        case ClipFilterMode::all: break;
    }
    // An empty piece, not a null pointer, so callers can join it on without a check.
    return "";
}

std::string ClipStore::descendingEventOrderClause(SqlIdentifier eventAlias) {
    // SQL cannot take a name as a bound parameter, so the alias is written into the text. With "e"
    // this gives "e.event_time DESC, e.event_id DESC".
    const std::string alias = eventAlias.name;
    return alias + ".event_time DESC, " + alias + ".event_id DESC";
}

// A content that was never copied or pasted has NULL in that column and counts as time 0, which
// puts it behind those with a later time when the newest come first.
std::string ClipStore::searchCandidateContentSortExpression(ClipSortMode sortMode, SqlIdentifier contentAlias) {
    const std::string alias = contentAlias.name;
    switch (sortMode) {
        case ClipSortMode::lastCopy: return "COALESCE(" + alias + ".last_copied_at, 0)";
        case ClipSortMode::lastPaste: return "COALESCE(" + alias + ".last_pasted_at, 0)";
        case ClipSortMode::lastActivity: break;
    }
    return alias + ".last_activity_at";
}

// Takes the same sort mode as the sort expression and drops the contents that have no time for it.
// Sorting by last activity needs no such filter.
std::string ClipStore::searchCandidateContentPresenceFilter(ClipSortMode sortMode, SqlIdentifier contentAlias) {
    const std::string alias = contentAlias.name;
    switch (sortMode) {
        case ClipSortMode::lastCopy: return "AND " + alias + ".last_copied_at IS NOT NULL";
        case ClipSortMode::lastPaste: return "AND " + alias + ".last_pasted_at IS NOT NULL";
        case ClipSortMode::lastActivity: break;
    }
    return {};
}

// --- Reading helpers ---

QList<ClipListItem> ClipStore::readListRows(SQLiteStatement& statement, const char* operation) {
    QList<ClipListItem> items;
    // Kept outside the loop because the last status tells why it ended. Handing it to requireDone
    // keeps a failed step from passing for the end of the rows.
    int status = SQLITE_DONE;
    while ((status = statement.step()) == SQLITE_ROW) {
        if (auto item = buildClipListItem(statement, ListRowHydration::light)) items.append(std::move(*item));
    }
    requireDone(status, statement, QString::fromUtf8(operation));
    return items;
}

// --- Recent pages ---

QList<ClipListItem> ClipStore::fetchRecentEvents(int limit, int offset, ClipSortMode sortMode,
                                                 ClipFilterMode filterMode) {
    return onQueueWithoutFullText([&]() -> QList<ClipListItem> {
        const EventTypeFilter typeFilter = eventTypeFilter(sortMode);
        // SQLite has to step over the skipped rows, so later pages cost more, and events that
        // arrive between two calls shift the rows. The overload with a cursor has neither problem.
        const std::string sql = listSelect() + "1 = 1 " + typeFilter.sql + " " + listFilterSQL(filterMode) +
                                newestFirstSQL + "\nLIMIT ? OFFSET ?;";
        SQLiteStatement statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchRecentEvents");
        int index = 1;
        // Bound in the order of the placeholders in the text: the event type if there is one, then
        // limit and offset.
        if (typeFilter.value) statement.bindInt(index++, *typeFilter.value);
        statement.bindInt(index++, limit);
        statement.bindInt(index, offset);
        return readListRows(statement, "step fetchRecentEvents");
    });
}

QList<ClipListItem> ClipStore::fetchRecentEvents(const std::optional<SearchEventCursor>& after, int limit,
                                                 ClipSortMode sortMode, ClipFilterMode filterMode) {
    return onQueueWithoutFullText([&]() -> QList<ClipListItem> {
        const EventTypeFilter typeFilter = eventTypeFilter(sortMode);
        std::string sql = listSelect() + "1 = 1 " + typeFilter.sql + " " + listFilterSQL(filterMode) + " ";
        // Without a cursor this is the first page. With one, the page begins right after that
        // position: after (100, 7) the next row may be (100, 6) but not (100, 7) again. The cursor
        // should be the last row of the page before, read with the same sort and filter.
        if (after) sql += std::string("AND ") + olderThanPositionSQL;
        sql += newestFirstSQL + std::string("\nLIMIT ?;");
        SQLiteStatement statement =
            prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchRecentEvents keyset");
        int index = 1;
        if (typeFilter.value) statement.bindInt(index++, *typeFilter.value);
        // Must test the same condition as the SQL above, or the limit would be bound to the wrong
        // placeholder.
        if (after) {
            statement.bindInt64(index++, after->eventTime);
            statement.bindInt64(index++, after->eventId);
        }
        statement.bindInt(index, limit);
        return readListRows(statement, "step fetchRecentEvents keyset");
    });
}

// --- One event ---

std::optional<ClipListItem> ClipStore::fetchEvent(qint64 eventId) {
    return onQueueWithoutFullText([&]() -> std::optional<ClipListItem> {
        SQLiteStatement statement = prepare(fetchEventSQL().c_str(), ClipStoreErrorCode::prepare, "prepare fetchEvent");
        statement.bindInt64(1, eventId);
        const int status = statement.step();
        if (status != SQLITE_ROW) {
            // Tells the two cases apart: an event that does not exist ends the statement normally
            // and gives an empty result, while any other status is handed on as a failure.
            requireDone(status, statement, QStringLiteral("step fetchEvent"));
            return std::nullopt;
        }
        return buildClipListItem(statement, ListRowHydration::full);
    });
}

// --- History around an event ---

ContextEvents ClipStore::fetchContextEvents(qint64 around, qint64 eventTime, int limitBefore, int limitAfter,
                                            ClipSortMode sortMode, ClipFilterMode filterMode) {
    // Reads the two sides as separate segments with the same filters. The event in the middle is
    // in neither list, and limitBefore goes to the newer side, which stands before the event in a
    // list with the newest first.
    return onQueue([&] {
        const EventTypeFilter typeFilter = eventTypeFilter(sortMode);
        const std::string filterSQL = listFilterSQL(filterMode);
        ContextEvents context;
        context.newer =
            fetchContextSegment(ContextSide::newer, around, eventTime, limitBefore, typeFilter, filterSQL.c_str());
        std::reverse(context.newer.begin(), context.newer.end());  // read oldest first, shown newest first
        context.older =
            fetchContextSegment(ContextSide::older, around, eventTime, limitAfter, typeFilter, filterSQL.c_str());
        return context;
    });
}

// Each side is read outward from the event, so that the limit keeps its nearest neighbours. With
// newer events at 101 to 110 and a limit of 3, ascending order gives 101, 102 and 103; descending
// order would give 110, 109 and 108.
QList<ClipListItem> ClipStore::fetchContextSegment(ContextSide side, qint64 eventId, qint64 eventTime, int limit,
                                                   const EventTypeFilter& typeFilter, const char* filterSQL) {
    // SQLite takes a negative LIMIT as no limit at all, so such values must not reach the
    // statement.
    if (limit < 1) return {};
    const bool newerSide = side == ContextSide::newer;
    const char* direction = newerSide ? "ASC" : "DESC";
    const std::string sql = listSelect() + (newerSide ? newerThanPositionSQL : olderThanPositionSQL) + " " +
                            typeFilter.sql + " " + filterSQL + "\nORDER BY e.event_time " + direction +
                            ", e.event_id " + direction + "\nLIMIT ?;";
    SQLiteStatement statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchContextSegment");
    int index = 1;
    // The position stands ahead of the type filter in this statement, so time and id are bound
    // first, unlike in fetchRecentEvents.
    statement.bindInt64(index++, eventTime);
    statement.bindInt64(index++, eventId);
    if (typeFilter.value) statement.bindInt(index++, *typeFilter.value);
    statement.bindInt(index, limit);
    return readListRows(statement, "step fetchContextSegment");
}

// --- Activity log ---

QList<ClipActivityLogItem> ClipStore::fetchActivityLog(qint64 contentId, int limit) {
    return onQueue([&]() -> QList<ClipActivityLogItem> {
        SQLiteStatement statement =
            prepare(fetchActivityLogSQL, ClipStoreErrorCode::prepare, "prepare fetchActivityLog");
        statement.bindInt64(1, contentId);
        statement.bindInt(2, limit);
        QList<ClipActivityLogItem> items;
        int status = SQLITE_DONE;
        while ((status = statement.step()) == SQLITE_ROW) {
            ClipActivityLogItem item;
            item.id = statement.columnInt64(0);
            // Every value other than paste is read as a copy, so an unknown type stays in the log,
            // whereas buildClipListItem leaves such a row out.
            item.type =
                statement.columnInt64(1) == rawValue(ClipEventType::paste) ? ClipEventType::paste : ClipEventType::copy;
            item.time = statement.columnInt64(2);
            item.appName = statement.columnOptionalText(3);
            // Window titles are stored in the same form as previews and need the same decoding.
            item.windowTitle = decodePreviewTextFromStorage(statement.columnOptionalText(4));
            items.append(std::move(item));
        }
        requireDone(status, statement, QStringLiteral("step fetchActivityLog"));
        return items;
    });
}

// --- Full text ---

std::optional<QString> ClipStore::getContentText(qint64 contentId) {
    // Only enters the queue. fileCountOf calls the implementation directly, since it works in the
    // middle of reading rows.
    return onQueue([&] { return getContentTextImpl(contentId); });
}

std::optional<QString> ClipStore::getContentTextImpl(qint64 contentId) {
    SQLiteStatement statement =
        prepare(getContentTextSQL, ClipStoreErrorCode::readContentText, "prepare getContentText");
    statement.bindInt64(1, contentId);
    const int status = statement.step();
    if (status != SQLITE_ROW) {
        requireDone(status, statement, QStringLiteral("step getContentText"));
        // No row means that the content has no stored text, which is not an error. It gives an
        // empty optional, not an empty string.
        return std::nullopt;
    }
    return decodeTextColumn(statement, 0);
}

}  // namespace kavra
