// The vault screens in the main window over the real model, store and vault
// on scratch folders (the vault's rounds made small by the fixture).
#include "Views/Components/ModeCard.h"
#include "Views/Components/ModePickerView.h"
#include "Views/Components/UnlockView.h"
#include "Views/MainWindowFixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavra;
using namespace kavra::test;

namespace {

// Adds finders and user actions to the window fixture. A test prepares stored state, then makes
// the model, then shows the window; the order matters, because the model is built from what is
// stored by then.
class VaultScreensModelTest : public MainWindowTest {
protected:
    // The window over the model made last, shown.
    void showWindow() {
        // Needs a model already made by the test.
        makeWindow();
        window->show();
        settle();
    }
    // Null while another screen is current. The two finders below use the result directly, so they
    // may be called only with the unlock screen showing.
    UnlockView* unlockView() const { return qobject_cast<UnlockView*>(window->contentView()->currentScreenWidget()); }
    void clickCard(const char* name) {
        auto* card = find<ModeCard>(QLatin1String(name));
        // Leaves this helper alone when the card is missing; the calling test goes on and fails at
        // its next check of the screen.
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton);
        settle();
    }

    QLineEdit* field(const char* placeholder) const {
        for (QLineEdit* edit : unlockView()->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->placeholderText() == QLatin1String(placeholder)) return edit;
        return nullptr;
    }
    // Folds "&&" to "&", as the label is compared in the form a user reads.
    QPushButton* button(const QString& text) const {
        for (QPushButton* candidate : unlockView()->findChildren<QPushButton*>())
            if (candidate->isVisible() &&
                QString(candidate->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
                return candidate;
        return nullptr;
    }
    // Types the password, submits it with Return and waits until the attempt is over. It says
    // nothing about the outcome, so callers check the model afterwards.
    void unlockWith(const QString& password) {
        QLineEdit* edit = field("Enter Password");
        ASSERT_NE(edit, nullptr);
        edit->setText(password);
        QTest::keyClick(edit, Qt::Key_Return);
        // The attempt does not finish within the key press, so this keeps handling events for up
        // to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!model->isUnlockInProgress(), 10000);
    }
};

TEST_F(VaultScreensModelTest, PlainCardOpensTheHistoryWithCaptureRunning) {
    // Set before the model is made, so that the window opens on the choice of mode.
    defaults().setBool(AppModel::onboardingCompletedKey, true);
    makeModel();
    showWindow();
    ASSERT_EQ(content().currentScreen(), ContentScreen::modePicker);
    clickCard("ModeCard_Plain");
    EXPECT_EQ(content().currentScreen(), ContentScreen::mainContent);
    // The plain mode needs no password: one click leaves the model unlocked, with a store and a
    // monitor.
    EXPECT_FALSE(model->showModePicker());
    EXPECT_TRUE(model->isUnlocked());
    EXPECT_NE(model->store(), nullptr);
    EXPECT_NE(model->monitor(), nullptr);
}

TEST_F(VaultScreensModelTest, EncryptedCardLeadsToSetupAndCreatingTheVaultUnlocks) {
    defaults().setBool(AppModel::onboardingCompletedKey, true);
    makeModel();
    showWindow();
    clickCard("ModeCard_Encrypted");
    ASSERT_EQ(content().currentScreen(), ContentScreen::unlock);
    // Choosing encryption does not open anything yet; the store waits for a password to be set.
    ASSERT_FALSE(model->isUnlocked());
    ASSERT_TRUE(unlockView()->inputs().needsSetup);
    field("Password")->setText(QStringLiteral("correct horse"));
    field("Confirm password")->setText(QStringLiteral("correct horse"));
    QTest::mouseClick(button(QStringLiteral("Create Vault & Encrypt")), Qt::LeftButton);
    // Creating the vault goes on after the click, so the result is awaited and not read at once.
    QTRY_VERIFY_WITH_TIMEOUT(model->isUnlocked(), 10000);
    EXPECT_EQ(content().currentScreen(), ContentScreen::mainContent);
    EXPECT_FALSE(model->needsSetup());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_NE(model->monitor(), nullptr);
}

TEST_F(VaultScreensModelTest, AfterARestartAWrongPasswordFailsAndTheRightOneOpens) {
    // The database, the vault and the chosen mode are in place before the model exists, which is
    // how a second start of the program looks to it.
    seedDatabase(SecurityMode::encrypted);
    createVault();
    SecurityModeManager::set(SecurityMode::encrypted);
    makeModel();
    ASSERT_FALSE(model->isUnlocked());
    showWindow();
    ASSERT_EQ(content().currentScreen(), ContentScreen::unlock);
    ASSERT_FALSE(unlockView()->inputs().needsSetup);

    unlockWith(QStringLiteral("wrong horse"));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith(QStringLiteral("Unlock failed: ")));
    // Something must follow the prefix, so that the user learns a reason.
    EXPECT_GT(model->errorMessage()->size(), QStringLiteral("Unlock failed: ").size());
    // The message is shown on screen, so it must not repeat the typed password.
    EXPECT_FALSE(model->errorMessage()->contains(QStringLiteral("wrong horse")));
    // The view gets its text from the model; this checks the path between them.
    EXPECT_EQ(unlockView()->inputs().errorMessage, model->errorMessage());
    EXPECT_EQ(content().currentScreen(), ContentScreen::unlock);
    EXPECT_FALSE(model->isUnlocked());
    // The rejected text stays, so that a slip can be corrected without typing it all again.
    EXPECT_EQ(field("Enter Password")->text(), "wrong horse");

    // A failed attempt must not block the next one on the same model and view.
    unlockWith(QStringLiteral("correct horse"));
    QTRY_VERIFY_WITH_TIMEOUT(model->isUnlocked(), 10000);
    EXPECT_EQ(content().currentScreen(), ContentScreen::mainContent);
}

TEST_F(VaultScreensModelTest, EraseAllDataRemovesBothFoldersAndTheSecretsAndShowsTheChoice) {
    // Both modes get a database although the encrypted one is active, so the test shows that
    // erasing reaches the folder of the unused mode as well.
    seedDatabase(SecurityMode::plain);
    seedDatabase(SecurityMode::encrypted);
    createVault();
    SecurityModeManager::set(SecurityMode::encrypted);
    makeModel();
    showWindow();
    QTest::mouseClick(button(QStringLiteral("Forgot Password?")), Qt::LeftButton);
    auto* box = unlockView()->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* candidate : box->buttons())
        if (candidate->text() == QLatin1String("Erase All Data")) QTest::mouseClick(candidate, Qt::LeftButton);
    // Lets the window follow the model before the folders and the screen are checked.
    settle();

    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::plain)));
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));
    // The stored secrets must go with the files, leaving nothing of the old vault behind.
    EXPECT_TRUE(secrets->items().isEmpty());
    EXPECT_TRUE(model->showModePicker());
    EXPECT_FALSE(model->isUnlocked());
    EXPECT_EQ(content().currentScreen(), ContentScreen::modePicker);
}

TEST_F(VaultScreensModelTest, TheBiometricButtonAfterAnIdleLockReportsItIsUnavailable) {
    seedDatabase(SecurityMode::encrypted);
    createVault();
    SecurityModeManager::set(SecurityMode::encrypted);
    makeModel();
    // Set before the window is shown, so the unlock view already has the biometric button in its
    // first inputs.
    model->setNeedsReauthentication(true);
    showWindow();
    ASSERT_EQ(unlockView()->inputs().biometricButton, BiometricButton::shown);
    QPushButton* biometric = nullptr;
    // The button has no label, so it is found as a visible button with empty text.
    for (QPushButton* candidate : unlockView()->findChildren<QPushButton*>())
        if (candidate->isVisible() && candidate->text().isEmpty()) biometric = candidate;
    ASSERT_NE(biometric, nullptr);
    QTest::mouseClick(biometric, Qt::LeftButton);
    // The answer arrives later as an error message; the model must still be locked after it.
    QTRY_VERIFY_WITH_TIMEOUT(model->errorMessage().has_value(), 5000);
    EXPECT_EQ(*model->errorMessage(), QStringLiteral("Biometric unlock is not available on this device."));
    EXPECT_FALSE(model->isUnlocked());
}

}  // namespace
