/*
 * Drives SidebarHotkeyManager against a fake registrar and a preferences store in a temporary
 * directory, so no real key is grabbed. A manager reads its stored shortcut when it is built and
 * registers it once setup hands it the registrar. The tests script refusals in the registrar's
 * lists beforehand, then compare three things that must agree: the shortcut in force, the stored
 * bytes and the registrar's record of attempts and registrations. Presses reach their handler
 * through the event loop, so a test has to call processEvents before it counts activations.
 */
#include "Services/Hotkeys/SidebarHotkeyManager.h"

#include "fakes/FakeHotKeyRegistrar.h"
#include "support/TempDir.h"

#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <memory>

using namespace kavra;
using namespace kavra::test;

namespace {

constexpr std::uint64_t ctrl = SidebarShortcut::ctrlFlag;
constexpr std::uint64_t alt = SidebarShortcut::altFlag;
constexpr std::uint64_t shift = SidebarShortcut::shiftFlag;

// Turns a shortcut into the registrar's own form, so one value can script a refusal, simulate a
// press and be compared with what was registered.
HotKey hotKey(const SidebarShortcut& shortcut) { return {shortcut.keyCode, shortcut.modifiersRawValue}; }

class SidebarHotkeyManagerTest : public ::testing::Test {
protected:
    // The manager works on the fixture's defaults through a pointer. A test keeps the manager as a
    // local, so it is gone before the defaults are.
    std::unique_ptr<SidebarHotkeyManager> makeManager() { return std::make_unique<SidebarHotkeyManager>(&defaults); }
    void setUpWithRegistrar(SidebarHotkeyManager& manager) { manager.setup(registrar); }

    TempDir dir;
    // Has to stay below dir: members are initialised in the order they are declared, and the path
    // comes from dir.
    UserDefaults defaults{dir.filePath(QStringLiteral("prefs.json"))};
    // Shared with the manager at setup. The fixture's own reference lets a test look at the fake
    // even after shutdown.
    std::shared_ptr<FakeHotKeyRegistrar> registrar = std::make_shared<FakeHotKeyRegistrar>();
    const SidebarShortcut ctrlAltB{.keyCode = 11, .modifiersRawValue = ctrl | alt};
    const SidebarShortcut ctrlShiftV{.keyCode = 9, .modifiersRawValue = ctrl | shift};
};

}  // namespace

// Garbage, a missing member or a disallowed stored shortcut give the default;
// the stored bytes stay as they were.
TEST_F(SidebarHotkeyManagerTest, UnusableStoredShortcutsLoadAsTheDefaultAndStayStored) {
    // Three ways to be unusable: bytes that are not JSON, an object with a key code but no
    // modifiers, and a complete encoding of Ctrl alone with key 8, which decodes but is not
    // allowed.
    const QByteArray stored[] = {QByteArray("garbage"), QByteArray(R"({"keyCode":9})"),
                                 SidebarShortcut{.keyCode = 8, .modifiersRawValue = ctrl}.encoded()};
    for (const QByteArray& bytes : stored) {
        defaults.setData(SidebarHotkeyManager::defaultsKey, bytes);
        // Built anew for each case, because the stored bytes are read at construction; setup is
        // not needed for that.
        const auto manager = makeManager();
        EXPECT_EQ(manager->currentShortcut(), SidebarShortcut::defaultShortcut()) << bytes.toStdString();
        EXPECT_EQ(defaults.dataValue(SidebarHotkeyManager::defaultsKey), bytes);
    }
    // The counterpart: a usable shortcut under the same key does load, so the defaults above come
    // from the bytes and not from a key that is not read.
    defaults.setData(SidebarHotkeyManager::defaultsKey, ctrlShiftV.encoded());
    EXPECT_EQ(makeManager()->currentShortcut(), ctrlShiftV);
}

TEST_F(SidebarHotkeyManagerTest, SetupRegistersTheShortcutAndPressesReachTheHandlerOnALaterTurn) {
    const auto manager = makeManager();
    int activations = 0;
    manager->setActivationHandler([&](const QString&) { ++activations; });
    setUpWithRegistrar(*manager);
    ASSERT_EQ(registrar->registered.size(), 1u);
    // Setup takes identifier 1, which is why the numbers of later updates start at 2.
    EXPECT_EQ(registrar->registered.begin()->second.identifier, 1u);
    EXPECT_FALSE(manager->registrationError().has_value());

    ASSERT_TRUE(registrar->press(hotKey(SidebarShortcut::defaultShortcut())));
    // The registrar has accepted the press, but the handler is only queued: the count is 0 here
    // and becomes 1 once the events are processed.
    EXPECT_EQ(activations, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 1);

    // Shutdown has to undo both halves of setup, the registered key and the press handler left
    // with the registrar.
    manager->shutdown();
    EXPECT_TRUE(registrar->registered.empty());
    EXPECT_FALSE(registrar->hasPressHandler());
}

TEST_F(SidebarHotkeyManagerTest, UpdatesRegisterTheNewKeyBeforeReleasingTheOldAndNumberThemFromTwo) {
    const auto manager = makeManager();
    setUpWithRegistrar(*manager);
    QList<SidebarShortcut> published;
    manager->observeShortcut(manager.get(), [&](const SidebarShortcut& s) { published << s; });

    // The window a change comes from goes with its registration alone (a
    // desktop that asks shows its question over it).
    manager->setAskingWindow(0x2a00009);
    EXPECT_TRUE(manager->updateShortcut(ctrlShiftV));
    EXPECT_TRUE(manager->updateShortcut(ctrlAltB));
    // One entry for each attempt: 0 at setup, the window for the first update, 0 again for the
    // second. The window is used up by one registration and must be set again for the next change.
    EXPECT_EQ(registrar->askingWindows, (std::vector<std::uint32_t>{0, 0x2a00009, 0}));
    ASSERT_EQ(registrar->attempts.size(), 3u);
    EXPECT_EQ(registrar->attempts[1].identifier, 2u);
    EXPECT_EQ(registrar->attempts[2].identifier, 3u);
    // Three attempts leave one registration, so the keys numbered 1 and 2 were released along the
    // way.
    ASSERT_EQ(registrar->registered.size(), 1u);
    EXPECT_EQ(registrar->registered.begin()->second.key, hotKey(ctrlAltB));
    EXPECT_EQ(SidebarShortcut::decode(*defaults.dataValue(SidebarHotkeyManager::defaultsKey)), ctrlAltB);

    QCoreApplication::processEvents();
    // Two updates give three values, because an observer is first told the shortcut in force when
    // it began to observe.
    EXPECT_EQ(published, (QList<SidebarShortcut>{SidebarShortcut::defaultShortcut(), ctrlShiftV, ctrlAltB}));

    // The combination in force again: no new registration, error cleared.
    EXPECT_TRUE(manager->updateShortcut(ctrlAltB));
    EXPECT_EQ(registrar->attempts.size(), 3u);
    EXPECT_TRUE(manager->resetToDefault());
    EXPECT_EQ(manager->currentShortcut(), SidebarShortcut::defaultShortcut());
}

TEST_F(SidebarHotkeyManagerTest, RefusalsKeepThePreviousKeyWorkingAndSayWhy) {
    const auto manager = makeManager();
    setUpWithRegistrar(*manager);
    // The two lists make the fake refuse for different reasons: a key held by others ends as
    // inUseByAnotherApp, one absent from the keymap as failed, with -1 in the message.
    registrar->heldByOthers.push_back(hotKey(ctrlAltB));
    const SidebarShortcut f13{.keyCode = 105, .modifiersRawValue = ctrl};
    registrar->notInKeymap.push_back(hotKey(f13));

    EXPECT_FALSE(manager->updateShortcut(ctrlAltB));
    ASSERT_TRUE(manager->registrationError().has_value());
    EXPECT_EQ(manager->registrationError()->kind, HotkeyRegistrationError::Kind::inUseByAnotherApp);
    EXPECT_EQ(manager->registrationError()->userMessage(),
              QStringLiteral("This shortcut appears to be in use by another app. Try a different combination."));

    EXPECT_FALSE(manager->updateShortcut(f13));
    EXPECT_EQ(manager->registrationError()->kind, HotkeyRegistrationError::Kind::failed);
    EXPECT_EQ(manager->registrationError()->userMessage(), QStringLiteral("Could not register this shortcut (-1)."));

    // Counted after the two refusals that did reach the registrar. Ctrl alone with key 9, and key
    // 9 with no modifier, must be turned down before the registrar is asked, so the count may not
    // grow.
    const std::size_t attempts = registrar->attempts.size();
    for (const SidebarShortcut& reserved : {SidebarShortcut{.keyCode = 9, .modifiersRawValue = ctrl},
                                            SidebarShortcut{.keyCode = 9, .modifiersRawValue = 0}}) {
        EXPECT_FALSE(manager->updateShortcut(reserved));
        EXPECT_EQ(manager->registrationError()->kind, HotkeyRegistrationError::Kind::reserved);
    }
    EXPECT_EQ(registrar->attempts.size(), attempts);

    // After four refusals nothing has moved: a new shortcut takes effect and is stored only once
    // it is accepted.
    EXPECT_EQ(manager->currentShortcut(), SidebarShortcut::defaultShortcut());
    EXPECT_FALSE(defaults.contains(SidebarHotkeyManager::defaultsKey));
    EXPECT_TRUE(registrar->press(hotKey(SidebarShortcut::defaultShortcut())));
}

// Refused at start, the shortcut in force is not reported as working when it
// is chosen again: it is registered anew, and works once the other client let go.
TEST_F(SidebarHotkeyManagerTest, ReChoosingAShortcutWhoseRegistrationFailedRegistersIt) {
    // Scripted before setup, so that the very first registration fails and the manager is left
    // with a shortcut in force but none registered.
    registrar->heldByOthers.push_back(hotKey(SidebarShortcut::defaultShortcut()));
    const auto manager = makeManager();
    setUpWithRegistrar(*manager);
    EXPECT_FALSE(manager->isRegistered());
    EXPECT_EQ(manager->registrationError()->kind, HotkeyRegistrationError::Kind::inUseByAnotherApp);

    // Choosing the shortcut in force skips registration only while it is registered. Here it must
    // be tried again, and the fake still refuses it.
    EXPECT_FALSE(manager->resetToDefault());
    EXPECT_EQ(manager->registrationError()->kind, HotkeyRegistrationError::Kind::inUseByAnotherApp);

    registrar->heldByOthers.clear();
    EXPECT_TRUE(manager->resetToDefault());
    EXPECT_TRUE(manager->isRegistered());
    EXPECT_FALSE(manager->registrationError().has_value());
    EXPECT_TRUE(registrar->press(hotKey(SidebarShortcut::defaultShortcut())));
}

TEST_F(SidebarHotkeyManagerTest, BeforeSetupAChosenShortcutIsKeptAndRegisteredAtSetup) {
    const auto manager = makeManager();
    // With no registrar yet there is nothing to refuse the key, so the update succeeds and setup
    // registers this shortcut instead of the default.
    EXPECT_TRUE(manager->updateShortcut(ctrlShiftV));
    setUpWithRegistrar(*manager);
    ASSERT_EQ(registrar->registered.size(), 1u);
    EXPECT_EQ(registrar->registered.begin()->second.key, hotKey(ctrlShiftV));
}

// A combination the keymap gives to the X server is refused like the editing
// chords, on update and for a stored one at set-up (the default takes over,
// the stored bytes stay).
TEST_F(SidebarHotkeyManagerTest, CombinationsTheServerTakesAreReservedAtUpdateAndAtSetup) {
    const SidebarShortcut vtSwitch{.keyCode = 120, .modifiersRawValue = ctrl | alt};
    registrar->reservedByServer.push_back(hotKey(vtSwitch));
    defaults.setData(SidebarHotkeyManager::defaultsKey, vtSwitch.encoded());
    const auto manager = makeManager();
    // The check at loading lets this one through. That the server takes it is known only to the
    // registrar, so it stays in force until setup.
    EXPECT_EQ(manager->currentShortcut(), vtSwitch);
    setUpWithRegistrar(*manager);
    EXPECT_EQ(manager->currentShortcut(), SidebarShortcut::defaultShortcut());
    // The error stays although the default was registered successfully, since it tells why the
    // stored choice is not the one in force.
    ASSERT_TRUE(manager->registrationError().has_value());
    EXPECT_EQ(manager->registrationError()->kind, HotkeyRegistrationError::Kind::reserved);
    EXPECT_TRUE(registrar->press(hotKey(SidebarShortcut::defaultShortcut())));
    EXPECT_EQ(defaults.dataValue(SidebarHotkeyManager::defaultsKey), vtSwitch.encoded());

    const std::size_t attempts = registrar->attempts.size();
    EXPECT_FALSE(manager->updateShortcut(vtSwitch));
    EXPECT_EQ(manager->registrationError()->kind, HotkeyRegistrationError::Kind::reserved);
    EXPECT_EQ(registrar->attempts.size(), attempts);

    // A failure with a code of its own puts that code in the message, 2 here where a key missing
    // from the keymap gives -1.
    registrar->failingWith.push_back({hotKey(ctrlShiftV), 2});  // BadValue
    EXPECT_FALSE(manager->updateShortcut(ctrlShiftV));
    EXPECT_EQ(manager->registrationError()->userMessage(), QStringLiteral("Could not register this shortcut (2)."));
}

// While a recorder holds the hook, a press of the hot key is its, not the
// sidebar's; the hold ends when released or when its holder goes.
TEST_F(SidebarHotkeyManagerTest, TheRecorderHookTakesHotKeyPressesWhileHeld) {
    const auto manager = makeManager();
    int activations = 0;
    manager->setActivationHandler([&](const QString&) { ++activations; });
    setUpWithRegistrar(*manager);
    const HotKey key = hotKey(SidebarShortcut::defaultShortcut());

    std::vector<SidebarShortcut> recorded;
    auto holder = std::make_unique<QObject>();
    // The holder does two jobs: it is the identity a release must match, and its lifetime bounds
    // the hold.
    manager->holdRecorderHook(holder.get(), [&](const SidebarShortcut& s) { recorded.push_back(s); });
    EXPECT_TRUE(manager->isRecorderHookHeld());
    ASSERT_TRUE(registrar->press(key));
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 0);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], SidebarShortcut::defaultShortcut());

    QObject other;
    // A release by an object that does not hold the hook changes nothing, so one recorder cannot
    // end another's hold.
    manager->releaseRecorderHook(&other);
    EXPECT_TRUE(manager->isRecorderHookHeld());
    manager->releaseRecorderHook(holder.get());
    registrar->press(key);
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 1);

    manager->holdRecorderHook(holder.get(), [&](const SidebarShortcut& s) { recorded.push_back(s); });
    // Destroyed without a release. The hold has to end with it, so the next press is the second
    // activation and the recorded list stays at one.
    holder.reset();
    EXPECT_FALSE(manager->isRecorderHookHeld());
    registrar->press(key);
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(recorded.size(), 1u);
}
