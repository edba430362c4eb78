// The migration stream over a real store, plain and encrypted: what streams
// out, what is left out and counted, and how a pass fails.
#include "Services/Storage/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace kavra::test {
namespace {

// Builds an event whose application fields follow from the bundle id: org.example.Editor gives the
// name Editor and the icon bytes "icon of org.example.Editor". Events with the same bundle
// therefore carry equal icons, which the checks on the editor's icon rely on.
MigratableEvent event(ClipEventType type, qint64 time, const QString& id, const QString& bundle,
                      const std::optional<QString>& title = std::nullopt) {
    MigratableEvent result;
    result.id = id;
    result.type = type;
    result.time = time;
    result.appBundle = bundle;
    result.appName = bundle.section(QLatin1Char('.'), -1);
    result.appIconData = QByteArray("icon of ") + bundle.toUtf8();
    result.windowTitle = title;
    return result;
}

// Texts, an image with text, file references, rich types, pastes, titles and
// a sensitive mark, over three applications.
QList<MigratableClip> seededClips() {
    QList<MigratableClip> clips;
    MigratableClip text;
    text.text = QStringLiteral("first text ✓");
    text.events = {event(ClipEventType::copy, 1000, QStringLiteral("e1"), QStringLiteral("org.example.Editor"),
                         QStringLiteral("Draft — notes")),
                   event(ClipEventType::paste, 1500, QStringLiteral("e2"), QStringLiteral("org.example.Mail"))};
    text.richTypes = {{0, QStringLiteral("public.html"), "<b>first</b>"},
                      {1, QStringLiteral("public.rtf"), "{\\rtf1 first}"}};
    clips.append(text);

    MigratableClip image;
    image.kind = ClipKind::textAndImage;
    image.text = QStringLiteral("recognized words");
    image.imageData = pngImage(6, 4);
    image.isSensitive = true;
    image.events = {event(ClipEventType::copy, 2000, QStringLiteral("e3"), QStringLiteral("org.example.Viewer"))};
    clips.append(image);

    MigratableClip files;
    files.text = QStringLiteral("/home/user/report.pdf");
    files.isFile = true;
    files.events = {event(ClipEventType::copy, 3000, QStringLiteral("e4"), QStringLiteral("org.example.Editor"),
                          QStringLiteral("Files"))};
    clips.append(files);

    for (MigratableClip& clip : clips) {
        clip.appBundle = clip.events.first().appBundle;
        clip.appName = clip.events.first().appName;
    }
    return clips;
}

// Runs its tests once per security mode. The base fixture supplies the store, the vault and the
// icons; this class adds direct SQL access, so that a test can import clips, damage stored rows
// behind the store's back and then stream.
class ClipStoreMigrationStreamTest : public RecordingTest, public ::testing::WithParamInterface<SecurityMode> {
protected:
    void SetUp() override {
        openStore(GetParam());
        access = std::make_unique<ClipStoreTestAccess>(*store);
    }
    void importSeed(const QList<MigratableClip>& clips = seededClips()) {
        for (const ImportClipResult& result : store->importBatch(clips, 0)) ASSERT_GE(result.importedEvents, 1);
    }
    // Collects what the handler receives and checks that the pass returns the number of handler
    // calls, so a clip that was left out must not be in the returned count.
    QList<MigratableClip> streamAll(qint64* handedOver = nullptr) {
        QList<MigratableClip> streamed;
        const qint64 count = store->streamMigrationClips([&](const MigratableClip& clip) { streamed.append(clip); });
        EXPECT_EQ(count, streamed.size());
        if (handedOver) *handedOver = count;
        return streamed;
    }
    // The payload as this store's mode writes it.
    QByteArray sealed(const QByteArray& plain) const { return vault->encryptData(plain); }
    // Finds a content through one of its events, since the tests know clips by external id. An
    // unknown id yields 0, as toLongLong turns the empty string into 0.
    qint64 contentIdOf(const QString& externalId) {
        return access->query("SELECT content_id FROM events WHERE external_id = ?;", {externalId})
            .value(0)
            .toLongLong();
    }
    QString imagePathOf(qint64 contentId) {
        return QDir(blobsPath())
            .filePath(
                access->query("SELECT image_path FROM content_images WHERE content_id = ?;", {contentId}).value(0));
    }
    // Overwrites one stored blob. The SQL must take the bytes as its first parameter and the row
    // id as its second. It runs on the store's queue because the connection is used there. An
    // update that matches no row also ends with SQLITE_DONE, so the id must be that of a stored
    // row.
    void setBlob(const char* sql, const QByteArray& bytes, qint64 id) {
        access->onQueue([&] {
            sqlite3_stmt* statement = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(access->connectionOnQueue(), sql, -1, &statement, nullptr), SQLITE_OK);
            sqlite3_bind_blob(statement, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(statement, 2, id);
            EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
            sqlite3_finalize(statement);
        });
    }
    // Captures the encryption state for one pass. The key is gone when the pass ends, by success
    // or by error, so a test that streams again calls this again first.
    void prepareStoreContext() { store->prepareMigrationExportUsingCurrentEncryptionState(); }
    // First the payloads that were skipped, then the failures that cost a whole clip. An
    // unreadable icon raises the first number alone; a missing image raises both.
    std::pair<qint64, qint64> counts() const {
        return {store->migrationExportSkippedPayloadCount(), store->migrationExportRequiredPayloadFailureCount()};
    }

    std::unique_ptr<ClipStoreTestAccess> access;
};

INSTANTIATE_TEST_SUITE_P(Modes, ClipStoreMigrationStreamTest,
                         ::testing::Values(SecurityMode::plain, SecurityMode::encrypted), [](const auto& info) {
                             return std::string(info.param == SecurityMode::plain ? "Plain" : "Encrypted");
                         });

// An import followed by a stream has to give back the seeded clips unchanged, in list order,
// because their copy times 1000, 2000 and 3000 rise with it.
TEST_P(ClipStoreMigrationStreamTest, StreamsEveryClipExactlyOldestFirstWithEachIconOpenedOnce) {
    EXPECT_EQ(store->countMigrationClips(), 0);
    EXPECT_TRUE(streamAll().isEmpty());
    EXPECT_EQ(counts(), std::make_pair(qint64(0), qint64(0)));

    importSeed();
    // An event of a type this version does not know streams as nothing.
    access->execute(
        "INSERT INTO events (content_id, event_type, event_time, app_bundle, app_name, external_id) "
        "SELECT content_id, 2, 2500, 'org.example.Future', 'Future', 'e9' FROM events WHERE external_id = 'e1';");
    if (GetParam() == SecurityMode::encrypted) {
        // Titles are stored sealed in this mode.
        const QStringList titles = access->query("SELECT window_title FROM events WHERE window_title IS NOT NULL;");
        ASSERT_EQ(titles.size(), 2);
        for (const QString& title : titles)
            EXPECT_TRUE(title.startsWith(QLatin1String("enc:v1:"))) << title.toStdString();
    }

    prepareStoreContext();
    // Still three, since the added event e9 belongs to the content of e1 and makes no clip of its
    // own.
    EXPECT_EQ(store->countMigrationClips(), 3);
    const QList<MigratableClip> streamed = streamAll();
    ASSERT_EQ(streamed.size(), 3);
    const QList<MigratableClip> expected = seededClips();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(streamed[i].toJson(), expected[i].toJson()) << i;
    EXPECT_EQ(counts(), std::make_pair(qint64(0), qint64(0)));
    // Both events of the editor carry the one icon opened for the pass.
    EXPECT_TRUE(streamed[0].events[0].appIconData->isSharedWith(*streamed[2].events[0].appIconData));
    EXPECT_FALSE(access->holdsMigrationExportKey());
}

// A clip whose text or image cannot be read is dropped, while a lost icon, rich type or title
// leaves the clip in the stream without it. The modes differ because plain bytes have no seal that
// could fail.
TEST_P(ClipStoreMigrationStreamTest, LeavesOutAndCountsWhatDoesNotOpen) {
    QList<MigratableClip> clips = seededClips();
    // Six clips at 4000 to 4005, which stream after the seeded ones. Each has its own application,
    // so the damage to the editor's icon does not touch them. x5 stays whole and shows that the
    // pass goes on after the losses.
    for (int i = 0; i < 6; ++i) {
        MigratableClip extra;
        extra.text = QStringLiteral("extra %1").arg(i);
        extra.events = {event(ClipEventType::copy, 4000 + i, QStringLiteral("x%1").arg(i),
                              QStringLiteral("org.example.Extra%1").arg(i))};
        if (i == 1 || i == 2) {
            extra.kind = ClipKind::imageOnly;
            extra.text.reset();
            // Sizes 4x3 for x1 and 5x3 for x2: equal images would be stored as one content and the
            // two cases would merge.
            extra.imageData = pngImage(3 + i, 3);
        }
        clips.append(extra);
    }
    importSeed(clips);
    const bool encrypted = GetParam() == SecurityMode::encrypted;

    // x0: a text that is not UTF-8.
    setBlob("UPDATE content_texts SET data = ? WHERE content_id = ?;", sealed("\xff\xfe not text"),
            contentIdOf(QStringLiteral("x0")));
    // x1: its image file is gone.
    ASSERT_TRUE(QFile::remove(imagePathOf(contentIdOf(QStringLiteral("x1")))));
    // x2: its image sealed under another key (encrypted), else a kept image.
    if (encrypted) {
        auto other = createdVault(QStringLiteral("another password"));
        QFile file(imagePathOf(contentIdOf(QStringLiteral("x2"))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(other->encryptData(pngImage(5, 3)));
    }
    // x3: neither text nor image.
    access->execute(
        "DELETE FROM content_texts WHERE content_id = (SELECT content_id FROM events WHERE "
        "external_id = 'x3');");
    // x4: a title that is not Base64.
    access->execute("UPDATE events SET window_title = 'enc:v1:not base64!' WHERE external_id = 'x4';");
    // The editor's icon fails for both its events; the first clip's HTML fails.
    setBlob("UPDATE app_icons SET icon_data = ? WHERE rowid = ?;", encrypted ? QByteArray("short") : "plain icon",
            access->query("SELECT rowid FROM app_icons WHERE bundle_id = 'org.example.Editor';").value(0).toLongLong());
    // The forty z bytes were not sealed by the vault and fail to open in encrypted mode. In plain
    // mode the new value is ordinary HTML and streams as it is.
    setBlob("UPDATE content_rich_types SET data = ? WHERE id = ?;", encrypted ? QByteArray(40, 'z') : "<b>x</b>",
            access->query("SELECT id FROM content_rich_types WHERE type_id = 'public.html';").value(0).toLongLong());
    // A rich-type row with a NULL column, as an older file may hold.
    access->execute(
        "ALTER TABLE content_rich_types RENAME TO old_rich_types;"
        "CREATE TABLE content_rich_types (id INTEGER PRIMARY KEY AUTOINCREMENT, content_id INTEGER, item_index "
        "INTEGER, type_id TEXT, data BLOB, data_size INTEGER);"
        "INSERT INTO content_rich_types SELECT * FROM old_rich_types;"
        "INSERT INTO content_rich_types (content_id, item_index, type_id, data, data_size) "
        "SELECT content_id, 5, NULL, data, 1 FROM content_rich_types WHERE type_id = 'public.rtf';");

    prepareStoreContext();
    const QList<MigratableClip> streamed = streamAll();
    QStringList ids;
    for (const MigratableClip& clip : streamed) ids.append(*clip.events.value(0).id);
    // Encrypted mode loses x0 to x3, which raises both counts by four. The editor's icon, failing
    // for e1 and e4, and the HTML of e1 add three to the first count alone, hence 7 and 4.
    if (encrypted) {
        EXPECT_EQ(ids, (QStringList{"e1", "e3", "e4", "x4", "x5"}));
        // Text, missing image, foreign image, nothing; two editor icons, the HTML.
        EXPECT_EQ(counts(), std::make_pair(qint64(7), qint64(4)));
        EXPECT_FALSE(streamed[0].events[0].appIconData);
        EXPECT_FALSE(streamed[2].events[0].appIconData);
        ASSERT_EQ(streamed[0].richTypes.size(), 1);
        EXPECT_EQ(streamed[0].richTypes[0].typeId, QStringLiteral("public.rtf"));
    } else {
        // Plain mode keeps x2, whose image was not touched. It loses x0, x1 and x3, so both counts
        // are 3, and the rich-type row with the NULL type is left out uncounted.
        EXPECT_EQ(ids, (QStringList{"e1", "e3", "e4", "x2", "x4", "x5"}));
        EXPECT_EQ(counts(), std::make_pair(qint64(3), qint64(3)));
        EXPECT_EQ(streamed[0].richTypes.size(), 2);
    }
    // In both modes the bad title costs the title alone. It is not counted either: the other
    // losses already account for the numbers above.
    const MigratableClip& titled = streamed[ids.indexOf(QStringLiteral("x4"))];
    EXPECT_FALSE(titled.events[0].windowTitle);
    EXPECT_EQ(titled.text, QStringLiteral("extra 4"));
}

// An exception from the handler ends the pass and reaches the caller with its type kept, and the
// counts gathered so far are still stored.
TEST_P(ClipStoreMigrationStreamTest, AHandlerErrorEndsThePassAndCountsCoverTheRowsRead) {
    QList<MigratableClip> clips = seededClips();
    clips.append(clips[0]);
    clips.last().events = {event(ClipEventType::copy, 5000, QStringLiteral("e5"), QStringLiteral("org.example.X"))};
    clips.last().text = QStringLiteral("fourth");
    importSeed(clips);
    // The second now has neither text nor image.
    access->execute(
        "DELETE FROM content_texts WHERE content_id = (SELECT content_id FROM events WHERE external_id = 'e3');"
        "DELETE FROM content_images WHERE content_id = (SELECT content_id FROM events WHERE external_id = 'e3');");

    prepareStoreContext();
    int calls = 0;
    EXPECT_THROW(store->streamMigrationClips([&](const MigratableClip&) {
        // The third call belongs to the fourth clip: e1 is call 1, e3 is skipped and counted, e4
        // is call 2 and e5 is call 3. The error therefore comes with four rows read and both
        // counts at 1.
        if (++calls == 3) throw std::runtime_error("destination full");
    }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(counts(), std::make_pair(qint64(1), qint64(1)));
    EXPECT_FALSE(access->holdsMigrationExportKey());
}

// A missing table must end the pass with an error, not with clips that lack its data. Renaming
// hides a table without losing its rows, so it can be put back.
TEST_P(ClipStoreMigrationStreamTest, StatementsThatFailThrowAfterTheCountsAreStored) {
    importSeed();
    for (const char* rename :
         {"ALTER TABLE app_icons RENAME TO gone;", "ALTER TABLE content_rich_types RENAME TO gone;"}) {
        SCOPED_TRACE(rename);
        access->execute(rename);
        prepareStoreContext();
        int calls = 0;
        try {
            store->streamMigrationClips([&](const MigratableClip&) { ++calls; });
            ADD_FAILURE() << "the pass ended without its events or rich types";
        } catch (const ClipStoreError& error) {
            EXPECT_EQ(error.code(), ClipStoreErrorCode::prepare) << error.what();
        }
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(access->holdsMigrationExportKey());
        access->execute(QByteArray(rename).contains("app_icons") ? "ALTER TABLE gone RENAME TO app_icons;"
                                                                 : "ALTER TABLE gone RENAME TO content_rich_types;");
    }
    // The clips themselves come from this table. It stays renamed, so nothing that needs it can
    // follow in this test.
    access->execute("ALTER TABLE contents RENAME TO gone;");
    EXPECT_THROW(store->countMigrationClips(), ClipStoreError);
    prepareStoreContext();
    try {
        store->streamMigrationClips([](const MigratableClip&) {});
        ADD_FAILURE();
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(error.code(), ClipStoreErrorCode::migrationPrepare);
        EXPECT_TRUE(error.description().startsWith(QLatin1String("prepare streamMigrationClips"))) << error.what();
    }
    EXPECT_EQ(counts(), std::make_pair(qint64(0), qint64(0)));
}

// Damage in the database file must raise an error and not look like the end of the data. The store
// is closed before its file is changed directly, and a new store then streams from the damaged
// file.
TEST_P(ClipStoreMigrationStreamTest, AZeroedInnerPageInTheMiddleOfThePassThrows) {
    QList<MigratableClip> clips;
    // Some 180 kB of text in total, so that the table spans many pages and its root becomes an
    // inner page. The number keeps the texts distinct when the letter repeats after 26 clips.
    for (int i = 0; i < 300; ++i) {
        MigratableClip clip;
        clip.text = QStringLiteral("clip %1 ").arg(i) + QString(600, QLatin1Char('a' + i % 26));
        clip.events = {event(ClipEventType::copy, 1000 + i, QStringLiteral("z%1").arg(i), QStringLiteral("a.b"))};
        clips.append(clip);
    }
    importSeed(clips);
    access.reset();
    store.reset();  // the log goes into the file
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'content_texts';", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // SQLite numbers pages from 1, so page n starts at byte (n - 1) * pageSize: with pages of 4096
    // bytes, page 5 starts at 16384.
    const qint64 root = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "PRAGMA page_size;", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const qint64 pageSize = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // The text table's inner root page points at the pages of every text.
    ASSERT_EQ(bytes[(root - 1) * pageSize], 0x05);
    bytes.replace((root - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
    // readAll left the position at the end; without the seek the bytes would be appended.
    file.seek(0);
    file.write(bytes);
    file.close();

    vault = GetParam() == SecurityMode::encrypted ? std::shared_ptr<EncryptionManaging>(sealingVault) : plainVault();
    store = std::make_unique<ClipStore>(dbPath(), blobsPath(), vault, icons);
    int calls = 0;
    try {
        store->streamMigrationClips([&](const MigratableClip&) { ++calls; });
        ADD_FAILURE() << "a damaged history streamed as a shorter one after " << calls;
    } catch (const ClipStoreError& error) {
        EXPECT_TRUE(error.code() == ClipStoreErrorCode::step || error.code() == ClipStoreErrorCode::historyDamaged)
            << error.what();
    }
    EXPECT_LT(calls, 300);
}

// Makes three passes over sealed data: with a foreign key, again after that key is gone, and with
// a locked vault whose state was not captured.
TEST_F(RecordingTest, MigrationStreamUnderTheWrongKeyHandsNothingOverAndWithoutAKeyReadsNothing) {
    openStore(SecurityMode::encrypted);
    for (int i = 0; i < 4; ++i) copyText(QStringLiteral("secret %1").arg(i), 1000 + i);
    copyImage(pngImage(4, 4), 2000);
    store.reset();

    auto other = createdVault(QStringLiteral("other"));
    vault = std::move(other);
    store = std::make_unique<ClipStore>(dbPath(), blobsPath(), vault, icons);
    store->prepareMigrationExportUsingCurrentEncryptionState();
    int calls = 0;
    // The wrong key is not an error of the pass: the clips fail one at a time and the pass ends
    // normally with 0.
    EXPECT_EQ(store->streamMigrationClips([&](const MigratableClip&) { ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_GE(store->migrationExportRequiredPayloadFailureCount(), store->countMigrationClips());
    const qint64 skipped = store->migrationExportSkippedPayloadCount();
    EXPECT_FALSE(ClipStoreTestAccess(*store).holdsMigrationExportKey());

    // The key was wiped with the pass: the next one is refused before a read.
    const Thrown thrown = thrownBy([&] { store->streamMigrationClips([&](const MigratableClip&) { ++calls; }); });
    ASSERT_TRUE(thrown.vault);
    EXPECT_EQ(thrown.vault->code(), EncryptionError::Code::locked);
    EXPECT_EQ(store->migrationExportSkippedPayloadCount(), skipped);

    // A locked vault without a captured context: refused too.
    store.reset();
    vault = lockedEncryptedVault();
    store = std::make_unique<ClipStore>(dbPath(), blobsPath(), vault, icons);
    EXPECT_TRUE(thrownBy([&] { store->streamMigrationClips([&](const MigratableClip&) { ++calls; }); }).vault);
    EXPECT_EQ(store->migrationExportSkippedPayloadCount(), 0);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kavra::test
