/*
 * Exercises the paste queue as a plain value, with no clipboard or event loop. A capture reserves
 * a numbered ticket while the queue is collecting and is finished later, perhaps out of order; the
 * ticket's order decides where its entry lands among those already there. Entries can also be
 * appended by hand, moved, reversed, completed from the head or removed. Clearing starts a new
 * generation, which leaves earlier tickets without effect.
 */
#include "Services/Clipboard/PasteQueue.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

// The content id is ten times the row id, so a test that confuses the two kinds of id fails.
ClipListItem row(qint64 id, QString title = QStringLiteral("clip")) {
    ClipListItem item;
    item.id = id;
    item.contentId = id * 10;
    item.displayTitle = std::move(title);
    return item;
}

QList<qint64> eventIds(const PasteQueue& queue) {
    QList<qint64> ids;
    for (const auto& e : queue.entries) ids << e.eventId;
    return ids;
}

// Collecting must be on before a ticket is reserved: otherwise reserveCapture returns nothing, and
// dereferencing its result, as the tests do, would be undefined.
PasteQueue collecting() {
    PasteQueue queue;
    queue.setCollecting(true);
    return queue;
}

TEST(PasteQueueTest, CapturesFinishedOutOfOrderStandInCaptureOrder) {
    PasteQueue queue = collecting();
    const auto t1 = *queue.reserveCapture();
    const auto t2 = *queue.reserveCapture();
    const auto t3 = *queue.reserveCapture();
    EXPECT_EQ(t1.order, 1);
    EXPECT_EQ(t3.order, 3);
    EXPECT_EQ(queue.pendingCaptures, 3);
    // Finishing as 3, 1, 2 makes the later captures find their place among existing entries;
    // appending them would give 3, 1, 2.
    queue.finishCapture(t3, row(3), false);
    queue.finishCapture(t1, row(1), true);
    queue.finishCapture(t2, row(2), false);
    EXPECT_EQ(eventIds(queue), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(queue.pendingCaptures, 0);
    EXPECT_TRUE(queue.entries[0].isSensitive);
    EXPECT_EQ(queue.entries[2].captureOrder, 3);
}

TEST(PasteQueueTest, AHandEntryStaysBetweenOrdersAndReorderingDropsThem) {
    PasteQueue queue = collecting();
    const auto t1 = *queue.reserveCapture();
    const auto t2 = *queue.reserveCapture();
    const auto t3 = *queue.reserveCapture();
    queue.finishCapture(t1, row(1), false);
    // A hand entry has no capture order. The queue is 1, 100 here, then 1, 100, 3; capture 2 goes
    // directly before 3, the first entry with a later order, and so after 100.
    queue.append(row(100), false, std::nullopt);
    queue.finishCapture(t3, row(3), false);
    queue.finishCapture(t2, row(2), false);
    EXPECT_EQ(eventIds(queue), (QList<qint64>{1, 100, 2, 3}));

    // Without a later order the capture goes to the end.
    PasteQueue open = collecting();
    const auto o1 = *open.reserveCapture();
    const auto o2 = *open.reserveCapture();
    open.finishCapture(o1, row(1), false);
    open.append(row(100), false, std::nullopt);
    open.finishCapture(o2, row(2), false);
    EXPECT_EQ(eventIds(open), (QList<qint64>{1, 100, 2}));

    // Both ways turn 1, 3 into 3, 1. Had the entries kept their orders, capture 2 would be placed
    // in front of 3; with the orders dropped it goes to the end, giving 3, 1, 2.
    for (const bool byMove : {true, false}) {
        PasteQueue q = collecting();
        const auto a = *q.reserveCapture();
        const auto b = *q.reserveCapture();
        const auto c = *q.reserveCapture();
        q.finishCapture(a, row(1), false);
        q.finishCapture(c, row(3), false);
        if (byMove)
            q.move(q.entries[0].id, +1);
        else
            q.reverse();
        for (const auto& e : q.entries) EXPECT_FALSE(e.captureOrder);
        q.finishCapture(b, row(2), false);
        EXPECT_EQ(eventIds(q), (QList<qint64>{3, 1, 2}));
    }
}

TEST(PasteQueueTest, MoveAtTheEdgesOrOfAnUnknownIdChangesNothing) {
    PasteQueue queue = collecting();
    for (int i = 1; i <= 2; ++i) queue.finishCapture(*queue.reserveCapture(), row(i), false);
    // The queue is a value, so this copy stays as it was while the original is asked to move.
    const PasteQueue before = queue;
    queue.move(queue.entries.first().id, -1);
    queue.move(queue.entries.last().id, +1);
    queue.move(QUuid::createUuid(), +1);
    EXPECT_EQ(queue, before);
    PasteQueue single;
    single.reverse();
    EXPECT_TRUE(single.entries.isEmpty());
}

TEST(PasteQueueTest, ClearVoidsTicketsAndPendingNeverGoesBelowZero) {
    PasteQueue queue = collecting();
    EXPECT_FALSE(PasteQueue().reserveCapture());
    const auto old = *queue.reserveCapture();
    const QUuid generation = queue.generation();
    queue.clear();
    EXPECT_NE(queue.generation(), generation);
    EXPECT_FALSE(queue.isCollecting);
    queue.setCollecting(true);
    const auto fresh = *queue.reserveCapture();
    // Numbering restarts after a clear, so the old and the fresh ticket both have order 1 and only
    // the generation tells them apart.
    EXPECT_EQ(fresh.order, 1);
    queue.finishCapture(old, row(1), false);
    EXPECT_EQ(queue.pendingCaptures, 1);
    EXPECT_TRUE(queue.entries.isEmpty());
    // A capture that yields no row still has to be finished, or it would stay pending. Finishing
    // the same ticket twice must not take the count to -1.
    queue.finishCapture(fresh, std::nullopt, false);
    queue.finishCapture(fresh, std::nullopt, false);
    EXPECT_EQ(queue.pendingCaptures, 0);
    EXPECT_TRUE(queue.entries.isEmpty());
}

TEST(PasteQueueTest, CompleteTakesOnlyTheHeadAndAnAppendToAnEmptyQueueResetsTheCount) {
    PasteQueue queue;
    queue.append(row(1), false, std::nullopt);
    queue.append(row(2), false, std::nullopt);
    // Neither the second entry nor an unknown id is the head, so both calls leave the queue alone.
    queue.complete(queue.entries[1].id);
    queue.complete(QUuid::createUuid());
    EXPECT_EQ(queue.entries.size(), 2);
    queue.complete(queue.entries[0].id);
    // The head is now the second row, since the call above removed the first.
    queue.complete(queue.entries[0].id);
    EXPECT_TRUE(queue.entries.isEmpty());
    EXPECT_EQ(queue.completedCount, 2);
    queue.complete(QUuid::createUuid());
    EXPECT_EQ(queue.completedCount, 2);
    // The count outlives the last completion, staying at 2 while the queue is empty, until this
    // append begins a new round.
    queue.append(row(3), false, std::nullopt);
    EXPECT_EQ(queue.completedCount, 0);
}

TEST(PasteQueueTest, RemoveByIdOrContentAndDuplicatesAreDistinct) {
    PasteQueue queue;
    queue.append(row(1), false, std::nullopt);
    queue.append(row(1), false, std::nullopt);
    queue.append(row(2), false, std::nullopt);
    EXPECT_NE(queue.entries[0].id, queue.entries[1].id);
    // Two entries of the same row have ids of their own, so removing by id takes one and leaves
    // its twin.
    queue.remove(queue.entries[0].id);
    EXPECT_EQ(eventIds(queue), (QList<qint64>{1, 2}));
    queue.append(row(1), false, std::nullopt);
    // Content 10 belongs to row 1. The queue is 1, 2, 1 by now, and both copies go in one call.
    queue.removeContent(10);
    EXPECT_EQ(eventIds(queue), (QList<qint64>{2}));
}

TEST(PasteQueueTest, TitlesKeep160UserPerceivedCharactersAndSymbolsFollowTheKind) {
    // One visible character made of five code points, or eight UTF-16 units; the accented letter
    // below takes three. Cutting by units or code points would split them.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString accented = QStringLiteral("e\u0301\u0323");
    QString title;
    for (int i = 0; i < 200; ++i) title += (i % 2 ? family : accented);
    PasteQueue queue;
    queue.append(row(1, title), false, std::nullopt);
    const QString kept = queue.entries[0].title;
    EXPECT_TRUE(title.startsWith(kept));
    // Even positions hold the accented letter and odd ones the family, so 160 characters are 80 of
    // each: 240 + 640 = 880 units.
    EXPECT_EQ(kept.size(), 80 * accented.size() + 80 * family.size());

    // This row is marked as both file and image, to show that the file symbol wins.
    ClipListItem file = row(2);
    file.isFile = true;
    file.hasImage = true;
    ClipListItem image = row(3);
    image.hasImage = true;
    queue.append(file, false, std::nullopt);
    queue.append(image, false, std::nullopt);
    EXPECT_EQ(queue.entries[0].symbol, QStringLiteral("text.alignleft"));
    EXPECT_EQ(queue.entries[1].symbol, QStringLiteral("doc"));
    EXPECT_EQ(queue.entries[2].symbol, QStringLiteral("photo"));
}

}  // namespace
}  // namespace kavra
