/*
 * Copies the model's current state into the plain values the unlock view draws.
 */
#include "Views/Components/VaultScreenBindings.h"

#include "ViewModels/AppMessages.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/VaultLock.h"

namespace kavra {

UnlockViewInputs unlockViewInputs(const VaultLock& lock, const StorageState& storage, const AppMessages& messages) {
    // A snapshot with no link back to the model: after a change there, the caller has to build new
    // inputs and pass them to setInputs.
    return {.needsSetup = lock.needsSetup(),
            .isMigrating = storage.isMigrating(),
            .migrationCount = storage.migrationTotal(),
            .errorMessage = messages.errorMessage(),
            .activity = lock.isUnlockInProgress() ? UnlockActivity::inProgress : UnlockActivity::idle,
            .biometricButton = lock.needsReauthentication() ? BiometricButton::shown : BiometricButton::hidden};
}

}  // namespace kavra
