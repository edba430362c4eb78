// The desktop backends chosen once at start-up on a Wayland session: sway
// offers data control, a toplevel list and a virtual keyboard (paste at the
// cursor goes through it), all connected side by side, and no
// GlobalShortcuts portal (here no session bus at all), so the hot key is
// left to its own key settings.
#include "DesktopTestSupport.h"
#include "SwaySession.h"

#include "Platform/AccessibilityPermission.h"
#include "Platform/DesktopServices.h"
#include "Platform/FallbackPasteboard.h"
#include "Platform/HotKeyRegistrar.h"
#include "Platform/KeyCapture.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/LinuxDesktopServices.h"
#include "Platform/KeyboardGrabs.h"
#include "Platform/Linux/Wayland/WaylandKeystrokeSynthesizer.h"
#include "Platform/Linux/Wayland/WaylandPasteboard.h"
#include "Platform/Linux/Wayland/WaylandWorkspace.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Platform/Workspace.h"

#include <gtest/gtest.h>

#include <QThread>

namespace kavra {
namespace {

using namespace std::chrono_literals;

TEST(WaylandDesktopChoiceTest, SwayGetsItsVirtualKeyboardAndItsOwnKeySettingsForTheHotKey) {
    QString error;
    const auto sway = test::SwaySession::start(&error);
    ASSERT_TRUE(sway) << error.toStdString();
    // Before anything reads the session.
    sway->exportEnvironment();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavra-no-bus");
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    // A native window in front before start-up: the toplevel list announces
    // it while the list is connected, away from this thread.
    test::ChildProcess field;
    ASSERT_TRUE(sway->startClient(field, test::helperPath("kavra_wayland_text_field"), {QStringLiteral("kavra-field")},
                                  test::ChildProcess::Output::captured));
    {
        const auto entries = std::make_shared<DesktopEntryIndex>(QStringList{});
        WaylandWorkspace watcher(std::make_shared<X11Workspace>(entries, nullptr), entries, nullptr);
        ASSERT_TRUE(test::waitUntil([&] {
            const auto front = watcher.frontmostApplication();
            return front && front->bundleIdentifier == QLatin1String("kavra-field");
        }));
    }

    const DesktopServices desktop = makeLinuxDesktopWithInput();
    // The compositor's clipboard, the X11 one behind it should it go.
    auto* clipboard = dynamic_cast<FallbackPasteboard*>(desktop.pasteboard.get());
    ASSERT_NE(clipboard, nullptr);
    EXPECT_NE(dynamic_cast<WaylandPasteboard*>(clipboard->primary().get()), nullptr);
    auto* workspace = dynamic_cast<WaylandWorkspace*>(desktop.workspace.get());
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->tracksToplevels());
    // It answers on this thread, with what it heard before it came here.
    EXPECT_EQ(workspace->thread(), QThread::currentThread());
    EXPECT_TRUE(test::waitUntil([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->bundleIdentifier == QLatin1String("kavra-field");
    }));
    ASSERT_TRUE(desktop.keystrokes);
    EXPECT_NE(dynamic_cast<WaylandKeystrokeSynthesizer*>(desktop.keystrokes.get()), nullptr);
    ASSERT_TRUE(desktop.accessibility);
    EXPECT_TRUE(desktop.accessibility->isTrusted());
    EXPECT_TRUE(desktop.accessibility->isOffered());
    // Granted with the session: the walkthrough finds it at once and asks nothing.
    EXPECT_EQ(desktop.accessibility->howGranted(), AccessibilityGrant::bySession);

    ASSERT_TRUE(desktop.hotKeys);
    EXPECT_EQ(desktop.hotKeys->desktopName(), QStringLiteral("Sway"));
    const HotKeyRegistration registration = desktop.hotKeys->registerHotKey(
        {.keyCode = keys::keyV, .modifiersRawValue = keys::ctrlFlag | keys::altFlag}, 1);
    EXPECT_EQ(registration.outcome, HotKeyRegistration::Outcome::registered);
    EXPECT_TRUE(test::waitUntil([&] { return desktop.hotKeys->route() == HotKeyRoute::desktopCommand; }, 10000ms));

    // A quit lets go, for good, of the keyboard that is the key capture,
    // though the hot keys are the desktop's: a Ctrl+Z and fg during the quit
    // take nothing back.
    ASSERT_TRUE(desktop.keyCapture);
    auto* keyboard = dynamic_cast<KeyboardGrabs*>(desktop.keyCapture.get());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(desktop.hotKeys->grabbingKeyboard(), keyboard);
    ASSERT_EQ(desktop.keyCapture->start(), KeyCaptureStart::grabbed);
    desktop.hotKeys->letGoOfKeyboardForGood();
    EXPECT_FALSE(desktop.keyCapture->isCapturing());
}

}  // namespace
}  // namespace kavra
