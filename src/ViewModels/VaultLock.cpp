/*
 * Holds the lock's four flags and hands unlock requests on to functions supplied at construction.
 * A view calls a request, the matching function runs, and AppModel, as a friend, reports the
 * outcome through the private setters, whose signals bring the view up to date. The requests
 * themselves change no flag.
 */
#include "ViewModels/VaultLock.h"

#include "Services/Security/EncryptionManaging.h"
#include "ViewModels/AssignIfChanged.h"

namespace kavra {

VaultLock::VaultLock(std::shared_ptr<EncryptionManaging> vault, Operations operations, QObject* parent)
    : QObject(parent), vault_(std::move(vault)), operations_(std::move(operations)) {}

VaultLock::~VaultLock() = default;

bool VaultLock::isBiometricsAvailable() const { return vault_ && vault_->isBiometricsAvailable(); }

void VaultLock::initializeVault(const QString& password) const {
    // Calling an empty std::function would throw, so a request whose operation was not supplied
    // does nothing.
    if (operations_.initializeVault) operations_.initializeVault(password);
}

void VaultLock::unlockWithPassword(const QString& password) const {
    if (operations_.unlockWithPassword) operations_.unlockWithPassword(password);
}

void VaultLock::reauthenticateWithPassword(const QString& password) const {
    if (operations_.reauthenticateWithPassword) operations_.reauthenticateWithPassword(password);
}

void VaultLock::reauthenticateWithBiometrics() const {
    if (operations_.reauthenticateWithBiometrics) operations_.reauthenticateWithBiometrics();
}

// The value is stored before the signal goes out, so a slot that reads the property sees the new
// one. Setting true twice emits once, and the second call returns false.
bool VaultLock::setUnlocked(bool value) {
    if (!assignIfChanged(isUnlocked_, value)) return false;
    emit isUnlockedChanged();
    return true;
}

bool VaultLock::setNeedsSetup(bool value) {
    if (!assignIfChanged(needsSetup_, value)) return false;
    emit needsSetupChanged();
    return true;
}

bool VaultLock::setNeedsReauthentication(bool value) {
    if (!assignIfChanged(needsReauthentication_, value)) return false;
    emit needsReauthenticationChanged();
    return true;
}

bool VaultLock::setUnlockInProgress(bool value) {
    if (!assignIfChanged(isUnlockInProgress_, value)) return false;
    emit isUnlockInProgressChanged();
    return true;
}

}  // namespace kavra
