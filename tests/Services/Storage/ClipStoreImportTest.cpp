/*
 * Checks how clip records are imported, first as replay rules against a logging writer and then as
 * whole imports through a store. A record's events are replayed in order into copy and paste
 * writes, and an event whose id is already stored is skipped, so repeating an import adds nothing
 * for events that carry ids. The store tests read the outcome back with SQL, list reads and blob
 * files. Two of them import the same records by different routes (batch or one by one, prepared or
 * not), with the first store closed and its files removed in between.
 */
#include "Services/Storage/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <stdexcept>

using namespace kavra;
using namespace kavra::test;

namespace {

// For a copy, leaving the id out is a case of its own: the replay then works one out, and it does
// the same for an id made of blanks.
MigratableEvent event(ClipEventType type, qint64 time, std::optional<QString> id = std::nullopt) {
    MigratableEvent result;
    result.type = type;
    result.time = time;
    result.id = std::move(id);
    return result;
}

MigratableClip textClip(const QString& text, QList<MigratableEvent> events) {
    MigratableClip clip;
    clip.kind = ClipKind::textOnly;
    clip.text = text;
    clip.events = std::move(events);
    return clip;
}

// A writer that logs each call and answers from a small script.
struct LoggingWriter {
    // Lines appear in the order of the calls. A paste that throws leaves no line, because the
    // throw comes before the append.
    QStringList calls;
    // These ids decide the answer of eventExists and also the last value of the copy and paste
    // results, which is false for an id in the set. A replay adds nothing here, so a test fills
    // the set beforehand.
    QSet<QString> storedEventIds;
    bool failOnPaste = false;

    // An id worked out for an event that had none shows as "derived".
    static QString text(const std::optional<QString>& value) {
        // QUuid::fromString gives a null UUID for text it cannot parse, so a short id such as p2
        // is logged as it stands and an id in UUID form becomes the fixed word. An absent value is
        // logged as a dash.
        if (value && !QUuid::fromString(*value).isNull()) return QStringLiteral("derived");
        return value.value_or(QStringLiteral("-"));
    }

    // The callbacks hold this object's address, so it must stay alive and in place for as long as
    // the returned writer is used.
    MigratableClipReplayWriter writer() {
        MigratableClipReplayWriter result;
        result.eventExists = [this](const QString& id) {
            calls.append(QStringLiteral("exists ") + id);
            return storedEventIds.contains(id);
        };
        result.recordCopy = [this](const RecordCopyRequest& copy, qsizetype index) {
            const std::optional<QString>& id = copy.eventExternalId;
            calls.append(QStringLiteral("copy %1 %2 %3/%4 @%5 #%6")
                             .arg(LoggingWriter::text(id), LoggingWriter::text(copy.appBundle),
                                  LoggingWriter::text(copy.text), LoggingWriter::text(copy.extractedText))
                             .arg(copy.createdAt)
                             .arg(index));
            // The content id 7 is a fixed answer. It comes back in the sensitive, paste and rich
            // lines of the log, which shows that the replay passes on the id it got from the copy.
            return ClipImportCopyWriteResult{7, 1, !(id && storedEventIds.contains(*id))};
        };
        result.recordPaste = [this](const RecordEventRequest& paste, qsizetype index) {
            if (failOnPaste) throw std::runtime_error("paste failed");
            const std::optional<QString>& id = paste.eventExternalId;
            calls.append(QStringLiteral("paste %1 into %2 @%3 #%4")
                             .arg(LoggingWriter::text(id))
                             .arg(paste.contentId)
                             .arg(paste.at)
                             .arg(index));
            return ClipImportEventWriteResult{2, !(id && storedEventIds.contains(*id))};
        };
        result.storeRichTypes = [this](qint64 contentId, const QList<RichTypeInput>& types) {
            calls.append(QStringLiteral("rich %1 x%2").arg(contentId).arg(types.size()));
        };
        result.setContentSensitive = [this](qint64 contentId, bool sensitive) {
            calls.append(QStringLiteral("sensitive %1 %2").arg(contentId).arg(sensitive));
        };
        return result;
    }
};

class ClipStoreImportTest : public RecordingTest {};

}  // namespace

// Events are taken in list order, and the number after # is the event's index in the record. The
// first id is trimmed to "stored", found and skipped before a content is resolved. The paste at 20
// has no copy before it, so one is written with the paste's time and index but without an id. The
// rich types follow once, after the last event.
TEST(ClipReplay, FollowsTheRecordsRules) {
    MigratableClip clip;
    clip.kind = ClipKind::imageOnly;
    clip.text = QStringLiteral("ocr");
    clip.isSensitive = true;
    clip.appBundle = QStringLiteral("rec.bundle");
    clip.richTypes = {{0, QStringLiteral("public.png"), "p"}};
    clip.events = {event(ClipEventType::paste, 10, QStringLiteral(" stored ")),
                   event(ClipEventType::paste, 20, QStringLiteral("p2")),
                   event(ClipEventType::copy, 30, QStringLiteral("  ")), event(ClipEventType::copy, 40)};
    // The copy at 40 must be logged with this bundle, while the copies at 20 and 30 fall back to
    // the record's own.
    clip.events[3].appBundle = QStringLiteral("own.bundle");

    LoggingWriter log;
    log.storedEventIds = {QStringLiteral("stored")};
    const ImportClipResult result = replayMigratableClip(clip, 999, log.writer());
    EXPECT_EQ(log.calls, (QStringList{
                             "exists stored",                   // a stored paste before any copy: skipped
                             "exists p2",                       // not stored: a copy is made up for it
                             "copy - rec.bundle -/ocr @20 #1",  // for the paste's event
                             "sensitive 7 1",
                             "paste p2 into 7 @20 #1",
                             "copy derived rec.bundle -/ocr @30 #2",  // blank id counts as absent
                             "copy derived own.bundle -/ocr @40 #3",  // marked sensitive only once
                             "rich 7 x1",
                         }));
    // The three imported events are the paste at 20 and the copies at 30 and 40. The made-up copy
    // is written but not counted, and the one skipped event is the stored paste.
    EXPECT_EQ(result, (ImportClipResult{3, 1}));

    // Without events: one copy at the fallback time. Writer errors pass through.
    LoggingWriter bare;
    // The clip is reused, so its bundle, text and one rich type remain. As a text record it gives
    // its text to both text fields of the copy (ocr/ocr), where the image record left the first
    // one empty (-/ocr).
    clip.events.clear();
    clip.isSensitive = false;
    clip.kind = ClipKind::textOnly;
    EXPECT_EQ(replayMigratableClip(clip, 999, bare.writer()), (ImportClipResult{1, 0}));
    EXPECT_EQ(bare.calls, (QStringList{"copy - rec.bundle ocr/ocr @999 #0", "rich 7 x1"}));
    LoggingWriter failing;
    failing.failOnPaste = true;
    // The copy is already written when the paste throws. A caller that needs all or nothing
    // therefore has to undo earlier writes itself, as the store's import does in the bad-record
    // test below.
    clip.events = {event(ClipEventType::copy, 1), event(ClipEventType::paste, 2)};
    EXPECT_THROW(replayMigratableClip(clip, 0, failing.writer()), std::runtime_error);
}

// A result pair counts imported and skipped events. The first import writes c1, c2 and p1, giving
// {3, 0}. The second finds all three ids, giving {0, 3}, so the counters stay at two copies and
// one paste and the last activity stays at 300.
TEST_F(ClipStoreImportTest, ImportingTheSameRecordAgainSkipsEveryEvent) {
    openStore();
    MigratableClip clip =
        textClip(QStringLiteral("imported"), {event(ClipEventType::copy, 100, QStringLiteral("c1")),
                                              event(ClipEventType::copy, 200, QStringLiteral("c2")),
                                              event(ClipEventType::paste, 300, QStringLiteral("p1"))});
    clip.isSensitive = true;
    clip.richTypes = {{1, QStringLiteral("public.html"), "<b>imported</b>"}};
    EXPECT_EQ(store->importBatch({clip}, 5), (QList<ImportClipResult>{{3, 0}}));
    EXPECT_EQ(store->importBatch({clip}, 5), (QList<ImportClipResult>{{0, 3}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT copy_count, paste_count, last_activity_at, is_sensitive FROM contents;")),
              QStringList{"2|1|300|1"});
    EXPECT_EQ(rows(QStringLiteral("SELECT external_id FROM events ORDER BY event_id;")),
              (QStringList{"c1", "c2", "p1"}));
    // One rich type after two imports: the second run has not added the same type again.
    EXPECT_EQ(store->fetchRichTypes(1).size(), 1);

    // A record that is not sensitive leaves the mark; one without events gets a copy each time.
    clip.isSensitive = false;
    clip.events.clear();
    // The fallback time 5 becomes the time of the made-up copies. They carry no id from the record
    // to be recognized by, so the same record twice in a batch gives two events, both on content 1
    // because the text matches the content already stored.
    EXPECT_EQ(store->importBatch({clip, clip}, 5), (QList<ImportClipResult>{{1, 0}, {1, 0}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*), MIN(content_id), MAX(content_id) FROM events WHERE event_time = "
                                  "5;")),
              QStringList{"2|1|1"});
    EXPECT_EQ(rows(QStringLiteral("SELECT is_sensitive FROM contents;")), QStringList{"1"});
    EXPECT_TRUE(store->importBatch({}, 5).isEmpty());
}

// A record whose pastes are all stored must leave no trace, neither a content for its text nor its
// rich type. The first import stores p1 and a made-up copy at the same time 50 and reports one
// imported event, hence the two rows 0|50 and 1|50.
TEST_F(ClipStoreImportTest, StoredPastesResolveNoContentAndImageRecordsMatchCaptures) {
    openStore();
    EXPECT_EQ(store->importBatch(
                  {textClip(QStringLiteral("first"), {event(ClipEventType::paste, 50, QStringLiteral("p1"))})}, 0),
              (QList<ImportClipResult>{{1, 0}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT event_type, event_time FROM events ORDER BY event_id;")),
              (QStringList{"0|50", "1|50"}));

    MigratableClip pastesOnly =
        textClip(QStringLiteral("other"), {event(ClipEventType::paste, 60, QStringLiteral("p1"))});
    pastesOnly.richTypes = {{0, QStringLiteral("public.rtf"), "r"}};
    EXPECT_EQ(store->importBatch({pastesOnly}, 0), (QList<ImportClipResult>{{0, 1}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM contents;")), QStringList{"1"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM content_rich_types;")), QStringList{"0"});

    const QByteArray image = pngImage(60, 40);
    // The image is captured first and then imported with the same bytes. The import must reuse the
    // captured content and add the recognized text to it, so the final count of two is the text
    // "first" and this one image.
    const qint64 captured = copyImage(image, 70).contentId;
    MigratableClip imageClip;
    imageClip.kind = ClipKind::imageOnly;
    imageClip.text = QStringLiteral("recognized");
    imageClip.imageData = image;
    EXPECT_EQ(store->importBatch({imageClip}, 80), (QList<ImportClipResult>{{1, 0}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT content_id, CAST(data AS TEXT) FROM content_texts WHERE content_id = ?;"),
                   {captured}),
              QStringList{QString::number(captured) + "|recognized"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM contents;")), QStringList{"2"});
}

TEST_F(ClipStoreImportTest, ABatchWithOneBadRecordImportsNothing) {
    openStore();
    copyText(QStringLiteral("already here"), 1);
    // Gives the cached count a value to lose: after the failed import it must be empty, not still
    // 1.
    ClipStoreWriteTestAccess(*store).setCachedEventCount(1);
    const QString before = snapshot();
    // A temporary trigger belongs to the connection that made it, so it is created through the
    // store's own. RAISE(ABORT) undoes just the failing statement and keeps the transaction open,
    // so taking back the two records before the bad one is up to the import. The 666 is the time
    // of the bad record's copy, which becomes the content's created_at.
    ClipStoreTestAccess(*store).execute(
        "CREATE TEMP TRIGGER bad_record BEFORE INSERT ON contents WHEN NEW.created_at = 666 "
        "BEGIN SELECT RAISE(ABORT, 'bad record'); END;");

    QList<MigratableClip> batch;
    for (int i = 0; i < 2; ++i) {
        MigratableClip clip;
        clip.kind = ClipKind::imageOnly;
        // Widths 30 and 31 make two different images and so two contents. They come before the bad
        // record, so the import has image records to undo when it fails.
        clip.imageData = pngImage(30 + i, 20);
        clip.events = {event(ClipEventType::copy, 10 + i)};
        batch.append(clip);
    }
    batch.append(textClip(QStringLiteral("bad"), {event(ClipEventType::copy, 666)}));
    EXPECT_THROW(store->importBatch(batch, 0), ClipStoreError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(blobFiles(), QStringList{});
    EXPECT_EQ(ClipStoreWriteTestAccess(*store).cachedEventCount(), std::nullopt);

    ClipStoreTestAccess(*store).execute("DROP TRIGGER temp.bad_record;");
    EXPECT_EQ(store->importBatch(batch, 0).size(), 3);
    // Two files for each of the two images.
    EXPECT_EQ(blobFiles().size(), 4);
}

// An import writes the full-text rows of many clips together; the index must
// come out exactly as clip-by-clip imports leave it, a text imported twice
// and long texts of many chunks included.
TEST_F(ClipStoreImportTest, ALargeBatchIndexesEveryTextAsSingleImportsDo) {
    QList<MigratableClip> clips;
    for (int i = 0; i < 1100; ++i) {
        // Clips 3, 403 and 803 get 20,000 repeated letters, the others 40. The number in front
        // keeps the 1100 texts distinct, and the clip appended after the loop repeats text 5, so
        // 1101 records make 1100 contents.
        const int length = i % 400 == 3 ? 20000 : 40;
        clips.append(textClip(QStringLiteral("needle %1 ").arg(i) + QString(length, QChar(u'a' + i % 26)),
                              {event(ClipEventType::copy, 100 + i)}));
    }
    clips.append(textClip(clips[5].text.value(), {event(ClipEventType::copy, 5000)}));
    // The integrity-check command makes the statement fail if the full-text index contradicts its
    // data. Rowids are part of the returned rows, so a different order of writing shows up as well
    // as different text. The check inside is an EXPECT, since ASSERT cannot be used in a function
    // that returns a value.
    const auto fullText = [this] {
        Database db(dbPath());
        db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT content_id) FROM content_fts WHERE content_fts "
                                           "MATCH '\"needle\"';"))
                      .toInt(),
                  1100);
        return db.rows(QStringLiteral("SELECT rowid, content_id, chunk_idx, text FROM content_fts ORDER BY rowid;"));
    };

    openStore();
    EXPECT_EQ(store->importBatch(clips, 0).size(), clips.size());
    const QStringList together = fullText();
    // The store is closed before its files go. The -wal and -shm files go with the database,
    // because a write-ahead log left behind belongs to the old database and must not meet the new
    // one.
    store.reset();
    for (const QString& name :
         {QStringLiteral("kavra.db"), QStringLiteral("kavra.db-wal"), QStringLiteral("kavra.db-shm")})
        QFile::remove(dir.filePath(name));

    openStore();
    for (const MigratableClip& clip : clips) store->importBatch({clip}, 0);
    EXPECT_EQ(fullText(), together);
    // More rows than contents means that the long texts really were split into chunks.
    EXPECT_GT(together.size(), 1100);
}

namespace {

// Records that reach every prepared value: titles on copies and pastes, a
// paste before its copy, one content twice, an image with recognized text, a
// file list and a record without events.
QList<MigratableClip> preparedImportClips() {
    QList<MigratableClip> clips;
    MigratableClip titled = textClip(QStringLiteral("titled"), {event(ClipEventType::paste, 10, QStringLiteral("t1")),
                                                                event(ClipEventType::copy, 20, QStringLiteral("t2")),
                                                                event(ClipEventType::paste, 30, QStringLiteral("t3"))});
    // This paste has no copy before it, so a copy is made up for it and takes over the title. The
    // record thus stores four events: that copy, t1, t2 and t3.
    titled.events[0].windowTitle = QStringLiteral("Pasted into");
    titled.events[1].windowTitle = QStringLiteral("Copied from");
    titled.events[1].appBundle = QStringLiteral("org.example.Editor");
    clips.append(titled);
    clips.append(textClip(QStringLiteral("titled"), {event(ClipEventType::copy, 40, QStringLiteral("t4"))}));
    MigratableClip image;
    image.kind = ClipKind::imageOnly;
    image.text = QStringLiteral("recognized");
    image.imageData = pngImage(40, 30);
    image.events = {event(ClipEventType::copy, 50, QStringLiteral("i1"))};
    clips.append(image);
    MigratableClip files = textClip(QStringLiteral("file:///tmp/a.txt"), {event(ClipEventType::copy, 60)});
    files.isFile = true;
    files.events[0].windowTitle = QStringLiteral("Files");
    clips.append(files);
    clips.append(textClip(QStringLiteral("no events"), {}));
    return clips;
}

}  // namespace

// Hashes, sealed values and image blobs worked out ahead of an import must
// store what the import would have worked out itself.
TEST_F(ClipStoreImportTest, APreparedImportStoresWhatAnUnpreparedOneDoes) {
    // Gathers what the two stores are compared on: content rows with hashes and counters, events,
    // streamed clips and list rows. A page of 20 holds the whole list, since the records store
    // eight events: four for the first record and one for each of the other four.
    const auto stored = [this] {
        QStringList lines = rows(QStringLiteral(
            "SELECT content_id, kind, hex(hash), created_at, last_copied_at, last_pasted_at, last_activity_at, "
            "copy_count, paste_count, has_text, has_image, has_rich, has_files FROM contents ORDER BY content_id;"));
        lines +=
            rows(QStringLiteral("SELECT content_id, event_type, event_time, app_bundle, app_key FROM events "
                                "ORDER BY event_id;"));
        store->streamMigrationClips([&](const MigratableClip& clip) {
            MigratableClip shown = clip;
            for (MigratableEvent& each : shown.events) each.id.reset();  // made-up ids are random
            lines.append(QString::fromUtf8(shown.toJson()));
        });
        for (const ClipListItem& item :
             store->fetchRecentEvents(20, 0, ClipSortMode::lastActivity, ClipFilterMode::all))
            lines.append(QStringLiteral("%1 %2 %3 %4")
                             .arg(item.id)
                             .arg(item.displayTitle, item.textContent.value_or(QStringLiteral("-")),
                                  item.imageThumbnailURL ? QStringLiteral("thumb") : QString()));
        return lines;
    };
    const QList<MigratableClip> clips = preparedImportClips();

    openStore(SecurityMode::encrypted);
    EXPECT_EQ(store->importBatch(clips, 7).size(), clips.size());
    const QStringList unprepared = stored();
    // The whole folder is removed, blobs included, so the second import cannot find an image file
    // left by the first.
    store.reset();
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());

    openStore(SecurityMode::encrypted);
    // The stream asks for one record at a time and ends at nullopt. The index moves on as a record
    // is handed out, and the store that prepares a record is also the one that writes it.
    qsizetype next = 0;
    const QList<ImportClipResult> results = store->importStream(
        [&]() -> std::optional<ImportRecord> {
            if (next == clips.size()) return std::nullopt;
            ImportRecord record = store->prepareImportRecord(clips[next++]);
            EXPECT_NE(record.preparation, nullptr);
            EXPECT_GT(record.preparationBytes, 0);
            return record;
        },
        7);
    EXPECT_EQ(results.size(), clips.size());
    // Four titles must be sealed as well: those of the first paste, its made-up copy, the copy at
    // 20 and the file copy.
    EXPECT_EQ(stored(), unprepared);
    // The copy made up for the first paste carries the paste's title.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM events WHERE window_title LIKE 'enc:v1:%';")),
              QStringList{"4"});
}

// A record that cannot be prepared (the vault is locked) comes without a
// preparation, and its import fails where it always did.
TEST_F(ClipStoreImportTest, ARecordThatCannotBePreparedFailsAsItIsWritten) {
    vault = lockedEncryptedVault();
    store = std::make_unique<ClipStore>(dbPath(), blobsPath(), vault, icons);
    ImportRecord record = store->prepareImportRecord(preparedImportClips().first());
    EXPECT_EQ(record.preparation, nullptr);
    EXPECT_EQ(record.clip.text, QStringLiteral("titled"));
    bool given = false;
    EXPECT_THROW(store->importStream(
                     [&]() -> std::optional<ImportRecord> {
                         // std::exchange returns the old flag, so the first call hands out the
                         // record and a second call ends the stream.
                         if (std::exchange(given, true)) return std::nullopt;
                         return record;
                     },
                     7),
                 EncryptionError);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM contents;")), QStringList{"0"});
}
