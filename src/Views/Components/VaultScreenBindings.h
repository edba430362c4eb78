#pragma once

#include "Views/Components/UnlockView.h"

namespace kavra {

class AppModel;

// The unlock view's inputs from the model's published state, as the main
// window hands them on: the biometric button only while re-authentication is
// pending, busy while an unlock runs. Main thread.
UnlockViewInputs unlockViewInputs(const AppModel& model);

}  // namespace kavra
