// The Keyboard settings section recording the sidebar's hot key against a
// real X server, with the real hot-key and sidebar managers: keys typed with
// xdotool, the shortcut in force brought by the recorder hook, another
// layout, a key the server keeps, and another client's grab.
#include "HostedModel.h"

#include "Application/AppSettingsCoordinator.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/X11/X11Keyboard.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Views/Components/KeyboardSettingsView.h"
#include "Views/SidebarSetup.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <xcb/xcb.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::xdotool;

const QString inUseText =
    QStringLiteral("This shortcut appears to be in use by another app. Try a different combination.");
const QString reservedText = QStringLiteral("This shortcut is reserved. Try another.");

class ShortcutRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::standIn);
        ASSERT_NE(model, nullptr);
        workspace = test::makeHostedWorkspace();
    }

    void TearDown() override {
        coordinator.reset();
        SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        SidebarHotkeyManager::shared().shutdown();
        if (layoutChanged) test::runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    }

    // The sidebar wired as the entry wires it, then the settings on Keyboard, active.
    void openKeyboardSection() {
        setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
        SettingsWindowEnvironment environment;
        environment.general.openUrl = [](const QUrl&) {};
        environment.general.isSystemTrayAvailable = [] { return true; };
        coordinator = std::make_unique<AppSettingsCoordinator>(std::move(environment));
        coordinator->setAppModel(model.get());
        coordinator->showSettings(SettingsTab::keyboard, true);
        ASSERT_TRUE(test::waitUntil([this] { return coordinator->window() && coordinator->window()->isVisible(); }));
        settingsWindow = QString::number(coordinator->window()->winId());
        ASSERT_TRUE(test::activateWindow(settingsWindow));
        section = coordinator->window()->findChild<KeyboardSettingsView*>();
        ASSERT_NE(section, nullptr);
    }

    // Starts a recording, types `keys` with xdotool and waits for its end.
    void record(const QString& keys) {
        ASSERT_TRUE(test::activateWindow(settingsWindow));
        section->toggleRecording();
        ASSERT_TRUE(section->isRecording());
        ASSERT_EQ(xdotool({QStringLiteral("key"), keys}), 0);
        EXPECT_TRUE(test::waitUntil([this] { return !section->isRecording(); }, 10s)) << keys.toStdString();
    }

    QString status() const { return section->statusMessage().value_or(QString()); }
    QString errorLine() const {
        auto* label = section->findChild<QLabel*>(QStringLiteral("ShortcutRegistrationError"));
        return label && label->isVisibleTo(section) ? label->text() : QString();
    }
    QByteArray stored() const {
        return UserDefaults::standard().dataValue(SidebarHotkeyManager::defaultsKey).value_or(QByteArray());
    }
    bool waitForPanel(bool visible) {
        return test::waitUntil([&] { return SidebarManager::shared().isVisible() == visible; }, 10s);
    }
    void setLayout(const QString& layout) {
        ASSERT_EQ(test::runProgram(QStringLiteral("setxkbmap"), {layout}), 0);
        layoutChanged = true;
        // The keyboard thread reloads its keymap on the mapping notice.
        test::waitUntil([] { return false; }, 500ms);
    }

    std::unique_ptr<AppModel> model;
    std::shared_ptr<X11Workspace> workspace;
    std::unique_ptr<AppSettingsCoordinator> coordinator;
    KeyboardSettingsView* section = nullptr;
    QString settingsWindow;
    bool layoutChanged = false;
};

TEST_F(ShortcutRecordingTest, ARecordedShortcutIsStoredAndTogglesTheSidebarOverAnotherClient) {
    openKeyboardSection();
    record(QStringLiteral("ctrl+shift+k"));
    EXPECT_EQ(status(), QStringLiteral("Shortcut set to Ctrl+Shift+K"));
    EXPECT_EQ(stored(), QByteArray(R"({"keyCode":40,"modifiersRawValue":1179648})"));

    test::TargetField target;
    ASSERT_TRUE(target.open(QStringLiteral("recorded"), test::XdotoolWait::blocking, workspace.get()));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")}), 0);
    EXPECT_TRUE(waitForPanel(true));
    SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
}

// The desktop gives the shortcut in force to its grab, never to our window:
// the recorder hook brings it, and the sidebar does not toggle.
TEST_F(ShortcutRecordingTest, RecordingTheShortcutInForceSetsItAndLeavesTheSidebarHidden) {
    openKeyboardSection();
    record(QStringLiteral("ctrl+alt+v"));
    EXPECT_EQ(status(), QStringLiteral("Shortcut set to Ctrl+Alt+V"));
    test::waitUntil([] { return false; }, 500ms);
    EXPECT_FALSE(SidebarManager::shared().isVisible());
}

TEST_F(ShortcutRecordingTest, KeysAreReadOnTheCurrentLayoutAndServerKeysAreReserved) {
    setLayout(QStringLiteral("de"));
    openKeyboardSection();
    record(QStringLiteral("ctrl+alt+z"));
    EXPECT_EQ(SidebarShortcut::decode(stored())->keyCode, 6u) << status().toStdString();
    // Shift+1 types "!" here; the key is still 1.
    record(QStringLiteral("shift+1"));
    EXPECT_EQ(SidebarShortcut::decode(stored()), (SidebarShortcut{.keyCode = 18, .modifiersRawValue = keys::shiftFlag}))
        << status().toStdString();
    // The server switches consoles on Ctrl+Alt+F2 before any client sees it;
    // the keymap says so, and the manager refuses it.
    const SidebarShortcut vtSwitch{.keyCode = 120, .modifiersRawValue = keys::ctrlFlag | keys::altFlag};
    EXPECT_FALSE(SidebarHotkeyManager::shared().updateShortcut(vtSwitch));
    EXPECT_TRUE(test::waitUntil([this] { return errorLine() == reservedText; }));
}

TEST_F(ShortcutRecordingTest, AnotherClientsGrabShowsInBothLinesAndTheShortcutInForceKeepsWorking) {
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}), 0);
    // Ctrl+Alt+B held by another client, its Num Lock variants left out.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const xcb_keycode_t b = 56;  // "b" on the harness's keymap
    for (const std::uint16_t locks : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK)})
        xcb_grab_key(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks, b, XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
    xcb_flush(other);
    openKeyboardSection();
    record(QStringLiteral("ctrl+alt+b"));
    EXPECT_EQ(status(), inUseText);
    EXPECT_EQ(errorLine(), inUseText);

    test::TargetField target;
    ASSERT_TRUE(target.open(QStringLiteral("grabbed"), test::XdotoolWait::blocking, workspace.get()));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
    EXPECT_TRUE(waitForPanel(true));
    SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
    xcb_disconnect(other);
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
}

TEST_F(ShortcutRecordingTest, AStoredShortcutHeldElsewhereAtLaunchShowsInTheErrorLine) {
    std::shared_ptr<X11Keyboard> other = X11Keyboard::connect();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->registerHotKey({9, keys::ctrlFlag | keys::altFlag}, 1).outcome,
              HotKeyRegistration::Outcome::registered);
    openKeyboardSection();
    EXPECT_EQ(errorLine(), inUseText);
}

}  // namespace
}  // namespace kavra
