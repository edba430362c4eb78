// The store's connection, queue, statement routines, transactions, SQL
// functions and normalized-text cache.
#include "Services/Storage/ClipStore.h"

#include "Platform/PrivateFile.h"
#include "Services/Search/SearchNormalization.h"
#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/ClipStoreMaintenance.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>

namespace kavra {

Q_LOGGING_CATEGORY(lcClipStore, "app.kavra.ClipboardManager.ClipStore")

namespace {

// A new database file is created 0600 before SQLite opens it; SQLite gives its
// -wal and -shm files the database file's mode. An existing file is left as it is.
void createPrivateFileIfAbsent(const QByteArray& nativePath) {
    const int fd = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
    // Any other failure is reported by sqlite3_open with its own message.
}

// SQLite follows a link in place of the database or its -wal and -shm files,
// and creates a dangling link's target with its own default mode: the history
// could land outside its private folder, readable by others. The link's path
// when there is one.
std::optional<QString> symbolicLinkAmongDatabaseFiles(const QByteArray& nativePath) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QByteArray path = nativePath + suffix;
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode)) return QFile::decodeName(path);
    }
    return std::nullopt;
}

// Counted without a branch per unit, in a loop the compiler vectorizes: it
// runs over every text a search caches, most of them long and ASCII.
std::size_t utf8Length(QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    std::size_t twoOrMore = 0;
    std::size_t threeOrMore = 0;
    std::size_t surrogates = 0;
    // Counted in blocks on counters as wide as the units, which vectorize
    // without widening.
    constexpr qsizetype block = 0xFFFF;
    for (qsizetype start = 0; start < size; start += block) {
        const qsizetype end = std::min(size, start + block);
        std::uint16_t blockTwo = 0;
        std::uint16_t blockThree = 0;
        std::uint16_t blockSurrogates = 0;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t unit = units[i];
            blockTwo += unit >= 0x80;
            blockThree += unit >= 0x800;
            blockSurrogates += (unit & 0xF800) == 0xD800;
        }
        twoOrMore += blockTwo;
        threeOrMore += blockThree;
        surrogates += blockSurrogates;
    }
    std::size_t bytes = static_cast<std::size_t>(size) + twoOrMore + threeOrMore;
    // A surrogate pair is 4 bytes, not 3 + 3; a lone surrogate is written as U+FFFD, 3.
    for (qsizetype i = 0; surrogates > 0 && i + 1 < size; ++i) {
        if (QChar::isHighSurrogate(units[i]) && QChar::isLowSurrogate(units[i + 1])) {
            bytes -= 2;
            ++i;
        }
    }
    return bytes;
}

QByteArrayView valueBytes(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text) return {};
    return QByteArrayView(text, sqlite3_value_bytes(value));
}

void normalizeSearchFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    }
    // By byte length: text after a NUL character is part of the value.
    const QByteArrayView text = valueBytes(argv[0]);
    if (text.data() == nullptr && sqlite3_errcode(sqlite3_context_db_handle(context)) == SQLITE_NOMEM) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const QByteArray normalized = normalizeForSearch(QString::fromUtf8(text)).toUtf8();
    sqlite3_result_text64(context, normalized.constData(), static_cast<sqlite3_uint64>(normalized.size()),
                          SQLITE_TRANSIENT, SQLITE_UTF8);
}

void encryptedPreviewStorageFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int(context, ClipStore::encryptedPreviewStorageLooksValid(valueBytes(argv[0])) ? 1 : 0);
}

// The commit stands whatever a later step does; its failure is only logged.
void runPostCommitStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        qCWarning(lcClipStore, "Step after commit failed: %s", error.what());
    }
}

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

// --- SQLiteStatement ---

sqlite3_stmt* SQLiteStatementCache::take(const char* sql) {
    const auto it = idle_.find(std::string_view(sql));
    if (it == idle_.end() || it->second.empty()) return nullptr;
    sqlite3_stmt* statement = it->second.back();
    it->second.pop_back();
    return statement;
}

void SQLiteStatementCache::giveBack(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const char* sql = sqlite3_sql(statement);
    const std::size_t length = sql ? std::strlen(sql) : 0;
    if (!sql || length > maxTextBytes) {
        sqlite3_finalize(statement);
        return;
    }
    auto it = idle_.find(std::string_view(sql, length));
    if (it == idle_.end()) {
        if (idle_.size() >= maxTexts) {
            sqlite3_finalize(statement);
            return;
        }
        it = idle_.emplace(std::string(sql, length), std::vector<sqlite3_stmt*>{}).first;
    }
    it->second.push_back(statement);
}

void SQLiteStatementCache::clear() {
    for (auto& [sql, statements] : idle_)
        for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    idle_.clear();
}

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      cache_(std::exchange(other.cache_, nullptr)),
      bindStatus_(other.bindStatus_) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        release();
        statement_ = std::exchange(other.statement_, nullptr);
        cache_ = std::exchange(other.cache_, nullptr);
        bindStatus_ = other.bindStatus_;
    }
    return *this;
}

void SQLiteStatement::release() {
    if (!statement_) return;
    if (cache_) {
        cache_->giveBack(statement_);
    } else {
        sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
    cache_ = nullptr;
}

void SQLiteStatement::remember(int status) {
    if (status != SQLITE_OK && bindStatus_ == SQLITE_OK) bindStatus_ = status;
}

void SQLiteStatement::bindText(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    remember(sqlite3_bind_text64(statement_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SQLiteStatement::bindText(int index, const std::optional<QString>& text) {
    if (text) {
        bindText(index, *text);
    } else {
        bindNull(index);
    }
}

void SQLiteStatement::bindBlob(int index, const QByteArray& bytes) {
    // A null data pointer would bind NULL; an empty blob stays a blob.
    if (bytes.isEmpty()) {
        remember(sqlite3_bind_zeroblob(statement_, index, 0));
        return;
    }
    remember(sqlite3_bind_blob64(statement_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                 SQLITE_TRANSIENT));
}

void SQLiteStatement::bindBlobInPlace(int index, const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        bindBlob(index, bytes);
        return;
    }
    remember(sqlite3_bind_blob64(statement_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                 SQLITE_STATIC));
}

void SQLiteStatement::bindBlob(int index, const std::optional<QByteArray>& bytes) {
    if (bytes) {
        bindBlob(index, *bytes);
    } else {
        bindNull(index);
    }
}

void SQLiteStatement::bindInt64(int index, qint64 value) { remember(sqlite3_bind_int64(statement_, index, value)); }

void SQLiteStatement::bindInt(int index, int value) { remember(sqlite3_bind_int(statement_, index, value)); }

void SQLiteStatement::bindNull(int index) { remember(sqlite3_bind_null(statement_, index)); }

int SQLiteStatement::step() {
    if (bindStatus_ != SQLITE_OK) return bindStatus_;
    return sqlite3_step(statement_);
}

void SQLiteStatement::resetAndClear() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bindStatus_ = SQLITE_OK;
}

QString SQLiteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
}

std::optional<QString> SQLiteStatement::columnOptionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return columnText(column);
}

QByteArray SQLiteStatement::columnBlob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    if (!bytes) return QByteArray();
    return QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(statement_, column));
}

QByteArrayView SQLiteStatement::columnBlobView(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    if (!bytes) return {};
    return QByteArrayView(static_cast<const char*>(bytes), sqlite3_column_bytes(statement_, column));
}

// --- Construction and teardown ---

namespace {

// A blob file is written before its transaction commits and removed after a
// delete commits, so a crash in between leaves a file no row names; so can a
// temporary file cut off mid-write. The folder is swept in steps that are
// queue items of their own, asked for once the store has been idle for a
// moment: swept at once, a large folder took most of a second, and the first
// search after launch waited behind it; stepped between other calls, each
// call of a search waited behind a step. A step runs between two other
// items, never inside a write, so what it finds is committed. When a look-up
// fails the file is kept.
constexpr qsizetype blobSweepStepNames = 256;

}  // namespace

void ClipStore::sweepOrphanedBlobFiles(ClipStore* store, const std::shared_ptr<BlobSweep>& sweep) {
    const bool more = !sweep->stopped && store->continueBlobSweep(*sweep, blobSweepStepNames);
    store->maintenance_->sweepStepDone(more, sweep->deferred);
}

bool ClipStore::continueBlobSweep(BlobSweep& sweep, qsizetype names) {
    if (sweep.stopped || !db_) return false;
    if (!sweep.files) sweep.files.emplace(blobsDir_);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM contents WHERE content_id = ?;", -1, &statement, nullptr) != SQLITE_OK) {
        qCWarning(lcClipStore, "Blob sweep skipped: %s", sqlite3_errmsg(db_));
        sqlite3_finalize(statement);
        sweep.stopped = true;
        return false;
    }
    const auto isStored = [&](qint64 contentId) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, contentId);
        return sqlite3_step(statement) != SQLITE_DONE;
    };
    // While another store uses the folder the sweep waits for a later turn:
    // a file of that store's open transaction has no committed row yet.
    // So does it while a file is written off the queue: its temporary file
    // is no crash's left-over.
    bool more = true;
    sweep.deferred = false;
    for (qsizetype left = names; more && left > 0; left -= blobSweepStepNames) {
        const std::unique_lock alone = blobFolderUse_.alone();
        const std::unique_lock noWriter(offQueueBlobWrites_, std::try_to_lock);
        if (!alone.owns_lock() || !noWriter.owns_lock()) {
            sweep.deferred = true;
            break;
        }
        // The step's look-ups in one read: each on its own took and dropped
        // the file's locks, most of the time of a sweep of a large folder.
        bool reading = false;
        try {
            reading = beginRead();
        } catch (const ClipStoreError& error) {
            qCWarning(lcClipStore, "Blob sweep reads without a transaction: %s", qUtf8Printable(error.description()));
        }
        more = sweep.files->step(std::min(left, blobSweepStepNames), isStored);
        if (reading) endRead();
    }
    sqlite3_finalize(statement);
    if (!more) {
        sweep.stopped = true;
        if (const int removed = sweep.files->removed(); removed > 0)
            qCInfo(lcClipStore, "Removed %d orphaned blob files", removed);
    }
    return more;
}

ClipStore::ClipStore(const QString& databasePath, const QString& blobsDirectory,
                     std::shared_ptr<EncryptionManaging> encryptionManager,
                     std::shared_ptr<const AppIconProviding> appIconProvider)
    : dbQueue_(QStringLiteral("kavra.clipstore.db")),
      encryptionManager_(std::move(encryptionManager)),
      blobsDir_(blobsDirectory),
      blobFolderUse_(blobsDirectory),
      normalizedTextCache_(normalizedTextCacheCostLimit),
      fullTextSlices_(std::make_shared<FullTextSlices>(FullTextSlices{.store = this})),
      postFullTextSlice_([this](std::function<void()> item) { dbQueue_.async(std::move(item)); }),
      appIconProvider_(std::move(appIconProvider)) {
    if (!encryptionManager_) throw std::invalid_argument("ClipStore needs an encryption manager");
    createPrivateDirectories(QFileInfo(databasePath).absolutePath());
    createPrivateDirectories(blobsDirectory);
    try {
        onQueue([&] { open(databasePath); });
    } catch (...) {
        if (maintenance_) maintenance_->stop();
        onQueue([this] { closeConnection(); });
        throw;
    }
    // Opening the history at launch need not wait for the sweep.
    blobSweep_ = std::make_shared<BlobSweep>();
    maintenance_->startSweep(
        [this, sweep = blobSweep_] { dbQueue_.async([this, sweep] { sweepOrphanedBlobFiles(this, sweep); }); });
}

ClipStore::~ClipStore() {
    if (dbQueue_.isCurrent()) qFatal("ClipStore released on its own queue");
    // Off the queue, so that a merge step it posted can still run first.
    if (maintenance_) maintenance_->stop(stopRequested_);
    // Not guarded: the program's last owner may well let go of the store on
    // the GUI thread at exit, and closing runs no query of the history.
    dbQueue_.sync([this] {
        // A store closed soon after it opened still leaves the folder swept.
        // Not at a quit, which must not wait on a large folder: the next open sweeps it.
        if (blobSweep_ && !stopRequested_) continueBlobSweep(*blobSweep_, std::numeric_limits<qsizetype>::max());
        catchUpFullText();
        // Nor on copying a large log into the file (seconds after an import):
        // the next open reads it as it is.
        if (stopRequested_ && db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        closeConnection();
    });
}

void ClipStore::open(const QString& databasePath) {
    const QByteArray nativePath = QFile::encodeName(databasePath);
    const auto refuse = [&](int code, const QString& reason) {
        return ClipStoreError(
            code, QStringLiteral("Failed to open database at ") + databasePath + QStringLiteral(": ") + reason);
    };
    if (const auto link = symbolicLinkAmongDatabaseFiles(nativePath))
        throw refuse(ClipStoreErrorCode::symbolicLink, *link + QStringLiteral(" is a symbolic link"));
    createPrivateFileIfAbsent(nativePath);
    sqlite3* handle = nullptr;
    // No mutex of SQLite's own: the connection is only ever used by the one
    // caller holding the store queue, and the serialized mode's lock and
    // unlock around every step and column read were a tenth of a search.
    const int result = sqlite3_open_v2(nativePath.constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const QString message =
            handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("Unknown sqlite error");
        sqlite3_close(handle);
        throw ClipStoreError(ClipStoreErrorCode::openDatabase, QStringLiteral("Failed to open database at ") +
                                                                   databasePath + QStringLiteral(": ") + message);
    }
    db_ = handle;
    // Bounded: another process holding a lock for good fails the call with
    // "database is locked" instead of stalling the store queue.
    sqlite3_busy_timeout(db_, lockWaitMilliseconds);
    // Such a file would open and then fail every capture.
    if (sqlite3_db_readonly(db_, "main") == 1)
        throw refuse(ClipStoreErrorCode::readOnlyDatabase, QStringLiteral("the file is read-only"));
    // Before any statement that writes: a file of a later version may differ
    // in ways this one cannot see, and is left byte for byte as it is.
    const int version = schemaUserVersionBeforeWriting();
    if (version < 0 || version > currentSchemaVersion)
        throw refuse(ClipStoreErrorCode::unsupportedVersion,
                     QStringLiteral("schema version %1 is not one this version reads (0 to %2)")
                         .arg(version)
                         .arg(currentSchemaVersion));
    execute("PRAGMA journal_mode=WAL;");
    execute("PRAGMA synchronous=NORMAL;");
    execute("PRAGMA foreign_keys=ON;");
    // What is deleted is overwritten, free pages included, whatever the
    // library's own default: a deleted or pruned text stays readable in the
    // file otherwise.
    execute(secureDeleteSQL);
    execute(logSizeLimitSQL);
    foldInLeftOverLog();
    registerSQLiteFunctions();
    verifyFullTextSupport();
    createSchema();
    enforceAtRestPrivacyForCurrentMode();
    catchUpFullTextAfterOpen();
    resumeLargeTextIndexing();
    startMaintenance(nativePath);
}

void ClipStore::foldInLeftOverLog() {
    // A quit leaves the log as it is, to stay within its bound; what was
    // deleted before it is still readable in old frames until they go.
    // Busy while another connection reads it: the maintenance cuts it at
    // the first idle moment instead.
    int logFrames = 0;
    int copiedFrames = 0;
    const int result = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    if (result != SQLITE_OK)
        logSQLiteFailure(ClipStoreErrorCode::execute, result, QStringLiteral("Folding in the log at open failed"));
}

void ClipStore::startMaintenance(const QByteArray& nativePath) {
    // FTS5 would otherwise merge index segments inside the commit of every
    // 64th copy or so, tens of milliseconds each on a large history; the
    // merges run in idle time instead (runFullTextMergeStep). A burst of
    // writes without idle time is still bounded by FTS5's crisis merge.
    SQLiteStatement automerge = prepare("SELECT v FROM content_fts_config WHERE k = 'automerge';",
                                        ClipStoreErrorCode::prepare, "sqlite3_prepare_v2 failed");
    const bool merging = automerge.step() != SQLITE_ROW || automerge.columnInt64(0) != 0;
    automerge = SQLiteStatement();
    if (merging) execute("INSERT INTO content_fts(content_fts, rank) VALUES('automerge', 0);");

    maintenance_ = std::make_unique<ClipStoreMaintenance>(
        nativePath, lastActivity_, [this] { dbQueue_.async([this] { runFullTextMergeStep(); }); },
        [this] { dbQueue_.async([this] { runFullTextCleanupStep(); }); },
        [this] { dbQueue_.async([this] { cutLog(); }); });
    // A cleanup that a quit or a crash cut short goes on.
    try {
        if (pendingFullTextCleanup()) maintenance_->wantCleanupSteps();
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "Reading the full-text cleanup failed: %s", qUtf8Printable(error.description()));
    }
    sqlite3_wal_hook(
        db_,
        [](void* maintenance, sqlite3* db, const char* schema, int frames) {
            return static_cast<ClipStoreMaintenance*>(maintenance)->walCommitted(db, schema, frames);
        },
        maintenance_.get());
}

void ClipStore::runFullTextMergeStep() {
    bool more = false;
    // A step never lands inside another operation's transaction: every
    // transaction begins and ends within one queue item.
    if (db_ && sqlite3_get_autocommit(db_)) {
        catchUpFullText();
        try {
            // The segments a cleanup leaves are merged once it is done.
            if (!pendingFullTextCleanup()) more = mergeFullTextSegments(64);
        } catch (const ClipStoreError& error) {
            qCWarning(lcClipStore, "Reading the full-text cleanup failed: %s", qUtf8Printable(error.description()));
        }
    }
    maintenance_->mergeStepDone(more);
}

bool ClipStore::mergeFullTextSegments(int pages) {
    try {
        const sqlite3_int64 before = sqlite3_total_changes64(db_);
        prepareAndStep("INSERT INTO content_fts(content_fts, rank) VALUES('merge', ?);",
                       [pages](SQLiteStatement& statement) { statement.bindInt(1, pages); });
        return sqlite3_total_changes64(db_) - before >= 2;  // FTS5's sign that it merged something
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "Full-text merge step failed: %s", qUtf8Printable(error.description()));
        return false;
    }
}

void ClipStore::cutLog() {
    // Between two operations: no transaction of ours is open. A quit leaves
    // the log to the next open.
    const bool free = db_ && sqlite3_get_autocommit(db_) && !stopRequested_;
    maintenance_->cutLog(free ? db_ : nullptr, lockWaitMilliseconds);
}

void ClipStore::runFullTextCleanupStep() {
    bool more = false;
    if (db_ && sqlite3_get_autocommit(db_)) {
        // Steps run between other calls: each is kept near its target time
        // whatever the texts' lengths, which decide what a row costs.
        const auto start = std::chrono::steady_clock::now();
        more = continueFullTextCleanup(fullTextCleanupStepRows_);
        const auto spent = std::chrono::steady_clock::now() - start;
        const double share = std::chrono::duration<double>(ClipStoreMaintenance::cleanupStepTarget) /
                             std::max(spent, decltype(spent)(std::chrono::microseconds(1)));
        // Shrinks at once to the target, grows by at most half.
        fullTextCleanupStepRows_ = std::clamp(
            static_cast<qsizetype>(double(fullTextCleanupStepRows_) * std::min(share, 1.5)),
            minFullTextCleanupStepRows, maxFullTextCleanupStepRows);
        if (!more) maintenance_->wantMergeSteps();
    }
    maintenance_->cleanupStepDone(more);
}

void ClipStore::closeConnection() {
    if (blobSweep_) blobSweep_->stopped = true;
    fullTextSlices_->store = nullptr;  // a slice still queued finds the store gone
    if (!db_) return;
    sqlite3_wal_hook(db_, nullptr, nullptr);
    if (statementCache_) statementCache_->clear();
    sqlite3_close(db_);
    db_ = nullptr;
}

void ClipStore::registerSQLiteFunctions() {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int result = sqlite3_create_function_v2(db_, "kavra_normalize_search", 1, flags, nullptr, normalizeSearchFunction,
                                            nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw makeSQLiteError(ClipStoreErrorCode::prepare, result,
                              QStringLiteral("register normalize search SQL function"));
    result = sqlite3_create_function_v2(db_, "kavra_is_encrypted_preview_storage", 1, flags, nullptr,
                                        encryptedPreviewStorageFunction, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw makeSQLiteError(ClipStoreErrorCode::prepare, result,
                              QStringLiteral("register encrypted preview SQL function"));
}

// Both full-text tables need FTS5 with the trigram tokenizer; an existing file
// would otherwise open and then fail at its first search or write.
void ClipStore::verifyFullTextSupport() {
    execute("CREATE VIRTUAL TABLE temp.kavra_trigram_probe USING fts5(text, tokenize = 'trigram');");
    execute("DROP TABLE temp.kavra_trigram_probe;");
}

// --- Statements ---

ClipStoreError ClipStore::makeSQLiteError(int code, int status, const QString& operation, const char* sql,
                                          const std::optional<QString>& message) const {
    QString description = operation + QStringLiteral(" [status=") + QString::number(status) + QLatin1Char(']');
    const QString said = message ? *message : db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    if (!said.isEmpty()) description += QStringLiteral(": ") + said;
    if (sql) description += QStringLiteral(" | SQL: ") + QString::fromUtf8(sql);
    switch (status & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: {
            ClipStoreError error(ClipStoreErrorCode::historyDamaged, QStringLiteral("History damaged: ") + description,
                                 status);
            // A damaged file does not mend itself: nothing more is written into it.
            if (!damagedHistoryError_) {
                damagedHistoryError_ = error;
                qCCritical(lcClipStore, "%s; writes refused until it is opened again",
                           qUtf8Printable(error.description()));
            }
            return error;
        }
        case SQLITE_IOERR:  // may pass, so it stops nothing
            return ClipStoreError(ClipStoreErrorCode::historyDamaged,
                                  QStringLiteral("History damaged: ") + description, status);
        default: return ClipStoreError(code, description, status);
    }
}

bool ClipStore::nextRow(SQLiteStatement& statement, const char* operation) const {
    const int status = statement.step();
    if (status == SQLITE_ROW) return true;
    requireDone(status, statement, QString::fromUtf8(operation));
    return false;
}

void ClipStore::requireDone(int status, const SQLiteStatement& statement, const QString& operation) const {
    if (status != SQLITE_DONE) throw makeSQLiteError(ClipStoreErrorCode::step, status, operation, statement.sql());
}

void ClipStore::logSQLiteFailure(int code, int status, const QString& operation, const char* sql) const {
    qCWarning(lcClipStore, "%s", qUtf8Printable(makeSQLiteError(code, status, operation, sql).description()));
}

void ClipStore::execute(const char* sql) {
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw makeSQLiteError(ClipStoreErrorCode::execute, result, QStringLiteral("sqlite3_exec failed"), sql);
}

SQLiteStatement ClipStore::prepare(const char* sql, int code, const char* operation) {
    if (!statementCache_) statementCache_ = std::make_unique<SQLiteStatementCache>();
    if (sqlite3_stmt* cached = statementCache_->take(sql)) return SQLiteStatement(cached, statementCache_.get());
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw makeSQLiteError(code, result, QString::fromUtf8(operation), sql);
    }
    return SQLiteStatement(statement, statementCache_.get());
}

std::optional<SQLiteStatement> ClipStore::prepareOrLog(const char* sql, const char* operation) {
    try {
        return prepare(sql, ClipStoreErrorCode::prepare, operation);
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "%s", qUtf8Printable(error.description()));
        return std::nullopt;
    }
}

void ClipStore::prepareAndStep(const char* sql, const std::function<void(SQLiteStatement&)>& binder) {
    SQLiteStatement statement = prepare(sql, ClipStoreErrorCode::prepare, "sqlite3_prepare_v2 failed");
    binder(statement);
    const int result = statement.step();
    if (result != SQLITE_DONE)
        throw makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("sqlite3_step failed"), sql);
}

// --- Transactions ---

void ClipStore::executeKept(const char* sql) {
    SQLiteStatement statement = prepare(sql, ClipStoreErrorCode::execute, "sqlite3_exec failed");
    const int result = statement.handle() ? statement.step() : SQLITE_DONE;
    if (result != SQLITE_DONE && result != SQLITE_ROW)
        throw makeSQLiteError(ClipStoreErrorCode::execute, result, QStringLiteral("sqlite3_exec failed"), sql);
}

bool ClipStore::beginRead() {
    if (!db_ || !sqlite3_get_autocommit(db_)) return false;
    executeKept("BEGIN;");
    return true;
}

void ClipStore::endRead() {
    if (sqlite3_get_autocommit(db_)) return;  // ended already, by an error that rolled it back
    try {
        executeKept("COMMIT;");
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "Ending a read failed: %s", qUtf8Printable(error.description()));
        try {
            execute("ROLLBACK;");
        } catch (const ClipStoreError&) {
            // The first error is the one worth reporting.
        }
    }
}

void ClipStore::runTransaction(const std::function<void()>& body) {
    // Nothing more is written into a file found damaged.
    if (damagedHistoryError_) throw *damagedHistoryError_;
    clearPendingBlobPaths();
    executeKept("BEGIN IMMEDIATE;");
    postCommitSteps_.clear();
    transactionRunning_ = true;
    try {
        body();
        syncPendingBlobFiles();
        executeKept("COMMIT;");
        transactionRunning_ = false;
    } catch (...) {
        transactionRunning_ = false;
        postCommitSteps_.clear();
        try {
            execute("ROLLBACK;");
        } catch (const ClipStoreError&) {
            // The first error is the one worth reporting.
        }
        removePendingBlobFilesAfterRollback();
        cachedEventCount_.reset();  // the rolled-back rows may have been counted
        throw;
    }
    clearPendingBlobPaths();
    const std::vector<std::function<void()>> steps = std::exchange(postCommitSteps_, {});
    for (const auto& step : steps) runPostCommitStep(step);
}

void ClipStore::afterCommit(std::function<void()> step) {
    if (transactionRunning_) {
        postCommitSteps_.push_back(std::move(step));
        return;
    }
    // A transaction opened by hand would never run the step.
    if (!sqlite3_get_autocommit(db_))
        throw std::logic_error("afterCommit inside a transaction not run by runTransaction");
    runPostCommitStep(step);  // nothing is open: the change is committed already
}

ClipStore::LargePageCache::LargePageCache(ClipStore& store, qint64 kib) : store_(store) {
    try {
        SQLiteStatement current =
            store_.prepare("PRAGMA cache_size;", ClipStoreErrorCode::prepare, "prepare cache_size");
        if (current.step() == SQLITE_ROW) previous_ = current.columnInt64(0);
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "%s", qUtf8Printable(error.description()));
    }
    if (previous_) resize(-kib);
}

ClipStore::LargePageCache::~LargePageCache() {
    if (previous_) resize(*previous_);
}

void ClipStore::LargePageCache::resize(qint64 size) {
    const std::string sql = "PRAGMA cache_size=" + std::to_string(size) + ";";
    try {
        store_.execute(sql.c_str());
    } catch (const std::exception& error) {
        qCWarning(lcClipStore, "Failed to resize the page cache: %s", error.what());
    }
}

// --- Normalized-text cache ---

void ClipStore::cacheNormalizedText(const QString& text, qint64 contentId, bool ascii) {
    normalizedTextCache_.insert(contentId, text, ascii ? static_cast<std::size_t>(text.size()) : utf8Length(text));
}

std::optional<QString> ClipStore::cachedNormalizedText(qint64 contentId) const {
    return normalizedTextCache_.value(contentId);
}

bool ClipStore::hasCachedNormalizedText(qint64 contentId) const { return normalizedTextCache_.contains(contentId); }

void ClipStore::invalidateNormalizedTextCache(qint64 contentId) { normalizedTextCache_.remove(contentId); }

void ClipStore::invalidateNormalizedTextCache(const std::vector<qint64>& contentIds) {
    for (const qint64 contentId : contentIds) normalizedTextCache_.remove(contentId);
}

void ClipStore::handleVaultLock() {
    normalizedTextCache_.clear();
    wipeMigrationExportKey();
}

// --- Sealed marker texts ---

bool ClipStore::encryptedPreviewStorageLooksValid(QByteArrayView stored) {
    static constexpr QByteArrayView prefix(sealedTextPrefix.data(), sealedTextPrefix.size());
    if (!stored.startsWith(prefix)) return false;
    const QByteArrayView encoded = stored.sliced(prefix.size());
    // Strict standard Base64: whole groups of four, fill characters only at the end.
    if (encoded.isEmpty() || encoded.size() % 4 != 0) return false;
    qsizetype fill = 0;
    if (encoded.endsWith("==")) {
        fill = 2;
    } else if (encoded.endsWith('=')) {
        fill = 1;
    }
    for (qsizetype i = 0; i < encoded.size() - fill; ++i) {
        if (!isBase64Character(encoded[i])) return false;
    }
    const qsizetype decodedLength = encoded.size() / 4 * 3 - fill;
    return decodedLength >= 28;
}

}  // namespace kavra
