// The desktop backends chosen once at start-up on a Wayland session: sway
// offers a virtual keyboard (paste at the cursor goes through it) and no
// GlobalShortcuts portal (here no session bus at all), so the hot key is
// left to its own key settings.
#include "DesktopTestSupport.h"
#include "SwaySession.h"

#include "Platform/AccessibilityPermission.h"
#include "Platform/DesktopServices.h"
#include "Platform/HotKeyRegistrar.h"
#include "Platform/KeyCapture.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyboardGrabs.h"
#include "Platform/Linux/WaylandKeystrokeSynthesizer.h"
#include "Platform/Linux/X11DesktopServices.h"

#include <gtest/gtest.h>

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

    const DesktopServices desktop = withX11Input(DesktopServices{});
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
