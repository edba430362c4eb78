// Sealed text columns, the at-rest pass that brings a database into line with
// the current mode, and the crypto context of the export stream.
#include "Services/Storage/ClipStore.h"

#include "Models/JsonCoding.h"
#include "Platform/Crypto.h"
#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QStringDecoder>

namespace kavra {
namespace {

// Stores preview texts and window titles as a prefix followed by the Base64 of an encrypted box,
// and turns them back into text on reading. In encrypted mode the at-rest pass seals clear values
// left in both columns, fills in missing previews from the stored texts and empties the full-text
// table; when no key is available it erases the clear values instead. A marker per column in
// schema_meta lets later passes skip a column that is finished. The export functions capture the
// mode and key once, under their own lock, so that payloads are opened with that captured state
// and not with whatever the vault holds later.
const QString previewMarkerKey = QStringLiteral("preview_text_encrypted_v1");
const QString windowTitleMarkerKey = QStringLiteral("window_title_encrypted_v1");

constexpr const char* selectMetaValueSQL = "SELECT value FROM schema_meta WHERE key = ?;";
constexpr const char* upsertMetaValueSQL =
    "INSERT INTO schema_meta (key, value)\n"
    "VALUES (?, ?)\n"
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value;";

constexpr const char* selectPreviewsSQL =
    "SELECT content_id, preview_text FROM contents WHERE preview_text IS NOT NULL AND preview_text != '';";
constexpr const char* updatePreviewSQL = "UPDATE contents SET preview_text = ? WHERE content_id = ?;";
constexpr const char* selectWindowTitlesSQL =
    "SELECT event_id, window_title FROM events WHERE window_title IS NOT NULL AND window_title != '';";
constexpr const char* updateWindowTitleSQL = "UPDATE events SET window_title = ? WHERE event_id = ?;";

// Values the passes above would seal; any left means a pass stopped early.
constexpr const char* existsUnsealedPreviewSQL =
    "SELECT EXISTS(SELECT 1 FROM contents WHERE preview_text IS NOT NULL AND preview_text != '' AND "
    "kavra_is_encrypted_preview_storage(preview_text) = 0);";
constexpr const char* existsUnsealedWindowTitleSQL =
    "SELECT EXISTS(SELECT 1 FROM events WHERE window_title IS NOT NULL AND window_title != '' AND "
    "kavra_is_encrypted_preview_storage(window_title) = 0);";

// The inner join leaves out contents that have no stored text. The backfill reads these four
// columns by position, so their order must match its indexes 0 to 3.
constexpr const char* selectMissingPreviewsSQL =
    "SELECT c.content_id, c.has_image, c.has_files, t.data\n"
    "FROM contents c\n"
    "JOIN content_texts t ON t.content_id = c.content_id\n"
    "WHERE c.preview_text IS NULL;";
// The NULL test is repeated at write time, so a preview filled in after the row was read is not
// overwritten.
constexpr const char* updateMissingPreviewSQL =
    "UPDATE contents SET preview_text = ? WHERE content_id = ? AND preview_text IS NULL;";

// Base64 is plain ASCII, so the Latin-1 conversion loses nothing. A box of 30 bytes becomes 40
// characters after the prefix.
QString sealedText(const QByteArray& box) { return ClipStore::sealedTextPrefix + QString::fromLatin1(box.toBase64()); }

// The marker form of text sealed with key; none when sealing fails.
std::optional<QString> sealWithKey(const QString& text, const SecureBytes& key) {
    if (text.isEmpty()) return std::nullopt;
    try {
        return sealedText(Crypto::sealAesGcm(key, text.toUtf8()));
    } catch (const CryptoError&) {
        // The two users treat none differently: the sealing loop binds it as NULL and so erases
        // the clear value, while the backfill skips the row.
        return std::nullopt;
    }
}

}  // namespace

// --- Sealed text columns ---

std::optional<QString> ClipStore::strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of input held for a later
    // call: a lone byte 0xC3 gives none.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// None stands for absent, empty and failed alike; a caller that must tell a failure apart needs
// the throwing sealTextColumn.
std::optional<QString> ClipStore::encodePreviewTextForStorage(const std::optional<QString>& text) const {
    try {
        return sealTextColumn(text);
    } catch (const std::exception&) {
        return std::nullopt;  // a value that cannot be sealed is never stored in clear
    }
}

// Plain mode passes the text through unchanged. In encrypted mode an exception from encryptData
// reaches the caller.
std::optional<QString> ClipStore::sealTextColumn(const std::optional<QString>& text) const {
    if (!text || text->isEmpty()) return std::nullopt;
    if (!encryptionManager_->isEncryptedMode()) return text;
    return sealedText(encryptionManager_->encryptData(text->toUtf8()));
}

std::optional<QString> ClipStore::decodePreviewTextFromStorage(const std::optional<QString>& stored) const {
    if (!stored || stored->isEmpty()) return std::nullopt;
    // Text without the prefix is returned as it stands in either mode, so values written in plain
    // mode stay readable until the pass has sealed them.
    if (!stored->startsWith(sealedTextPrefix)) return stored;
    // Without a mode that seals there is no key: the box's bytes are not text.
    if (!encryptionManager_->isEncryptedMode()) return std::nullopt;
    const std::optional<QByteArray> box = decodeStrictBase64(stored->mid(sealedTextPrefix.size()));
    if (!box) return std::nullopt;
    try {
        // Decrypted bytes that are not valid UTF-8 also give none, so no replacement characters
        // reach the caller.
        return strictUtf8(encryptionManager_->decryptData(*box));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// This column holds the raw box without prefix or Base64, so nothing marks a value as sealed.
// Decryption is therefore tried first, and on failure the stored bytes are taken as text, which
// strictUtf8 still rejects when they are not valid UTF-8.
std::optional<QString> ClipStore::decodeTextColumn(const SQLiteStatement& statement, int index) const {
    if (statement.isNull(index)) return std::nullopt;
    const QByteArray stored = statement.columnBlob(index);
    if (stored.isEmpty()) return std::nullopt;
    QByteArray bytes;
    try {
        bytes = encryptionManager_->decryptData(stored);
    } catch (const std::exception&) {
        bytes = stored;  // text written before the vault sealed texts
    }
    return strictUtf8(bytes);
}

// --- schema_meta ---

std::optional<QString> ClipStore::metaValue(const QString& key) {
    SQLiteStatement statement = prepare(selectMetaValueSQL, ClipStoreErrorCode::prepare, "prepare metaValue");
    statement.bindText(1, key);
    // A missing key gives none, which the at-rest pass takes as not done, since it compares with
    // "1".
    if (!nextRow(statement, "step metaValue")) return std::nullopt;
    return statement.columnOptionalText(0);
}

// The value comes before the key here, while the statement takes the key first. Both are strings,
// so swapped arguments would compile unnoticed.
void ClipStore::setMetaValue(const QString& value, const QString& key) {
    prepareAndStep(upsertMetaValueSQL, [&](SQLiteStatement& statement) {
        statement.bindText(1, key);
        statement.bindText(2, value);
    });
}

// --- At-rest pass ---

void ClipStore::handleVaultUnlock() {
    onQueue([this] { enforceAtRestPrivacyForCurrentMode(); });
}

void ClipStore::enforceAtRestPrivacyForCurrentMode() {
    // Plain mode changes nothing: values sealed earlier stay sealed, and
    // decodePreviewTextFromStorage gives none for them.
    if (!encryptionManager_->isEncryptedMode()) return;
    // One key for the whole pass: a vault that locks half-way must not make
    // the remaining rows seal to nothing and be erased.
    const std::optional<SecureBytes> key = encryptionManager_->masterKey();
    // Nothing can be sealed without a key, so clear values are erased. A later pass with a key can
    // rebuild the previews from the stored texts, but not the titles. The markers are left as they
    // were.
    if (!key) {
        execute(
            "UPDATE contents SET preview_text = NULL WHERE preview_text IS NOT NULL AND "
            "kavra_is_encrypted_preview_storage(preview_text) = 0;");
        execute(
            "UPDATE events SET window_title = NULL WHERE window_title IS NOT NULL AND window_title != '' AND "
            "kavra_is_encrypted_preview_storage(window_title) = 0;");
        deleteContentFTSIfNeeded();
        return;
    }
    if (metaValue(previewMarkerKey) != QStringLiteral("1")) {
        migratePreviewTextToEncryptedFormatIfNeeded(*key);
        markSealedIfNothingLeft(existsUnsealedPreviewSQL, previewMarkerKey);
    }
    // Runs whatever the marker says, because previews erased by a pass without a key are NULL and
    // can only be filled in here. It follows the migration so that previews erased there for
    // failing to seal get another try.
    backfillMissingEncryptedPreviewTextIfNeeded(*key);
    if (metaValue(windowTitleMarkerKey) != QStringLiteral("1")) {
        migrateWindowTitlesToEncryptedFormatIfNeeded(*key);
        markSealedIfNothingLeft(existsUnsealedWindowTitleSQL, windowTitleMarkerKey);
    }
    deleteContentFTSIfNeeded();
}

// The marker stops the pass for good, so it is set only once no value is left
// in clear; a pass cut short runs again at the next open or unlock. One scan,
// only while the marker is missing.
void ClipStore::markSealedIfNothingLeft(const char* existsUnsealedSQL, const QString& markerKey) {
    SQLiteStatement statement =
        prepare(existsUnsealedSQL, ClipStoreErrorCode::prepare, "prepare markSealedIfNothingLeft");
    // SELECT EXISTS gives exactly one row, so SQLITE_DONE is an error here too.
    const int status = statement.step();
    if (status != SQLITE_ROW)
        throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("step markSealedIfNothingLeft"),
                              existsUnsealedSQL);
    const bool unsealedLeft = statement.columnInt(0) != 0;
    // Ends the read before setMetaValue writes.
    statement = SQLiteStatement();
    if (unsealedLeft) {
        qCWarning(lcClipStore, "Sealing pass stopped early; %s stays unset until it completes",
                  qUtf8Printable(markerKey));
        return;
    }
    setMetaValue(QStringLiteral("1"), markerKey);
}

// The full-text table would keep searchable pieces of the texts outside the sealed columns.
// Looking for one row first spares a write on each pass that finds it empty.
void ClipStore::deleteContentFTSIfNeeded() {
    SQLiteStatement statement = prepare("SELECT EXISTS(SELECT 1 FROM content_fts LIMIT 1);",
                                        ClipStoreErrorCode::prepare, "prepare content_fts exists");
    const bool hasRows = nextRow(statement, "step content_fts exists") && statement.columnInt(0) == 1;
    // Releases the read on content_fts before rows are deleted from it.
    statement = SQLiteStatement();
    if (hasRows) execute("DELETE FROM content_fts;");
}

// The select must give the row's id in column 0 and its text in column 1; the update must take the
// text as parameter 1 and the id as parameter 2.
void ClipStore::sealTextColumn(const char* selectSQL, const char* selectOperation, const char* updateSQL,
                               const char* updateOperation, const char* stepOperation, const SecureBytes& key) {
    SQLiteStatement reader = prepare(selectSQL, ClipStoreErrorCode::prepare, selectOperation);
    SQLiteStatement writer = prepare(updateSQL, ClipStoreErrorCode::prepare, updateOperation);
    while (nextRow(reader, stepOperation)) {
        if (reader.isNull(1)) continue;
        const QString value = reader.columnText(1);
        // The writer updates the table the reader is still walking. A row met again, or sealed by
        // an earlier interrupted run, is skipped here and not sealed twice.
        if (encryptedPreviewStorageLooksValid(value.toUtf8())) continue;
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        writer.resetAndClear();
        // A value that cannot be sealed is erased rather than left readable.
        writer.bindText(1, sealWithKey(value, key));
        writer.bindInt64(2, reader.columnInt64(0));
        const int result = writer.step();
        if (result != SQLITE_DONE)
            throw makeSQLiteError(ClipStoreErrorCode::step, result, QString::fromUtf8(stepOperation), updateSQL);
    }
}

// Opens no transaction of its own, unlike the titles: a failure part-way can leave some rows
// sealed, and the next run takes up the rest because the marker is still unset.
void ClipStore::migratePreviewTextToEncryptedFormatIfNeeded(const SecureBytes& key) {
    sealTextColumn(selectPreviewsSQL, "prepare migratePreviewTextToEncryptedFormatIfNeeded", updatePreviewSQL,
                   "prepare migratePreviewText update", "step migratePreviewText update", key);
}

void ClipStore::migrateWindowTitlesToEncryptedFormatIfNeeded(const SecureBytes& key) {
    // Titles cannot be rebuilt from anything else: all of them or none.
    runTransaction([&] {
        sealTextColumn(selectWindowTitlesSQL, "prepare migrateWindowTitles", updateWindowTitleSQL,
                       "prepare migrateWindowTitles update", "step migrateWindowTitles update", key);
    });
}

void ClipStore::backfillMissingEncryptedPreviewTextIfNeeded(const SecureBytes& key) {
    SQLiteStatement reader = prepare(selectMissingPreviewsSQL, ClipStoreErrorCode::prepare,
                                     "prepare backfillMissingEncryptedPreviewTextIfNeeded");
    SQLiteStatement writer =
        prepare(updateMissingPreviewSQL, ClipStoreErrorCode::prepare, "prepare backfill preview update");
    while (nextRow(reader, "step backfillMissingEncryptedPreviewTextIfNeeded")) {
        const QByteArray stored = reader.columnBlob(3);
        if (stored.isEmpty()) continue;
        std::optional<QString> text;
        try {
            text = strictUtf8(Crypto::openAesGcm(key, stored));
        } catch (const CryptoError&) {
            // The preview stays NULL, so the next pass tries this row again; one bad box does not
            // stop the others.
            continue;
        }
        if (!text) continue;
        const std::optional<QString> preview =
            ContentIdentity::makePreviewText(*text, reader.columnInt64(1) != 0, reader.columnInt64(2) != 0);
        if (!preview) continue;
        const std::optional<QString> sealed = sealWithKey(*preview, key);
        if (!sealed) continue;
        writer.resetAndClear();
        writer.bindText(1, *sealed);
        writer.bindInt64(2, reader.columnInt64(0));
        const int result = writer.step();
        if (result != SQLITE_DONE)
            throw makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("step backfill preview update"),
                                  updateMissingPreviewSQL);
    }
}

// --- Export crypto context ---

ClipStore::MigrationExportCryptoContext ClipStore::MigrationExportCryptoContext::capture(
    const EncryptionManaging& encryptionManager) {
    MigrationExportCryptoContext context;
    context.mode = encryptionManager.isEncryptedMode() ? SecurityMode::encrypted : SecurityMode::plain;
    // The key may be none when the vault is locked. Capturing still succeeds, and decryptData
    // throws in encrypted mode.
    context.masterKey = encryptionManager.masterKey();
    return context;
}

QByteArray ClipStore::MigrationExportCryptoContext::decryptData(const QByteArray& data) const {
    // The mode decides before the key does: in plain mode data is returned unchanged even if a key
    // was captured.
    if (mode == SecurityMode::plain) return data;
    if (!masterKey) throw EncryptionError::locked();
    return Crypto::openAesGcm(*masterKey, data);
}

void ClipStore::prepareMigrationExportUsingCurrentEncryptionState() {
    // Captured before the lock is taken, so the encryption manager is not called while it is held.
    MigrationExportCryptoContext context = MigrationExportCryptoContext::capture(*encryptionManager_);
    const std::lock_guard guard(migrationExportLock_);
    migrationExportCryptoContext_ = std::move(context);
}

QByteArray ClipStore::decryptMigrationExportPayload(const QByteArray& data) const {
    {
        const std::lock_guard guard(migrationExportLock_);
        // The lock is held through the decryption, so a new capture cannot replace the context
        // while it is in use.
        if (migrationExportCryptoContext_) return migrationExportCryptoContext_->decryptData(data);
    }
    // With no captured context the live manager decides, outside the lock.
    return encryptionManager_->decryptData(data);
}

}  // namespace kavra
