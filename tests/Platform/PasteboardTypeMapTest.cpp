// Translation between X11 selection targets and pasteboard types.
#include "Platform/PasteboardSnapshotQueue.h"
#include "Platform/PasteboardSourceMarker.h"
#include "Platform/PasteboardTypeMap.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

using TargetData = PasteboardTypeMap::TargetData;

// A target read in full, its size taken from the data.
TargetData complete(const QByteArray& data) {
    return {.status = RepresentationStatus::complete, .data = data, .size = data.size()};
}

TEST(PasteboardTypeMapTest, TargetsReadAsTypesAndMetaTargetsAsNone) {
    // Several targets may share one type, as three do for RTF, and a name with no mapping passes
    // through unchanged, as application/x-unknown does. nullopt marks a target that gives no type:
    // the selection protocol's own ones, our marker, and the old text names STRING, TEXT and
    // COMPOUND_TEXT.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"text/plain;charset=utf-8", "public.utf8-plain-text"},
        {"UTF8_STRING", "public.utf8-plain-text"},
        {"text/plain", "public.plain-text"},
        {"text/html", "public.html"},
        {"text/rtf", "public.rtf"},
        {"application/rtf", "public.rtf"},
        {"text/richtext", "public.rtf"},
        {"image/png", "public.png"},
        {"image/tiff", "public.tiff"},
        {"image/jpeg", "public.jpeg"},
        {"image/heic", "public.heic"},
        {"text/uri-list", "public.file-url"},
        {"chromium/x-web-custom-data", "org.chromium.web-custom-data"},
        {"org.nspasteboard.ConcealedType", "org.nspasteboard.ConcealedType"},
        {"application/x-unknown", "application/x-unknown"},
        {"TARGETS", std::nullopt},
        {"app.kavra.ClipboardManager.source.ab12.3", std::nullopt},
        {"TIMESTAMP", std::nullopt},
        {"MULTIPLE", std::nullopt},
        {"SAVE_TARGETS", std::nullopt},
        {"DELETE", std::nullopt},
        {"INCR", std::nullopt},
        {"STRING", std::nullopt},
        {"TEXT", std::nullopt},
        {"COMPOUND_TEXT", std::nullopt},
    };
    for (const auto& [target, type] : cases)
        EXPECT_EQ(PasteboardTypeMap::typeIdForTarget(target), type) << target.toStdString();
}

TEST(PasteboardTypeMapTest, EachTypeIsOfferedOnceFromItsPreferredTarget) {
    // Two targets here stand for UTF-8 text and two for RTF. The text is taken from
    // text/plain;charset=utf-8 although UTF8_STRING is offered earlier, yet the type still comes
    // out ahead of HTML, where UTF8_STRING stood.
    const auto offered = PasteboardTypeMap::offeredTypes(
        {"TARGETS", "UTF8_STRING", "text/html", "application/rtf", "text/plain;charset=utf-8", "text/rtf", "STRING"});
    const QList<PasteboardTypeMap::OfferedType> expected{
        {.typeId = "public.utf8-plain-text", .target = "text/plain;charset=utf-8"},
        {.typeId = "public.html", .target = "text/html"},
        {.typeId = "public.rtf", .target = "application/rtf"}};
    EXPECT_EQ(offered, expected);
}

TEST(PasteboardTypeMapTest, FileListsKeepLocalFileURIsOnly) {
    // Comment lines, blank lines, another host's file and a web address are dropped. A URI with no
    // host and one naming localhost both count as local, %20 is decoded to a space, and a line may
    // end in a bare newline.
    EXPECT_EQ(
        PasteboardTypeMap::fileURLsFromUriList("# comment\r\nfile:///tmp/a%20b\r\nfile://localhost/tmp/c\r\n"
                                               "file://elsewhere/tmp/d\r\nhttps://example.org/e\r\n\r\n"
                                               "file:///tmp/f\n"),
        (QList<QUrl>{QUrl::fromLocalFile("/tmp/a b"), QUrl::fromLocalFile("/tmp/c"), QUrl::fromLocalFile("/tmp/f")}));
    // The first line of this format names the operation, cut or copy, and is not a file.
    EXPECT_EQ(PasteboardTypeMap::fileURLsFromGnomeCopiedFiles("cut\nfile:///tmp/x\nfile:///tmp/y"),
              (QList<QUrl>{QUrl::fromLocalFile("/tmp/x"), QUrl::fromLocalFile("/tmp/y")}));
    // Here the URI stands where the operation belongs, so the text is not taken as a file list at
    // all.
    EXPECT_TRUE(PasteboardTypeMap::fileURLsFromGnomeCopiedFiles("file:///tmp/x").isEmpty());
}

TEST(PasteboardTypeMapTest, TransferLimitsFollowWhatCaptureKeeps) {
    // The limits are in bytes and go by type id, not by target.
    constexpr qint64 MiB = 1024 * 1024;
    EXPECT_EQ(PasteboardTypeMap::transferLimit("public.png"), 64 * MiB);
    EXPECT_EQ(PasteboardTypeMap::transferLimit("public.heic"), 64 * MiB);
    EXPECT_EQ(PasteboardTypeMap::transferLimit("public.utf8-plain-text"), 8 * MiB);
    EXPECT_EQ(PasteboardTypeMap::transferLimit("public.file-url"), 8 * MiB);
    EXPECT_EQ(PasteboardTypeMap::transferLimit("x-special/gnome-copied-files"), 8 * MiB);
    EXPECT_EQ(PasteboardTypeMap::transferLimit("public.rtf"), 10 * MiB);
    EXPECT_EQ(PasteboardTypeMap::transferLimit("public.html"), 10 * MiB);
    EXPECT_EQ(PasteboardTypeMap::transferLimit("org.chromium.web-custom-data"), 2 * MiB);
    // 64 bytes, not MiB: the hint's value is a single short word such as secret.
    EXPECT_EQ(PasteboardTypeMap::transferLimit("x-kde-passwordManagerHint"), 64);
}

TEST(PasteboardTypeMapTest, ContentsPutEveryTypeOnTheFirstItemAndEachFurtherFileOnItsOwn) {
    const QStringList targets{"TARGETS", "text/uri-list", "UTF8_STRING", "x-kde-passwordManagerHint"};
    // Two files make two items: a goes on the first beside the text and the hint, b on a second of
    // its own. The newline inside the text does not split it.
    const auto contents =
        PasteboardTypeMap::contentsFromTargets(targets, {{"text/uri-list", complete("file:///a\r\nfile:///b\r\n")},
                                                         {"UTF8_STRING", complete("a\nb")},
                                                         {"x-kde-passwordManagerHint", complete("secret")}});
    ASSERT_EQ(contents.items.size(), 2);
    // A hint that reads secret appears as the concealed type and no longer under its own name.
    EXPECT_EQ(contents.items[0].types(),
              (QStringList{"public.file-url", "public.utf8-plain-text", "org.nspasteboard.ConcealedType"}));
    EXPECT_EQ(contents.items[0].data("public.file-url"), QByteArray("file:///a"));
    EXPECT_EQ(contents.items[0].string(), QStringLiteral("a\nb"));
    EXPECT_EQ(contents.items[1].types(), QStringList{"public.file-url"});
    EXPECT_EQ(contents.items[1].data("public.file-url"), QByteArray("file:///b"));
    // Both files are gathered here too, whichever item holds them.
    EXPECT_EQ(contents.fileURLs, (QList<QUrl>{QUrl("file:///a"), QUrl("file:///b")}));
}

TEST(PasteboardTypeMapTest, AHintOtherThanSecretAndUnreadTypesStayAsOffered) {
    // Three types without a secret or without data: a hint with another value, an image one byte
    // past its 64 MiB limit, and a type that is offered but has no answer.
    const auto contents = PasteboardTypeMap::contentsFromTargets(
        {"x-kde-passwordManagerHint", "image/png", "org.nspasteboard.TransientType"},
        {{"x-kde-passwordManagerHint", complete("public")},
         {"image/png", {.status = RepresentationStatus::overSize, .data = {}, .size = 64 * 1024 * 1024 + 1}}});
    ASSERT_EQ(contents.items.size(), 1);
    const PasteboardItem& item = contents.items.first();
    // All three stay listed in the order offered; the hint keeps its own name, so nothing marks
    // this copy as concealed.
    EXPECT_EQ(item.types(), (QStringList{"x-kde-passwordManagerHint", "public.png", "org.nspasteboard.TransientType"}));
    // The status stays with the type, so an image that was too large can be told from one that was
    // not offered.
    EXPECT_EQ(item.representation("public.png")->status, RepresentationStatus::overSize);
    EXPECT_FALSE(item.data("public.png"));
    // A missing answer counts as unavailable; it does not remove the type.
    EXPECT_EQ(item.representation("org.nspasteboard.TransientType")->status, RepresentationStatus::unavailable);
    EXPECT_TRUE(PasteboardTypeMap::contentsFromTargets({"TARGETS", "TIMESTAMP", "STRING"}, {}).items.isEmpty());
}

// A password manager's hint whose value never came is taken as a secret's:
// the copy must not be stored in the clear because its owner went away.
TEST(PasteboardTypeMapTest, AnUnreadPasswordHintMarksTheCopyConcealed) {
    for (const RepresentationStatus status : {RepresentationStatus::unavailable, RepresentationStatus::overSize}) {
        // The text itself reads whole, so only the hint's failure can bring the concealed mark.
        QHash<QString, PasteboardTypeMap::TargetData> read{{"UTF8_STRING", complete("hunter2")}};
        read.insert("x-kde-passwordManagerHint", {.status = status, .data = {}, .size = 0});
        const auto contents =
            PasteboardTypeMap::contentsFromTargets({"UTF8_STRING", "x-kde-passwordManagerHint"}, read);
        ASSERT_EQ(contents.items.size(), 1);
        // No bytes of the hint were read; the value secret is filled in for both failures.
        EXPECT_EQ(contents.items.first().data(PasteboardTypeId::concealed), QByteArray("secret"))
            << static_cast<int>(status);
    }
}

TEST(PasteboardTypeMapTest, ItemsAreWrittenUnderTheirTargetsWithFilesJoined) {
    PasteboardItem first;
    // TARGETS is added to show that a meta target's name carried by an item is left out of what is
    // written.
    first.add("public.utf8-plain-text", "text")
        .add("public.html", "<b>text</b>")
        .add("org.nspasteboard.ConcealedType", "")
        .add("public.file-url", "file:///one")
        .add("TARGETS", "not a type");
    PasteboardItem second;
    // From this further item only the file is written: text/html is listed once, with the first
    // item's value.
    second.add("public.file-url", "file:///two%20words").add("public.html", "<i>second</i>");
    // One type can be written under several targets, as the text and the files are. The uri list
    // ends each line, the last included, with CRLF, while the GNOME list opens with copy and has
    // no newline at its end. The concealed type goes out as the hint with the value secret, the
    // reverse of reading.
    const QList<std::pair<QString, QByteArray>> expected{
        {"text/plain;charset=utf-8", "text"},
        {"text/plain", "text"},
        {"text/html", "<b>text</b>"},
        {"x-kde-passwordManagerHint", "secret"},
        {"text/uri-list", "file:///one\r\nfile:///two%20words\r\n"},
        {"x-special/gnome-copied-files", "copy\nfile:///one\nfile:///two%20words"}};
    EXPECT_EQ(PasteboardTypeMap::targetsForItems({first, second}), expected);
}

TEST(PasteboardTypeMapTest, OurCopyServedAgainByAnotherOwnerIsKnownAndRecordsNothing) {
    const QString marker = PasteboardSourceMarker::name();
    // The marker is offered but has no answer in `read`: its name among the targets is enough, and
    // its data is not needed.
    const QStringList targets{QStringLiteral("UTF8_STRING"), marker};
    const QHash<QString, TargetData> read{{QStringLiteral("UTF8_STRING"), complete("ours")}};
    const PasteboardTypeMap::Contents contents = PasteboardTypeMap::contentsFromTargets(targets, read);
    EXPECT_TRUE(contents.ownWrite);
    ASSERT_EQ(contents.items.size(), 1);
    // The marker sets the flag above and is not itself listed as a type.
    EXPECT_EQ(contents.items.first().types(), QStringList{PasteboardTypeId::utf8PlainText});
    // The same data without the marker is not ours.
    EXPECT_FALSE(PasteboardTypeMap::contentsFromTargets({QStringLiteral("UTF8_STRING")}, read).ownWrite);

    PasteboardSnapshotQueue queue;
    queue.start([] {});
    // A place is reserved under number 1 first, and finishRead then fills that same place.
    ASSERT_TRUE(queue.reserve(1, PlatformClock::now()));
    queue.finishRead(1, contents);
    const QList<PasteboardSnapshot> taken = queue.take(0);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.first().origin, PasteboardChangeOrigin::ownWrite);
    // The contents still held the text, but the queue passes on a list that is present and empty:
    // the change is reported with nothing to record.
    ASSERT_TRUE(taken.first().items);
    EXPECT_TRUE(taken.first().items->isEmpty());
}

}  // namespace
}  // namespace kavra
