#include "Services/Hotkeys/SidebarFixture.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

const QString unavailable =
    QStringLiteral("Automatic paste is unavailable. Your clipboard is ready to paste with Ctrl+V.");
const QString focusFailed =
    QStringLiteral("Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.");
const QString changed = QStringLiteral("Clipboard changed before paste. Please try again.");
const QString atTheCursorUnavailable =
    QStringLiteral("Paste at the cursor is unavailable on this desktop. Press Ctrl+V to paste.");
const QString refused = QStringLiteral(
    "The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste it. The next paste "
    "will ask again.");

// The paste's warnings while one lives: a paste that gives up names why in
// the log, whether or not the user saw a toast.
class PasteWarnings {
public:
    PasteWarnings() : previous_(qInstallMessageHandler(&PasteWarnings::keep)) { lines().clear(); }
    ~PasteWarnings() { qInstallMessageHandler(previous_); }
    PasteWarnings(const PasteWarnings&) = delete;
    PasteWarnings& operator=(const PasteWarnings&) = delete;
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && qstrcmp(context.category, "app.kavra.ClipboardManager.Paste") == 0)
            lines() << message;
    }
    QtMessageHandler previous_;
};

class SidebarPasteTest : public SidebarKeyTest {
protected:
    SidebarPasteTest() {
        makeSidebarModel();
        manager->toggleSidebarFromHotkey();
    }

    // One paste through the manager; the outcome callbacks are counted.
    void paste(std::function<bool()> shouldAbort = {}) {
        manager->pasteAndHide(SidebarPasteRequest{
            .destination = std::nullopt,
            .shouldAbort = std::move(shouldAbort),
            .onFailure = [this] { ++failures; },
            .completion = [this] { ++completions; },
        });
    }
    QString message() const { return model->transientErrorMessageText(); }
    // The panel has the focus and activating the target does not take.
    void focusStaysWithUs() {
        workspace->setFrontmost(ourWindow);
        workspace->activation = FakeWorkspace::Activation::ignored;
    }

    int failures = 0;
    int completions = 0;
};

}  // namespace

TEST_F(SidebarPasteTest, ASuccessfulPasteHidesActivatesWaitsAndPostsCtrlVOnce) {
    workspace->setFrontmost(ourWindow);  // the panel took the focus: the previous application is the target
    workspace->activation = FakeWorkspace::Activation::ignored;
    paste();                      // while the show's fade is still to start
    EXPECT_FALSE(panel->mapped);  // at once, no fade
    EXPECT_FALSE(capture->isCapturing());
    advance(0ms);
    EXPECT_EQ(panel->opacity, 0.0);
    EXPECT_FALSE(panel->fadeTick.isPending());  // the stale fade-in never starts
    ASSERT_EQ(workspace->activationRequests.size(), 1);
    EXPECT_EQ(workspace->activationRequests.first(), target);
    advance(100ms);
    EXPECT_EQ(keystrokes->pasteCount, 0);  // still waiting for it
    workspace->setFrontmost(target);
    advance(25ms);
    EXPECT_EQ(keystrokes->pasteCount, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(message(), QString());
    advance(1000ms);
    EXPECT_EQ(keystrokes->pasteCount, 1);
}

TEST_F(SidebarPasteTest, EachFailureEndsInOneOnFailureWithItsMessageAndNoKeystroke) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> during;  // after the panel is hidden
        QString message;
        bool panelStays;
        QString logged;  // in the one warning
    };
    bool abortNow = false;
    const Row rows[] = {
        {"aborted before hiding", [&] { abortNow = true; }, {}, QString(), true, "cancelled before the hand-over"},
        {"no destination",
         [this] {
             workspace->setFrontmost(ourWindow);
             manager->hideSidebar(SidebarManager::HideAnimation::immediately);  // forgets the previous app
             manager->toggleSidebarFromHotkey();
         },
         {},
         unavailable,
         true,
         "destination none"},
        {"destination gone",
         [this] { workspace->terminatedWindows.insert(target.window); },
         {},
         unavailable,
         true,
         "terminated: true"},
        {"no keyboard trust", [this] { trust->trusted = false; }, {}, unavailable, true, "trusted: false"},
        {"destination quits after the hide",
         {},
         [this] { workspace->terminatedWindows.insert(target.window); },
         QString(),
         false,
         "gone before its activation"},
        {"aborted while waiting", [this] { focusStaysWithUs(); },
         [&] {
             advance(50ms);
             abortNow = true;
         },
         QString(), false, "cancelled while activating"},
        {"never activated", [this] { focusStaysWithUs(); }, {}, focusFailed, false, "not active after 20 checks"},
        {"clipboard changed", [this] { focusStaysWithUs(); },
         [this] {
             pasteboard->simulateCopy({PasteboardItem().add(QStringLiteral("public.utf8-plain-text"), "other")});
             workspace->setFrontmost(target);
         },
         changed, false, "clipboard changed before the keystroke"},
        {"keystroke not taken",
         [this] { keystrokes->result = KeystrokeResult::notSent; },
         {},
         unavailable,
         false,
         "keystroke was not taken"},
    };
    const PasteWarnings warnings;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        abortNow = false;
        failures = completions = 0;
        keystrokes->pasteCount = 0;
        keystrokes->result = KeystrokeResult::sent;
        trust->trusted = true;
        workspace->terminatedWindows.clear();
        workspace->activation = FakeWorkspace::Activation::takesEffect;
        workspace->setFrontmost(target);
        model->setTransientErrorMessage(std::nullopt);
        manager->hideSidebar(SidebarManager::HideAnimation::immediately);
        manager->toggleSidebarFromHotkey();
        workspace->activationRequests.clear();
        PasteWarnings::lines().clear();

        if (row.arrange) row.arrange();
        const int keystrokesBefore = keystrokes->pasteCount;
        paste([&] { return abortNow; });
        EXPECT_EQ(panel->mapped, row.panelStays);
        if (row.during) row.during();
        advance(1000ms);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(message(), row.message);
        ASSERT_EQ(PasteWarnings::lines().size(), 1) << PasteWarnings::lines().join(u'\n').toStdString();
        EXPECT_TRUE(PasteWarnings::lines().first().contains(row.logged))
            << PasteWarnings::lines().first().toStdString();
        if (row.message != unavailable || row.panelStays) {
            EXPECT_EQ(keystrokes->pasteCount, keystrokesBefore);
        }
    }
}

TEST_F(SidebarPasteTest, ADesktopWithoutPasteAtTheCursorSaysSoOncePerLaunchThenMakesWay) {
    trust->trusted = false;
    trust->grant = AccessibilityGrant::notOffered;
    paste();
    EXPECT_EQ(message(), atTheCursorUnavailable);
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(failures, 1);

    manager->toggleSidebarFromHotkey();

    model->setTransientErrorMessage(std::nullopt);
    paste();
    advance(1000ms);
    EXPECT_EQ(message(), QString());
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(keystrokes->pasteCount, 0);
    EXPECT_TRUE(workspace->activationRequests.isEmpty());
}

// A desktop whose native windows the workspace cannot see (GNOME, KDE): no
// destination is known, none is needed. The sidebar hides, and Ctrl+V goes
// once the compositor has taken the keyboard from our windows.
class SidebarPasteAtTheCursorTest : public SidebarPasteTest {
protected:
    SidebarPasteAtTheCursorTest() {
        workspace->hidesFront = true;
        trust->grant = AccessibilityGrant::askedByDesktop;
        // A native window in front shows as none; the sidebar has the keyboard.
        workspace->setFrontmost(ourWindow);
        manager->hideSidebar(SidebarManager::HideAnimation::immediately);
        manager->toggleSidebarFromHotkey();
    }
};

TEST_F(SidebarPasteAtTheCursorTest, ThePasteWaitsUntilOurWindowsLetGoOfTheKeyboardThenPostsCtrlV) {
    const PasteWarnings warnings;
    paste();
    EXPECT_FALSE(panel->mapped);
    advance(200ms);
    EXPECT_EQ(keystrokes->pasteCount, 0);  // ours still has it
    workspace->setFrontmost(std::nullopt);
    advance(25ms);
    EXPECT_EQ(keystrokes->pasteCount, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(workspace->activationRequests.isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(u'\n').toStdString();
    EXPECT_EQ(message(), QString());
}

TEST_F(SidebarPasteAtTheCursorTest, AKeyboardNeverGivenBackEndsTheWaitWithoutAKeystroke) {
    const PasteWarnings warnings;
    paste();
    advance(0ms);
    advance(499ms);
    EXPECT_EQ(failures, 0);
    advance(1ms);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(keystrokes->pasteCount, 0);
    EXPECT_EQ(message(), focusFailed);
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines().first().contains("our window still had the keyboard"));
}

// The question is asked over the sidebar, which auto-hide leaves alone while
// the question has the keyboard. The keys wait for the keyboard to come back
// to the sidebar as the question closes, then for the hide to hand it on:
// sent on the answer itself they could reach the closing question.
TEST_F(SidebarPasteAtTheCursorTest, TheFirstPasteAsksOverTheSidebarAndGoesOnceTheKeyboardIsHandedOn) {
    trust->trusted = false;
    paste();
    EXPECT_EQ(trust->requests, 1);
    // Asked for the sidebar: the desktop's dialog goes over it.
    EXPECT_EQ(trust->lastParentWindow, 0x2a00007u);
    // The question takes the keyboard: a native window, no application.
    workspace->setFrontmost(std::nullopt);
    emit workspace->applicationActivated(RunningApplication{}, PlatformClock::now());
    advance(5000ms);  // the user reads the question
    EXPECT_TRUE(panel->mapped);
    EXPECT_EQ(keystrokes->pasteCount, 0);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(manager->isWaitingForConsent());
    trust->trusted = true;
    trust->asking = false;
    advance(500ms);
    EXPECT_TRUE(panel->mapped);  // the question's window is still closing
    EXPECT_EQ(keystrokes->pasteCount, 0);
    workspace->setFrontmost(ourWindow);
    advance(25ms);
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(keystrokes->pasteCount, 0);  // ours still has it
    workspace->setFrontmost(std::nullopt);
    advance(25ms);
    EXPECT_EQ(keystrokes->pasteCount, 1);
    EXPECT_EQ(completions, 1);

    // A compositor that never gives the keyboard back to the sidebar: the
    // paste goes on after two seconds.
    trust->trusted = false;
    manager->toggleSidebarFromHotkey();
    paste();
    trust->trusted = true;
    trust->asking = false;
    advance(25ms);
    advance(1975ms);
    EXPECT_TRUE(panel->mapped);
    advance(25ms);
    EXPECT_FALSE(panel->mapped);
    advance(25ms);
    EXPECT_EQ(keystrokes->pasteCount, 2);
    EXPECT_EQ(completions, 2);
}

// Refused, not answered, or nothing to ask: the sidebar makes way for the
// user's Ctrl+V and the notice says so once per launch.
TEST_F(SidebarPasteAtTheCursorTest, WithoutConsentTheNoticeSaysOncePerLaunchThatCtrlVPastes) {
    trust->trusted = false;
    trust->askWhenRequested = false;  // refused at once
    paste();
    advance(100ms);
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(message(), atTheCursorUnavailable);

    model->setTransientErrorMessage(std::nullopt);
    trust->askWhenRequested = true;  // asked, never answered
    manager->toggleSidebarFromHotkey();
    paste();
    advance(119000ms);
    EXPECT_EQ(failures, 1);
    advance(2000ms);
    EXPECT_EQ(failures, 2);
    EXPECT_FALSE(panel->mapped);
    EXPECT_EQ(message(), QString());  // said already
    EXPECT_EQ(keystrokes->pasteCount, 0);
    EXPECT_EQ(completions, 0);
}

// The user refuses the desktop's question: said as the answer comes, on the
// desktop too, since the sidebar hides; and each time, as each paste asks again.
TEST_F(SidebarPasteAtTheCursorTest, ARefusalIsSaidAtOnceOnTheDesktopAndEachPasteAsksAgain) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        model->setTransientErrorMessage(std::nullopt);
        trust->trusted = false;
        trust->refused = false;
        if (round > 1) manager->toggleSidebarFromHotkey();
        paste();
        EXPECT_EQ(trust->requests, round);
        advance(1000ms);  // the user reads the question
        EXPECT_TRUE(panel->mapped);
        EXPECT_EQ(desktopNotices.size(), round - 1);
        trust->asking = false;
        trust->refused = true;
        advance(25ms);
        EXPECT_FALSE(panel->mapped);
        EXPECT_EQ(failures, round);
        EXPECT_EQ(message(), refused);
        ASSERT_EQ(desktopNotices.size(), round);
        EXPECT_EQ(desktopNotices.last(), refused);
    }
    EXPECT_EQ(keystrokes->pasteCount, 0);
    EXPECT_EQ(completions, 0);
}

TEST_F(SidebarPasteTest, TheWaitEndsAfterTwentyStepsOfTwentyFiveMilliseconds) {
    focusStaysWithUs();
    paste();
    advance(0ms);
    advance(499ms);
    EXPECT_EQ(failures, 0);
    advance(1ms);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(message(), focusFailed);
}

TEST_F(SidebarPasteTest, APasteDroppedWithTheManagerStillEndsInOnFailure) {
    paste();
    manager.reset();  // before its step ran
    advance(0ms);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(completions, 0);
}
