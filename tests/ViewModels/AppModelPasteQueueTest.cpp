// The paste queue's operations on a real plain store, with the fake
// clipboard, a fake sidebar paste and the virtual clock.
#include "ViewModels/AppModelSidebarSelectionHost.h"
#include "ViewModels/CopyBackFixture.h"
#include "ViewModels/PasteQueueState.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/SidebarViewModel.h"
#include "fakes/FakeSidebarPasting.h"

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

using Use = AppModel::QueuedClipUse;

// Rebuilds the model on demand with this fixture's clipboard and sidebar fake, and turns what the
// queue did into plain values: recorded event types, the last written text and the queued titles.
// Most tests seed clips, start one operation, drive it to its end or park it midway, then compare
// those values.
class PasteQueueOperationsTest : public CopyBackTest {
protected:
    AppModel& makeQueueModel() { return makeQueueModel(options()); }
    AppModel& makeQueueModel(AppModelOptions given) {
        // Set before the model is made, so that the store it opens is a plain one.
        SecurityModeManager::set(SecurityMode::plain);
        // A model made again opens the store once the last one has closed it.
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        given.pasteboard = pasteboard;
        // The model gets a bare pointer to the fixture's fake. Tests therefore reconfigure that
        // object in place, even when they assign a fresh value to it, and a model that already
        // exists sees the new outcome.
        given.sidebarPasting = &sidebar;
        AppModel& opened = makeModel(std::move(given));
        EXPECT_NE(opened.store(), nullptr);
        return opened;
    }
    // Passing the gated store handle here ties it to the model just made. Tests that call hold or
    // release on it must create their model through this method first.
    AppModel& makeGatedQueueModel() { return makeQueueModel(optionsWithGatedPlainStore(gated)); }

    // The event types recorded for the item's content, copies first (events
    // of one virtual instant have no order between them).
    QList<ClipEventType> events(const ClipListItem& item) {
        const QList<ClipActivityLogItem> log =
            onStore([&](ClipStoring& store) { return store.fetchActivityLog(item.contentId, 50); });
        QList<ClipEventType> types;
        for (const ClipActivityLogItem& event : log) types.append(event.type);
        // Sorting by enum value makes the list comparable with a fixed expectation. It also means
        // the result proves which events exist and how many, not the order they were recorded in.
        std::sort(types.begin(), types.end());
        return types;
    }
    QString lastWrittenText() const {
        const auto writes = pasteboard->writes();
        // Gives an empty string both when nothing was written and when the last write carried no
        // text, so checks for "no write" look at the list of writes instead.
        return writes.isEmpty() ? QString() : writes.last().first().string().value_or(QString());
    }
    QStringList queuedTitles() const {
        QStringList titles;
        for (const PasteQueue::Entry& entry : model->pasteQueue().entries) titles.append(entry.title);
        return titles;
    }
    // Runs until no queue operation is in flight and the events it recorded are in.
    bool runUntilIdle() {
        const bool idle = runUntil([&] { return !model->isQueueOperationInFlight(); });
        // Runs even when the wait failed, so that the checks that follow see a settled state. The
        // returned value still reports the failure.
        settle();
        return idle;
    }
    // Counts the model's announcements of queue changes from now on.
    struct QueueChanges {
        explicit QueueChanges(AppModel& model) {
            // The context member is the receiver, so the connection ends with this object and the
            // lambda never touches a dead counter. Connecting in the constructor body means both
            // members already exist.
            QObject::connect(&model.pasteQueueState(), &PasteQueueState::pasteQueueChanged, &context, [this] { ++n; });
        }
        int count() const { return n; }
        QObject context;
        int n = 0;
    };
    bool soundPlayed() const {
        return std::any_of(sounds->log.begin(), sounds->log.end(),
                           [](const QString& line) { return line.startsWith(QStringLiteral("play")); });
    }

    FakeSidebarPasting sidebar;
    std::shared_ptr<GatedStore> gated;
};

TEST_F(PasteQueueOperationsTest, CopyModeWritesTheHeadSilentlyRecordsOneCopyAndCompletesIt) {
    AppModel& model = makeQueueModel();
    const ClipListItem a = seedText(QStringLiteral("alpha"));
    const ClipListItem b = seedText(QStringLiteral("bravo"));
    model.addToPasteQueue({a, b});
    ASSERT_EQ(queuedTitles(), (QStringList{QStringLiteral("alpha"), QStringLiteral("bravo")}));
    EXPECT_TRUE(model.isPasteQueueExpanded());

    QueueChanges queueChanges(model);
    model.useNextQueuedClip(Use::copy);
    // Checked before any event loop run: the operation is marked as in flight within the call
    // itself, which is what lets a second call be refused at once.
    EXPECT_TRUE(model.isQueueOperationInFlight());
    // Copy mode has a general operation token but no paste token. The paste token marks the
    // operations that a cancelled automatic paste may end.
    EXPECT_FALSE(model.queuePasteOperationToken());
    ASSERT_TRUE(runUntilIdle());

    EXPECT_EQ(lastWrittenText(), QStringLiteral("alpha"));
    EXPECT_FALSE(soundPlayed());
    // Seeding a clip records a copy of its own, so one use of the queue brings the total to two. A
    // single copy here would mean the queue recorded nothing.
    EXPECT_EQ(events(a), (QList<ClipEventType>{ClipEventType::copy, ClipEventType::copy}));
    EXPECT_EQ(queuedTitles(), QStringList{QStringLiteral("bravo")});
    EXPECT_EQ(model.pasteQueue().completedCount, 1);
    // The counter was created after both clips were added, so the one change is the completion of
    // the head.
    EXPECT_EQ(queueChanges.count(), 1);
    EXPECT_FALSE(model.queueOperationToken());
    EXPECT_EQ(sidebar.requests.size(), 0);
    EXPECT_EQ(model.transientErrorMessageText(), QString());
}

// Runs the same single-entry queue against a paste that succeeds and one that fails. The clipboard
// write and its copy event happen in both, while the paste event and the completion depend on the
// reported outcome.
TEST_F(PasteQueueOperationsTest, PasteModeRecordsCopyThenPasteOnlyWhenThePasteWasPosted) {
    struct Case {
        FakeSidebarPasting::Outcome outcome;
        QList<ClipEventType> recorded;  // after the seed's own copy
        qsizetype remaining;
    };
    const Case cases[] = {
        {FakeSidebarPasting::Outcome::pasted, {ClipEventType::copy, ClipEventType::paste}, 0},
        {FakeSidebarPasting::Outcome::failed, {ClipEventType::copy}, 1},
    };
    for (const Case& c : cases) {
        AppModel& model = makeQueueModel();
        // Clears the requests left by the previous case, since each case expects to find exactly
        // one. The outcome and destination must be set again afterwards.
        sidebar = FakeSidebarPasting{};
        sidebar.outcome = c.outcome;
        RunningApplication editor;
        editor.window = 42;
        sidebar.destination = editor;
        // Each case copies its own text, so its events are its own.
        const QString text = QStringLiteral("alpha %1").arg(int(c.outcome));
        const ClipListItem a = seedText(text);
        model.addToPasteQueue({a});

        model.useNextQueuedClip(Use::paste);
        // In paste mode the same token is published in both places, so whoever holds the paste
        // token can identify the running operation.
        EXPECT_EQ(model.queuePasteOperationToken(), model.queueOperationToken());
        ASSERT_TRUE(runUntilIdle());

        EXPECT_EQ(lastWrittenText(), text);
        ASSERT_EQ(sidebar.requests.size(), 1);
        // The destination offered by the sidebar must arrive unchanged in the request, here as
        // window 42.
        EXPECT_EQ(sidebar.requests.first()->window, 42u);
        EXPECT_EQ(events(a), QList<ClipEventType>{ClipEventType::copy} + c.recorded);
        EXPECT_EQ(model.pasteQueue().entries.size(), c.remaining);
        // The one entry is either still queued or completed: a posted paste gives 1 - 0 = 1, a
        // failed one gives 1 - 1 = 0.
        EXPECT_EQ(model.pasteQueue().completedCount, 1 - c.remaining);
        EXPECT_FALSE(model.queuePasteOperationToken());
        EXPECT_FALSE(model.isQueueOperationInFlight());
    }
}

TEST_F(PasteQueueOperationsTest, GatesLeaveEverythingAsItWas) {
    AppModel& model = makeQueueModel();
    const ClipListItem a = seedText(QStringLiteral("alpha"));
    model.addToPasteQueue({a});
    // One state in which using the queue must be refused. Closing puts the model into that state
    // and opening undoes it, so the next gate is tested alone.
    struct Gate {
        const char* name;
        std::function<void()> close;
        std::function<void()> open;
    };
    // Lives outside the gates because the first one reserves the ticket when closing and needs the
    // same ticket to finish the capture when opening.
    std::optional<PasteQueue::CaptureTicket> ticket;
    const Gate gates[] = {
        {"captures pending",
         [&] {
             model.modifyPasteQueue([&](PasteQueue& queue) {
                 queue.setCollecting(true);
                 ticket = queue.reserveCapture();
             });
         },
         [&] {
             model.modifyPasteQueue([&](PasteQueue& queue) {
                 queue.finishCapture(*ticket, std::nullopt, false);
                 queue.setCollecting(false);
             });
         }},
        {"sidebar paste in flight", [&] { model.setSidebarPasteOperation(QUuid::createUuid()); },
         [&] { model.setSidebarPasteOperation(std::nullopt); }},
        {"queue operation in flight", [&] { model.setQueueOperation(QUuid::createUuid()); },
         [&] { model.setQueueOperation(std::nullopt); }},
    };
    for (const Gate& gate : gates) {
        gate.close();
        // Taken after the gate closes, because closing can itself change the queue, as collecting
        // and reserving a capture do. The change counter below starts late for the same reason.
        const PasteQueue before = model.pasteQueue();
        const bool busyBefore = model.isQueueOperationInFlight();
        QueueChanges queueChanges(model);
        model.useNextQueuedClip(Use::copy);
        model.useNextQueuedClip(Use::paste);
        settle();
        EXPECT_EQ(model.pasteQueue(), before) << gate.name;
        // Compared with the earlier value and not with false, since one of the gates is itself a
        // queue operation in flight.
        EXPECT_EQ(model.isQueueOperationInFlight(), busyBefore) << gate.name;
        EXPECT_EQ(queueChanges.count(), 0) << gate.name;
        EXPECT_TRUE(pasteboard->writes().isEmpty()) << gate.name;
        gate.open();
    }
    // While an operation runs, adding does nothing either.
    model.setQueueOperation(QUuid::createUuid());
    model.addToPasteQueue({a});
    model.addRecentCopiesToPasteQueue(3);
    settle();
    // The one entry is the clip queued at the start of the test; neither adding call got through.
    EXPECT_EQ(model.pasteQueue().entries.size(), 1);
}

// Each case parks the operation inside its store read, changes something it depends on, then lets
// the read finish. The operation has to notice on resuming that its head, clipboard turn, store or
// queue is no longer the one it started with, and stop before writing.
TEST_F(PasteQueueOperationsTest, AChangeDuringPreparationEndsTheOperationWithoutCompletingAnything) {
    struct Case {
        const char* name;
        std::function<void(AppModel&, const ClipListItem& other)> interfere;
        // Entries left out of two. Moving the head or writing another clip keeps both, removing
        // the head leaves one, and replacing the store or clearing empties the queue.
        qsizetype remaining;
    };
    const Case cases[] = {
        {"head moved",
         [](AppModel& m, const ClipListItem&) {
             m.modifyPasteQueue([](PasteQueue& q) { q.move(q.entries.first().id, 1); });
         },
         2},
        {"head removed",
         [](AppModel& m, const ClipListItem&) {
             m.modifyPasteQueue([](PasteQueue& q) { q.remove(q.entries.first().id); });
         },
         1},
        {"newer clipboard write",
         [](AppModel& m, const ClipListItem& other) { m.copyClipAsPlainText({.item = other}); }, 2},
        {"store replaced", [](AppModel& m, const ClipListItem&) { m.setStore(m.store()); }, 0},
        {"queue cleared", [](AppModel& m, const ClipListItem&) { m.clearPasteQueue(); }, 0},
    };
    for (const Case& c : cases) {
        AppModel& model = makeGatedQueueModel();
        // The case name makes the text unique, so neither the clipboard's contents nor events from
        // earlier cases can be mistaken for this one's.
        const QString text = QStringLiteral("alpha ") + QString::fromLatin1(c.name);
        const ClipListItem a = seedText(text);
        const ClipListItem b = seedText(QStringLiteral("bravo ") + QString::fromLatin1(c.name));
        model.addToPasteQueue({a, b});
        gated->hold("fetchEvent");
        model.useNextQueuedClip(Use::copy);
        // Interfering is only meaningful once the read is parked. Before that, the operation might
        // not have reached the store yet.
        ASSERT_TRUE(runUntil([&] { return gated->isHeld(); })) << c.name;
        c.interfere(model, b);
        gated->release();
        ASSERT_TRUE(runUntilIdle()) << c.name;

        // The interfering copy may legitimately write the other clip, and the fake clipboard is
        // shared by all cases, so the check is that this head's text was not the last written.
        EXPECT_NE(lastWrittenText(), text) << c.name;
        EXPECT_EQ(model.pasteQueue().completedCount, 0) << c.name;
        EXPECT_EQ(model.pasteQueue().entries.size(), c.remaining) << c.name;
        // The single copy is the one from seeding; the abandoned operation added none.
        EXPECT_EQ(events(a), QList<ClipEventType>{ClipEventType::copy}) << c.name;
        EXPECT_EQ(model.transientErrorMessageText(), QString()) << c.name;
    }
}

TEST_F(PasteQueueOperationsTest, AHeadMovedAfterTheWriteIsNotCompletedByALatePaste) {
    AppModel& model = makeQueueModel();
    const ClipListItem a = seedText(QStringLiteral("alpha"));
    const ClipListItem b = seedText(QStringLiteral("bravo"));
    model.addToPasteQueue({a, b});
    // A held paste keeps its request in the fake, which opens a window after the clipboard write
    // and before the outcome is known.
    sidebar.outcome = FakeSidebarPasting::Outcome::held;
    model.useNextQueuedClip(Use::paste);
    ASSERT_TRUE(runUntil([&] { return sidebar.held.has_value(); }));
    EXPECT_EQ(lastWrittenText(), QStringLiteral("alpha"));
    // With two entries, reversing puts bravo first. The late success belongs to alpha, so
    // completing whatever is now at the head would drop the wrong clip.
    model.modifyPasteQueue([](PasteQueue& q) { q.reverse(); });
    sidebar.finish(FakeSidebarPasting::Outcome::pasted);
    settle();
    EXPECT_EQ(queuedTitles(), (QStringList{QStringLiteral("bravo"), QStringLiteral("alpha")}));
    EXPECT_EQ(model.pasteQueue().completedCount, 0);
    // The write to the clipboard did happen, so its copy event stays beside the seed's. No paste
    // is recorded, because the operation ended when its head moved.
    EXPECT_EQ(events(a), (QList<ClipEventType>{ClipEventType::copy, ClipEventType::copy}));
    EXPECT_FALSE(model.isQueueOperationInFlight());
}

TEST_F(PasteQueueOperationsTest, TimeoutShowsItsMessageAndALateCompletionRecordsNothing) {
    AppModel& model = makeQueueModel();
    const ClipListItem a = seedText(QStringLiteral("alpha"));
    model.addToPasteQueue({a});
    sidebar.outcome = FakeSidebarPasting::Outcome::held;
    model.useNextQueuedClip(Use::paste);
    ASSERT_TRUE(runUntil([&] { return sidebar.held.has_value(); }));
    // The limit is eight seconds: at 7999 ms the operation still runs, and one more millisecond
    // ends it.
    clock->advance(7999ms);
    EXPECT_TRUE(model.isQueueOperationInFlight());
    clock->advance(1ms);
    EXPECT_FALSE(model.isQueueOperationInFlight());
    EXPECT_EQ(model.transientErrorMessageText(), QStringLiteral("Could not prepare clipboard content in time."));

    // The held completion runs its own steps, as a late answer would.
    SidebarPasteRequest late = std::move(*sidebar.held);
    sidebar.held.reset();
    // The request can be asked whether it is still wanted. After the timeout it answers that it is
    // not, and calling the completion anyway must also have no effect.
    EXPECT_TRUE(late.shouldAbort());
    late.completion();
    settle();
    EXPECT_EQ(model.pasteQueue().entries.size(), 1);
    EXPECT_EQ(model.pasteQueue().completedCount, 0);
    // One copy from seeding and one from the write made before the timeout. The late completion
    // adds no paste event.
    EXPECT_EQ(events(a), (QList<ClipEventType>{ClipEventType::copy, ClipEventType::copy}));
}

// Every operation has its own deadline. The first one finishes early, and its timer must not end a
// second operation that happens to be running when it fires.
TEST_F(PasteQueueOperationsTest, ATimeoutOfAnEndedOperationDoesNothing) {
    AppModel& model = makeQueueModel();
    model.addToPasteQueue({seedText(QStringLiteral("alpha")), seedText(QStringLiteral("bravo"))});
    model.useNextQueuedClip(Use::copy);
    ASSERT_TRUE(runUntilIdle());
    sidebar.outcome = FakeSidebarPasting::Outcome::held;
    clock->advance(4s);
    model.useNextQueuedClip(Use::paste);
    ASSERT_TRUE(runUntil([&] { return sidebar.held.has_value(); }));
    clock->advance(4s);  // the first operation's deadline
    // The second operation began about four seconds after the first, so it is only halfway to its
    // own eight-second limit.
    EXPECT_TRUE(model.isQueueOperationInFlight());
    EXPECT_EQ(model.transientErrorMessageText(), QString());
}

TEST_F(PasteQueueOperationsTest, ACancelledAutomaticPasteEndsOnlyPasteMode) {
    AppModel& model = makeQueueModel();
    const ClipListItem a = seedText(QStringLiteral("alpha"));
    model.addToPasteQueue({a});

    model.useNextQueuedClip(Use::copy);
    // Copy mode has no automatic paste pending, so the operation carries on and completes its
    // entry.
    model.cancelPendingAutomaticPaste();
    EXPECT_TRUE(model.isQueueOperationInFlight());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(model.pasteQueue().completedCount, 1);

    // The copy above completed the only entry, so the clip has to be queued again before paste
    // mode can be tried.
    model.addToPasteQueue({a});
    sidebar.outcome = FakeSidebarPasting::Outcome::held;
    model.useNextQueuedClip(Use::paste);
    ASSERT_TRUE(runUntil([&] { return sidebar.held.has_value(); }));
    model.cancelPendingAutomaticPaste();
    EXPECT_FALSE(model.isQueueOperationInFlight());
    EXPECT_FALSE(model.queueOperationToken());
    EXPECT_FALSE(model.queuePasteOperationToken());
    // A success reported after the cancellation must not count: the entry stays queued and the
    // request's completion is not run.
    sidebar.finish(FakeSidebarPasting::Outcome::pasted);
    settle();
    EXPECT_EQ(model.pasteQueue().entries.size(), 1);
    EXPECT_EQ(sidebar.completions, 0);
}

TEST_F(PasteQueueOperationsTest, AMissingClipOrANothingToWriteClipShowsItsMessageAndStaysFirst) {
    AppModel& model = makeQueueModel();
    const ClipListItem a = seedText(QStringLiteral("alpha"));
    model.addToPasteQueue({a});
    // Deletes the content behind the queue's back. The entry survives this, because the queue
    // keeps its own list, and the loss only shows when the clip is used.
    onStore([&](ClipStoring& store) {
        store.deleteContent(a.contentId);
        return 0;
    });
    model.useNextQueuedClip(Use::copy);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(model.transientErrorMessageText(),
              QStringLiteral("This queued clip is no longer in history. Remove it to continue."));
    // The entry is not skipped automatically. It stays at the head, and the message tells the user
    // to remove it.
    EXPECT_EQ(model.pasteQueue().entries.size(), 1);
    EXPECT_TRUE(pasteboard->writes().isEmpty());
}

TEST_F(PasteQueueOperationsTest, ClearingWhileUsingEndsBusyAtOnceAndTheOldStepsChangeNothing) {
    AppModel& model = makeGatedQueueModel();
    model.addToPasteQueue({seedText(QStringLiteral("alpha"))});
    // Collecting is switched on so that the test can also show that clearing switches it off.
    model.modifyPasteQueue([](PasteQueue& q) { q.setCollecting(true); });
    gated->hold("fetchEvent");
    model.useNextQueuedClip(Use::copy);
    ASSERT_TRUE(runUntil([&] { return gated->isHeld(); }));
    model.clearPasteQueue();
    EXPECT_FALSE(model.isQueueOperationInFlight());
    EXPECT_TRUE(model.pasteQueue().entries.isEmpty());
    EXPECT_FALSE(model.pasteQueue().isCollecting);
    // Queued while the old operation is still parked in the store. If that operation resumed
    // without checking its token, it could write its clip or complete this new head.
    model.addToPasteQueue({seedText(QStringLiteral("bravo"))});
    gated->release();
    settle();
    // Passes the full limit of the cleared operation, to show that its timer no longer raises the
    // timeout message.
    clock->advance(AppModel::queuedClipTimeout);
    EXPECT_EQ(queuedTitles(), QStringList{QStringLiteral("bravo")});
    EXPECT_TRUE(pasteboard->writes().isEmpty());
    EXPECT_EQ(model.transientErrorMessageText(), QString());
}

TEST_F(PasteQueueOperationsTest, RecentCopiesAreQueuedOldestFirstBehindTheEntries) {
    AppModel& model = makeQueueModel();
    const ClipListItem first = seedText(QStringLiteral("first"));
    for (const char* text : {"A", "B", "C", "D"}) seedText(QString::fromLatin1(text));
    model.addToPasteQueue({first});
    // Adding the first clip has already expanded the panels. Collapsing them here makes the final
    // check prove that queuing recent copies expands them too.
    model.setPasteQueueExpanded(false);
    // The three newest copies are D, C and B. They are appended in the order they were copied, B,
    // C, D, so pasting through the queue replays them; A falls outside the limit.
    model.addRecentCopiesToPasteQueue(3);
    EXPECT_TRUE(model.isQueueOperationInFlight());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(queuedTitles(),
              (QStringList{QStringLiteral("first"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_TRUE(model.isPasteQueueExpanded());
}

TEST_F(PasteQueueOperationsTest, RecentCopiesListedForAReplacedStoreAreDropped) {
    AppModel& model = makeGatedQueueModel();
    for (const char* text : {"A", "B"}) seedText(QString::fromLatin1(text));
    // Parks the listing of recent copies, so that the store is replaced between the request and
    // its answer.
    gated->hold("fetchRecentEvents");
    model.addRecentCopiesToPasteQueue(3);
    ASSERT_TRUE(runUntil([&] { return gated->isHeld(); }));
    model.setStore(model.store());
    // Replacing the store ends the operation at once, without waiting for the parked read. The
    // list that arrives later must not fill the new store's queue.
    EXPECT_FALSE(model.isQueueOperationInFlight());
    gated->release();
    settle();
    EXPECT_TRUE(model.pasteQueue().entries.isEmpty());
}

TEST_F(PasteQueueOperationsTest, TheSameRowQueuedTwiceGivesTwoEntriesMarkedByItsSensitivity) {
    AppModel& model = makeQueueModel();
    const ClipListItem secret = seedText(QStringLiteral("password: hunter2-correct-horse"));
    QueueChanges queueChanges(model);
    model.addToPasteQueue({secret, secret});
    // Each entry is announced separately, so two rows give two changes, even when they are the
    // same row.
    EXPECT_EQ(queueChanges.count(), 2);
    ASSERT_EQ(model.pasteQueue().entries.size(), 2);
    // Entries have ids of their own, so one of two identical clips can be moved or removed without
    // touching the other.
    EXPECT_NE(model.pasteQueue().entries[0].id, model.pasteQueue().entries[1].id);
    // Compared with the model's own verdict on the clip, so the test does not fix what counts as
    // sensitive.
    EXPECT_EQ(model.pasteQueue().entries[0].isSensitive, model.isSensitiveItem(secret));
    // An empty list only expands the panels.
    model.setPasteQueueExpanded(false);
    model.addToPasteQueue({});
    EXPECT_TRUE(model.isPasteQueueExpanded());
    // Still two: expanding the panels is not announced as a change of the queue.
    EXPECT_EQ(queueChanges.count(), 2);
}

TEST_F(PasteQueueOperationsTest, TheSidebarsSelectionIsQueuedOldestFirstElseItsCursorRow) {
    AppModel& model = makeQueueModel();
    for (int i = 0; i < 10; ++i) seedText(QStringLiteral("clip %1").arg(i));
    model.sidebarResults().refreshRecentResults();
    // Rows are chosen by index below, so all ten results must have arrived before the selection is
    // reset on them.
    ASSERT_TRUE(runUntil([&] { return model.sidebarResults().searchResults().size() == 10; }));
    // The sidebar's own selection model, handing its choice to this model.
    AppModelSidebarSelectionHost host(model, [](SidebarPasteFormat) {});
    SidebarViewModel selection(host);
    selection.resetSelectionOnResultsChange();

    // Rows are newest first: rows 5, 2 and 9 hold clips 4, 7 and 0.
    selection.selectItem(5, SelectionModifier::none);
    selection.selectItem(2, SelectionModifier::command);
    selection.selectItem(9, SelectionModifier::command);
    // The rows were picked in the order clip 4, clip 7, clip 0, but they are queued by age, giving
    // 0, 4, 7.
    model.addSidebarSelectionToPasteQueue();
    EXPECT_EQ(queuedTitles(),
              (QStringList{QStringLiteral("clip 0"), QStringLiteral("clip 4"), QStringLiteral("clip 7")}));

    // No selected rows but a chosen cursor row: that row alone.
    model.clearPasteQueue();
    selection.resetSelectionOnResultsChange();
    // Moves the cursor from the first row to row 1 without selecting it. With the newest clip, 9,
    // at row 0, row 1 holds clip 8.
    selection.moveSelection(1, SelectionModifier::command);
    ASSERT_TRUE(model.sidebarSelectedIds().isEmpty());
    model.addSidebarSelectionToPasteQueue();
    EXPECT_EQ(queuedTitles(), QStringList{QStringLiteral("clip 8")});

    // Nothing chosen at all: nothing queued, and the panels expand.
    model.clearPasteQueue();
    model.setPasteQueueExpanded(false);
    selection.selectItem(3, SelectionModifier::command);
    // Choosing the same row a second time with the command modifier takes it back, which leaves
    // neither a selected row nor a cursor row to fall back on.
    selection.selectItem(3, SelectionModifier::command);
    ASSERT_FALSE(model.sidebarSelectedEventId());
    model.addSidebarSelectionToPasteQueue();
    EXPECT_TRUE(queuedTitles().isEmpty());
    EXPECT_TRUE(model.isPasteQueueExpanded());
}

}  // namespace
