#pragma once

// Private to the store's files: one prepared statement and the store's log.

#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavra {

Q_DECLARE_LOGGING_CATEGORY(lcClipStore)

// Keeps finished statements of one connection by their SQL text so that hot
// writes do not compile the same SQL again on every call. A statement handed
// back is reset and its bindings cleared first. Used on the store queue only;
// clear() finalizes everything and must run before the connection closes.
class SQLiteStatementCache {
public:
    SQLiteStatementCache() = default;
    SQLiteStatementCache(const SQLiteStatementCache&) = delete;
    SQLiteStatementCache& operator=(const SQLiteStatementCache&) = delete;
    ~SQLiteStatementCache() { clear(); }

    // A cached statement for sql, or null.
    sqlite3_stmt* take(const char* sql);
    // Resets statement and keeps it, or finalizes it when the cache is full.
    void giveBack(sqlite3_stmt* statement);
    void clear();

private:
    static constexpr std::size_t maxTexts = 256;
    static constexpr std::size_t maxTextBytes = 8192;
    // Looked up by a view of the text: no copy of it on every statement.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> idle_;
};

// Owns one prepared statement and finalizes it. Values are bound by position
// from 1 and copied (SQLITE_TRANSIENT); texts and blobs with their exact byte
// length, so a NUL character inside a text is kept. Move-only; used on the
// store queue only.
class SQLiteStatement {
public:
    SQLiteStatement() = default;
    explicit SQLiteStatement(sqlite3_stmt* statement, SQLiteStatementCache* cache = nullptr)
        : statement_(statement), cache_(cache) {}
    ~SQLiteStatement() { release(); }
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    sqlite3_stmt* handle() const { return statement_; }
    const char* sql() const { return sqlite3_sql(statement_); }

    // A failed bind (a value too big, an index out of range) is remembered and
    // returned by the next step(), so that a value never silently turns NULL.
    void bindText(int index, const QString& text);
    void bindText(int index, const std::optional<QString>& text);  // NULL for none
    void bindBlob(int index, const QByteArray& bytes);
    void bindBlob(int index, const std::optional<QByteArray>& bytes);  // NULL for none
    // Bound where they lie, not copied: `bytes` must outlive the statement
    // (its release clears the binding). For a large value, whose copy is
    // megabytes of fresh memory.
    void bindBlobInPlace(int index, const QByteArray& bytes);
    void bindInt64(int index, qint64 value);
    void bindInt(int index, int value);
    void bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error status.
    int step();
    // Resets the statement and clears its bindings for the next row.
    void resetAndClear();

    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    qint64 columnInt64(int column) const { return sqlite3_column_int64(statement_, column); }
    int columnInt(int column) const { return sqlite3_column_int(statement_, column); }
    // Text by its byte length (NUL characters kept); "" for NULL.
    QString columnText(int column) const;
    std::optional<QString> columnOptionalText(int column) const;
    QByteArray columnBlob(int column) const;
    // The blob in SQLite's own buffer, without a copy: valid until the next
    // step, reset or column read of this statement. Empty for NULL.
    QByteArrayView columnBlobView(int column) const;

private:
    void remember(int status);
    void release();

    sqlite3_stmt* statement_ = nullptr;
    SQLiteStatementCache* cache_ = nullptr;  // where a finished statement goes back; null finalizes
    int bindStatus_ = SQLITE_OK;
};

}  // namespace kavra
