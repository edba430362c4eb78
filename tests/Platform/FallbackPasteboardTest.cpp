// A primary pasteboard until it is lost, then the fallback.
#include "Platform/FallbackPasteboard.h"

#include "fakes/FakePasteboard.h"
#include "support/PumpEvents.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kavra {
namespace {

using test::FakePasteboard;

PasteboardItem text(const char* value) { return PasteboardItem().add(PasteboardTypeId::utf8PlainText, value); }

// Counts run through both pasteboards: 1 and 2 on the primary, 3 to 5 on the fallback. A caller
// that remembers a count never sees it go back when the backend changes.
TEST(FallbackPasteboardTest, ThePrimaryServesUntilLostThenTheFallbackGoesOnFromItsCount) {
    auto primary = std::make_shared<FakePasteboard>();
    auto fallback = std::make_shared<FakePasteboard>();
    int made = 0;
    // The factory counts its calls, which shows below that the fallback is made only once the loss
    // is handled, and once.
    FallbackPasteboard pasteboard([&] {
        ++made;
        return fallback;
    });
    pasteboard.setPrimary(primary);
    std::atomic<int> snapshots{0};
    std::atomic<int> followed{0};
    pasteboard.startSnapshots([&] { ++snapshots; });
    // Returns the count at which following starts, 0 here as nothing has changed yet.
    EXPECT_EQ(pasteboard.followChanges([&] { ++followed; }), 0);

    primary->simulateCopy({text("first")});
    EXPECT_EQ(pasteboard.write({text("ours")}).changeCount, 2);
    EXPECT_EQ(primary->writes().size(), 1);
    // Two changes but one call: the follower hears of the foreign copy, not of the write made
    // through this pasteboard.
    EXPECT_EQ(followed.load(), 1);
    EXPECT_EQ(pasteboard.changeCount(), 2);

    std::optional<bool> tookOver;
    pasteboard.primaryLost([&](bool t) { tookOver = t; });
    // The first loss is still waiting to be handled here; the second must neither queue another
    // takeover nor call its callback.
    pasteboard.primaryLost([&](bool) { ADD_FAILURE() << "a second loss is no news"; });
    // Made on the main thread, in its turn.
    EXPECT_EQ(made, 0);
    // The takeover runs from the event loop, so without pumping the callback would never come.
    ASSERT_TRUE(test::pumpUntil([&] { return tookOver.has_value(); }, 5000));
    EXPECT_TRUE(*tookOver);
    EXPECT_EQ(made, 1);

    // Counts go on from the primary's; snapshots, follows and writes go to the fallback.
    fallback->simulateCopy({text("after")});
    // The fallback has seen a single copy of its own, yet the count is 3: it was told to go on
    // from the primary's 2.
    EXPECT_EQ(pasteboard.changeCount(), 3);
    EXPECT_EQ(followed.load(), 2);
    const QList<PasteboardSnapshot> taken = pasteboard.takeSnapshots(0);
    // Changes 1 and 2 were snapshotted by the primary and not yet taken when it was lost; they
    // must still come out, ahead of 3.
    ASSERT_EQ(taken.size(), 3);
    EXPECT_EQ(taken.last().changeCount, 3);
    EXPECT_EQ(taken.last().items->first().string(), QStringLiteral("after"));
    EXPECT_EQ(pasteboard.write({text("ours again")}).changeCount, 4);
    EXPECT_EQ(fallback->writes().size(), 1);
    EXPECT_TRUE(pasteboard.ownsClipboard());
    // A new follower takes the place of the old one: the next copy adds 10 to the 2 counted so
    // far. Were both still called, the result would be 13.
    EXPECT_EQ(pasteboard.followChanges([&] { followed += 10; }), 4);
    fallback->simulateCopy({text("later")});
    EXPECT_EQ(followed.load(), 12);
    // A lower bound: the three foreign copies each report a snapshot, and the test leaves open
    // whether own writes do too.
    EXPECT_GE(snapshots.load(), 3);
}

TEST(FallbackPasteboardTest, WithoutAFallbackThePrimaryKeepsAnsweringAndTheLossIsTold) {
    auto primary = std::make_shared<FakePasteboard>();
    // A null pointer from the factory means there is no fallback to be had. The callback then gets
    // false and the primary stays in use, so its first write still counts as 1.
    FallbackPasteboard pasteboard([] { return std::shared_ptr<Pasteboard>(); });
    pasteboard.setPrimary(primary);
    std::optional<bool> tookOver;
    pasteboard.primaryLost([&](bool t) { tookOver = t; });
    ASSERT_TRUE(test::pumpUntil([&] { return tookOver.has_value(); }, 5000));
    EXPECT_FALSE(*tookOver);
    EXPECT_EQ(pasteboard.write({text("still")}).changeCount, 1);
    EXPECT_EQ(primary->writes().size(), 1);
}

// Count 1 is made on the primary, 2 and 3 on the fallback, then 4 and 5 on the primary again.
TEST(FallbackPasteboardTest, ThePrimaryBackGoesOnFromTheFallbacksCountAndItsUnfinishedChangesComeAsReplaced) {
    auto primary = std::make_shared<FakePasteboard>();
    auto fallback = std::make_shared<FakePasteboard>();
    FallbackPasteboard pasteboard([&] { return fallback; });
    pasteboard.setPrimary(primary);
    std::atomic<int> followed{0};
    pasteboard.startSnapshots([] {});
    pasteboard.followChanges([&] { ++followed; });
    primary->simulateCopy({text("first")});
    std::optional<bool> tookOver;
    pasteboard.primaryLost([&](bool t) { tookOver = t; });
    ASSERT_TRUE(test::pumpUntil([&] { return tookOver.has_value(); }, 5000));
    fallback->simulateCopy({text("through the fallback")});
    // This read is never finished, so change 3 is counted but has no snapshot: two of the three
    // come out below.
    fallback->beginRead();
    EXPECT_EQ(pasteboard.changeCount(), 3);
    ASSERT_EQ(pasteboard.takeSnapshots(0).size(), 2);

    std::optional<std::int64_t> resumedFrom;
    bool back = false;
    // The first callback gets the count to resume from and must pass it to the primary before that
    // serves again, or its next change would repeat an old count. The second tells that the switch
    // is done.
    pasteboard.primaryBack(
        [&](std::int64_t count) {
            resumedFrom = count;
            primary->continueFrom(count);
        },
        [&] { back = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return back; }, 5000));
    EXPECT_EQ(resumedFrom, 3);
    EXPECT_EQ(pasteboard.changeCount(), 3);
    // The fallback is let go: what it still counts is nobody's.
    fallback->simulateCopy({text("after the fallback went")});
    EXPECT_EQ(pasteboard.changeCount(), 3);
    // Compared with the value just before the copy, so the check does not depend on how the
    // earlier changes were reported.
    const int followedBefore = followed.load();
    primary->simulateCopy({text("the primary again")});
    EXPECT_EQ(followed.load(), followedBefore + 1);
    // Change 3 went with the fallback and its contents will never come. It is handed out marked as
    // replaced, so that it cannot hold back change 4.
    const QList<PasteboardSnapshot> taken = pasteboard.takeSnapshots(2);
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken[0].changeCount, 3);
    EXPECT_TRUE(taken[0].replaced);
    EXPECT_EQ(taken[1].changeCount, 4);
    EXPECT_EQ(taken[1].items->first().string(), QStringLiteral("the primary again"));
    EXPECT_EQ(pasteboard.write({text("ours")}).changeCount, 5);
    EXPECT_EQ(primary->writes().size(), 1);
    EXPECT_TRUE(fallback->writes().isEmpty());
}

}  // namespace
}  // namespace kavra
