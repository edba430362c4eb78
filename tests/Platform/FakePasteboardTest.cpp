// The snapshot rules every pasteboard shares (through the fake, which uses
// the same snapshot queue as the X11 backend).
#include "fakes/FakePasteboard.h"

#include "Platform/PasteboardTypeMap.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

// One item holding only plain text, enough to tell one copy from another in the tests below.
PasteboardItem text(const QByteArray& value) { return PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, value); }

// Reduces snapshots to their change counts, so one comparison checks which came, in what order and
// that none is extra.
QList<std::int64_t> counts(const QList<PasteboardSnapshot>& snapshots) {
    QList<std::int64_t> result;
    for (const PasteboardSnapshot& s : snapshots) result.append(s.changeCount);
    return result;
}

// Change 1 comes before the start and change 3 after the stop, so only 2 is ever handed out,
// though the count itself reaches 3.
TEST(FakePasteboardTest, ChangesAreCountedAlwaysButKeptOnlyWhileSnapshotsRun) {
    test::FakePasteboard pasteboard;
    EXPECT_EQ(pasteboard.simulateCopy({text("before")}), 1);
    int finished = 0;
    pasteboard.startSnapshots([&] { ++finished; });
    pasteboard.simulateCopy({text("kept")});
    const auto taken = pasteboard.takeSnapshots(0);
    ASSERT_EQ(counts(taken), QList<std::int64_t>{2});
    EXPECT_EQ(taken.first().items->first().string(), QStringLiteral("kept"));
    EXPECT_EQ(finished, 1);
    pasteboard.stopSnapshots();
    pasteboard.simulateCopy({text("not kept")});
    EXPECT_TRUE(pasteboard.takeSnapshots(0).isEmpty());
    EXPECT_EQ(pasteboard.changeCount(), 3);
}

// The counts here are 1 for the copy, 2 for the read left open, 3 for the vanished owner and 4 for
// the unreadable copy.
TEST(FakePasteboardTest, AChangeStillBeingReadHoldsBackLaterOnesAndOlderCountsAreDiscarded) {
    test::FakePasteboard pasteboard;
    pasteboard.startSnapshots({});
    pasteboard.simulateCopy({text("one")});
    const std::int64_t reading = pasteboard.beginRead();
    pasteboard.simulateOwnerVanished();
    pasteboard.simulateUnreadableCopy();
    // Changes 3 and 4 have nothing left to read but wait behind 2, so that snapshots come out in
    // the order of their counts.
    EXPECT_EQ(counts(pasteboard.takeSnapshots(0)), QList<std::int64_t>{1});
    EXPECT_TRUE(pasteboard.takeSnapshots(1).isEmpty());
    pasteboard.finishRead(reading, QList<PasteboardItem>{text("two")});
    // The argument is the last count the caller has dealt with: 2 is finished by now but dropped,
    // as only counts above 2 are returned.
    const auto taken = pasteboard.takeSnapshots(2);
    ASSERT_EQ(counts(taken), (QList<std::int64_t>{3, 4}));
    // An owner that vanished leaves an empty list, an unreadable copy no list at all; callers can
    // tell the two apart.
    EXPECT_TRUE(taken[0].items && taken[0].items->isEmpty());
    EXPECT_FALSE(taken[1].items);
}

TEST(FakePasteboardTest, KeptSnapshotsAreCappedByCountDroppingTheOldest) {
    test::FakePasteboard pasteboard;
    pasteboard.startSnapshots({});
    for (int i = 0; i < 300; ++i) pasteboard.simulateCopy({text(QByteArray::number(i))});
    const auto taken = pasteboard.takeSnapshots(0);
    ASSERT_EQ(taken.size(), 256);
    // 300 copies less the 256 kept leaves 44 dropped, counts 1 to 44, so the oldest kept is 45.
    EXPECT_EQ(taken.first().changeCount, 45);
    EXPECT_EQ(taken.last().changeCount, 300);
}

TEST(FakePasteboardTest, OurWriteIsCountedOnceWithItsOwnSnapshot) {
    test::FakePasteboard pasteboard;
    pasteboard.startSnapshots({});
    // Two items in one write make one change and one snapshot, not two.
    const auto result = pasteboard.write({text("mine"), PasteboardItem{}.add(PasteboardTypeId::fileURL, "file:///f")});
    EXPECT_EQ(result.changeCount, 1);
    EXPECT_EQ(result.ownership, PasteboardOwnership::held);
    EXPECT_TRUE(pasteboard.ownsClipboard());
    const auto taken = pasteboard.takeSnapshots(0);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.first().origin, PasteboardChangeOrigin::ownWrite);
    EXPECT_EQ(taken.first().fileURLs, QList<QUrl>{QUrl("file:///f")});
    pasteboard.simulateCopy({text("theirs")});
    EXPECT_FALSE(pasteboard.ownsClipboard());
    EXPECT_EQ(test::FakePasteboard::overSizeItem(PasteboardTypeId::utf8PlainText).representations.first().size,
              8 * 1024 * 1024 + 1);
}

}  // namespace
}  // namespace kavra
