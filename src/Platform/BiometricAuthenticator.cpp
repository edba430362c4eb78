/*
 * Binds the platform-neutral interface to its Linux backend, with a new instance per call.
 */
#include "Platform/BiometricAuthenticator.h"

#include "Platform/Linux/LinuxBiometricAuthenticator.h"

namespace kavra {

std::shared_ptr<BiometricAuthenticator> BiometricAuthenticator::createDefault() {
    return std::make_shared<LinuxBiometricAuthenticator>();
}

}  // namespace kavra
