/*
 * Checks the store's event lists: paging by cursor and by offset, the stretch around an anchor,
 * the single-event read, the activity log and what happens when values are sealed or tables are
 * gone. For paging, the test reads the seeded tables itself, sorts and filters them in plain C++
 * and demands the same ids from the store in every mode. Other tests record the statements the
 * store runs, to hold list pages to a few light reads along one index. The recorder has to be
 * created after the setup, or the setup's own statements would be counted.
 */
#include "Services/Storage/HistoryFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace kavra;
using namespace kavra::test;

namespace {

// Holds just enough of a row to work out a list without the store: time and id give the position,
// while the type and the two content flags decide which modes show it.
struct StoredEvent {
    qint64 id = 0;
    qint64 time = 0;
    qint64 type = 0;
    bool hasText = false;
    bool hasImage = false;
};

struct Mode {
    ClipSortMode sort;
    ClipFilterMode filter;
};

std::vector<Mode> allModes() {
    std::vector<Mode> modes;
    for (const ClipSortMode sort : allClipSortModes) {
        for (const ClipFilterMode filter : allClipFilterModes) modes.push_back({sort, filter});
    }
    return modes;
}

std::string describe(const Mode& mode) { return (rawValue(mode.sort) + u'/' + rawValue(mode.filter)).toStdString(); }

// The sort mode picks events by type, 0 for copies and 1 for pastes, and the filter looks at the
// content. Other modes exclude nothing. A content with both text and image passes both filters, so
// the two filtered lists overlap.
bool listedIn(const StoredEvent& event, const Mode& mode) {
    if (mode.sort == ClipSortMode::lastCopy && event.type != 0) return false;
    if (mode.sort == ClipSortMode::lastPaste && event.type != 1) return false;
    if (mode.filter == ClipFilterMode::text && !event.hasText) return false;
    if (mode.filter == ClipFilterMode::images && !event.hasImage) return false;
    return true;
}

std::vector<qint64> idsOf(const QList<ClipListItem>& items) {
    std::vector<qint64> ids;
    for (const ClipListItem& item : items) ids.push_back(item.id);
    return ids;
}

class ClipStoreListsTest : public HistoryTest {
protected:
    // 2,000 contents (text only, image only, text and image) and 10,000
    // events, a quarter of them pastes, four events at each time, with the
    // ids scattered over the times.
    void seedTiedHistory() {
        // The remainder of x by 3 sets the flags: 0 is text only, 1 image only, 2 both. Event 1 is
        // a copy of content 8, which has both, at time 1037. Since 37 shares no factor with 2500,
        // events 1, 2501, 5001 and 7501 fall on that same time. Their ids differ by multiples of
        // 4, so tied events have the same type, while the filters can still split a group.
        access->execute(
            "BEGIN;"
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
            "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, preview_text, has_text, "
            "has_image) SELECT x, x % 3, randomblob(32), 0, 0, 'clip ' || x, x % 3 != 1, x % 3 != 0 FROM n;"
            "INSERT INTO content_images (content_id, image_path) "
            "SELECT content_id, 'content_' || content_id || '.png' FROM contents WHERE has_image = 1;"
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) "
            "INSERT INTO events (event_id, content_id, event_type, event_time) "
            "SELECT x, 1 + (x * 7) % 2000, x % 4 = 0, 1000 + (x * 37) % 2500 FROM n;"
            "COMMIT;");
        // Reads the rows back instead of repeating the formulas in C++, so the expected lists rest
        // on what the tables really hold.
        const QStringList rows = access->query(
            "SELECT e.event_id || ' ' || e.event_time || ' ' || e.event_type || ' ' || c.has_text || ' ' || "
            "c.has_image FROM events e JOIN contents c ON c.content_id = e.content_id;");
        for (const QString& row : rows) {
            const QStringList fields = row.split(u' ');
            stored.push_back({fields[0].toLongLong(), fields[1].toLongLong(), fields[2].toLongLong(), fields[3] == u'1',
                              fields[4] == u'1'});
        }
        // This is the order the store must keep: later time first, and the higher id first among
        // equal times. Without the id, tied events would have no fixed place and pages could
        // repeat or lose them.
        std::sort(stored.begin(), stored.end(), [](const StoredEvent& a, const StoredEvent& b) {
            return std::tie(a.time, a.id) > std::tie(b.time, b.id);
        });
    }

    // The list of a mode, newest first, as the store's order defines it.
    std::vector<qint64> expectedIds(const Mode& mode) const {
        std::vector<qint64> ids;
        for (const StoredEvent& event : stored) {
            if (listedIn(event, mode)) ids.push_back(event.id);
        }
        return ids;
    }

    std::vector<StoredEvent> stored;
};

}  // namespace

TEST_F(ClipStoreListsTest, PagesListEveryEventOnceNewestFirstInEveryMode) {
    seedTiedHistory();
    // With four events at each time, 29 is seven groups and one row, so the first unfiltered page
    // stops after the first row of the eighth group. A cursor that compared times alone would skip
    // or repeat the other three.
    constexpr int pageSize = 29;  // pages end inside groups of equal times
    for (const Mode& mode : allModes()) {
        SCOPED_TRACE(describe(mode));
        const std::vector<qint64> expected = expectedIds(mode);
        // Guards against a seed that leaves a mode nearly empty, where the paging checks would
        // pass without proving much.
        ASSERT_GT(expected.size(), 500u);

        std::vector<qint64> keyset;
        std::optional<SearchEventCursor> cursor;
        // The longest list has 10,000 rows and needs 345 pages, the last one with 24 rows. The
        // bound of 1000 ends the loop if a cursor does not move forward.
        for (int page = 0; page < 1000; ++page) {
            const QList<ClipListItem> items = store->fetchRecentEvents(cursor, pageSize, mode.sort, mode.filter);
            for (const ClipListItem& item : items) keyset.push_back(item.id);
            // A short page is the end of the list. If the length were a multiple of 29, one more,
            // empty page would end it. After this line the page is full, so taking its last row is
            // valid.
            if (items.size() < pageSize) break;
            cursor = SearchEventCursor(items.last());
        }
        EXPECT_EQ(keyset, expected);

        // The offset form, at the start, deep inside and past the end.
        for (const std::size_t first :
             {std::size_t{0}, std::size_t{pageSize}, expected.size() / 2, expected.size() - 10, expected.size()}) {
            // The end is cut to the list: starting ten rows before the end expects ten rows, and
            // starting at the end expects an empty page rather than an error.
            const std::size_t last = std::min(first + pageSize, expected.size());
            EXPECT_EQ(idsOf(store->fetchRecentEvents(pageSize, static_cast<int>(first), mode.sort, mode.filter)),
                      std::vector<qint64>(expected.begin() + static_cast<long>(first),
                                          expected.begin() + static_cast<long>(last)))
                << first;
        }
    }
}

TEST_F(ClipStoreListsTest, ContextEventsAreTheStretchOfTheListAroundTheAnchor) {
    seedTiedHistory();
    for (const Mode& mode : allModes()) {
        SCOPED_TRACE(describe(mode));
        const std::vector<qint64> list = expectedIds(mode);
        // The anchors cover both edges and the middle. At index 0 nothing is newer, and at the
        // last index nothing is older.
        for (const std::size_t anchorIndex : {std::size_t{0}, std::size_t{1}, list.size() / 2, list.size() - 1}) {
            SCOPED_TRACE(anchorIndex);
            const qint64 anchorId = list[anchorIndex];
            // The search cannot miss, because the expected list was built from the same stored
            // events. The read needs the anchor's time as well as its id, since the two together
            // make its position.
            const auto anchor = std::find_if(stored.begin(), stored.end(),
                                             [&](const StoredEvent& event) { return event.id == anchorId; });
            const ContextEvents context =
                store->fetchContextEvents(anchorId, anchor->time, 7, 9, mode.sort, mode.filter);

            // Up to 7 newer and 9 older rows are asked for, fewer near an edge. For index 5000 of
            // the unfiltered list the newer side is 4993 to 4999 and the older side 5001 to 5009.
            // The newer rows are the ones next to the anchor, not the newest of the list, and are
            // still given newest first. The anchor is in neither part.
            const std::size_t newerCount = std::min<std::size_t>(7, anchorIndex);
            const std::size_t olderCount = std::min<std::size_t>(9, list.size() - anchorIndex - 1);
            EXPECT_EQ(idsOf(context.newer),
                      std::vector<qint64>(list.begin() + static_cast<long>(anchorIndex - newerCount),
                                          list.begin() + static_cast<long>(anchorIndex)));
            EXPECT_EQ(idsOf(context.older),
                      std::vector<qint64>(list.begin() + static_cast<long>(anchorIndex + 1),
                                          list.begin() + static_cast<long>(anchorIndex + 1 + olderCount)));
        }
    }

    // A limit of zero must mean no rows, not "no limit".
    const ContextEvents none =
        store->fetchContextEvents(stored[5].id, stored[5].time, 0, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
    EXPECT_TRUE(none.newer.isEmpty());
    EXPECT_TRUE(none.older.isEmpty());
}

TEST_F(ClipStoreListsTest, SortModesChooseTheEventsAndKeepTheirOrder) {
    const qint64 pasted = addContent({.preview = QStringLiteral("pasted")});
    const qint64 copied = addContent({.preview = QStringLiteral("copied")});
    const qint64 paste = addEvent({.contentId = pasted, .type = 1, .time = 50});
    // Added after the paste at the same time 50, this copy has the higher id and so comes first.
    // The next one has the highest id but the earlier time 40 and comes last: time outranks id.
    const qint64 firstCopy = addEvent({.contentId = copied, .type = 0, .time = 50});
    const qint64 secondCopy = addEvent({.contentId = copied, .type = 0, .time = 40});

    const auto page = [&](ClipSortMode sort) {
        return idsOf(store->fetchRecentEvents(std::nullopt, 10, sort, ClipFilterMode::all));
    };
    EXPECT_EQ(page(ClipSortMode::lastActivity), (std::vector<qint64>{firstCopy, paste, secondCopy}));
    EXPECT_EQ(page(ClipSortMode::lastCopy), (std::vector<qint64>{firstCopy, secondCopy}));
    EXPECT_EQ(page(ClipSortMode::lastPaste), std::vector<qint64>{paste});

    // After the first of two rows at one time comes the second.
    const QList<ClipListItem> rest =
        store->fetchRecentEvents(SearchEventCursor(50, firstCopy), 10, ClipSortMode::lastActivity, ClipFilterMode::all);
    EXPECT_EQ(idsOf(rest), (std::vector<qint64>{paste, secondCopy}));
    // One row per event: the copied content shows twice.
    EXPECT_EQ(rest.last().contentId, copied);
}

TEST_F(ClipStoreListsTest, ListRowsReadNeitherFullTextsNorIconsNorFiles) {
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const qint64 text = addContent({.preview = QStringLiteral("short"), .text = QStringLiteral("short and long")});
    const qint64 file = addContent({.preview = folder, .text = folder, .hasFiles = true});
    const qint64 image = addContent({.preview = QStringLiteral("(image)"),
                                     .hasImage = true,
                                     .imageName = QStringLiteral("content_3.png"),
                                     .thumbnailName = QStringLiteral("content_3.thumb.png")});
    access->query("INSERT INTO app_icons (bundle_id, icon_data, updated_at) VALUES ('com.app', x'89504e47', 1);");
    // The three events lie at rising times below 100, so the anchor added next is the newest event
    // and has exactly these three on its older side.
    for (const qint64 content : {text, file, image})
        addEvent({.contentId = content, .type = 0, .time = 10 * content, .appBundle = QStringLiteral("com.app")});
    const qint64 anchor = addEvent({.contentId = text, .type = 0, .time = 100});

    // Records from here on, so the inserts above do not count.
    StatementRecorder recorder(*store);
    QList<ClipListItem> rows = store->fetchRecentEvents(10, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
    rows += store->fetchRecentEvents(std::nullopt, 10, ClipSortMode::lastCopy, ClipFilterMode::all);
    const ContextEvents context =
        store->fetchContextEvents(anchor, 100, 5, 5, ClipSortMode::lastActivity, ClipFilterMode::all);
    rows += context.older;
    // All four events are copies, so both pages list four rows, and the context adds its three
    // older ones.
    EXPECT_EQ(rows.size(), 4 + 4 + 3);
    // One statement per page (the context's newer side has no rows and still asks).
    EXPECT_EQ(recorder.statements.size(), 4);
    EXPECT_FALSE(recorder.tablesRead.contains(QStringLiteral("content_texts")));
    EXPECT_FALSE(recorder.tablesRead.contains(QStringLiteral("app_icons")));
    // The rows carry the default for whatever was not read: no icon, no folder flag although the
    // folder exists, and the preview "short" where the full text is longer.
    for (const ClipListItem& row : rows) {
        EXPECT_FALSE(row.isFullyHydrated);
        EXPECT_FALSE(row.appIconData.has_value());
        EXPECT_FALSE(row.isDirectory);
        if (row.contentId == text) {
            EXPECT_EQ(row.textContent, QStringLiteral("short"));
        }
    }
    // No entry here proves that the file row's path was not checked on disk.
    EXPECT_EQ(history->fileDirectoryFlagCacheSize(), 0);

    // The single-event read is the one that reads them.
    const std::optional<ClipListItem> hydrated = store->fetchEvent(rows.first().id);
    ASSERT_TRUE(hydrated);
    EXPECT_TRUE(recorder.tablesRead.contains(QStringLiteral("content_texts")));
    EXPECT_TRUE(recorder.tablesRead.contains(QStringLiteral("app_icons")));
}

TEST_F(ClipStoreListsTest, ListQueriesWalkTheEventTimeIndex) {
    // A second connection explains the statements the store ran.
    Database explainer(dir.filePath(QStringLiteral("kavra.db")));
    // The query plans do not need a large history. One event is enough to provide a real position
    // for the cursor and the context reads.
    const qint64 content = addContent({.preview = QStringLiteral("x"), .text = QStringLiteral("x")});
    const qint64 event = addEvent({.contentId = content, .type = 0, .time = 5});

    for (const Mode& mode : allModes()) {
        SCOPED_TRACE(describe(mode));
        // A new recorder for each mode starts from an empty list, so the positions checked below
        // stay the same from mode to mode.
        StatementRecorder recorder(*store);
        store->fetchRecentEvents(30, 60, mode.sort, mode.filter);
        store->fetchRecentEvents(std::nullopt, 30, mode.sort, mode.filter);
        store->fetchRecentEvents(SearchEventCursor(5, event), 30, mode.sort, mode.filter);
        store->fetchContextEvents(event, 5, 30, 30, mode.sort, mode.filter);
        // The order matters for the checks below: 0 is the offset page, 1 the first keyset page, 2
        // the page after a cursor, and 3 and 4 are the two sides of the context. From 2 on the
        // statements start at a position.
        ASSERT_EQ(recorder.statements.size(), 5);
        for (qsizetype i = 0; i < recorder.statements.size(); ++i) {
            // Runs on the second connection, so asking for a plan does not add to the recorded
            // statements.
            const QString plan =
                explainer.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + recorder.statements[i]).join(u'\n');
            SCOPED_TRACE(plan.toStdString());
            // Events in index order, never sorted afterwards; the index also
            // holds each event's type and content, so events left out are
            // never read. Contents and images by their keys.
            EXPECT_TRUE(plan.contains(QLatin1String(" e USING INDEX idx_events_time_id_type_content")));
            // SQLite reports a separate sort step with these words. Such a step would have to
            // collect every matching event before it could give the first row of a page.
            EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE")));
            EXPECT_TRUE(plan.contains(QLatin1String("SEARCH c USING INTEGER PRIMARY KEY")));
            EXPECT_TRUE(plan.contains(QLatin1String("SEARCH i USING INTEGER PRIMARY KEY")));
            // Image pages test each event's content in the small index of
            // image contents, not in the contents table.
            EXPECT_EQ(plan.contains(QLatin1String("SEARCH ic USING INDEX idx_contents_image_ids (content_id=?")),
                      mode.filter == ClipFilterMode::images);
            // A position is a range of the index, not a filter over all of it.
            if (i >= 2) {
                EXPECT_TRUE(plan.contains(QRegularExpression(
                    QStringLiteral("SEARCH e USING INDEX idx_events_time_id_type_content \\(event_time[<>]"))));
            }
        }
    }
}

TEST_F(ClipStoreListsTest, FetchEventReadsTheWholeRow) {
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const qint64 file = addContent({.preview = folder, .text = folder, .hasFiles = true, .isSensitive = true});
    access->query("INSERT INTO app_icons (bundle_id, icon_data, updated_at) VALUES ('com.files', x'0102', 1);");
    const qint64 copy = addEvent({.contentId = file,
                                  .type = 0,
                                  .time = 7,
                                  .appBundle = QStringLiteral("com.files"),
                                  .appName = QStringLiteral("Files")});
    // Adds a paste of the same content after the copy. The copy's row must keep its own time 7 and
    // type, while the last-pasted and last-activity times, which describe the content, move to 9.
    addEvent({.contentId = file, .type = 1, .time = 9});

    const std::optional<ClipListItem> item = store->fetchEvent(copy);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, copy);
    EXPECT_EQ(item->contentId, file);
    EXPECT_EQ(item->eventType, ClipEventType::copy);
    EXPECT_EQ(item->eventTime, 7);
    EXPECT_EQ(item->lastCopiedAt, 7);
    EXPECT_EQ(item->lastPastedAt, 9);
    EXPECT_EQ(item->lastActivityAt, 9);
    EXPECT_EQ(item->appBundle, QStringLiteral("com.files"));
    EXPECT_EQ(item->appName, QStringLiteral("Files"));
    EXPECT_EQ(item->appIconData, QByteArray("\x01\x02", 2));
    EXPECT_EQ(item->textContent, folder);
    EXPECT_TRUE(item->isFile);
    EXPECT_TRUE(item->isDirectory);
    EXPECT_EQ(item->fileURL, QUrl::fromLocalFile(folder));
    EXPECT_FALSE(item->hasImage);
    EXPECT_FALSE(item->imageURL);
    EXPECT_FALSE(item->imageThumbnailURL);
    EXPECT_TRUE(item->isSensitive);
    EXPECT_TRUE(item->isFullyHydrated);
    // The content has two events but one copy, and the paste does not raise this number.
    EXPECT_EQ(item->duplicateCount, 1);

    // An id without an event gives no row and does not throw.
    EXPECT_FALSE(store->fetchEvent(copy + 100));
}

TEST_F(ClipStoreListsTest, SealedValuesAreReadableOnlyWhileTheVaultIsUnlocked) {
    auto encrypted = unlockedEncryptedVault(dir.filePath(QStringLiteral("legacy")));
    // Opens the store again over the encrypted vault. The contents and events added below must
    // come after this, so that their texts and titles are sealed.
    open(encrypted);
    const qint64 content = addContent(
        {.preview = QStringLiteral("secret line\nsecond"), .text = QStringLiteral("secret line\nsecond\nthird")});
    // The icon is written straight into the table, so the test has to seal its bytes itself.
    access->query("INSERT INTO app_icons (bundle_id, icon_data, updated_at) VALUES ('com.a', ?, 1);",
                  {encrypted->encryptData(QByteArray("icon"))});
    const qint64 copy = addEvent({.contentId = content,
                                  .type = 0,
                                  .time = 1,
                                  .appBundle = QStringLiteral("com.a"),
                                  .windowTitle = QStringLiteral("Window one")});
    // This paste has an app name and the copy above has none, so the two events show both ways of
    // filling the name.
    const qint64 paste = addEvent({.contentId = content,
                                   .type = 1,
                                   .time = 2,
                                   .appName = QStringLiteral("B"),
                                   .windowTitle = QStringLiteral("Window two")});
    // Stored in clear before the texts were sealed: read as stored.
    const qint64 legacy = addContent({.preview = QStringLiteral("legacy")});
    access->query("INSERT INTO content_texts (content_id, data) VALUES (?, ?);", {legacy, QByteArray("old text")});
    // Checks that the preview really was sealed on its way in. If it were stored in clear, the
    // locked reads below would prove nothing.
    ASSERT_TRUE(access->queryText("SELECT preview_text FROM contents WHERE content_id = ?;", {content})
                    ->startsWith(QLatin1String("enc:v1:")));

    std::optional<ClipListItem> item = store->fetchEvent(copy);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->displayTitle, QStringLiteral("secret line"));
    EXPECT_EQ(item->displaySubtitle, QStringLiteral("second"));
    EXPECT_EQ(item->textContent, QStringLiteral("secret line\nsecond\nthird"));
    EXPECT_EQ(item->appIconData, QByteArray("icon"));
    EXPECT_EQ(item->appName, QStringLiteral("Window one"));  // no name: the title stands in
    EXPECT_EQ(store->getContentText(content), QStringLiteral("secret line\nsecond\nthird"));
    EXPECT_EQ(store->getContentText(legacy), QStringLiteral("old text"));

    QList<ClipActivityLogItem> log = store->fetchActivityLog(content, 10);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].id, paste);
    EXPECT_EQ(log[0].type, ClipEventType::paste);
    EXPECT_EQ(log[0].time, 2);
    EXPECT_EQ(log[0].appName, QStringLiteral("B"));
    EXPECT_EQ(log[0].windowTitle, QStringLiteral("Window two"));
    EXPECT_EQ(log[1].id, copy);
    EXPECT_EQ(log[1].type, ClipEventType::copy);
    // Differs from the list row on purpose: there the window title stands in for a missing app
    // name, while the log keeps the name empty and gives the title in its own field.
    EXPECT_EQ(log[1].appName, std::nullopt);
    EXPECT_EQ(store->fetchActivityLog(content, 1).size(), 1);

    // The store stays open and the same event is read again. The values follow the state of the
    // vault at the time of the read, so nothing opened earlier may be served from memory.
    encrypted->lockVault();
    item = store->fetchEvent(copy);
    ASSERT_TRUE(item);
    // The preview cannot be opened; the full text falls back to its sealed bytes, which are no UTF-8.
    EXPECT_EQ(item->displayTitle, QString());
    EXPECT_EQ(item->textContent, std::nullopt);
    ASSERT_TRUE(item->appIconData);  // the icon, too, is used as stored
    EXPECT_NE(*item->appIconData, QByteArray("icon"));
    // The name came from the window title, and with the title unreadable there is nothing left to
    // stand in.
    EXPECT_EQ(item->appName, std::nullopt);
    log = store->fetchActivityLog(content, 10);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].windowTitle, std::nullopt);
    // Text stored in clear needs no key and reads the same with the vault locked.
    EXPECT_EQ(store->getContentText(legacy), QStringLiteral("old text"));
}

TEST_F(ClipStoreListsTest, FailedReadsThrowInsteadOfAnsweringEmpty) {
    const qint64 content = addContent({.preview = QStringLiteral("x"), .text = QStringLiteral("x")});
    const qint64 image = addContent({.preview = QStringLiteral("(image)"), .hasImage = true});
    const qint64 event = addEvent({.contentId = content, .type = 0, .time = 1});
    // Bytes that are not UTF-8 are no text.
    const qint64 binary = addContent({.preview = QStringLiteral("bin")});
    access->query("INSERT INTO content_texts (content_id, data) VALUES (?, x'ff00fe');", {binary});
    EXPECT_EQ(store->getContentText(content), QStringLiteral("x"));
    // An image without recognized text has no text row. That is a normal answer of nullopt, not a
    // failure, and the same answer as for bytes that cannot be decoded.
    EXPECT_EQ(store->getContentText(image), std::nullopt);
    EXPECT_EQ(store->getContentText(binary), std::nullopt);

    // A history that cannot be read is never shown as an empty one.
    access->execute("DROP TABLE content_images;");
    // Runs one read and demands the error's code, its leading words and the missing table in its
    // text. ADD_FAILURE records a read that answered and lets the remaining reads be tried. An
    // exception of another type is not caught here and fails the test.
    const auto expectFailure = [](const char* operation, const std::function<void()>& read) {
        SCOPED_TRACE(operation);
        try {
            read();
            ADD_FAILURE() << "a failed read answered";
        } catch (const ClipStoreError& error) {
            // The code names the prepare step because SQLite looks up table names while it
            // compiles a statement, so a missing table fails before a row is read.
            EXPECT_EQ(error.code(), ClipStoreErrorCode::prepare);
            EXPECT_TRUE(error.description().startsWith(QLatin1String(operation))) << error.what();
            EXPECT_TRUE(error.description().contains(QLatin1String("no such table: content_images")));
        }
    };
    // The bracket is part of the expected start. Without it, the text would also match the keyset
    // read, whose operation name begins the same way.
    expectFailure("prepare fetchRecentEvents [",
                  [&] { store->fetchRecentEvents(10, 0, ClipSortMode::lastActivity, ClipFilterMode::all); });
    expectFailure("prepare fetchRecentEvents keyset",
                  [&] { store->fetchRecentEvents(std::nullopt, 10, ClipSortMode::lastActivity, ClipFilterMode::all); });
    expectFailure("prepare fetchEvent", [&] { store->fetchEvent(event); });
    // The error names the inner read that fetches one side of the context, not the public method
    // that was called.
    expectFailure("prepare fetchContextSegment",
                  [&] { store->fetchContextEvents(event, 1, 5, 5, ClipSortMode::lastActivity, ClipFilterMode::all); });
    // The activity log does not use the dropped table, so it must go on working: a failure stays
    // with the reads that need the missing data.
    EXPECT_EQ(store->fetchActivityLog(content, 10).size(), 1);

    access->execute("DROP TABLE content_texts;");
    // With its table gone, the text read must throw. A nullopt here would look the same as a
    // content without text. The message also has to end with the SQL statement that failed.
    try {
        store->getContentText(content);
        FAIL() << "a text read without its table succeeded";
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(error.code(), 2);
        EXPECT_TRUE(error.description().startsWith(QLatin1String("prepare getContentText [status=1]")));
        EXPECT_TRUE(error.description().endsWith(
            QLatin1String(" | SQL: SELECT data FROM content_texts WHERE content_id = ?;")));
    }
}
