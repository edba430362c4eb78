/*
 * Records one shortcut at a time and checks what the recorder reports and what it lets through.
 * After record(), the next key that is not a bare modifier ends the recording with a single
 * outcome: pressed, cancelled or unsupported. Keys arrive either as events sent to the focused
 * edit or, for the hot key in force, through a hook held on the manager. The text of the edit and
 * the count of action triggers show whether a key was swallowed.
 */
#include "Views/Components/ShortcutRecorder.h"

#include "fakes/FakeHotkeyManager.h"
#include "support/PressKey.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

using Kind = ShortcutRecorder::Outcome::Kind;
constexpr std::uint64_t ctrl = SidebarShortcut::ctrlFlag;
constexpr std::uint64_t alt = SidebarShortcut::altFlag;
constexpr std::uint64_t shift = SidebarShortcut::shiftFlag;

// A window with a focused line edit and an action on Ctrl+Shift+V.
class ShortcutRecorderTest : public ::testing::Test {
protected:
    ShortcutRecorderTest() {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
        window.addAction(action);
        QObject::connect(action, &QAction::triggered, [this] { ++actionFired; });
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window, 2000);
        // Focused once the window has had its chance to become active, so that the edit really
        // receives the keys.
        edit->setFocus();
        QCoreApplication::processEvents();
    }

    // Outcomes pile up over several recordings, so the size of the list also shows that none was
    // reported twice.
    void record() {
        recorder.start([this](const ShortcutRecorder::Outcome& outcome) { outcomes.push_back(outcome); });
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { pressKey(edit, key, modifiers); }

    FakeHotkeyManager manager;
    // Declared after the manager it points to, so it is destroyed first.
    ShortcutRecorder recorder{&manager};
    QWidget window;
    QLineEdit* edit = nullptr;
    QAction* action = nullptr;
    int actionFired = 0;
    std::vector<ShortcutRecorder::Outcome> outcomes;
};

TEST_F(ShortcutRecorderTest, TheFirstKeyIsSwallowedReportedOnceAndTheFilterGoes) {
    // Proves the action fires on its own; otherwise the unchanged count below would mean nothing.
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(actionFired, 1) << "the window's action works without a recorder";

    record();
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(actionFired, 1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, Kind::pressed);
    EXPECT_EQ(outcomes[0].shortcut, (SidebarShortcut{.keyCode = 9, .modifiersRawValue = ctrl | shift}));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(manager.isRecorderHookHeld());

    record();
    press(Qt::Key_A);
    EXPECT_EQ(edit->text(), QString()) << "the focused field receives nothing";
    ASSERT_EQ(outcomes.size(), 2u);
    // Key code 0 is a real key, A, so zero cannot stand for "no key".
    EXPECT_EQ(outcomes[1].shortcut, (SidebarShortcut{.keyCode = 0, .modifiersRawValue = 0}));

    // With recording over, a plain key reaches the edit and the shortcut reaches the action again.
    press(Qt::Key_B);
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_EQ(actionFired, 2);
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST_F(ShortcutRecorderTest, ModifiersAlonePassOnEscapeCancelsAndUnknownKeysAreUnsupported) {
    record();
    for (const int modifier :
         {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr, Qt::Key_CapsLock, Qt::Key_NumLock})
        press(modifier);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(outcomes.empty());

    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)}) {
        // On the first pass the recording from above is still running, so this starts one over
        // another. Each Escape still gives one outcome: two after the loop, three with the
        // unsupported key.
        record();
        // Escape cancels with modifiers held too, so no combination with it is recorded here.
        press(Qt::Key_Escape, modifiers);
        ASSERT_FALSE(outcomes.empty());
        EXPECT_EQ(outcomes.back().kind, Kind::cancelled);
    }

    record();
    press(Qt::Key_Print, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes.back().kind, Kind::unsupported);
    // The modifiers are reported even when the key itself has no code.
    EXPECT_EQ(outcomes.back().shortcut.modifiersRawValue, ctrl | alt);
}

// The hot key in force never reaches our windows: the manager's hook brings it.
TEST_F(ShortcutRecorderTest, TheHotKeyInForceArrivesThroughTheManagersHookUntilStopped) {
    record();
    EXPECT_TRUE(manager.isRecorderHookHeld());
    // True means the recorder took the press.
    EXPECT_TRUE(manager.offerPressToRecorder(manager.current));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, Kind::pressed);
    EXPECT_EQ(outcomes[0].shortcut, SidebarShortcut::defaultShortcut());
    EXPECT_FALSE(manager.isRecorderHookHeld());

    record();
    // Stopping reports nothing: the list stays at one outcome, and the hook and the key filter are
    // both gone.
    recorder.stop();
    EXPECT_FALSE(manager.isRecorderHookHeld());
    EXPECT_FALSE(manager.offerPressToRecorder(manager.current));
    press(Qt::Key_C);
    EXPECT_EQ(edit->text(), QStringLiteral("c"));
    EXPECT_EQ(outcomes.size(), 1u);
}

// With a native key code the layout's unshifted keysym names the key.
TEST_F(ShortcutRecorderTest, ANativeKeyCodeIsReadThroughTheLayout) {
    manager.keysyms[10] = 0x31;  // the "1" key
    record();
    // Shift turns the key into "!", both as Qt key and as keysym 0x21. The recorder looks up
    // native code 10 instead, finds 0x31, the "1", and reports its key code 18 with Shift kept as
    // a modifier.
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, 0x21, 0,
                      QStringLiteral("!"));
    QCoreApplication::sendEvent(edit, &shifted);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].shortcut, (SidebarShortcut{.keyCode = 18, .modifiersRawValue = ctrl | shift}));
}

}  // namespace
}  // namespace kavra::test
