#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>

namespace kavra {

// The vault's error. Its description is a fixed English user message (not
// translated); the application model shows it behind its own prefixes.
class EncryptionError : public std::exception {
public:
    enum class Code {
        keychainError,  // a secret store call failed with status()
        locked,
        notEncryptedMode,
        internalError,
        biometricsUnavailable,
        biometricsFailed,
        biometricsNotConfigured,
        vaultDamaged,  // stored items exist but cannot be used as they are
    };

    static EncryptionError keychainError(std::int32_t status) { return EncryptionError(Code::keychainError, status); }
    static EncryptionError locked() { return EncryptionError(Code::locked); }
    static EncryptionError notEncryptedMode() { return EncryptionError(Code::notEncryptedMode); }
    static EncryptionError internalError() { return EncryptionError(Code::internalError); }
    static EncryptionError biometricsUnavailable() { return EncryptionError(Code::biometricsUnavailable); }
    static EncryptionError biometricsFailed() { return EncryptionError(Code::biometricsFailed); }
    static EncryptionError biometricsNotConfigured() { return EncryptionError(Code::biometricsNotConfigured); }
    static EncryptionError vaultDamaged() { return EncryptionError(Code::vaultDamaged); }

    Code code() const { return code_; }
    // The secret store status of keychainError; 0 for the other cases.
    std::int32_t status() const { return status_; }

    // The user message, never empty.
    QString errorDescription() const;
    const char* what() const noexcept override { return what_.constData(); }

    bool operator==(const EncryptionError& other) const { return code_ == other.code_ && status_ == other.status_; }

private:
    explicit EncryptionError(Code code, std::int32_t status = 0);

    Code code_;
    std::int32_t status_;
    QByteArray what_;
};

}  // namespace kavra
