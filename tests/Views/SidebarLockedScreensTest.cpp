// The sidebar's unlock form, migration hold screen, context banner and drag
// handle, over the real model and vault (small key-derivation rounds).
#include "Views/SidebarFixture.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/ShellWindowActions.h"
#include "Views/Components/StyleSheet.h"
#include "Views/MainWindow.h"
#include "Views/SidebarContextBanner.h"
#include "Views/SidebarDragHandle.h"
#include "Views/SidebarMigrationHoldView.h"
#include "Views/SidebarUnlockView.h"
#include "Views/Theming.h"
#include "fakes/ScriptedAuthenticator.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace kavra::test {
namespace {

// Drives the sidebar's locked screens with simulated clicks and key presses, then checks the
// visible widgets, the model's flags and the calls recorded by the fixture. Some tests write the
// lock flags on the model directly; others build an encrypted vault with makeLockedEncryptedModel
// and, for an idle lock, run idleLock before makeRoot so that the form appears already in that
// state. The delay before the biometric prompt moves with clock->advance, while password attempts
// finish in real time and are awaited. The drag handle and the context banner need neither model
// nor vault and are tested alone, with callbacks that write to a log or a counter.
class SidebarLockedScreensTest : public SidebarTest {
protected:
    // Dereferences root, so a test has to call makeRoot first.
    SidebarUnlockView& unlockView() { return *root->unlockView(); }

    // An encrypted vault behind a scripted biometric check, the model locked
    // at launch.
    void makeLockedEncryptedModel() {
        EncryptionManager::Options vaultOptions;
        // A low count keeps each password derivation quick, since the tests here derive a key for
        // several attempts.
        vaultOptions.creationIterations = 1000;
        vaultOptions.fallbackBaseDir = legacy.path();
        // The vault shares the biometrics object with the test, so success or available can still
        // be changed after this point and the next check sees it.
        vault = std::make_shared<EncryptionManager>(secrets, biometrics, vaultOptions);
        createVault();
        // Set before the model is made; the assertion below confirms that the model then starts
        // locked.
        SecurityModeManager::set(SecurityMode::encrypted);
        makeModel();
        ASSERT_FALSE(model->isUnlocked());
    }
    // Unlocked with the password, then locked by the idle lock.
    void idleLock() {
        // Has to be the password the vault was created with, or the unlocked check below fails.
        model->unlockWithPassword(QStringLiteral("correct horse"));
        // Waits for the attempt to end rather than to succeed, so a refused password fails the
        // next assertion instead of using up the ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!model->isUnlockInProgress(), 10000);
        ASSERT_TRUE(model->isUnlocked());
        // Locking a model that was unlocked is what gives needsReauthentication; the lock at
        // launch leads to the vaultLocked face instead.
        model->lockForReauthentication();
        ASSERT_TRUE(model->needsReauthentication());
    }

    std::shared_ptr<ScriptedAuthenticator> biometrics = std::make_shared<ScriptedAuthenticator>();
};

TEST_F(SidebarLockedScreensTest, UnlockFormFaces) {
    makeRoot();
    // The two flags are the input, and the remaining fields are what the form has to show for
    // them.
    struct Case {
        const char* name;
        bool needsSetup;
        bool needsReauthentication;
        SidebarUnlockView::Face face;
        const char* title;
        bool passwordShown;
        bool biometricShown;
    };
    const Case cases[] = {
        {"setup", true, false, SidebarUnlockView::Face::setupNeeded, "Kavra Locked", false, false},
        {"vault locked", false, false, SidebarUnlockView::Face::vaultLocked, "Kavra Locked", true, false},
        {"idle locked", false, true, SidebarUnlockView::Face::idleLocked, "Session Locked", true, true},
    };
    model->setUnlocked(false);
    // The same message stays set for all three cases, so whether the error line shows depends on
    // the face alone.
    model->setErrorMessage(QStringLiteral("Unlock failed: <i>wrong</i>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are written on each pass, so nothing carries over from the case before.
        model->setNeedsSetup(c.needsSetup);
        model->setNeedsReauthentication(c.needsReauthentication);
        settle();
        EXPECT_EQ(unlockView().face(), c.face);
        // Any visible label with exactly this text counts as the title; a hidden label that holds
        // it does not.
        bool titled = false;
        for (QLabel* label : unlockView().findChildren<QLabel*>())
            titled = titled || (label->isVisible() && label->text() == QLatin1String(c.title));
        EXPECT_TRUE(titled);
        EXPECT_EQ(unlockView().passwordField()->isVisible(), c.passwordShown);
        EXPECT_EQ(unlockView().unlockButton()->isVisible(), c.passwordShown);
        EXPECT_EQ(unlockView().biometricButton()->isVisible(), c.biometricShown);
        // The opposite of the password field: of the three cases, only the setup face sends the
        // user to the main window.
        EXPECT_EQ(unlockView().openMainWindowButton()->isVisible(), !c.passwordShown);
        // The error line only beside a password field, as plain text.
        EXPECT_EQ(unlockView().errorLabel()->isVisible(), c.passwordShown);
    }
    EXPECT_EQ(unlockView().biometricButton()->objectName(), QStringLiteral("TouchIDButton"));
    EXPECT_EQ(unlockView().biometricButton()->text(), QStringLiteral("Use biometric unlock"));
    // The message set above contains an <i> tag, which has to appear as typed and not turn into
    // italics.
    EXPECT_EQ(unlockView().errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(unlockView().passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(unlockView().passwordField()->objectName().isEmpty());
    // The form still stands on the idle-locked face from the last case, so the field is measured
    // while it is shown.
    EXPECT_LE(unlockView().passwordField()->width(), 240);
}

TEST_F(SidebarLockedScreensTest, EmptyAndWrongPasswordsFailAndTheFieldEmpties) {
    makeLockedEncryptedModel();
    makeRoot();
    ASSERT_EQ(unlockView().face(), SidebarUnlockView::Face::vaultLocked);
    QLineEdit* password = unlockView().passwordField();
    // An empty field disables the button, which is why the first attempt below goes through the
    // Return key.
    EXPECT_FALSE(unlockView().unlockButton()->isEnabled());
    // Return still submits an empty field; the model reports the failure.
    QTest::keyClick(password, Qt::Key_Return);
    // The in-progress flag is also false before an attempt begins, so the error is awaited first
    // and the flag second.
    QTRY_VERIFY_WITH_TIMEOUT(model->errorMessage().has_value(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!model->isUnlockInProgress(), 10000);
    EXPECT_TRUE(model->errorMessage()->startsWith(QStringLiteral("Unlock failed: ")));
    EXPECT_TRUE(unlockView().errorLabel()->isVisible());

    password->setText(QStringLiteral("wrong"));
    EXPECT_TRUE(unlockView().unlockButton()->isEnabled());
    // Removes the message left by the empty attempt; otherwise the wait below would be satisfied
    // at once by the old one.
    model->setErrorMessage(std::nullopt);
    QTest::mouseClick(unlockView().unlockButton(), Qt::LeftButton);
    // Checked before waiting for the result: the field is emptied on submitting, not when the
    // answer arrives.
    EXPECT_TRUE(password->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(model->errorMessage().has_value(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!model->isUnlockInProgress(), 10000);
    EXPECT_FALSE(model->isUnlocked());
    // The emptied field disables the button again, so a second click cannot submit nothing.
    EXPECT_FALSE(unlockView().unlockButton()->isEnabled());

    password->setText(QStringLiteral("correct horse"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(password->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!model->isUnlockInProgress(), 10000);
    EXPECT_TRUE(model->isUnlocked());
    // A successful unlock also moves the root from the unlock form to the content screen.
    EXPECT_EQ(root->currentScreen(), SidebarRootView::Screen::content);
}

TEST_F(SidebarLockedScreensTest, IdleLockedFacePromptsOnce300MillisecondsAfterItAppears) {
    makeLockedEncryptedModel();
    // The lock comes before makeRoot, so the form's delay starts when the root is built.
    idleLock();
    biometrics->success = false;  // the prompt is refused: the form stays
    makeRoot();
    ASSERT_EQ(unlockView().face(), SidebarUnlockView::Face::idleLocked);
    // Tests the boundary from both sides: nothing after 299 ms, one prompt after 299 + 1 = 300 ms.
    clock->advance(299ms);
    EXPECT_EQ(biometrics->evaluations, 0);
    clock->advance(1ms);
    settle();
    EXPECT_EQ(biometrics->evaluations, 1);
    // The refused prompt leaves the idle-locked form on screen, so a repeating timer would show up
    // as a second evaluation here.
    clock->advance(2s);
    settle();
    EXPECT_EQ(biometrics->evaluations, 1);
}

TEST_F(SidebarLockedScreensTest, APasswordUnlockWithinTheDelayCancelsThePrompt) {
    makeLockedEncryptedModel();
    idleLock();
    makeRoot();
    unlockView().passwordField()->setText(QStringLiteral("correct horse"));
    QTest::keyClick(unlockView().passwordField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!model->isUnlockInProgress(), 10000);
    ASSERT_FALSE(model->needsReauthentication());
    // One second is well past the 300 ms delay, so a prompt that was still pending would be
    // counted.
    clock->advance(1s);
    settle();
    EXPECT_EQ(biometrics->evaluations, 0);
}

TEST_F(SidebarLockedScreensTest, BiometricButtonReportsTheVaultsMessageWhereThereIsNone) {
    makeLockedEncryptedModel();
    idleLock();
    // Withdrawn after idleLock and before the form appears, so the form meets a vault without a
    // usable biometric check.
    biometrics->available = false;
    makeRoot();
    clock->advance(1s);
    EXPECT_FALSE(model->errorMessage().has_value());  // no automatic request
    QTest::mouseClick(unlockView().biometricButton(), Qt::LeftButton);
    QTRY_VERIFY(model->errorMessage().has_value());
    // The message reaches the model without the authenticator being asked to evaluate.
    EXPECT_EQ(biometrics->evaluations, 0);
    EXPECT_TRUE(unlockView().errorLabel()->isVisible());
}

TEST_F(SidebarLockedScreensTest, OpenMainWindowActivatesTheMainWindowItself) {
    makeOpenPlainModel();
    // A hidden settings window made first, then a main window that was closed.
    AppSettingsCoordinator::shared().setAppModel(model.get());
    AppSettingsCoordinator::shared().prewarmSettingsWindowIfNeeded();
    QWidget* settings = AppSettingsCoordinator::shared().window();
    ASSERT_NE(settings, nullptr);
    ASSERT_FALSE(settings->isVisible());
    // This window is hidden just like the settings window, so the action has to tell the two apart
    // and cannot simply take the first hidden window it finds.
    auto mainWindow = std::make_unique<MainWindow>(*model, MainWindowOptions{.appearance = appearance, .actions = {}});
    SidebarViewActions actions = recordingActions();
    // Replaces this one action; the others still record, which is how the hide call is counted
    // below.
    actions.openMainWindow = ShellWindowActions::forSidebar().openMainWindow;  // the shell's
    makeRoot(std::move(actions));
    model->setUnlocked(false);
    // The button to the main window appears on the setup face, so the model is both locked and
    // marked as needing setup.
    model->setNeedsSetup(true);
    settle();
    QTest::mouseClick(unlockView().openMainWindowButton(), Qt::LeftButton);
    EXPECT_TRUE(mainWindow->isVisible());
    // Activation comes back through the window system, so it is awaited instead of checked at
    // once.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(mainWindow.get()));
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(calls.hide, 1);
    // The window refers to the model and goes first; then the shared coordinator gives up its
    // window and its pointer, before the fixture destroys the model.
    mainWindow.reset();
    AppSettingsCoordinator::shared().releaseWindow();
    AppSettingsCoordinator::shared().setAppModel(nullptr);
}

TEST_F(SidebarLockedScreensTest, HoldScreenBringsTheMigrationWindowForward) {
    makeRoot();
    model->setMigrating(true);
    settle();
    ASSERT_EQ(root->currentScreen(), SidebarRootView::Screen::migrationHold);
    QTest::mouseClick(root->migrationHoldView()->bringToFrontButton(), Qt::LeftButton);
    EXPECT_EQ(calls.presentMigrationPrompt, 1);
    // Unlike the button to the main window, this one leaves the sidebar open.
    EXPECT_EQ(calls.hide, 0);
}

// --- Drag handle ---

class SidebarDragHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each callback adds one line, so comparing the log checks order, number of calls and
        // values together. A whole number such as 20.0 is written as 20.
        handle = std::make_unique<SidebarDragHandle>(SidebarDragHandle::Callbacks{
            .begin = [this] { log << QStringLiteral("begin"); },
            .update = [this](double x) { log << QStringLiteral("update %1").arg(x); },
            .end = [this](double x) { log << QStringLiteral("end %1").arg(x); },
        });
        // The light theme is applied because drawnInAccent compares with that theme's accent
        // colour.
        applyTheme(handle.get(), Theme::light());
        handle->show();
    }

    // A mouse event at `local` in the handle whose pointer is at `global` on screen.
    void send(QEvent::Type type, QPointF local, QPointF global) {
        // Qt reports the buttons held after the event, so a release of the only button carries
        // none.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // Local and global positions are passed separately, so a test can move the pointer on
        // screen while its place in the handle stays the same.
        QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        // Delivered before sendEvent returns, so the log and the drag state can be checked on the
        // next line.
        QCoreApplication::sendEvent(handle.get(), &event);
    }
    // Looks at the style sheet text, not at pixels, so it depends on the handle writing the accent
    // into its own style sheet.
    bool drawnInAccent() const { return handle->styleSheet().contains(cssColor(Theme::light().accent)); }

    std::unique_ptr<SidebarDragHandle> handle;
    QStringList log;
};

TEST_F(SidebarDragHandleTest, LessThanOnePixelStartsNothing) {
    // Global positions arrive in whole pixels: less than one is none.
    send(QEvent::MouseButtonPress, {10, 5}, {300, 100});
    send(QEvent::MouseMove, {10, 5}, {300, 100});
    EXPECT_FALSE(handle->isDragging());
    EXPECT_FALSE(drawnInAccent());
    // No drag began, so the release must not report an end either.
    send(QEvent::MouseButtonRelease, {10, 5}, {300, 100});
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(drawnInAccent());
}

TEST_F(SidebarDragHandleTest, TranslationIsThePointersGlobalMovementWhileThePanelFollows) {
    send(QEvent::MouseButtonPress, {10, 5}, {300, 100});
    // The panel moves under the pointer: the local position stays put.
    send(QEvent::MouseMove, {10, 5}, {320, 104});
    EXPECT_TRUE(handle->isDragging());
    EXPECT_TRUE(drawnInAccent());
    // Measured from the press and not from the last move: 260 - 300 = -40, where the step from 320
    // would give -60.
    send(QEvent::MouseMove, {10, 5}, {260, 90});
    // The release brings its own position, 250 - 300 = -50, which differs from the last update.
    send(QEvent::MouseButtonRelease, {10, 5}, {250, 90});
    // begin comes once, before the first update of 320 - 300 = 20. The vertical changes of 4 and
    // -10 leave no trace.
    EXPECT_EQ(log, (QStringList{QStringLiteral("begin"), QStringLiteral("update 20"), QStringLiteral("update -40"),
                                QStringLiteral("end -50")}));
    EXPECT_FALSE(handle->isDragging());
    EXPECT_FALSE(drawnInAccent());
}

// --- Context banner ---

TEST(SidebarContextBannerTest, BackRunsTheCloseAction) {
    // Declared before the banner, so the counter outlives the action that refers to it.
    int closed = 0;
    SidebarContextBanner banner([&closed] { ++closed; });
    EXPECT_EQ(banner.objectName(), QStringLiteral("SidebarContextBanner"));
    EXPECT_EQ(banner.backButton()->objectName(), QStringLiteral("ExitContextButton"));
    EXPECT_EQ(banner.backButton()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(banner.backButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace kavra::test
