#pragma once

#include "Services/Security/EncryptionManaging.h"

namespace kavra {

// A vault in encrypted mode that holds no key and seals by passing bytes
// through; every key step does nothing and biometrics are unavailable. Tests
// override the members whose behaviour they need (a failing opening, a
// sealing they can tell from the plain bytes, a lock at a chosen moment).
class FakeVault : public EncryptionManaging {
public:
    bool isEncryptedMode() const override { return true; }
    std::optional<SecureBytes> masterKey() const override { return std::nullopt; }
    QByteArray encryptData(const QByteArray& data) const override { return data; }
    QByteArray decryptData(const QByteArray& data) const override { return data; }
    void configureForCurrentMode() override {}
    void setMode(SecurityMode) override {}
    bool hasExistingVault() const override { return true; }
    void initializeVault(const QString&) override {}
    void unlockWithPassword(const QString&) override {}
    bool isBiometricsAvailable() const override { return false; }
    void unlockWithBiometrics(BiometricUnlockCompletion completion) override { completion(nullptr); }
    void lockVault() override {}
    void clearVault() override {}
};

}  // namespace kavra
