// The migration stream: every stored content, oldest first, with its events
// and rich types, every payload opened with the captured crypto context.
#include "Services/Storage/ClipStore.h"

#include "Models/JsonCoding.h"
#include "Platform/Crypto.h"
#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QByteArrayView>

#include <chrono>
#include <exception>
#include <thread>

namespace kavra {
namespace {

// Counts every row of contents, including those the stream later leaves out, so the total can be
// higher than what streamMigrationClips returns.
constexpr const char* countMigrationClipsSQL = "SELECT COUNT(*) FROM contents;";

// streamMigrationClipsImpl reads these columns by position, so a change of order here has to be
// made there too. The LEFT JOINs keep a content that has no text or no image row: its column 4 or
// 5 is then null. A null has_files falls back to has_rich, a null is_sensitive to 0.
constexpr const char* streamMigrationContentsSQL =
    "SELECT c.content_id, c.kind, COALESCE(c.has_files, c.has_rich), COALESCE(c.is_sensitive, 0), t.data, "
    "i.image_path\n"
    "FROM contents c\n"
    "LEFT JOIN content_texts t ON c.content_id = t.content_id\n"
    "LEFT JOIN content_images i ON c.content_id = i.content_id\n"
    "ORDER BY c.created_at ASC;";

// Oldest first matters: the first event of the result gives the clip its appBundle and appName. An
// event whose app has no stored icon still comes back, with column 6 null.
constexpr const char* migrationEventsSQL =
    "SELECT e.external_id, e.event_type, e.event_time, e.app_bundle, e.app_name, e.window_title, ai.icon_data\n"
    "FROM events e\n"
    "LEFT JOIN app_icons ai ON ai.bundle_id = e.app_bundle\n"
    "WHERE e.content_id = ?\n"
    "ORDER BY e.event_time ASC;";

constexpr const char* migrationRichTypesSQL =
    "SELECT item_index, type_id, data FROM content_rich_types WHERE content_id = ? ORDER BY item_index, id;";

// A kind that clipKindFromRaw does not know becomes textOnly, so the clip still moves instead of
// being dropped.
ClipKind migratableKind(int stored) { return clipKindFromRaw(stored).value_or(ClipKind::textOnly); }

}  // namespace

// Opens every payload of one pass: plain bytes as they are, sealed boxes
// through one cipher context for the whole pass.
class ClipStore::MigrationPayloadOpener {
public:
    // Leaves opener_ null in plain mode, without a key, or when the cipher refuses the key. open()
    // checks the mode first, so only encrypted payloads depend on it.
    explicit MigrationPayloadOpener(const MigrationExportCryptoContext& context) : mode_(context.mode) {
        if (mode_ != SecurityMode::encrypted || !context.masterKey) return;
        try {
            opener_ = std::make_unique<Crypto::AesGcmOpener>(*context.masterKey);
        } catch (const CryptoError&) {
            // A key the cipher refuses opens nothing; every payload fails and is counted.
        }
    }

    // The plain bytes; none when the payload does not open.
    std::optional<QByteArray> open(QByteArrayView stored) {
        // This constructor copies the bytes, so the result stays valid after the buffer behind the
        // view is gone.
        if (mode_ == SecurityMode::plain) return QByteArray(stored.data(), stored.size());
        if (!opener_) return std::nullopt;
        try {
            return opener_->open(stored);
        } catch (const CryptoError&) {
            return std::nullopt;
        }
    }

private:
    SecurityMode mode_;
    std::unique_ptr<Crypto::AesGcmOpener> opener_;
};

qint64 ClipStore::countMigrationClips() {
    return onQueue([this]() -> qint64 {
        SQLiteStatement statement =
            prepare(countMigrationClipsSQL, ClipStoreErrorCode::migrationPrepare, "prepare countMigrationClips");
        return nextRow(statement, "step countMigrationClips") ? statement.columnInt64(0) : 0;
    });
}

// The context is taken before the work goes to the queue, so one mode and one key serve the whole
// pass. The guard is declared first: it also runs when taking the context throws, and last of the
// locals.
qint64 ClipStore::streamMigrationClips(const std::function<void(const MigratableClip&)>& handler) {
    // However the pass ends, no copy of the key outlives it here.
    struct WipeKeyAfterPass {
        ClipStore& store;
        ~WipeKeyAfterPass() { store.wipeMigrationExportKey(); }
    } wipeAfterPass{*this};
    const MigrationExportCryptoContext context = currentMigrationExportCryptoContext();
    return onQueue([&] { return streamMigrationClipsImpl(handler, context); });
}

ClipStore::MigrationExportCryptoContext ClipStore::currentMigrationExportCryptoContext() const {
    // A context already stored for the export wins over a fresh capture. It is copied under the
    // lock, so the checks below work on a private copy.
    std::optional<MigrationExportCryptoContext> context;
    {
        const std::lock_guard guard(migrationExportLock_);
        context = migrationExportCryptoContext_;
    }
    // Made outside our lock: the vault takes its own.
    if (!context) context = MigrationExportCryptoContext::capture(*encryptionManager_);
    // Fails before any row is read; otherwise every payload of the pass would fail to open and be
    // counted one by one.
    if (context->mode == SecurityMode::encrypted && !context->masterKey) throw EncryptionError::locked();
    return std::move(*context);
}

// Only the key goes; the stored context keeps its mode. While an encrypted context stays there
// without its key, currentMigrationExportCryptoContext finds it and throws locked instead of
// capturing again.
void ClipStore::wipeMigrationExportKey() {
    const std::lock_guard guard(migrationExportLock_);
    if (migrationExportCryptoContext_ && migrationExportCryptoContext_->masterKey) {
        migrationExportCryptoContext_->masterKey->wipe();
        migrationExportCryptoContext_->masterKey.reset();
    }
}

// Counts payloads, not clips, and is written once at the end of a pass: during one it still shows
// the previous numbers. Each required failure is counted here as well.
qint64 ClipStore::migrationExportSkippedPayloadCount() const {
    const std::lock_guard guard(migrationExportLock_);
    return migrationExportSkippedPayloadCount_;
}

qint64 ClipStore::migrationExportRequiredPayloadFailureCount() const {
    const std::lock_guard guard(migrationExportLock_);
    return migrationExportRequiredPayloadFailureCount_;
}

void ClipStore::storeMigrationExportCounts(qint64 skipped, qint64 requiredFailures) {
    const std::lock_guard guard(migrationExportLock_);
    migrationExportSkippedPayloadCount_ = skipped;
    migrationExportRequiredPayloadFailureCount_ = requiredFailures;
}

// Hands over a clip only when each non-empty text and each image it has could be opened; icons,
// titles and rich types that fail are merely missing from it. Returns the number of handler calls
// that came back without throwing.
qint64 ClipStore::streamMigrationClipsImpl(const std::function<void(const MigratableClip&)>& handler,
                                           const MigrationExportCryptoContext& cryptoContext) {
    std::optional<SQLiteStatement> contents;
    try {
        contents =
            prepare(streamMigrationContentsSQL, ClipStoreErrorCode::migrationPrepare, "prepare streamMigrationClips");
    } catch (const ClipStoreError&) {
        // Without this the counts of an earlier pass would be taken for those of the one that
        // never began.
        storeMigrationExportCounts(0, 0);
        throw;
    }

    MigrationPassState pass;
    MigrationPayloadOpener opener(cryptoContext);
    qint64 handedOver = 0;
    // Kept until the counts are stored, so they are up to date for a pass that failed halfway too.
    std::exception_ptr failure;
    try {
        // Without these every clip would move without its events or rich
        // types, and a switch would then delete the source.
        SQLiteStatement events = prepare(migrationEventsSQL, ClipStoreErrorCode::prepare, "prepare loadEvents");
        SQLiteStatement richTypes =
            prepare(migrationRichTypesSQL, ClipStoreErrorCode::prepare, "prepare loadRichTypes");

        // A step that fails ends the pass with its error, never as if the
        // table ended there: a switch would then delete every later clip.
        while (nextRow(*contents, "step streamMigrationClips")) {
            const qint64 contentId = contents->columnInt64(0);
            MigratableClip clip;
            clip.kind = migratableKind(contents->columnInt(1));
            clip.isFile = contents->columnInt(2) != 0;
            clip.isSensitive = contents->columnInt(3) != 0;

            // Only noted for now, so that the image is still tried and counted. A clip with
            // unreadable text and a missing image file adds 2 to both counters, though it is one
            // clip.
            bool textFailed = false;
            if (!contents->isNull(4)) {
                const QByteArray stored = contents->columnBlob(4);
                // An empty text is no failure by itself, but it leaves clip.text unset; with no
                // image either, the clip is counted and left out further down.
                if (!stored.isEmpty()) {
                    std::optional<QByteArray> opened = opener.open(stored);
                    if (opened) clip.text = strictUtf8(*opened);
                    if (!clip.text) {
                        ++pass.skipped;
                        ++pass.requiredFailures;
                        textFailed = true;
                    }
                }
            }

            if (!contents->isNull(5)) {
                const std::optional<QByteArray> file = readBlobFile(blobsDir_, contents->columnText(5));
                if (!file) {
                    ++pass.skipped;
                    ++pass.requiredFailures;
                    continue;
                }
                clip.imageData = opener.open(*file);
                if (!clip.imageData) {
                    ++pass.skipped;
                    ++pass.requiredFailures;
                    continue;
                }
            }

            if (textFailed) continue;
            if (!clip.text && !clip.imageData) {
                ++pass.skipped;
                ++pass.requiredFailures;
                continue;
            }

            clip.events = loadMigrationEvents(contentId, events, opener, pass);
            clip.richTypes = loadMigrationRichTypes(contentId, richTypes, opener, pass);
            if (!clip.events.isEmpty()) {
                clip.appBundle = clip.events.first().appBundle;
                clip.appName = clip.events.first().appName;
            }

            // True only while the handler runs. It is cleared on both ways out, since an exception
            // from the handler ends the pass and would otherwise leave it set.
            migrationCallbackRunning_ = true;
            try {
                handler(clip);
            } catch (...) {
                migrationCallbackRunning_ = false;
                throw;
            }
            migrationCallbackRunning_ = false;
            ++handedOver;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The other two statements ended with the try block; this one is released here, before the
    // error or the result leaves.
    contents.reset();
    storeMigrationExportCounts(pass.skipped, pass.requiredFailures);
    if (failure) std::rethrow_exception(failure);
    return handedOver;
}

// One prepared statement serves all clips, so it is reset before each new id is bound. Failures to
// step throw and end the whole pass.
QList<MigratableEvent> ClipStore::loadMigrationEvents(qint64 contentId, SQLiteStatement& statement,
                                                      MigrationPayloadOpener& opener, MigrationPassState& pass) {
    QList<MigratableEvent> result;
    statement.resetAndClear();
    statement.bindInt64(1, contentId);
    while (nextRow(statement, "step loadEvents")) {
        MigratableEvent event;
        const std::optional<ClipEventType> type = clipEventTypeFromRaw(statement.columnInt(1));
        if (!type) continue;  // a type this version does not know is left out, uncounted
        event.type = *type;
        event.id = statement.columnOptionalText(0);
        event.time = statement.columnInt64(2);
        event.appBundle = statement.columnOptionalText(3);
        event.appName = statement.columnOptionalText(4);

        if (const std::optional<QString> title = statement.columnOptionalText(5)) {
            // The prefix alone tells a sealed title from a plain one, whatever the mode; a title
            // without it is passed on unchanged.
            if (title->startsWith(sealedTextPrefix)) {
                // A title that does not open is left out and not counted.
                if (const std::optional<QByteArray> box = decodeStrictBase64(title->mid(sealedTextPrefix.size())))
                    if (const std::optional<QByteArray> opened = opener.open(*box))
                        event.windowTitle = strictUtf8(*opened);
            } else {
                event.windowTitle = title;
            }
        }

        if (!statement.isNull(6)) {
            // Both caches live in the pass, so an icon is opened once per app, not per event. A
            // failure is remembered too but counted each time: three events of an app whose icon
            // does not open add 3 to skipped after a single try.
            const QString key = event.appBundle.value_or(QString());
            if (const auto cached = pass.iconCache.constFind(key); cached != pass.iconCache.cend()) {
                event.appIconData = *cached;
            } else if (pass.failedIconKeys.contains(key)) {
                ++pass.skipped;
            } else if (std::optional<QByteArray> icon = opener.open(statement.columnBlob(6))) {
                pass.iconCache.insert(key, *icon);
                event.appIconData = std::move(icon);
            } else {
                pass.failedIconKeys.insert(key);
                ++pass.skipped;
            }
        }
        result.append(std::move(event));
    }
    return result;
}

QList<MigratableRichType> ClipStore::loadMigrationRichTypes(qint64 contentId, SQLiteStatement& statement,
                                                            MigrationPayloadOpener& opener, MigrationPassState& pass) {
    QList<MigratableRichType> result;
    statement.resetAndClear();
    statement.bindInt64(1, contentId);
    while (nextRow(statement, "step loadRichTypes")) {
        if (statement.isNull(1) || statement.isNull(2)) continue;
        std::optional<QByteArray> data = opener.open(statement.columnBlob(2));
        // Counted as skipped but not as a required failure: the clip still moves, without this
        // type.
        if (!data) {
            ++pass.skipped;
            continue;
        }
        result.append({.itemIndex = statement.columnInt(0), .typeId = statement.columnText(1), .data = *data});
    }
    return result;
}

// Copies the whole log into the database and truncates it, or throws. It retries inside onQueue,
// so the queue is held for as long as that takes.
void ClipStore::checkpointDurably() {
    onQueue([this] {
        // The background checkpoint connection may hold the log for a while
        // on a busy machine; the switch's commit waits for it rather than fail.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            int logFrames = 0;
            int copiedFrames = 0;
            const int result =
                sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
            if (result == SQLITE_OK) return;
            // The low byte is the primary result code, so extended codes count as busy too:
            // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
            const bool busy = (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED;
            // Checked after a try, so at least one is made, and any error other than busy or
            // locked throws at once.
            if (!busy || std::chrono::steady_clock::now() > deadline)
                throw makeSQLiteError(ClipStoreErrorCode::execute, result, QStringLiteral("checkpointDurably"),
                                      "PRAGMA wal_checkpoint(TRUNCATE);");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

}  // namespace kavra
