/*
 * Records copies into a store on disk and reads the result back from its tables and blob
 * directory, where a row appears as its columns joined by a bar. The tests cover when two copies
 * count as one content, how images, rich types and icons are kept, and what is left behind when a
 * copy fails or the data is encrypted. Expected ids such as 1 or content_3.png follow from the
 * order of the copies, so a copy added in the middle of a test shifts the later ones.
 */
#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/RecordingTestSupport.h"

#include <gtest/gtest.h>
#include <QDirIterator>

using namespace kavra;
using namespace kavra::test;

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ClipStoreRecordingTest : public RecordingTest {};

}  // namespace

TEST_F(ClipStoreRecordingTest, RepeatedCopiesShareOneContentByExactIdentity) {
    openStore();
    const RecordCopyResult first = copyText(QStringLiteral("hello"), 1000);
    const RecordCopyResult again = copyText(QStringLiteral("hello"), 900);  // an earlier clock keeps the later times
    EXPECT_TRUE(first.inserted);
    EXPECT_FALSE(again.inserted);
    EXPECT_TRUE(again.hasExtractedText);
    EXPECT_EQ(again.contentId, first.contentId);
    EXPECT_NE(again.eventId, first.eventId);
    // The second copy raises the count to 2, but its time 900 does not pull the content's times
    // back from 1000. The event keeps its own 900, as the next check shows.
    EXPECT_EQ(rows(QStringLiteral("SELECT copy_count, last_copied_at, last_activity_at, preview_text FROM contents;")),
              QStringList{"2|1000|1000|hello"});
    EXPECT_EQ(rows(QStringLiteral("SELECT content_id, event_type, event_time, window_title FROM events;")),
              (QStringList{"1|0|1000|Window", "1|0|900|Window"}));

    // The file flag and the case are part of the identity.
    EXPECT_TRUE(copyText(QStringLiteral("hello"), 1100, true).inserted);
    EXPECT_TRUE(copyText(QStringLiteral("Hello"), 1200).inserted);
    EXPECT_EQ(rows(QStringLiteral("SELECT content_id, has_files, has_rich FROM contents;")),
              (QStringList{"1|0|0", "2|1|1", "3|0|0"}));

    // A stored external id writes nothing; one of white space only is generated.
    const QString storedId = rows(QStringLiteral("SELECT external_id FROM events WHERE event_id = 1;")).first();
    // The external id decides before the text does: the result names event 1 and content 1
    // although the text is different. That the next copy of the same text reports inserted proves
    // that this one stored no content.
    const RecordCopyResult known = copyText(QStringLiteral("new text"), 1300, false, storedId);
    EXPECT_EQ(known.eventId, 1);
    EXPECT_EQ(known.contentId, 1);
    EXPECT_FALSE(known.inserted);
    EXPECT_TRUE(copyText(QStringLiteral("new text"), 1400, false, QStringLiteral(" \n")).inserted);
    // The events are those at 1000, 900, 1100, 1200 and 1400; the call with the known id added
    // none.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT external_id) FROM events;")), QStringList{"5|5"});
}

TEST_F(ClipStoreRecordingTest, LegacyHashRowsAreUpgradedInPlaceOnlyForTheSameText) {
    openStore();
    const QByteArray legacy = ContentIdentity::legacyHashesForContent(QStringLiteral("Hello"), std::nullopt, false)[1];
    // A row as it looks with a legacy hash. Its id 7 is set by hand, so the checks below can tell
    // whether a copy landed on this row or on a new one.
    ClipStoreTestAccess(*store).query(
        "INSERT INTO contents (content_id, kind, hash, created_at, last_copied_at, last_activity_at, copy_count, "
        "preview_text, has_text, has_image) VALUES (7, 0, ?, 10, 10, 10, 1, 'Hello', 1, 0) RETURNING 1;",
        {legacy});
    // The text has to be stored as well, because the legacy hash alone cannot tell Hello from
    // hello.
    ClipStoreTestAccess(*store).execute("INSERT INTO content_texts VALUES (7, CAST('Hello' AS BLOB));");

    // Same legacy hash (lower-cased), other text: new content, the old row untouched.
    EXPECT_TRUE(copyText(QStringLiteral("hello"), 20).inserted);
    const RecordCopyResult same = copyText(QStringLiteral("Hello"), 30);
    EXPECT_EQ(same.contentId, 7);
    EXPECT_FALSE(same.inserted);
    const QByteArray exact = ContentIdentity::hashForContent(QStringLiteral("Hello"), std::nullopt, false);
    // The count went from 1 to 2 by the copy of Hello alone, and the comparison yields 1 because
    // the row now carries the exact hash.
    EXPECT_EQ(rows(QStringLiteral("SELECT copy_count, hash = ? FROM contents WHERE content_id = 7;"), {exact}),
              QStringList{"2|1"});
}

TEST_F(ClipStoreRecordingTest, ImagesAreOneContentAndRecognizedTextArrivesLater) {
    openStore();
    const QByteArray image = pngImage(320, 200);
    const RecordCopyResult first = copyImage(image, 10);
    EXPECT_TRUE(first.inserted);
    EXPECT_FALSE(first.hasExtractedText);
    // The same image with recognized text joins the first content instead of making a second. The
    // text is stored as given, the search index holds it in lower case, and the preview stays that
    // of an image.
    const RecordCopyResult second = copyImage(image, 20, QStringLiteral("Invoice 42"));
    EXPECT_EQ(second.contentId, first.contentId);
    EXPECT_TRUE(second.hasExtractedText);
    EXPECT_EQ(rows(QStringLiteral("SELECT kind, has_text, has_image, preview_text, copy_count FROM contents;")),
              QStringList{"1|1|1|(image)|2"});
    EXPECT_EQ(rows(QStringLiteral("SELECT CAST(data AS TEXT) FROM content_texts;")), QStringList{"Invoice 42"});
    EXPECT_EQ(rows(QStringLiteral("SELECT text FROM content_fts;")), QStringList{"invoice 42"});
    EXPECT_EQ(blobFiles(), (QStringList{"content_1.png", "content_1.thumb.png"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT image_path, thumb_path FROM content_images;")),
              QStringList{"content_1.png|content_1.thumb.png"});

    // Plain mode indexes chunks: 4001 characters make two.
    const RecordCopyResult longText = copyText(QString(4001, u'a'), 30);
    // Filtered by content, since the index also holds the row for the recognized text.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM content_fts WHERE content_id = ?;"), {longText.contentId}),
              QStringList{"2"});
}

TEST_F(ClipStoreRecordingTest, RichTypesAreReplacedByEachCopyThatBringsThem) {
    openStore();
    // This helper sets the list on each call, so an empty one means that the copy brings no types
    // and the stored ones go. copyText below shows the other case, where they stay.
    const auto copyWith = [&](const QList<RichTypeInput>& types) {
        return store->recordCopy({.text = QStringLiteral("styled"), .createdAt = 1, .richTypes = types});
    };
    const qint64 id = copyWith({{0, QStringLiteral("public.html"), "<b>a</b>"}}).contentId;
    copyWith({{0, QStringLiteral("public.rtf"), "{\\rtf1}"}});
    // The HTML entry is replaced, not joined, by the RTF one. The 7 is the byte size of {\rtf1}.
    EXPECT_EQ(store->fetchRichTypes(id), (QList<RichTypeEntry>{{0, QStringLiteral("public.rtf"), "{\\rtf1}", 7}}));
    copyText(QStringLiteral("styled"), 2);  // the plain form leaves them
    EXPECT_EQ(store->fetchRichTypes(id).size(), 1);
    copyWith({});
    EXPECT_TRUE(store->fetchRichTypes(id).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT has_rich FROM contents;")), QStringList{"0"});
}

TEST_F(ClipStoreRecordingTest, AppIconsAreLookedUpByNameAndRefreshedDaily) {
    openStore();
    icons->setIcon(QStringLiteral("org.example.Editor"), "icon v1");
    copyText(QStringLiteral("a"), 1000);
    icons->setIcon(QStringLiteral("org.example.Editor"), "icon v2");
    // A day is 86'400'000 milliseconds. This copy comes one millisecond short of a day after the
    // icon was stored at 1000, so v1 stays; the copy of c comes exactly a day after it and brings
    // v2.
    copyText(QStringLiteral("b"), 1000 + 86'399'999);  // less than a day later: kept
    EXPECT_EQ(rows(QStringLiteral("SELECT bundle_id, CAST(icon_data AS TEXT), updated_at FROM app_icons;")),
              QStringList{"org.example.Editor|icon v1|1000"});
    EXPECT_EQ(icons->requests(), QStringList{"org.example.Editor"});  // the recent icon spared the look-up
    copyText(QStringLiteral("c"), 1000 + 86'400'000);
    EXPECT_EQ(rows(QStringLiteral("SELECT CAST(icon_data AS TEXT) FROM app_icons;")), QStringList{"icon v2"});

    // Ids that are paths are never looked up; a given icon needs no look-up.
    for (const QString& id : {QStringLiteral("../../etc/passwd"), QStringLiteral("a/b"), QStringLiteral("x..y")})
        store->recordCopy({.appBundle = id, .text = QStringLiteral("d"), .createdAt = 5});
    store->recordCopy({.appBundle = QStringLiteral("org.example.Given"),
                       .appIconData = QByteArray("given"),
                       .text = QStringLiteral("e"),
                       .createdAt = 5});
    // Two look-ups in total, for the copies of a and c. Neither the path-like ids nor the copy
    // with its own icon added one.
    EXPECT_EQ(icons->requests(), (QStringList{"org.example.Editor", "org.example.Editor"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT bundle_id FROM app_icons ORDER BY 1;")),
              (QStringList{"org.example.Editor", "org.example.Given"}));
}

TEST_F(ClipStoreRecordingTest, AFailureAtAnyStatementLeavesDatabaseAndBlobsAsTheyWere) {
    openStore();
    ClipStoreWriteTestAccess access(*store);
    icons->setIcon(QStringLiteral("org.example.Editor"), "icon");
    copyText(QStringLiteral("known"), 1);
    const QByteArray image = pngImage(200, 100);
    const QList<RichTypeInput> richTypes{{0, QStringLiteral("public.html"), "<i>x</i>"}};

    // Each trigger text names a statement of the recording path that is made to fail. The cases
    // marked known take the path that updates a stored content, the others the path that creates
    // one with image, rich types and icon.
    const struct {
        const char* trigger;
        bool known;  // a copy of the stored content, else a new image content
    } cases[] = {
        {"BEFORE INSERT ON contents", false},
        {"BEFORE INSERT ON content_texts", false},
        {"BEFORE INSERT ON content_images", false},
        {"BEFORE INSERT ON content_rich_types", false},
        {"BEFORE UPDATE OF has_rich ON contents", false},
        {"BEFORE INSERT ON app_icons", false},
        {"BEFORE INSERT ON events", false},
        {"BEFORE INSERT ON apps", false},
        {"BEFORE UPDATE OF copy_count ON contents", true},
        {"BEFORE INSERT ON events", true},
        {"BEFORE UPDATE ON apps", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        // A temporary trigger belongs to one connection and fires for the store's statements only
        // if it is created on the store's own. RAISE(ABORT) undoes just the failing statement and
        // leaves an open transaction open, so undoing the earlier statements is up to the store.
        const QByteArray create = QByteArray("CREATE TEMP TRIGGER injected ") + c.trigger +
                                  " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;";
        // Any set value will do here: the check after the failure wants the cached count dropped,
        // so that no stale number survives.
        access.setCachedEventCount(4);
        // Taken before the trigger exists and compared after it is dropped, so the trigger itself
        // cannot make the two differ.
        const QString before = snapshot();
        ClipStoreTestAccess(*store).execute(create.constData());
        try {
            if (c.known) {
                copyText(QStringLiteral("known"), 1'000'000'000);
            } else {
                // The time lies more than 86'400'000 after the first copy at 1, so the editor's
                // icon is due for a refresh and the app_icons case is reached. The content is new
                // in each round because the failed round before it left nothing.
                store->recordCopy({.kind = ClipKind::textAndImage,
                                   .appBundle = QStringLiteral("org.example.Editor"),
                                   .appName = QStringLiteral("Editor"),
                                   .windowTitle = QStringLiteral("Title"),
                                   .text = QStringLiteral("caption"),
                                   .imageData = image,
                                   .createdAt = 1'000'000'000,
                                   .richTypes = richTypes});
            }
            ADD_FAILURE() << "the copy did not fail";
        } catch (const ClipStoreError& error) {
            // Makes sure that the copy failed at the injected place and not for another reason.
            EXPECT_TRUE(error.description().contains(QLatin1String("injected failure")));
        }
        ClipStoreTestAccess(*store).execute("DROP TRIGGER temp.injected;");
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(access.cachedEventCount(), std::nullopt);
    }
    // And the store still works, counting from a known count.
    access.setCachedEventCount(1);
    copyText(QStringLiteral("after"), 2);
    EXPECT_EQ(access.cachedEventCount(), 2);
}

TEST_F(ClipStoreRecordingTest, EncryptedModeLeavesNoReadableTraceOfTheCopies) {
    openStore(SecurityMode::encrypted);
    // One unusual string is put into the icon, texts, file path, titles, recognized text, image
    // and rich type, so a single search over the raw files finds a leak from any of them.
    const QString marker = QStringLiteral("QZXMARKERQZX");
    icons->setIcon(QStringLiteral("org.example.Editor"), marker.toUtf8());
    copyText(QStringLiteral("text with ") + marker + QStringLiteral(" inside"), 1);
    copyText(QStringLiteral("/home/user/") + marker + QStringLiteral(".txt"), 2, true);
    const RecordCopyResult image = store->recordCopy(
        {.kind = ClipKind::imageOnly,
         .windowTitle = QStringLiteral("title ") + marker,
         .extractedText = QStringLiteral("seen ") + marker,
         .imageData = pngImage(300, 200, marker),
         .createdAt = 3,
         .richTypes = QList<RichTypeInput>{
             {0, QStringLiteral("public.html"), (QStringLiteral("<p>") + marker + QStringLiteral("</p>")).toUtf8()}}});
    store->recordPaste({.contentId = image.contentId, .windowTitle = QStringLiteral("pasted into ") + marker, .at = 4});
    const RecordCopyResult bare = copyImage(pngImage(10, 10), 5);
    EXPECT_TRUE(store->attachExtractedText(bare.contentId, QStringLiteral("later ") + marker));

    // The search index would hold readable text, so it stays empty in this mode.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM content_fts;")), QStringList{"0"});
    // Sealed values still read back.
    EXPECT_EQ(store->fetchRichTypes(image.contentId).first().data,
              (QStringLiteral("<p>") + marker + QStringLiteral("</p>")).toUtf8());

    QStringList scanned;
    // The store is still open, so the write-ahead log is on disk and is searched along with the
    // database.
    QDirIterator files(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        scanned.append(QFileInfo(path).fileName());
        EXPECT_FALSE(bytes.contains(marker.toUtf8())) << path.toStdString();
        if (path.contains(QLatin1String("/blobs/"))) {
            EXPECT_FALSE(bytes.contains("\x89PNG") || bytes.contains("IHDR")) << path.toStdString();
        }
    }
    // Without this check the search could pass by not meeting the files that matter. The image is
    // the third copy, hence content_3.
    for (const char* name : {"kavra.db", "kavra.db-wal", "content_3.png", "content_3.thumb.png"})
        EXPECT_TRUE(scanned.contains(QString::fromLatin1(name))) << name;
}

TEST_F(ClipStoreRecordingTest, ALockedVaultRecordsNothing) {
    openStore(SecurityMode::encrypted);
    copyText(QStringLiteral("before"), 1);
    const QString before = snapshot();
    // Locking comes after a first copy, so the snapshot holds real data. Text and image copies
    // must both throw, and neither may leave a row or a blob behind.
    sealingVault->lockVault();
    EXPECT_THROW(copyText(QStringLiteral("while locked"), 2), EncryptionError);
    EXPECT_THROW(copyImage(pngImage(20, 20), 3), EncryptionError);
    EXPECT_EQ(snapshot(), before);
}
