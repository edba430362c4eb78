/*
 * Opens the keyboard page of the settings and checks what its labels and buttons show after key
 * presses, answers from the hotkey manager and changes of the desktop's route. A test first
 * prepares the fake manager or the fake registrar, then opens the page over it, then records,
 * resets or changes the manager and reads the widgets back by object name. Both set-ups share the
 * fixture's lookup helpers, so the tests compare the text a user would see with what the manager
 * holds. The last test needs no page and checks only the sentences and config lines built for a
 * desktop's name.
 */
#include "Views/SettingsFixture.h"

#include "Views/Components/DesktopShortcutCommandView.h"
#include "Views/Components/KeyboardSettingsView.h"
#include "fakes/FakeHotKeyRegistrar.h"
#include "fakes/FakeHotkeyManager.h"
#include "support/PressKey.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

// Short names for the modifier bits, which are combined with | into modifiersRawValue, as in ctrl
// | shift.
constexpr std::uint64_t ctrl = SidebarShortcut::ctrlFlag;
constexpr std::uint64_t alt = SidebarShortcut::altFlag;
constexpr std::uint64_t shift = SidebarShortcut::shiftFlag;

// The status line and the error line are both compared with this exact wording, so a change of the
// message in the program has to be made here too.
const QString inUseText =
    QStringLiteral("This shortcut appears to be in use by another app. Try a different combination.");
const QString reservedText = QStringLiteral("This shortcut is reserved. Try another.");

// The registrar's lists and its press() take a HotKey, while the tests describe keys as a
// SidebarShortcut. Key code and modifier bits carry over unchanged.
HotKey hotKey(const SidebarShortcut& shortcut) { return {shortcut.keyCode, shortcut.modifiersRawValue}; }

// Fixture for the keyboard page. GoogleTest builds a new one for each test, so the fakes, their
// recorded updates and the activation count start fresh, and a test can set up the fakes before it
// opens the page.
class KeyboardSettingsTest : public SettingsTest {
protected:
    // The section over the fake manager, or over the real one on the fake registrar.
    void openWithFakeManager() {
        // The options are moved into the model, so the fake manager has to be in place before
        // makeModel; the page then works with the fake instead of the real manager.
        AppModelOptions given = options();
        given.dependencies->hotkeyManager = fake;
        SecurityModeManager::set(SecurityMode::plain);
        makeModel(std::move(given));
        shownPage(SettingsTab::keyboard);
    }
    void openWithRealManager() {
        // Counts activations in place of toggling a sidebar. The handler is set before setup()
        // connects the manager to the fake registrar, so no early activation goes uncounted.
        hotkeys->setActivationHandler([this](const QString&) { ++activations; });
        hotkeys->setup(registrar);
        makeOpenPlainModel();
        shownPage(SettingsTab::keyboard);
    }

    QPushButton* recordButton() { return find<QPushButton>(QStringLiteral("ShortcutRecordButton")); }
    QString text(const QString& name) {
        auto* label = find<QLabel>(name);
        // A label that isn't found gives a marker text instead of a null dereference, so the
        // comparison fails with a readable message.
        return label ? label->text() : QStringLiteral("<missing>");
    }
    // isVisibleTo asks whether the widget would show if the window did. A widget inside a hidden
    // parent therefore counts as hidden, while the window itself need not be on screen.
    bool shown(const QString& name) {
        QWidget* widget = find<QWidget>(name);
        return widget && widget->isVisibleTo(coordinator->window());
    }
    // The status line, or none while hidden.
    std::optional<QString> status() {
        // A hidden line gives nullopt even if its label still holds old text, so tests can tell
        // "nothing shown" from "empty text shown".
        if (!shown(QStringLiteral("ShortcutStatusMessage"))) return std::nullopt;
        return text(QStringLiteral("ShortcutStatusMessage"));
    }
    std::optional<QString> errorLine() {
        if (!shown(QStringLiteral("ShortcutRegistrationError"))) return std::nullopt;
        return text(QStringLiteral("ShortcutRegistrationError"));
    }
    KeyboardSettingsView* view() { return find<KeyboardSettingsView>(QStringLiteral("KeyboardSettingsView")); }

    // The button toggles, so calling this during a recording would cancel it. The assertion
    // catches that, but a failed ASSERT in a helper leaves only the helper: the test itself runs
    // on.
    void record() {
        recordButton()->click();
        ASSERT_TRUE(view()->isRecording());
    }
    // Keys are sent to the record button, which stands for the focused widget during a recording.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { pressKey(recordButton(), key, modifiers); }

    std::shared_ptr<FakeHotkeyManager> fake = std::make_shared<FakeHotkeyManager>();
    std::shared_ptr<FakeHotKeyRegistrar> registrar = std::make_shared<FakeHotKeyRegistrar>();
    // How often the real manager reported its hot key; stays 0 with the fake manager, which gets
    // no handler here.
    int activations = 0;
};

TEST_F(KeyboardSettingsTest, EachKeyEndsTheRecordingWithItsStatusAndTheManagerAsksOnlyWhenItShould) {
    const HotkeyRegistrationError inUse{.kind = HotkeyRegistrationError::Kind::inUseByAnotherApp};
    const HotkeyRegistrationError failed{.kind = HotkeyRegistrationError::Kind::failed, .status = 2};
    // One row per recording. answer and error are what the fake manager gives back, and
    // asksManager says whether the key should reach it at all. A null status means the error's own
    // message is expected, so such a row must carry an error.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool answer;
        std::optional<HotkeyRegistrationError> error;
        const char* status;
        bool asksManager;
    } cases[] = {
        {"escape", Qt::Key_Escape, Qt::NoModifier, true, {}, "Recording cancelled.", false},
        {"ctrl+alt+escape",
         Qt::Key_Escape,
         Qt::ControlModifier | Qt::AltModifier,
         true,
         {},
         "Recording cancelled.",
         false},
        {"letter alone",
         Qt::Key_B,
         Qt::NoModifier,
         true,
         {},
         "Add at least one modifier (Ctrl, Alt, Shift, Super)",
         false},
        {"keypad 5 alone",
         Qt::Key_5,
         Qt::KeypadModifier,
         true,
         {},
         "Add at least one modifier (Ctrl, Alt, Shift, Super)",
         false},
        {"key outside the table", Qt::Key_Print, Qt::ControlModifier, true, {}, "Could not set this shortcut.", false},
        {"accepted",
         Qt::Key_V,
         Qt::ControlModifier | Qt::ShiftModifier,
         true,
         {},
         "Shortcut set to Ctrl+Shift+V",
         true},
        {"in use", Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, false, inUse, nullptr, true},
        {"failed", Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, false, failed,
         "Could not register this shortcut (2).", true},
        {"refused without error", Qt::Key_B, Qt::AltModifier, false, {}, "Could not set this shortcut.", true},
    };
    // The page is opened once and the rows run on it in order, so each row also shows that nothing
    // of the row before lingers.
    openWithFakeManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->answer = c.answer;
        fake->errorOnRefusal = c.error;
        // Cleared for each row, so that the size checked below counts this recording alone: 1 if
        // the manager was asked, 0 if the key was turned down or cancelled before that.
        fake->updates.clear();
        record();
        EXPECT_EQ(status(), QStringLiteral("Press a combination..."));
        EXPECT_TRUE(shown(QStringLiteral("ShortcutRecordingHint")));
        EXPECT_FALSE(shown(QStringLiteral("ShortcutResetButton")));
        press(c.key, c.modifiers);
        EXPECT_FALSE(view()->isRecording());
        EXPECT_FALSE(shown(QStringLiteral("ShortcutRecordingHint")));
        EXPECT_TRUE(shown(QStringLiteral("ShortcutResetButton")));
        EXPECT_EQ(fake->updates.size(), c.asksManager ? 1u : 0u);
        const QString expected = c.status ? QString::fromUtf8(c.status) : c.error->userMessage();
        EXPECT_EQ(status(), expected);
        // The error line mirrors only what the manager reports. "letter alone" has a status but no
        // error line, and "refused without error" must show none although the row before it left
        // "(2)" there.
        EXPECT_EQ(errorLine(), c.error ? std::optional(c.error->userMessage()) : std::nullopt);
        // Compared with the fake's current shortcut rather than the pressed keys, since a refused
        // key must leave the label as it was.
        EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), fake->current.displayString());
    }
    // Only the "accepted" row changes the shortcut: key code 9 is its V, with Ctrl and Shift. The
    // three refusals after it leave that in force.
    EXPECT_EQ(fake->current, (SidebarShortcut{.keyCode = 9, .modifiersRawValue = ctrl | shift}));
}

// The real manager on a fake desktop: its refusals, the shortcut in force
// (which only the recorder hook can bring) and Reset.
TEST_F(KeyboardSettingsTest, TheRealManagersAnswersShowInBothLines) {
    // The same keys as the Ctrl+Alt+F2 press further down. The registrar refuses this pair only if
    // the press is translated to key code 120 with both modifier bits.
    const SidebarShortcut vtSwitch{.keyCode = 120, .modifiersRawValue = ctrl | alt};
    registrar->reservedByServer.push_back(hotKey(vtSwitch));
    openWithRealManager();
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Ctrl+Alt+V"));
    EXPECT_EQ(errorLine(), std::nullopt);

    // Ctrl+V is put in neither of the registrar's lists by this test, yet it is refused as
    // reserved, with the same words in both lines.
    record();
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(status(), reservedText);
    EXPECT_EQ(errorLine(), reservedText);

    record();
    press(Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(status(), reservedText);
    EXPECT_EQ(errorLine(), reservedText);

    record();
    // The shortcut in force is pressed at the registrar, not at the button, as a grabbed key would
    // arrive. During a recording it must end up as the recorded key and not as an activation;
    // settle() lets the event get through first.
    ASSERT_TRUE(registrar->press(hotKey(SidebarShortcut::defaultShortcut())));
    settle();
    EXPECT_EQ(activations, 0) << "the sidebar does not toggle";
    EXPECT_EQ(status(), QStringLiteral("Shortcut set to Ctrl+Alt+V"));
    EXPECT_EQ(errorLine(), std::nullopt);

    record();
    press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(status(), QStringLiteral("Shortcut set to Ctrl+Shift+K"));
    // Reads the stored setting back, so an accepted shortcut is proven saved and not just
    // displayed: key code 40 is the K, with Ctrl and Shift.
    EXPECT_EQ(SidebarShortcut::decode(*defaults().dataValue(SidebarHotkeyManager::defaultsKey)),
              (SidebarShortcut{.keyCode = 40, .modifiersRawValue = ctrl | shift}));

    // The default is now taken by another application, so Reset is refused like a recording would
    // be, and Ctrl+Shift+K stays in force instead of leaving no shortcut at all.
    registrar->heldByOthers.push_back(hotKey(SidebarShortcut::defaultShortcut()));
    find<QPushButton>(QStringLiteral("ShortcutResetButton"))->click();
    EXPECT_EQ(status(), inUseText);
    EXPECT_EQ(errorLine(), inUseText);
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Ctrl+Shift+K"));

    // With the default free again the same click succeeds, and the error of the failed attempt
    // goes away with it.
    registrar->heldByOthers.clear();
    find<QPushButton>(QStringLiteral("ShortcutResetButton"))->click();
    EXPECT_EQ(status(), QStringLiteral("Reset to default"));
    EXPECT_EQ(errorLine(), std::nullopt);
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Ctrl+Alt+V"));
    settle();
    // The same press that was recorded above now counts as an activation, taking the count from 0
    // to 1.
    registrar->press(hotKey(SidebarShortcut::defaultShortcut()));
    settle();
    EXPECT_EQ(activations, 1) << "no recording: the hot key toggles the sidebar again";
}

TEST_F(KeyboardSettingsTest, ModifiersAloneWaitASecondClickCancelsAndHidingStopsQuietly) {
    openWithFakeManager();
    record();
    // Modifiers and lock keys are only the start of a combination, so none of them may end the
    // recording or count as a key without a modifier.
    for (const int modifier :
         {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_AltGr})
        press(modifier);
    EXPECT_TRUE(view()->isRecording());
    recordButton()->click();
    EXPECT_FALSE(view()->isRecording());
    EXPECT_EQ(status(), QStringLiteral("Recording cancelled."));

    record();
    coordinator->window()->hide();
    EXPECT_FALSE(view()->isRecording());
    // Hiding the window must also release the manager's hook; a hook still held would keep the
    // shortcut in force going to a recorder that no longer listens.
    EXPECT_FALSE(fake->isRecorderHookHeld());
    // The text is still the prompt and not "Recording cancelled.", which is what stopping quietly
    // means here.
    EXPECT_EQ(view()->statusMessage(), QStringLiteral("Press a combination..."));
    // A field outside the settings window: were key presses still intercepted for the recorder,
    // the "a" would not arrive in it.
    QLineEdit elsewhere;
    elsewhere.show();
    QTest::keyClick(&elsewhere, Qt::Key_A);
    EXPECT_EQ(elsewhere.text(), QStringLiteral("a")) << "the filter is gone";
    EXPECT_TRUE(fake->updates.empty());
}

// An error the manager kept from start-up shows at once and follows the manager.
TEST_F(KeyboardSettingsTest, TheErrorLineFollowsTheManager) {
    // Set before the page opens, so the page has to read the error that already exists and can't
    // rely on a change notice.
    fake->setError(HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::inUseByAnotherApp});
    openWithFakeManager();
    EXPECT_EQ(errorLine(), inUseText);
    EXPECT_EQ(status(), std::nullopt);
    fake->setError(std::nullopt);
    EXPECT_EQ(errorLine(), std::nullopt);
    // Changed at the manager directly, without a recording, so the label must follow the manager:
    // key code 11 with Alt and Shift reads "Alt+Shift+B".
    fake->updateShortcut({.keyCode = 11, .modifiersRawValue = alt | shift});
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Alt+Shift+B"));
}

TEST_F(KeyboardSettingsTest, WhereTheDesktopAssignsTheKeysTheyAreShownAndFollowed) {
    // No keys are given with the route yet, which is why the label says "Not assigned yet" rather
    // than showing the default shortcut.
    fake->route = HotKeyRoute::assignedByDesktop;
    openWithFakeManager();
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Not assigned yet"));
    EXPECT_TRUE(shown(QStringLiteral("ShortcutAssignedByDesktopNote")));
    EXPECT_FALSE(shown(QStringLiteral("DesktopShortcutCommand")));

    fake->setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Super+K"));
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Super+K"));
    // Recording still sends the wish to the manager, which asks the desktop again.
    record();
    press(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    // The wish reaches the manager once, but the label keeps "Super+K": on this route it shows
    // what the desktop assigned, not what was recorded.
    ASSERT_EQ(fake->updates.size(), 1u);
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Super+K"));
    EXPECT_EQ(text(QStringLiteral("ShortcutAssignedByDesktopNote")),
              QStringLiteral("Your desktop assigns this shortcut. Recording a new one asks it again."));

    // KDE Plasma keeps the keys it assigned whatever is wished: its own
    // settings change them, and nothing here offers to (a recording in
    // progress ends); Reset and recording do nothing.
    record();
    // The name is set before setRoute, so that the page already finds it when it reacts to the
    // change of route.
    fake->desktop = QStringLiteral("KDE Plasma");
    fake->setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Ctrl+Alt+V"));
    EXPECT_FALSE(view()->isRecording());
    EXPECT_EQ(text(QStringLiteral("ShortcutAssignedByDesktopNote")),
              QStringLiteral("KDE Plasma keeps the keys it assigned: change them in System Settings › Shortcuts."));
    EXPECT_EQ(text(QStringLiteral("ShortcutLabel")), QStringLiteral("Ctrl+Alt+V"));
    EXPECT_TRUE(shown(QStringLiteral("ShortcutLabel")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("ShortcutRecordButton"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("ShortcutEditSymbol")));
    EXPECT_FALSE(shown(QStringLiteral("ShortcutResetButton")));
    // The earlier recording already left an update in the list, so the check compares with this
    // count instead of zero.
    const auto updates = fake->updates.size();
    // Called directly because the buttons are hidden or disabled and a click would do nothing. The
    // methods themselves must refuse, too.
    view()->resetToDefault();
    view()->toggleRecording();
    EXPECT_FALSE(view()->isRecording());
    EXPECT_EQ(fake->updates.size(), updates);
}

TEST_F(KeyboardSettingsTest, WhereTheDesktopMustRunTheCommandItReplacesTheRecorder) {
    fake->desktop = QStringLiteral("Sway");
    openWithFakeManager();
    // The desktop's service went away while the section was open, mid-recording.
    record();
    fake->setRoute(HotKeyRoute::desktopCommand);
    EXPECT_FALSE(view()->isRecording());
    EXPECT_FALSE(shown(QStringLiteral("ShortcutRecordButton")));
    EXPECT_FALSE(shown(QStringLiteral("ShortcutResetButton")));
    ASSERT_TRUE(shown(QStringLiteral("DesktopShortcutCommand")));
    // Sway binds keys in its config file: the line to add there.
    EXPECT_EQ(text(QStringLiteral("DesktopShortcutExplanation")),
              QStringLiteral("Sway binds keys in its config file. Add this line to ~/.config/sway/config, then "
                             "reload it with swaymsg reload:"));
    EXPECT_EQ(DesktopShortcutCommandView::explanationText(QString()),
              QStringLiteral("In your desktop's keyboard settings, bind a shortcut to this command:"));
    // The desktops whose custom shortcuts we know are told where they are.
    EXPECT_EQ(
        DesktopShortcutCommandView::explanationText(QStringLiteral("GNOME")),
        QStringLiteral("In GNOME Settings, open Keyboard › View and Customize Shortcuts › Custom Shortcuts and "
                       "add a shortcut on Ctrl+Alt+V (Super+V opens GNOME's notification list) with this command:"));
    EXPECT_EQ(DesktopShortcutCommandView::explanationText(QStringLiteral("KDE Plasma")),
              QStringLiteral("In System Settings, open Shortcuts › Custom Shortcuts and add a global shortcut that "
                             "runs this command:"));
    const QString line = QStringLiteral("bindsym Ctrl+Alt+v exec kavra --toggle-sidebar");
    EXPECT_EQ(text(QStringLiteral("DesktopShortcutCommandText")), line);
    // Copied through the application's clipboard (the compositor's on
    // Wayland), the toolkit's left alone...
    auto* copy = find<QPushButton>(QStringLiteral("DesktopShortcutCopyButton"));
    // Emptied first, so that an empty clipboard after the click proves the toolkit's was not
    // written.
    QGuiApplication::clipboard()->clear();
    QStringList copied;
    // Returning true tells the page that the copy is done; the false returned further down is what
    // makes it fall back to the toolkit's clipboard.
    fake->setCommandLineCopier([&](const QString& given) {
        copied << given;
        return true;
    });
    copy->click();
    EXPECT_EQ(copied, QStringList{line});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    // ...and through the toolkit's where the application wrote nothing.
    fake->setCommandLineCopier([](const QString&) { return false; });
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line);
    fake->setCommandLineCopier({});
    EXPECT_TRUE(fake->updates.empty());

    // Back when the desktop's service returns.
    fake->setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Ctrl+Alt+V"));
    EXPECT_TRUE(shown(QStringLiteral("ShortcutRecordButton")));
    EXPECT_FALSE(shown(QStringLiteral("DesktopShortcutCommand")));
}

// The row that says where the desktop's shortcut is set is as tall as its
// lines, whichever desktop's sentence it holds (GNOME's wraps): no band
// above or below them.
TEST_F(KeyboardSettingsTest, TheDesktopsSentenceTakesTheHeightOfItsLines) {
    openWithFakeManager();
    for (const char* desktop : {"GNOME", "KDE Plasma", "Sway", "Hyprland", ""}) {
        SCOPED_TRACE(desktop);
        fake->desktop = QString::fromLatin1(desktop);
        // The route is the same in each round and only the desktop's name differs, so the sentence
        // must be replaced and measured anew even then.
        fake->setRoute(HotKeyRoute::desktopCommand);
        // The layouts of the section, the page and the scroll area answer in turn.
        for (int i = 0; i < 10; ++i) settle();
        auto* explanation = find<QLabel>(QStringLiteral("DesktopShortcutExplanation"));
        auto* command = find<QWidget>(QStringLiteral("DesktopShortcutCommand"));
        ASSERT_TRUE(explanation && command);
        // Before the layouts have run the width could be zero, and a height computed for it would
        // prove nothing.
        ASSERT_GT(explanation->width(), 0);
        EXPECT_EQ(explanation->height(), explanation->heightForWidth(explanation->width()));
        // The row around it: its margins, the sentence, the command line.
        QWidget* row = command->parentWidget();
        // The height the layout wants at the width it really got, with wrapped lines counted. If
        // the row gave the widget more, the surplus would be the band this test rules out.
        const int content = command->layout()->totalHeightForWidth(command->width());
        EXPECT_EQ(command->height(), content);
        EXPECT_EQ(row->height(),
                  content + row->layout()->contentsMargins().top() + row->layout()->contentsMargins().bottom());
    }
}

TEST(DesktopShortcutCommandTexts, DesktopsThatBindKeysInTheirConfigFileGetTheLineToAdd) {
    // The quoted path must come through unchanged. For Hyprland the whole line is: bind = CTRL
    // ALT, V, exec, '/opt/kavra/bin/kavra' --toggle-sidebar. With an empty desktop name the
    // command stands alone, with no binding syntax around it.
    const QString command = QStringLiteral("'/opt/kavra/bin/kavra' --toggle-sidebar");
    const struct {
        const char* desktop;
        const char* explanation;
        QString line;
    } cases[] = {
        {"Sway",
         "Sway binds keys in its config file. Add this line to ~/.config/sway/config, then reload it with swaymsg "
         "reload:",
         QStringLiteral("bindsym Ctrl+Alt+v exec ") + command},
        {"Hyprland",
         "Hyprland binds keys in its config file. Add this line to ~/.config/hypr/hyprland.conf, then reload it "
         "with hyprctl reload:",
         QStringLiteral("bind = CTRL ALT, V, exec, ") + command},
        {"", "In your desktop's keyboard settings, bind a shortcut to this command:", command},
    };
    for (const auto& c : cases) {
        const QString desktop = QString::fromLatin1(c.desktop);
        EXPECT_EQ(DesktopShortcutCommandView::explanationText(desktop), QString::fromLatin1(c.explanation))
            << c.desktop;
        EXPECT_EQ(DesktopShortcutCommandView::commandLine(desktop, command), c.line) << c.desktop;
    }
}

}  // namespace
}  // namespace kavra::test
