/*
 * Drives the walkthrough's hot key page against a fake hot key manager and a manual clock, mostly
 * as a page by itself and once inside the whole walkthrough. The tests script the fake's route,
 * answer or current shortcut, click or send keys, then read the caps, the status text and the list
 * of shortcuts handed to the manager. Time moves only when a test advances it, so clearing, swap
 * and pulse can be checked at chosen moments. A recording takes keys away from other widgets, so
 * several tests check that leaving the page ends it.
 */
#include "OnboardingFixture.h"
#include "OnboardingPageFixture.h"
#include "fakes/FakeHotkeyManager.h"

#include "Views/Components/DesktopShortcutCommandView.h"
#include "Views/Onboarding/OnboardingHotkeyStep.h"
#include "Views/Onboarding/ShortcutKeysView.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

class OnboardingHotkeyStepTest : public OnboardingPageTest {
protected:
    // The page goes before the manager it was handed.
    ~OnboardingHotkeyStepTest() override { window.reset(); }

    // Hands the page the address of the fake manager, so a test that needs a certain route or
    // shortcut from the start sets it before calling this.
    OnboardingHotkeyStep& show() {
        page = &showPage<OnboardingHotkeyStep>(&hotkeys);
        return *page;
    }
    // The key texts in the order drawn. The list is empty while a recording shows its prompt
    // instead.
    QStringList caps() const {
        QStringList texts;
        for (ShortcutKeyView* cap : page->keysView()->caps()) texts << cap->key();
        return texts;
    }
    // No message and an empty one read the same here, so the tests of clearing ask statusMessage()
    // itself.
    QString status() const { return page->statusMessage().value_or(QString()); }
    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // A member of this class is destroyed before those of its base, the window among them. That is
    // why the destructor resets the window itself.
    FakeHotkeyManager hotkeys;
    // Not owned: it goes with the window, so it must not be used after window.reset().
    OnboardingHotkeyStep* page = nullptr;
};

TEST_F(OnboardingHotkeyStepTest, TheCardFollowsHowTheDesktopTakesTheHotKey) {
    // Set before the page is built, which tests its first look. The later changes go through
    // setRoute and have to reach the open page.
    hotkeys.route = HotKeyRoute::assignedByDesktop;
    hotkeys.assigned = QStringLiteral("Ctrl+Alt+V");
    show();
    EXPECT_FALSE(page->keysView()->isVisible());
    ASSERT_TRUE(page->assignedKeysLabel()->isVisible());
    EXPECT_EQ(page->assignedKeysLabel()->text(), QStringLiteral("Ctrl+Alt+V"));
    EXPECT_TRUE(page->recordButton()->isVisible());
    EXPECT_FALSE(page->commandView()->isVisible());

    // The user gives it other keys in the desktop's settings.
    hotkeys.setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Super+K"));
    settle();
    EXPECT_EQ(page->assignedKeysLabel()->text(), QStringLiteral("Super+K"));

    // KDE Plasma keeps the keys it assigned: only its settings change them,
    // so the page offers neither recording nor the default.
    hotkeys.desktop = QStringLiteral("KDE Plasma");
    hotkeys.setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Meta+V"));
    settle();
    EXPECT_EQ(page->assignedKeysLabel()->text(), QStringLiteral("Meta+V"));
    EXPECT_FALSE(page->recordButton()->isVisible());
    EXPECT_FALSE(page->useDefaultButton()->isVisible());
    // With the name gone the record button has to come back, so the page may not remember the
    // earlier desktop.
    hotkeys.desktop = QString();
    hotkeys.setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Super+K"));
    settle();
    EXPECT_TRUE(page->recordButton()->isVisible());

    // The desktop's service went away mid-recording: its own settings must run the command.
    hotkeys.desktop = QStringLiteral("Sway");
    click(page->recordButton());
    hotkeys.setRoute(HotKeyRoute::desktopCommand);
    settle();
    // The change of route alone has to end the recording, with no click and no key.
    EXPECT_FALSE(page->isRecording());
    EXPECT_FALSE(page->recordButton()->isVisible());
    EXPECT_FALSE(page->useDefaultButton()->isVisible());
    EXPECT_FALSE(page->keysView()->isVisible());
    ASSERT_TRUE(page->commandView()->isVisible());
    EXPECT_TRUE(
        page->commandView()->explanation()->text().startsWith(QStringLiteral("Sway binds keys in its config file")));
    EXPECT_EQ(page->commandView()->commandLabel()->text(),
              QStringLiteral("bindsym Ctrl+Alt+v exec kavra --toggle-sidebar"));
    ASSERT_TRUE(page->commandView()->copyButton()->isVisible());
    // Copy goes through the application's clipboard.
    QStringList copied;
    // Stands in for the clipboard and keeps each line, so that the copied text can be held against
    // the one shown.
    hotkeys.setCommandLineCopier([&](const QString& line) {
        copied << line;
        return true;
    });
    click(page->commandView()->copyButton());
    EXPECT_EQ(copied, QStringList{QStringLiteral("bindsym Ctrl+Alt+v exec kavra --toggle-sidebar")});
    // The copier refers to a local list, and the manager lives longer than this test body.
    hotkeys.setCommandLineCopier({});
}

TEST_F(OnboardingHotkeyStepTest, TheCardShowsTheManagersShortcutAndFollowsItsChanges) {
    show();
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "V"}));
    EXPECT_FALSE(page->useDefaultButton()->isVisible());
    EXPECT_FALSE(page->statusLine()->isVisible());
    EXPECT_EQ(page->recordButton()->text(), QStringLiteral("Change Shortcut"));

    // Key code 40 shows as K. The caps come out as Shift, Super, K although the flags are given
    // the other way round.
    hotkeys.updateShortcut({.keyCode = 40, .modifiersRawValue = keys::superFlag | keys::shiftFlag});
    settle();
    EXPECT_EQ(caps(), (QStringList{"Shift", "Super", "K"}));
    // Offered only while the shortcut in force differs from the default.
    EXPECT_TRUE(page->useDefaultButton()->isVisible());

    click(page->recordButton());
    EXPECT_TRUE(page->isRecording());
    EXPECT_TRUE(caps().isEmpty());
    EXPECT_TRUE(page->keysView()->prompt()->isVisible());
    EXPECT_EQ(page->recordButton()->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(page->useDefaultButton()->isVisible());
    EXPECT_EQ(status(), QStringLiteral("Press a key combination..."));

    // The same button starts and cancels a recording, and its text tells which.
    click(page->recordButton());
    EXPECT_FALSE(page->isRecording());
    EXPECT_EQ(status(), QStringLiteral("Recording cancelled."));
    EXPECT_EQ(page->statusLook(), OnboardingHotkeyStep::StatusLook::success);
    EXPECT_EQ(caps(), (QStringList{"Shift", "Super", "K"}));
    // The one entry is the test's own updateShortcut above, so neither the recording nor its
    // cancelling handed anything over.
    EXPECT_TRUE(hotkeys.updates.size() == 1);
}

TEST_F(OnboardingHotkeyStepTest, UseDefaultReportsItsOutcomeAndGoesOnceTheDefaultIsCurrent) {
    // Set directly and not through updateShortcut, so the list of updates starts empty.
    hotkeys.current = {.keyCode = 40, .modifiersRawValue = keys::ctrlFlag | keys::altFlag};
    show();
    // The fake now refuses, and the page has to turn the error it gives into text, with the status
    // -5 in brackets.
    hotkeys.answer = false;
    hotkeys.errorOnRefusal = HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::failed, .status = -5};
    click(page->useDefaultButton());
    EXPECT_EQ(status(), QStringLiteral("Could not register this shortcut (-5)."));
    EXPECT_EQ(page->statusLook(), OnboardingHotkeyStep::StatusLook::warning);
    EXPECT_TRUE(page->useDefaultButton()->isVisible());

    hotkeys.answer = true;
    click(page->useDefaultButton());
    EXPECT_EQ(status(), QStringLiteral("Reset to default"));
    EXPECT_EQ(page->statusLook(), OnboardingHotkeyStep::StatusLook::success);
    EXPECT_FALSE(page->useDefaultButton()->isVisible());
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "V"}));
    // The refused attempt counts too: both clicks passed the default to the manager.
    EXPECT_EQ(hotkeys.updates, (std::vector{SidebarShortcut::defaultShortcut(), SidebarShortcut::defaultShortcut()}));
}

// Recording swaps the caps and the prompt with a spring while the status line
// rises in; the new state holds at once, a second click mid-swap acts at
// once and turns the swap from where it stands, and the page's end leaves
// nothing running.
TEST_F(OnboardingHotkeyStepTest, CapsAndPromptSwapAndTheStatusLineMovesIn) {
    show();
    settle();
    ShortcutKeysView& keys = *page->keysView();
    EXPECT_FALSE(keys.isSwapping());
    click(page->recordButton());
    EXPECT_TRUE(caps().isEmpty());
    EXPECT_TRUE(keys.prompt()->isVisible());
    EXPECT_TRUE(keys.isSwapping());
    // The clock has not moved since the click, so both animations stand at their start while the
    // caps and the prompt have already changed over.
    EXPECT_EQ(keys.swapProgress(), 0.0);
    EXPECT_TRUE(page->statusLine()->isVisible());
    EXPECT_EQ(page->statusLineProgress(), 0.0);

    // Both are under way but not done. Strict bounds on each side leave the curve of the spring
    // open.
    advance(100ms);
    const double swapped = keys.swapProgress();
    EXPECT_GT(swapped, 0.0);
    EXPECT_LT(swapped, 1.0);
    EXPECT_GT(page->statusLineProgress(), 0.0);
    EXPECT_LT(page->statusLineProgress(), 1.0);

    click(page->recordButton());  // cancels at once, mid-swap
    EXPECT_FALSE(page->isRecording());
    EXPECT_FALSE(caps().isEmpty());
    EXPECT_FALSE(keys.prompt()->isVisible());
    EXPECT_EQ(status(), QStringLiteral("Recording cancelled."));
    // Progress belongs to the new swap back to the caps, so it counts from 0 again.
    EXPECT_EQ(keys.swapProgress(), 0.0);
    EXPECT_TRUE(keys.isSwapping());

    advance(1000ms);
    EXPECT_FALSE(keys.isSwapping());
    EXPECT_EQ(keys.swapProgress(), 1.0);
    EXPECT_EQ(page->statusLineProgress(), 1.0);
    // The effects serve the animation only and must be gone once it rests, or each later repaint
    // would still pass through them.
    for (ShortcutKeyView* cap : keys.caps()) EXPECT_FALSE(cap->graphicsEffect());
    EXPECT_FALSE(page->statusLine()->graphicsEffect());

    click(page->recordButton());
    advance(50ms);
    ASSERT_TRUE(keys.isSwapping());
    // Destroys the page in mid-swap. After this only the clock may be asked, and the last advance
    // shows that nothing calls into the dead page.
    window.reset();
    EXPECT_EQ(clock->pendingCount(), 0);
    advance(1000ms);
}

TEST_F(OnboardingHotkeyStepTest, OnlyTheLatestMessageClearsAndNeverTheRecordingPrompt) {
    show();
    // Starts a recording and stops it at once, which leaves a fresh cancel message with its own 3
    // s to live.
    const auto cancelled = [&] {
        click(page->recordButton());
        click(page->recordButton());
    };
    cancelled();  // 0.0 s
    advance(1000ms);
    cancelled();  // 1.0 s: its own 3 s
    // Now at 3.5 s: the first message's clearing, due at 3.0 s, has passed and must have left the
    // second message alone, which is due at 4.0 s.
    advance(2500ms);
    EXPECT_EQ(status(), QStringLiteral("Recording cancelled."));
    advance(600ms);  // 4.1 s
    EXPECT_FALSE(page->statusMessage());
    advance(300ms);  // past the line's fade
    EXPECT_FALSE(page->statusLine()->isVisible());

    cancelled();  // 4.1 s
    // The recording starts 2 s into the message's 3, so the old clearing falls due while the
    // prompt is up and must not remove it.
    advance(2000ms);
    click(page->recordButton());  // 6.1 s: recording
    advance(5000ms);
    EXPECT_EQ(status(), QStringLiteral("Press a key combination..."));
    EXPECT_TRUE(page->isRecording());
    click(page->recordButton());
    // Just short of the 3 s, and the next step goes just past them.
    advance(2900ms);
    EXPECT_EQ(status(), QStringLiteral("Recording cancelled."));
    advance(200ms);
    EXPECT_FALSE(page->statusMessage());
}

TEST_F(OnboardingHotkeyStepTest, LeavingEndsTheRecordingAndTheClearingAndThePulse) {
    show();
    // Three clicks record, cancel and record again, so a message's clearing and a running
    // recording are both there when the window hides.
    click(page->recordButton());
    click(page->recordButton());
    click(page->recordButton());
    ASSERT_TRUE(page->isRecording());
    const std::uint64_t token = page->statusClearToken();
    window->hide();
    settle();
    EXPECT_FALSE(page->isRecording());
    // Hiding has to move the token on as well as stop the timers.
    EXPECT_GT(page->statusClearToken(), token);
    EXPECT_EQ(page->pendingTimerCount(), 0);
    EXPECT_EQ(hotkeys.updates.size(), 0u);
}

TEST_F(OnboardingHotkeyStepTest, TheCirclePulsesEaseInOutBackAndForthWhileShown) {
    // The argument is in seconds. The scale rises from 1.0 to 1.1 in 1.5 s and falls back in the
    // next 1.5. Half way up, at 0.75, it is 1.05, and 4.5 is one whole pulse of 3 s and a half, so
    // the peak again.
    EXPECT_DOUBLE_EQ(OnboardingHotkeyStep::pulseScaleAt(0), 1.0);
    EXPECT_DOUBLE_EQ(OnboardingHotkeyStep::pulseScaleAt(1.5), 1.1);
    EXPECT_DOUBLE_EQ(OnboardingHotkeyStep::pulseScaleAt(3.0), 1.0);
    EXPECT_NEAR(OnboardingHotkeyStep::pulseScaleAt(0.75), 1.05, 1e-9);
    EXPECT_NEAR(OnboardingHotkeyStep::pulseScaleAt(4.5), 1.1, 1e-9);

    show();
    // A little past the peak. The curve is flat at its ends, so a few milliseconds stay within the
    // tolerance, and so they do at 3008 ms below.
    advance(1504ms);
    EXPECT_NEAR(page->pulseScale(), 1.1, 0.002);
    advance(1504ms);
    EXPECT_NEAR(page->pulseScale(), 1.0, 0.002);
    window->hide();
    settle();
    EXPECT_EQ(page->pendingTimerCount(), 0);
    // With the timer stopped the circle keeps the scale it had when hidden and does not jump back
    // to 1.0.
    const double resting = page->pulseScale();
    advance(700ms);
    EXPECT_EQ(page->pulseScale(), resting);
}

constexpr std::uint64_t ctrl = SidebarShortcut::ctrlFlag;
constexpr std::uint64_t alt = SidebarShortcut::altFlag;
constexpr std::uint64_t shift = SidebarShortcut::shiftFlag;
constexpr std::uint64_t super = SidebarShortcut::superFlag;
using Look = OnboardingHotkeyStep::StatusLook;

TEST_F(OnboardingHotkeyStepTest, EachRecordingOutcomeHasItsTextAndOnlyAllowedShortcutsReachTheManager) {
    using Error = HotkeyRegistrationError;
    const QString added = QStringLiteral("Please add a modifier like Ctrl, Alt, or Super");
    const QString reserved = QStringLiteral("This shortcut is reserved. Try another.");
    const QString couldNotSet = QStringLiteral("Could not set this shortcut.");
    const QString inUse =
        QStringLiteral("This shortcut appears to be in use by another app. Try a different combination.");
    // Each row is a key press, the fake's scripted reply and what must follow. Ctrl+C is reserved
    // while Ctrl+Alt+C is allowed, so the rule looks at the whole combination. Escape cancels even
    // with Ctrl held, Meta becomes the Super flag, and Shift alone is enough of a modifier.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // This and the error are the fake's reply, which matters only when the page hands a
        // shortcut over.
        bool answer;
        std::optional<Error> error;
        // Empty when the page has to decide by itself, without asking the manager.
        std::optional<SidebarShortcut> handed;
        QString status;
        Look look;
    } cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, true, {}, {}, "Recording cancelled.", Look::success},
        {Qt::Key_Escape, Qt::ControlModifier, true, {}, {}, "Recording cancelled.", Look::success},
        {Qt::Key_A, Qt::NoModifier, true, {}, {}, added, Look::warning},
        {Qt::Key_C, Qt::ControlModifier, true, {}, {}, reserved, Look::warning},
        {Qt::Key_V, Qt::ControlModifier, true, {}, {}, reserved, Look::warning},
        {Qt::Key_X, Qt::ControlModifier, true, {}, {}, reserved, Look::warning},
        {Qt::Key_Q, Qt::ControlModifier, true, {}, {}, reserved, Look::warning},
        {Qt::Key_C,
         Qt::ControlModifier | Qt::AltModifier,
         true,
         {},
         SidebarShortcut{8, ctrl | alt},
         "Shortcut set to Ctrl+Alt+C",
         Look::success},
        {Qt::Key_C, Qt::MetaModifier, true, {}, SidebarShortcut{8, super}, "Shortcut set to Super+C", Look::success},
        {Qt::Key_A, Qt::ShiftModifier, true, {}, SidebarShortcut{0, shift}, "Shortcut set to Shift+A", Look::success},
        {Qt::Key_K,
         Qt::ControlModifier | Qt::AltModifier,
         true,
         {},
         SidebarShortcut{40, ctrl | alt},
         "Shortcut set to Ctrl+Alt+K",
         Look::success},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, false, Error{.kind = Error::Kind::inUseByAnotherApp},
         SidebarShortcut{40, ctrl | alt}, inUse, Look::warning},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, false, Error{.kind = Error::Kind::failed, .status = -5},
         SidebarShortcut{40, ctrl | alt}, "Could not register this shortcut (-5).", Look::warning},
        {Qt::Key_K,
         Qt::ControlModifier | Qt::AltModifier,
         false,
         {},
         SidebarShortcut{40, ctrl | alt},
         couldNotSet,
         Look::warning},
        {Qt::Key_Print, Qt::ControlModifier | Qt::AltModifier, true, {}, {}, couldNotSet, Look::warning},
    };
    show();
    for (const auto& c : cases) {
        // Several rows share one status text, so the key is added to tell them apart.
        SCOPED_TRACE(c.status.toStdString() + " " + QKeySequence(c.key | c.modifiers).toString().toStdString());
        // A row that succeeds changes the current shortcut and adds to the updates, so both are
        // put back for the next one.
        hotkeys.current = SidebarShortcut::defaultShortcut();
        hotkeys.updates.clear();
        hotkeys.answer = c.answer;
        hotkeys.errorOnRefusal = c.error;
        click(page->recordButton());
        ASSERT_TRUE(page->isRecording());
        // Sent to the window and not to the page, as a recording has to take keys from there as
        // well.
        QTest::keyClick(window.get(), c.key, c.modifiers);
        settle();
        EXPECT_FALSE(page->isRecording());
        if (c.handed)
            EXPECT_EQ(hotkeys.updates, std::vector{*c.handed});
        else
            EXPECT_TRUE(hotkeys.updates.empty());
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(page->statusLook(), c.look);
        // The message and the label that draws it are checked apart, since the first could change
        // without the second.
        EXPECT_EQ(page->statusText()->text(), c.status);
    }
    // A modifier alone goes on recording.
    click(page->recordButton());
    // Pressing Ctrl is the first half of a combination, so it may neither end the recording nor
    // count as a missing key.
    QTest::keyClick(window.get(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(page->isRecording());
    EXPECT_EQ(status(), QStringLiteral("Press a key combination..."));
    EXPECT_TRUE(hotkeys.updates.empty());
    // The caps show the shortcut in force, the refused ones never.
    click(page->recordButton());
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "V"}));
}

// A window with an action on Ctrl+Alt+K and a focused button besides the page.
TEST_F(OnboardingHotkeyStepTest, RecordedKeysReachNoActionOrButtonAndLeavingGivesTheKeysBack) {
    show();
    // Counts what gets past the recording. The action has the very combination recorded below, and
    // the button has the focus.
    int actionFired = 0;
    int buttonClicked = 0;
    auto* action = new QAction(window.get());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++actionFired; });
    auto* button = new QPushButton(QStringLiteral("Elsewhere"), window.get());
    button->setGeometry(0, 0, 20, 20);
    button->show();
    QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicked; });
    window->activateWindow();
    button->setFocus();
    settle();

    // Focus goes to the button outside the page after the recording has begun, so each key is
    // aimed at a widget that would use it.
    const auto record = [&] {
        page->recordButton()->click();
        button->setFocus();
        settle();
    };
    record();
    QTest::keyClick(button, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(status(), QStringLiteral("Shortcut set to Ctrl+Alt+K"));
    // Space would press the focused button. Here both keys must end the recording, having no
    // modifier, and press nothing.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        record();
        QTest::keyClick(button, key);
        EXPECT_FALSE(page->isRecording());
    }
    EXPECT_EQ(actionFired, 0);
    EXPECT_EQ(buttonClicked, 0);

    // Leaving mid-recording: hidden, then deleted; keys work again after each.
    record();
    window->hide();
    settle();
    EXPECT_FALSE(page->isRecording());
    window->show();
    window->activateWindow();
    button->setFocus();
    settle();
    // The page is visible again but must not have taken up its recording, so Space reaches the
    // button.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(buttonClicked, 1);
    record();
    ASSERT_TRUE(page->isRecording());
    // Deleted directly in mid-recording. Qt takes a deleted child out of its parent, so the window
    // does not delete it a second time.
    delete page;
    page = nullptr;
    QTest::keyClick(button, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // The combination that was held back earlier now fires the action, which shows that the
    // deleted page let go of the keys.
    EXPECT_EQ(actionFired, 1);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(buttonClicked, 2);
}

// Leaving by a mouse click on the walkthrough's Next while recording: the
// page leaves, the recording ends and keys reach widgets again.
class OnboardingHotkeyLeavingTest : public test::OnboardingTest {};

TEST_F(OnboardingHotkeyLeavingTest, NextByMouseMidRecordingGivesTheKeysBack) {
    showWalkthrough();
    goTo(OnboardingStep::hotkeySetup);
    // Turns null by itself when the page is deleted, which may happen once Next has been clicked.
    QPointer<OnboardingHotkeyStep> step = qobject_cast<OnboardingHotkeyStep*>(page());
    ASSERT_NE(step, nullptr);
    step->recordButton()->click();
    settle();
    ASSERT_TRUE(step->isRecording());

    // A real mouse click, since a recording takes keys and must leave the mouse working.
    QTest::mouseClick(barButton("OnboardingNextButton"), Qt::LeftButton);
    rest();
    EXPECT_NE(viewModel().currentStep(), OnboardingStep::hotkeySetup);
    // Either end is accepted: the page is gone already, or it is still there and no longer
    // recording.
    EXPECT_TRUE(!step || !step->isRecording());
    // livePages runs the deferred deletes before it counts, so one means that only the new page is
    // left.
    EXPECT_EQ(livePages(), 1);

    int clicked = 0;
    auto* button = new QPushButton(QStringLiteral("Elsewhere"), window.get());
    button->setGeometry(0, 0, 20, 20);
    button->show();
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    window->activateWindow();
    button->setFocus();
    settle();
    // Space must press the button, as no recording is left to take the key first.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked, 1);
}

}  // namespace
