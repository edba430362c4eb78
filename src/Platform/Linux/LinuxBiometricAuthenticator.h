#pragma once

#include "Platform/BiometricAuthenticator.h"

namespace kavra {

// The desktop offers no biometric check that can gate a secret, so none is
// ever available: canEvaluate() is false and evaluate() refuses at once.
class LinuxBiometricAuthenticator final : public BiometricAuthenticator {
public:
    bool canEvaluate() const override { return false; }
    void evaluate(const QString&, Completion completion) override { completion(false, nullptr); }
};

}  // namespace kavra
