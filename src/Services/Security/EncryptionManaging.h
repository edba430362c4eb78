#pragma once

#include "Models/SecurityMode.h"
#include "Platform/SecureBytes.h"

#include <QByteArray>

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

    virtual void configureForCurrentMode() = 0;
    virtual void setMode(SecurityMode mode) = 0;
    virtual bool hasExistingVault() const = 0;
    virtual void initializeVault(const QString& password) = 0;
    virtual void unlockWithPassword(const QString& password) = 0;
    virtual bool isBiometricsAvailable() const = 0;
    virtual void lockVault() = 0;
    virtual void clearVault() = 0;
};

// A vault that is always plain: sealing and opening pass bytes through. For
// tests of the store and of plain-mode flows.
class PlainEncryptionManager final : public EncryptionManaging {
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
    void lockVault() override {}
    void clearVault() override {}
};

}  // namespace kavra
