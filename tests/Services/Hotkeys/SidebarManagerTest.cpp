#include "Services/Hotkeys/SidebarManager.h"

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakeAccessibilityPermission.h"
#include "fakes/FakeKeyCapture.h"
#include "fakes/FakeSidebarPanel.h"
#include "fakes/FakeWorkspace.h"

#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "ViewModels/AppModelSidebarPorts.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

RunningApplication application(std::uint32_t window, std::int64_t pid) {
    RunningApplication app;
    app.window = window;
    app.pid = pid;
    return app;
}
const RunningApplication target = application(0x400001, 4242);
const RunningApplication ourWindow = application(0x200001, 1);

SidebarKeyEvent key(std::uint32_t keyCode, std::uint64_t flags = 0) {
    SidebarKeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    return event;
}

class SidebarManagerTest : public AppModelTest {
protected:
    SidebarManagerTest() {
        AppModel& opened = makeOpenPlainModel();
        workspace->setFrontmost(target);
        workspace->ownWindows.insert(ourWindow.window);
        manager = std::make_unique<SidebarManager>(&defaults());
        manager->configure(makeSidebarModelPorts(opened), environment());
        resets = NotificationCenter::shared().addObserver(sidebarCommand::sidebarResetToNavigationMode,
                                                          [this] { ++navigationResets; });
        layoutPosts = NotificationCenter::shared().addObserver(sidebarCommand::sidebarPreferredLayoutDidChange,
                                                               [this] { ++layoutChanges; });
    }
    ~SidebarManagerTest() override {
        NotificationCenter::shared().removeObserver(resets);
        NotificationCenter::shared().removeObserver(layoutPosts);
        manager.reset();
    }

    SidebarEnvironment environment() {
        return SidebarEnvironment{
            .panelFactory =
                [this] {
                    auto made = std::make_unique<FakeSidebarPanel>();
                    made->clock = clock.get();
                    panel = made.get();
                    return std::unique_ptr<SidebarPanel>(std::move(made));
                },
            .workspace = workspace,
            .keyCapture = capture,
            .accessibility = trust,
            .screens = [this] { return screens; },
            .mousePosition = [] { return QPoint(10, 10); },
            .showAccessibilityAlert = [this](const QString& title, const QString&) { alerts << title; },
            .pasteboard = {},
            .keystrokes = {},
            .pasteboardText = {},
            .pointerPresses = {},
        };
    }

    void advance(std::chrono::milliseconds by) { clock->advance(by); }

    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeKeyCapture> capture = std::make_shared<FakeKeyCapture>();
    std::shared_ptr<FakeAccessibilityPermission> trust = std::make_shared<FakeAccessibilityPermission>();
    QList<SidebarScreen> screens = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)},
                                    {QRect(1920, 0, 1280, 1024), QRect(1920, 30, 1280, 994)}};
    QStringList alerts;
    FakeSidebarPanel* panel = nullptr;
    std::unique_ptr<SidebarManager> manager;
    NotificationCenter::Token resets = 0;
    NotificationCenter::Token layoutPosts = 0;
    int navigationResets = 0;
    int layoutChanges = 0;
};

}  // namespace

TEST_F(SidebarManagerTest, AHotKeyShowPlacesThePanelFadesItInAndTakesTheKeyboard) {
    workspace->frames[target.window] = QRect(2000, 100, 800, 600);  // on the second screen
    manager->toggleSidebarFromHotkey(QStringLiteral("press-token"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->mapped);
    EXPECT_EQ(panel->lastActivationToken, QLatin1String("press-token"));  // the desktop's, for the map
    EXPECT_EQ(panel->currentFrame, QRect(1920 + 1280 - 520, 30, 520, 994));
    EXPECT_EQ(panel->opacity, 0.0);
    EXPECT_EQ(manager->previousApp(), target);
    EXPECT_TRUE(manager->keyboardActive());
    EXPECT_TRUE(model->sidebarKeyboardActive());
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::grab);
    EXPECT_FALSE(panel->key);  // the target keeps the focus
    EXPECT_TRUE(alerts.isEmpty());

    advance(0ms);
    EXPECT_EQ(navigationResets, 1);
    advance(100ms);
    EXPECT_GT(panel->opacity, 0.0);
    EXPECT_LT(panel->opacity, 1.0);
    // Keys typed while the panel is being drawn wait for it; once it is
    // shown in full they get the usual time for an answer.
    EXPECT_EQ(capture->shownMarks, 0);
    advance(100ms);
    EXPECT_EQ(panel->opacity, 1.0);
    EXPECT_EQ(capture->shownMarks, 1);

    // Without a window frame the screen under the mouse is taken; a press
    // without a token shows without the last one's.
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);
    workspace->frames.clear();
    manager->toggleSidebarFromHotkey();
    EXPECT_EQ(panel->currentFrame, QRect(1400, 0, 520, 1050));
    EXPECT_EQ(panel->lastActivationToken, QString());
}

// Made ahead at start-up: nothing shows and no key is taken until the hot
// key, whose show maps that same panel.
TEST_F(SidebarManagerTest, APanelPreparedAheadShowsNothingUntilTheFirstShowMapsIt) {
    manager->preparePanel();
    ASSERT_NE(panel, nullptr);
    FakeSidebarPanel* const prepared = panel;
    manager->preparePanel();
    EXPECT_EQ(panel, prepared);
    EXPECT_EQ(panel->log, QStringList{QStringLiteral("prepare")});
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(manager->keyboardActive());
    EXPECT_FALSE(capture->isCapturing());

    manager->toggleSidebarFromHotkey();
    EXPECT_EQ(panel, prepared);
    EXPECT_EQ(panel->log, (QStringList{QStringLiteral("prepare"), QStringLiteral("orderFront")}));
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::grab);
}

// A hot key whose typed keys went back to the window in front, the show
// having come too late, opens nothing: the keys typed next stay there too.
// Another way of showing is not the hot key's.
TEST_F(SidebarManagerTest, AHotKeyPressWhoseKeysWentBackOpensNothing) {
    capture->pressAbandoned = true;
    manager->toggleSidebarFromHotkey();
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(capture->starts, 0);
    EXPECT_FALSE(manager->nextShowRequestedByHotkey);

    manager->showSidebar();
    EXPECT_TRUE(manager->isVisible());
}

TEST_F(SidebarManagerTest, QuickTogglesEndWithOneOrderOutFromTheLatestHide) {
    manager->toggleSidebarFromHotkey();
    advance(50ms);
    manager->toggleSidebarFromHotkey();  // visible since the fade-in began: hides
    EXPECT_FALSE(manager->keyboardActive());
    EXPECT_FALSE(capture->isCapturing());
    advance(50ms);
    manager->toggleSidebarFromHotkey();  // still mapped while fading out: hides again
    advance(500ms);
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(panel->log, (QStringList{QStringLiteral("orderFront"), QStringLiteral("orderOut")}));
}

TEST_F(SidebarManagerTest, AShowDuringTheFadeOutBringsThePanelBackAndTheStaleEndDoesNothing) {
    manager->toggleSidebarFromHotkey();
    advance(300ms);
    int completions = 0;
    manager->hideSidebar(SidebarManager::HideAnimation::animated, SidebarManager::PendingPaste::cancel,
                         [&] { ++completions; });
    advance(60ms);
    const double faded = panel->opacity;
    EXPECT_LT(faded, 1.0);
    model->setPasteQueueExpanded(true);
    manager->showSidebar();
    advance(500ms);
    EXPECT_TRUE(panel->mapped);
    EXPECT_EQ(panel->opacity, 1.0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(panel->log, QStringList{QStringLiteral("orderFront")});

    // A hide of a hidden panel only calls its completion.
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);
    manager->hideSidebar(SidebarManager::HideAnimation::animated, SidebarManager::PendingPaste::cancel,
                         [&] { ++completions; });
    EXPECT_EQ(completions, 1);
}

TEST_F(SidebarManagerTest, AKeyDuringTheFadeInActsAtOnceAndEachFadeStartsWhereTheLastStands) {
    manager->toggleSidebarFromHotkey();
    advance(50ms);
    const double fadingIn = panel->opacity;
    ASSERT_GT(fadingIn, 0.0);
    ASSERT_LT(fadingIn, 1.0);

    // Escape mid-fade: the keyboard goes at once, the fade-out starts where the fade-in stood.
    EXPECT_EQ(capture->type(key(keys::keyEscape)), KeyDisposition::consumed);
    EXPECT_FALSE(manager->keyboardActive());
    EXPECT_FALSE(capture->isCapturing());
    EXPECT_EQ(panel->opacity, fadingIn);
    EXPECT_EQ(panel->fadeTarget, 0.0);
    EXPECT_EQ(panel->fadeDuration, SidebarManager::fadeOutDuration);
    advance(32ms);
    const double fadingOut = panel->opacity;
    EXPECT_LT(fadingOut, fadingIn);

    // A show (the paste queue's item) brings it back from there, and the
    // stale fade-out's end orders nothing out.
    manager->showSidebar();
    EXPECT_TRUE(manager->keyboardActive());
    EXPECT_EQ(panel->opacity, fadingOut);
    EXPECT_EQ(panel->fadeTarget, 1.0);
    EXPECT_EQ(panel->fadeDuration, SidebarManager::fadeInDuration);
    advance(500ms);
    EXPECT_EQ(panel->opacity, 1.0);
    EXPECT_EQ(panel->log, QStringList{QStringLiteral("orderFront")});

    // A show of a shown panel at rest starts no fade.
    const int fades = panel->fades;
    manager->showSidebar();
    EXPECT_EQ(panel->fades, fades);
    EXPECT_EQ(panel->opacity, 1.0);
}

TEST_F(SidebarManagerTest, TheSecurePathTakesTheFocusAndOnlyTheAnimatedHideGivesItBack) {
    capture->startAnswer = KeyCaptureStart::keyboardHeldElsewhere;
    for (const auto animation : {SidebarManager::HideAnimation::immediately, SidebarManager::HideAnimation::animated}) {
        workspace->activationRequests.clear();
        manager->toggleSidebarFromHotkey();
        EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::focusedPanelMonitor);
        EXPECT_TRUE(panel->key);
        int completions = 0;
        manager->hideSidebar(animation, SidebarManager::PendingPaste::cancel, [&] { ++completions; });
        advance(500ms);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(panel->key);
        EXPECT_EQ(workspace->activationRequests.size(), animation == SidebarManager::HideAnimation::animated ? 1 : 0);
    }
    EXPECT_TRUE(alerts.isEmpty());  // a keyboard held by another client is no permission problem
}

TEST_F(SidebarManagerTest, ThePreviousApplicationIsKeptWhileWeAreInFront) {
    manager->toggleSidebarFromHotkey();
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);
    workspace->setFrontmost(ourWindow);
    manager->showSidebar();
    EXPECT_EQ(manager->previousApp(), std::nullopt);  // cleared by the hide, not replaced by ours
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);

    workspace->setFrontmost(target);
    manager->showSidebar();
    workspace->setFrontmost(ourWindow);
    manager->showSidebar();  // again while visible
    EXPECT_EQ(manager->previousApp(), target);
}

TEST_F(SidebarManagerTest, APinnedShowFromThePasteQueueTakesNoKeyboardButTheHotKeyDoes) {
    model->setSidebarAutoHide(false);
    manager->showSidebar();
    EXPECT_FALSE(manager->keyboardActive());
    EXPECT_EQ(capture->starts, 0);
    EXPECT_EQ(capture->type(key(keys::keyDown)), KeyDisposition::declined);
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);

    manager->toggleSidebarFromHotkey();
    EXPECT_TRUE(manager->keyboardActive());
    EXPECT_TRUE(capture->isCapturing());

    // A quiet minute lets the keyboard go; the next hot key takes it again.
    advance(59s);
    EXPECT_TRUE(capture->isCapturing());
    capture->type(key(keys::keyDown));
    advance(59s);
    EXPECT_TRUE(capture->isCapturing());
    advance(2s);
    EXPECT_FALSE(capture->isCapturing());
    EXPECT_TRUE(panel->mapped);
    manager->toggleSidebarFromHotkey();
    EXPECT_TRUE(panel->mapped);
    EXPECT_TRUE(capture->isCapturing());
}

// A Ctrl+Z let the keyboard go: once continued, the sidebar stays without
// it, and the hot key takes it again instead of hiding the sidebar.
TEST_F(SidebarManagerTest, ASidebarWhoseKeyboardAStopLetGoTakesItAgainAtTheHotKey) {
    manager->toggleSidebarFromHotkey();
    advance(500ms);
    ASSERT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::grab);
    capture->endForStop();
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::none);
    EXPECT_TRUE(panel->mapped);
    manager->toggleSidebarFromHotkey();
    advance(500ms);
    EXPECT_TRUE(panel->mapped);
    EXPECT_TRUE(capture->isCapturing());
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::grab);
}

TEST_F(SidebarManagerTest, EscapeHidesAndKeysTheSidebarDoesNotUsePassOn) {
    manager->toggleSidebarFromHotkey();
    EXPECT_EQ(capture->type(key(keys::keyTab)), KeyDisposition::declined);
    EXPECT_EQ(capture->type(key(keys::keyC, keys::ctrlFlag)), KeyDisposition::declined);
    EXPECT_EQ(capture->type(key(keys::keyEscape)), KeyDisposition::consumed);
    EXPECT_FALSE(capture->isCapturing());
    advance(500ms);
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(capture->passedOn.size(), 2u);
}

TEST_F(SidebarManagerTest, WithoutTrustTheAlertShowsOnceAndThePanelReadsItsOwnKeys) {
    trust->trusted = false;
    for (int i = 0; i < 2; ++i) {
        manager->toggleSidebarFromHotkey();
        advance(10ms);
        EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::focusedPanelMonitor);
        EXPECT_EQ(panel->type(key(keys::keyEscape)), KeyDisposition::consumed);
        advance(500ms);
        EXPECT_FALSE(panel->mapped);
        EXPECT_TRUE(workspace->activationRequests.isEmpty());  // not marked as the secure path
    }
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Accessibility Permission Required")});
    EXPECT_EQ(capture->starts, 0);
}

// Where the desktop asks the user (its portal) or offers nothing, the panel
// reads its own keys and no dialog pops up by itself.
TEST_F(SidebarManagerTest, WhereTheDesktopAsksOrOffersNothingNoAlertPopsUp) {
    for (const AccessibilityGrant grant : {AccessibilityGrant::askedByDesktop, AccessibilityGrant::notOffered}) {
        trust->trusted = false;
        trust->grant = grant;
        manager->toggleSidebarFromHotkey();
        advance(10ms);
        EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::focusedPanelMonitor);
        EXPECT_EQ(panel->type(key(keys::keyEscape)), KeyDisposition::consumed);
        advance(500ms);
        EXPECT_FALSE(panel->mapped);
    }
    // Granted, but the grab fails: still no dialog.
    trust->trusted = true;
    trust->grant = AccessibilityGrant::askedByDesktop;
    capture->startAnswer = KeyCaptureStart::failed;
    manager->toggleSidebarFromHotkey();
    advance(10ms);
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::focusedPanelMonitor);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u',').toStdString();
}

TEST_F(SidebarManagerTest, ALockWhileTheKeyboardIsGrabbedSwitchesToTheFocusedPanel) {
    manager->toggleSidebarFromHotkey();
    ASSERT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::grab);
    model->setUnlocked(false);
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::focusedPanelMonitor);
    EXPECT_FALSE(capture->isCapturing());
    EXPECT_TRUE(panel->key);
    // Typed into the password field: neither the router nor the target sees it.
    EXPECT_EQ(capture->type(key(keys::keyA)), KeyDisposition::declined);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(SidebarManagerTest, AWindowOfOursTakesTheKeysFromTheGrabUntilTheFocusLeavesUs) {
    manager->toggleSidebarFromHotkey();
    ASSERT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::grab);
    // The preview, activated for typing: no grab, the router sees its keys first.
    manager->handleApplicationFocusChange(ApplicationFocus::ownWindow);
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::ownWindowMonitor);
    EXPECT_FALSE(capture->isCapturing());
    EXPECT_FALSE(panel->key);
    ASSERT_TRUE(panel->monitor);
    EXPECT_EQ(panel->monitor(key(keys::keyTab)), KeyDisposition::declined);
    manager->toggleSidebarFromHotkey();  // still shown: the hot key hides it
    advance(500ms);
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::none);
    EXPECT_FALSE(panel->monitor);

    // Shown again, then our window is active and the focus leaves the application.
    manager->toggleSidebarFromHotkey();
    manager->handleApplicationFocusChange(ApplicationFocus::ownWindow);
    const int starts = capture->starts;
    manager->handleApplicationFocusChange(ApplicationFocus::elsewhere);
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::grab);
    EXPECT_EQ(capture->starts, starts + 1);
    EXPECT_FALSE(panel->monitor);
    // A lock while our window has the keys: the password field takes the focus.
    manager->handleApplicationFocusChange(ApplicationFocus::ownWindow);
    model->setUnlocked(false);
    EXPECT_EQ(manager->keyCaptureState(), SidebarKeyCaptureState::focusedPanelMonitor);
    EXPECT_TRUE(panel->key);
}

TEST_F(SidebarManagerTest, ALanguageChangeRebuildsTheContentOnceHoweverOftenConfigured) {
    manager->toggleSidebarFromHotkey();
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);
    manager->configure(makeSidebarModelPorts(*model), environment());  // again
    const int before = panel->refreshes;
    NotificationCenter::shared().post(kLanguageDidChangeNotification);
    EXPECT_EQ(panel->refreshes, before + 1);
    EXPECT_FALSE(panel->mapped);
}

TEST_F(SidebarManagerTest, LayoutChangesWriteWhatChangedPostOnceAndLayOutOnce) {
    manager->setPreferredLayout(520.3, SidebarPlacementEdge::right, 0.2);
    EXPECT_EQ(layoutChanges, 0);
    EXPECT_FALSE(defaults().contains(SidebarLayout::preferredWidthKey));

    manager->setPreferredLayout(100, SidebarPlacementEdge::left, -5);
    EXPECT_EQ(layoutChanges, 1);
    EXPECT_EQ(defaults().doubleValue(SidebarLayout::preferredWidthKey), 360.0);
    EXPECT_EQ(defaults().stringValue(SidebarLayout::preferredEdgeKey), QStringLiteral("left"));
    EXPECT_FALSE(defaults().contains(SidebarLayout::preferredEdgePaddingKey));  // 0 did not change

    manager->toggleSidebarFromHotkey();
    EXPECT_EQ(manager->currentScreen(), screens[0]);
    EXPECT_EQ(manager->maxEdgePaddingForCurrentScreen(), 1024.0);
    const int framesBefore = panel->frameSets;
    for (int i = 0; i < 20; ++i) {
        manager->setPreferredEdgePadding(10 + i);
        advance(5ms);
    }
    EXPECT_EQ(panel->frameSets, framesBefore);
    advance(20ms);
    EXPECT_EQ(panel->frameSets, framesBefore + 1);
    EXPECT_EQ(panel->currentFrame, QRect(29, 0, 360, 1050));
    EXPECT_EQ(layoutChanges, 21);

    // A new manager reads what was stored.
    SidebarManager reread(&defaults());
    EXPECT_EQ(reread.preferredWidthValue(), 360.0);
    EXPECT_EQ(reread.preferredEdgeValue(), SidebarPlacementEdge::left);
    EXPECT_EQ(reread.preferredEdgePaddingValue(), 29.0);
}
