/*
 * Tests how the model puts stored clips back on the clipboard: whole, as plain text, several
 * joined, or as a text of the application's own. A request is started, prepared while the event
 * loop runs, and then either written once to the fake pasteboard or ended through one of its
 * callbacks, which an Outcome counts. Requests share one clipboard, so a newer one cancels the one
 * in flight, and a foreign change or a lock during preparation stops the write. Because the work
 * is finished later, the tests wait for an ending, let things settle, and only then check that
 * nothing further arrived.
 */
#include "ViewModels/CopyBackFixture.h"

#include "Platform/PasteboardTypeMap.h"

#include <QBuffer>
#include <QImage>

using namespace kavra;
using namespace kavra::test;

namespace {

enum class WriteKind { whole, plainText, multiple };

// Returns before the write is done, and the result shows up later in the outcome's counters. The
// multiple kind gets a list of one, so all three kinds should put the same string on the clipboard
// for a text clip.
void start(AppModel& model, WriteKind kind, const ClipListItem& item, Outcome& outcome) {
    switch (kind) {
        case WriteKind::whole: model.copyClip({.item = item, .callbacks = outcome.callbacks()}); break;
        case WriteKind::plainText: model.copyClipAsPlainText({.item = item, .callbacks = outcome.callbacks()}); break;
        case WriteKind::multiple: model.copyMultipleClips({.items = {item}, .callbacks = outcome.callbacks()}); break;
    }
}

}  // namespace

TEST_F(CopyBackTest, AWholeCopyRestoresEveryKeptRepresentationAndSkipsItsOwnCapture) {
    AppModel& model = makeCopyBackModel();
    const ClipListItem item = seedText(
        QStringLiteral("plain words"),
        QList<RichTypeInput>{{.itemIndex = 0, .typeId = PasteboardTypeId::html, .data = "<b>plain</b> words"},
                             {.itemIndex = 0, .typeId = PasteboardTypeId::rtf, .data = "{\\rtf1 plain words}"}});
    Outcome outcome;
    model.copyClip({.item = item, .callbacks = outcome.callbacks()});
    // Waits for any ending, not just for success, so a cancelled copy fails on the next line
    // instead of running into the time limit.
    ASSERT_TRUE(runUntil([&] { return outcome.total() > 0; }));
    EXPECT_EQ(outcome.completed, 1);
    ASSERT_EQ(pasteboard->writes().size(), 1);
    const QList<PasteboardItem> written = pasteboard->writes().first();
    // Both rich types were seeded with item index 0, so they belong on one pasteboard item
    // together with the plain text.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].data(PasteboardTypeId::html), QByteArray("<b>plain</b> words"));
    EXPECT_EQ(written[0].data(PasteboardTypeId::rtf), QByteArray("{\\rtf1 plain words}"));
    EXPECT_EQ(written[0].string(), QStringLiteral("plain words"));
    EXPECT_EQ(model.lastPasteboardWriteToken(), 1);
    EXPECT_EQ(model.lastPasteboardWriteChangeCount(), pasteboard->changeCount());
    // No capture was asked for, so the change made by this write is marked to be skipped.
    // Otherwise the copied clip would come in again as a new one.
    EXPECT_EQ(model.suppressedPasteboardChangeCount(), pasteboard->changeCount());
    settle();
    // Counted once more after settling, because a second callback for the same request would
    // arrive late.
    EXPECT_EQ(outcome.total(), 1);
}

// Runs all nine pairs of the three kinds, since each kind has to give way to every other and to
// itself.
TEST_F(CopyBackTest, ANewerWriteOfAnyKindSupersedesTheOneInFlight) {
    AppModel& model = makeCopyBackModel();
    const ClipListItem first = seedText(QStringLiteral("first"));
    const ClipListItem second = seedText(QStringLiteral("second"));
    const WriteKind kinds[] = {WriteKind::whole, WriteKind::plainText, WriteKind::multiple};
    for (const WriteKind a : kinds) {
        for (const WriteKind b : kinds) {
            // The pasteboard keeps its writes over all pairs, so each round compares with the
            // number at its start.
            const auto writesBefore = pasteboard->writes().size();
            Outcome older;
            Outcome newer;
            start(model, a, first, older);
            start(model, b, second, newer);
            // Checked before the event loop runs: the older request is cancelled within the call
            // that starts the newer one.
            EXPECT_EQ(older.cancelled, 1) << int(a) << "," << int(b);
            ASSERT_TRUE(runUntil([&] { return newer.total() > 0; }));
            // Gives the older request's leftover work time to finish, so a late write or second
            // callback from it would be seen below.
            settle();
            EXPECT_EQ(older.total(), 1);
            EXPECT_EQ(newer.completed, 1);
            ASSERT_EQ(pasteboard->writes().size(), writesBefore + 1);
            EXPECT_EQ(pasteboard->writes().last().first().string(), QStringLiteral("second"));
        }
    }
}

TEST_F(CopyBackTest, AChangeDuringPreparationOrALockCancelsWithoutWriting) {
    AppModel& model = makeCopyBackModel();
    const ClipListItem item = seedText(QStringLiteral("words"));

    Outcome changed;
    model.copyClip({.item = item, .callbacks = changed.callbacks()});
    PasteboardItem other;
    other.add(PasteboardTypeId::utf8PlainText, "another application's text");
    // The event loop has not run since the copy began, so this foreign change falls before the
    // write. Writing now would destroy what the user has just copied elsewhere.
    pasteboard->simulateCopy({other});
    ASSERT_TRUE(runUntil([&] { return changed.total() > 0; }));
    EXPECT_EQ(changed.cancelled, 1);
    EXPECT_TRUE(pasteboard->writes().isEmpty());
    EXPECT_EQ(model.transientErrorMessageText(),
              QStringLiteral("Clipboard changed while preparing this clip. Please try again."));

    // Clears the message of the first half, since the second half expects a lock to cancel without
    // showing one.
    model.setTransientErrorMessage(std::nullopt);
    Outcome locked;
    model.copyClip({.item = item, .callbacks = locked.callbacks()});
    model.setUnlocked(false);
    ASSERT_TRUE(runUntil([&] { return locked.total() > 0; }));
    EXPECT_EQ(locked.cancelled, 1);
    EXPECT_TRUE(pasteboard->writes().isEmpty());
    EXPECT_FALSE(model.transientErrorMessage());
}

TEST_F(CopyBackTest, AWriteThatDoesNotTakeEndsCancelledAndRecordsNothing) {
    AppModel& model = makeCopyBackModel();
    const ClipListItem item = seedText(QStringLiteral("words"));
    // The pasteboard reports that the write did not gain ownership, so the model must not treat
    // the content as its own.
    pasteboard->setWriteOwnership(PasteboardOwnership::notHeld);
    Outcome outcome;
    // Capture is asked for on purpose: only then would a wrongly recorded copy show as a second
    // event next to the seeded one.
    model.copyClip({.item = item, .capture = AppModel::WriteCapture::captured, .callbacks = outcome.callbacks()});
    ASSERT_TRUE(runUntil([&] { return outcome.total() > 0; }));
    settle();
    EXPECT_EQ(outcome.cancelled, 1);
    EXPECT_EQ(outcome.total(), 1);
    EXPECT_EQ(model.lastPasteboardWriteToken(), 0);
    EXPECT_EQ(model.transientErrorMessageText(),
              QStringLiteral("Clipboard changed while preparing this clip. Please try again."));
    const auto events = onStore([](ClipStoring& store) {
        return store.fetchRecentEvents(100, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
    });
    EXPECT_EQ(events.size(), 1);
}

TEST_F(CopyBackTest, ACapturedWholeCopyRecordsACopyEvent) {
    AppModel& model = makeCopyBackModel();
    const ClipListItem item = seedText(QStringLiteral("words"));
    Outcome outcome;
    model.copyClip({.item = item, .capture = AppModel::WriteCapture::captured, .callbacks = outcome.callbacks()});
    ASSERT_TRUE(runUntil([&] { return outcome.total() > 0; }));
    EXPECT_EQ(outcome.completed, 1);
    // A captured copy leaves its change unmarked, the opposite of the plain whole copy tested
    // first.
    EXPECT_FALSE(model.suppressedPasteboardChangeCount());
    // The event may be stored after the completion has been called, so the count is polled until
    // it reaches two, the seeded event and the copy.
    ASSERT_TRUE(runUntil([&] {
        return onStore([](ClipStoring& store) {
                   return store.fetchRecentEvents(100, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
               }).size() == 2;
    }));
}

TEST_F(CopyBackTest, SeveralClipsJoinTheirTextsInOrder) {
    AppModel& model = makeCopyBackModel();
    const ClipListItem one = seedText(QStringLiteral("one"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    // The picture has no text and sits between the two texts. The join must skip it without
    // leaving a blank line, giving "one\nthree".
    const ClipListItem picture =
        seed({.kind = ClipKind::imageOnly, .text = QString(), .imageData = png, .createdAt = 5});
    const ClipListItem three = seedText(QStringLiteral("three"));

    Outcome joined;
    model.copyMultipleClips({.items = {one, picture, three}, .callbacks = joined.callbacks()});
    ASSERT_TRUE(runUntil([&] { return joined.total() > 0; }));
    EXPECT_EQ(joined.completed, 1);
    EXPECT_EQ(pasteboard->writes().last().first().string(), QStringLiteral("one\nthree"));
    EXPECT_EQ(model.suppressedPasteboardChangeCount(), pasteboard->changeCount());

    // An empty list reports at once and leaves a write in flight alone.
    Outcome inFlight;
    Outcome empty;
    model.copyClip({.item = one, .callbacks = inFlight.callbacks()});
    model.copyMultipleClips({.items = {}, .callbacks = empty.callbacks()});
    // Checked before the event loop runs, so the report comes from within the call itself.
    EXPECT_EQ(empty.nothing, 1);
    ASSERT_TRUE(runUntil([&] { return inFlight.total() > 0; }));
    EXPECT_EQ(inFlight.completed, 1);

    // One of them deleted: nothing is written.
    onStore([&](ClipStoring& store) {
        store.deleteContent(three.contentId);
        return 0;
    });
    const auto writes = pasteboard->writes().size();
    // Marked as not fully loaded, so the model has to look the row up in the store and finds it
    // gone, instead of using the text the copy still carries.
    ClipListItem stale = three;
    stale.isFullyHydrated = false;
    Outcome deleted;
    // Only the completion is set, so there is no cancelled or empty count to wait for, and the
    // error message serves as the sign that the request has ended. The clip that still exists is
    // not written on its own.
    model.copyMultipleClips({.items = {one, stale}, .callbacks = {.completion = [&] { ++deleted.completed; }}});
    ASSERT_TRUE(runUntil([&] { return !model.transientErrorMessageText().isEmpty(); }));
    settle();
    EXPECT_EQ(model.transientErrorMessageText(), QStringLiteral("Nothing to copy."));
    EXPECT_EQ(deleted.completed, 0);
    EXPECT_EQ(pasteboard->writes().size(), writes);
}

TEST_F(CopyBackTest, ResolvingADeletedRowReturnsAndCachesTheRow) {
    AppModel& model = makeCopyBackModel();
    ClipListItem row = seedText(QStringLiteral("words"));
    onStore([&](ClipStoring& store) {
        store.deleteContent(row.contentId);
        return 0;
    });
    // Without this the row would already count as complete and there would be no need to resolve
    // it.
    row.isFullyHydrated = false;
    const ClipListItem resolved = model.resolveEventItem(row);
    EXPECT_EQ(resolved.id, row.id);
    EXPECT_FALSE(resolved.isFullyHydrated);
    // The incomplete row is cached although the store no longer has it.
    EXPECT_TRUE(model.eventDetailsCache().value(row.id).has_value());
}

TEST_F(CopyBackTest, ALockedSensitiveClipStopsBeforeAnyWork) {
    AppModel& model = makeCopyBackModel();
    ClipListItem secret = seedText(QStringLiteral("words"));
    secret.isSensitive = true;
    model.setSensitiveRevealRequiresAuth(true);
    model.setSensitiveRevealUnlocked(false);
    // All three conditions are needed for the lock: a sensitive clip, the setting that asks for
    // authentication, and a reveal that has not been unlocked.
    ASSERT_TRUE(model.isSensitiveItemLocked(secret));
    const auto generation = model.clipboardWriteRequestGeneration();
    Outcome whole, plain, several;
    model.copyClip({.item = secret, .callbacks = whole.callbacks()});
    model.copyClipAsPlainText({.item = secret, .callbacks = plain.callbacks()});
    model.copyMultipleClips({.items = {secret}, .callbacks = several.callbacks()});
    EXPECT_EQ(whole.cancelled + plain.cancelled + several.cancelled, 3);
    // An unchanged generation means that the refused requests never counted as new writes, so they
    // can't cancel a copy already in flight.
    EXPECT_EQ(model.clipboardWriteRequestGeneration(), generation);
    settle();
    EXPECT_TRUE(pasteboard->writes().isEmpty());
}

// A text of ours (the hot key's line for a desktop's config file) goes to the
// clipboard the application serves: one write, the model's own, captured as
// any copy; a copy-back in flight gives way.
TEST_F(CopyBackTest, AnOwnTextIsWrittenOnceAsTheModelsWriteAndSupersedesACopyBack) {
    AppModel& model = makeCopyBackModel();
    const ClipListItem item = seedText(QStringLiteral("a clip"));
    Outcome older;
    model.copyClip({.item = item, .callbacks = older.callbacks()});
    // The copy above is still being prepared, as the event loop has not run. The one write
    // expected later can therefore only be the model's own text.
    const auto writesBefore = pasteboard->writes().size();
    const QString line = QStringLiteral("bindsym $mod+v exec kavra --toggle-sidebar");
    ASSERT_TRUE(model.copyText(line));
    EXPECT_EQ(older.cancelled, 1);
    settle();
    ASSERT_EQ(pasteboard->writes().size(), writesBefore + 1);
    ASSERT_EQ(pasteboard->writes().last().size(), 1);
    EXPECT_EQ(pasteboard->writes().last().first().string(), line);
    EXPECT_EQ(model.lastPasteboardWriteChangeCount(), pasteboard->changeCount());
    // The change is not marked to be skipped, which is what lets the text be captured like any
    // other copy.
    EXPECT_NE(model.suppressedPasteboardChangeCount(), pasteboard->changeCount());
    // An empty text is refused through the return value.
    EXPECT_FALSE(model.copyText(QString()));
}
