#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kavra {

// Codes of the store's errors (domain "ClipStore").
namespace ClipStoreErrorCode {
inline constexpr int openDatabase = 1;     // sqlite3_open failed
inline constexpr int readContentText = 2;  // preparing the read of a content's full text
inline constexpr int execute = 4;          // a statement run through sqlite3_exec
inline constexpr int prepare = 5;          // a prepare, or registering an SQL function
inline constexpr int step = 6;             // a write step that did not finish, or a checked read step
inline constexpr int contentNotFound = 7;  // an event recorded for a content that is not stored
// SQLite found the file damaged (SQLITE_CORRUPT, SQLITE_NOTADB) or could not
// read or write it (SQLITE_IOERR): a read that meets it never reads as a
// shorter history.
inline constexpr int historyDamaged = 8;
inline constexpr int searchTooLarge = 9;  // a search with more alternatives or application terms than are run
// Files refused at open, each left exactly as it was:
inline constexpr int unsupportedVersion = 10;  // a schema version above the current one, or a negative one
inline constexpr int readOnlyDatabase = 11;    // a file this process may not write
inline constexpr int symbolicLink = 12;        // a symbolic link in place of the database or its -wal or -shm
inline constexpr int stopped = 13;  // long work ended early by stopLongWork(), everything of it rolled back
inline constexpr int migrationPrepare = 100;
}  // namespace ClipStoreErrorCode

// An error of the history store: the domain "ClipStore", a numeric code and a
// description. Copyable; what() is the UTF-8 description.
class ClipStoreError : public std::exception {
public:
    ClipStoreError(int code, const QString& description, int sqliteStatus = 0)
        : code_(code), sqliteStatus_(sqliteStatus), description_(description), what_(description.toUtf8()) {}

    static QString domain() { return QStringLiteral("ClipStore"); }
    int code() const { return code_; }
    // SQLite's result code of the failure (extended), 0 when SQLite gave none.
    int sqliteStatus() const { return sqliteStatus_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

    friend bool operator==(const ClipStoreError& a, const ClipStoreError& b) {
        return a.code_ == b.code_ && a.description_ == b.description_;
    }

private:
    int code_;
    int sqliteStatus_ = 0;
    QString description_;
    QByteArray what_;
};

}  // namespace kavra
