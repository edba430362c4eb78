#pragma once

#include "Models/SecurityMode.h"
#include "Platform/Crypto.h"
#include "Platform/SecureBytes.h"
#include "Services/Security/EncryptionError.h"

#include <QByteArray>

#include <exception>
#include <functional>
#include <optional>

namespace kavra {

// The vault as the store and the application model see it. Implementations
// guard their mode and master key with one lock; every member is thread-safe.
class EncryptionManaging {
public:
    virtual ~EncryptionManaging() = default;

    // True when the mode is encrypted (read under the lock).
    virtual bool isEncryptedMode() const = 0;

    // A copy of the loaded 32-byte master key; none unless unlocked in encrypted mode.
    virtual std::optional<SecureBytes> masterKey() const = 0;

    // Plain mode: the bytes unchanged. Encrypted: the AES-256-GCM combined box
    // (12-byte nonce, ciphertext, 16-byte tag). Throws EncryptionError
    // (locked without a key, internalError when sealing fails).
    virtual QByteArray encryptData(const QByteArray& data) const = 0;

    // The reverse. Throws EncryptionError::locked without a key and
    // CryptoError for a malformed box or a failed authentication.
    virtual QByteArray decryptData(const QByteArray& data) const = 0;

    // Adopts the stored "SecurityMode" preference; plain drops the key.
    virtual void configureForCurrentMode() = 0;
    // Adopts mode; plain drops the key, encrypted keeps a loaded one.
    virtual void setMode(SecurityMode mode) = 0;
    // True in plain mode, with a loaded key, or when any vault item exists
    // (a vault missing some items is a damaged one, not none). Calls the
    // secret store.
    virtual bool hasExistingVault() const = 0;

    // Creates a new master key and its secret items and leaves the vault
    // unlocked; replaces any existing vault. Throws EncryptionError
    // (notEncryptedMode, internalError, keychainError); after a failure no
    // item is left and the vault is locked. Runs the slow key derivation on
    // the caller's thread.
    virtual void initializeVault(const QString& password) = 0;

    // Loads the master key wrapped under password. Plain mode: does nothing.
    // Throws EncryptionError (keychainError -25300 when no item exists,
    // vaultDamaged when items are missing in part, unreadable or out of
    // shape, internalError) and CryptoError (authenticationFailure for a
    // wrong password); state unchanged on failure. Runs the slow key
    // derivation on the caller's thread.
    virtual void unlockWithPassword(const QString& password) = 0;

    // Whether biometric unlock can be used now.
    virtual bool isBiometricsAvailable() const = 0;

    // The one asynchronous requirement. Calls completion exactly once with null
    // on success (or nothing to do) or the failure; possibly before returning,
    // else on the biometric backend's thread.
    using BiometricUnlockCompletion = std::function<void(std::exception_ptr error)>;
    virtual void unlockWithBiometrics(BiometricUnlockCompletion completion) = 0;

    // Encrypted mode: forgets the key. The secret items stay.
    virtual void lockVault() = 0;
    // Deletes the secret items and legacy key files and forgets the key; the
    // mode stays. Never fails.
    virtual void clearVault() = 0;
};

// A vault that is always plain: sealing and opening pass bytes through. For
// tests of the store and of plain-mode flows (tests/fakes/FakeVault builds on it).
class PlainEncryptionManager : public EncryptionManaging {
public:
    bool isEncryptedMode() const override { return false; }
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
