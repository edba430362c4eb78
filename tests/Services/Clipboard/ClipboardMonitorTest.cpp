// The monitor on the fake pasteboard: life cycle, timers, the watchdog, the
// drain of snapshots and the source application of each change.
#include "Services/Clipboard/ClipboardMonitor.h"

#include "fakes/FakePasteboard.h"
#include "fakes/FakeWorkspace.h"

#include "Platform/ImageTranscoder.h"
#include "Platform/PasteboardTypeMap.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kavra {
namespace {

using namespace std::chrono_literals;

// The monitor's log lines, from any thread.
class MonitorLog {
public:
    MonitorLog() {
        std::lock_guard lock(mutex());
        current() = this;
        previous_ = qInstallMessageHandler(&MonitorLog::handle);
    }
    ~MonitorLog() {
        qInstallMessageHandler(previous_);
        std::lock_guard lock(mutex());
        current() = nullptr;
    }
    QStringList lines() const {
        std::lock_guard lock(mutex());
        return lines_;
    }
    int count(const QString& fragment) const { return lines().filter(fragment).size(); }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static MonitorLog*& current() {
        static MonitorLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        std::lock_guard lock(mutex());
        if (current() && context.category && QByteArray(context.category).endsWith("ClipboardMonitor"))
            current()->lines_ << message;
    }
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

PasteboardItem text(const QString& value) {
    return PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, value.toUtf8());
}

RunningApplication app(const QString& id, std::uint32_t window) {
    RunningApplication result;
    result.window = window;
    result.bundleIdentifier = id;
    result.localizedName = id.toUpper();
    result.iconPNGData = QByteArray("png-") + id.toUtf8();
    return result;
}

class ClipboardMonitorTest : public ::testing::Test {
protected:
    struct Delivery {
        ClipboardPayload payload;
        QList<PasteboardRichType> richTypes;
    };

    std::unique_ptr<ClipboardMonitor> makeMonitor(ClipboardMonitor::Timing timing = {.interval = 20ms}) {
        return std::make_unique<ClipboardMonitor>(
            timing,
            ClipboardMonitor::Sources{
                .pasteboard = pasteboard, .workspace = &workspace, .imageTranscoder = makeQtImageTranscoder()},
            [this](const ClipboardPayload& payload, const QList<PasteboardRichType>& richTypes) {
                if (onDelivery) onDelivery();
                std::lock_guard lock(mutex);
                deliveries.append({payload, richTypes});
            });
    }

    // A running monitor whose poll queue stays busy handing on the change
    // "a" until `go` is set.
    std::unique_ptr<ClipboardMonitor> makeMonitorBusyDeliveringA(std::promise<void>& go) {
        auto monitor = makeMonitor({.interval = 1000ms});
        onDelivery = [busy = go.get_future().share()] { busy.wait(); };
        monitor->start();
        pasteboard->simulateCopy({text(QStringLiteral("a"))});
        return monitor;
    }

    QList<Delivery> delivered() {
        std::lock_guard lock(mutex);
        return deliveries;
    }
    qsizetype deliveredCount() { return delivered().size(); }

    MonitorLog log;
    std::shared_ptr<test::FakePasteboard> pasteboard = std::make_shared<test::FakePasteboard>();
    test::FakeWorkspace workspace;
    std::mutex mutex;
    QList<Delivery> deliveries;
    std::function<void()> onDelivery;
};

TEST_F(ClipboardMonitorTest, TimingIsClamped) {
    const auto zero = makeMonitor({.interval = 0ms, .watchdogInterval = 0ms, .watchdogStaleAfter = 0ms});
    EXPECT_EQ(zero->timing().interval, 1ms);
    EXPECT_EQ(zero->timing().watchdogInterval, 1ms);
    EXPECT_EQ(zero->timing().watchdogStaleAfter, 4ms);
    const auto live = makeMonitor({.interval = 500ms, .watchdogInterval = 100ms, .watchdogStaleAfter = 1000ms});
    EXPECT_EQ(live->timing().watchdogInterval, 500ms);
    EXPECT_EQ(live->timing().watchdogStaleAfter, 2000ms);
}

TEST_F(ClipboardMonitorTest, ContentPresentAtCreationIsNeverDeliveredTheNextCopyIs) {
    pasteboard->startSnapshots({});
    pasteboard->simulateCopy({text(QStringLiteral("before"))});
    const auto monitor = makeMonitor();
    monitor->start();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(deliveredCount(), 0);
    const std::int64_t count = pasteboard->simulateCopy({text(QStringLiteral("after"))});
    ASSERT_TRUE(waitFor([&] { return deliveredCount() == 1; }));
    EXPECT_EQ(delivered()[0].payload.text, QStringLiteral("after"));
    EXPECT_EQ(delivered()[0].payload.pasteboardChangeCount, count);
}

TEST_F(ClipboardMonitorTest, StopThenStartLeavesOneTimerOfEachOfTheNewGeneration) {
    const auto monitor = makeMonitor();
    monitor->start();
    ASSERT_TRUE(waitFor([&] { return log.count("watchdog started") == 1 && log.count("poll timer started") == 1; }));
    EXPECT_EQ(log.count("cancelled"), 0);  // nothing to cancel the first time
    monitor->stop();
    monitor->start();
    const QString generation = QStringLiteral("generation=%1").arg(monitor->lifecycleGeneration());
    ASSERT_TRUE(waitFor([&] {
        return log.lines().filter("poll timer started").filter(generation).size() == 1 &&
               log.lines().filter("watchdog started").filter(generation).size() == 1;
    }));
    // The old timers are cancelled once each: by the stop when its queue ran
    // before the start advanced the generation, otherwise by the restart.
    EXPECT_EQ(log.count("Clipboard poll timer cancelled reason="), 1);
    EXPECT_EQ(log.count("Clipboard watchdog cancelled reason="), 1);
    EXPECT_EQ(monitor->pollTimerCount(), 1);
    EXPECT_EQ(monitor->watchdogTimerCount(), 1);
    EXPECT_EQ(log.count("Clipboard monitor stop requested generation=2"), 1);
}

TEST_F(ClipboardMonitorTest, TheWatchdogRestartsAStalledPollTimer) {
    const auto monitor = makeMonitor({.interval = 1ms, .watchdogInterval = 2ms, .watchdogStaleAfter = 4ms});
    // A handler that holds the poll queue stalls polling.
    onDelivery = [] { std::this_thread::sleep_for(60ms); };
    monitor->start();
    pasteboard->simulateCopy({text(QStringLiteral("slow"))});
    ASSERT_TRUE(waitFor([&] { return log.count("reason=watchdog interval=") >= 1; }));
    EXPECT_GE(log.count("Clipboard monitor watchdog restarting stalled polling"), 1);
    EXPECT_GE(log.count("Clipboard poll timer cancelled reason=watchdog"), 1);
    onDelivery = nullptr;
    monitor->stop();
}

TEST_F(ClipboardMonitorTest, ReleasedFromItsOwnPollQueueEndsCleanly) {
    auto monitor = makeMonitor({.interval = 1ms});
    std::atomic<bool> released = false;
    onDelivery = [&] {
        if (released.exchange(true)) return;
        monitor.reset();
    };
    monitor->start();
    pasteboard->simulateCopy({text(QStringLiteral("last"))});
    ASSERT_TRUE(waitFor([&] { return released.load() && deliveredCount() == 1; }));
    std::this_thread::sleep_for(20ms);
    pasteboard->simulateCopy({text(QStringLiteral("after release"))});
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(deliveredCount(), 1);
    EXPECT_EQ(log.count("Clipboard poll timer cancelled reason=deinit"), 1);
}

TEST_F(ClipboardMonitorTest, ABurstIsDrainedOnceEachInOrderPastAnUnreadableAndAReplacedChange) {
    const auto monitor = makeMonitor({.interval = 1000ms});
    monitor->start();
    // The burst lands while the poll queue is busy.
    onDelivery = [] { std::this_thread::sleep_for(30ms); };
    pasteboard->simulateCopy({text(QStringLiteral("first"))});
    ASSERT_TRUE(waitFor([&] { return log.count("change detected") == 1; }));
    onDelivery = nullptr;
    std::int64_t unreadable = 0;
    std::int64_t replaced = 0;
    for (int i = 0; i < 40; ++i) {
        if (i == 10) replaced = pasteboard->simulateReplacedCopy();
        if (i == 20) unreadable = pasteboard->simulateUnreadableCopy();
        pasteboard->simulateCopy({text(QString::number(i))});
    }
    ASSERT_TRUE(waitFor([&] { return deliveredCount() == 41; }));
    const auto all = delivered();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(all[i + 1].payload.text, QString::number(i));
    for (int i = 1; i < all.size(); ++i)
        EXPECT_LT(*all[i - 1].payload.pasteboardChangeCount, *all[i].payload.pasteboardChangeCount);
    // Only the copy that stayed with nothing readable is an error.
    EXPECT_EQ(log.count(QStringLiteral("no readable items were returned")), 1);
    EXPECT_EQ(log.count(QStringLiteral("no readable items were returned changeCount=%1").arg(unreadable)), 1);
    EXPECT_EQ(log.count(QStringLiteral("replaced before it was read changeCount=%1").arg(replaced)), 1);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(deliveredCount(), 41);
}

// A clipboard keeper (mutter, an X11 clipboard manager) puts what it saved of
// a quitting owner's text back: the same text under fewer types. That is no
// copy; the same text copied again, with the same or other types, is.
TEST_F(ClipboardMonitorTest, TheTextAKeeperPutsBackAfterItsOwnerQuitsIsNoCopy) {
    const auto monitor = makeMonitor();
    monitor->start();
    const auto richText = [](const QString& value) {
        return PasteboardItem{}
            .add(PasteboardTypeId::utf8PlainText, value.toUtf8())
            .add(PasteboardTypeId::plainText, value.toUtf8())
            .add(PasteboardTypeId::html, "<b>" + value.toUtf8() + "</b>");
    };
    struct Step {
        std::function<void()> change;
        bool delivered;
    };
    const QString longText(200 * 1024, u'k');
    const std::vector<Step> steps{
        {[&] { pasteboard->simulateCopy({richText(QStringLiteral("kept"))}); }, true},
        // Its owner quits: the clipboard is emptied, then the keeper offers
        // the text alone.
        {[&] { pasteboard->simulateOwnerVanished(); }, false},
        {[&] { pasteboard->simulateCopy({text(QStringLiteral("kept"))}); }, false},
        // Copied again in the application: all its types.
        {[&] { pasteboard->simulateCopy({richText(QStringLiteral("kept"))}); }, true},
        {[&] { pasteboard->simulateCopy({richText(QStringLiteral("kept"))}); }, true},
        // Another text under fewer types, and the same text from a poorer
        // source after something else.
        {[&] { pasteboard->simulateCopy({text(QStringLiteral("other"))}); }, true},
        {[&] { pasteboard->simulateCopy({richText(QStringLiteral("kept"))}); }, true},
        {[&] { pasteboard->simulateCopy({text(QStringLiteral("another"))}); }, true},
        {[&] { pasteboard->simulateCopy({text(QStringLiteral("kept"))}); }, true},
        // A long text, which the rule keeps as its digest: the same, and
        // one of the same length that differs at its end.
        {[&] { pasteboard->simulateCopy({richText(longText + u'a')}); }, true},
        {[&] { pasteboard->simulateOwnerVanished(); }, false},
        {[&] { pasteboard->simulateCopy({text(longText + u'a')}); }, false},
        {[&] { pasteboard->simulateCopy({richText(longText + u'a')}); }, true},
        {[&] { pasteboard->simulateCopy({text(longText + u'b')}); }, true},
    };
    qsizetype expected = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const int detected = log.count(QStringLiteral("change detected"));
        steps[i].change();
        ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("change detected")) > detected; })) << i;
        expected += steps[i].delivered ? 1 : 0;
        ASSERT_TRUE(waitFor([&] { return deliveredCount() >= expected; })) << i;
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(deliveredCount(), expected) << i;
    }
    EXPECT_EQ(log.count(QStringLiteral("kept by the clipboard's keeper")), 2);
}

TEST_F(ClipboardMonitorTest, EachChangeOfABurstCarriesTheApplicationActiveWhenItHappened) {
    workspace.setFrontmost(app(QStringLiteral("org.example.Editor"), 1));
    const auto monitor = makeMonitor({.interval = 1000ms});
    // Hold the poll queue so the whole burst is drained after the switch.
    std::mutex gate;
    std::unique_lock held(gate);
    onDelivery = [&] { std::lock_guard wait(gate); };
    monitor->start();
    pasteboard->simulateCopy({text(QStringLiteral("a"))});
    std::this_thread::sleep_for(2ms);
    workspace.setFrontmost(app(QStringLiteral("org.example.Terminal"), 2));
    pasteboard->simulateCopy({text(QStringLiteral("b"))});
    RunningApplication anonymous;
    anonymous.window = 3;
    anonymous.localizedName = QStringLiteral("No Id");
    workspace.setFrontmost(anonymous);
    pasteboard->simulateCopy({text(QStringLiteral("c"))});
    held.unlock();
    ASSERT_TRUE(waitFor([&] { return deliveredCount() == 3; }));
    const auto all = delivered();
    EXPECT_EQ(all[0].payload.appBundle, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(all[0].payload.appIconData, QByteArray("png-org.example.Editor"));
    EXPECT_EQ(all[1].payload.appBundle, QStringLiteral("org.example.Terminal"));
    EXPECT_EQ(all[1].payload.appName, QStringLiteral("ORG.EXAMPLE.TERMINAL"));
    EXPECT_FALSE(all[2].payload.appBundle);
    EXPECT_FALSE(all[2].payload.appIconData);
    EXPECT_EQ(all[2].payload.appName, QStringLiteral("No Id"));
}

// With our own window in front, only what our own process copied is ours:
// a copy by a client with no window (wl-copy, xclip) has no known source.
TEST_F(ClipboardMonitorTest, OurWindowInFrontIsTheSourceOnlyOfOurOwnCopies) {
    workspace.ownWindows.insert(7);
    workspace.setFrontmost(app(QStringLiteral("kavra"), 7));
    const auto monitor = makeMonitor();
    monitor->start();
    pasteboard->simulateCopy({text(QStringLiteral("by a windowless client"))});
    ASSERT_TRUE(waitFor([&] { return deliveredCount() == 1; }));
    pasteboard->simulateCopy({text(QStringLiteral("in our preview"))}, PasteboardChangeOrigin::ownWindow);
    ASSERT_TRUE(waitFor([&] { return deliveredCount() == 2; }));
    workspace.setFrontmost(app(QStringLiteral("org.example.Editor"), 1));
    pasteboard->simulateCopy({text(QStringLiteral("in the editor"))});
    ASSERT_TRUE(waitFor([&] { return deliveredCount() == 3; }));
    const auto all = delivered();
    EXPECT_FALSE(all[0].payload.appBundle);
    EXPECT_FALSE(all[0].payload.appName);
    EXPECT_FALSE(all[0].payload.appIconData);
    EXPECT_EQ(all[1].payload.appBundle, QStringLiteral("kavra"));
    EXPECT_EQ(all[2].payload.appBundle, QStringLiteral("org.example.Editor"));
}

TEST_F(ClipboardMonitorTest, AChangeMadeWhileStoppedIsNotDelivered) {
    const auto monitor = makeMonitor();
    monitor->start();
    monitor->stop();
    pasteboard->simulateCopy({text(QStringLiteral("while stopped"))});
    monitor->start();
    pasteboard->simulateCopy({text(QStringLiteral("running"))});
    ASSERT_TRUE(waitFor([&] { return deliveredCount() == 1; }));
    EXPECT_EQ(delivered()[0].payload.text, QStringLiteral("running"));
}

// A quit's stop while the poll queue is still busy with one change and
// another is still being read: every change counted by then is handed on in
// order, the one being read once its read ends, and nothing after the stop;
// copies made after it are counted as left, unread.
TEST_F(ClipboardMonitorTest, AQuitsStopHandsOnEveryCountedChangeAlsoOneStillBeingRead) {
    std::promise<void> go;
    const auto monitor = makeMonitorBusyDeliveringA(go);
    ASSERT_TRUE(waitFor([&] { return log.count("change detected") == 1; }));
    pasteboard->simulateCopy({text(QStringLiteral("b"))});
    pasteboard->simulateCopy({text(QStringLiteral("c"))});
    const std::int64_t unread = pasteboard->beginRead();
    std::thread owner([&] {
        std::this_thread::sleep_for(50ms);
        go.set_value();
        std::this_thread::sleep_for(150ms);
        pasteboard->finishRead(unread, QList<PasteboardItem>{text(QStringLiteral("d"))});
    });
    std::atomic<int> handedOn{0};
    std::atomic<int> progressed{0};
    std::atomic<std::int64_t> left{0};
    const bool complete = monitor->stopAfterDeliveringCountedChanges(
        {.stallAfter = 10s,
         .handedOn = [&] { ++handedOn; },
         .progressed = [&] { ++progressed; },
         .leftAtStop = [&](std::int64_t changes) { left += changes; }});
    owner.join();
    EXPECT_TRUE(complete);
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_GE(handedOn, 1);
    EXPECT_GE(progressed, 1);
    pasteboard->simulateCopy({text(QStringLiteral("after the stop"))});
    pasteboard->simulateCopy({text(QStringLiteral("and another"))});
    EXPECT_EQ(left, 2);
    std::this_thread::sleep_for(30ms);
    QStringList texts;
    for (const Delivery& delivery : delivered()) texts << delivery.payload.text.value_or(QString());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

// A poll that does not end and a read that does not end stop the quit's wait
// once nothing has progressed for the stall time; what they would hand on
// later is dropped, and counted as left at the stop.
TEST_F(ClipboardMonitorTest, AQuitsStopWaitsForStuckWorkOnlyUntilItStalls) {
    std::promise<void> go;
    const auto monitor = makeMonitorBusyDeliveringA(go);
    ASSERT_TRUE(waitFor([&] { return log.count("change detected") == 1; }));
    pasteboard->simulateCopy({text(QStringLiteral("b"))});
    const std::int64_t unread = pasteboard->beginRead();
    const auto asked = std::chrono::steady_clock::now();
    std::int64_t left = -1;
    EXPECT_FALSE(monitor->stopAfterDeliveringCountedChanges(
        {.stallAfter = 100ms, .leftAtStop = [&](std::int64_t changes) { left = changes; }}));
    EXPECT_EQ(left, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(log.count("stopped progressing"), 1);
    go.set_value();
    pasteboard->finishRead(unread, QList<PasteboardItem>{text(QStringLiteral("c"))});
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(deliveredCount(), 1);
}

}  // namespace
}  // namespace kavra
