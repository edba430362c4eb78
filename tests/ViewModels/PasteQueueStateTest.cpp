/*
 * Tests PasteQueueState from both sides. On its own it only forwards requests to a set of
 * operations, which the first test replaces with lambdas that write down each call. Joined to an
 * AppModel, the same requests run the model's operations, and the outcome comes back as the
 * state's values and change signals. The second test counts those signals to show that a flag is
 * announced only when it really changes.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/PasteQueueState.h"

#include "fakes/FakePasteboard.h"

#include <QStringList>
#include <QVariant>

using namespace kavra;
using namespace kavra::test;

namespace {

// The text equals the title, so the item has content of its own and needs nothing loaded from a
// store.
ClipListItem queuedTextItem(std::int64_t id) {
    ClipListItem item;
    item.id = id;
    item.contentId = id;
    item.displayTitle = QStringLiteral("clip %1").arg(id);
    item.textContent = item.displayTitle;
    return item;
}

TEST(PasteQueueStateTest, StartsEmptyAndHandsItsRequestsToTheModelsOperations) {
    // Declared before the state because the operations refer to it and must not outlive it.
    QStringList calls;
    PasteQueueState state(PasteQueueState::Operations{
        .useNextQueuedClip = [&](QueuedClipUse use) { calls << (use == QueuedClipUse::paste ? "paste" : "copy"); },
        .addRecentCopiesToPasteQueue = [&](int count) { calls << QStringLiteral("recent %1").arg(count); },
        .addSidebarSelectionToPasteQueue = [&] { calls << QStringLiteral("selection"); },
        .addToPasteQueue =
            [&](const QList<ClipListItem>& items) { calls << QStringLiteral("add %1").arg(items.size()); },
        .modifyPasteQueue = [&](const std::function<void(PasteQueue&)>&) { calls << QStringLiteral("modify"); },
        .clearPasteQueue = [&] { calls << QStringLiteral("clear"); },
    });
    EXPECT_TRUE(state.pasteQueue().entries.isEmpty());
    EXPECT_FALSE(state.isPasteQueueExpanded());
    EXPECT_FALSE(state.isQueueOperationInFlight());
    EXPECT_FALSE(state.isSidebarPasteInFlight());
    EXPECT_EQ(state.lastPasteboardWriteToken(), 0);
    // Reads the queue by its property name, as a view bound through Qt's property system would.
    EXPECT_TRUE(state.property("pasteQueue").isValid());

    state.useNextQueuedClip(QueuedClipUse::paste);
    state.useNextQueuedClip(QueuedClipUse::copy);
    state.addRecentCopiesToPasteQueue(5);
    state.addSidebarSelectionToPasteQueue();
    state.addToPasteQueue({queuedTextItem(1)});
    // An empty list is passed on as well and appears as "add 0"; whether it matters is left to the
    // operation.
    state.addToPasteQueue({});
    state.modifyPasteQueue([](PasteQueue& queue) { queue.reverse(); });
    state.clearPasteQueue();
    EXPECT_EQ(calls,
              QStringList({"paste", "copy", "recent 5", "selection", "add 1", "add 0", "modify", "clear"}));
    EXPECT_TRUE(state.pasteQueue().entries.isEmpty()) << "the requests change nothing themselves";

    // The panels' unfolding is the views' own: announced on a change only.
    int unfoldings = 0;
    QObject::connect(&state, &PasteQueueState::isPasteQueueExpandedChanged, [&] { ++unfoldings; });
    state.setPasteQueueExpanded(true);
    state.setPasteQueueExpanded(true);
    EXPECT_TRUE(state.isPasteQueueExpanded());
    EXPECT_EQ(unfoldings, 1);

    // Without operations a request does nothing.
    PasteQueueState bare({});
    bare.useNextQueuedClip(QueuedClipUse::paste);
    bare.clearPasteQueue();
}

class PasteQueueStateModelTest : public AppModelTest {};

TEST_F(PasteQueueStateModelTest, TheModelsQueueStepsShowOnTheStateWithTheirSignals) {
    AppModel& model = makeOpenPlainModel();
    PasteQueueState& state = model.pasteQueueState();
    int queueChanges = 0;
    int queueFlights = 0;
    int sidebarFlights = 0;
    int writes = 0;
    // Connected before the first request, so every count starts at zero and covers all that the
    // model does from here on.
    QObject::connect(&state, &PasteQueueState::pasteQueueChanged, [&] { ++queueChanges; });
    QObject::connect(&state, &PasteQueueState::isQueueOperationInFlightChanged, [&] { ++queueFlights; });
    QObject::connect(&state, &PasteQueueState::isSidebarPasteInFlightChanged, [&] { ++sidebarFlights; });
    QObject::connect(&state, &PasteQueueState::lastPasteboardWriteTokenChanged, [&] { ++writes; });

    // A request of the state is the model's operation, with its gates and panels.
    state.addToPasteQueue({queuedTextItem(1), queuedTextItem(2)});
    EXPECT_EQ(state.pasteQueue().entries.size(), 2);
    EXPECT_EQ(queueChanges, 2);  // one change per row
    EXPECT_TRUE(state.isPasteQueueExpanded());
    // Compares addresses: the model hands out the state's own queue, so there is no second copy
    // that could fall behind.
    EXPECT_EQ(&model.pasteQueue(), &state.pasteQueue());

    // The flags follow the model's tokens, announced on a change only.
    model.setQueueOperation(QUuid::createUuid());
    // A second token replaces the first while an operation is already under way. The flag stays
    // true, and so only one change is counted below.
    model.setQueueOperation(QUuid::createUuid());
    EXPECT_TRUE(state.isQueueOperationInFlight());
    model.setSidebarPasteOperation(QUuid::createUuid());
    EXPECT_TRUE(state.isSidebarPasteInFlight());
    EXPECT_EQ(queueFlights, 1);
    EXPECT_EQ(sidebarFlights, 1);

    FakePasteboard pasteboard;
    // The token starts at 0 and goes up by one with the marked write, which is announced once.
    model.markPasteboardWrite(pasteboard);
    EXPECT_EQ(state.lastPasteboardWriteToken(), 1);
    EXPECT_EQ(writes, 1);

    // Locking empties the queue and ends both pastes; a locked model refuses to queue.
    model.setUnlocked(false);
    EXPECT_TRUE(state.pasteQueue().entries.isEmpty());
    EXPECT_FALSE(state.isQueueOperationInFlight());
    EXPECT_FALSE(state.isSidebarPasteInFlight());
    // Taken after locking, since emptying the queue may itself have been announced. Only the
    // refused request that follows must add nothing to it.
    const int changesWhenLocked = queueChanges;
    state.addToPasteQueue({queuedTextItem(3)});
    EXPECT_TRUE(state.pasteQueue().entries.isEmpty());
    EXPECT_EQ(queueChanges, changesWhenLocked);
}

}  // namespace
