/*
 * Drives the password dialog through its own child widgets, found by object name, and checks how
 * it ends. The same dialog is then reached through the authenticator, which opens it itself and
 * reports the ending as a reply. Each test hands in the password check as a callable, so the
 * verdict is scripted. Where a verdict is awaited, events are pumped until the dialog or the reply
 * shows it, and only then are the results asserted.
 */
#include "support/PumpEvents.h"
#include "support/TestApplication.h"

#include "Views/DeviceOwnerPasswordDialog.h"
#include "Views/PasswordDeviceOwnerAuthenticator.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>

using namespace kavra;
using kavra::test::pumpUntil;

namespace {

// Initialized at namespace scope, so the request is made before a test body runs. Widgets need a
// QApplication; a QCoreApplication is not enough.
const bool widgetApplication =
    test::requestApplication([](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    });

// Accepts only "open sesame"; remembers what it was handed.
struct ScriptedCheck {
    // Shared with the callables from make(), so the test reads the same count they raise. Atomic,
    // so the count holds even if a check runs on another thread.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    OwnerPasswordCheckResult unavailableInstead = OwnerPasswordCheckResult::rejected;

    OwnerPasswordCheck make() const {
        // Captures the pointer by value instead of this, so the callable may outlive the
        // ScriptedCheck.
        return [calls = calls](const SecureBytes& password) {
            ++*calls;
            return password.toByteArray() == "open sesame" ? OwnerPasswordCheckResult::accepted
                                                           : OwnerPasswordCheckResult::rejected;
        };
    }
};

// Both object names must exist in the dialog: findChild gives null for an unknown name, and the
// result is used at once.
void typeAndSubmit(DeviceOwnerPasswordDialog& dialog, const QString& password) {
    dialog.findChild<QLineEdit*>(QStringLiteral("deviceOwnerPasswordField"))->setText(password);
    dialog.findChild<QPushButton*>(QStringLiteral("deviceOwnerUnlockButton"))->click();
}

}  // namespace

TEST(DeviceOwnerPasswordDialog, RefusesAWrongPasswordAndAcceptsTheRightOne) {
    ScriptedCheck check;
    DeviceOwnerPasswordDialog dialog(QStringLiteral("Unlock sensitive clipboard content"), check.make());
    dialog.show();
    typeAndSubmit(dialog, QStringLiteral("guess"));
    ASSERT_TRUE(pumpUntil([&] { return !dialog.isChecking(); }));
    EXPECT_TRUE(dialog.isVisible());
    const auto* error = dialog.findChild<QLabel*>(QStringLiteral("deviceOwnerError"));
    EXPECT_FALSE(error->isHidden());
    // The error must not echo what was typed, and the refused password must not stay in the field.
    EXPECT_FALSE(error->text().contains(QStringLiteral("guess")));
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("deviceOwnerPasswordField"))->text().isEmpty());

    typeAndSubmit(dialog, QStringLiteral("open sesame"));
    ASSERT_TRUE(pumpUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ending(), DeviceOwnerPasswordDialog::Ending::accepted);
    // Two submissions, "guess" and "open sesame", make exactly two checks.
    EXPECT_EQ(*check.calls, 2);
}

TEST(DeviceOwnerPasswordDialog, CancelClosesWithoutACheck) {
    ScriptedCheck check;
    DeviceOwnerPasswordDialog dialog(QStringLiteral("reason"), check.make());
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("deviceOwnerCancelButton"))->click();
    // No pumping here: click() emits its signal synchronously, and the dialog must already be
    // hidden when it returns.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ending(), DeviceOwnerPasswordDialog::Ending::cancelled);
    EXPECT_EQ(*check.calls, 0);
}

TEST(DeviceOwnerPasswordDialog, TheAuthenticatorAnswersCancelAndUnavailableAsFailures) {
    struct Case {
        OwnerPasswordCheckResult verdict;
        bool cancel;
        DeviceOwnerAuthenticationOutcome outcome;
        QString message;
    };
    // The cancel row scripts an accepting verdict, so its failure can only come from the
    // cancelling. An empty message also stands for a reply without a description, through value_or
    // below.
    const Case cases[] = {
        {OwnerPasswordCheckResult::accepted, false, DeviceOwnerAuthenticationOutcome::authenticated, QString()},
        {OwnerPasswordCheckResult::accepted, true, DeviceOwnerAuthenticationOutcome::failed,
         QStringLiteral("Authentication was cancelled.")},
        {OwnerPasswordCheckResult::unavailable, false, DeviceOwnerAuthenticationOutcome::failed,
         QStringLiteral("Authentication is not available on this device.")},
    };
    for (const Case& c : cases) {
        PasswordDeviceOwnerAuthenticator authenticator([verdict = c.verdict](const SecureBytes&) { return verdict; });
        EXPECT_EQ(authenticator.unavailableReason(), std::nullopt);
        // The callback writes here by reference, so each pass waits for the reply before this goes
        // out of scope.
        std::optional<DeviceOwnerAuthenticationReply> reply;
        authenticator.evaluate(QStringLiteral("reason"), [&](DeviceOwnerAuthenticationReply r) { reply = r; });
        auto* dialog = qobject_cast<DeviceOwnerPasswordDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Falls back to a visible dialog among the top-level windows when the active modal
            // widget is not the one sought.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<DeviceOwnerPasswordDialog*>(widget); found && found->isVisible())
                    dialog = found;
        }
        ASSERT_NE(dialog, nullptr);
        if (c.cancel)
            dialog->reject();
        else
            typeAndSubmit(*dialog, QStringLiteral("anything"));
        ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); }));
        EXPECT_EQ(reply->outcome, c.outcome);
        EXPECT_EQ(reply->errorDescription.value_or(QString()), c.message);
    }
}

TEST(DeviceOwnerPasswordDialog, Screenshot) {
    const QByteArray target = qgetenv("KAVRA_SCREENSHOT_DIR");
    if (target.isEmpty()) GTEST_SKIP() << "KAVRA_SCREENSHOT_DIR not set";
    ScriptedCheck check;
    DeviceOwnerPasswordDialog dialog(QStringLiteral("Unlock sensitive clipboard content"), check.make());
    dialog.show();
    typeAndSubmit(dialog, QStringLiteral("guess"));
    ASSERT_TRUE(pumpUntil([&] { return !dialog.isChecking(); }));
    // Set after the refusal, which empties the field, so the picture shows the error and a filled
    // field together.
    dialog.findChild<QLineEdit*>(QStringLiteral("deviceOwnerPasswordField"))->setText(QStringLiteral("secret"));
    dialog.adjustSize();
    EXPECT_TRUE(
        dialog.grab().save(QString::fromLocal8Bit(target) + QStringLiteral("/device-owner-password-dialog.png")));
}
