// The real application's life on a real X server: killed with SIGKILL in the
// middle of a burst of copies and started again, it has lost nothing it had
// recorded and opens its history as usual; a second launch brings the
// running one to the front and exits 0, and one beside a stopped instance
// says so and exits 1; with no tray, closing its last window leaves it
// recording; after it copied an image back to the clipboard, SIGTERM still
// ends it at once.
#include "EndToEndFixture.h"
#include "support/ImageBytes.h"

#include "support/SignalChild.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QSet>

#include <signal.h>
#include <algorithm>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::KavraAppRun;
using test::StoredEvent;
using test::waitUntil;

class EndToEndLifecycleTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("lifecycle")}); }
};

TEST_F(EndToEndLifecycleTest, ASecondLaunchBringsTheRunningOneToTheFrontAndExitsZero) {
    ChildProcess other;
    const QString otherWindow = test::startHelperWindow(other, "kavra_testwindow", {QStringLiteral("--own-pid")});
    ASSERT_FALSE(otherWindow.isEmpty());
    ASSERT_TRUE(test::activateWindow(otherWindow));
    const QString main = KavraAppRun::mainWindowId();
    ASSERT_FALSE(main.isEmpty());

    EXPECT_EQ(app_->launchSecond(20000ms), 0);
    EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == main; }, 20000ms)) << test::activeWindow().toStdString();
    EXPECT_TRUE(app_->isRunning());
}

// A stopped Kavra (its connection taken into the socket's backlog, and no
// further) is still the one that runs: a second launch says so and exits
// instead of capturing beside it, and one after it continues hands over.
TEST_F(EndToEndLifecycleTest, ASecondLaunchBesideAStoppedInstanceSaysSoAndExits) {
    ASSERT_TRUE(test::signalChild(app_->pid(), SIGSTOP));
    const std::optional<int> beside = app_->launchSecond(60000ms);
    ASSERT_TRUE(test::signalChild(app_->pid(), SIGCONT));
    EXPECT_EQ(beside, 1);
    EXPECT_TRUE(app_->logged("kavra: Kavra is running but not answering")) << app_->log().right(2000).toStdString();
    EXPECT_FALSE(app_->logged("Single-instance socket unavailable"));
    EXPECT_EQ(app_->launchSecond(20000ms), 0);
    EXPECT_TRUE(app_->isRunning());
    EXPECT_TRUE(copyAndWait("recorded after the stop"));
}

TEST_F(EndToEndLifecycleTest, SigkillInTheMiddleOfABurstLosesNothingRecordedAndTheHistoryOpens) {
    ASSERT_TRUE(copyAndWait("recorded before the burst"));
    // 120 copies, 20 ms apart, each by a new xclip.
    ChildProcess burst;
    ASSERT_TRUE(burst.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("i=0; while [ $i -lt 120 ]; do printf 'burst copy %03d' $i | "
                                              "xclip -selection clipboard -i; sleep 0.02; i=$((i+1)); done")}));
    const auto burstCopies = [] {
        qsizetype count = 0;
        for (const QByteArray& text : history_->copiedTexts()) count += text.startsWith("burst copy ");
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return burstCopies() >= 20; }, 30000ms));
    app_->kill();
    const QList<QByteArray> recorded = history_->copiedTexts();
    ASSERT_GE(recorded.size(), 21);
    burst.wait(30000ms);

    QString error;
    app_ = std::make_unique<KavraAppRun>(KavraAppRun::Options{.name = QStringLiteral("lifecycle")});
    ASSERT_TRUE(app_->start(KavraAppRun::Wait::forCapture, &error)) << error.toStdString();
    EXPECT_TRUE(history_->isIntact());
    const QList<QByteArray> after = history_->copiedTexts();
    ASSERT_GE(after.size(), recorded.size());
    EXPECT_EQ(after.mid(0, recorded.size()), recorded);  // the same events, in the same order
    EXPECT_FALSE(app_->logged("Failed to open environment"));
    EXPECT_FALSE(app_->logged("History damaged"));
    EXPECT_TRUE(copyAndWait("recorded after the restart"));
}

// GNOME has no tray, and the icon can be turned off: closing the last
// window leaves Kavra running and recording, says once how to bring it back
// and how to quit, and a launch brings the window back, the note still open
// or not.
class EndToEndWithoutTrayTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        startApp({.name = QStringLiteral("without-tray"), .preferences = {{QStringLiteral("showMenuBarIcon"), false}}});
    }
    static std::optional<test::ClientWindow> note() {
        return test::viewableWindow(QStringLiteral("Kavra Clipboard"), test::WindowRole::normal);
    }
    // openbox closes the active window at Alt+F4; pressed again while it is
    // in front (under load the key can reach openbox before the focus has).
    static bool closeWithAltF4(const QString& window) {
        const auto shown = [&] {
            const QList<test::ClientWindow> windows = test::clientWindows();
            return std::ranges::any_of(
                windows, [&](const test::ClientWindow& w) { return w.viewable && QString::number(w.id) == window; });
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!test::activateWindow(window)) continue;
            test::xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
            if (waitUntil([&] { return !shown(); }, 5000ms)) return true;
        }
        return false;
    }
};

TEST_F(EndToEndWithoutTrayTest, ClosingTheLastWindowKeepsRecordingAndALaunchBringsItBack) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString main = KavraAppRun::mainWindowId();
        ASSERT_FALSE(main.isEmpty());
        ASSERT_TRUE(closeWithAltF4(main));
        if (round == 0) {
            // Said at the first close only.
            ASSERT_TRUE(waitUntil([] { return note().has_value(); }));
        } else {
            waitUntil([] { return false; }, 1000ms);
            EXPECT_FALSE(note().has_value());
        }
        EXPECT_TRUE(KavraAppRun::mainWindowId().isEmpty());
        EXPECT_TRUE(app_->isRunning());
        const QByteArray text = "copied with no window open " + QByteArray::number(round);
        EXPECT_TRUE(copyAndWait(text));

        // The note is no main window: a launch brings the main one back beside it.
        EXPECT_EQ(app_->launchSecond(20000ms), 0);
        EXPECT_TRUE(waitUntil([] { return !KavraAppRun::mainWindowId().isEmpty(); }));
        if (round == 0) {
            const auto stillOpen = note();
            ASSERT_TRUE(stillOpen);
            ASSERT_TRUE(closeWithAltF4(QString::number(stillOpen->id)));
        }
    }
}

class EndToEndQuitAfterCopyBackTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("quit-after-copy-back")}); }
};

TEST_F(EndToEndQuitAfterCopyBackTest, SigtermEndsTheApplicationPromptlyAfterAnImageWasCopiedBack) {
    ChildProcess target;
    const QString targetWindow = test::startHelperWindow(
        target, "kavra_textfieldwindow", {test::desktop().scratchPath() + QStringLiteral("/quit-field.txt")});
    ASSERT_FALSE(targetWindow.isEmpty());
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QByteArray png = test::encodedImage(image);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_TRUE(test::xclipCopy(png, QStringLiteral("image/png")));
    ASSERT_TRUE(waitUntil([&] {
        const QList<StoredEvent> events = history_->events().value_or(QList<StoredEvent>());
        return !events.isEmpty() && events.last().kind == 1;
    }));
    // A text copied later makes the image the second row; the copy back is
    // seen when the clipboard holds the image again.
    ASSERT_TRUE(copyAndWait("a text after the image"));
    const QString title = QStringLiteral("Kavra Clipboard Manager");
    const auto sidebarShown = [&] { return test::viewableWindow(title, test::WindowRole::tool).has_value(); };
    const auto clipboardHoldsTheImage = [&] {
        const auto bytes = test::xclipPaste(QStringLiteral("image/png"));
        return bytes && QImage::fromData(*bytes, "PNG").convertToFormat(QImage::Format_RGB32) == image;
    };
    // Down and Return on the image's row. A list that reloads between the
    // keys (the rows stale, or the selection back on the first row) ignores
    // Return or copies the text back: the round is made again.
    bool copiedBack = false;
    for (int round = 0; round < 3 && !copiedBack; ++round) {
        ASSERT_TRUE(test::activateWindow(targetWindow));
        // Keys typed before the sidebar holds the keyboard reach the target.
        test::KeyboardGrabWatch grab(targetWindow.toUInt());
        ASSERT_EQ(test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
        ASSERT_TRUE(waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }));
        // The image's thumbnail painted: the list holds both clips.
        ASSERT_TRUE(waitUntil([] { return sidebarShows(QColor(30, 120, 200)); }));
        ASSERT_EQ(test::xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}), 0);
        if (!waitUntil([&] { return !sidebarShown(); })) {
            test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            ASSERT_TRUE(waitUntil([&] { return !sidebarShown(); }));
            continue;
        }
        copiedBack = waitUntil(clipboardHoldsTheImage, 10000ms);
    }
    ASSERT_TRUE(copiedBack);

    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(30000ms, &took), 0);
    std::printf("quit after the copy back: %lld ms\n", static_cast<long long>(took.count()));
    RecordProperty("quitMs", static_cast<int>(took.count()));
    EXPECT_GE(took, 0ms);
    EXPECT_LT(took, 10000ms) << app_->log().right(4000).toStdString();
}

}  // namespace
}  // namespace kavra
