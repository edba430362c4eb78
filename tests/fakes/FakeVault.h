#pragma once

#include "Services/Security/EncryptionManaging.h"

namespace kavra {

// A vault in encrypted mode that holds no key and seals by passing bytes
// through; every key step does nothing and biometrics are unavailable. Tests
// override the members whose behaviour they need (a failing opening, a
// sealing they can tell from the plain bytes, a lock at a chosen moment).
class FakeVault : public PlainEncryptionManager {
public:
    bool isEncryptedMode() const override { return true; }
};

}  // namespace kavra
