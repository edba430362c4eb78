#include "Views/Components/VaultScreenBindings.h"

#include "ViewModels/AppModel.h"
#include "Views/Components/ModePickerView.h"

#include <QPointer>

namespace kavra {

UnlockViewInputs unlockViewInputs(const AppModel& model) {
    return {.needsSetup = model.needsSetup(),
            .isMigrating = model.isMigrating(),
            .migrationCount = model.migrationTotal(),
            .errorMessage = model.errorMessage(),
            .activity = model.isUnlockInProgress() ? UnlockActivity::inProgress : UnlockActivity::idle,
            .biometricButton = model.needsReauthentication() ? BiometricButton::shown : BiometricButton::hidden};
}

UnlockViewActions unlockViewActions(AppModel& model) {
    QPointer<AppModel> target(&model);
    return {.onSetup =
                [target](const QString& password) {
                    if (target) target->initializeVault(password);
                },
            .onUnlock =
                [target](const QString& password) {
                    if (target) target->unlockWithPassword(password);
                },
            .onBiometric =
                [target] {
                    if (target && target->needsReauthentication()) target->reauthenticateWithBiometrics();
                },
            .onReset =
                [target] {
                    if (target) target->resetEverything();
                }};
}

UnlockView* makeUnlockView(AppModel& model, const Theme& theme, QWidget* parent) {
    auto* view = new UnlockView(unlockViewInputs(model), unlockViewActions(model), theme, parent);
    const auto update = [view, &model] { view->setInputs(unlockViewInputs(model)); };
    for (const auto signal : {&AppModel::needsSetupChanged, &AppModel::isMigratingChanged,
                              &AppModel::migrationTotalChanged, &AppModel::errorMessageChanged,
                              &AppModel::isUnlockInProgressChanged, &AppModel::needsReauthenticationChanged})
        QObject::connect(&model, signal, view, update);
    return view;
}

ModePickerView* makeModePickerView(AppModel& model, const Theme& theme, QWidget* parent) {
    QPointer<AppModel> target(&model);
    return new ModePickerView(
        [target] {
            if (target) target->switchToEncryptedMode();
        },
        [target] {
            if (target) target->switchToPlainMode();
        },
        theme, parent);
}

}  // namespace kavra
