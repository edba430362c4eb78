// The Wayland clipboard through data control against a headless sway: other
// clients' copies and their snapshots, hostile owners, our own writes, and a
// compositor that goes away.
#include "DesktopTestSupport.h"
#include "SwaySuite.h"

#include "Platform/Linux/Wayland/WaylandPasteboard.h"
#include "Platform/PasteboardSourceMarker.h"
#include "Platform/PasteboardTypeMap.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QSet>

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <thread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// A stand-in for the X11 clipboard the Wayland one falls back to.
class CountingPasteboard final : public Pasteboard {
public:
    bool isAvailable() const override { return true; }
    // A fixed 7 makes the fallback's share of a count visible. A pasteboard at 3 when its
    // compositor goes must then read 3 + 7 = 10, which shows that the fallback's count is added to
    // the Wayland one and does not replace it.
    std::int64_t changeCount() const override { return 7; }
    void startSnapshots(std::function<void()>) override { ++started; }
    void stopSnapshots() override {}
    QList<PasteboardSnapshot> takeSnapshots(std::int64_t) override { return {}; }
    // The fixed 1 is added in the same way: a write through the fallback is expected to report the
    // count before the loss plus 1.
    PasteboardWriteResult write(const QList<PasteboardItem>&) override { return {.changeCount = 1}; }
    bool ownsClipboard() const override { return false; }
    void inspect(PasteboardInspectionRequest) override {}
    // Reports one change at once, on the caller's thread and before it returns. A follower carried
    // over to this clipboard therefore sees its counter rise by exactly one without a real copy.
    std::int64_t followChanges(std::function<void()> counted) override {
        ++followed;
        counted();
        return 7;
    }
    // Static because the objects are made inside the factory and no test holds one. The numbers
    // add up over the whole program, so a test reads them first and compares with that value plus
    // one, not with an absolute number.
    static inline std::atomic<int> made{0};
    static inline std::atomic<int> followed{0};
    std::atomic<int> started{0};
};

// Each test works on a pasteboard connected to `sway_`. Finished snapshots are fetched by polling:
// takeFinished() moves them into `taken_`, and snapshotOf() and waitForText() call it until what
// they look for is there. A test that kills its compositor first drops the pasteboard, calls
// useOwnSway() and connects anew, so that the other tests keep theirs.
class WaylandPasteboardTest : public test::SwaySuite {
protected:
    void SetUp() override {
        SwaySuite::SetUp();
        // A fatal failure in the base SetUp() only returns from that function. Without this check
        // the connection would be tried on a `sway_` that may not be there.
        if (HasFatalFailure()) return;
        connectPasteboard();
    }

    // Capture on `sway_`, from its clipboard as it stands.
    void connectPasteboard() {
        // The fallback is passed as a factory, not as an object, so a test can tell from `made`
        // whether it was needed: one more after the compositor is gone, unchanged when the
        // connection is made again at once.
        pasteboard_ = WaylandPasteboard::connect(
            [] {
                ++CountingPasteboard::made;
                return std::make_shared<CountingPasteboard>();
            },
            sway_->waylandDisplay());
        // This returns from the helper only, not from the test. Tests that call
        // connectPasteboard() themselves therefore check `pasteboard_` again before they use it.
        ASSERT_TRUE(pasteboard_);
        // Besides naming the protocol in use, protocol() serves later tests as the sign of a live
        // connection: it is empty while there is none.
        EXPECT_EQ(wayland().protocol(), QStringLiteral("zwlr_data_control_manager_v1"));
        pasteboard_->startSnapshots([this] { ++finished_; });
    }

    void TearDown() override {
        // The pasteboard is let go here and not left to the members' destruction. It is declared
        // before `finished_`, so it would be destroyed after it, while its callback still refers
        // to that counter.
        owners_.clear();
        pasteboard_.reset();
    }

    // Waits for the snapshot of `count` (keeping every one taken in `taken_`).
    std::optional<PasteboardSnapshot> snapshotOf(std::int64_t count, std::chrono::milliseconds timeout = 15000ms) {
        // The result of the wait is not used: after a timeout the search below finds nothing and
        // returns null. A count already passed ends the wait at once, so with `lastTaken_` at 5 a
        // request for 4 is answered from `taken_`.
        test::waitUntil(
            [&] {
                takeFinished();
                return lastTaken_ >= count;
            },
            timeout);
        for (const PasteboardSnapshot& s : taken_)
            if (s.changeCount == count) return s;
        return std::nullopt;
    }

    // Starts the data-control owner helper as the session's user; it owns
    // the clipboard when this returns true.
    bool startOwner(const QStringList& arguments) {
        // A helper that ended or stayed silent gives no line, which compares unequal to "ready",
        // so each way of failing ends as false.
        ChildProcess* owner = startHelper(arguments);
        return owner && owner->readLine(20000ms) == QByteArray("ready");
    }

    // Starts the helper as the session's user without waiting for it; null
    // when it could not be started.
    ChildProcess* startHelper(const QStringList& arguments) {
        auto helper = std::make_unique<ChildProcess>();
        if (!sway_->startClient(*helper, test::helperPath("kavra_wayland_clipboard_owner"), arguments,
                                ChildProcess::Output::captured))
            return nullptr;
        // Held through unique_ptr so that the returned pointer stays good while the vector grows.
        // It is valid until TearDown() clears `owners_`; callers must not delete it.
        owners_.push_back(std::move(helper));
        return owners_.back().get();
    }

    // Takes the snapshots that are finished into `taken_`.
    void takeFinished() {
        // `lastTaken_` tells the pasteboard where the previous call ended. The argument is
        // evaluated once, before the loop, so moving it on inside the loop does not disturb the
        // list being walked. It ends at the count of the last entry, which relies on the list
        // being in ascending order; the burst and restart tests check that.
        for (PasteboardSnapshot& s : pasteboard_->takeSnapshots(lastTaken_)) {
            lastTaken_ = s.changeCount;
            taken_.append(std::move(s));
        }
    }

    // Whether the compositor offers `type` as the clipboard within the
    // bound: our loop thread sets the selection after write() has returned.
    bool offersSoon(const QString& type) const {
        return test::waitUntil(
            [&] {
                const auto types = sway_->types();
                // A listing that failed counts as "not yet" and is tried again until the bound.
                return types && types->contains(type);
            },
            15000ms);
    }

    // Whether a snapshot of `text` comes within `timeout`.
    bool waitForText(const QString& text, std::chrono::milliseconds timeout = 20000ms) {
        return test::waitUntil(
            [&] {
                takeFinished();
                // Looks through everything taken so far, not only what is new. A test must use a
                // text of its own for each copy it waits for, or an earlier snapshot would end the
                // wait. A snapshot without items, or with an empty list, is passed over before
                // first() is called on it.
                return std::ranges::any_of(taken_, [&](const PasteboardSnapshot& s) {
                    return s.items && !s.items->isEmpty() && s.items->first().string() == text;
                });
            },
            timeout);
    }

    // The cast is not checked. It relies on primary() staying the Wayland clipboard even while the
    // fallback is in use, which is when tests ask it for an empty protocol().
    WaylandPasteboard& wayland() const { return static_cast<WaylandPasteboard&>(*pasteboard_->primary()); }

    std::shared_ptr<FallbackPasteboard> pasteboard_;
    std::vector<std::unique_ptr<ChildProcess>> owners_;
    std::atomic<int> finished_{0};
    QList<PasteboardSnapshot> taken_;
    // Starts below every count, so the first call takes all there is. The tests that replace the
    // pasteboard do so before they have taken anything, so 0 still fits the new one.
    std::int64_t lastTaken_ = 0;
};

TEST_F(WaylandPasteboardTest, CopiesOfWaylandClientsReadAsTheirTypesAndItems) {
    // 308 bytes in all, 8 from the hex string and 300 of filler. It need not decode as an image:
    // the test only compares the bytes that come back.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(300, 'p');
    // What a copy must read as: one list of types for each item, in order, the files, and the
    // first item's text. A null `string` means that the text must not have been read, even where a
    // text type is listed.
    struct Case {
        const char* name;
        std::function<bool()> copy;
        QList<QStringList> itemTypes;
        QList<QUrl> fileURLs;
        std::optional<QString> string;
    };
    // The file list shows how one offer becomes several items: two URIs give two items, the
    // further text types go to the first one only, and "%20" is decoded to a space in the URL. The
    // types keep the order in which the owner offers them, so UTF-8 text stands before plain text
    // in the rich case and after it for wl-copy.
    const QList<Case> cases{
        {"wl-copy text",
         [&] { return sway_->copy("héllo wayland"); },
         {{PasteboardTypeId::plainText, PasteboardTypeId::utf8PlainText}},
         {},
         QStringLiteral("héllo wayland")},
        {"wl-copy PNG",
         [&] { return sway_->copy(png, QStringLiteral("image/png")); },
         {{PasteboardTypeId::png}},
         {},
         std::nullopt},
        {"wl-copy file list",
         [&] { return sway_->copy("file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n", QStringLiteral("text/uri-list")); },
         // wl-copy offers a text type as text too: listed, not read beside files.
         {{PasteboardTypeId::fileURL, PasteboardTypeId::plainText, PasteboardTypeId::utf8PlainText},
          {PasteboardTypeId::fileURL}},
         {QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")},
         std::nullopt},
        {"text, HTML and the secret hint",
         [&] {
             return startOwner({"text/plain;charset=utf-8=text:rich", "text/plain=text:rich",
                                "text/html=text:<b>rich</b>", "x-kde-passwordManagerHint=text:secret"});
         },
         {{PasteboardTypeId::utf8PlainText, PasteboardTypeId::plainText, PasteboardTypeId::html,
           PasteboardTypeId::concealed}},
         {},
         QStringLiteral("rich")},
        {"image beside text: no text read",
         [&] {
             return startOwner({"image/png=text:PNGDATA", "text/plain;charset=utf-8=text:alt"});
         },
         {{PasteboardTypeId::png, PasteboardTypeId::utf8PlainText}},
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the copy is made, so that `before + 1` is this copy and no other. It also
        // fails a case whose predecessor was counted twice.
        const std::int64_t before = pasteboard_->changeCount();
        ASSERT_TRUE(c.copy());
        const auto snapshot = snapshotOf(before + 1);
        ASSERT_TRUE(snapshot);
        ASSERT_TRUE(snapshot->items);
        QList<QStringList> types;
        for (const PasteboardItem& item : *snapshot->items) types.append(item.types());
        // Only for the failure message: types are joined by commas and items by semicolons.
        QStringList shown;
        for (const QStringList& t : types) shown.append(t.join(u','));
        EXPECT_EQ(types, c.itemTypes) << shown.join(u';').toStdString();
        EXPECT_EQ(snapshot->fileURLs, c.fileURLs);
        // An empty item list is compared as "no text", since first() may not be called on it.
        EXPECT_EQ(snapshot->items->isEmpty() ? std::nullopt : snapshot->items->first().string(), c.string);
        EXPECT_EQ(snapshot->origin, PasteboardChangeOrigin::otherClient);
        if (std::string(c.name) == "wl-copy PNG") {
            EXPECT_EQ(snapshot->items->first().data(PasteboardTypeId::png), png);
        }
    }
}

TEST_F(WaylandPasteboardTest, ThePrimarySelectionIsNeverRead) {
    const std::int64_t before = pasteboard_->changeCount();
    ChildProcess primary;
    // In the foreground wl-copy stays the process started here, so it holds the primary selection
    // for as long as `primary` lives.
    ASSERT_TRUE(sway_->startClient(
        primary, QStringLiteral("wl-copy"),
        {QStringLiteral("--foreground"), QStringLiteral("--primary"), QStringLiteral("selected, not copied")},
        ChildProcess::Output::inherited));
    ASSERT_TRUE(sway_->copy("copied"));
    // The ordinary copy is made second on purpose. Had the primary selection been counted, it
    // would have taken `before + 1` and the text below would be the wrong one.
    const auto snapshot = snapshotOf(before + 1);
    ASSERT_TRUE(snapshot && snapshot->items);
    EXPECT_EQ(snapshot->items->first().string(), QStringLiteral("copied"));
    // A wait for something that never becomes true is a plain pause. It gives a change that must
    // not come the time to show itself; the tests below use it the same way.
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(pasteboard_->changeCount(), before + 1);
}

TEST_F(WaylandPasteboardTest, OurWriteIsCountedOnceAndWlPasteReadsItByteForByteUnderEachType) {
    QByteArray large(5 * 1024 * 1024, '\0');
    // The pattern is 37 bytes long so that a lost or repeated block shows. A block of 4096 bytes
    // is 110 patterns and 26 bytes, so everything after it would be shifted and the comparison
    // would fail. A pattern of 16 or 32 bytes would line up again.
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = "abcdefghijklmnopqrstuvwxyz0123456789\n"[i % 37];
    PasteboardItem item;
    item.add(PasteboardTypeId::utf8PlainText, large).add(PasteboardTypeId::html, "<p>large</p>");
    const std::int64_t before = pasteboard_->changeCount();
    const PasteboardWriteResult result = pasteboard_->write({item});
    // The count and the ownership are known as soon as write() returns, before the compositor has
    // heard of the new source. That is why the offer itself is waited for further down.
    EXPECT_EQ(result.changeCount, before + 1);
    EXPECT_EQ(result.ownership, PasteboardOwnership::held);
    const auto own = snapshotOf(before + 1);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->origin, PasteboardChangeOrigin::ownWrite);
    ASSERT_TRUE(offersSoon(QStringLiteral("text/html")));
    // Two readers at once: neither holds the other.
    std::optional<QByteArray> html;
    // The small type is asked for while the 5 MiB are being sent. `html` belongs to the other
    // thread until join(), so it is looked at only after that.
    std::thread second([&] { html = sway_->paste(QStringLiteral("text/html")); });
    EXPECT_EQ(sway_->paste(QStringLiteral("text/plain;charset=utf-8")), large);
    second.join();
    EXPECT_EQ(html, QByteArray("<p>large</p>"));
    EXPECT_EQ(sway_->paste(QStringLiteral("UTF8_STRING"))->size(), large.size());
    // The item was given UTF-8 text and HTML only; the other names for text are offered from the
    // same data.
    const auto types = sway_->types();
    ASSERT_TRUE(types);
    EXPECT_TRUE(types->contains(QStringLiteral("text/plain")));
    // The compositor's echo of our write is not a change of its own.
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(pasteboard_->changeCount(), before + 1);
    EXPECT_TRUE(pasteboard_->ownsClipboard());
    // Another client's copy releases our source.
    ASSERT_TRUE(sway_->copy("theirs"));
    ASSERT_TRUE(snapshotOf(before + 2));
    // The loss of the selection is waited for and not read once, since it may reach us later than
    // the snapshot of the new copy.
    EXPECT_TRUE(test::waitUntil([&] { return !pasteboard_->ownsClipboard(); }, 5000ms));
}

TEST_F(WaylandPasteboardTest, AnotherClientsCopyRightAfterOurWriteIsRecordedAndOurEchoIsCountedOnce) {
    // Repeated because the echo of our write and the other client's copy may meet in a different
    // order each time. With `before` at 4, our write is 5 and theirs is 6. An echo counted as a
    // change would put ours at 6, and the text check or the final count would fail.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::int64_t before = pasteboard_->changeCount();
        const QByteArray theirs = "theirs right after ours " + QByteArray::number(round);
        EXPECT_EQ(pasteboard_->write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, "ours")}).changeCount,
                  before + 1);
        ASSERT_TRUE(sway_->copy(theirs));
        const auto snapshot = snapshotOf(before + 2);
        ASSERT_TRUE(snapshot && snapshot->items && !snapshot->items->isEmpty());
        EXPECT_EQ(snapshot->items->first().string(), QString::fromUtf8(theirs));
        // Nothing of ours offers the marker of our write as data.
        EXPECT_FALSE(snapshot->items->first().types().join(u' ').contains(QStringLiteral("kavra")));
        test::waitUntil([] { return false; }, 300ms);
        EXPECT_EQ(pasteboard_->changeCount(), before + 2);
        EXPECT_FALSE(pasteboard_->ownsClipboard());
    }
}

// Every write offers the process's one marker beside its data: nothing that
// counts our writes, the same name each time.
TEST_F(WaylandPasteboardTest, OurWritesOfferOneMarkerThatCountsNothing) {
    // A listing that failed gives an empty list, which then fails the comparison with the expected
    // name.
    const auto markers = [this] {
        QStringList found;
        for (const QString& type : sway_->types().value_or(QStringList()))
            if (type.startsWith(QStringLiteral("app.kavra.ClipboardManager.source."))) found.append(type);
        return found;
    };
    QList<QStringList> offered;
    for (const char* text : {"first marked", "second marked"}) {
        const std::int64_t before = pasteboard_->changeCount();
        pasteboard_->write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, text)});
        // Waits for the text and not only for the type: in the second round the first write
        // already offers text/plain, so a check of the types could pass too early and read the old
        // offer's marker.
        ASSERT_TRUE(
            test::waitUntil([&] { return sway_->paste(QStringLiteral("text/plain")) == QByteArray(text); }, 15000ms));
        offered.append(markers());
        test::waitUntil([] { return false; }, 300ms);
        EXPECT_EQ(pasteboard_->changeCount(), before + 1);
        EXPECT_TRUE(pasteboard_->ownsClipboard());
    }
    // Compares the whole list, so a second marker in the same offer would fail as well as a wrong
    // name.
    EXPECT_EQ(offered.at(0), QStringList{PasteboardSourceMarker::name()});
    EXPECT_EQ(offered.at(1), offered.at(0));
}

TEST_F(WaylandPasteboardTest, HostileOwnersEndAtTheirBoundsAndTheCopiesBesideThemAreRead) {
    struct Case {
        const char* serve;
        bool readable;  // whether its own copy reads (it cannot: its data never comes whole)
    };
    for (const Case& c : {Case{"silent", false}, Case{"exit", false}, Case{"trickle", false}}) {
        SCOPED_TRACE(c.serve);
        const std::int64_t before = pasteboard_->changeCount();
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(startOwner({"--serve", c.serve, "text/plain;charset=utf-8=text:hostile"}));
        // The GUI thread is never held.
        EXPECT_LT(timer.elapsed(), 5000);
        ASSERT_TRUE(sway_->copy(QByteArray("after ") + c.serve));
        // A snapshot must come for this count even though its data never arrives whole; otherwise
        // a single owner could hold up all the counts after it.
        const auto hostile = snapshotOf(before + 1, 20000ms);
        ASSERT_TRUE(hostile);
        // A snapshot without items, replaced by the next copy, is as good here as an item without
        // text. Only the owner's complete text would be wrong.
        EXPECT_FALSE(hostile->items && hostile->items->first().string() == QStringLiteral("hostile"));
        // Its going away (on losing the clipboard) may add a change of its own.
        EXPECT_TRUE(waitForText(QStringLiteral("after %1").arg(QLatin1String(c.serve))));
    }
}

TEST_F(WaylandPasteboardTest, AnOwnerThatNeverWritesIsDroppedAfterASecondAndTheNextCopyIsRead) {
    const std::int64_t before = pasteboard_->changeCount();
    ASSERT_TRUE(startOwner({"--serve", "silent", "text/plain;charset=utf-8=text:never"}));
    QElapsedTimer timer;
    timer.start();
    const auto silent = snapshotOf(before + 1, 10000ms);
    ASSERT_TRUE(silent);
    // The clock starts once the helper has said "ready", when part of the second may already have
    // passed, so the lower bound is 800 ms and not 1000.
    EXPECT_GE(timer.elapsed(), 800);
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_TRUE(silent->items);
    ASSERT_EQ(silent->items->size(), 1);
    // The type stays listed and only its data is marked unavailable. This tells an owner that did
    // not answer apart from a copy that was replaced, whose snapshot has no items at all.
    EXPECT_EQ(silent->items->first().representation(PasteboardTypeId::utf8PlainText)->status,
              RepresentationStatus::unavailable);
}

TEST_F(WaylandPasteboardTest, AtAQuitAReadItsOwnerKeepsSendingEndsWithinTheOwnersTime) {
    const std::int64_t before = pasteboard_->changeCount();
    // A byte every 200 ms: never silent for a second, so it is otherwise read for a minute.
    ASSERT_TRUE(startOwner({"--serve", "trickle", "text/plain;charset=utf-8=text:slow"}));
    // Lets the read get under way: about five bytes have come when the limit is set, so a read in
    // progress is cut short and not one that had yet to start.
    test::waitUntil([] { return false; }, 1000ms);
    pasteboard_->limitReadsForQuit(PlatformClock::now());
    // The 20 s allowed here are well below the minute such a read could otherwise last, so a
    // snapshot within them shows that the limit took hold.
    const auto snapshot = snapshotOf(before + 1, 20000ms);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(snapshot->items && snapshot->items->size() == 1);
    EXPECT_EQ(snapshot->items->first().representation(PasteboardTypeId::utf8PlainText)->status,
              RepresentationStatus::unavailable);
}

TEST_F(WaylandPasteboardTest, AnInspectionReadsEveryOfferedTypeInTheOwnersOrderAndCapturesNothing) {
    ASSERT_TRUE(startOwner(
        {"text/plain;charset=utf-8=text:seen", "text/html=text:<i>seen</i>", "application/x-other=text:other"}));
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard_->changeCount() >= 1; }));
    // Takes the copy's own snapshot first. Its capture is then over, and `before` cannot move
    // during the inspection for a reason of its own.
    snapshotOf(pasteboard_->changeCount());
    const std::int64_t before = pasteboard_->changeCount();
    // Guards what the callbacks fill in, which may happen on another thread than the test's. The
    // polling below takes it only for each look, so that the callbacks can get in between.
    std::mutex mutex;
    QList<PasteboardInspectedTarget> targets;
    std::optional<PasteboardInspection> finished;
    pasteboard_->inspect({.onTarget =
                              [&](const PasteboardInspectedTarget& t) {
                                  std::lock_guard lock(mutex);
                                  targets.append(t);
                              },
                          .onFinished =
                              [&](const PasteboardInspection& i) {
                                  std::lock_guard lock(mutex);
                                  finished = i;
                              }});
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return finished.has_value();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(finished->changeCount, before);
    EXPECT_EQ(finished->itemCount, 1);
    // Exactly one call for each offered type. The positions checked below follow the helper's
    // arguments: text, HTML, then the type of another application.
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[0].name, QStringLiteral("text/plain;charset=utf-8"));
    EXPECT_EQ(targets[1].data, QByteArray("<i>seen</i>"));
    EXPECT_EQ(targets[2].data, QByteArray("other"));
    EXPECT_EQ(pasteboard_->changeCount(), before);
}

TEST_F(WaylandPasteboardTest, AnInspectionsWorkOnWhatItIsHandedHoldsBackNoCapture) {
    ASSERT_TRUE(startOwner({"text/plain;charset=utf-8=text:inspected"}));
    ASSERT_TRUE(waitForText(QStringLiteral("inspected")));
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> handed{false};
    std::atomic<bool> finished{false};
    pasteboard_->inspect({.onTarget =
                              [&](const PasteboardInspectedTarget&) {
                                  // As a large image's decoding would.
                                  handed = true;
                                  std::unique_lock lock(mutex);
                                  // Holds the callback until the test lets go, for 30 s at most.
                                  // The predicate covers both a wake-up without cause and a
                                  // release that was set before the wait began.
                                  released.wait_for(lock, 30s, [&] { return release; });
                              },
                          .onFinished = [&](const PasteboardInspection&) { finished = true; }});
    ASSERT_TRUE(test::waitUntil([&] { return handed.load(); }));
    ASSERT_TRUE(sway_->copy("while inspecting"));
    // The 10 s here are shorter than the 30 s the callback can hold, so the copy can only be
    // recorded while the inspection is still stuck. A capture that queued behind it would time
    // out.
    EXPECT_TRUE(waitForText(QStringLiteral("while inspecting"), 10000ms));
    {
        // Set under the mutex, so that the waiting callback cannot miss it between its check and
        // its sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The callbacks refer to locals of this test, so the end of the inspection is awaited before
    // the frame goes.
    EXPECT_TRUE(test::waitUntil([&] { return finished.load(); }));
}

TEST_F(WaylandPasteboardTest, ChangesAfterAQuitsStopAreFollowedHereAndThroughTheFallback) {
    // Its compositor is killed: one of its own.
    pasteboard_.reset();
    ASSERT_TRUE(useOwnSway());
    connectPasteboard();
    ASSERT_TRUE(pasteboard_);
    std::atomic<int> counted{0};
    // The returned count is where following starts: later changes are reported through the
    // callback, and nothing between the two is lost.
    const std::int64_t from = pasteboard_->followChanges([&] { ++counted; });
    EXPECT_EQ(from, pasteboard_->changeCount());
    ASSERT_TRUE(sway_->copy("after the stop"));
    ASSERT_TRUE(test::waitUntil([&] { return counted.load() == 1; }));
    // Our own write is not another client's change.
    pasteboard_->write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, "ours")});
    ASSERT_TRUE(offersSoon(QStringLiteral("text/plain")));
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(counted.load(), 1);
    // Both are read before the kill, since the fallback may be made at any moment after it.
    const int followed = CountingPasteboard::followed.load();
    const int made = CountingPasteboard::made.load();
    sway_->kill();
    ASSERT_TRUE(test::waitUntil([&] { return CountingPasteboard::made.load() == made + 1; }, 10000ms));
    EXPECT_EQ(CountingPasteboard::followed.load(), followed + 1);
    // One for the copy made through Wayland, and one that the fallback reports from within
    // followChanges() as the follower is handed over to it.
    EXPECT_EQ(counted.load(), 2);
}

// The descriptors this process has open now.
int openDescriptors() {
    // Includes the descriptor the directory iterator itself opens. It is in the baseline and in
    // each later sample alike, so it cancels out in the differences the tests check.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST_F(WaylandPasteboardTest, ASelectionFloodHoldsFewDescriptorsAndTheLastCopyIsRecorded) {
    const int baseline = openDescriptors();
    std::atomic<int> peak{baseline};
    std::atomic<bool> flooding{true};
    std::thread sampler([&] {
        while (flooding) {
            const int now = openDescriptors();
            // Only this thread writes `peak`, so a separate read and store are enough. Sampling
            // every millisecond can miss a shorter rise, but not requests that stay open.
            if (now > peak) peak = now;
            std::this_thread::sleep_for(1ms);
        }
    });
    const std::int64_t before = pasteboard_->changeCount();
    // Each replaced copy keeps our request unanswered, as a hostile owner would.
    // A thousand: far past the bound below were a held request kept, and
    // through the compositor and us one by one within minutes on a loaded
    // machine (two thousand took more than four beside stress-ng).
    const bool started = startOwner({"--flood", "1000", "text/plain;charset=utf-8=text:the last of the flood"});
    const bool recorded = started && waitForText(QStringLiteral("the last of the flood"), 240000ms);
    flooding = false;
    sampler.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(recorded);
    // Shows that the flood did arrive: without it the descriptor bound could be met simply because
    // few offers reached us. A quarter of the thousand may be missed.
    EXPECT_GE(pasteboard_->changeCount(), before + 750);
    EXPECT_LT(peak - baseline, 120) << "baseline " << baseline << ", peak " << peak;
}

TEST_F(WaylandPasteboardTest, OwnersThatSendAByteAndHoldTheirPipesAreDroppedAsReplacedAndTheNextCopyIsRead) {
    const std::int64_t before = pasteboard_->changeCount();
    // Each replaced read is kept a second for the rest of its data: twenty
    // 30 ms apart hold more reads than are kept at once, so the oldest are
    // dropped while newer ones come.
    constexpr int owners = 20;
    std::vector<ChildProcess*> started;
    for (int i = 0; i < owners; ++i) {
        ChildProcess* owner =
            startHelper({"--serve", "byte", QStringLiteral("text/plain;charset=utf-8=text:held %1").arg(i)});
        ASSERT_TRUE(owner);
        started.push_back(owner);
        test::waitUntil([] { return false; }, 30ms);
    }
    // Read only after all have been started. Waiting for each owner in turn would space them out
    // and let the earlier reads end first.
    for (ChildProcess* owner : started) ASSERT_EQ(owner->readLine(20000ms), QByteArray("ready"));
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard_->changeCount() >= before + owners; }));
    ASSERT_TRUE(sway_->copy("after the held owners"));
    EXPECT_TRUE(waitForText(QStringLiteral("after the held owners")));
    // Every change has its snapshot, none the text no owner sent whole;
    // those left unread were replaced first.
    EXPECT_GE(lastTaken_, before + owners + 1);
    int replaced = 0;
    for (const PasteboardSnapshot& s : taken_) {
        EXPECT_FALSE(s.items && !s.items->isEmpty() && s.items->first().string() &&
                     s.items->first().string()->startsWith(QStringLiteral("held")));
        // Either something is listed, perhaps without its data, or the snapshot says it was
        // replaced. One with neither would be a change lost without a reason.
        EXPECT_TRUE(s.items || s.replaced) << s.changeCount;
        replaced += s.replaced;
    }
    // At least 19 of the 20. The one left over may be the last owner, whose read can run out
    // before the final copy replaces it.
    EXPECT_GE(replaced, owners - 1);
}

TEST_F(WaylandPasteboardTest, ReadersThatNeverReadOurCopyHoldFewDescriptorsAndCaptureGoesOn) {
    // Past the pipe's buffer: each request holds its pipe until its reader reads.
    const QByteArray large(1024 * 1024, 'r');
    pasteboard_->write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, large)});
    ASSERT_TRUE(offersSoon(QStringLiteral("text/plain;charset=utf-8")));
    // Taken after the write, so that what our own offer needs is already in it and only the
    // readers' pipes add to the peak.
    const int baseline = openDescriptors();
    std::atomic<int> peak{baseline};
    std::atomic<bool> asking{true};
    std::thread sampler([&] {
        while (asking) {
            peak = std::max(peak.load(), openDescriptors());
            std::this_thread::sleep_for(1ms);
        }
    });
    ChildProcess* readers = startHelper({"--ask", "1000", "text/plain;charset=utf-8"});
    // As in the flood test, the result is kept and the sampler joined before anything is asserted.
    // The paste below is tried only when the requests were really made.
    const bool asked = readers && readers->readLine(120000ms) == QByteArray("asked");
    // A reader that reads is served beside them.
    const std::optional<QByteArray> pasted =
        asked ? sway_->paste(QStringLiteral("text/plain;charset=utf-8")) : std::nullopt;
    asking = false;
    sampler.join();
    ASSERT_TRUE(asked);
    EXPECT_EQ(pasted, large);
    // A thousand requests were made; a pipe kept for each would exceed this bound tenfold.
    EXPECT_LT(peak - baseline, 100) << "baseline " << baseline << ", peak " << peak;
    const std::int64_t before = pasteboard_->changeCount();
    ASSERT_TRUE(sway_->copy("after the readers"));
    EXPECT_TRUE(waitForText(QStringLiteral("after the readers")));
    EXPECT_GE(pasteboard_->changeCount(), before + 1);
}

// A reader that has begun to take our copy is never let go for newer ones:
// it would paste a part as if it were the whole.
TEST_F(WaylandPasteboardTest, AReaderThatBeganToTakeOurCopyGetsAllOfItWhileReadersThatNeverReadPileUp) {
    QByteArray large(1024 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = "0123456789abcdef"[i % 16];
    pasteboard_->write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, large)});
    ASSERT_TRUE(offersSoon(QStringLiteral("text/plain;charset=utf-8")));
    ChildProcess slow;
    // The helper takes a first part, says "took" and then waits for its input to end. The open
    // input is how the test holds it halfway through the transfer.
    ASSERT_TRUE(sway_->startClientWithOpenInput(slow, test::helperPath("kavra_wayland_clipboard_owner"),
                                                {"--take", "text/plain;charset=utf-8"},
                                                ChildProcess::Output::captured));
    ASSERT_EQ(slow.readLine(20000ms), QByteArray("took"));
    ChildProcess* readers = startHelper({"--ask", "40", "text/plain;charset=utf-8"});
    ASSERT_TRUE(readers && readers->readLine(60000ms) == QByteArray("asked"));
    // Ends the input, after which the helper reads on to the end and reports how much it got. The
    // forty idle readers have asked by then, so this transfer has lived through their arrival.
    ASSERT_TRUE(slow.finishInput({}));
    // The whole size is expected, "got 1048576"; a reader let go early would see the end of the
    // pipe and report less.
    EXPECT_EQ(slow.readLine(20000ms), QByteArray("got ") + QByteArray::number(large.size()));
}

TEST_F(WaylandPasteboardTest, WrittenFilesAreServedAsAUriList) {
    PasteboardItem first, second;
    first.add(PasteboardTypeId::fileURL, "file:///tmp/a%20b.txt");
    second.add(PasteboardTypeId::fileURL, "file:///tmp/c.txt");
    // Two items become one list. The URIs are served as they were given, with "%20" still encoded,
    // and the checks leave order and line ends open.
    pasteboard_->write({first, second});
    ASSERT_TRUE(offersSoon(QStringLiteral("text/uri-list")));
    const auto list = sway_->paste(QStringLiteral("text/uri-list"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->contains("file:///tmp/a%20b.txt")) << list->toStdString();
    EXPECT_TRUE(list->contains("file:///tmp/c.txt")) << list->toStdString();
}

TEST_F(WaylandPasteboardTest, ABurstOfCopies20MsApartIsRecordedInOrder) {
    const std::int64_t before = pasteboard_->changeCount();
    constexpr int copies = 300;
    // Round i waits for a count above `before + i`: the first needs `before + 1`, the second
    // `before + 2`. The wait is bounded and its result not checked, so one slow copy does not fail
    // the test here; the total is checked after the loop.
    for (int i = 0; i < copies; ++i) {
        ASSERT_TRUE(sway_->copy(QByteArray("burst ") + QByteArray::number(i)));
        // The next copy once the compositor has made this one the clipboard
        // (a wl-copy started late would otherwise take it after the next),
        // and 20 ms on.
        test::waitUntil(
            [&] {
                takeFinished();
                return pasteboard_->changeCount() > before + i;
            },
            2000ms);
        // This pause goes on taking snapshots, so that they are collected throughout the burst and
        // not all at its end.
        test::waitUntil(
            [&] {
                takeFinished();
                return false;
            },
            20ms);
    }
    ASSERT_TRUE(test::waitUntil([&] { return pasteboard_->changeCount() >= before + copies; }, 60000ms));
    snapshotOf(pasteboard_->changeCount(), 60000ms);
    QSet<QString> texts;
    std::int64_t last = 0;
    for (const PasteboardSnapshot& s : taken_) {
        // Starts from 0 and must rise strictly, which rules out a snapshot delivered twice as well
        // as one out of order. Gaps are allowed.
        EXPECT_GT(s.changeCount, last);
        last = s.changeCount;
        if (s.items && !s.items->isEmpty() && s.items->first().string()) texts.insert(*s.items->first().string());
    }
    // A copy replaced before its wl-copy served it is missed, as on X11 (a
    // loaded machine may slow a wl-copy past the gap); the bench holds the rate.
    EXPECT_GE(texts.size(), copies * 97 / 100);
    // Each copy missed was replaced: none stayed with nothing readable.
    const auto unread = std::ranges::count_if(taken_, [](const PasteboardSnapshot& s) { return !s.items; });
    const auto replaced = std::ranges::count_if(taken_, [](const PasteboardSnapshot& s) { return s.replaced; });
    EXPECT_EQ(unread, replaced) << unread << " unread";
}

// The warnings logged while it lives.
class WarningLog {
public:
    WarningLog() {
        // Set before the handler is installed, so that a message arriving straight away finds the
        // log. Qt's handler is a plain function without user data, so the object is reached
        // through this static pointer and only one log may live at a time.
        current_ = this;
        previous_ = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() {
        // The reverse order: messages go to the earlier handler again before the pointer is
        // cleared.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList warnings() const {
        std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Only warnings are kept, but every message is passed on to the earlier handler, after the
        // lock has been released. A message may arrive before `previous_` is set, hence the null
        // check there.
        if (type == QtWarningMsg && current_) {
            std::lock_guard lock(current_->mutex_);
            current_->warnings_.append(message);
        }
        if (current_ && current_->previous_) current_->previous_(type, context, message);
    }
    static inline WarningLog* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList warnings_;
};

TEST_F(WaylandPasteboardTest, TheCompositorGoingAwayEndsCaptureWithAWarningAndTheFallbackTakesOver) {
    WarningLog log;
    pasteboard_.reset();
    ASSERT_TRUE(useOwnSway());
    connectPasteboard();
    ASSERT_TRUE(pasteboard_);
    ASSERT_TRUE(sway_->copy("before"));
    ASSERT_TRUE(waitForText(QStringLiteral("before")));
    const std::int64_t before = pasteboard_->changeCount();
    const int made = CountingPasteboard::made.load();
    sway_->kill();
    // The factory's call marks the hand-over, so the counts below are read when the fallback is in
    // place.
    ASSERT_TRUE(test::waitUntil([&] { return CountingPasteboard::made.load() == made + 1; }, 10000ms));
    EXPECT_TRUE(wayland().protocol().isEmpty());
    // Counts go on from where the Wayland clipboard left them.
    EXPECT_EQ(pasteboard_->changeCount(), before + 7);
    // The count before the loss plus the fallback's fixed 1. It is lower than the value just read
    // only because that clipboard answers with constants; what matters is that the same base is
    // added to both.
    EXPECT_EQ(pasteboard_->write({}).changeCount, before + 1);
    // One warning, naming the X11 clipboard it goes on with (whichever X server that is).
    ASSERT_TRUE(test::waitUntil([&] { return !log.warnings().filter(QStringLiteral("connection lost")).isEmpty(); }));
    const QStringList lost = log.warnings().filter(QStringLiteral("connection lost"));
    ASSERT_EQ(lost.size(), 1) << lost.join(u'\n').toStdString();
    EXPECT_TRUE(lost.first().contains(QStringLiteral("watched through X11 until"))) << lost.first().toStdString();
    EXPECT_FALSE(lost.first().contains(QStringLiteral("XWayland"))) << lost.first().toStdString();
}

// Shuts down this process's connections to the Wayland socket at `path`, as
// a compositor that drops a client closes them; how many there were.
int shutDownConnectionsTo(const QString& path) {
    int shut = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // Entries are named after their descriptor number. Those that are not connected sockets
        // fail getpeername() and are passed over, as are sockets of other families.
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX) continue;
        // Shut down and not closed: the descriptor still belongs to the connection, and closing it
        // here would let its number be given to another file while its owner goes on using it.
        if (QString::fromLocal8Bit(peer.sun_path) == path && ::shutdown(fd, SHUT_RDWR) == 0) ++shut;
    }
    return shut;
}

TEST_F(WaylandPasteboardTest, ALostConnectionIsMadeAgainAtOnceAndCaptureAndOurCopyGoOn) {
    const QByteArray large(1024 * 1024, 'o');
    struct Case {
        const char* name;
        bool ours;  // our copy is the clipboard when the connection goes
    };
    for (const Case c : {Case{"our copy held", true}, Case{"another client's copy held", false}}) {
        SCOPED_TRACE(c.name);
        // One log for each case, so that the check for a single warning does not see those of the
        // case before.
        WarningLog log;
        if (c.ours) {
            pasteboard_->write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, large)});
            ASSERT_TRUE(offersSoon(QStringLiteral("text/plain;charset=utf-8")));
        } else {
            ASSERT_TRUE(sway_->copy("theirs before the loss"));
            ASSERT_TRUE(waitForText(QStringLiteral("theirs before the loss")));
        }
        const std::int64_t before = pasteboard_->changeCount();
        const int made = CountingPasteboard::made.load();
        // Exactly one, the pasteboard's own. None would mean the test broke nothing, and more
        // would cut off something it is not about.
        ASSERT_EQ(shutDownConnectionsTo(sway_->waylandDisplay()), 1);
        // One line says so.
        EXPECT_TRUE(test::waitUntil([&] { return !log.warnings().filter(QStringLiteral("connected again")).isEmpty(); },
                                    10000ms));
        const QStringList warnings = log.warnings();
        EXPECT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
        EXPECT_TRUE(warnings.value(0).contains(QStringLiteral("connection lost (read: Broken pipe)")))
            << warnings.value(0).toStdString();
        // Our copy is offered again whole; the clipboard as it was is no change.
        if (c.ours) {
            EXPECT_TRUE(offersSoon(QStringLiteral("text/plain;charset=utf-8")));
            EXPECT_EQ(sway_->paste(QStringLiteral("text/plain;charset=utf-8")), large);
        }
        test::waitUntil([] { return false; }, 500ms);
        // After connecting again the compositor announces the clipboard as it stands, whether our
        // copy or theirs. Counting that would record the same copy twice.
        EXPECT_EQ(pasteboard_->changeCount(), before);
        EXPECT_EQ(pasteboard_->ownsClipboard(), c.ours);
        // Carries the case's name, so that waitForText() cannot be satisfied by the snapshot from
        // the other case, which is still in `taken_`.
        const QByteArray after = QByteArray("after the loss, ") + c.name;
        ASSERT_TRUE(sway_->copy(after));
        EXPECT_TRUE(waitForText(QString::fromUtf8(after)));
        EXPECT_EQ(pasteboard_->changeCount(), before + 1);
        EXPECT_FALSE(wayland().protocol().isEmpty());
        // Unchanged: the connection came back without the X11 clipboard ever being asked for.
        EXPECT_EQ(CountingPasteboard::made.load(), made);
    }
}

TEST_F(WaylandPasteboardTest, ARestartedCompositorIsPickedUpAgainAndTheCountsGoOnFromTheFallbacks) {
    // Its compositor is restarted: one of its own.
    pasteboard_.reset();
    ASSERT_TRUE(useOwnSway());
    connectPasteboard();
    ASSERT_TRUE(pasteboard_);
    WarningLog log;
    ASSERT_TRUE(sway_->copy("before the restart"));
    ASSERT_TRUE(waitForText(QStringLiteral("before the restart")));
    const QString socket = sway_->waylandDisplay();
    const int made = CountingPasteboard::made.load();
    sway_->kill();
    ASSERT_TRUE(test::waitUntil([&] { return CountingPasteboard::made.load() == made + 1; }, 10000ms));
    // Includes the fallback's 7. From 2 before the kill this is 9, which must stay 9 once Wayland
    // is back and become 10 with the next copy. A count that fell back to 2 would make new
    // snapshots look already taken.
    const std::int64_t throughTheFallback = pasteboard_->changeCount();
    QString error;
    ASSERT_TRUE(sway_->restart(&error)) << error.toStdString();
    // The pasteboard tries the socket it was given at the start, so a restart under another name
    // would never be found.
    ASSERT_EQ(sway_->waylandDisplay(), socket);
    // Tried again every few seconds.
    EXPECT_TRUE(test::waitUntil([&] { return !wayland().protocol().isEmpty(); }, 15000ms));
    EXPECT_EQ(log.warnings().filter(QStringLiteral("connection made again")).size(), 1)
        << log.warnings().join(u'\n').toStdString();
    EXPECT_EQ(pasteboard_->changeCount(), throughTheFallback);
    ASSERT_TRUE(sway_->copy("after the restart"));
    EXPECT_TRUE(waitForText(QStringLiteral("after the restart")));
    EXPECT_EQ(pasteboard_->changeCount(), throughTheFallback + 1);
    // `taken_` now holds snapshots from before the loss and after the restart, and they must form
    // one rising sequence.
    std::int64_t last = 0;
    for (const PasteboardSnapshot& s : taken_) {
        EXPECT_GT(s.changeCount, last);
        last = s.changeCount;
    }
    // Ours goes through the Wayland clipboard again.
    pasteboard_->write({PasteboardItem().add(PasteboardTypeId::utf8PlainText, "ours after the restart")});
    // Checks the text itself, since the copy before it offers text/plain as well and the type
    // alone would prove nothing.
    EXPECT_TRUE(test::waitUntil(
        [&] { return sway_->paste(QStringLiteral("text/plain")) == QByteArray("ours after the restart"); }, 15000ms));
}

}  // namespace
}  // namespace kavra
