// The sidebar hosted as the entry hosts it, against a real X server: the
// global hot key, the panel's placement, key capture with replay into the
// active window, the secure path and a stalled main thread.
#include "HostedModel.h"
#include "X11Probe.h"

#include "Platform/DesktopServices.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/X11/X11Keyboard.h"
#include "Platform/Linux/X11/X11WindowCompositing.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Views/SidebarSetup.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::activeWindow;
using test::ChildProcess;
using test::xdotool;

// Whether any key is down on any keyboard of the server (the XTest one too).
bool anyKeyDown() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    bool down = !keymap;
    for (int i = 0; keymap && i < 32; ++i) down = down || keymap->keys[i];
    std::free(keymap);
    xcb_disconnect(c);
    return down;
}

const SidebarShortcut ctrlAltB{.keyCode = 11, .modifiersRawValue = keys::ctrlFlag | keys::altFlag};

class SidebarDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::standIn);
        ASSERT_NE(model, nullptr);
        workspace = test::makeHostedWorkspace();
        ASSERT_TRUE(target.open(QStringLiteral("sidebar"), test::XdotoolWait::blocking, workspace.get()));
        targetWindow = target.window;
        fieldFile = target.fieldFile;
        keyLog = target.keyLog;
    }

    void TearDown() override {
        SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        SidebarHotkeyManager::shared().shutdown();
    }

    void wire() {
        setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
        SidebarManager::shared().setKeyRouter([this](const SidebarKeyEvent& event) {
            routed << event.keyCode;
            return event.keyCode == keys::keyDown ? KeyDisposition::consumed : KeyDisposition::declined;
        });
    }

    bool pressHotKey() { return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) == 0; }
    // Runs xdotool with `arguments` while the main thread is busy for `busy`
    // from its start, then serves events until it ends; whether it succeeded.
    static bool typeWhileBusy(const QStringList& arguments, std::chrono::milliseconds busy) {
        ChildProcess typist;
        if (!typist.start(QStringLiteral("xdotool"), arguments)) return false;
        std::this_thread::sleep_for(busy);
        std::optional<int> status;
        test::waitUntil([&] { return (status = typist.wait(0ms)).has_value(); });
        return status == 0;
    }
    // A ceiling, not an expectation: the first show builds the panel, which
    // takes seconds under the sanitizers beside other desktop suites.
    bool waitForPanel(bool visible) {
        return test::waitUntil([&] { return SidebarManager::shared().isVisible() == visible; }, 15s) &&
               test::waitUntil([&] { return !visible || SidebarManager::shared().panel()->alpha() == 1.0; }, 15s);
    }
    // The target's key presses, modifier keys left out (the hot key's reach
    // it before the hot key's own key does).
    QStringList keyPresses() const {
        QStringList presses;
        for (const QByteArray& line : test::fileContents(keyLog).split('\n')) {
            if (!line.startsWith("press ")) continue;
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 3 && keys::isModifierKeysym(fields[1].toUInt(nullptr, 16))) continue;
            presses << QString::fromLatin1(line.mid(6));
        }
        return presses;
    }

    std::unique_ptr<AppModel> model;
    std::shared_ptr<X11Workspace> workspace;
    test::TargetField target;
    QString targetWindow;
    QString fieldFile;
    QString keyLog;
    QList<std::uint32_t> routed;
};

TEST_F(SidebarDesktopTest, TheHotKeyShowsThePanelAtTheRightEdgeWithoutTakingTheFocusAndHidesItAgain) {
    wire();
    ASSERT_TRUE(SidebarHotkeyManager::shared().isRegistered());
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(true));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = SidebarManager::shared().panel()->frame();
    EXPECT_EQ(frame, QRect(work.x() + work.width() - 520, work.y(), 520, work.height()));
    EXPECT_EQ(activeWindow(), targetWindow);
    EXPECT_TRUE(SidebarManager::shared().keyboardActive());
    // On every desktop.
    QByteArray desktop;
    const auto* panel = dynamic_cast<QWidget*>(SidebarManager::shared().panel());
    ASSERT_NE(panel, nullptr);
    test::runProgram(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), QString::number(panel->winId()), QStringLiteral("_NET_WM_DESKTOP")},
                     std::nullopt, 5000ms, &desktop);
    EXPECT_TRUE(desktop.contains("4294967295")) << desktop.toStdString();

    const QString shot = QStringLiteral(KAVRA_SOURCE_DIR "/docs/screenshots/sidebar-panel.png");
    if (qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) {
        QDir().mkpath(QFileInfo(shot).path());
        test::waitUntil([] { return false; }, 300ms);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    }

    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(false));
    EXPECT_EQ(activeWindow(), targetWindow);
}

TEST_F(SidebarDesktopTest, ConsumedKeysGoNowhereAndDeclinedOnesReachTheTargetInOrder) {
    wire();
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(true));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Tab"), QStringLiteral("ctrl+c")}),
              0);
    ASSERT_TRUE(test::waitUntil([&] { return keyPresses().size() >= 2; }));
    // Tab (ff09) plain, then c (63) with Control (4); Down (ff54) never arrived.
    EXPECT_EQ(keyPresses(), (QStringList{QStringLiteral("ff09 0"), QStringLiteral("63 4")}));
    EXPECT_EQ(routed, (QList<std::uint32_t>{keys::keyDown, keys::keyTab, keys::keyC}));
    // A declined key still held when it is answered: its replay must not be
    // dropped as a second press of a key already down.
    ASSERT_EQ(xdotool({QStringLiteral("keydown"), QStringLiteral("Tab")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return keyPresses().size() >= 3; }));
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("Tab")}), 0);
    EXPECT_EQ(keyPresses().mid(2), QStringList{QStringLiteral("ff09 0")});

    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(false));
    ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("ab")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile).endsWith("ab"); }));
    const QStringList presses = keyPresses();
    EXPECT_EQ(presses.mid(presses.size() - 2), (QStringList{QStringLiteral("61 0"), QStringLiteral("62 0")}));
    EXPECT_TRUE(test::waitUntil([] { return !anyKeyDown(); }));
}

// A key that hides the sidebar is let go after the capture ended: its next
// press, at the next showing, is a press and not a repeat of a held key.
TEST_F(SidebarDesktopTest, AKeyLetGoAfterTheSidebarHidItIsAFreshPressAtTheNextShowing) {
    setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
    QList<bool> returnRepeats;
    SidebarManager::shared().setKeyRouter([&](const SidebarKeyEvent& event) {
        if (event.keyCode != keys::keyReturn) return KeyDisposition::declined;
        returnRepeats << event.isRepeat;
        if (!event.isRepeat) SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        return KeyDisposition::consumed;
    });
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        ASSERT_TRUE(pressHotKey());
        ASSERT_TRUE(waitForPanel(true));
        ASSERT_EQ(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+Return")}), 0);
        ASSERT_TRUE(waitForPanel(false));
        ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+Return")}), 0);
        ASSERT_TRUE(test::waitUntil([] { return !anyKeyDown(); }));
    }
    EXPECT_EQ(returnRepeats, (QList<bool>{false, false}));
}

TEST_F(SidebarDesktopTest, AShortcutHeldByAnotherClientIsRefusedAndTheOldOneKeepsWorking) {
    const std::shared_ptr<X11Keyboard> other = X11Keyboard::connect();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->registerHotKey({ctrlAltB.keyCode, ctrlAltB.modifiersRawValue}, 1).outcome,
              HotKeyRegistration::Outcome::registered);
    wire();
    SidebarHotkeyManager& hotkeys = SidebarHotkeyManager::shared();
    EXPECT_FALSE(hotkeys.updateShortcut(ctrlAltB));
    ASSERT_TRUE(hotkeys.registrationError().has_value());
    EXPECT_EQ(hotkeys.registrationError()->userMessage(),
              QStringLiteral("This shortcut appears to be in use by another app. Try a different combination."));
    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(true));
    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(false));

    hotkeys.shutdown();
    EXPECT_EQ(other->registerHotKey({9, keys::ctrlFlag | keys::altFlag}, 2).outcome,
              HotKeyRegistration::Outcome::registered);
}

TEST_F(SidebarDesktopTest, AHotKeyHeldAtStartIsRegisteredWhenChosenAgainOnceFree) {
    std::shared_ptr<X11Keyboard> other = X11Keyboard::connect();
    ASSERT_NE(other, nullptr);
    const auto held = other->registerHotKey({9, keys::ctrlFlag | keys::altFlag}, 1);
    ASSERT_EQ(held.outcome, HotKeyRegistration::Outcome::registered);
    wire();
    SidebarHotkeyManager& hotkeys = SidebarHotkeyManager::shared();
    EXPECT_FALSE(hotkeys.isRegistered());
    EXPECT_FALSE(hotkeys.resetToDefault());

    other->unregisterHotKey(*held.reference);
    EXPECT_TRUE(hotkeys.resetToDefault());
    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(true));
}

TEST_F(SidebarDesktopTest, AKeyboardHeldElsewhereTakesTheSecurePathAndTheHideGivesTheFocusBack) {
    wire();
    // Another client holds the keyboard, as a screen locker would; its
    // connection is closed on every way out of the test.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> locker(xcb_connect(nullptr, nullptr),
                                                                              &xcb_disconnect);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(locker.get())).data->root;
    std::free(xcb_grab_keyboard_reply(
        locker.get(),
        xcb_grab_keyboard(locker.get(), 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));

    // A press the desktop gave a token: the panel's activation carries its time.
    test::RootMessageWatch requests;
    SidebarManager::shared().toggleSidebarFromHotkey(QStringLiteral("hot-key-press_TIME31337"));
    ASSERT_TRUE(waitForPanel(true));
    EXPECT_EQ(SidebarManager::shared().keyCaptureState(), SidebarKeyCaptureState::focusedPanelMonitor);

    xcb_ungrab_keyboard(locker.get(), XCB_CURRENT_TIME);
    xcb_flush(locker.get());
    ASSERT_TRUE(test::waitUntil([] { return SidebarManager::shared().panel()->isKey(); }));
    const auto panelWindow =
        static_cast<std::uint32_t>(dynamic_cast<QWidget*>(SidebarManager::shared().panel())->winId());
    EXPECT_TRUE(test::waitUntil([&] {
        for (const auto& request : requests.activationRequests())
            if (request.window == panelWindow && request.time == 31337) return true;
        return false;
    }));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Down")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return routed.contains(keys::keyDown); }));

    SidebarManager::shared().hideSidebar();
    ASSERT_TRUE(waitForPanel(false));
    EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == targetWindow; }));
}

// Typing starts a search at once after the hot key, and the field takes the
// focus a moment later: a space typed while it does so is part of the query,
// whether it comes before the move (20 ms between keys), around it (60 ms)
// or after it (120 ms).
TEST_F(SidebarDesktopTest, AQueryOfSeveralWordsTypedRightAfterTheShowKeepsItsSpacesAtAnyPace) {
    setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
    SidebarManager& sidebar = SidebarManager::shared();
    qsizetype taken = 0;  // keys the sidebar took up
    sidebar.setKeyRouter([&](const SidebarKeyEvent& event) {
        ++taken;
        return sidebar.handleKey(event) ? KeyDisposition::consumed : KeyDisposition::declined;
    });
    const QString query = QStringLiteral("moon ok sel");
    for (const int delay : {20, 60, 120}) {
        SCOPED_TRACE(testing::Message() << delay << " ms between keys");
        // A main thread that misses a key's answer (a sanitized build beside
        // other suites) lets the keys pass on to the target: shown anew then.
        bool typedIntoTheSidebar = false;
        for (int attempt = 0; attempt < 5 && !typedIntoTheSidebar; ++attempt) {
            model->sidebarResults().setSearchQuery(QString());
            taken = 0;
            ASSERT_TRUE(pressHotKey());
            ASSERT_TRUE(waitForPanel(true));
            ASSERT_TRUE(test::waitUntil([&] { return sidebar.keyboardActive(); }));
            ASSERT_EQ(test::xdotoolServingEvents(
                          {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delay), query}),
                      0);
            typedIntoTheSidebar = test::waitUntil([&] { return taken == query.size(); }, 5s);
            if (!typedIntoTheSidebar) {
                sidebar.hideSidebar(SidebarManager::HideAnimation::immediately);
                ASSERT_TRUE(waitForPanel(false));
            }
        }
        ASSERT_TRUE(typedIntoTheSidebar);
        const auto* panel = dynamic_cast<QWidget*>(sidebar.panel());
        ASSERT_NE(panel, nullptr);
        const auto* field = panel->findChild<QLineEdit*>(QStringLiteral("SidebarSearchField"));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return field->text() == query && panel->focusWidget() == field; }))
            << field->text().toStdString();
        EXPECT_EQ(model->sidebarResults().searchQuery().toStdString(), query.toStdString());
        sidebar.hideSidebar(SidebarManager::HideAnimation::immediately);
        ASSERT_TRUE(waitForPanel(false));
    }
}

// The keyboard is taken at the hot key's press, before the main thread
// decides: when its press opens no sidebar, or the main thread does not take
// the press up (blocked here on xdotool itself), the keys typed at once reach
// the target whole and in order.
TEST_F(SidebarDesktopTest, KeysTypedAtOnceAfterAHotKeyThatOpensNothingReachTheTargetInOrder) {
    wire();
    int presses = 0;
    SidebarHotkeyManager::shared().setActivationHandler([&](const QString&) { ++presses; });
    struct Case {
        const char* name;
        test::XdotoolWait wait;
        const char* typed;
    };
    for (const Case& c : {Case{"main thread answering", test::XdotoolWait::servingEvents, "hold"},
                          Case{"main thread blocked", test::XdotoolWait::blocking, "stall"}}) {
        SCOPED_TRACE(c.name);
        const QByteArray before = test::fileContents(fieldFile);
        const QStringList arguments{QStringLiteral("key"),  QStringLiteral("ctrl+alt+v"),
                                    QStringLiteral("type"), QStringLiteral("--delay"),
                                    QStringLiteral("20"),   QString::fromLatin1(c.typed)};
        ASSERT_EQ(
            c.wait == test::XdotoolWait::servingEvents ? test::xdotoolServingEvents(arguments) : xdotool(arguments), 0);
        EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile) == before + c.typed; }))
            << test::fileContents(fieldFile).constData();
        EXPECT_TRUE(test::waitUntil([] { return !anyKeyDown(); }));
    }
    EXPECT_EQ(presses, 2);
    SidebarHotkeyManager::shared().setActivationHandler({});
    EXPECT_FALSE(SidebarManager::shared().isVisible());
    EXPECT_EQ(activeWindow(), targetWindow);
}

// Round after round, keys typed fast after a hot key whose press opens
// nothing: each give-back of the held keys meets keys still coming to the
// hold's grab, which must neither fall behind the keys typed after the grab
// ends nor be lost.
TEST_F(SidebarDesktopTest, KeysTypedFastAfterHotKeysThatOpenNothingReachTheTargetInOrderRoundAfterRound) {
    wire();
    int presses = 0;
    SidebarHotkeyManager::shared().setActivationHandler([&](const QString&) { ++presses; });
    const QByteArray typed = "pack my box";
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QByteArray before = test::fileContents(fieldFile);
        ASSERT_EQ(
            test::xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("ctrl+alt+v"), QStringLiteral("type"),
                                        QStringLiteral("--delay"), QStringLiteral("8"), QString::fromLatin1(typed)}),
            0);
        EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile) == before + typed; }))
            << test::fileContents(fieldFile).mid(before.size()).constData();
        ASSERT_TRUE(test::waitUntil([] { return !anyKeyDown(); }));
    }
    EXPECT_EQ(presses, 10);
    SidebarHotkeyManager::shared().setActivationHandler({});
    EXPECT_FALSE(SidebarManager::shared().isVisible());
}

// The hot key's press taken up late, as on a busy machine: the hot key and a
// word come while the main thread is busy, at the press or just after the
// sidebar shows (its first frames are drawn then). Every letter is the
// sidebar's and none reaches the target, however late the sidebar opens or
// first answers; the first opening (which makes the panel) as well as later ones.
TEST_F(SidebarDesktopTest, KeysTypedAfterTheHotKeyWaitForASidebarThatOpensLate) {
    setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
    SidebarManager& sidebar = SidebarManager::shared();
    struct Case {
        std::chrono::milliseconds busyAtPress;
        std::chrono::milliseconds busyAfterShow;
        int delay;
        QString word;
    };
    for (const Case& c :
         {Case{1000ms, 0ms, 60, QStringLiteral("hello")}, Case{500ms, 0ms, 20, QStringLiteral("walnut")},
          Case{0ms, 1000ms, 60, QStringLiteral("quince")}}) {
        SCOPED_TRACE(c.word.toStdString());
        const QByteArray before = test::fileContents(fieldFile);
        // Busy once the show has started the capture, before it answers a key.
        QTimer afterShow;
        afterShow.setInterval(1ms);
        QObject::connect(&afterShow, &QTimer::timeout, [&] {
            if (!sidebar.isVisible()) return;
            afterShow.stop();
            std::this_thread::sleep_for(c.busyAfterShow);
        });
        if (c.busyAfterShow > 0ms) afterShow.start();
        ASSERT_TRUE(typeWhileBusy({QStringLiteral("key"), QStringLiteral("ctrl+alt+v"), QStringLiteral("type"),
                                   QStringLiteral("--delay"), QString::number(c.delay), c.word},
                                  c.busyAtPress));
        // A letter that went astray reaches the target at once.
        test::waitUntil(
            [&] { return model->sidebarResults().searchQuery() == c.word || test::fileContents(fieldFile) != before; });
        EXPECT_EQ(model->sidebarResults().searchQuery().toStdString(), c.word.toStdString());
        EXPECT_EQ(test::fileContents(fieldFile).mid(before.size()).toStdString(), "");
        EXPECT_TRUE(sidebar.isVisible());
        sidebar.hideSidebar(SidebarManager::HideAnimation::immediately);
        ASSERT_TRUE(waitForPanel(false));
    }
}

// Held keys follow what they were typed after, with the main thread busy
// while they come: a second hot key toggles once the letters before it are
// the sidebar's, and the letters after it go where it leaves the keyboard; a
// sidebar hidden while it takes the held keys (here by its first key, as a
// paste hides it) gives the rest back whole and in order.
TEST_F(SidebarDesktopTest, KeysHeldAfterTheHotKeyFollowWhatTheyWereTypedAfter) {
    setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
    SidebarManager& sidebar = SidebarManager::shared();
    QString taken;
    sidebar.setKeyRouter([&](const SidebarKeyEvent& event) {
        taken += event.characters;
        if (event.characters == QStringLiteral("x"))
            QTimer::singleShot(0, [&] { sidebar.hideSidebar(SidebarManager::HideAnimation::immediately); });
        return KeyDisposition::consumed;
    });
    struct Case {
        const char* name;
        const char* keys;  // typed 20 ms apart; "h" is the hot key
        const char* sidebars;
        const char* targets;
    };
    for (const Case& c :
         {Case{"a second hot key", "habhcd", "ab", "cd"}, Case{"hidden by its first key", "hxyz", "x", "yz"}}) {
        SCOPED_TRACE(c.name);
        taken.clear();
        const QByteArray before = test::fileContents(fieldFile);
        QStringList typed{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")};
        for (const char key : std::string(c.keys))
            typed << (key == 'h' ? QStringLiteral("ctrl+alt+v") : QString(QLatin1Char(key)));
        ASSERT_TRUE(typeWhileBusy(typed, 500ms));
        EXPECT_TRUE(test::waitUntil(
            [&] { return !sidebar.isVisible() && test::fileContents(fieldFile).size() >= before.size() + 2; }));
        EXPECT_EQ(taken.toStdString(), c.sidebars);
        EXPECT_EQ(test::fileContents(fieldFile).mid(before.size()).toStdString(), c.targets);
        EXPECT_TRUE(test::waitUntil([] { return !anyKeyDown(); }));
    }
}

// A main thread that does not answer within the bound (shortened here): the
// keys typed after the hot key go back to the target, and the press, taken
// up late, opens nothing; the next press opens the sidebar.
TEST_F(SidebarDesktopTest, AHotKeyPressNotTakenUpWithinTheBoundGivesTheKeysBackAndOpensNothing) {
    DesktopServices desktop = test::hostedSidebarDesktop(workspace);
    const std::shared_ptr<X11Keyboard> keyboard = X11Keyboard::connect(2000ms);
    ASSERT_NE(keyboard, nullptr);
    desktop.hotKeys = keyboard;
    desktop.keyCapture = keyboard;
    setUpSidebar(*model, SidebarHotkeyManager::shared(), desktop);
    // Made now: a first show building it under load could itself outlast the
    // shortened bound, and the next press would open nothing either.
    SidebarManager::shared().preparePanel();
    const QByteArray before = test::fileContents(fieldFile);
    ASSERT_TRUE(typeWhileBusy({QStringLiteral("key"), QStringLiteral("ctrl+alt+v"), QStringLiteral("type"),
                               QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("late")},
                              4s));
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile) == before + "late"; }))
        << test::fileContents(fieldFile).constData();
    // The press was taken up by now, and what it would have queued has run.
    bool turned = false;
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { turned = true; }); });
    ASSERT_TRUE(test::waitUntil([&] { return turned; }));
    EXPECT_FALSE(SidebarManager::shared().isVisible());

    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(true));
}

TEST_F(SidebarDesktopTest, KeysTypedWhileTheMainThreadStallsReachTheTarget) {
    wire();
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(true));
    ChildProcess typist;
    ASSERT_TRUE(typist.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.5; xdotool type xy")},
                             ChildProcess::Output::captured));
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile).endsWith("xy"); }));
    typist.wait(5000ms);
    EXPECT_TRUE(test::waitUntil([] { return !anyKeyDown(); }));
    // A key that passed on is not handled as well once the main thread wakes.
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(routed, QList<std::uint32_t>{});
}

}  // namespace
}  // namespace kavra

namespace kavra {
namespace {

// The panel's fades ask whether a compositor draws the windows: the owner of
// the screen's _NET_WM_CM_S<n> selection is the compositor.
TEST(SidebarCompositingTest, ACompositorIsTheOwnerOfItsScreensSelection) {
    X11WindowCompositing desktop;
    EXPECT_EQ(desktop.state(), WindowCompositing::State::notComposited);  // openbox alone

    // A client taking the selection stands in for a compositor.
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    std::free(atom);
    EXPECT_EQ(desktop.state(), WindowCompositing::State::composited);

    // Gone with its client.
    xcb_disconnect(c);
    EXPECT_TRUE(test::waitUntil([&] { return desktop.state() == WindowCompositing::State::notComposited; }, 10s));
}

}  // namespace
}  // namespace kavra
