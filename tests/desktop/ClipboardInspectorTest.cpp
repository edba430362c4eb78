// The pasteboard inspector's read against a real X server: an owner's every
// target in its order with sizes as xclip reads them, our own clipboard
// answered while the read runs, a stopped owner that holds back neither the
// GUI thread nor captures, targets the read's time cut, an over-size target
// and an owner killed mid-INCR.
#include "DesktopTestSupport.h"
#include "RunQueueWait.h"
#include "support/SignalChild.h"

#include "Platform/Linux/X11/X11Pasteboard.h"
#include "Platform/PasteboardTypeMap.h"
#include "ViewModels/ClipboardContentSnapshot.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

#include <QFile>

#include <csignal>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// A figure of this process's /proc status ("VmRSS", "VmHWM"), in bytes; none
// when it cannot be read.
std::optional<qint64> statusBytes(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(key + ':')) continue;
        bool ok = false;
        const qint64 kilobytes = line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong(&ok);
        if (ok) return kilobytes * 1024;
    }
    return std::nullopt;
}

// Starts VmHWM again from the current resident size; whether the kernel took it.
bool resetPeakResidentSize() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer keeps freed memory in a quarantine (256 MB by default),
// which would hold every reply of a capped transfer and count it as ours:
// this executable keeps 8 MB of it. Options given in ASAN_OPTIONS still win.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }
#endif

// What reading a capped target costs besides its bytes, 24 MB: a reply in
// flight (a 4 MB chunk), the entry built from the bytes and the thread's
// allocations, and under AddressSanitizer its shadow of the buffer (one
// eighth, 8 MB) and the quarantine above (8 MB). Measured there: the cap
// plus 18 MB with that quarantine in 4 MB chunks (17.5 MB in 256 KB ones),
// plus 12 MB without one.
constexpr qint64 kReadMargin = 24LL * 1024 * 1024;

class ClipboardInspectorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasteboard_->isAvailable()); }

    void startCapture() {
        captured_.reset();
        ClipboardContentSnapshot::capture({.pasteboard = pasteboard_,
                                           .imageBox = QSize(1320, 400),
                                           .context = &context_,
                                           .onCaptured = [this](ClipboardContentSnapshot s) { captured_ = s; }});
    }

    std::optional<ClipboardContentSnapshot> capture(std::chrono::milliseconds timeout = 10000ms) {
        startCapture();
        test::waitUntil([&] { return captured_.has_value(); }, timeout);
        return captured_;
    }

    std::shared_ptr<X11Pasteboard> pasteboard_ = std::make_shared<X11Pasteboard>();
    QObject context_;
    std::optional<ClipboardContentSnapshot> captured_;
};

TEST_F(ClipboardInspectorTest, ReadsEveryTargetInTheOwnersOrderWithXclipsSizes) {
    ChildProcess owner = test::startClipboardOwner(
        {QStringLiteral("text/plain;charset=utf-8=text:hello inspector"), QStringLiteral("UTF8_STRING=text:hello"),
         QStringLiteral("text/html=text:<b>hello</b>"), QStringLiteral("image/png=fill:3000"),
         QStringLiteral("application/x-kavra-custom=fill:700")});
    ASSERT_TRUE(owner.isRunning());
    test::waitUntil([] { return false; }, 300ms);
    pasteboard_->startSnapshots([] {});
    const std::int64_t before = pasteboard_->changeCount();
    const auto snapshot = capture();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->itemCount, 1);
    EXPECT_EQ(snapshot->changeCount, before);
    const QStringList expected{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                               QStringLiteral("text/html"), QStringLiteral("image/png"),
                               QStringLiteral("application/x-kavra-custom")};
    QStringList names;
    for (const PasteboardTypeEntry& entry : snapshot->entries) names << entry.typeIdentifier;
    ASSERT_EQ(names, expected);
    const PasteboardTypeEntry::Category categories[] = {
        PasteboardTypeEntry::Category::plainText, PasteboardTypeEntry::Category::plainText,
        PasteboardTypeEntry::Category::html, PasteboardTypeEntry::Category::image,
        PasteboardTypeEntry::Category::binary};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const PasteboardTypeEntry& entry = snapshot->entries[i];
        EXPECT_EQ(entry.category, categories[i]) << names[i].toStdString();
        const std::optional<QByteArray> read = test::xclipPaste(expected[i]);
        ASSERT_TRUE(read) << names[i].toStdString();
        EXPECT_EQ(entry.dataSize, read->size()) << names[i].toStdString();
    }
    // Nothing was written or captured: the count is where it was.
    EXPECT_EQ(pasteboard_->changeCount(), before);
    EXPECT_TRUE(pasteboard_->takeSnapshots(before).isEmpty());
}

TEST_F(ClipboardInspectorTest, OurOwnClipboardIsAnsweredWhileTheReadRuns) {
    PasteboardItem item;
    item.add(PasteboardTypeId::utf8PlainText, "copied back");
    pasteboard_->write({item});
    QElapsedTimer clock;
    clock.start();
    const auto snapshot = capture(3000ms);
    ASSERT_TRUE(snapshot);
    EXPECT_LT(clock.elapsed(), 3000);  // generous: CI machines are loaded
    EXPECT_EQ(snapshot->itemCount, 1);
    bool sawText = false;
    for (const PasteboardTypeEntry& entry : snapshot->entries)
        if (entry.textContent == QStringLiteral("copied back")) sawText = true;
    EXPECT_TRUE(sawText);
}

TEST_F(ClipboardInspectorTest, AStoppedOwnerHoldsBackNeitherTheGuiThreadNorCaptures) {
    ChildProcess owner = test::startClipboardOwner({QStringLiteral("UTF8_STRING=text:stopped")});
    ASSERT_TRUE(owner.isRunning());
    ASSERT_TRUE(test::signalChild(owner.pid(), SIGSTOP));
    QList<PasteboardSnapshot> taken;
    pasteboard_->startSnapshots([] {});
    const std::int64_t before = pasteboard_->changeCount();

    // The GUI thread's worst delay for a queued call, while the read runs,
    // less what the thread spent waiting for a processor on a loaded machine.
    qint64 worstDelay = 0;
    QElapsedTimer posted;
    std::chrono::nanoseconds waitedBefore{};
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        posted.start();
        waitedBefore = test::runQueueWait();
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                const qint64 waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(test::runQueueWait() - waitedBefore).count();
                worstDelay = std::max(worstDelay, posted.elapsed() - waited);
            },
            Qt::QueuedConnection);
    });
    probe.start();
    QElapsedTimer clock;
    clock.start();
    startCapture();
    test::waitUntil([&] { return captured_.has_value(); }, 8000ms);
    EXPECT_TRUE(captured_.has_value());
    // The owner's 5 s, and what a loaded machine adds; a read that waited on
    // the owner in the GUI thread would hold the probe for those 5 s.
    EXPECT_LT(clock.elapsed(), 7500);
    probe.stop();
    EXPECT_LE(worstDelay, 500);
    // Copies made next to the stopped owner are all captured (xclip blocks
    // the GUI thread itself, so the probe has stopped).
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(test::xclipCopy(QByteArray("copy ") + QByteArray::number(i)));
        test::waitUntil([] { return false; }, 100ms);
    }
    // The stopped owner's own change may be seen after `before` was read on
    // a loaded machine, so the copies are counted by their texts.
    QStringList copies;
    test::waitUntil(
        [&] {
            for (const PasteboardSnapshot& snapshot :
                 pasteboard_->takeSnapshots(taken.isEmpty() ? before : taken.last().changeCount)) {
                taken.append(snapshot);
                const QString text = snapshot.items && !snapshot.items->isEmpty()
                                         ? snapshot.items->first().string().value_or(QString())
                                         : QString();
                if (text.startsWith(QLatin1String("copy "))) copies.append(text);
            }
            return copies.size() >= 20;
        },
        10000ms);
    // Each, once. Not in copying order: xclip's request to own the
    // clipboard leaves in its background child, which a loaded machine may
    // run after the next copy's.
    QStringList expected;
    for (int i = 0; i < 20; ++i) expected.append(QStringLiteral("copy %1").arg(i));
    copies.sort();
    expected.sort();
    EXPECT_EQ(copies, expected);
    test::signalChild(owner.pid(), SIGCONT);
}

TEST_F(ClipboardInspectorTest, TargetsTheTimeCutAreListedAsNotReadInTime) {
    using Extent = PasteboardTypeEntry::Extent;
    {
        // One target never answered: it is marked, the ones around it read.
        ChildProcess owner = test::startClipboardOwner(
            {QStringLiteral("--ignore-target"), QStringLiteral("text/html"), QStringLiteral("UTF8_STRING=text:first"),
             QStringLiteral("text/html=text:<b>never</b>"), QStringLiteral("application/x-kavra-third=text:third")});
        ASSERT_TRUE(owner.isRunning());
        const auto snapshot = capture();
        ASSERT_TRUE(snapshot);
        ASSERT_EQ(snapshot->entries.size(), 3);
        EXPECT_EQ(snapshot->entries[0].textContent, QStringLiteral("first"));
        EXPECT_EQ(snapshot->entries[1].typeIdentifier, QStringLiteral("text/html"));
        EXPECT_EQ(snapshot->entries[1].extent, Extent::notReadInTime);
        EXPECT_FALSE(snapshot->entries[1].textContent);
        EXPECT_EQ(snapshot->entries[2].extent, Extent::whole);
        EXPECT_EQ(snapshot->entries[2].textContent, QStringLiteral("third"));
    }
    // A transfer still running when the whole read's time is up (31 chunks
    // 300 ms apart), and the target after it, are both listed.
    ChildProcess slow = test::startClipboardOwner(
        {QStringLiteral("--chunk"), QStringLiteral("65536"), QStringLiteral("--chunk-delay-ms"), QStringLiteral("300"),
         QStringLiteral("application/x-kavra-slow=fill:2000000"), QStringLiteral("UTF8_STRING=text:after")});
    ASSERT_TRUE(slow.isRunning());
    const auto snapshot = capture();
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->entries.size(), 2);
    EXPECT_EQ(snapshot->entries[0].typeIdentifier, QStringLiteral("application/x-kavra-slow"));
    EXPECT_EQ(snapshot->entries[0].extent, Extent::notReadInTime);
    EXPECT_EQ(snapshot->entries[1].typeIdentifier, QStringLiteral("UTF8_STRING"));
}

TEST_F(ClipboardInspectorTest, AnOverSizeTargetIsMarkedAndAKilledOwnerEndsTheRead) {
    {
        // Served in large chunks, so that the read ends well within its time
        // on a loaded machine (256 KiB chunks took up to 5.7 s there).
        ChildProcess owner = test::startClipboardOwner({QStringLiteral("--chunk"), QStringLiteral("4194304"),
                                                        QStringLiteral("application/x-kavra-big=fill:73400320")});
        ASSERT_TRUE(owner.isRunning());
        const auto snapshot = capture(15000ms);
        ASSERT_TRUE(snapshot);
        ASSERT_EQ(snapshot->entries.size(), 1);
        EXPECT_EQ(snapshot->entries[0].extent, PasteboardTypeEntry::Extent::overSize);
        EXPECT_EQ(snapshot->entries[0].formattedSize(), QStringLiteral("> 64.0 MB"));
        EXPECT_EQ(snapshot->entries[0].dataSize, pasteboardInspectionByteLimit + 1);
    }
    ChildProcess dying = test::startClipboardOwner(
        {QStringLiteral("--die-after-chunks"), QStringLiteral("2"), QStringLiteral("UTF8_STRING=fill:4000000")});
    ASSERT_TRUE(dying.isRunning());
    const auto snapshot = capture(8000ms);
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->entries.isEmpty());
    // The next copy is captured.
    pasteboard_->startSnapshots([] {});
    const std::int64_t before = pasteboard_->changeCount();
    ASSERT_TRUE(test::xclipCopy("after the dead owner"));
    // Snapshots of the dead owner's last change may come first.
    QList<PasteboardSnapshot> taken;
    const auto copySeen = [&] {
        return std::any_of(taken.begin(), taken.end(), [](const PasteboardSnapshot& snapshot) {
            return snapshot.items && !snapshot.items->isEmpty() &&
                   snapshot.items->first().string() == QStringLiteral("after the dead owner");
        });
    };
    EXPECT_TRUE(test::waitUntil([&] {
        taken.append(pasteboard_->takeSnapshots(before));
        return copySeen();
    }));
}

TEST_F(ClipboardInspectorTest, A200MegabyteOwnerIsReadUpToTheCapWithMemoryBounded) {
    constexpr qint64 size = 200LL * 1024 * 1024;
    // In large chunks, as above.
    ChildProcess owner = test::startClipboardOwner({QStringLiteral("--chunk"), QStringLiteral("4194304"),
                                                    QStringLiteral("application/x-kavra-huge=fill:%1").arg(size)});
    ASSERT_TRUE(owner.isRunning());
    const std::optional<qint64> before = statusBytes("VmRSS");
    ASSERT_TRUE(before);
    ASSERT_TRUE(resetPeakResidentSize());
    const auto snapshot = capture(20000ms);
    const std::optional<qint64> peak = statusBytes("VmHWM");
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->entries.size(), 1);
    EXPECT_EQ(snapshot->entries[0].extent, PasteboardTypeEntry::Extent::overSize);
    EXPECT_EQ(snapshot->entries[0].formattedSize(), QStringLiteral("> 64.0 MB"));
    ASSERT_TRUE(peak);
    // One target's bytes at a time, cut one past the cap: the peak grows by
    // the cap and what reading it costs besides (MARGIN below), never by the
    // 200 MB offered.
    const qint64 growth = *peak - *before;
    std::printf("inspector read of a %lld-byte owner: resident peak +%lld bytes\n", static_cast<long long>(size),
                static_cast<long long>(growth));
    EXPECT_LE(growth, pasteboardInspectionByteLimit + 1 + kReadMargin);
}

}  // namespace
}  // namespace kavra
