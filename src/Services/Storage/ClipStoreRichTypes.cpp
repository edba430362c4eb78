// Extra pasteboard representations of contents, sealed in encrypted mode.
#include "Services/Storage/ClipStore.h"

#include "Platform/PayloadBuffer.h"
#include "Services/Storage/SQLiteStatement.h"

namespace kavra {
namespace {

constexpr const char* insertRichTypeSQL =
    "INSERT OR REPLACE INTO content_rich_types (content_id, item_index, type_id, data, data_size)\n"
    "VALUES (?, ?, ?, ?, ?);";
constexpr const char* deleteRichTypesSQL = "DELETE FROM content_rich_types WHERE content_id = ?;";
constexpr const char* updateHasRichSQL = "UPDATE contents SET has_rich = ? WHERE content_id = ?;";
// The order is read first and each row after by its id: sorting whole rows
// copied every stored blob through SQLite's sorter (10 MiB took 300 ms).
constexpr const char* selectRichTypeIdsSQL =
    "SELECT id FROM content_rich_types WHERE content_id = ? ORDER BY item_index, id;";
constexpr const char* selectRichTypeSQL =
    "SELECT item_index, type_id, data_size FROM content_rich_types WHERE id = ?;";

// The stored bytes of one representation, read into a buffer of our own
// that they are then opened in: through SQLite's own buffer a large value
// took two buffers of its size, and fresh pages cost more here than the
// read. None when the row or its value cannot be read.
std::optional<QByteArray> readStoredRichType(sqlite3* db, qint64 id) {
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db, "main", "content_rich_types", "data", id, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return std::nullopt;
    }
    QByteArray bytes = residentPayload(sqlite3_blob_bytes(blob));
    const int result = bytes.isEmpty() ? SQLITE_OK : sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
    sqlite3_blob_close(blob);
    if (result != SQLITE_OK) return std::nullopt;
    return bytes;
}

}  // namespace

void ClipStore::storeRichTypes(qint64 contentId, const QList<RichTypeInput>& types) {
    onQueue([&] { storeRichTypesImpl(contentId, types, TransactionScope::own); });
}

QList<RichTypeEntry> ClipStore::fetchRichTypes(qint64 contentId) {
    return onQueue([&] { return fetchRichTypesImpl(contentId); });
}

void ClipStore::storeRichTypesImpl(qint64 contentId, const QList<RichTypeInput>& types, TransactionScope transaction) {
    const bool inTransaction = transaction == TransactionScope::caller;
    if (types.isEmpty()) return;
    const auto write = [&] {
        SQLiteStatement insert = prepare(insertRichTypeSQL, ClipStoreErrorCode::prepare, "prepare storeRichTypes");
        for (const RichTypeInput& type : types) {
            const QByteArray sealed = encryptionManager_->encryptData(type.data);
            insert.resetAndClear();
            insert.bindInt64(1, contentId);
            insert.bindInt(2, type.itemIndex);
            insert.bindText(3, type.typeId);
            insert.bindBlob(4, sealed);
            insert.bindInt64(5, type.data.size());
            const int result = insert.step();
            if (result != SQLITE_DONE)
                throw makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("step storeRichTypes"),
                                      insertRichTypeSQL);
        }
    };
    if (inTransaction) {
        write();
    } else {
        runTransaction(write);
    }
}

void ClipStore::replaceRichTypesImpl(qint64 contentId, const QList<RichTypeInput>& types) {
    prepareAndStep(deleteRichTypesSQL, [&](SQLiteStatement& statement) { statement.bindInt64(1, contentId); });
    storeRichTypesImpl(contentId, types, TransactionScope::caller);
    prepareAndStep(updateHasRichSQL, [&](SQLiteStatement& statement) {
        statement.bindInt(1, types.isEmpty() ? 0 : 1);
        statement.bindInt64(2, contentId);
    });
}

QList<RichTypeEntry> ClipStore::fetchRichTypesImpl(qint64 contentId) {
    std::optional<SQLiteStatement> ids = prepareOrLog(selectRichTypeIdsSQL, "prepare fetchRichTypes");
    std::optional<SQLiteStatement> row = prepareOrLog(selectRichTypeSQL, "prepare fetchRichTypes row");
    if (!ids || !row) return {};
    ids->bindInt64(1, contentId);
    QList<qint64> order;
    while (ids->step() == SQLITE_ROW) order.append(ids->columnInt64(0));
    QList<RichTypeEntry> entries;
    for (const qint64 id : order) {
        SQLiteStatement& statement = *row;
        statement.resetAndClear();
        statement.bindInt64(1, id);
        if (statement.step() != SQLITE_ROW || statement.isNull(1)) continue;
        const int itemIndex = statement.columnInt(0);
        const QString typeId = statement.columnText(1);
        const qint64 dataSize = statement.columnInt64(2);
        std::optional<QByteArray> stored = readStoredRichType(db_, id);
        if (!stored || stored->isEmpty()) continue;
        QByteArray data;
        try {
            // Opened where they were read: no second buffer of their size.
            data = encryptionManager_->decryptDataInPlace(std::move(*stored));
        } catch (const std::exception&) {
            continue;  // sealed under another key: the other representations still count
        }
        entries.append({itemIndex, typeId, data, dataSize});
    }
    return entries;
}

}  // namespace kavra
