#pragma once

// A store in a scratch folder and a direct way to put history into it: rows
// are written with plain SQL on the store's own connection, sealed the way
// the store seals them, so reads can be tested on exactly the rows wanted.

#include "Platform/BiometricAuthenticator.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreTestSupport.h"
#include "fakes/InMemorySecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <utility>

namespace kavra {

// Access of the history tests to the store's remembered state and connection.
class ClipStoreHistoryTestAccess {
public:
    explicit ClipStoreHistoryTestAccess(ClipStore& store) : store_(store) {}

    std::optional<qint64> cachedEventCount() {
        return store_.onQueue([&] { return store_.cachedEventCount_; });
    }
    qsizetype fileDirectoryFlagCacheSize() {
        return store_.onQueue([&] { return store_.fileDirectoryFlagCache_.size(); });
    }
    // Finalizes the statements the store keeps prepared, so that hooks
    // installed next see every statement prepared again.
    void forgetPreparedStatements() {
        store_.onQueue([&] {
            if (store_.statementCache_) store_.statementCache_->clear();
        });
    }
    // The full-text cleanup a large prune leaves, step by step as idle time
    // runs it; returns the steps made.
    int finishFullTextCleanup() {
        return store_.onQueue([&] {
            int steps = 0;
            while (store_.continueFullTextCleanup()) ++steps;
            return steps;
        });
    }
    // Runs body(connection) on the store queue, e.g. to install SQLite hooks.
    template <typename Body>
    void withConnection(Body&& body) {
        store_.onQueue([&] { body(store_.db_); });
    }

private:
    ClipStore& store_;
};

}  // namespace kavra

namespace kavra::test {

// Records, while it lives, every statement the store runs and every table
// column its statements are prepared to read (statements kept prepared from
// before are dropped first, so none escapes the authorizer).
class StatementRecorder {
public:
    explicit StatementRecorder(ClipStore& store) : access_(store) {
        access_.forgetPreparedStatements();
        access_.withConnection([this](sqlite3* db) {
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementRecorder::trace, this);
            sqlite3_set_authorizer(db, &StatementRecorder::authorize, this);
        });
    }
    ~StatementRecorder() {
        access_.withConnection([](sqlite3* db) {
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
            sqlite3_set_authorizer(db, nullptr, nullptr);
        });
    }
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    QStringList statements;    // as run, parameters unexpanded
    QSet<QString> tablesRead;  // tables any prepared statement reads a column of
    QString deniedFunction;    // statements calling this SQL function fail to prepare

private:
    static int trace(unsigned, void* context, void*, void* sql) {
        static_cast<StatementRecorder*>(context)->statements.append(QString::fromUtf8(static_cast<const char*>(sql)));
        return 0;
    }
    static int authorize(void* context, int action, const char* first, const char* second, const char*, const char*) {
        auto* recorder = static_cast<StatementRecorder*>(context);
        if (action == SQLITE_READ && first) recorder->tablesRead.insert(QString::fromUtf8(first));
        if (action == SQLITE_FUNCTION && second && !recorder->deniedFunction.isEmpty() &&
            recorder->deniedFunction.compare(QString::fromUtf8(second), Qt::CaseInsensitive) == 0)
            return SQLITE_DENY;
        return SQLITE_OK;
    }

    ClipStoreHistoryTestAccess access_;
};

// An encrypted vault with a key loaded (a cheap key derivation).
inline std::shared_ptr<EncryptionManager> unlockedEncryptedVault(const QString& legacyFolder) {
    EncryptionManager::Options options;
    options.creationIterations = 1000;
    options.fallbackBaseDir = legacyFolder;
    auto vault = std::make_shared<EncryptionManager>(std::make_shared<InMemorySecretStore>(),
                                                     BiometricAuthenticator::createDefault(), options);
    vault->setMode(SecurityMode::encrypted);
    vault->initializeVault(QStringLiteral("correct horse"));
    return vault;
}

// What addContent and addEvent write.
struct ContentSpec {
    std::optional<QString> preview{};  // contents.preview_text, sealed in encrypted mode
    std::optional<QString> text{};     // content_texts.data, sealed in encrypted mode
    bool hasImage = false;
    bool hasFiles = false;
    bool isSensitive = false;
    std::optional<QString> imageName{};  // a content_images row when set
    std::optional<QString> thumbnailName{};
};
struct EventSpec {
    qint64 contentId = 0;
    qint64 type = 0;  // raw: 0 copy, 1 paste, anything else as stored
    qint64 time = 0;
    std::optional<QString> appBundle{};
    std::optional<QString> appName{};
    std::optional<QString> windowTitle{};  // sealed in encrypted mode
};

class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() { open(plainVault()); }

    void open(std::shared_ptr<EncryptionManaging> newVault) {
        history.reset();
        access.reset();
        store.reset();
        vault = std::move(newVault);
        store = std::make_unique<ClipStore>(dir.filePath(QStringLiteral("kavra.db")), blobsDir(), vault);
        access.emplace(*store);
        history.emplace(*store);
    }

    QString blobsDir() const { return dir.filePath(QStringLiteral("blobs")); }
    QString blobPath(const QString& name) const { return QDir(blobsDir()).filePath(name); }

    void writeBlob(const QString& name, const QByteArray& bytes = QByteArray("blob")) {
        QFile file(blobPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The stored form of a preview or window title.
    QVariant storedText(const std::optional<QString>& text) const {
        if (!text) return QVariant();
        if (!vault->isEncryptedMode()) return *text;
        return QString::fromLatin1("enc:v1:" + vault->encryptData(text->toUtf8()).toBase64());
    }

    qint64 addContent(const ContentSpec& spec) {
        const qint64 id =
            access
                ->query(
                    "INSERT INTO contents (kind, hash, created_at, last_activity_at, preview_text, "
                    "has_text, has_image, has_rich, has_files, is_sensitive) "
                    "VALUES (?, randomblob(32), 0, 0, ?, ?, ?, ?, ?, ?) RETURNING content_id;",
                    {spec.hasImage ? (spec.text ? 2 : 1) : 0, storedText(spec.preview), spec.text ? 1 : 0,
                     spec.hasImage ? 1 : 0, spec.hasFiles ? 1 : 0, spec.hasFiles ? 1 : 0, spec.isSensitive ? 1 : 0})
                .value(0)
                .toLongLong();
        if (spec.text)
            access->query("INSERT INTO content_texts (content_id, data) VALUES (?, ?);",
                          {id, vault->encryptData(spec.text->toUtf8())});
        if (spec.imageName)
            access->query("INSERT INTO content_images (content_id, image_path, thumb_path) VALUES (?, ?, ?);",
                          {id, *spec.imageName, spec.thumbnailName ? QVariant(*spec.thumbnailName) : QVariant()});
        return id;
    }

    // Adds the event, moves its content's times and counts and indexes its
    // application, as a recorded event would.
    qint64 addEvent(const EventSpec& spec) {
        const auto identity = ClipStore::appSuggestionIdentity(spec.appBundle, spec.appName);
        const qint64 id =
            access
                ->query(
                    "INSERT INTO events (content_id, event_type, event_time, app_bundle, app_name, "
                    "window_title, app_key) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING event_id;",
                    {spec.contentId, spec.type, spec.time, optionalText(spec.appBundle), optionalText(spec.appName),
                     storedText(spec.windowTitle), identity ? QVariant(identity->appKey) : QVariant()})
                .value(0)
                .toLongLong();
        access->query(
            "UPDATE contents SET "
            "last_copied_at = CASE WHEN ?2 = 0 THEN MAX(COALESCE(last_copied_at, ?3), ?3) ELSE last_copied_at END, "
            "last_pasted_at = CASE WHEN ?2 = 1 THEN MAX(COALESCE(last_pasted_at, ?3), ?3) ELSE last_pasted_at END, "
            "last_activity_at = MAX(last_activity_at, ?3), "
            "copy_count = copy_count + (?2 = 0), paste_count = paste_count + (?2 = 1) "
            "WHERE content_id = ?1;",
            {spec.contentId, spec.type, spec.time});
        if (identity) access->upsertAppSuggestion(spec.appBundle, spec.appName, spec.time);
        return id;
    }

    static QVariant optionalText(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

    TempDir dir;
    std::shared_ptr<EncryptionManaging> vault;
    std::unique_ptr<ClipStore> store;
    std::optional<ClipStoreTestAccess> access;
    std::optional<ClipStoreHistoryTestAccess> history;
};

}  // namespace kavra::test
