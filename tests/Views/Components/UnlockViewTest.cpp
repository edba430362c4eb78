/*
 * Drives the unlock view as a user would and checks what reaches its owner. The fixture builds a
 * view from inputs and the callbacks of a recording Host, finds widgets by their visible English
 * text or their look, and sends them keys and clicks. State goes in through setInputs on the
 * living view, and actions come out as entries in Host. The tests cover the setup and unlock
 * forms, the error box, the headings during migration, the erase question, the busy state and the
 * biometric button.
 */
#include "Models/DisplayLanguageScope.h"
#include "Views/Components/UnlockView.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavra;

namespace {

// The owner's side: records every action.
struct Host {
    QStringList setups;
    QStringList unlocks;
    int biometrics = 0;
    int resets = 0;

    // The callbacks keep a pointer to this Host, so it must stay at its address for as long as a
    // view holds them. Assigning a fresh value to it is fine, as that changes the contents in
    // place.
    UnlockViewActions actions() {
        return {.onSetup = [this](const QString& password) { setups << password; },
                .onUnlock = [this](const QString& password) { unlocks << password; },
                .onBiometric = [this] { ++biometrics; },
                .onReset = [this] { ++resets; }};
    }
    // Compares all four records, so a test can show that an input had no effect of any kind.
    bool calledNothing() const { return setups.isEmpty() && unlocks.isEmpty() && biometrics == 0 && resets == 0; }
};

// Holds one view at a time; the finders below search in that view, so show must have run first.
class UnlockViewTest : public ::testing::Test {
protected:
    // Replaces the view of an earlier call, which makes widget pointers taken from it invalid. The
    // view is really shown, because field and button accept visible widgets alone.
    UnlockView& show(UnlockViewInputs inputs) {
        view = std::make_unique<UnlockView>(std::move(inputs), host.actions(), Theme::light(), languages.manager());
        view->resize(800, 700);
        view->show();
        return *view;
    }

    // Gives null when no visible field has this placeholder. Hidden fields are skipped, so the
    // result tells which form is on screen.
    QLineEdit* field(const char* placeholder) const {
        for (QLineEdit* edit : view->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->placeholderText() == QLatin1String(placeholder)) return edit;
        return nullptr;
    }
    // In a button's text "&&" stands for a shown "&", so it is folded before comparing and callers
    // pass the label as a user reads it. Null means that no such button is visible, which tests
    // use to prove its absence.
    QPushButton* button(const QString& text) const {
        for (QPushButton* candidate : view->findChildren<QPushButton*>())
            if (candidate->isVisible() &&
                QString(candidate->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
                return candidate;
        return nullptr;
    }
    // Known by having an icon and no text. Visibility is left out of the search on purpose of the
    // tests, which ask the result whether it is visible.
    QPushButton* biometricButton() const {
        for (QPushButton* candidate : view->findChildren<QPushButton*>())
            if (candidate->text().isEmpty() && !candidate->icon().isNull()) return candidate;
        return nullptr;
    }
    // The label has no name to go by, so the mix of plain text, wrapping, centring and selectable
    // text identifies it. It is found while hidden too, and callers check isVisible themselves.
    QLabel* errorBox() const {
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->textFormat() == Qt::PlainText && label->wordWrap() && label->alignment() == Qt::AlignCenter &&
                label->textInteractionFlags() & Qt::TextSelectableByMouse)
                return label;
        return nullptr;
    }
    QProgressBar* progress() const { return view->findChild<QProgressBar*>(); }
    // Clears first, so the field ends up with exactly this text even when it held something
    // before.
    void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->clear();
        edit->insert(text);
    }

    // Keeps the language at English, on which the finders and the expected texts depend. Members
    // are destroyed in reverse order, so the view goes before the Host its callbacks point to and
    // before the language manager it was given.
    test::DisplayLanguageScope languages{AppLanguage::english};
    Host host;
    std::unique_ptr<UnlockView> view;
};

// Each row builds a new view, fills both fields, then tries Return and a click. The comparison is
// exact: blanks count as a password, case matters, and the two spellings of é differ, being one
// unit against two.
TEST_F(UnlockViewTest, SetupEnablesCreateOnlyForAnEqualNonEmptyConfirmationAndHandsThePasswordOnAsTyped) {
    struct Case {
        const char* name;
        QString password;
        QString confirmation;
        bool enabled;
    };
    const QString composed = QString::fromUtf8("\xC3\xA9");     // é
    const QString decomposed = QString::fromUtf8("e\xCC\x81");  // e + combining acute
    const Case cases[] = {
        {"both empty", "", "", false},
        {"mismatch", "secret", "secreT", false},
        {"one character", "x", "x", true},
        {"blanks only", "   ", "   ", true},
        {"canonically equal only", composed, decomposed, false},
        {"confirmation empty", "secret", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the records of the last row, so the checks for no calls see this row alone.
        host = {};
        show({.needsSetup = true});
        type(field("Password"), c.password);
        type(field("Confirm password"), c.confirmation);
        QPushButton* create = button("Create Vault & Encrypt");
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->isEnabled(), c.enabled);

        // Return in either field never submits the setup form.
        QTest::keyClick(field("Password"), Qt::Key_Return);
        QTest::keyClick(field("Confirm password"), Qt::Key_Return);
        EXPECT_TRUE(host.calledNothing());

        // Sent even when the button is disabled, to show that a click then reaches nobody.
        QTest::mouseClick(create, Qt::LeftButton);
        if (c.enabled)
            EXPECT_EQ(host.setups, QStringList{c.password});
        else
            EXPECT_TRUE(host.calledNothing());
        // The setup form has neither the erase link nor the unlock button.
        EXPECT_EQ(button("Forgot Password?"), nullptr);
        // Both finders give null for hidden widgets, so this holds whether the button is hidden or
        // does not exist.
        EXPECT_EQ(button("Unlock"), nullptr);
        EXPECT_FALSE(errorBox()->isVisible());
    }
}

TEST_F(UnlockViewTest, UnlockIgnoresAnEmptyFieldAndSubmitsTypedTextOncePerPress) {
    show({.needsSetup = false});
    QLineEdit* password = field("Enter Password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->accessibleName().isEmpty());

    // Return and the button are separate ways to submit, so both are tried on the empty field.
    // Neither may report an unlock or raise an error.
    QTest::keyClick(password, Qt::Key_Return);
    QTest::mouseClick(button("Unlock"), Qt::LeftButton);
    EXPECT_TRUE(host.calledNothing());
    EXPECT_FALSE(errorBox()->isVisible());

    // The outer blanks must arrive in the callback, since trimming would change the password.
    type(password, " pass word ");
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(host.unlocks, QStringList{" pass word "});
    // The text stays in the field after the first submission, so this press sends it again and the
    // list grows to two equal entries.
    QTest::mouseClick(button("Unlock"), Qt::LeftButton);
    EXPECT_EQ(host.unlocks, (QStringList{" pass word ", " pass word "}));
}

TEST_F(UnlockViewTest, AFailureKeepsTheTypedTextAndTheBoxKeepsItsTextWhileTyping) {
    show({.needsSetup = false});
    QLineEdit* password = field("Enter Password");
    type(password, "wrong");
    QTest::keyClick(password, Qt::Key_Return);

    // Carries markup to prove that the box shows it letter by letter: its text must come back
    // unchanged and its format must stay plain.
    const QString failure = QStringLiteral("Unlock failed: <b>The password is wrong.</b>");
    // The owner reports a failure by giving new inputs to the same view, which must not touch the
    // field.
    view->setInputs({.needsSetup = false, .errorMessage = failure});
    EXPECT_EQ(password->text(), "wrong");
    ASSERT_TRUE(errorBox()->isVisible());
    EXPECT_EQ(errorBox()->text(), failure);
    EXPECT_EQ(errorBox()->textFormat(), Qt::PlainText);

    // Adds to the kept text, turning "wrong" into "wronger", while the message stays until the
    // owner gives other inputs.
    QTest::keyClicks(password, "er");
    EXPECT_EQ(password->text(), "wronger");
    EXPECT_EQ(errorBox()->text(), failure);
}

// Title and subtitle follow the migration first, the symbol and the form follow needsSetup. The
// last row has both flags set and so shows the migration texts with the setup symbol. A count of 1
// takes "clip", 0 takes "clips", and 12345 is written without separators.
TEST_F(UnlockViewTest, HeadingAndSymbolFollowMigrationAndSetup) {
    struct Case {
        bool isMigrating;
        bool needsSetup;
        qint64 count;
        const char* title;
        const char* subtitle;
        const char* symbol;
    };
    const Case cases[] = {
        {false, false, 0, "Welcome Back", "Enter your password to access your clipboard history.", "lock.fill"},
        {false, true, 0, "Setup Secure Vault", "Create a password to encrypt your clipboard history.",
         "lock.open.trianglebadge.exclamationmark"},
        {true, false, 0, "Migrating...", "Encrypting 0 clips...", "lock.fill"},
        {true, false, 1, "Migrating...", "Encrypting 1 clip...", "lock.fill"},
        {true, true, 12345, "Migrating...", "Encrypting 12345 clips...", "lock.open.trianglebadge.exclamationmark"},
    };
    // One view serves all rows, so each row also tests the change from the state before it.
    show({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        view->setInputs({.needsSetup = c.needsSetup, .isMigrating = c.isMigrating, .migrationCount = c.count});
        EXPECT_EQ(view->titleText(), c.title);
        EXPECT_EQ(view->subtitleText(), c.subtitle);
        EXPECT_EQ(view->lockSymbolName(), c.symbol);
        // The form follows needsSetup alone.
        EXPECT_EQ(button("Create Vault & Encrypt") != nullptr, c.needsSetup);
        EXPECT_EQ(button("Unlock") != nullptr, !c.needsSetup);
    }
}

// Runs through the question twice, first declining and then agreeing.
TEST_F(UnlockViewTest, ForgotPasswordAsksFirstAndOnlyEraseResets) {
    show({});
    QPushButton* forgot = button("Forgot Password?");
    ASSERT_NE(forgot, nullptr);
    EXPECT_EQ(forgot->objectName(), "ForgotPasswordButton");

    for (const char* choice : {"Cancel", "Erase All Data"}) {
        SCOPED_TRACE(choice);
        QTest::mouseClick(forgot, Qt::LeftButton);
        ASSERT_TRUE(view->showResetConfirmation());
        auto* box = view->findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Reset Everything?");
        EXPECT_EQ(box->informativeText(),
                  "This will delete all your clipboard history and settings. This cannot be undone.");
        // Picked by its label, so the test does not depend on the order in which the platform lays
        // out the buttons.
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == QLatin1String(choice)) pressed = candidate;
        ASSERT_NE(pressed, nullptr);
        // The erase button must carry the destructive role and Cancel the reject role.
        EXPECT_EQ(box->buttonRole(pressed),
                  QString(choice) == "Cancel" ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
        QTest::mouseClick(pressed, Qt::LeftButton);
        EXPECT_FALSE(view->showResetConfirmation());
        // Handles events posted while the box closed before the next round asks for a box again.
        QCoreApplication::processEvents();
    }
    // Counted after both rounds: one reset in total, together with the order of the choices, means
    // that Cancel did not add any.
    EXPECT_EQ(host.resets, 1);
    EXPECT_TRUE(host.setups.isEmpty() && host.unlocks.isEmpty());
}

TEST_F(UnlockViewTest, BusyDisablesTheButtonsShowsProgressAndIgnoresReturn) {
    show({.needsSetup = false, .activity = UnlockActivity::inProgress, .biometricButton = BiometricButton::shown});
    QLineEdit* password = field("Enter Password");
    type(password, "secret");
    EXPECT_TRUE(progress()->isVisible());
    EXPECT_FALSE(button("Unlock")->isEnabled());
    EXPECT_FALSE(button("Forgot Password?")->isEnabled());
    EXPECT_FALSE(biometricButton()->isEnabled());
    // Return does not go through the button, so a disabled button alone would not stop it; both
    // ways are tried.
    QTest::keyClick(password, Qt::Key_Return);
    QTest::mouseClick(button("Unlock"), Qt::LeftButton);
    EXPECT_TRUE(host.calledNothing());

    // Leaves the activity at its default, which ends the busy state. The text typed while busy is
    // still there and can now be sent.
    view->setInputs({.needsSetup = false});
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_TRUE(button("Unlock")->isEnabled());
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(host.unlocks, QStringList{"secret"});

    // The setup form's button too, however the fields agree.
    view->setInputs({.needsSetup = true, .activity = UnlockActivity::inProgress});
    // Makes the confirmation equal to the password kept from the unlock form, so that being busy
    // is the one reason left for a disabled button.
    type(field("Confirm password"), "secret");
    EXPECT_FALSE(button("Create Vault & Encrypt")->isEnabled());
}

TEST_F(UnlockViewTest, BiometricButtonOnlyAfterAnIdleLock) {
    show({.needsSetup = false});
    // The button exists from the start and is merely hidden, which is why it can be asked without
    // a null check.
    EXPECT_FALSE(biometricButton()->isVisible());
    view->setInputs({.needsSetup = false, .biometricButton = BiometricButton::shown});
    ASSERT_TRUE(biometricButton()->isVisible());
    QTest::mouseClick(biometricButton(), Qt::LeftButton);
    EXPECT_EQ(host.biometrics, 1);
    // Setup wins over the request to show the button, as there is no vault to open yet.
    view->setInputs({.needsSetup = true, .biometricButton = BiometricButton::shown});
    EXPECT_FALSE(biometricButton()->isVisible());
}

TEST_F(UnlockViewTest, SetupTurningToUnlockKeepsThePasswordAndAReplacedViewStartsEmpty) {
    show({.needsSetup = true});
    type(field("Password"), "secret");
    type(field("Confirm password"), "secret");
    view->setInputs({.needsSetup = false});
    // The text typed under "Password" is now found under "Enter Password": changing the form must
    // not lose it.
    EXPECT_EQ(field("Enter Password")->text(), "secret");

    // The owner shows another page: the fields are emptied.
    view->hide();
    view->show();
    EXPECT_TRUE(field("Enter Password")->text().isEmpty());
}

}  // namespace
