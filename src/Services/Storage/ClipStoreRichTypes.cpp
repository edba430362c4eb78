// Extra pasteboard representations of contents, sealed in encrypted mode.
#include "Services/Storage/ClipStore.h"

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
    "SELECT item_index, type_id, data, data_size FROM content_rich_types WHERE id = ?;";

}  // namespace

// Adds to what is stored without first deleting the content's other representations, which is what
// sets it apart from replaceRichTypesImpl.
void ClipStore::storeRichTypes(qint64 contentId, const QList<RichTypeInput>& types) {
    onQueue([&] { storeRichTypesImpl(contentId, types, TransactionScope::own); });
}

QList<RichTypeEntry> ClipStore::fetchRichTypes(qint64 contentId) {
    return onQueue([&] { return fetchRichTypesImpl(contentId); });
}

void ClipStore::storeRichTypesImpl(qint64 contentId, const QList<RichTypeInput>& types, TransactionScope transaction) {
    const bool inTransaction = transaction == TransactionScope::caller;
    // Nothing to write, so no transaction is opened either.
    if (types.isEmpty()) return;
    const auto write = [&] {
        SQLiteStatement insert = prepare(insertRichTypeSQL, ClipStoreErrorCode::prepare, "prepare storeRichTypes");
        for (const RichTypeInput& type : types) {
            const QByteArray sealed = encryptionManager_->encryptData(type.data);
            // The statement is prepared once and reused for each row. SQLite refuses new bindings
            // on a statement that has been stepped but not reset, so this must come before the
            // binds.
            insert.resetAndClear();
            insert.bindInt64(1, contentId);
            insert.bindInt(2, type.itemIndex);
            insert.bindText(3, type.typeId);
            insert.bindBlob(4, sealed);
            // The size of the plain data, not of the sealed bytes, which may be longer.
            insert.bindInt64(5, type.data.size());
            const int result = insert.step();
            // The exception leaves the loop at the first failing row; rows already inserted are
            // left to the surrounding transaction.
            if (result != SQLITE_DONE)
                throw makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("step storeRichTypes"),
                                      insertRichTypeSQL);
        }
    };
    // SQLite does not nest BEGIN, so inside a caller's transaction the rows are written directly.
    if (inTransaction) {
        write();
    } else {
        runTransaction(write);
    }
}

// Deletes, inserts and then sets has_rich. It opens no transaction itself, so the caller must have
// one open; otherwise a failure midway could leave the old rows gone and the flag stale.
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
    // If either statement cannot be prepared, the result is an empty list, the same as for a
    // content without representations.
    if (!ids || !row) return {};
    ids->bindInt64(1, contentId);
    // All ids are collected before the first row is read, in item order and by id within one item.
    QList<qint64> order;
    while (ids->step() == SQLITE_ROW) order.append(ids->columnInt64(0));
    QList<RichTypeEntry> entries;
    for (const qint64 id : order) {
        SQLiteStatement& statement = *row;
        statement.resetAndClear();
        statement.bindInt64(1, id);
        // A row that cannot be fetched or has no type id is skipped, and the rest are still
        // returned.
        if (statement.step() != SQLITE_ROW || statement.isNull(1)) continue;
        const int itemIndex = statement.columnInt(0);
        const QString typeId = statement.columnText(1);
        const qint64 dataSize = statement.columnInt64(3);
        // Opened straight from SQLite's buffer: a copy of a large representation costs as much as its read.
        const QByteArrayView stored = statement.columnBlobView(2);
        if (stored.isEmpty()) continue;
        QByteArray data;
        try {
            // fromRawData wraps SQLite's buffer without copying. That memory is valid only until
            // the statement is stepped or reset, so nothing may keep a view of it past this round.
            data = encryptionManager_->decryptData(QByteArray::fromRawData(stored.data(), stored.size()));
        } catch (const std::exception&) {
            continue;  // sealed under another key: the other representations still count
        }
        data.detach();  // plain mode hands the stored bytes back, and they go with the next step
        // dataSize is the stored column, passed on as it is and not measured from the opened data.
        entries.append({itemIndex, typeId, data, dataSize});
    }
    return entries;
}

}  // namespace kavra
