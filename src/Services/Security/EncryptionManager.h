#pragma once

#include "Platform/BiometricAuthenticator.h"
#include "Platform/SecretStore.h"
#include "Services/Security/EncryptionManaging.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

// PBKDF2 rounds of a new vault.
inline constexpr std::uint32_t kVaultCreationIterations = 600000;

struct EncryptionManagerOptions {
    // Rounds used by initializeVault (tests pass small counts).
    std::uint32_t creationIterations = kVaultCreationIterations;
    // The secret items' service; default EncryptionManager::serviceName().
    std::optional<QString> service;
    // Where the legacy key files are looked for; default EncryptionManager::fallbackBaseDir().
    std::optional<QString> fallbackBaseDir;
};

// The vault: the storage mode, the 256-bit master key while unlocked, and the
// key's secret items (the key wrapped under a password-derived key, its salt
// and iteration count). Every member is thread-safe and runs on the caller's
// thread; one lock guards only the mode and the key and is never held across
// a secret store call, a key derivation or a seal. Non-copyable.
class EncryptionManager final : public EncryptionManaging {
public:
    // PBKDF2 rounds of a new vault, and the count assumed when the stored one
    // is missing.
    static constexpr std::uint32_t kCreationIterations = kVaultCreationIterations;
    static constexpr std::uint32_t kFallbackIterations = 100000;
    // A stored count below this, or above ten times the creation count, is
    // damage: too few rounds guard nothing, too many keep an unlock busy for
    // minutes with no way out.
    static constexpr std::uint32_t kMinimumIterations = 1000;
    static constexpr std::uint32_t kMaximumIterationsFactor = 10;
    static constexpr std::size_t kSaltSize = 16;
    // Nonce, the sealed 32-byte key and the tag.
    static constexpr qsizetype kWrappedKeySize = 12 + 32 + 16;

    // The secret items' accounts.
    static inline const QString keyAccountBiometric = QStringLiteral("master-key-biometric");
    static inline const QString keyAccountPassword = QStringLiteral("master-key-password-encrypted");
    static inline const QString saltAccount = QStringLiteral("password-salt");
    static inline const QString iterationsAccount = QStringLiteral("password-iterations");

    using Options = EncryptionManagerOptions;

    // The process-wide vault over the file secret store and this platform's
    // biometric backend, created on first use.
    static EncryptionManager& shared();

    // The mode starts as the stored "SecurityMode" preference; no key.
    EncryptionManager(std::shared_ptr<SecretStore> store, std::shared_ptr<BiometricAuthenticator> authenticator,
                      Options options = {});
    EncryptionManager(const EncryptionManager&) = delete;
    EncryptionManager& operator=(const EncryptionManager&) = delete;

    bool isEncryptedMode() const override;
    std::optional<SecureBytes> masterKey() const override;
    void configureForCurrentMode() override;
    void setMode(SecurityMode mode) override;
    // True in plain mode, with a key loaded, or when any of the vault's items
    // exists, even unreadable: a vault that lost some items is a damaged one,
    // never a missing one that could be created over it.
    bool hasExistingVault() const override;
    void initializeVault(const QString& password) override;
    bool isBiometricsAvailable() const override;
    // The vault must outlive a pending evaluation (shared() lives as long as the process).
    void unlockWithBiometrics(BiometricUnlockCompletion completion) override;
    // Loads the key from the password items. Throws keychainError(-25300)
    // when none of them exists; vaultDamaged when the wrapped key or the salt
    // is missing while another item exists, when an item cannot be read, when
    // the salt is not 16 bytes, the wrapped key not 60, or the stored count is
    // not a plain decimal number from kMinimumIterations to ten times the
    // creation count (a missing count means kFallbackIterations); the
    // cipher's error for a wrong password. Writes no item.
    void unlockWithPassword(const QString& password) override;
    void lockVault() override;
    QByteArray encryptData(const QByteArray& data) const override;
    QByteArray decryptData(const QByteArray& data) const override;
    void clearVault() override;

    // True in automated runs whose scratch folder passed its checks
    // (useTestContext), and in the unit tests (KAVRA_TEST_CONTEXT set).
    static bool isTestContext();
    // Puts the vault in its test context, its secret items and fallback files
    // inside `scratchFolder`. Called by the entry, once that folder passed the
    // same checks as the run's storage, before shared() is first used.
    static void useTestContext(const QString& scratchFolder);
    // "app.kavra.ClipboardManager", followed by ".tests" in the test context.
    static QString serviceName();
    // The data folder, in the test context its "KavraClipboardManagerUITest".
    static QString fallbackBaseDir();

    // The stored iteration text as an unsigned 32-bit count: an optional "+" or
    // "-" and one or more ASCII digits, nothing else, at most 4294967295, and
    // no negative value but zero. None otherwise.
    static std::optional<std::uint32_t> parseIterationCount(const QByteArray& text);

private:
    using Key = std::shared_ptr<const SecureBytes>;
    struct StateSnapshot {
        SecurityMode mode;
        Key key;
    };
    struct PasswordEncryptedKey {
        QByteArray wrappedKey;
        QByteArray salt;
        std::uint32_t iterations;
    };

    SecurityMode mode() const;
    StateSnapshot stateSnapshot() const;
    void installKey(SecureBytes key);
    void dropKey();
    QString fallbackDir(SecurityMode mode) const;

    // Secret items and key derivation; none takes the lock.
    void deleteKeychainItem(const QString& account) const;
    void keychainWrite(const QString& account, const QByteArray& data) const;
    // Exists, even when it cannot be read; a store that is not available has none.
    bool keyExists(const QString& account) const;
    void storeKeyInKeychainBiometric(const SecureBytes& key) const;
    void storePasswordEncryptedKey(const QByteArray& wrappedKey, const QByteArray& salt,
                                   std::uint32_t iterations) const;
    PasswordEncryptedKey loadPasswordEncryptedKey() const;
    SecureBytes loadKeyFromBiometricKeychain() const;
    static SecureBytes deriveKey(const QString& password, const QByteArray& salt, std::uint32_t iterations);
    static QByteArray randomData(std::size_t count);

    const std::shared_ptr<SecretStore> store_;
    const std::shared_ptr<BiometricAuthenticator> authenticator_;
    const std::uint32_t creationIterations_;
    const QString service_;
    const QString fallbackBaseDir_;

    mutable std::mutex stateLock_;
    SecurityMode mode_;  // guarded by stateLock_
    Key masterKey_;      // guarded by stateLock_; null when locked
};

}  // namespace kavra
