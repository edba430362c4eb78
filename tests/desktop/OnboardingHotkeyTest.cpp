// The walkthrough's hot-key page hosted next to the real hot-key and sidebar
// managers, as the entry wires them, against a real X server: a shortcut
// recorded from xdotool's keys becomes the hot key, recording the hot key in
// force reaches the page instead of toggling the sidebar, and a combination
// another client grabbed is refused as in use.
#include "HostedModel.h"

#include "Models/OnboardingState.h"
#include "Platform/KeyCodes.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Views/Onboarding/OnboardingHotkeyStep.h"
#include "Views/Onboarding/ShortcutKeysView.h"
#include "Views/SidebarSetup.h"
#include "Views/Theming.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QWidget>

#include <xcb/xcb.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::xdotool;

// Keys are sent through the X server, so they reach the page by keyboard focus or the hot key by
// its grab, as a user's would. SetUp registers the hot key through the shared managers and gives
// the page those same managers, so a shortcut recorded on the page changes the live grab. A
// recording is always the sequence record, key, recorded, after which the status and the caps tell
// how it ended. Whether a hot key works is tried from another program's window. The managers
// outlive a test, so TearDown hides the sidebar and shuts the hot key down.
class OnboardingHotkeyDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::standIn);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(target.open(QStringLiteral("onboarding-hotkey")));
        setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(test::makeHostedWorkspace()));
        ASSERT_TRUE(SidebarHotkeyManager::shared().isRegistered());
        viewModel = std::make_unique<OnboardingViewModel>(nullptr);
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Walkthrough"));
        applyTheme(window.get(), Theme::light());
        page = new OnboardingHotkeyStep({.preferences = model->preferences(),
                                         .viewModel = *viewModel,
                                         .theme = Theme::light(),
                                         .timers = model->timerSource(),
                                         .hotkeyManager = &SidebarHotkeyManager::shared(),
                                         .sidebarManager = SidebarManager::shared(),
                                         .onComplete = [] {}},
                                        window.get());
        page->setGeometry(0, 0, 600, 520);
        window->resize(600, 520);
        window->show();
        ASSERT_TRUE(focusWalkthrough());
    }

    void TearDown() override {
        // Deletes the page with it, as its child, while the managers, view model and preferences
        // it was given still exist.
        window.reset();
        SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        SidebarHotkeyManager::shared().shutdown();
    }

    bool focusWalkthrough() {
        return test::activateWindow(QString::number(window->winId())) &&
               test::waitUntil([&] { return window->isActiveWindow(); });
    }
    // Starts a recording with the walkthrough in front.
    bool record() {
        // Synthesized keys go to the window with the focus, so a recording started without it
        // would never see them.
        if (!focusWalkthrough()) return false;
        page->recordButton()->click();
        return page->isRecording();
    }
    bool key(const char* combination) {
        return xdotool({QStringLiteral("key"), QString::fromLatin1(combination)}) == 0;
    }
    bool recorded() {
        // Tells only that the recording ended, which a refused combination does as well; the
        // status message tells the two apart.
        return test::waitUntil([&] { return !page->isRecording(); });
    }
    QString status() const { return page->statusMessage().value_or(QString()); }
    QStringList caps() const {
        QStringList texts;
        for (ShortcutKeyView* cap : page->keysView()->caps()) texts << cap->key();
        return texts;
    }
    static bool sidebarVisible(bool visible) {
        return test::waitUntil([&] { return SidebarManager::shared().isVisible() == visible; });
    }
    // Presses `combination` over the target and tells whether the sidebar came up.
    bool toggles(const char* combination) {
        // With the target in front, the page has no focus and the press can open the sidebar only
        // through the grab. The sidebar is hidden again before returning, so that the next check
        // starts from a hidden one.
        if (!test::activateWindow(target.window) || !key(combination)) return false;
        if (!sidebarVisible(true)) return false;
        SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        return sidebarVisible(false);
    }

    std::unique_ptr<AppModel> model;
    test::TargetField target;
    std::unique_ptr<OnboardingViewModel> viewModel;
    std::unique_ptr<QWidget> window;
    OnboardingHotkeyStep* page = nullptr;
};

TEST_F(OnboardingHotkeyDesktopTest, ARecordedShortcutBecomesTheHotKeyAndRecordingItAgainOpensNoSidebar) {
    ASSERT_TRUE(record());
    ASSERT_TRUE(key("ctrl+alt+k"));
    ASSERT_TRUE(recorded());
    EXPECT_EQ(status(), QStringLiteral("Shortcut set to Ctrl+Alt+K"));
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "K"}));

    EXPECT_TRUE(toggles("ctrl+alt+k"));
    ASSERT_TRUE(test::activateWindow(target.window));
    ASSERT_TRUE(key("ctrl+alt+v"));
    // Absence can be shown only by waiting: a passing check takes the whole 1.5 seconds.
    EXPECT_FALSE(test::waitUntil([] { return SidebarManager::shared().isVisible(); }, 1500ms));

    // The hot key in force is grabbed on the root window: the recorder hook
    // brings it to the page, and the sidebar stays down.
    ASSERT_TRUE(record());
    ASSERT_TRUE(key("ctrl+alt+k"));
    ASSERT_TRUE(recorded());
    EXPECT_EQ(status(), QStringLiteral("Shortcut set to Ctrl+Alt+K"));
    EXPECT_FALSE(test::waitUntil([] { return SidebarManager::shared().isVisible(); }, 1500ms));

    ASSERT_TRUE(record());
    ASSERT_TRUE(key("shift+1"));
    ASSERT_TRUE(recorded());
    EXPECT_EQ(SidebarHotkeyManager::shared().currentShortcut(),
              (SidebarShortcut{.keyCode = 18, .modifiersRawValue = keys::shiftFlag}));
    // The cap names the key, 1, and not the character that Shift+1 types.
    EXPECT_EQ(caps(), (QStringList{"Shift", "1"}));
}

TEST_F(OnboardingHotkeyDesktopTest, ACombinationAnotherClientGrabbedIsInUseAndTheOldOneStays) {
    ASSERT_TRUE(record());
    ASSERT_TRUE(key("ctrl+alt+k"));
    ASSERT_TRUE(recorded());

    // Another client grabs Ctrl+Alt+B without the Num Lock variant; with Num
    // Lock on, the press comes to our window and our grab is refused.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_keycode_t keycode = 0;
    {
        const xcb_setup_t* setup = xcb_get_setup(other);
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            other, xcb_get_keyboard_mapping(other, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
            nullptr);
        ASSERT_NE(mapping, nullptr);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        // The reply holds one row of keysyms per keycode, and the first entry of a row is the
        // unshifted one. With a lowest keycode of 8 and 7 entries per row, keycode 56 starts at
        // (56 - 8) * 7 = 336. The search stops at the first match, and 0 remains if there is none.
        for (int code = setup->min_keycode; code <= setup->max_keycode && !keycode; ++code)
            if (syms[(code - setup->min_keycode) * mapping->keysyms_per_keycode] == 'b') keycode = code;
        std::free(mapping);
    }
    ASSERT_NE(keycode, 0);
    xcb_void_cookie_t grab = xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, keycode,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // The checked request reports a failed grab here; null means that the other client now holds
    // the combination.
    ASSERT_EQ(xcb_request_check(other, grab), nullptr);
    ASSERT_TRUE(key("Num_Lock"));

    ASSERT_TRUE(record());
    ASSERT_TRUE(key("ctrl+alt+b"));
    ASSERT_TRUE(recorded());
    EXPECT_EQ(status(),
              QStringLiteral("This shortcut appears to be in use by another app. Try a different combination."));
    EXPECT_EQ(page->statusLook(), OnboardingHotkeyStep::StatusLook::warning);
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "K"}));
    // Num Lock is still on, so this also needs the kept hot key to work with the lock set.
    EXPECT_TRUE(toggles("ctrl+alt+k"));

    // The second press switches the lock back, since the server's keyboard state would otherwise
    // carry over to later tests. Disconnecting then releases the other client's grab.
    ASSERT_TRUE(key("Num_Lock"));
    xcb_disconnect(other);
}

}  // namespace
}  // namespace kavra
