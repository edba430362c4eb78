/*
 * Builds the user message for each vault error code, adding the status and its text for secret
 * store failures. The constructor formats the message once and keeps it as UTF-8, so what() only
 * hands out a pointer, valid as long as the error object lives.
 */
#include "Services/Security/EncryptionError.h"

#include "Platform/SecretStore.h"

namespace kavra {

// errorDescription() reads code_ and status_, so both must stay declared before what_ in the
// class: members are initialized in declaration order.
EncryptionError::EncryptionError(Code code, std::int32_t status)
    : code_(code), status_(status), what_(errorDescription().toUtf8()) {}

QString EncryptionError::errorDescription() const {
    switch (code_) {
        case Code::keychainError: {
            const QString prefix = QStringLiteral("Secret store error (%1)").arg(status_);
            const auto text = SecretStoreStatus::message(status_);
            return text ? prefix + QStringLiteral(": ") + *text : prefix + QStringLiteral(".");
        }
        case Code::locked: return QStringLiteral("Vault is locked; unlock with password or biometric unlock.");
        case Code::notEncryptedMode: return QStringLiteral("Not in encrypted mode.");
        case Code::internalError: return QStringLiteral("Internal crypto error.");
        case Code::biometricsUnavailable: return QStringLiteral("Biometric unlock is not available on this device.");
        case Code::biometricsFailed: return QStringLiteral("Biometric unlock authentication failed.");
        case Code::biometricsNotConfigured:
            return QStringLiteral("Biometric unlock is not configured for this vault. Please unlock with password.");
        case Code::vaultDamaged: return QStringLiteral("Vault is damaged; its stored key cannot be used.");
    }
    // Reached only by a value outside the enumerators, so the message is never empty.
    return QStringLiteral("Internal crypto error.");
}

}  // namespace kavra
