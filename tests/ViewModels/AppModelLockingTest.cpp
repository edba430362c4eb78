/*
 * Drives the model's lock state from outside: password unlocks, the idle lock, re-authentication
 * and the reveal of sensitive content. Most tests start from an encrypted model that is still
 * locked, over a store wrapped in a gate that can fail or hold a named call. Time, desktop idle
 * time and the device owner's answer are fakes shared with the model, so a test sets them and then
 * calls checkIdleTimeout itself. Unlocks finish later, so each attempt is followed by pumping
 * events until it has settled, and only then is its outcome checked.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/ResultsTestSupport.h"

#include "fakes/FakeDeviceOwnerAuthenticator.h"
#include "fakes/FakeIdleTime.h"

#include "Services/Security/EncryptionError.h"
#include "fakes/FakePreviewPresenter.h"

#include <QKeyEvent>

#include <chrono>
#include <limits>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

const QString kVaultPassword = QStringLiteral("correct horse");

class AppModelLockingTest : public AppModelTest {
protected:
    // An encrypted model over an existing, locked vault; its store is gated.
    AppModel& makeLockedEncryptedModel() {
        // The vault and the encrypted mode are in place before makeModel runs; that is what lets
        // the model come up with a store open and yet locked.
        createVault();
        SecurityModeManager::set(SecurityMode::encrypted);
        AppModelOptions given = options();
        std::shared_ptr<EncryptionManaging> vaultInterface = vault;
        // Each opening replaces gated, so the member points at the store opened last. A test that
        // needs an earlier one has to copy the pointer first.
        given.dependencies->clipStoreFactory = [this, vaultInterface](const QString& databasePath,
                                                                      const QString& blobsPath) {
            gated = std::make_shared<GatedStore>(std::make_shared<ClipStore>(databasePath, blobsPath, vaultInterface));
            return std::shared_ptr<ClipStoring>(gated);
        };
        // The model shares these fakes with the fixture, so a test can change the idle time or the
        // reply after the model is built.
        given.idleTime = idle;
        given.deviceOwnerAuthenticator = owner;
        AppModel& made = makeModel(std::move(given));
        EXPECT_NE(made.store(), nullptr) << made.errorMessageText().toStdString();
        EXPECT_FALSE(made.isUnlocked());
        return made;
    }

    // Settled means that no attempt is running, whether it succeeded or failed; callers check
    // isUnlocked for the outcome.
    bool unlockSettled(const AppModel& m) { return !m.isUnlockInProgress(); }

    // A failing ASSERT leaves just this helper: the failure is recorded, but the calling test
    // carries on.
    void unlock(AppModel& m) {
        m.unlockWithPassword(kVaultPassword);
        ASSERT_TRUE(pumpUntil([&] { return unlockSettled(m); }));
        ASSERT_TRUE(m.isUnlocked()) << m.errorMessageText().toStdString();
    }

    // A copy in the history, written as capture would, off the GUI thread.
    void recordClip(const QString& text) {
        // The lambda borrows text and this by reference, so it has to finish before recordClip
        // returns.
        offGuiThread(
            [&] { gated->recordCopy(RecordCopyRequest{.text = text, .createdAt = clock->currentTimeMillis()}); });
    }

    // Null until the model opens its store through the factory above.
    std::shared_ptr<GatedStore> gated;
    // An empty millis stands for a desktop that cannot report its idle time; the model then goes
    // by its own activity time alone.
    std::shared_ptr<FakeIdleTime> idle = std::make_shared<FakeIdleTime>();
    std::shared_ptr<FakeDeviceOwnerAuthenticator> owner = std::make_shared<FakeDeviceOwnerAuthenticator>();
};

}  // namespace

TEST_F(AppModelLockingTest, LifecycleFromSetupThroughIdleLockAndBack) {
    AppModel& model = makeLockedEncryptedModel();

    // Setup: a new vault, then the unlock completes off the GUI thread.
    model.initializeVault(kVaultPassword);
    // Asserted before any event is pumped, so it shows that initializeVault returns while the
    // unlock is still running.
    EXPECT_TRUE(model.isUnlockInProgress());
    ASSERT_TRUE(pumpUntil([&] { return unlockSettled(model); }));
    ASSERT_TRUE(model.isUnlocked()) << model.errorMessageText().toStdString();
    EXPECT_FALSE(model.needsSetup());
    EXPECT_NE(model.monitor(), nullptr);
    EXPECT_TRUE(model.mainResults().isUnlocked());
    EXPECT_TRUE(vault->masterKey());
    recordClip(QStringLiteral("hello from the vault"));

    // Things the idle lock must clear, and the one cache it keeps.
    model.setSensitiveRevealRequiresAuth(true);
    // The order matters: turning the requirement on withdraws a reveal already given, so the
    // reveal is set after it.
    model.setSensitiveRevealUnlocked(true);
    model.eventDetailsCache().insert(7, std::make_shared<const ClipListItemBox>(ClipListItem{}), 10);
    model.sensitiveItemCache().insert(SensitivityCacheKey{.contentId = 3}, true, 1);
    PasteQueue queue = PasteQueue::empty();
    PasteQueue::Entry entry;
    entry.id = QUuid::createUuid();
    entry.eventId = 7;
    entry.captureOrder = 0;
    queue.entries << entry;
    model.setPasteQueue(queue);
    model.setMainPreviewRequestEventId(7);
    model.setClipboardContentSnapshot(ClipboardContentSnapshot{});
    model.mainResults().setSearchQuery(QStringLiteral("hello"));
    FakePreviewPresenter preview;
    // Taken while the monitor runs, so that the lock can be seen to raise it; by how much is left
    // open.
    const auto monitorGeneration = model.clipboardMonitorGeneration();

    // Both sides move by 400 s because the smaller one decides. With the desktop idle time alone
    // raised, the activity time would be 0 s old and the model would stay open.
    idle->millis = 400'000;
    clock->advance(400s);
    model.checkIdleTimeout();

    EXPECT_FALSE(model.isUnlocked());
    EXPECT_TRUE(model.needsReauthentication());
    EXPECT_FALSE(vault->masterKey());
    EXPECT_FALSE(model.mainResults().isUnlocked());
    EXPECT_FALSE(model.sidebarResults().isUnlocked());
    EXPECT_TRUE(model.mainResults().results().isEmpty());
    EXPECT_TRUE(model.sidebarResults().results().isEmpty());
    EXPECT_TRUE(model.pasteQueue().entries.isEmpty());
    EXPECT_EQ(model.mainPreviewRequestEventId(), std::nullopt);
    EXPECT_EQ(model.clipboardContentSnapshot(), std::nullopt);
    EXPECT_EQ(preview.dismissCount, 1);
    EXPECT_EQ(model.monitor(), nullptr);
    EXPECT_GT(model.clipboardMonitorGeneration(), monitorGeneration);
    EXPECT_EQ(model.eventDetailsCache().count(), 0u);
    EXPECT_EQ(model.sensitiveItemCache().count(), 1u);
    EXPECT_FALSE(model.sensitiveRevealUnlocked());

    // Biometric re-authentication is unavailable here and stays pending.
    model.reauthenticateWithBiometrics();
    // The wait ends at the first non-empty error text, so it depends on no error being left from
    // the steps before.
    ASSERT_TRUE(pumpUntil([&] { return !model.errorMessageText().isEmpty(); }));
    EXPECT_EQ(model.errorMessageText(), EncryptionError::biometricsUnavailable().errorDescription());
    EXPECT_TRUE(model.needsReauthentication());
    EXPECT_FALSE(model.isUnlocked());

    // The sidebar's re-authentication restamps the activity time; monitoring
    // restarts and the main search runs again.
    clock->advance(5s);
    model.reauthenticateWithPassword(kVaultPassword);
    ASSERT_TRUE(pumpUntil([&] { return unlockSettled(model); }));
    ASSERT_TRUE(model.isUnlocked()) << model.errorMessageText().toStdString();
    EXPECT_FALSE(model.needsReauthentication());
    // Equality is exact because the fake clock stands still while events are pumped; the 5 s step
    // above sets this stamp apart from the moment of the lock.
    EXPECT_EQ(model.lastActivityTime(), clock->monotonicMillis());
    EXPECT_NE(model.monitor(), nullptr);
    // One clip was recorded and its text contains the query "hello", hence exactly one result.
    ASSERT_TRUE(pumpUntil([&] { return model.mainResults().results().size() == 1; }));

    // The main window's unlock after another idle lock leaves it alone.
    const auto stamped = model.lastActivityTime();
    idle->millis = 600'000;
    clock->advance(600s);
    model.checkIdleTimeout();
    ASSERT_FALSE(model.isUnlocked());
    unlock(model);
    // unlockWithPassword does not stamp the activity time, whereas reauthenticateWithPassword
    // does. Tests that need a fresh stamp therefore use the latter.
    EXPECT_EQ(model.lastActivityTime(), stamped);
}

TEST_F(AppModelLockingTest, IdleRuleTakesTheSmallerIdleTimeAgainstSaturatedMinutes) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> systemIdleSeconds;  // none: the desktop cannot tell
        std::int64_t sinceActivitySeconds;
        // The extremes guard the conversion to smaller units: the largest qint64 times 60 would
        // wrap to -60, a limit already passed, and lock at once. Saturated, it is a limit never
        // reached.
        qint64 minutes;
        bool locks;
    };
    // With 5 minutes the limit is 300 s. Row one gives min(400, 200) = 200 and stays open; row two
    // gives min(310, 3600) = 310 and locks; row three gives 10. Without a desktop value the 400 s
    // since the last activity count alone. Zero minutes with zero idle time locks, so reaching the
    // limit is enough.
    const Case cases[] = {
        {"re-authenticated recently", 400, 200, 5, false},
        {"both past the limit", 310, 3600, 5, true},
        {"desktop active", 10, 3600, 5, false},
        {"fallback: no input to our windows", std::nullopt, 400, 5, true},
        {"zero minutes", 0, 0, 0, true},
        {"negative minutes", 0, 0, -3, true},
        {"huge minutes", 1'000'000'000, 1'000'000'000, std::numeric_limits<qint64>::max(), false},
        {"huge negative minutes", 0, 0, std::numeric_limits<qint64>::min(), true},
    };
    AppModel& model = makeLockedEncryptedModel();
    unlock(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Re-authenticate now, so the activity time lies exactly c.sinceActivitySeconds back.
        if (model.isUnlocked()) model.lockForReauthentication();
        // This also serves as the reset between rows: one model runs through the whole table, and
        // a row that did not lock leaves it open with an old stamp.
        model.reauthenticateWithPassword(kVaultPassword);
        ASSERT_TRUE(pumpUntil([&] { return unlockSettled(model); }));
        ASSERT_TRUE(model.isUnlocked());
        // The table is in seconds and the fake in milliseconds: 310 becomes 310'000, and a missing
        // value stays missing.
        idle->millis = c.systemIdleSeconds ? std::optional<std::int64_t>(*c.systemIdleSeconds * 1000) : std::nullopt;
        model.setIdleTimeoutMinutes(c.minutes);
        clock->advance(std::chrono::seconds(c.sinceActivitySeconds));
        model.checkIdleTimeout();
        EXPECT_EQ(!model.isUnlocked(), c.locks);
    }
}

TEST_F(AppModelLockingTest, IdleCheckAndLockDoNothingInPlainMode) {
    // Both idle times are made long, about 11 days here and an hour on the clock below, so that
    // the plain mode is what keeps the model open.
    idle->millis = 1'000'000'000;
    SecurityModeManager::set(SecurityMode::plain);
    AppModelOptions given = options();
    given.idleTime = idle;
    AppModel& plain = makeModel(std::move(given));
    clock->advance(3600s);
    plain.checkIdleTimeout();
    plain.lockForReauthentication();
    EXPECT_TRUE(plain.isUnlocked());
    EXPECT_FALSE(plain.needsReauthentication());
}

TEST_F(AppModelLockingTest, IdleCheckDoesNothingWhenDisabledOrAlreadyLocked) {
    idle->millis = 1'000'000'000;
    AppModel& model = makeLockedEncryptedModel();
    // Locked since its start, the model must not come to look like one locked by idleness, which
    // is what needsReauthentication would tell the views.
    model.checkIdleTimeout();
    EXPECT_FALSE(model.needsReauthentication());
    unlock(model);
    model.setIdleTimeoutEnabled(false);
    // The desktop has been idle for 1'000'000 s and the last activity is an hour old, so nothing
    // but the disabled setting holds the lock back.
    clock->advance(3600s);
    model.checkIdleTimeout();
    EXPECT_TRUE(model.isUnlocked());
}

TEST_F(AppModelLockingTest, InputToOurWindowsHoldsTheFallbackIdleLockBack) {
    AppModel& model = makeLockedEncryptedModel();
    unlock(model);
    // With no desktop value, the input seen by the application is the sole measure of activity.
    idle->millis = std::nullopt;
    clock->advance(400s);
    // The unlock typed in our window after an idle lock.
    QObject window;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent delivers at once and passes through the application's event filters first, so a
    // bare QObject can stand in for a window.
    QCoreApplication::sendEvent(&window, &key);
    model.checkIdleTimeout();
    EXPECT_TRUE(model.isUnlocked());
    // The key press restarted the count: at 400 s the model stayed open, and it locks 300 s after
    // the key.
    clock->advance(300s);
    model.checkIdleTimeout();
    EXPECT_FALSE(model.isUnlocked());
}

TEST_F(AppModelLockingTest, FailedUnlocksChangeNothing) {
    AppModel& model = makeLockedEncryptedModel();
    const auto generation = model.clipboardStoreGeneration();

    model.unlockWithPassword(QStringLiteral("hunter2-typo"));
    ASSERT_TRUE(pumpUntil([&] { return unlockSettled(model); }));
    EXPECT_TRUE(model.errorMessageText().startsWith(QStringLiteral("Unlock failed: ")));
    // Error texts are shown to the user, so a mistyped password must not be repeated in one.
    EXPECT_FALSE(model.errorMessageText().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(model.isUnlocked());
    EXPECT_FALSE(vault->masterKey());
    EXPECT_EQ(model.clipboardStoreGeneration(), generation);

    // The at-rest pass throws: locked, and no key left behind.
    gated->failNext("handleVaultUnlock", ClipStoreError(8, QStringLiteral("History damaged")));
    model.unlockWithPassword(kVaultPassword);
    ASSERT_TRUE(pumpUntil([&] { return unlockSettled(model); }));
    EXPECT_EQ(model.errorMessageText(), QStringLiteral("Failed to finalize encrypted storage: History damaged"));
    EXPECT_FALSE(model.isUnlocked());
    EXPECT_FALSE(vault->masterKey());
    EXPECT_EQ(model.monitor(), nullptr);

    // The right kVaultPassword: no failure of an attempt before is left.
    unlock(model);
    // Checks that the optional holds no value, which is stricter than an empty text.
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(AppModelLockingTest, ASuccessfulUnlockClearsOnlyTheFailureOfAnAttempt) {
    AppModel& model = makeLockedEncryptedModel();
    model.unlockWithPassword(QStringLiteral("wrong"));
    ASSERT_TRUE(pumpUntil([&] { return unlockSettled(model); }));
    ASSERT_TRUE(model.errorMessageText().startsWith(QStringLiteral("Unlock failed: ")));
    // Another failure came after it: that one stays.
    model.setErrorMessage(QStringLiteral("Could not update launch at login: denied"));
    // A successful unlock may clear the message just when it still is the failure of an attempt.
    // Clearing whatever is shown would lose this unrelated failure before the user has read it.
    unlock(model);
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Could not update launch at login: denied"));
}

TEST_F(AppModelLockingTest, AStoreReplacedDuringTheAtRestPassDropsTheUnlock) {
    AppModel& model = makeLockedEncryptedModel();
    // Keeps the gate reachable for release after the model has let go of its store.
    std::shared_ptr<GatedStore> old = gated;
    old->hold("handleVaultUnlock");
    model.unlockWithPassword(kVaultPassword);
    // Waiting for the hold places the replacement inside the pass; done earlier, it would test an
    // unlock that never reached the store.
    ASSERT_TRUE(pumpUntil([&] { return old->isHeld(); }));
    model.setStore(nullptr);
    // The release has to come before the wait below, since the attempt cannot settle while the
    // pass is blocked.
    old->release();
    ASSERT_TRUE(pumpUntil([&] { return unlockSettled(model); }));
    old.reset();
    EXPECT_FALSE(model.isUnlocked());
    EXPECT_FALSE(vault->masterKey());
    EXPECT_EQ(model.monitor(), nullptr);
    EXPECT_FALSE(model.mainResults().isUnlocked());
    EXPECT_TRUE(model.mainResults().results().isEmpty());
}

TEST_F(AppModelLockingTest, SensitiveRevealAsksTheDeviceOwnerAndFailsClosed) {
    AppModel& model = makeLockedEncryptedModel();

    // Not required: revealed at once, nobody asked.
    model.setSensitiveRevealRequiresAuth(false);
    model.unlockSensitiveContentAccess();
    EXPECT_TRUE(model.sensitiveRevealUnlocked());
    EXPECT_TRUE(owner->reasons.isEmpty());

    struct Case {
        const char* name;
        // No value means the authenticator can be used. Any value means it cannot, even a text
        // that gives no reason, and the model then shows its own wording.
        std::optional<QString> unavailable;
        DeviceOwnerAuthenticationReply reply;
        bool revealed;
        QString message;
    };
    const QString cancelled = QStringLiteral("Authentication was cancelled.");
    // The two unavailable rows carry a reply of authenticated on purpose: a model that asked in
    // spite of the unavailability would reveal the content and fail the row.
    const Case cases[] = {
        {"success", std::nullopt, {.outcome = DeviceOwnerAuthenticationOutcome::authenticated}, true, QString()},
        {"cancel",
         std::nullopt,
         {.outcome = DeviceOwnerAuthenticationOutcome::failed, .errorDescription = cancelled},
         false,
         cancelled},
        {"unavailable without a reason",
         QString(),
         {.outcome = DeviceOwnerAuthenticationOutcome::authenticated},
         false,
         QStringLiteral("Authentication is not available on this device.")},
        {"unavailable with one",
         QStringLiteral("PAM is not set up."),
         {.outcome = DeviceOwnerAuthenticationOutcome::authenticated},
         false,
         QStringLiteral("PAM is not set up.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setErrorMessage(std::nullopt);
        // Going from not required to required must withdraw the reveal, checked on the next line.
        // The loop ends each row by switching back, so that this is a real change every time.
        model.setSensitiveRevealRequiresAuth(true);
        EXPECT_FALSE(model.sensitiveRevealUnlocked());
        owner->unavailable = c.unavailable;
        owner->reply = c.reply;
        model.unlockSensitiveContentAccess();
        EXPECT_EQ(model.sensitiveRevealUnlocked(), c.revealed);
        EXPECT_EQ(model.errorMessageText(), c.message);
        model.setSensitiveRevealRequiresAuth(false);
    }
    // Nobody had been asked before the loop, so entry 0 belongs to the success row. value(0) gives
    // a default string for an empty list, so a missing request fails the test and does not crash
    // it.
    EXPECT_EQ(owner->reasons.value(0), QStringLiteral("Unlock sensitive clipboard content"));
}

// This fixture gives the model no authenticator at all; the outcome and the text must match the
// unavailable row without a reason.
TEST_F(AppModelTest, RevealWithoutAnyAuthenticatorFailsClosed) {
    AppModel& model = makeOpenPlainModel();
    model.setSensitiveRevealRequiresAuth(true);
    model.unlockSensitiveContentAccess();
    EXPECT_FALSE(model.sensitiveRevealUnlocked());
    EXPECT_EQ(model.errorMessageText(), QStringLiteral("Authentication is not available on this device."));
}

TEST_F(AppModelTest, InitializeVaultInPlainModeOnlyCompletesTheUnlock) {
    AppModel& model = makeOpenPlainModel();
    // The monitor is removed first, so finding one afterwards proves that the unlock was completed
    // again and not merely left as it was.
    model.setMonitor(nullptr);
    model.initializeVault(QStringLiteral("ignored"));
    ASSERT_TRUE(pumpUntil([&] { return !model.isUnlockInProgress(); }));
    EXPECT_TRUE(model.isUnlocked());
    EXPECT_NE(model.monitor(), nullptr);
    EXPECT_FALSE(vault->hasExistingVault() && vault->isEncryptedMode());
}
