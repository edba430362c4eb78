/*
 * Checks how a stored event becomes a list row: its title, subtitle, text, file references, image
 * URLs and folder flag. Most tests add a content with one event through rowOf and read it back in
 * one of two forms. The light form comes from a list page and works from the preview, while the
 * hydrated form comes from the single-event read and also uses the full text and the file system.
 * Folder checks are remembered in the history object across reads, so the tests on that memory
 * depend on the order of their calls.
 */
#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/HistoryFixture.h"

#include <gtest/gtest.h>
#include <QDir>

using namespace kavra;
using namespace kavra::test;

namespace {

// The cases fill this struct by position, so a new field belongs at the end with a default; put in
// the middle, it would shift the values after it. An optional left empty means that the row must
// have no such value.
struct ItemCase {
    const char* name;
    ContentSpec content;
    bool hydrated = false;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> textContent;
    std::optional<QString> ocrText = std::nullopt;
    std::optional<QUrl> fileURL = std::nullopt;
    std::optional<QList<QUrl>> fileURLs = std::nullopt;
};

class ClipStoreListItemsTest : public HistoryTest {
protected:
    // The row of a new event of content, light from a list page or fully
    // hydrated from the single-event read.
    std::optional<ClipListItem> rowOf(const ContentSpec& content, bool hydrated) {
        // The raised time makes this event newer than the ones added by earlier rowOf calls in the
        // same test.
        const qint64 event = addEvent({.contentId = addContent(content), .type = 0, .time = ++time});
        if (hydrated) return store->fetchEvent(event);
        // A cursor lists what comes after its position, newest first, with equal times ordered by
        // falling id. Set to this time and the id plus one, it makes the new event the first
        // candidate, so a page of one is enough. The id check turns another event's row into
        // nullopt.
        const QList<ClipListItem> page = store->fetchRecentEvents(SearchEventCursor(time, event + 1), 1,
                                                                  ClipSortMode::lastActivity, ClipFilterMode::all);
        if (page.isEmpty() || page.first().id != event) return std::nullopt;
        return page.first();
    }

    qint64 time = 0;
};

}  // namespace

// For text, the title is the first line of the trimmed preview and the subtitle the second, even
// when a hydrated row holds more lines: preview "head" gives no subtitle although the full text
// goes on. A light row's text is the trimmed preview, a hydrated row's is the full text untouched.
// For images, stored text goes to ocrText, trimmed, and textContent stays empty.
TEST_F(ClipStoreListItemsTest, RowsShowTitlesTextsAndFileReferences) {
    const QString home = QDir::homePath();
    // A single path gives its last part as title, its local path as subtitle and one fileURL.
    // Several paths give a count, the joined names and fileURLs instead. Blanks around a path and
    // empty lines are dropped, so the four-line text of "several files" counts as 3. A leading ~
    // is expanded for the subtitle and the URL but kept in the text.
    const QList<ItemCase> cases = {
        {"three lines",
         {.preview = QStringLiteral("Hello\nWorld\nAgain")},
         false,
         QStringLiteral("Hello"),
         QStringLiteral("World"),
         QStringLiteral("Hello\nWorld\nAgain")},
        {"one line",
         {.preview = QStringLiteral("  Just one line \n")},
         false,
         QStringLiteral("Just one line"),
         std::nullopt,
         QStringLiteral("Just one line")},
        {"carriage returns keep one line",
         {.preview = QStringLiteral("first\r\nsecond")},
         false,
         QStringLiteral("first\r\nsecond"),
         std::nullopt,
         QStringLiteral("first\r\nsecond")},
        {"hydrated text prefers the full text",
         {.preview = QStringLiteral("head"), .text = QStringLiteral("head\nand the rest\n")},
         true,
         QStringLiteral("head"),
         std::nullopt,
         QStringLiteral("head\nand the rest\n")},
        {"image without text",
         {.preview = QStringLiteral("(image)"), .hasImage = true},
         true,
         QStringLiteral("(image)"),
         std::nullopt,
         std::nullopt},
        {"image without preview", {.hasImage = true}, false, QStringLiteral("(image)"), std::nullopt, std::nullopt},
        {"image with recognized text",
         {.preview = QStringLiteral("(image)"), .text = QStringLiteral("  Scanned words\n"), .hasImage = true},
         true,
         QStringLiteral("(image)"),
         std::nullopt,
         std::nullopt,
         QStringLiteral("Scanned words")},
        {"nothing at all", {}, false, QString(), std::nullopt, std::nullopt},
        {"path under the home folder",
         {.preview = QStringLiteral("~/Documents/a.txt"),
          .text = QStringLiteral("~/Documents/a.txt"),
          .hasFiles = true},
         false,
         QStringLiteral("a.txt"),
         home + QStringLiteral("/Documents/a.txt"),
         QStringLiteral("~/Documents/a.txt"),
         std::nullopt,
         QUrl::fromLocalFile(home + QStringLiteral("/Documents/a.txt"))},
        {"file URL as written",
         {.preview = QStringLiteral("file:///tmp/x%20y.txt"),
          .text = QStringLiteral("file:///tmp/x%20y.txt"),
          .hasFiles = true},
         true,
         QStringLiteral("x y.txt"),
         QStringLiteral("/tmp/x y.txt"),
         QStringLiteral("file:///tmp/x%20y.txt"),
         std::nullopt,
         QUrl(QStringLiteral("file:///tmp/x%20y.txt"))},
        {"folder with a trailing slash",
         {.preview = QStringLiteral("/srv/share/"), .text = QStringLiteral("/srv/share/"), .hasFiles = true},
         false,
         QStringLiteral("share"),
         QStringLiteral("/srv/share/"),
         QStringLiteral("/srv/share/"),
         std::nullopt,
         QUrl::fromLocalFile(QStringLiteral("/srv/share/"))},
        {"several files",
         {.preview = QStringLiteral("/a/one.txt\n/b/two.txt"),
          .text = QStringLiteral("/a/one.txt\n /b/two.txt \n\n/c/three.txt\n"),
          .hasFiles = true},
         true,
         QStringLiteral("3 files"),
         QStringLiteral("one.txt, two.txt, three.txt"),
         QStringLiteral("/a/one.txt\n /b/two.txt \n\n/c/three.txt\n"),
         std::nullopt,
         std::nullopt,
         QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/one.txt")),
                     QUrl::fromLocalFile(QStringLiteral("/b/two.txt")),
                     QUrl::fromLocalFile(QStringLiteral("/c/three.txt"))}},
        {"light row of several files sees only the preview",
         {.preview = QStringLiteral("/a/one.txt\n/b/two.txt"),
          .text = QStringLiteral("/a/one.txt\n/b/two.txt\n/c/three.txt"),
          .hasFiles = true},
         false,
         QStringLiteral("2 files"),
         QStringLiteral("one.txt, two.txt"),
         QStringLiteral("/a/one.txt\n/b/two.txt"),
         std::nullopt,
         std::nullopt,
         QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/one.txt")),
                     QUrl::fromLocalFile(QStringLiteral("/b/two.txt"))}},
    };
    for (const ItemCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<ClipListItem> item = rowOf(test.content, test.hydrated);
        // Ends the test here, since the checks below read through the optional.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->displayTitle, test.title);
        EXPECT_EQ(item->displaySubtitle, test.subtitle);
        EXPECT_EQ(item->textContent, test.textContent);
        EXPECT_EQ(item->ocrText, test.ocrText);
        EXPECT_EQ(item->fileURL, test.fileURL);
        EXPECT_EQ(item->fileURLs, test.fileURLs);
        EXPECT_EQ(item->isFile, test.content.hasFiles);
        EXPECT_EQ(item->hasImage, test.content.hasImage);
        EXPECT_EQ(item->isFullyHydrated, test.hydrated);
    }
}

TEST_F(ClipStoreListItemsTest, AFileListLongerThanItsPreviewCountsAllItsPaths) {
    QStringList paths;
    // The paths have 31 to 34 characters, which makes a text of about 349,000 with the line
    // breaks, far more than the preview is expected to keep.
    for (int i = 0; i < 10000; ++i) paths.append(QStringLiteral("/home/user/pictures/photo-%1.jpg").arg(i));
    const QString text = paths.join(u'\n');
    const ContentSpec content{
        .preview = ContentIdentity::makePreviewText(text, false, true), .text = text, .hasFiles = true};
    for (const bool hydrated : {false, true}) {
        SCOPED_TRACE(hydrated ? "hydrated" : "light");
        const std::optional<ClipListItem> item = rowOf(content, hydrated);
        ASSERT_TRUE(item && item->fileURLs);
        // The count and the title must be right in both forms, although the light row's URLs cover
        // just part of the list. Code that needs the number of files has to use fileCount, not the
        // size of fileURLs.
        EXPECT_EQ(item->fileCount, 10000);
        EXPECT_EQ(item->displayTitle, QStringLiteral("10000 files"));
        // A light row lists the preview's paths only.
        EXPECT_EQ(item->fileURLs->size() == 10000, hydrated);
    }
    // A list short enough for its preview is counted from it.
    const std::optional<ClipListItem> few =
        rowOf({.preview = QStringLiteral("/a\n/b"), .text = QStringLiteral("/a\n/b"), .hasFiles = true}, false);
    ASSERT_TRUE(few);
    EXPECT_EQ(few->fileCount, 2);
}

TEST_F(ClipStoreListItemsTest, RowsOfUnknownEventTypesAreLeftOut) {
    const qint64 content = addContent({.preview = QStringLiteral("x")});
    const qint64 copy = addEvent({.contentId = content, .type = 0, .time = 1});
    // The two odd events are newer than the copy, so they would lead the page if they were let in.
    // The single-event read refuses type 2 as well and answers as if there were no such event.
    const qint64 strange = addEvent({.contentId = content, .type = 2, .time = 2});
    addEvent({.contentId = content, .type = 0x100000000LL, .time = 3});  // not a copy once cut to 32 bits

    const QList<ClipListItem> page = store->fetchRecentEvents(10, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page.first().id, copy);
    EXPECT_FALSE(store->fetchEvent(strange));
    // The activity log reads them as copies.
    EXPECT_EQ(store->fetchActivityLog(content, 10).size(), 3);
}

TEST_F(ClipStoreListItemsTest, ImagesAreFilesInTheBlobFolderOfValidNamesOnly) {
    // A light row is enough here, because the URLs are built from the stored names and the blob
    // folder. The second row is hydrated, so the name rule is checked in both forms. A refused
    // name costs the row its URL, not its place: the item is still returned.
    const std::optional<ClipListItem> image = rowOf({.hasImage = true,
                                                     .imageName = QStringLiteral("content_1.png"),
                                                     .thumbnailName = QStringLiteral("content_1.thumb.png")},
                                                    false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageURL, QUrl::fromLocalFile(blobPath(QStringLiteral("content_1.png"))));
    EXPECT_EQ(image->imageThumbnailURL, QUrl::fromLocalFile(blobPath(QStringLiteral("content_1.thumb.png"))));

    // A tampered row cannot point the lists at another file.
    const std::optional<ClipListItem> tampered = rowOf({.hasImage = true,
                                                        .imageName = QStringLiteral("../../etc/passwd"),
                                                        .thumbnailName = QStringLiteral("/etc/shadow")},
                                                       true);
    ASSERT_TRUE(tampered);
    EXPECT_EQ(tampered->imageURL, std::nullopt);
    EXPECT_EQ(tampered->imageThumbnailURL, std::nullopt);
}

TEST_F(ClipStoreListItemsTest, FolderChecksAreMadeOncePerPathForHydratedRowsOnly) {
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const ContentSpec reference{.preview = folder, .text = folder, .hasFiles = true};

    // The folder exists, yet the light row says false and leaves the memory empty: on a light row
    // the flag means "not checked", not "no folder".
    EXPECT_FALSE(rowOf(reference, false)->isDirectory);
    EXPECT_EQ(history->fileDirectoryFlagCacheSize(), 0);
    EXPECT_TRUE(rowOf(reference, true)->isDirectory);
    EXPECT_EQ(history->fileDirectoryFlagCacheSize(), 1);

    // The same path, also spelled otherwise, is answered from memory.
    ASSERT_TRUE(QDir().rmdir(folder));
    EXPECT_TRUE(rowOf(reference, true)->isDirectory);
    const QString detour = dir.filePath(QStringLiteral("folder/../folder"));
    // The path is cleaned before it is looked up, so folder/../folder finds the entry for folder.
    // The answer stays true although the folder is gone, and the size stays at 1.
    EXPECT_TRUE(rowOf({.preview = detour, .text = detour, .hasFiles = true}, true)->isDirectory);
    EXPECT_EQ(history->fileDirectoryFlagCacheSize(), 1);
}

TEST_F(ClipStoreListItemsTest, FolderFlagMemoryIsEmptiedWhenFull) {
    // Makes 2049 file contents with distinct paths and one event for each, with the event id equal
    // to the content id, so fetching event n checks path /nowhere/n.
    access->execute(
        "BEGIN;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2049) "
        "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, preview_text, has_text, "
        "has_image, has_files) SELECT x, 0, randomblob(32), 0, x, '/nowhere/' || x, 0, 0, 1 FROM n;"
        "INSERT INTO events (event_id, content_id, event_type, event_time) "
        "SELECT content_id, content_id, 0, content_id FROM contents;"
        "COMMIT;");
    // Paths that do not exist take up an entry too. The loop fills the memory to its limit of
    // 2048.
    for (qint64 event = 1; event <= 2048; ++event) ASSERT_TRUE(store->fetchEvent(event));
    EXPECT_EQ(history->fileDirectoryFlagCacheSize(), 2048);
    // One path more empties the memory first and is then stored alone, which leaves a size of 1
    // and not 2049.
    ASSERT_TRUE(store->fetchEvent(2049));
    EXPECT_EQ(history->fileDirectoryFlagCacheSize(), 1);
}
