/*
 * Follows a sidebar paste from the chosen rows to the keystroke, with the test playing both slow
 * ends. The model first hands a write to the fake writer, which files the request and its
 * callbacks in `writes`. When the test runs that write's completion, the model passes a request on
 * to the recording pasting object, and the test then plays that request's completion or failure.
 * Nothing moves on by itself, so a test can stop between the two stages and look at the in-flight
 * flag, the stored time stamps and the error text. Time is moved by hand through the fixture's
 * clock, which is how the repeat guard and the timeout are reached.
 */
#include "ViewModels/CopyBackFixture.h"

#include "Services/Hotkeys/SidebarPasting.h"
#include "ViewModels/AppModelSidebarSelectionHost.h"
#include "ViewModels/SidebarViewModel.h"
#include "fakes/FakeSidebarPasteWriter.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

// The sidebar's paste, recorded: the test plays its outcome.
class RecordingSidebarPasting final : public SidebarPasting {
public:
    std::optional<RunningApplication> capturePasteDestination() const override { return destination; }
    // Runs neither callback, so the paste stays in flight until the test calls the request's
    // completion or onFailure.
    void pasteAndHide(SidebarPasteRequest request) override { requests.push_back(std::move(request)); }
    bool isWaitingForConsent() const override { return waitingForConsent; }

    std::optional<RunningApplication> destination;
    bool waitingForConsent = false;
    std::vector<SidebarPasteRequest> requests;
};

// A plain-mode model whose clipboard writer and keystroke sender both record what they are asked
// to do.
class AppModelSidebarPasteTest : public CopyBackTest {
protected:
    AppModelSidebarPasteTest() {
        // The mode is set before the model is built, because the model settles its mode while it
        // starts.
        SecurityModeManager::set(SecurityMode::plain);
        AppModelOptions given = options();
        given.pasteboard = pasteboard;
        given.sidebarPasting = &pasting;
        makeModel(std::move(given));
        auto writer = std::make_shared<FakeSidebarPasteWriter>();
        // The three handlers differ in the kind they note, which tells a test which way the model
        // chose. A single clip is wrapped in a list so that all writes can be compared alike.
        writer->onCopyClip = [this](AppModel::CopyClipRequest r) {
            writes.push_back({{r.item}, "whole", r.callbacks});
        };
        writer->onCopyClipAsPlainText = [this](AppModel::CopyPlainTextRequest r) {
            writes.push_back({{r.item}, "plain", r.callbacks});
        };
        writer->onCopyMultipleClips = [this](AppModel::CopyMultipleClipsRequest r) {
            writes.push_back({r.items, "joined", r.callbacks});
        };
        model->setSidebarPasteWriter(std::move(writer));
        // The numbers are arbitrary: the tests check just that the same destination comes back in
        // the request.
        pasting.destination = RunningApplication{
            .window = 0x400001, .pid = 4242, .bundleIdentifier = {}, .localizedName = {}, .iconPNGData = {}};
    }

    // Seeds `count` clips and shows them in the sidebar's list, newest first.
    void showClips(int count) {
        for (int i = 0; i < count; ++i) seedText(QStringLiteral("clip %1").arg(i));
        ResultsController& results = model->sidebarResults();
        results.setUnlocked(true);
        results.setStore(model->store(), model->clipboardStoreGeneration());
        results.performSearch();
        // The right number of rows is not enough. A paste is also refused while the list may not
        // be acted on, so both are awaited before a test goes on.
        ASSERT_TRUE(
            runUntil([&] { return results.searchResults().size() == count && results.canActOnDisplayedResults(); }));
    }
    // Refers into the list's current results, so a value needed after another search has to be
    // copied out first.
    const ClipListItem& row(qsizetype index) const { return model->sidebarResults().searchResults().at(index); }
    void pasteCursor(AppModel::SidebarPasteFormat format = AppModel::SidebarPasteFormat::original) {
        model->sidebarPasteAtCursor(format);
    }
    // Reads the clip back from the store by its id, after settling, since the rows in the list are
    // copies that may be older than the last event. A clip that is not found comes back as a
    // default item.
    ClipListItem stored(const ClipListItem& item) {
        settle();
        return onStore([&](ClipStoring& store) { return store.fetchEvent(item.id).value_or(ClipListItem{}); });
    }

    // One recorded write. Its callbacks are kept so that the test can decide when and how the
    // write ends.
    struct Write {
        QList<ClipListItem> items;
        QString kind;
        AppModel::ClipboardWriteCallbacks callbacks;
    };
    RecordingSidebarPasting pasting;
    std::vector<Write> writes;
};

}  // namespace

TEST_F(AppModelSidebarPasteTest, PastesAreRefusedSilentlyWhileTheyCannotStart) {
    struct Row {
        const char* name;
        std::function<void(AppModel&)> arrange;
    };
    // Each entry puts one obstacle in the way of a model that could otherwise paste.
    const Row rows[] = {
        {"locked", [](AppModel& m) { m.setUnlocked(false); }},
        {"a sidebar paste in flight", [](AppModel& m) { m.setSidebarPasteOperation(QUuid::createUuid()); }},
        {"a queue operation in flight", [](AppModel& m) { m.setQueueOperation(QUuid::createUuid()); }},
        {"an invalidated selection", [](AppModel& m) { m.setSidebarSelectionInvalidated(true); }},
        {"a list made for another query",
         [](AppModel& m) { m.sidebarResults().setSearchQuery(QStringLiteral("not searched yet")); }},
        {"no cursor row", [](AppModel& m) { m.setSidebarHasExplicitSelection(false); }},
    };
    showClips(2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Has to come before the row's own step, because the last row takes the explicit selection
        // away again.
        model->setSidebarHasExplicitSelection(true);
        r.arrange(*model);
        clock->advance(1000ms);  // past the repeat guard
        pasteCursor();
        EXPECT_TRUE(writes.empty());
        EXPECT_EQ(model->transientErrorMessageText(), QString());
        // Undo for the next row.
        model->setUnlocked(true);
        model->setSidebarPasteOperation(std::nullopt);
        model->setQueueOperation(std::nullopt);
        model->setSidebarSelectionInvalidated(false);
        // The row with the other query leaves a list that no longer matches it. Searching again
        // and waiting makes the rows usable, so that the next row is refused for its own reason
        // and not for this one.
        model->sidebarResults().setSearchQuery(QString());
        model->sidebarResults().performSearch();
        ASSERT_TRUE(runUntil([&] { return model->sidebarResults().canActOnDisplayedResults(); }));
    }
}

TEST_F(AppModelSidebarPasteTest, TheRepeatGuardKeepsPastesApartByMoreThanAThirdOfASecond) {
    showClips(1);
    model->setSidebarHasExplicitSelection(true);
    pasteCursor();
    ASSERT_EQ(writes.size(), 1u);
    writes[0].callbacks.onWriteCancelled();  // that attempt ended
    clock->advance(200ms);
    // The attempt before this one is already over, so what stops this paste at 0.2 s is the guard
    // and not a paste in flight.
    pasteCursor();
    EXPECT_EQ(writes.size(), 1u);
    clock->advance(200ms);  // 0.4 s after the first
    // The refused try at 0.2 s did not restart the guard. Had it done so, this paste would come
    // just 0.2 s after it and be refused too.
    pasteCursor();
    EXPECT_EQ(writes.size(), 2u);
}

TEST_F(AppModelSidebarPasteTest, TheCursorRowGoesWholeOrAsPlainTextThroughOneAttempt) {
    showClips(3);
    model->setSidebarHasExplicitSelection(true);
    pasteCursor(AppModel::SidebarPasteFormat::plainText);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].kind, QStringLiteral("plain"));
    EXPECT_EQ(writes[0].items.first().id, row(0).id);
    EXPECT_TRUE(model->isSidebarPasteInFlight());
    // The writer can ask this while it prepares; the answer stays false as long as the attempt
    // still holds.
    EXPECT_FALSE(writes[0].callbacks.shouldAbortWrite());
    writes[0].callbacks.onWriteCancelled();
    EXPECT_FALSE(model->isSidebarPasteInFlight());

    // Gets past the repeat guard, which counts from the paste before even though that one was
    // cancelled.
    clock->advance(400ms);
    pasteCursor();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].kind, QStringLiteral("whole"));
    // Ends the attempt as a cancelled write does, but tells the user why nothing was pasted.
    writes[1].callbacks.onNothingToWrite();
    EXPECT_EQ(model->transientErrorMessageText(), QStringLiteral("Nothing to paste for this item."));
    EXPECT_FALSE(model->isSidebarPasteInFlight());
}

TEST_F(AppModelSidebarPasteTest, CopyEventsComeBeforeTheKeystrokeAndPasteEventsOnlyAfterIt) {
    showClips(1);
    const ClipListItem before = stored(row(0));
    model->setSidebarHasExplicitSelection(true);
    // Moves away from the time of seeding, so that the new copy stamp can be strictly later than
    // the old one.
    clock->advance(5000ms);
    pasteCursor();
    ASSERT_EQ(writes.size(), 1u);
    // The finished write does two things: it records the copy event and hands the keystroke
    // request to the pasting object. The paste event has to wait for that request's completion.
    writes[0].callbacks.completion();
    ASSERT_EQ(pasting.requests.size(), 1u);
    EXPECT_EQ(pasting.requests[0].destination, pasting.destination);
    const ClipListItem copied = stored(before);
    EXPECT_GT(copied.lastCopiedAt.value_or(0), before.lastCopiedAt.value_or(0));
    EXPECT_FALSE(copied.lastPastedAt.has_value());

    // The keystroke failed: the copy event stays, no paste event, idle again.
    pasting.requests[0].onFailure();
    EXPECT_FALSE(model->isSidebarPasteInFlight());
    EXPECT_FALSE(stored(before).lastPastedAt.has_value());

    clock->advance(400ms);
    pasteCursor();
    ASSERT_EQ(writes.size(), 2u);
    writes[1].callbacks.completion();
    ASSERT_EQ(pasting.requests.size(), 2u);
    EXPECT_FALSE(pasting.requests[1].shouldAbort());
    // The same path as before, but with the keystroke sent, and now the paste event is stored.
    pasting.requests[1].completion();
    EXPECT_TRUE(stored(before).lastPastedAt.has_value());
    EXPECT_FALSE(model->isSidebarPasteInFlight());
    clock->advance(10000ms);  // the timeout finds the attempt finished
    EXPECT_EQ(model->transientErrorMessageText(), QString());
}

// The desktop asks the user for consent to our keys: however long the user
// reads its question, the paste waits; once answered, its bound holds again.
TEST_F(AppModelSidebarPasteTest, APasteWaitingForTheDesktopsConsentIsNotGivenUpAtEightSeconds) {
    showClips(1);
    model->setSidebarHasExplicitSelection(true);
    pasteCursor();
    ASSERT_EQ(writes.size(), 1u);
    writes[0].callbacks.completion();
    ASSERT_EQ(pasting.requests.size(), 1u);
    pasting.waitingForConsent = true;
    // Far beyond the eight seconds that end an ordinary attempt.
    clock->advance(30000ms);
    EXPECT_TRUE(model->isSidebarPasteInFlight());
    EXPECT_FALSE(pasting.requests[0].shouldAbort());
    EXPECT_EQ(model->transientErrorMessageText(), QString());

    pasting.waitingForConsent = false;
    // Eight seconds after the wait is over the attempt must have ended. From then on shouldAbort
    // answers true, which lets a late keystroke be dropped.
    clock->advance(8000ms);
    EXPECT_FALSE(model->isSidebarPasteInFlight());
    EXPECT_TRUE(pasting.requests[0].shouldAbort());
}

TEST_F(AppModelSidebarPasteTest, APreparationPastEightSecondsTimesOutAndItsLateWriteChangesNothing) {
    showClips(1);
    const ClipListItem before = stored(row(0));
    model->setSidebarHasExplicitSelection(true);
    pasteCursor();
    ASSERT_EQ(writes.size(), 1u);
    // The bound is exact: at 7999 ms the attempt is still alive, and one more millisecond ends it
    // with the message.
    clock->advance(7999ms);
    EXPECT_TRUE(model->isSidebarPasteInFlight());
    clock->advance(1ms);
    EXPECT_EQ(model->transientErrorMessageText(), QStringLiteral("Could not prepare clipboard content in time."));
    EXPECT_FALSE(model->isSidebarPasteInFlight());
    clock->advance(1000ms);  // at 9 s the write comes back
    EXPECT_TRUE(writes[0].callbacks.shouldAbortWrite());
    // The late completion meets an attempt that is over, so it makes no keystroke request and
    // stores no copy event.
    writes[0].callbacks.completion();
    EXPECT_TRUE(pasting.requests.empty());
    EXPECT_EQ(stored(before).lastCopiedAt, before.lastCopiedAt);
}

TEST_F(AppModelSidebarPasteTest, ALockWhilePreparingEndsTheAttemptSilently) {
    showClips(1);
    model->setSidebarHasExplicitSelection(true);
    pasteCursor();
    ASSERT_EQ(writes.size(), 1u);
    model->setUnlocked(false);
    EXPECT_FALSE(model->isSidebarPasteInFlight());
    EXPECT_TRUE(writes[0].callbacks.shouldAbortWrite());
    model->setUnlocked(true);
    EXPECT_TRUE(writes[0].callbacks.shouldAbortWrite());  // its token is gone for good
    writes[0].callbacks.completion();
    EXPECT_TRUE(pasting.requests.empty());
    // Passes the eight-second mark, to show that the timeout gives no message for an attempt the
    // lock has already ended.
    clock->advance(9000ms);
    EXPECT_EQ(model->transientErrorMessageText(), QString());
}

TEST_F(AppModelSidebarPasteTest, ALockedSensitiveClipAsksForTheUnlockAndIsNeverWritten) {
    showClips(1);
    const qint64 contentId = row(0).contentId;
    // Marks the content in the store, behind the list's back. The rows on display still carry the
    // old flag, hence the new search below.
    onStore([&](ClipStoring& store) {
        store.setContentSensitive(contentId, true);
        return true;
    });
    ResultsController& results = model->sidebarResults();
    results.performSearch();
    // The check for an empty list comes first, because row(0) needs a row to exist while the
    // search is still running.
    ASSERT_TRUE(runUntil([&] { return !results.searchResults().isEmpty() && row(0).isSensitive; }));
    model->setSensitiveRevealRequiresAuth(true);
    model->setSidebarHasExplicitSelection(true);
    pasteCursor();
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(model->isSidebarPasteInFlight());
    // There is no authentication in this setup, so the request to unlock ends in this message. It
    // goes to the lasting error text, not to the transient one used for paste failures.
    EXPECT_EQ(model->errorMessageText(), QStringLiteral("Authentication is not available on this device."));
}

TEST_F(AppModelSidebarPasteTest, RowsChosenOutOfOrderPasteJoinedInTheListsOrder) {
    showClips(10);
    // Chosen through the sidebar's own selection model: 5, then 2 and 9 added.
    AppModelSidebarSelectionHost host(*model);
    SidebarViewModel selection(host);
    selection.selectItem(5, SelectionModifier::none);
    selection.selectItem(2, SelectionModifier::command);
    selection.selectItem(9, SelectionModifier::command);
    // Copies of the rows in list order, 2, 5, 9, whereas they were picked as 5, 2, 9. The written
    // ids are compared with this order.
    const QList<ClipListItem> chosen = {row(2), row(5), row(9)};
    QList<ClipListItem> before;
    for (const ClipListItem& item : chosen) before.append(stored(item));
    clock->advance(5000ms);  // the copy events' time stamps differ from the seeded ones

    selection.pasteSelected();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].kind, QStringLiteral("joined"));
    QList<qint64> written;
    for (const ClipListItem& item : writes[0].items) written.append(item.id);
    EXPECT_EQ(written, (QList<qint64>{chosen[0].id, chosen[1].id, chosen[2].id}));

    // Each chosen clip gets its copy event before the keystroke, its paste event after it.
    writes[0].callbacks.completion();
    ASSERT_EQ(pasting.requests.size(), 1u);
    for (int i = 0; i < chosen.size(); ++i) {
        const ClipListItem now = stored(chosen[i]);
        EXPECT_GT(now.lastCopiedAt.value_or(0), before[i].lastCopiedAt.value_or(0)) << i;
        EXPECT_FALSE(now.lastPastedAt.has_value()) << i;
    }
    pasting.requests[0].completion();
    for (const ClipListItem& item : chosen) EXPECT_TRUE(stored(item).lastPastedAt.has_value()) << item.id;
    EXPECT_FALSE(model->isSidebarPasteInFlight());
}
