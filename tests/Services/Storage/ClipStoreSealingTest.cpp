/*
 * Checks how an encrypted ClipStore seals previews and window titles that were written in clear,
 * and how it reads sealed values back. Opening a store starts an at-rest pass: with the key it
 * seals what is in clear, and when locked it erases it. handleVaultUnlock runs the pass again for
 * whatever is unfinished, and a marker in schema_meta records that each kind of value is done.
 * Most tests load a plain-era fixture, open a store with the vault in some state, then compare
 * decoded values, markers and full-text rows. The last ones cover the decoding functions and the
 * key kept for an export.
 */
#include "Services/Storage/ClipStore.h"

#include "Platform/Crypto.h"
#include "Services/Security/VaultFixture.h"
#include "Services/Storage/StoreTestSupport.h"
#include "Services/Storage/StoreWriteTestAccess.h"
#include "fakes/FakeVault.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;

namespace {

const QString kPassword = QStringLiteral("correct horse");

// The vault, except that it locks itself as soon as the store has read the
// key: an idle lock that strikes during the at-rest pass.
class LockingAfterKeyRead final : public FakeVault {
public:
    // The inner vault is shared with the fixture, so a test can see that it was locked and can
    // unlock it again.
    explicit LockingAfterKeyRead(std::shared_ptr<EncryptionManager> inner) : inner_(std::move(inner)) {}
    bool isEncryptedMode() const override { return inner_->isEncryptedMode(); }
    std::optional<SecureBytes> masterKey() const override {
        // The key is taken before the lock, so the caller receives a usable one while the vault
        // itself is already closed. The pass has to seal with this key, as the vault can no longer
        // do it.
        std::optional<SecureBytes> key = inner_->masterKey();
        inner_->lockVault();
        return key;
    }
    QByteArray encryptData(const QByteArray& data) const override { return inner_->encryptData(data); }
    QByteArray decryptData(const QByteArray& data) const override { return inner_->decryptData(data); }

private:
    std::shared_ptr<EncryptionManager> inner_;
};

QString sealedMarker(const QByteArray& box) { return QStringLiteral("enc:v1:") + QString::fromLatin1(box.toBase64()); }

class ClipStoreSealingTest : public VaultTest {
protected:
    void SetUp() override { vault = createdVault(kPassword); }

    // Without an argument the store uses the fixture's vault in its present state. The at-rest
    // pass runs inside the constructor, so lock or unlock the vault before calling this.
    std::unique_ptr<ClipStore> openStore(std::shared_ptr<EncryptionManaging> manager = nullptr) {
        if (!manager) manager = vault;
        return std::make_unique<ClipStore>(dbPath(), dir.filePath(QStringLiteral("blobs")), std::move(manager));
    }
    QString dbPath() const { return dir.filePath(QStringLiteral("kavra.db")); }

    // The plain-era fixture, with content 1's text sealed and its preview
    // missing, so that the unlocked pass has one preview to rebuild.
    void loadPlainEraFixture() {
        loadFixture(QStringLiteral("store_v6.sql"), dbPath());
        Database db(dbPath());
        // scalar() serves for the write because it takes bound values, which the sealed bytes
        // need. The vault must still be unlocked here, so tests that lock it do so after loading
        // the fixture.
        db.scalar(QStringLiteral("UPDATE content_texts SET data = ? WHERE content_id = 1;"),
                  {vault->encryptData("Hello World")});
        db.exec(QStringLiteral("UPDATE contents SET preview_text = NULL WHERE content_id = 1;"));
    }

    // Stored value by id, opened through the store ("NULL" for none).
    QStringList decoded(ClipStore& store, const QString& sql) {
        ClipStoreWriteTestAccess access(store);
        Database db(dbPath());
        QStringList result;
        for (const QString& row : db.rows(sql)) {
            // A row reads "id|value". Cutting at the first bar leaves any further bar inside the
            // value.
            const qsizetype bar = row.indexOf(u'|');
            const QString value = row.mid(bar + 1);
            if (value == QLatin1String("NULL")) {
                result.append(row);
                continue;
            }
            // A value left in clear fails here, even though decodePreviewText would return it
            // unchanged and the comparison would pass. A sealed value that does not open appears
            // as "?". The vault therefore has to be unlocked whenever values are expected.
            EXPECT_TRUE(ClipStore::encryptedPreviewStorageLooksValid(value.toUtf8())) << row.toStdString();
            result.append(row.left(bar + 1) + access.decodePreviewText(value).value_or(QStringLiteral("?")));
        }
        return result;
    }
    QStringList previews(ClipStore& store) {
        return decoded(store, QStringLiteral("SELECT content_id, preview_text FROM contents ORDER BY content_id;"));
    }
    QStringList titles(ClipStore& store) {
        return decoded(store, QStringLiteral("SELECT event_id, window_title FROM events ORDER BY event_id;"));
    }
    QVariant marker(const char* key) {
        Database db(dbPath());
        // A missing key gives an invalid QVariant, which is how the tests recognise a pass that
        // has not finished.
        return db.scalar(QStringLiteral("SELECT value FROM schema_meta WHERE key = ?;"), {QString::fromLatin1(key)});
    }
    qint64 fullTextRows() {
        Database db(dbPath());
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts;")).toLongLong();
    }

    TempDir dir;
    std::shared_ptr<EncryptionManager> vault;
};

}  // namespace

TEST_F(ClipStoreSealingTest, PlainEraDatabaseIsSealedOnceWhenOpenedUnlocked) {
    loadPlainEraFixture();
    // Too short to be a sealed box: it is a title like any other.
    const QString shortMarker = sealedMarker(QByteArray(27, 'x'));
    {
        Database db(dbPath());
        db.scalar(QStringLiteral("UPDATE events SET window_title = ? WHERE event_id = 2;"), {shortMarker});
    }
    auto store = openStore();
    // Preview 1 was missing and comes from the sealed text of its content. The other three were in
    // clear and have been sealed in place.
    EXPECT_EQ(previews(*store), (QStringList{"1|Hello World", "2|/tmp/a.txt", "3|(image)", "4|broken"}));
    EXPECT_EQ(titles(*store), (QStringList{"1|Doc 1", "2|" + shortMarker, "3|NULL", "4|NULL", "5|NULL", "6|NULL"}));
    EXPECT_EQ(marker("preview_text_encrypted_v1"), QVariant(QStringLiteral("1")));
    EXPECT_EQ(marker("window_title_encrypted_v1"), QVariant(QStringLiteral("1")));
    // The full-text index would hold the texts in clear, so it has to be empty in encrypted mode.
    EXPECT_EQ(fullTextRows(), 0);
    store.reset();

    // Sealing uses fresh nonces: any repeated work would change the bytes.
    QString before;
    {
        Database db(dbPath());
        before = dataDump(db);
    }
    openStore().reset();
    vault->lockVault();
    // A locked opening erases values that are not sealed, but here the markers are set and
    // everything is sealed, so it must leave the file alone.
    openStore().reset();
    Database db(dbPath());
    EXPECT_EQ(dataDump(db), before);
}

TEST_F(ClipStoreSealingTest, OpenedLockedErasesUnsealedValuesAndOnlyPreviewsComeBack) {
    loadPlainEraFixture();
    {
        Database db(dbPath());
        // One preview is sealed beforehand, to show that a locked opening tells sealed values from
        // clear ones and keeps the former.
        db.scalar(QStringLiteral("UPDATE contents SET preview_text = ? WHERE content_id = 2;"),
                  {sealedMarker(vault->encryptData("/tmp/a.txt"))});
    }
    vault->lockVault();
    auto store = openStore();
    {
        Database db(dbPath());
        // Without a key a clear value cannot be sealed, and leaving it would keep it readable on
        // disk, so it is erased. The sealed preview of content 2 remains.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT content_id, preview_text IS NULL FROM contents ORDER BY 1;")),
                  (QStringList{"1|1", "2|0", "3|1", "4|1"}));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM events WHERE window_title IS NOT NULL;")), 0);
    }
    EXPECT_EQ(fullTextRows(), 0);
    // The marker stays unset because previews can still be rebuilt. That is what lets the pass at
    // unlock do its work.
    EXPECT_FALSE(marker("preview_text_encrypted_v1").isValid());

    vault->unlockWithPassword(kPassword);
    store->handleVaultUnlock();
    // Content 1's preview is rebuilt from its sealed text; the others had no
    // sealed text to rebuild from, and titles have no source at all.
    EXPECT_EQ(previews(*store), (QStringList{"1|Hello World", "2|/tmp/a.txt", "3|NULL", "4|NULL"}));
    EXPECT_EQ(titles(*store), (QStringList{"1|NULL", "2|NULL", "3|NULL", "4|NULL", "5|NULL", "6|NULL"}));
    EXPECT_EQ(marker("window_title_encrypted_v1"), QVariant(QStringLiteral("1")));
}

TEST_F(ClipStoreSealingTest, AVaultThatLocksDuringThePassErasesNothing) {
    loadPlainEraFixture();
    auto store = openStore(std::make_shared<LockingAfterKeyRead>(vault));
    // Confirms that the store did read the key and so set off the lock. Without this the test
    // could pass with no lock at all.
    EXPECT_FALSE(vault->masterKey().has_value());
    // Needed to decode the results. handleVaultUnlock is not called, so the values below were
    // sealed during the opening itself.
    vault->unlockWithPassword(kPassword);
    EXPECT_EQ(previews(*store), (QStringList{"1|Hello World", "2|/tmp/a.txt", "3|(image)", "4|broken"}));
    EXPECT_EQ(titles(*store).first(), QStringLiteral("1|Doc 1"));
}

TEST_F(ClipStoreSealingTest, APassCutShortLeavesItsMarkerUnset) {
    loadPlainEraFixture();
    vault->setMode(SecurityMode::plain);  // opened plain: no pass yet
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    // Interrupts the read of the previews to seal at its first step.
    const auto interruptPreviewRead = [](void* connection) {
        auto* db = static_cast<sqlite3*>(connection);
        for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
             statement = sqlite3_next_stmt(db, statement)) {
            if (sqlite3_stmt_busy(statement) &&
                QByteArrayView(sqlite3_sql(statement)).startsWith("SELECT content_id, preview_text FROM contents"))
                return 1;
        }
        return 0;
    };
    access.onQueue([&] {
        // A progress handler belongs to one connection, so it is set on the store's own, from the
        // store's queue. The interval of 1 has it called at every virtual machine instruction,
        // before the query can return a row.
        sqlite3_progress_handler(access.connectionOnQueue(), 1, interruptPreviewRead, access.connectionOnQueue());
    });
    vault->setMode(SecurityMode::encrypted);
    vault->unlockWithPassword(kPassword);
    try {
        store->handleVaultUnlock();
    } catch (const ClipStoreError&) {
        // Reporting the cut is as good as passing over it; marking it done is not.
    }
    // A read that was cut short looks like one that found no more rows. Setting the marker then
    // would leave the remaining previews in clear for good, since later passes would skip them.
    EXPECT_FALSE(marker("preview_text_encrypted_v1").isValid());

    // An interval of 0 with no function removes the handler, so the second unlock can complete
    // what the first one left.
    access.onQueue([&] { sqlite3_progress_handler(access.connectionOnQueue(), 0, nullptr, nullptr); });
    store->handleVaultUnlock();
    EXPECT_EQ(previews(*store), (QStringList{"1|Hello World", "2|/tmp/a.txt", "3|(image)", "4|broken"}));
    EXPECT_EQ(marker("preview_text_encrypted_v1"), QVariant(QStringLiteral("1")));
}

TEST_F(ClipStoreSealingTest, ReadersNeverFail) {
    auto store = openStore();
    ClipStoreWriteTestAccess access(*store);
    const QString sealedAbc = access.encodePreviewText(QStringLiteral("abc")).value();
    const auto otherKey = Crypto::randomSecureBytes(Crypto::kKeySize).value();
    const QString foreign = sealedMarker(Crypto::sealAesGcm(otherKey, QByteArray("abc")));
    // The byte c3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte. The box
    // opens correctly and its content still is not text.
    const QString sealedInvalidUtf8 = sealedMarker(vault->encryptData(QByteArray("\xc3\x28")));

    EXPECT_TRUE(ClipStore::encryptedPreviewStorageLooksValid(sealedAbc.toUtf8()));
    EXPECT_EQ(access.encodePreviewText(std::nullopt), std::nullopt);
    EXPECT_EQ(access.encodePreviewText(QString()), std::nullopt);

    // Text without the prefix is returned as it is. Once the prefix is there, bad base64, a
    // foreign key or invalid UTF-8 all give no value, so the raw marker is never shown as a
    // preview.
    const struct {
        std::optional<QString> stored;
        std::optional<QString> expected;
    } previewCases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {sealedAbc, QStringLiteral("abc")},
        {QStringLiteral("enc:v1:not base64!"), std::nullopt},
        {foreign, std::nullopt},
        {sealedInvalidUtf8, std::nullopt},
    };
    for (const auto& c : previewCases)
        EXPECT_EQ(access.decodePreviewText(c.stored), c.expected) << c.stored.value_or("<none>").toStdString();

    // Columns hold bare boxes without a prefix, so bytes that do not open are read as UTF-8 text
    // instead. The plain sentence is 21 bytes, too short for a box, and comes back unchanged.
    const struct {
        std::optional<QByteArray> stored;
        std::optional<QString> expected;
    } columnCases[] = {
        {std::nullopt, std::nullopt},
        {QByteArray(), std::nullopt},
        {vault->encryptData("sealed"), QStringLiteral("sealed")},
        {QByteArray("written in plain mode"), QStringLiteral("written in plain mode")},
        {QByteArray("\xc3\x28"), std::nullopt},
    };
    for (const auto& c : columnCases) EXPECT_EQ(access.decodeTextColumn(c.stored), c.expected);

    vault->lockVault();
    EXPECT_EQ(access.encodePreviewText(QStringLiteral("abc")), std::nullopt);  // never stored in clear
    EXPECT_EQ(access.decodePreviewText(sealedAbc), std::nullopt);
    store.reset();

    // Plain mode stores texts as they are and has no key for sealed ones.
    auto plain = openStore(plainVault());
    ClipStoreWriteTestAccess plainAccess(*plain);
    EXPECT_EQ(plainAccess.encodePreviewText(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(plainAccess.decodePreviewText(sealedAbc), std::nullopt);
}

TEST_F(ClipStoreSealingTest, ExportContextKeepsItsKeyUntilTheVaultLocks) {
    auto store = openStore();
    const QByteArray box = vault->encryptData("payload");

    // Without a capture the vault is used as it is now.
    EXPECT_EQ(store->decryptMigrationExportPayload(box), QByteArray("payload"));
    // From here on the export uses the mode and key captured at this moment, not those the vault
    // has later.
    store->prepareMigrationExportUsingCurrentEncryptionState();
    vault->setMode(SecurityMode::plain);  // a mode switch drops the vault's key
    EXPECT_EQ(store->decryptMigrationExportPayload(box), QByteArray("payload"));

    // Locking takes the key from the captured state. The vault is in plain mode by now, yet the
    // call reports a locked vault and does not hand back the sealed bytes as if they were the
    // payload.
    store->handleVaultLock();
    EXPECT_EQ(vaultMessage([&] { store->decryptMigrationExportPayload(box); }),
              EncryptionError::locked().errorDescription());

    // A plain capture passes bytes through; an encrypted one without a key refuses.
    const auto plainContext = ClipStore::MigrationExportCryptoContext::capture(PlainEncryptionManager());
    EXPECT_EQ(plainContext.decryptData("bytes"), QByteArray("bytes"));
    const auto locked = ClipStore::MigrationExportCryptoContext::capture(*lockedEncryptedVault());
    // Capturing from a locked vault succeeds and records the encrypted mode. The refusal comes
    // only when a payload has to be opened.
    EXPECT_EQ(locked.mode, SecurityMode::encrypted);
    EXPECT_EQ(vaultMessage([&] { locked.decryptData(box); }), EncryptionError::locked().errorDescription());
}
