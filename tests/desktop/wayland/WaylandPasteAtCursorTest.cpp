// Paste at the cursor on a Wayland desktop: Ctrl+V through the compositor's
// virtual keyboard reaches a native Wayland window, which pastes the
// clipboard byte for byte, and the clipboard stays as the user left it.
#include "DesktopTestSupport.h"
#include "SwaySuite.h"

#include "Platform/Linux/Wayland/WaylandConnection.h"
#include "Platform/Linux/Wayland/WaylandKeystrokeSynthesizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

// Frames that returned are watched in this program: WaylandConnectionTest.cpp.

namespace kavra {
namespace {

using namespace std::chrono_literals;

class WaylandPasteAtCursorTest : public test::SwaySuite {
protected:
    // The window's next line that starts with `prefix`.
    std::optional<QByteArray> lineStarting(test::ChildProcess& field, const QByteArray& prefix) {
        for (;;) {
            const auto line = field.readLine(20000ms);
            if (!line) return std::nullopt;
            if (line->startsWith(prefix)) return line->trimmed();
        }
    }
};

TEST_F(WaylandPasteAtCursorTest, CtrlVThroughTheVirtualKeyboardPastesTheClipboardIntoANativeWindow) {
    // First: the headless seat has no keyboard but ours.
    const auto keys = WaylandKeystrokeSynthesizer::connect(sway_->waylandDisplay());
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->isTrusted());
    test::ChildProcess field;
    ASSERT_TRUE(sway_->startClient(field, test::helperPath("kavra_wayland_text_field"), {},
                                   test::ChildProcess::Output::captured));
    ASSERT_TRUE(lineStarting(field, "focused"));

    // Several scripts, a tab, a line break and a final space: byte for byte.
    const QByteArray text = QStringLiteral("naïve — 粘贴 ✓\tcolumn\nsecond line ").toUtf8();
    ASSERT_TRUE(sway_->copy(text, QStringLiteral("text/plain;charset=utf-8")));
    ASSERT_TRUE(test::waitUntil([&] { return sway_->paste() == text; }));

    ASSERT_EQ(keys->postPaste(), KeystrokeResult::sent);
    const auto pasted = lineStarting(field, "pasted");
    ASSERT_TRUE(pasted);
    EXPECT_EQ(QByteArray::fromHex(pasted->mid(7)), text);
    EXPECT_EQ(sway_->paste(), text);

    // A second paste goes the same way: nothing was left held down.
    ASSERT_EQ(keys->postPaste(), KeystrokeResult::sent);
    const auto again = lineStarting(field, "pasted");
    ASSERT_TRUE(again);
    EXPECT_EQ(QByteArray::fromHex(again->mid(7)), text);
}

// A loop held busy long past any wait: the keys are reported sent and arrive
// once when it is free again (never a notSent followed by a late Ctrl+V: the
// user was told to press it), and nothing posted refers to the caller's frame.
TEST_F(WaylandPasteAtCursorTest, KeysPostedWhileTheLoopIsBusyArriveOnceItIsFreeAndOnlyOnce) {
    auto made = std::make_unique<WaylandConnection>(sway_->waylandDisplay());
    WaylandConnection* connection = made.get();
    const auto keys = WaylandKeystrokeSynthesizer::connect(std::move(made));
    ASSERT_TRUE(keys);
    test::ChildProcess field;
    ASSERT_TRUE(sway_->startClient(field, test::helperPath("kavra_wayland_text_field"), {},
                                   test::ChildProcess::Output::captured));
    ASSERT_TRUE(lineStarting(field, "focused"));
    const QByteArray first = QByteArrayLiteral("first");
    ASSERT_TRUE(sway_->copy(first));
    ASSERT_TRUE(test::waitUntil([&] { return sway_->paste() == first; }));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy{false};
    ASSERT_TRUE(connection->post([released, &busy] {
        busy = true;
        released.wait();
    }));
    ASSERT_TRUE(test::waitUntil([&] { return busy.load(); }));
    const KeystrokeResult result = keys->postPaste();
    release.set_value();
    ASSERT_EQ(result, KeystrokeResult::sent);
    const auto pasted = lineStarting(field, "pasted");
    ASSERT_TRUE(pasted);
    EXPECT_EQ(QByteArray::fromHex(pasted->mid(7)), first);

    // The next paste is the next one the window sees: no second of the first.
    const QByteArray second = QByteArrayLiteral("second");
    ASSERT_TRUE(sway_->copy(second));
    ASSERT_TRUE(test::waitUntil([&] { return sway_->paste() == second; }));
    ASSERT_EQ(keys->postPaste(), KeystrokeResult::sent);
    const auto next = lineStarting(field, "pasted");
    ASSERT_TRUE(next);
    EXPECT_EQ(QByteArray::fromHex(next->mid(7)), second);
}

TEST_F(WaylandPasteAtCursorTest, WithTheCompositorGoneNothingIsReportedSent) {
    ASSERT_TRUE(useOwnSway());
    const auto keys = WaylandKeystrokeSynthesizer::connect(sway_->waylandDisplay());
    ASSERT_TRUE(keys);
    sway_->kill();
    ASSERT_TRUE(test::waitUntil([&] { return !keys->isTrusted(); }, 10000ms));
    EXPECT_EQ(keys->postPaste(), KeystrokeResult::notSent);
}

}  // namespace
}  // namespace kavra
