/*
 * Reaches a store's data in two ways: on the store's own queue and connection, or through a
 * separate SQLite connection that sees only what was committed. The ClipStoreTestAccess methods
 * enter the queue themselves, except those ending in OnQueue, which expect to be on it already.
 * Database reports a failed open, script or prepare as a test failure and carries on, where
 * ClipStoreTestAccess::query throws. The dumps turn Database::rows into text, so that two
 * databases can be compared as strings.
 */
#include "Services/Storage/StoreTestSupport.h"

#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/SQLiteStatement.h"
#include "fakes/InMemorySecretStore.h"

#include <gtest/gtest.h>
#include <QFile>

#include <sqlite3.h>

namespace kavra {
namespace {

// SQLite counts parameters from 1, hence i + 1. Null is tested before the type, because a null
// QVariant can still carry one. In Qt 6 a QVariant holding a null QString is not null itself and
// takes the text branch, so pass QVariant() to bind NULL. Whatever is neither bytes nor a string
// is bound as an integer: true becomes 1, and a double does not keep its fraction.
void bindValues(SQLiteStatement& statement, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        if (value.isNull()) {
            statement.bindNull(i + 1);
        } else if (value.typeId() == QMetaType::QByteArray) {
            statement.bindBlob(i + 1, value.toByteArray());
        } else if (value.typeId() == QMetaType::QString) {
            statement.bindText(i + 1, value.toString());
        } else {
            statement.bindInt64(i + 1, value.toLongLong());
        }
    }
}

}  // namespace

void ClipStoreTestAccess::execute(const char* sql) {
    onQueue([&] {
        store_.execute(sql);
        // Tests change the schema under the store; its kept statements would
        // otherwise only notice when they step.
        if (store_.statementCache_) store_.statementCache_->clear();
    });
}

QStringList ClipStoreTestAccess::query(const char* sql, const QVariantList& values) {
    return onQueue([&] {
        SQLiteStatement statement = store_.prepare(sql, ClipStoreErrorCode::prepare, "prepare test query");
        bindValues(statement, values);
        QStringList rows;
        int result = SQLITE_ROW;
        while ((result = statement.step()) == SQLITE_ROW)
            rows.append(statement.isNull(0) ? QStringLiteral("NULL") : statement.columnText(0));
        // The loop ends on an error as well as after the last row; without this check a query that
        // broke off would pass for a shorter result.
        if (result != SQLITE_DONE)
            throw store_.makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("test query"), sql);
        return rows;
    });
}

// Reads the first row only. No row and a NULL in its first column both give nullopt.
std::optional<QString> ClipStoreTestAccess::queryText(const char* sql, const QVariantList& values) {
    return onQueue([&]() -> std::optional<QString> {
        SQLiteStatement statement = store_.prepare(sql, ClipStoreErrorCode::prepare, "prepare test query");
        bindValues(statement, values);
        if (statement.step() != SQLITE_ROW) return std::nullopt;
        return statement.columnOptionalText(0);
    });
}

void ClipStoreTestAccess::runTransaction(const std::function<void()>& body) {
    onQueue([&] { store_.runTransaction(body); });
}

void ClipStoreTestAccess::indexContentText(qint64 contentId, const QString& text) {
    onQueue([&] { store_.indexContentText(contentId, text); });
}

void ClipStoreTestAccess::upsertAppSuggestion(const std::optional<QString>& bundle, const std::optional<QString>& name,
                                              qint64 time) {
    onQueue([&] {
        // Some pairs of bundle and name may yield no record; then nothing is written.
        if (const auto record = ClipStore::makeAppSuggestionRecord(bundle, name, time))
            store_.upsertAppSuggestionRecord(*record);
    });
}

QSet<QString> ClipStoreTestAccess::fetchAppSuggestionKeys(qint64 contentId) {
    return onQueue([&] { return store_.fetchAppSuggestionKeys(contentId); });
}

QSet<QString> ClipStoreTestAccess::fetchAppSuggestionKeys(const std::vector<qint64>& eventIds) {
    return onQueue([&] { return store_.fetchAppSuggestionKeys(eventIds); });
}

void ClipStoreTestAccess::refreshAppSuggestionsAfterCommittedWrite(const QSet<QString>& keys) {
    onQueue([&] { store_.refreshAppSuggestionsAfterCommittedWrite(keys); });
}

// Stays on the caller's queue turn and connection, so inside a transaction body it sees that
// body's uncommitted writes. No row gives 0, the same as a stored 0.
qint64 ClipStoreTestAccess::int64OnQueue(const char* sql) {
    SQLiteStatement statement = store_.prepare(sql, ClipStoreErrorCode::prepare, "prepare test query");
    return statement.step() == SQLITE_ROW ? statement.columnInt64(0) : 0;
}

// Hands the error back as a value, so the transaction body that asks for it is not unwound and can
// go on. An error built from 0 and an empty message means that the statement prepared without one.
ClipStoreError ClipStoreTestAccess::prepareErrorOnQueue(const char* sql) {
    try {
        store_.prepare(sql, ClipStoreErrorCode::prepare, "sqlite3_prepare_v2 failed");
    } catch (const ClipStoreError& error) {
        return error;
    }
    return ClipStoreError(0, QString());
}

}  // namespace kavra

namespace kavra::test {

// SQLite normally sets the handle even when opening fails, so the message can be read from it and
// the destructor has to close it in that case too.
Database::Database(const QString& path) {
    if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << sqlite3_errmsg(db_);
    // An open store's background checkpoints and idle merges hold locks for
    // a moment: a write here waits them out instead of failing at random.
    sqlite3_busy_timeout(db_, 10000);
}

// sqlite3_close refuses while a statement is still open, so none may outlive the Database; rows
// and scalar keep theirs local.
Database::~Database() { sqlite3_close(db_); }

void Database::exec(const QString& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << "SQL failed: " << (message ? message : "?") << "\n" << sql.toStdString();
    // The message belongs to the caller. It stays null on success, which sqlite3_free accepts.
    sqlite3_free(message);
}

SQLiteStatement Database::prepare(const QString& sql, const QVariantList& values) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), -1, &raw, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "prepare failed: " << sqlite3_errmsg(db_) << "\n" << utf8.constData();
    // After a failed prepare raw is null and the test runs on, so callers check handle() before
    // they step.
    SQLiteStatement statement(raw);
    bindValues(statement, values);
    return statement;
}

QStringList Database::rows(const QString& sql, const QVariantList& values) {
    SQLiteStatement statement = prepare(sql, values);
    QStringList rows;
    while (statement.handle() && statement.step() == SQLITE_ROW) {
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(statement.handle()); ++c) {
            // The type is asked before the value is read, since a conversion by SQLite can change
            // what it reports. Integers and reals take the default branch: a row of 7, NULL and
            // the bytes 01 ff becomes "7|NULL|x'01ff'".
            switch (sqlite3_column_type(statement.handle(), c)) {
                case SQLITE_NULL: columns.append(QStringLiteral("NULL")); break;
                case SQLITE_BLOB:
                    columns.append(QStringLiteral("x'%1'").arg(QString::fromLatin1(statement.columnBlob(c).toHex())));
                    break;
                default: columns.append(statement.columnText(c));
            }
        }
        rows.append(columns.join(QLatin1Char('|')));
    }
    return rows;
}

// A NULL gives the same invalid QVariant as a missing row. A real number comes back as text,
// through the default branch.
QVariant Database::scalar(const QString& sql, const QVariantList& values) {
    SQLiteStatement statement = prepare(sql, values);
    if (!statement.handle() || statement.step() != SQLITE_ROW) return {};
    switch (sqlite3_column_type(statement.handle(), 0)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return QVariant(statement.columnInt64(0));
        case SQLITE_BLOB: return QVariant(statement.columnBlob(0));
        default: return QVariant(statement.columnText(0));
    }
}

QString schemaDump(Database& db) {
    QStringList lines{QStringLiteral("user_version %1").arg(db.userVersion())};
    // Automatic indexes have NULL as their statement. COALESCE makes it empty, because rows would
    // print "NULL" and the isEmpty test below would take that for a statement. The order by type
    // and name keeps the order of creation out of the dump.
    const QStringList objects = db.rows(
        QStringLiteral("SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master ORDER BY type, name;"));
    for (const QString& object : objects) {
        const QStringList parts = object.split(QLatin1Char('|'));
        const QString& type = parts[0];
        const QString& name = parts[1];
        // A statement may contain "|" itself, so everything from the fourth part on is joined
        // again: "index|i|t|CREATE INDEX i ON t(a||b)" splits into six parts, and the last three
        // make up the statement. The type and the two names must be free of "|".
        const QString sql = parts.mid(3).join(QLatin1Char('|'));
        if (type == QLatin1String("index")) {
            // Named indexes by their statement; automatic ones under their table.
            if (!sql.isEmpty()) lines.append(QStringLiteral("index %1: %2").arg(name, sql));
            continue;
        }
        // The module and its options appear only in the statement, so it is kept whole, and here a
        // difference in whitespace does count.
        if (sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"))) {
            lines.append(QStringLiteral("virtual table %1: %2").arg(name, sql));
            continue;
        }
        lines.append(QStringLiteral("%1 %2").arg(type, name));
        // Triggers and views are listed by type and name alone; a change in their bodies does not
        // show.
        if (type != QLatin1String("table")) continue;
        for (const QString& column : db.rows(QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, pk "
                                                            "FROM pragma_table_info(?);"),
                                             {name}))
            lines.append(QStringLiteral("  column ") + column);
        for (const QString& index : db.rows(QStringLiteral("SELECT name, \"unique\", origin, partial "
                                                           "FROM pragma_index_list(?) ORDER BY name;"),
                                            {name}))
            lines.append(QStringLiteral("  index ") + index);
        for (const QString& key : db.rows(QStringLiteral("SELECT \"table\", \"from\", \"to\", on_update, on_delete "
                                                         "FROM pragma_foreign_key_list(?) ORDER BY id, seq;"),
                                          {name}))
            lines.append(QStringLiteral("  foreign key ") + key);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString dataDump(Database& db) {
    QStringList lines;
    // Leaves out the tables in which FTS5 keeps its index, whose bytes depend on how it was
    // written and merged and can differ for equal contents. "_" matches any character in LIKE,
    // hence the ESCAPE: a bare '%_data' would also drop a table called metadata.
    const QStringList tables = db.rows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE '%\\_data' ESCAPE '\\' "
        "AND name NOT LIKE '%\\_idx' ESCAPE '\\' AND name NOT LIKE '%\\_docsize' ESCAPE '\\' "
        "AND name NOT LIKE '%\\_config' ESCAPE '\\' AND name NOT LIKE '%\\_content' ESCAPE '\\' ORDER BY name;"));
    // The rowid comes first in each row and fixes the order, so a table whose INTEGER PRIMARY KEY
    // is its rowid shows that value twice.
    for (const QString& table : tables) {
        lines.append(QStringLiteral("table ") + table);
        // Test-only: the names come from the file's own catalogue.
        for (const QString& row : db.rows(QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid;").arg(table)))
            lines.append(QStringLiteral("  ") + row);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// KAVRA_FIXTURES_DIR has to be defined as a string literal, because it is joined with "/" at
// compile time.
QString fixturePath(const QString& name) { return QStringLiteral(KAVRA_FIXTURES_DIR "/") + name; }

QString readFixture(const QString& name) {
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Opening creates a missing file, while an existing one keeps its tables and the script runs on
// top of them. The connection closes on return, before a store opens the path.
void loadFixture(const QString& name, const QString& path) {
    Database db(path);
    db.exec(readFixture(name));
}

// The secret store is new on each call and nothing here creates or unlocks a key, so the mode is
// encrypted while the vault stays locked.
std::shared_ptr<EncryptionManaging> lockedEncryptedVault() {
    auto vault = std::make_shared<EncryptionManager>(std::make_shared<InMemorySecretStore>(),
                                                     BiometricAuthenticator::createDefault());
    vault->setMode(SecurityMode::encrypted);
    return vault;
}

std::shared_ptr<EncryptionManaging> plainVault() { return std::make_shared<PlainEncryptionManager>(); }

}  // namespace kavra::test
