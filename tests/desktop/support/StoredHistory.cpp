/*
 * Reads stored copy events straight from a SQLite file, for tests that check what was written.
 * Calls share no connection: each opens the file read-only, runs its statements through query(),
 * which hands rows to a callback, and closes it on return, so it sees what is committed at that
 * time. readEvents() builds whole events from a join and then adds their rich types. A file that
 * cannot be opened gives none, false, zero or an empty list, depending on the method.
 */
#include "StoredHistory.h"

#include <QFile>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace kavra::test {

namespace {

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Database openReadOnly(const QString& path) {
    sqlite3* handle = nullptr;
    // A file not yet written is a normal case for a polling test: it gives a null handle.
    if (!QFile::exists(path)) return Database(nullptr, &sqlite3_close_v2);
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro";
    const int rc = sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // SQLite may hand back a handle even when opening fails; owning it before `rc` is checked gets
    // it closed on both paths.
    Database db(handle, &sqlite3_close_v2);
    if (rc != SQLITE_OK) return Database(nullptr, &sqlite3_close_v2);
    // Waits up to five seconds for a lock held by a writer instead of failing at once.
    sqlite3_busy_timeout(handle, 5000);
    return db;
}

// Copies the bytes, since SQLite's pointer is good only until the next step. NULL and a
// zero-length blob both come back as a null array.
QByteArray columnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(statement, column)) : QByteArray();
}

QString columnText(sqlite3_stmt* statement, int column) { return QString::fromUtf8(columnBytes(statement, column)); }

// Runs `sql` with one optional integer and text parameter; false on any error.
bool query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row,
           std::optional<qint64> number = std::nullopt, const QByteArray& text = {}) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return false;
    Statement statement(raw, &sqlite3_finalize);
    if (number) sqlite3_bind_int64(raw, 1, *number);
    // The text is parameter 2 beside a number and 1 alone. The test is for null, not empty, so an
    // empty but non-null text is still bound.
    if (!text.isNull()) sqlite3_bind_text(raw, number ? 2 : 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) row(raw);
    // The loop also ends on an error, when `row` may already have run for some rows: a false
    // result can leave partial data with the caller.
    return rc == SQLITE_DONE;
}

// The events `where` selects (on events e, with `number` as its parameter),
// oldest first, with their contents' columns.
std::optional<QList<StoredEvent>> readEvents(sqlite3* db, const char* where, qint64 number) {
    // One read transaction: the events and their contents as of one moment.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
    QList<StoredEvent> events;
    // An event without a contents row is dropped by the inner join; one without text or image
    // stays, with those fields empty.
    const QByteArray sql = "SELECT e.event_id, e.content_id, e.event_type, e.app_bundle, e.app_name, c.kind, t.data, "
                           "c.has_files, c.is_sensitive, i.image_path, i.thumb_path, e.event_time FROM events e "
                           "JOIN contents c ON c.content_id = e.content_id "
                           "LEFT JOIN content_texts t ON t.content_id = e.content_id "
                           "LEFT JOIN content_images i ON i.content_id = e.content_id WHERE " +
                           QByteArray(where) + " ORDER BY e.event_id";
    const bool read = query(db, sql.constData(),
                            [&](sqlite3_stmt* s) {
                                // The indexes follow the SELECT list, where event_time comes last,
                                // as 11. A column added in the middle shifts those after it.
                                events.append(StoredEvent{
                                    .eventId = sqlite3_column_int64(s, 0),
                                    .contentId = sqlite3_column_int64(s, 1),
                                    .type = sqlite3_column_int(s, 2),
                                    .time = sqlite3_column_int64(s, 11),
                                    .appBundle = columnText(s, 3),
                                    .appName = columnText(s, 4),
                                    .kind = sqlite3_column_int(s, 5),
                                    .text = columnBytes(s, 6),
                                    .hasFiles = sqlite3_column_int(s, 7) != 0,
                                    .isSensitive = sqlite3_column_int(s, 8) != 0,
                                    .imagePath = columnText(s, 9),
                                    .thumbPath = columnText(s, 10),
                                });
                            },
                            number);
    // Runs once the main statement is finished but inside the same transaction, so the types
    // belong to the same moment as the events.
    for (StoredEvent& event : events)
        query(
            db, "SELECT type_id FROM content_rich_types WHERE content_id = ? ORDER BY item_index, type_id",
            [&](sqlite3_stmt* s) { event.richTypes << columnText(s, 0); }, event.contentId);
    // Reached even when the read failed: lastCopyOf calls this function repeatedly on one
    // connection, and a BEGIN inside an open transaction is an error.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (!read) return std::nullopt;
    return events;
}

}  // namespace

std::optional<QList<StoredEvent>> StoredHistory::events() const { return eventsAfter(0); }

// The bound is exclusive: with 7 from lastEventId() taken before an action, this returns events
// from 8 on.
std::optional<QList<StoredEvent>> StoredHistory::eventsAfter(qint64 eventId) const {
    Database db = openReadOnly(path_);
    if (!db) return std::nullopt;
    return readEvents(db.get(), "e.event_id > ?", eventId);
}

// The added quotes make the words an FTS phrase, which must appear together and in order. An empty
// list can mean no match or a failed query.
QList<qint64> StoredHistory::contentsIndexedWith(const QByteArray& phrase) const {
    Database db = openReadOnly(path_);
    QList<qint64> ids;
    if (db)
        query(
            db.get(), "SELECT DISTINCT content_id FROM content_fts WHERE content_fts MATCH ?",
            [&](sqlite3_stmt* s) { ids.append(sqlite3_column_int64(s, 0)); }, std::nullopt, '"' + phrase + '"');
    return ids;
}

// Zero for an empty table as well as for a file that cannot be opened; passed to eventsAfter, it
// selects the same events as events().
qint64 StoredHistory::lastEventId() const {
    Database db = openReadOnly(path_);
    qint64 last = 0;
    if (db) query(db.get(), "SELECT coalesce(max(event_id), 0) FROM events", [&](sqlite3_stmt* s) {
        last = sqlite3_column_int64(s, 0);
    });
    return last;
}

// A copy without text, such as an image, still adds an empty entry, so positions match the copy
// events.
QList<QByteArray> StoredHistory::copiedTexts() const {
    QList<QByteArray> texts;
    for (const StoredEvent& event : events().value_or(QList<StoredEvent>()))
        if (event.type == 0) texts << event.text;
    return texts;
}

std::optional<StoredEvent> StoredHistory::lastCopyOf(const QByteArray& text) const {
    // Only copies of the same length are read whole: SQLite takes a blob's
    // length from its row header, so a poll stays cheap beside large texts.
    Database db = openReadOnly(path_);
    if (!db) return std::nullopt;
    QList<qint64> candidates;
    query(db.get(),
          "SELECT e.event_id FROM events e JOIN content_texts t ON t.content_id = e.content_id "
          "WHERE e.event_type = 0 AND length(t.data) = ? ORDER BY e.event_id DESC",
          [&](sqlite3_stmt* s) { candidates << sqlite3_column_int64(s, 0); }, text.size());
    // Goes from newest to oldest: with candidates 12 and 9, event 9 is read only if the text of 12
    // differs.
    for (const qint64 id : candidates) {
        const std::optional<QList<StoredEvent>> found = readEvents(db.get(), "e.event_id = ?", id);
        if (found && !found->isEmpty() && found->first().text == text) return found->first();
    }
    return std::nullopt;
}

// When several items carry the type, the lowest item_index wins. A row with empty data gives an
// empty array, a missing row gives none.
std::optional<QByteArray> StoredHistory::richType(qint64 contentId, const QString& typeId) const {
    Database db = openReadOnly(path_);
    if (!db) return std::nullopt;
    std::optional<QByteArray> data;
    query(
        db.get(),
        "SELECT data FROM content_rich_types WHERE content_id = ? AND type_id = ? ORDER BY item_index LIMIT 1",
        [&](sqlite3_stmt* s) { data = columnBytes(s, 0); }, contentId, typeId.toUtf8());
    return data;
}

bool StoredHistory::isIntact() const {
    Database db = openReadOnly(path_);
    if (!db) return false;
    QString verdict;
    // A sound file yields the single row "ok"; problems come as rows of their own, and joining
    // them all makes the comparison below fail.
    const bool ran = query(db.get(), "PRAGMA quick_check", [&](sqlite3_stmt* s) { verdict += columnText(s, 0); });
    return ran && verdict == QStringLiteral("ok");
}

}  // namespace kavra::test
