#include "Views/Components/VaultScreenBindings.h"

#include "ViewModels/AppModel.h"

namespace kavra {

UnlockViewInputs unlockViewInputs(const AppModel& model) {
    return {.needsSetup = model.needsSetup(),
            .isMigrating = model.isMigrating(),
            .migrationCount = model.migrationTotal(),
            .errorMessage = model.errorMessage(),
            .activity = model.isUnlockInProgress() ? UnlockActivity::inProgress : UnlockActivity::idle,
            .biometricButton = model.needsReauthentication() ? BiometricButton::shown : BiometricButton::hidden};
}

}  // namespace kavra
