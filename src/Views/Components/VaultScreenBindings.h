#pragma once

#include "Views/Components/UnlockView.h"

namespace kavra {

class AppMessages;
class StorageState;
class VaultLock;

// The unlock view's inputs from the model's lock, storage state and
// messages, as the main window hands them on: the biometric button only while re-authentication is
// pending, busy while an unlock runs. Main thread.
UnlockViewInputs unlockViewInputs(const VaultLock& lock, const StorageState& storage, const AppMessages& messages);

}  // namespace kavra
