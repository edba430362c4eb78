// The vault lock: creating and unlocking the vault, completing an unlock,
// the idle lock and re-authentication after it, and the lighter lock on
// sensitive items (the reveal). The key derivations and the store's at-rest
// pass run on the model's store work runners; everything else on the main
// thread.
#include "ViewModels/AppModel.h"
#include "ViewModels/VaultLock.h"

#include "Models/LanguageManager.h"
#include "Platform/DeviceOwnerAuthenticator.h"
#include "Platform/IdleTime.h"
#include "Platform/OwnInputIdleTime.h"
#include "Services/Clipboard/ClipboardMonitor.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/PreviewPresenting.h"
#include "ViewModels/StoreWorkRunners.h"
#include "ViewModels/TransferErrorDescription.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <limits>

namespace kavra {

namespace {

// minutes × 60 000, saturated: a hand-edited huge value never wraps round.
std::int64_t idleLimitMillis(qint64 minutes) {
    std::int64_t limit = 0;
    // The builtin returns true when the product does not fit, and the sign of the input then picks
    // the end. So 15 minutes gives 900 000, while a count too large for 64 bits gives the maximum,
    // a limit that in practice is not reached.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(minutes), std::int64_t{60'000}, &limit))
        return minutes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return limit;
}

}  // namespace

void AppModel::setUnlockInProgress(bool value) { vaultLock_->setUnlockInProgress(value); }

// --- Vault creation and unlock ---

void AppModel::runVaultKeyStep(std::function<void(EncryptionManaging&)> step,
                               std::function<void(std::exception_ptr)> done) {
    // Raised before the work is queued, because the password methods test this flag to turn away a
    // second attempt. This method does not test it itself, so callers have to.
    setUnlockInProgress(true);
    // The work gets its own shared reference, so the vault outlives the step whatever happens to
    // the model meanwhile.
    std::shared_ptr<EncryptionManaging> vault = dependencies_.encryptionManager;
    // The derivation takes about half a second: never on the main thread.
    storeWorkRunners_->runStoreWork<std::exception_ptr>(
        this, "vault step",
        [vault = std::move(vault), step = std::move(step)]() -> std::exception_ptr {
            // An exception must not leave the worker. It travels back as a value instead, with
            // null meaning success, and the caller's done step turns it into a message.
            try {
                step(*vault);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        },
        [this, done = std::move(done)](std::exception_ptr error) {
            // Cleared before done runs, since done may call onUnlocked, which raises the flag
            // again for the store's pass. In the other order that second flag would be wiped while
            // the pass is still running.
            setUnlockInProgress(false);
            done(error);
        });
}

// Without encryption there is no vault to create, so the call goes straight on to onUnlocked.
// Otherwise the key step runs first, and onUnlocked follows only if it succeeded.
void AppModel::initializeVault(const QString& password) {
    if (securityMode_ != SecurityMode::encrypted) {
        onUnlocked();
        return;
    }
    if (isUnlockInProgress()) return;
    runVaultKeyStep([password](EncryptionManaging& vault) { vault.initializeVault(password); },
                    [this](std::exception_ptr error) {
                        if (error) {
                            reportUnlockFailure(QStringLiteral("Failed to initialize vault: ") + describeError(error));
                            return;
                        }
                        // The vault exists from here on, so setup is over even if the store pass
                        // started by onUnlocked fails afterwards.
                        setNeedsSetup(false);
                        onUnlocked();
                    });
}

void AppModel::unlockWithPassword(const QString& password) {
    if (securityMode_ != SecurityMode::encrypted || isUnlockInProgress()) return;
    runVaultKeyStep([password](EncryptionManaging& vault) { vault.unlockWithPassword(password); },
                    [this](std::exception_ptr error) {
                        if (error) {
                            reportUnlockFailure(QStringLiteral("Unlock failed: ") + describeError(error));
                            return;
                        }
                        setNeedsSetup(false);
                        // A password unlock also settles a pending re-authentication, so a later
                        // biometric attempt finds nothing to do.
                        setNeedsReauthentication(false);
                        onUnlocked();
                    });
}

// Does the same key step as unlockWithPassword, but only while re-authentication is pending, and
// it also restarts the idle count.
void AppModel::reauthenticateWithPassword(const QString& password) {
    if (!needsReauthentication() || isUnlockInProgress()) return;
    runVaultKeyStep([password](EncryptionManaging& vault) { vault.unlockWithPassword(password); },
                    [this](std::exception_ptr error) {
                        if (error) {
                            reportUnlockFailure(QStringLiteral("Unlock failed: ") + describeError(error));
                            return;
                        }
                        setNeedsReauthentication(false);
                        // The idle check takes the smaller of two idle times, and this puts the
                        // model's own back to zero. A full idle limit therefore has to pass before
                        // the model can lock again.
                        lastActivityTime_ = timerSource_->monotonicMillis();
                        onUnlocked();
                    });
}

void AppModel::reauthenticateWithBiometrics() {
    if (!needsReauthentication()) return;
    // The pointer turns null when the model is destroyed, so a late reply does nothing. It is
    // tested inside the posted step, on the main thread.
    QPointer<AppModel> model(this);
    dependencies_.encryptionManager->unlockWithBiometrics([model](std::exception_ptr error) {
        // The reply may come on the backend's thread.
        postToMainThread([model, error] {
            if (!model) return;
            if (error) {
                model->reportUnlockFailure(describeError(error));
                return;
            }
            model->setNeedsReauthentication(false);
            model->lastActivityTime_ = model->timerSource_->monotonicMillis();
            model->onUnlocked();
        });
    });
}

void AppModel::attemptBiometricUnlock() {
    if (needsReauthentication()) reauthenticateWithBiometrics();
}

// Tries biometrics without being asked, so it is held to an encrypted, locked model that waits for
// re-authentication. A vault that still needs its first password unlock is left alone.
void AppModel::autoUnlockIfPossible() {
    if (securityMode_ != SecurityMode::encrypted || isUnlocked() || !needsReauthentication()) return;
    if (!dependencies_.encryptionManager->isBiometricsAvailable()) return;
    attemptBiometricUnlock();
}

// Second half of an unlock, run once the key is loaded: the store makes its at-rest pass on a
// worker, then completeUnlock opens the model on the main thread. Until then isUnlocked() stays
// false, and a failed pass drops the key again.
void AppModel::onUnlocked() {
    const bool encrypted = securityMode_ == SecurityMode::encrypted;
    if (!store_) {
        // A key left loaded behind a locked screen could never be dropped by
        // the idle lock, which only acts while unlocked.
        if (encrypted) dependencies_.encryptionManager->lockVault();
        return;
    }
    // With encryption on, no loaded key means there is nothing the store could work with, so the
    // model stays locked.
    if (encrypted && !dependencies_.encryptionManager->masterKey()) return;

    // The at-rest pass can take seconds on a large history the first time.
    setUnlockInProgress(true);
    // Read before the work is queued and compared when it ends. If it is 4 here and 5 by then, the
    // result belongs to a past state and is dropped.
    const std::uint64_t generation = clipboardStoreGeneration_;
    std::shared_ptr<ClipStoring> store = store_;
    storeWorkRunners_->runStoreWork<std::exception_ptr>(
        this, "unlock completion",
        [store = std::move(store)]() -> std::exception_ptr {
            try {
                store->handleVaultUnlock();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        },
        [this, generation, encrypted](std::exception_ptr error) {
            setUnlockInProgress(false);
            // The store was replaced or the lock moved meanwhile: this unlock
            // is void, and a locked model keeps no key behind it.
            if (generation != clipboardStoreGeneration_) {
                // If the model is already unlocked by then, the key is in use and must stay
                // loaded.
                if (encrypted && !isUnlocked()) dependencies_.encryptionManager->lockVault();
                return;
            }
            if (error) {
                reportUnlockFailure(QStringLiteral("Failed to finalize encrypted storage: ") + describeError(error));
                if (encrypted) dependencies_.encryptionManager->lockVault();
                return;
            }
            completeUnlock();
        });
}

// The text is kept beside the shown message so that clearUnlockFailure can later tell whether the
// message on screen is still this one.
void AppModel::reportUnlockFailure(const QString& message) {
    unlockFailureMessage_ = message;
    setErrorMessage(message);
}

void AppModel::clearUnlockFailure() {
    // Only the failure of an attempt before: any other message stays.
    if (unlockFailureMessage_ && errorMessage() == unlockFailureMessage_) setErrorMessage(std::nullopt);
    // Forgotten in either case, so a later message is not compared with an old failure.
    unlockFailureMessage_.reset();
}

// Reached only after the store's pass succeeded and its generation still matched. It opens the
// model, then either imports a pending migration or starts watching the clipboard.
void AppModel::completeUnlock() {
    clearUnlockFailure();
    // The lists start loading before the windows leave their unlock screens,
    // so the first frame of the history shows it loading, never empty.
    mainResults_->setUnlocked(true);
    sidebarResults_->setUnlocked(true);
    mainResults_->performSearch();
    setUnlocked(true);
    setNeedsSetup(false);
    if (pendingMigrationSourceStore_) {
        setMigrating(true);
        setMigrationFinished(false);
        // A title set earlier is kept; only an empty one is filled in from the security mode.
        if (migrationTitle().isEmpty()) setMigrationTitle(migrationTitleFor(securityMode_));
        setMigrationDetail(localized("Starting import..."));
        logMigration(QStringLiteral("Unlock complete; beginning migration import"));
        importPendingMigrationIfNeeded();
    } else {
        startClipboardMonitoring();
    }
}

// --- Idle lock ---

std::int64_t AppModel::systemIdleMillis() {
    // The desktop-wide time is preferred. It may be absent altogether or give no value for a
    // single call, and both cases fall through to input in the app's own windows.
    if (idleTime_) {
        if (const auto millis = idleTime_->millisSinceLastInput()) return *millis;
    }
    // The fallback can be taken at each idle check, so the note is logged once per model.
    if (!loggedIdleFallback_) {
        loggedIdleFallback_ = true;
        qInfo().noquote() << "Desktop idle time unavailable; the idle lock counts input to Kavra's own windows";
    }
    return ownInputIdleTime_->millisSinceLastInput();
}

void AppModel::checkIdleTimeout() {
    if (securityMode_ != SecurityMode::encrypted || !isUnlocked() || !idleTimeoutEnabled()) return;
    const std::int64_t modelIdle = timerSource_->monotonicMillis() - lastActivityTime_;
    // Activity on either side keeps the vault open. With a 15 minute limit of 900 000, a desktop
    // idle for 1 200 000 and model activity 60 000 ago, the result is 60 000 and nothing locks.
    const std::int64_t idle = std::min(systemIdleMillis(), modelIdle);
    if (idle >= idleLimitMillis(idleTimeoutMinutes())) lockForReauthentication();
}

// Drops the key first, then flips the flags the windows follow, then empties what was already read
// with the key. Dropping the key does not remove texts held in memory, so a new cache of clip
// content has to be cleared here too.
void AppModel::lockForReauthentication() {
    if (securityMode_ != SecurityMode::encrypted || !isUnlocked()) return;
    dependencies_.encryptionManager->lockVault();
    setUnlocked(false);
    // This flag is what lets the reauthenticate methods run; without it they return at once.
    setNeedsReauthentication(true);
    setNeedsSetup(false);
    mainResults_->setUnlocked(false);
    sidebarResults_->setUnlocked(false);
    relockSensitiveContentAccess();
    // Clears in-memory texts only; it does not wait on the store queue.
    if (store_) store_->handleVaultLock();
    eventDetailsCache_.clear();
    setMainPreviewRequestEventId(std::nullopt);
    // Clearing also raises the content generation, so a pasteboard capture still under way cannot
    // put its result back after the lock.
    setClipboardContentSnapshot(std::nullopt);
    PreviewPresenting::shared().dismiss();
    mainResults_->releaseTransientResults(QueryReset::clear);
    releaseHiddenSidebarResults();
    // Stopped before the model lets go of it; completeUnlock starts monitoring afresh.
    if (monitor_) monitor_->stop();
    setMonitor(nullptr);
}

// --- Sensitive reveal ---

void AppModel::unlockSensitiveContentAccess() {
    // When the setting asks for no authentication, the reveal opens at once and the authenticator
    // is not needed.
    if (!sensitiveRevealRequiresAuth()) {
        setSensitiveRevealUnlocked(true);
        return;
    }
    if (!deviceOwnerAuthenticator_) {
        setErrorMessage(localized("Authentication is not available on this device."));
        return;
    }
    if (const auto reason = deviceOwnerAuthenticator_->unavailableReason()) {
        // An empty reason still means unavailable, so the general text stands in for it.
        setErrorMessage(reason->isEmpty() ? localized("Authentication is not available on this device.") : *reason);
        return;
    }
    QPointer<AppModel> model(this);
    // The reply may arrive after the model is gone, hence the guarded pointer. A reply that is
    // neither authenticated nor carries a description changes nothing and shows no message.
    deviceOwnerAuthenticator_->evaluate(localized("Unlock sensitive clipboard content"),
                                        [model](DeviceOwnerAuthenticationReply reply) {
                                            if (!model) return;
                                            if (reply.outcome == DeviceOwnerAuthenticationOutcome::authenticated)
                                                model->setSensitiveRevealUnlocked(true);
                                            else if (reply.errorDescription)
                                                model->setErrorMessage(*reply.errorDescription);
                                        });
}

void AppModel::relockSensitiveContentAccess() {
    // Without the authentication setting the reveal stays as it is, even through an idle lock.
    if (sensitiveRevealRequiresAuth()) setSensitiveRevealUnlocked(false);
}

}  // namespace kavra
