#pragma once

#include "Platform/SecureBytes.h"

#include <functional>

namespace kavra {

enum class OwnerPasswordCheckResult {
    accepted,
    rejected,     // a wrong password
    unavailable,  // the system could not check it
};

// Checks a password against the login of the user the process runs as.
// Blocking (a failure may be delayed by the system); call off the GUI thread.
using OwnerPasswordCheck = std::function<OwnerPasswordCheckResult(const SecureBytes& password)>;

// This platform's check: PAM, for the process's own user only.
OwnerPasswordCheck systemOwnerPasswordCheck();

}  // namespace kavra
