// The vault's secret items, the password key derivation and the random salt.
// None of these takes the vault's lock.
#include "Services/Security/EncryptionManager.h"

#include <limits>

namespace kavra {

void EncryptionManager::deleteKeychainItem(const QString& account) const { store_->remove(service_, account); }

// Deletes first, so a failed write leaves the account without an item.
void EncryptionManager::keychainWrite(const QString& account, const QByteArray& data) const {
    deleteKeychainItem(account);
    const std::int32_t status = store_->write(service_, account, data);
    if (status != SecretStoreStatus::success) throw EncryptionError::keychainError(status);
}

bool EncryptionManager::keyExists(const QString& account) const {
    const std::int32_t status = store_->itemStatus(service_, account);
    return status != SecretStoreStatus::itemNotFound && status != SecretStoreStatus::notAvailable;
}

void EncryptionManager::storeKeyInKeychainBiometric(const SecureBytes&) const {
    // No secret store here can make reading an item wait for the user's
    // presence, and the raw key must not sit on disk unguarded: the item is
    // never written, and the vault opens by password only.
    throw EncryptionError::biometricsUnavailable();
}

void EncryptionManager::storePasswordEncryptedKey(const QByteArray& wrappedKey, const QByteArray& salt,
                                                  std::uint32_t iterations) const {
    keychainWrite(keyAccountPassword, wrappedKey);
    keychainWrite(saltAccount, salt);
    keychainWrite(iterationsAccount, QByteArray::number(iterations));
}

namespace {

bool isMissing(const SecretReadResult& item) {
    return item.status == SecretStoreStatus::itemNotFound || item.status == SecretStoreStatus::notAvailable;
}

}  // namespace

EncryptionManager::PasswordEncryptedKey EncryptionManager::loadPasswordEncryptedKey() const {
    SecretReadResult wrappedKey = store_->read(service_, keyAccountPassword);
    SecretReadResult salt = store_->read(service_, saltAccount);
    const SecretReadResult iterationsText = store_->read(service_, iterationsAccount);
    if (isMissing(wrappedKey) && isMissing(salt) && isMissing(iterationsText))
        throw EncryptionError::keychainError(SecretStoreStatus::itemNotFound);
    // Each check below fails before any derivation, so a damaged item costs
    // no time; none of them says anything about the secret.
    if (wrappedKey.status != SecretStoreStatus::success || salt.status != SecretStoreStatus::success)
        throw EncryptionError::vaultDamaged();
    if (wrappedKey.data.size() != kWrappedKeySize || salt.data.size() != static_cast<qsizetype>(kSaltSize))
        throw EncryptionError::vaultDamaged();
    std::uint32_t iterations = kFallbackIterations;
    if (!isMissing(iterationsText)) {
        if (iterationsText.status != SecretStoreStatus::success) throw EncryptionError::vaultDamaged();
        const auto parsed = parseIterationCount(iterationsText.data);
        const std::uint64_t maximum = std::uint64_t{kMaximumIterationsFactor} * creationIterations_;
        if (!parsed || *parsed < kMinimumIterations || *parsed > maximum) throw EncryptionError::vaultDamaged();
        iterations = *parsed;
    }
    return PasswordEncryptedKey{std::move(wrappedKey.data), std::move(salt.data), iterations};
}

SecureBytes EncryptionManager::loadKeyFromBiometricKeychain() const {
    SecretReadResult result = store_->read(service_, keyAccountBiometric);
    if (result.status != SecretStoreStatus::success) throw EncryptionError::keychainError(result.status);
    QByteArray raw = std::move(result.data);
    SecureBytes key = SecureBytes::fromByteArray(raw);
    secureWipe(raw);
    return key;
}

SecureBytes EncryptionManager::deriveKey(const QString& password, const QByteArray& salt, std::uint32_t iterations) {
    // Zero rounds would hand back a key that no password guards.
    if (iterations == 0) throw EncryptionError::internalError();
    QByteArray utf8 = password.toUtf8();
    const SecureBytes passwordBytes = SecureBytes::fromByteArray(utf8);
    secureWipe(utf8);
    auto key = Crypto::pbkdf2HmacSha256(passwordBytes, salt, iterations, Crypto::kKeySize);
    if (!key) throw EncryptionError::internalError();
    return std::move(*key);
}

QByteArray EncryptionManager::randomData(std::size_t count) {
    auto bytes = Crypto::randomData(count);
    if (!bytes) throw EncryptionError::internalError();
    return std::move(*bytes);
}

std::optional<std::uint32_t> EncryptionManager::parseIterationCount(const QByteArray& text) {
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        index = 1;
    }
    if (index == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; index < text.size(); ++index) {
        const char c = text.at(index);
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace kavra
