/*
 * Pins the value types behind clips: the raw forms of their enums, equality and hashing of app
 * suggestions, the video check, and the byte estimate of a list item. The enum and suggestion
 * cases work on plain values, while the video cases create small files in a temporary directory,
 * because the answer depends on whether the file is there to be examined. Items for those cases
 * come from one helper that sets just the file fields and leaves the rest at their defaults.
 */
#include "Models/ClipModels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSet>

using namespace kavra;

TEST(ClipModels, RawValuesParseExactlyAndCaseSensitively) {
    for (ClipSortMode mode : allClipSortModes) EXPECT_EQ(clipSortModeFromRaw(rawValue(mode)), mode);
    for (ClipFilterMode mode : allClipFilterModes) EXPECT_EQ(clipFilterModeFromRaw(rawValue(mode)), mode);
    for (SearchExperienceMode mode : allSearchExperienceModes)
        EXPECT_EQ(searchExperienceModeFromRaw(rawValue(mode)), mode);
    for (ClipEventType type : allClipEventTypes) EXPECT_EQ(clipEventTypeFromRaw(rawValue(type)), type);
    // A round trip still passes when both directions change together, so these literals pin the
    // raw forms themselves.
    EXPECT_EQ(clipKindFromRaw(2), ClipKind::textAndImage);
    EXPECT_EQ(rawValue(ClipSortMode::lastActivity), "lastActivity");
    EXPECT_EQ(rawValue(ClipFilterMode::images), "images");

    // Unknown input gives nullopt, not a default. A capital letter or a trailing space is enough
    // to be unknown, so the parsers must not trim or fold case.
    EXPECT_EQ(clipKindFromRaw(3), std::nullopt);
    EXPECT_EQ(clipKindFromRaw(-1), std::nullopt);
    EXPECT_EQ(clipEventTypeFromRaw(2), std::nullopt);
    EXPECT_EQ(clipEventTypeFromRaw(std::int64_t(1) << 32), std::nullopt);  // not truncated to 0
    EXPECT_EQ(clipSortModeFromRaw("LastCopy"), std::nullopt);
    EXPECT_EQ(clipSortModeFromRaw("lastCopy "), std::nullopt);
    EXPECT_EQ(clipFilterModeFromRaw("All"), std::nullopt);
    EXPECT_EQ(clipFilterModeFromRaw(""), std::nullopt);
    EXPECT_EQ(searchExperienceModeFromRaw("Rich"), std::nullopt);
}

TEST(ClipModels, AppSuggestionsWithAndWithoutBundleDiffer) {
    const SearchAppSuggestion bare{"Notes", std::nullopt};
    // An empty string inside an engaged optional is a different value from nullopt, so a blank
    // bundle and no bundle stay apart.
    const SearchAppSuggestion empty{"Notes", QString("")};
    const SearchAppSuggestion bundled{"Notes", QString("org.notes")};
    EXPECT_NE(bare, bundled);
    EXPECT_NE(bare, empty);
    EXPECT_EQ(bundled, (SearchAppSuggestion{"Notes", QString("org.notes")}));
    EXPECT_EQ(qHash(bundled), qHash(SearchAppSuggestion{"Notes", QString("org.notes")}));
    // Four entries go in with bare twice, and three remain. That needs equality and qHash to agree
    // on what a duplicate is.
    EXPECT_EQ(QSet<SearchAppSuggestion>({bare, empty, bundled, bare}).size(), 3);
}

namespace {

ClipListItem fileItem(std::optional<QUrl> fileURL, bool isDirectory = false,
                      std::optional<QList<QUrl>> fileURLs = std::nullopt) {
    ClipListItem item;
    item.isFile = true;
    item.isDirectory = isDirectory;
    item.fileURL = std::move(fileURL);
    item.fileURLs = std::move(fileURLs);
    return item;
}

}  // namespace

TEST(ClipListItem, IsVideoFileByTypeThenByExtension) {
    test::TempDir dir;
    // The single byte "x" is no video data, so a video verdict on these files cannot come from
    // their contents. The file closes when the lambda returns, so the byte is on disk before a
    // check runs.
    const auto touch = [&](const QString& name, const QByteArray& bytes = "x") {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl missingMov = QUrl::fromLocalFile(dir.filePath("MISSING.MOV"));
    const QUrl missingMpeg = QUrl::fromLocalFile(dir.filePath("missing.mpeg"));
    const QUrl realMpeg = touch("clip.mpeg");
    const QUrl realText = touch("notes.txt");
    const QUrl realWebm = touch("talk.webm");
    // The folder's name ends like a video's on purpose, so a check of the name alone could be
    // misled.
    ASSERT_TRUE(QDir(dir.path()).mkdir("holiday.mp4"));
    const QUrl folder = QUrl::fromLocalFile(dir.filePath("holiday.mp4"));

    EXPECT_TRUE(fileItem(missingMov).isVideoFile()) << "unreadable type falls back to the extension, any case";
    // The same extension gives false here and true for clip.mpeg below: a type is found just for
    // the file that exists, and the fallback list is the shorter of the two sources.
    EXPECT_FALSE(fileItem(missingMpeg).isVideoFile()) << "mpeg is not in the fallback list";
    EXPECT_TRUE(fileItem(realMpeg).isVideoFile()) << "the file's type says video";
    EXPECT_TRUE(fileItem(realWebm).isVideoFile());
    EXPECT_FALSE(fileItem(realText).isVideoFile());
    EXPECT_FALSE(fileItem(folder, /*isDirectory=*/true).isVideoFile()) << "a folder never is";
    EXPECT_FALSE(fileItem(std::nullopt, false, QList<QUrl>{missingMov, realWebm}).isVideoFile())
        << "several files never are";

    // Starts from an item that passed above, so clearing isFile is the one possible cause of the
    // different answer.
    ClipListItem notAFile = fileItem(realWebm);
    notAFile.isFile = false;
    EXPECT_FALSE(notAFile.isVideoFile());
}

TEST(ClipListItem, EstimatedCacheCostCountsUtf8Bytes) {
    ClipListItem empty;
    EXPECT_EQ(empty.estimatedCacheCost(), 1024);
    EXPECT_EQ(empty.duplicateCount, 1);

    ClipListItem item;
    item.displayTitle = QString::fromUtf8("héllo");                                     // 6 bytes
    item.displaySubtitle = QString("ab");                                               // 2
    item.textContent = QString::fromUtf8("日本😀");                                      // 3 + 3 + 4
    item.ocrText = QString(QChar(0xD800));                                              // lone surrogate: 3
    item.appIconData = QByteArray(10, '\0');                                            // 10, once
    item.fileURL = QUrl::fromLocalFile("/tmp/a b.txt");                                 // 12, decoded
    item.fileURLs = QList<QUrl>{QUrl::fromLocalFile("/x"), QUrl::fromLocalFile("/é")};  // 2 + 3
    // The four texts count twice, the icon and the URLs once: 1024 + 42 + 10 + 12 + 5 = 1093. URLs
    // count as decoded paths without their scheme; with "%20" for the space the first would be 14
    // instead of 12.
    EXPECT_EQ(item.estimatedCacheCost(), 1024 + 2 * (6 + 2 + 10 + 3) + 10 + 12 + 2 + 3);
}
