#pragma once

#include "ViewModels/Theme.h"
#include "Views/Components/UnlockView.h"

class QWidget;

namespace kavra {

class AppModel;
class ModePickerView;

// How the main window wires the vault screens to the model. Main thread; the
// model outlives the views.

// The unlock view's inputs from the model's published state: the biometric
// button only while re-authentication is pending, busy while an unlock runs.
UnlockViewInputs unlockViewInputs(const AppModel& model);

// Setup to initializeVault, unlock to unlockWithPassword, the biometric
// button to reauthenticateWithBiometrics (only while re-authentication is
// pending), the erase to resetEverything.
UnlockViewActions unlockViewActions(AppModel& model);

// A view over the model, given new inputs whenever the state it shows changes.
UnlockView* makeUnlockView(AppModel& model, const Theme& theme, QWidget* parent = nullptr);

// The mode choice with its cards bound to switchToEncryptedMode and switchToPlainMode.
ModePickerView* makeModePickerView(AppModel& model, const Theme& theme, QWidget* parent = nullptr);

}  // namespace kavra
