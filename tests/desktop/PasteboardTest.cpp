// The X11 clipboard against a real X server: other clients' copies, their
// snapshots and caps, and our own writes.
#include "DesktopTestSupport.h"

#include "Platform/Linux/X11/X11Pasteboard.h"
#include "Platform/PasteboardSourceMarker.h"
#include "Platform/PasteboardTypeMap.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>

#include <atomic>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// Drives one X11Pasteboard with real clipboard clients, xclip and a scriptable owner process, and
// checks how it counts, reads and writes. A typical test notes the change count, makes other
// clients copy, and then asks snapshotOf for the changes by their distance from that count.
// Snapshots pile up in taken_ for the whole test, and lastTaken_ remembers how far they go, so a
// count may be asked for after a later one. Reading starts in SetUp, before a test makes its first
// copy. In a snapshot, items without a value mean that nothing could be read, while an empty list
// means that there was nothing to offer.
class PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasteboard_.isAvailable());
        // The callback only counts; snapshots are fetched by polling in snapshotOf. The counter is
        // atomic, so the callback need not run on the test's thread.
        pasteboard_.startSnapshots([this] { ++finished_; });
    }

    // Waits for the snapshot of `count` and returns it (with every earlier
    // one taken since the last call kept in `taken_`).
    std::optional<PasteboardSnapshot> snapshotOf(std::int64_t count, std::chrono::milliseconds timeout = 8000ms) {
        // The result of the wait is ignored on purpose: after a timeout the search below finds
        // nothing and returns nullopt, which the caller asserts on.
        test::waitUntil(
            [&] {
                // Handing over the last count taken asks only for newer snapshots. A repeated one
                // would break the consecutive counts that the burst test checks.
                taken_.append(pasteboard_.takeSnapshots(lastTaken_));
                if (!taken_.isEmpty()) lastTaken_ = taken_.last().changeCount;
                // Reaching a later count also ends the wait, which relies on snapshots coming in
                // count order: once before + 2 is here, before + 1 can no longer be on its way.
                return lastTaken_ >= count;
            },
            timeout);
        // Searches the whole test's snapshots, not just the new ones, so the transfer test can
        // fetch before + 2 first and before + 1 afterwards.
        for (const PasteboardSnapshot& s : taken_)
            if (s.changeCount == count) return s;
        return std::nullopt;
    }

    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
    // cannot be used in a function that returns one.
    ChildProcess startOwner(const QStringList& arguments) {
        ChildProcess owner = test::startClipboardOwner(arguments);
        EXPECT_TRUE(owner.isRunning());
        return owner;
    }

    X11Pasteboard pasteboard_;
    std::atomic<int> finished_{0};
    // Never cleared during a test; the burst test walks it to check the complete sequence.
    QList<PasteboardSnapshot> taken_;
    std::int64_t lastTaken_ = 0;
};

TEST_F(PasteboardTest, OneXclipCopyAdvancesTheCountByOneAndItsSnapshotHoldsTheText) {
    // Counts are compared relative to this value, since the server may have seen clipboard changes
    // before the test began.
    const std::int64_t before = pasteboard_.changeCount();
    ASSERT_TRUE(test::xclipCopy("hello from xclip"));
    const auto snapshot = snapshotOf(before + 1);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(snapshot->items);
    ASSERT_EQ(snapshot->items->size(), 1);
    EXPECT_EQ(snapshot->items->first().string(), QStringLiteral("hello from xclip"));
    EXPECT_EQ(snapshot->origin, PasteboardChangeOrigin::otherClient);
    EXPECT_GT(finished_.load(), 0);
    // The condition is never true, so this is a plain pause. A second notice for the same copy
    // would arrive in it and push the count to before + 2.
    test::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(pasteboard_.changeCount(), before + 1);
}

// One row of the offers table. The targets are arguments for the owner process in the form
// target=text:value, and the other fields are what its snapshot must hold.
struct OfferCase {
    const char* name;
    QStringList targets;
    // One inner list per item, in the order the item reports its types; the comparison is exact,
    // so a changed order fails too.
    QList<QStringList> itemTypes;
    QList<QUrl> fileURLs;
    // The text of the first item, or nullopt when there is no item or the first one has no text.
    std::optional<QString> string;
};

// Several X targets can fold into one type: the six of the first row become text, HTML and RTF. In
// the file row the URI list's comment line and its http address are left out, %20 becomes a space
// and the localhost host is removed, which leaves two items; the GNOME list is reported on the
// first item only.
TEST_F(PasteboardTest, OffersOfAnOwnerReadAsTypesAndItems) {
    const QStringList textTypes{PasteboardTypeId::utf8PlainText, PasteboardTypeId::html, PasteboardTypeId::rtf};
    const QList<OfferCase> cases{
        {"text, HTML and RTF",
         {"UTF8_STRING=text:rich", "text/plain;charset=utf-8=text:rich", "STRING=text:rich",
          "text/html=text:<b>rich</b>", "text/rtf=text:{\\rtf1 rich}", "application/rtf=text:{\\rtf1 rich}"},
         {textTypes},
         {},
         QStringLiteral("rich")},
        {"two files",
         {"text/uri-list=text:# "
          "copied\r\nfile:///tmp/a%20b.txt\r\nfile://localhost/tmp/c.txt\r\nhttp://example.org/x\r\n",
          "x-special/gnome-copied-files=text:copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt"},
         {{PasteboardTypeId::fileURL, X11Target::gnomeCopiedFiles}, {PasteboardTypeId::fileURL}},
         {QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")},
         std::nullopt},
        {"files only as GNOME list",
         {"x-special/gnome-copied-files=text:cut\nfile:///tmp/d.txt"},
         {{X11Target::gnomeCopiedFiles, PasteboardTypeId::fileURL}},
         {QUrl::fromLocalFile("/tmp/d.txt")},
         std::nullopt},
        {"PNG", {"image/png=text:PNG-bytes"}, {{PasteboardTypeId::png}}, {}, std::nullopt},
        {"secret hint",
         {"UTF8_STRING=text:hunter2", "x-kde-passwordManagerHint=text:secret"},
         {{PasteboardTypeId::utf8PlainText, PasteboardTypeId::concealed}},
         {},
         QStringLiteral("hunter2")},
        {"other hint value",
         {"UTF8_STRING=text:plain", "x-kde-passwordManagerHint=text:public"},
         {{PasteboardTypeId::utf8PlainText, X11Target::passwordManagerHint}},
         {},
         QStringLiteral("plain")},
        {"literal marker",
         {"org.nspasteboard.TransientType=text:", "UTF8_STRING=text:generated"},
         {{"org.nspasteboard.TransientType", PasteboardTypeId::utf8PlainText}},
         {},
         QStringLiteral("generated")},
        {"meta targets only", {"TIMESTAMP=text:1", "MULTIPLE=text:", "SAVE_TARGETS=text:"}, {}, {}, std::nullopt},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = pasteboard_.changeCount();
        ChildProcess owner = startOwner(c.targets);
        const auto snapshot = snapshotOf(before + 1);
        ASSERT_TRUE(snapshot);
        // The list must exist even for the row with meta targets only, where it is empty: that
        // offer was read and held no content, which differs from a failed read.
        ASSERT_TRUE(snapshot->items);
        QList<QStringList> types;
        for (const PasteboardItem& item : *snapshot->items) types.append(item.types());
        EXPECT_EQ(types, c.itemTypes);
        EXPECT_EQ(snapshot->fileURLs, c.fileURLs);
        // The emptiness check comes first because first() may not be called on an empty list.
        EXPECT_EQ(snapshot->items->isEmpty() ? std::nullopt : snapshot->items->first().string(), c.string);
        // Its going away is a change of its own.
        owner.stop();
        // Waiting for the loss keeps the rows apart. With before at 4, the owner's claim makes 5
        // and its end 6; a next row that started at 5 would take the loss for its own copy.
        ASSERT_TRUE(test::waitUntil([&] { return pasteboard_.changeCount() == before + 2; }));
    }
}

// The snapshot lists every type offered here but carries data only for those worth reading. Unread
// types stay in the item with the status unavailable.
TEST_F(PasteboardTest, KeptTypesAreReadAndThePNGBytesAreKept) {
    const std::int64_t before = pasteboard_.changeCount();
    ChildProcess owner = startOwner(
        {"UTF8_STRING=text:t", "text/html=text:<i>t</i>", "image/png=text:PNGDATA", "application/x-other=text:unread"});
    const auto snapshot = snapshotOf(before + 1);
    ASSERT_TRUE(snapshot && snapshot->items && snapshot->items->size() == 1);
    const PasteboardItem& item = snapshot->items->first();
    EXPECT_EQ(item.data(PasteboardTypeId::html), QByteArray("<i>t</i>"));
    // These bytes are no real PNG image, so the match also shows that they are passed on as
    // received, without being decoded.
    EXPECT_EQ(item.data(PasteboardTypeId::png), QByteArray("PNGDATA"));
    // An image was read, so the text is not needed; an unknown type is listed only.
    EXPECT_EQ(item.representation(PasteboardTypeId::utf8PlainText)->status, RepresentationStatus::unavailable);
    EXPECT_EQ(item.representation("application/x-other")->status, RepresentationStatus::unavailable);
}

TEST_F(PasteboardTest, ABurstOfCopiesGivesSnapshotsInCountOrderEachWithItsOwnText) {
    constexpr int copies = 200;
    const std::int64_t before = pasteboard_.changeCount();
    QElapsedTimer copying;
    copying.start();
    for (int i = 0; i < copies; ++i) {
        // Passing i in the text lets the loop below tell which copy a snapshot really holds.
        ASSERT_TRUE(test::xclipCopy(QByteArray("burst-") + QByteArray::number(i)));
        // xclip's first process may exit before its claim reaches the server;
        // the next copy starts once the claim was seen, so owners come in copy order.
        ASSERT_TRUE(test::waitUntil([&] { return pasteboard_.changeCount() > before + i; }));
        // Blocks this thread outright, unlike the waitUntil pauses, so the pasteboard has to keep
        // up without help from it.
        std::this_thread::sleep_for(10ms);
    }
    std::printf("burst: %d copies in %lld ms\n", copies, copying.elapsed());
    // Gives late changes time to be counted before the last count is read.
    test::waitUntil([] { return false; }, 100ms);
    const std::int64_t last = pasteboard_.changeCount();
    // At least, not exactly, 200: a moment without an owner between two copies may count as a
    // change too.
    ASSERT_GE(last, before + copies);
    // Nothing was taken earlier in this test, so from here taken_ must run from before + 1 to last
    // without a gap.
    ASSERT_TRUE(snapshotOf(last, 20000ms));
    // Counts follow each other; each text read belongs to its own change, so
    // the copies' texts appear in copy order, none twice.
    int withoutItems = 0;
    int lastCopy = -1;
    std::int64_t expected = before + 1;
    for (const PasteboardSnapshot& s : taken_) {
        // The increment happens for snapshots without items as well, so a skipped, repeated or
        // swapped count fails at once.
        ASSERT_EQ(s.changeCount, expected++);
        // A copy replaced too quickly may go unread. That is tolerated and only counted, as long
        // as its change still has a snapshot.
        if (!s.items || s.items->isEmpty()) {
            ++withoutItems;
            continue;
        }
        ASSERT_EQ(s.items->size(), 1);
        const QString text = s.items->first().string().value_or(QString());
        ASSERT_TRUE(text.startsWith(QLatin1String("burst-"))) << text.toStdString();
        // Skips the six characters of the prefix: "burst-17" gives 17.
        const int copy = text.mid(6).toInt();
        // Strictly greater, so gaps are allowed but a repeat or a step back is not. Starting at -1
        // lets copy 0 pass.
        EXPECT_GT(copy, lastCopy) << "change " << s.changeCount << " holds " << text.toStdString();
        lastCopy = copy;
    }
    // The last copy was not replaced by another, so it has no excuse for being unread: its number
    // must be 199.
    EXPECT_EQ(lastCopy, copies - 1);
    // After the loop expected is one past the last snapshot seen, which proves that the sequence
    // did not end early.
    EXPECT_EQ(expected, last + 1);
    RecordProperty("snapshotsWithoutItems", withoutItems);
    std::printf("burst: %d of %lld snapshots had no items\n", withoutItems, static_cast<long long>(last - before));
}

// Two owners overlap here: the first answers 300 ms late and loses the clipboard meanwhile. Its
// text must still land in its own change and not be lost or mixed with the second one's.
TEST_F(PasteboardTest, AnOwnerReplacedAfterOurRequestsReachedItIsStillReadAndTheNextOwnerToo) {
    struct Case {
        const char* name;
        QStringList targets;
    };
    // Toolkits offer the text under both UTF-8 names; only requests sent when
    // the change was seen reach the owner in time.
    const QList<Case> cases{
        {"UTF8_STRING only", {"UTF8_STRING=text:first"}},
        {"both UTF-8 names", {"text/plain;charset=utf-8=text:first", "UTF8_STRING=text:first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = pasteboard_.changeCount();
        ChildProcess slow = startOwner(QStringList{"--reply-delay-ms", "300"} + c.targets);
        // Our requests went out when the change was seen; the next copy
        // replaces the owner while it is still answering them.
        ASSERT_EQ(slow.readLine(5000ms), QByteArray("request"));
        ASSERT_TRUE(test::xclipCopy("second"));
        // Both changes are counted before either snapshot is asked for, so the first is read
        // although it is no longer the current one.
        ASSERT_TRUE(test::waitUntil([&] { return pasteboard_.changeCount() >= before + 2; }));
        const auto first = snapshotOf(before + 1);
        const auto second = snapshotOf(before + 2);
        ASSERT_TRUE(first && first->items && first->items->size() == 1);
        EXPECT_EQ(first->items->first().string(), QStringLiteral("first"));
        ASSERT_TRUE(second && second->items && second->items->size() == 1);
        EXPECT_EQ(second->items->first().string(), QStringLiteral("second"));
    }
}

// What became of a large INCR offer when another copy came in its transfer.
enum class LargeOffer { complete, overSize, dropped, completeOrDropped, overSizeOrDropped };

// One row of the transfer table: how the owner sends, whether xclip copies in the middle, and
// which outcomes are acceptable. Outcomes with two possibilities are for races that either side
// may win.
struct TransferCase {
    const char* name;
    QStringList owner;
    QString typeId;  // of the large target read
    bool copyDuring;
    LargeOffer expected;
};

TEST_F(PasteboardTest, ACopyMadeDuringAnotherOwnersIncrTransferIsReadAndTheLargeOneKeptOrDropped) {
    // 20971520 bytes, which the PNG rows must deliver complete when nothing interrupts them.
    constexpr qint64 mb20 = 20 * 1024 * 1024;
    const QString png = QStringLiteral("image/png=fill:") + QString::number(mb20);
    // 30 MB is far above the 8 MiB at which text reading stops, so a text that is kept can only be
    // reported as over size.
    const QString text30 = QStringLiteral("=fill:") + QString::number(30 * 1024 * 1024);
    // Toolkit owners go on serving after they lost the clipboard and answer
    // the conversions asked for when their change was seen.
    const QStringList toolkit{"--serve-after-loss", "--report-chunks"};
    // The 7 s row is 20971520 / 1048576 = 20 chunks, 350 ms apart. The dropped row waits 800 ms
    // per chunk, so its transfer is still running when the other copy comes.
    const QList<TransferCase> cases{
        {"20 MB PNG alone", toolkit + QStringList{png}, PasteboardTypeId::png, false, LargeOffer::complete},
        {"20 MB PNG, copy during", toolkit + QStringList{png}, PasteboardTypeId::png, true,
         LargeOffer::completeOrDropped},
        {"PNG sent a chunk every 0.8 s, copy during", toolkit + QStringList{"--chunk-delay-ms", "800", png},
         PasteboardTypeId::png, true, LargeOffer::dropped},
        // Sent as slowly as a loaded machine sends it: 7 s in all, past the
        // time an owner's read is given, but never silent for long.
        {"20 MB PNG sent in 7 s", toolkit + QStringList{"--chunk", "1048576", "--chunk-delay-ms", "350", png},
         PasteboardTypeId::png, false, LargeOffer::complete},
        // One of the two text conversions asked for early is not needed.
        {"30 MB text under two names, copy during",
         toolkit + QStringList{"text/plain;charset=utf-8" + text30, "UTF8_STRING" + text30},
         PasteboardTypeId::utf8PlainText, true, LargeOffer::overSizeOrDropped},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = pasteboard_.changeCount();
        ChildProcess owner = startOwner(c.owner);
        if (c.copyDuring) {
            // The transfer has begun once the first chunk went out.
            std::optional<QByteArray> line;
            // Skips the owner's other output. The loop also ends when readLine gives nothing
            // within 10 s, and the assertion after it then fails on the empty value.
            while ((line = owner.readLine(10000ms)) && *line != "chunk") {
            }
            ASSERT_EQ(line, QByteArray("chunk"));
            // The row's name is part of the text, so a probe left from an earlier row cannot pass
            // for this one.
            ASSERT_TRUE(test::xclipCopy(QByteArray("probe ") + c.name));
            // Asked for before the large offer, so the new copy must be read within the default 8
            // s whatever becomes of the transfer. The large offer's own snapshot is collected on
            // the way.
            const auto probe = snapshotOf(before + 2);
            ASSERT_TRUE(probe && probe->items && probe->items->size() == 1);
            EXPECT_EQ(probe->items->first().string(), QStringLiteral("probe ") + QLatin1String(c.name));
        }
        // A ceiling: the slow row alone takes 7 s, and a loaded machine far longer.
        const auto large = snapshotOf(before + 1, 60000ms);
        ASSERT_TRUE(large);
        // Null when there are no items, not exactly one item, or no such type in it; the cases
        // below decide which of these is acceptable.
        const PasteboardRepresentation* read =
            large->items && large->items->size() == 1 ? large->items->first().representation(c.typeId) : nullptr;
        switch (c.expected) {
            case LargeOffer::complete:
                ASSERT_TRUE(read);
                EXPECT_EQ(read->status, RepresentationStatus::complete);
                EXPECT_EQ(read->data.size(), mb20);
                break;
            case LargeOffer::overSize:
                ASSERT_TRUE(read);
                EXPECT_EQ(read->status, RepresentationStatus::overSize);
                break;
            case LargeOffer::dropped:
                // Dropped when its owner was replaced, or given up first for a
                // chunk more than 1 s late, as a loaded machine makes it: never whole.
                if (large->items) {
                    EXPECT_TRUE(!read || read->status != RepresentationStatus::complete);
                }
                break;
            case LargeOffer::completeOrDropped:
                // Without items the offer was dropped, which is fine. With items it must be whole:
                // a partly received image must never look complete.
                if (large->items) {
                    ASSERT_TRUE(read);
                    EXPECT_EQ(read->status, RepresentationStatus::complete);
                    EXPECT_EQ(read->data.size(), mb20);
                }
                break;
            case LargeOffer::overSizeOrDropped:
                // As for the image, except that a kept text has run into its cap and so must be
                // marked over size.
                if (large->items) {
                    ASSERT_TRUE(read);
                    EXPECT_EQ(read->status, RepresentationStatus::overSize);
                }
                break;
        }
        // The owner is replaced before it is killed, so its end is no change.
        ASSERT_TRUE(test::xclipCopy("between"));
        // With a copy during the transfer the counts are large + 1, probe + 2 and this one + 3;
        // without it this one is + 2. Waiting for it also settles the count before the next row
        // reads it.
        ASSERT_TRUE(snapshotOf(before + (c.copyDuring ? 3 : 2)));
    }
}

// The owner claims the clipboard but never answers, so the read must end by its own time limit,
// within the 3 s allowed here.
TEST_F(PasteboardTest, ASilentOwnerTimesOutWithoutFreezingTheGuiThreadAndTheNextCopyIsRead) {
    const std::int64_t before = pasteboard_.changeCount();
    ChildProcess owner = startOwner({"--silent", "UTF8_STRING=text:never"});
    QElapsedTimer latency;
    // Stays -1 if the queued call never runs, which the check for at least 0 catches.
    qint64 queuedAfterMs = -1;
    latency.start();
    // Runs only when the GUI thread gets back to its event loop. If waiting for the owner blocked
    // that thread, the call would come long after the 50 ms allowed.
    QMetaObject::invokeMethod(
        qGuiApp, [&] { queuedAfterMs = latency.elapsed(); }, Qt::QueuedConnection);
    const auto silent = snapshotOf(before + 1, 3000ms);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->items);
    EXPECT_GE(queuedAfterMs, 0);
    EXPECT_LT(queuedAfterMs, 50);
    ASSERT_TRUE(test::xclipCopy("after the silent one"));
    const auto next = snapshotOf(before + 2);
    ASSERT_TRUE(next && next->items && !next->items->isEmpty());
    EXPECT_EQ(next->items->first().string(), QStringLiteral("after the silent one"));
}

// Both owners stay silent and both snapshots lack items; only the replaced flag tells a copy that
// was cut off from one that simply never answered.
TEST_F(PasteboardTest, ACopyReplacedBeforeItWasReadIsMarkedReplacedAndOneThatStayedUnreadIsNot) {
    const std::int64_t before = pasteboard_.changeCount();
    ChildProcess stayed = startOwner({"--silent", "UTF8_STRING=text:stayed"});
    // Waits for the first read to give up before the second owner starts; otherwise this owner
    // would be replaced as well.
    const auto unread = snapshotOf(before + 1, 5000ms);
    ASSERT_TRUE(unread);
    EXPECT_FALSE(unread->items);
    EXPECT_FALSE(unread->replaced);
    // Replaced while its targets are still awaited.
    ChildProcess replaced = startOwner({"--silent", "UTF8_STRING=text:replaced"});
    // Copied at once, while the silent owner's read is still open. The counts are then + 1 stayed,
    // + 2 replaced and + 3 this copy.
    ASSERT_TRUE(test::xclipCopy("the replacing copy"));
    const auto cut = snapshotOf(before + 2, 5000ms);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->items);
    EXPECT_TRUE(cut->replaced);
    const auto next = snapshotOf(before + 3);
    ASSERT_TRUE(next && next->items && !next->items->isEmpty());
    EXPECT_EQ(next->items->first().string(), QStringLiteral("the replacing copy"));
}

TEST_F(PasteboardTest, AHugeTextStopsOneBytePastItsCapAndIsOverSize) {
    const std::int64_t before = pasteboard_.changeCount();
    // 9437184 bytes are 9 MiB, one more than the text cap of 8 MiB.
    ChildProcess owner = startOwner({"UTF8_STRING=fill:9437184"});
    const auto snapshot = snapshotOf(before + 1);
    ASSERT_TRUE(snapshot && snapshot->items && snapshot->items->size() == 1);
    const PasteboardRepresentation* text = snapshot->items->first().representation(PasteboardTypeId::utf8PlainText);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, RepresentationStatus::overSize);
    // The size is what was received when reading stopped, 8388608 + 1 = 8388609, and not the full
    // length of the text. The one extra byte tells a text over the cap from one that fits exactly.
    EXPECT_EQ(text->size, 8 * 1024 * 1024 + 1);
    // The part already received is discarded, so no cut-off text can be taken for the real one.
    EXPECT_TRUE(text->data.isEmpty());
    ASSERT_TRUE(test::xclipCopy("small"));
    const auto next = snapshotOf(before + 2);
    ASSERT_TRUE(next && next->items && !next->items->isEmpty());
    EXPECT_EQ(next->items->first().string(), QStringLiteral("small"));
}

TEST_F(PasteboardTest, AnOwnerKilledInTheMiddleOfAnIncrTransferGivesNoItemsAndTheNextCopyIsRead) {
    const std::int64_t before = pasteboard_.changeCount();
    // 4194304 bytes are 4 MiB, under the text cap, so a missing result here comes from the owner's
    // death and not from the size.
    ChildProcess owner = startOwner({"--die-after-chunks", "3", "UTF8_STRING=fill:4194304"});
    const auto interrupted = snapshotOf(before + 1);
    ASSERT_TRUE(interrupted);
    // The three chunks that did arrive are not handed out as a shorter text.
    EXPECT_FALSE(interrupted->items);
    // The owner's going away is a change of its own, with an empty list.
    const auto vanished = snapshotOf(before + 2);
    ASSERT_TRUE(vanished);
    // A clipboard without an owner was read successfully and is empty, so the list exists, unlike
    // that of the interrupted change before it.
    EXPECT_TRUE(vanished->items && vanished->items->isEmpty());
    ASSERT_TRUE(test::xclipCopy("survivor"));
    const auto next = snapshotOf(before + 3);
    ASSERT_TRUE(next && next->items && !next->items->isEmpty());
    EXPECT_EQ(next->items->first().string(), QStringLiteral("survivor"));
}

TEST_F(PasteboardTest, OurOwnWriteIsCountedOnceAndServedUnderEveryType) {
    ASSERT_TRUE(test::xclipCopy("before"));
    // An absolute count, unlike in the other tests: a snapshot numbered 1 has to exist in this
    // fresh pasteboard.
    ASSERT_TRUE(snapshotOf(1));
    // Let Qt see the current owner's time, as its event loop would.
    test::waitUntil([] { return false; }, 100ms);

    PasteboardItem item;
    item.add(PasteboardTypeId::utf8PlainText, "mine").add(PasteboardTypeId::html, "<p>mine</p>");
    const PasteboardWriteResult result = pasteboard_.write({item});
    EXPECT_EQ(result.ownership, PasteboardOwnership::held);
    // The write returns its count with the change already included; the server's notice of our own
    // claim must not add another.
    EXPECT_EQ(pasteboard_.changeCount(), result.changeCount);
    const auto own = snapshotOf(result.changeCount);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->origin, PasteboardChangeOrigin::ownWrite);
    // The items come back exactly as written, so the source marker served to other clients does
    // not show up in our own snapshot.
    EXPECT_EQ(own->items, QList<PasteboardItem>{item});

    EXPECT_EQ(test::xclipPaste("UTF8_STRING"), QByteArray("mine"));
    // One plain text type is served under both X names, though the item holds it only once.
    EXPECT_EQ(test::xclipPaste("text/plain;charset=utf-8"), QByteArray("mine"));
    EXPECT_EQ(test::xclipPaste("text/html"), QByteArray("<p>mine</p>"));
    // Other clients' reading is not a change, however many targets they ask for.
    EXPECT_EQ(pasteboard_.changeCount(), result.changeCount);
    EXPECT_TRUE(pasteboard_.ownsClipboard());

    // Beside the data, the process's one marker: the same name at the next
    // write, nothing that counts, no new atom the server keeps.
    const auto markers = [] {
        QList<QByteArray> found;
        // TARGETS comes as one name per line. If the paste fails, the empty fallback gives an
        // empty list, which the comparison with the expected marker rejects.
        for (const QByteArray& target : test::xclipPaste("TARGETS").value_or(QByteArray()).split('\n'))
            if (target.startsWith("app.kavra.ClipboardManager.source.")) found.append(target);
        return found;
    };
    const QList<QByteArray> first = markers();
    EXPECT_EQ(first, QList<QByteArray>{PasteboardSourceMarker::name().toLatin1()});
    const PasteboardWriteResult again =
        pasteboard_.write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, "mine again")});
    ASSERT_TRUE(snapshotOf(again.changeCount));
    EXPECT_EQ(test::xclipPaste("UTF8_STRING"), QByteArray("mine again"));
    // Comparing the whole list catches both a renamed marker and a second one left beside the
    // first.
    EXPECT_EQ(markers(), first);
    EXPECT_EQ(pasteboard_.changeCount(), again.changeCount);

    ASSERT_TRUE(test::xclipCopy("theirs"));
    // Losing the clipboard to another client and that client's claim are one change, not two; the
    // pause that follows would show a late second count.
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard_.changeCount() == again.changeCount + 1; }));
    test::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(pasteboard_.changeCount(), again.changeCount + 1);
    EXPECT_FALSE(pasteboard_.ownsClipboard());
}

TEST_F(PasteboardTest, WrittenFilesAreServedAsAUriListAndAGnomeList) {
    test::waitUntil([] { return false; }, 50ms);
    // One item per file, in the form file managers' copies are read back: each holds a single,
    // already encoded URL.
    const QList<PasteboardItem> items{PasteboardItem{}.add(PasteboardTypeId::fileURL, "file:///tmp/one.txt"),
                                      PasteboardItem{}.add(PasteboardTypeId::fileURL, "file:///tmp/two%20words.txt")};
    const PasteboardWriteResult result = pasteboard_.write(items);
    EXPECT_EQ(result.ownership, PasteboardOwnership::held);
    // The two formats differ in their line ends: the URI list closes every line with CR LF, the
    // last one too, while the GNOME list starts with the word copy, separates with LF and has none
    // at the end.
    EXPECT_EQ(test::xclipPaste("text/uri-list"), QByteArray("file:///tmp/one.txt\r\nfile:///tmp/two%20words.txt\r\n"));
    EXPECT_EQ(test::xclipPaste("x-special/gnome-copied-files"),
              QByteArray("copy\nfile:///tmp/one.txt\nfile:///tmp/two%20words.txt"));
}

}  // namespace
}  // namespace kavra
