// The vault's state, lifecycle and errors. Its secret items and key derivation
// are in EncryptionManagerSecretItems.cpp, its sealing in EncryptionManagerSealing.cpp.
#include "Services/Security/EncryptionManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstdio>

namespace kavra {
namespace {

Q_LOGGING_CATEGORY(lcVault, "app.kavra.ClipboardManager.Vault")

const QString kBundleIdentifier = QStringLiteral("app.kavra.ClipboardManager");

// A view, not a copy: the key must outlive it, and no second copy of the secret is made.
QByteArrayView bytesOf(const SecureBytes& key) {
    return QByteArrayView(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()));
}

QString describe(const std::exception& error) {
    if (const auto* vaultError = dynamic_cast<const EncryptionError*>(&error)) return vaultError->errorDescription();
    return QString::fromUtf8(error.what());
}

// Unset means no scratch folder was given. Being a function-local static, it is constructed on
// first use, whatever the order of static initialization.
std::optional<QString>& testContextFolder() {
    static std::optional<QString> folder;
    return folder;
}

std::shared_ptr<SecretStore> defaultSecretStore() {
    if (const auto& folder = testContextFolder())
        return SecretStore::createInFolder(*folder + QStringLiteral("/KavraClipboardManagerSecrets"));
    return SecretStore::createDefault();
}

}  // namespace

void EncryptionManager::useTestContext(const QString& scratchFolder) { testContextFolder() = scratchFolder; }

// The store, the service name and the fallback folder are all settled when the instance is
// constructed, so a useTestContext() call after that no longer moves them.
EncryptionManager& EncryptionManager::shared() {
    static EncryptionManager instance(defaultSecretStore(), BiometricAuthenticator::createDefault());
    return instance;
}

EncryptionManager::EncryptionManager(std::shared_ptr<SecretStore> store,
                                     std::shared_ptr<BiometricAuthenticator> authenticator, Options options)
    : store_(std::move(store)),
      authenticator_(std::move(authenticator)),
      creationIterations_(options.creationIterations),
      service_(options.service.value_or(serviceName())),
      fallbackBaseDir_(options.fallbackBaseDir.value_or(fallbackBaseDir())),
      mode_(SecurityModeManager::current()) {}

bool EncryptionManager::isTestContext() {
    return testContextFolder().has_value() || !qEnvironmentVariableIsEmpty("KAVRA_TEST_CONTEXT");
}

QString EncryptionManager::serviceName() {
    return isTestContext() ? kBundleIdentifier + QStringLiteral(".tests") : kBundleIdentifier;
}

QString EncryptionManager::fallbackBaseDir() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A scratch folder wins over everything and is used as it is; the subfolder below serves only
    // a test context that was set through the environment variable.
    if (const auto& folder = testContextFolder()) return *folder;
    if (data.isEmpty()) return QDir::tempPath();
    return isTestContext() ? data + QStringLiteral("/KavraClipboardManagerUITest") : data;
}

QString EncryptionManager::fallbackDir(SecurityMode mode) const {
    return fallbackBaseDir_ + (mode == SecurityMode::plain ? QStringLiteral("/KavraClipboardManagerPlain")
                                                           : QStringLiteral("/KavraClipboardManagerEncrypted"));
}

SecurityMode EncryptionManager::mode() const {
    std::lock_guard lock(stateLock_);
    return mode_;
}

// Mode and key are read under one lock, so they belong to the same moment. The shared pointer
// keeps the key alive for the holder even if the vault is locked meanwhile.
EncryptionManager::StateSnapshot EncryptionManager::stateSnapshot() const {
    std::lock_guard lock(stateLock_);
    return {mode_, masterKey_};
}

void EncryptionManager::installKey(SecureBytes key) {
    // Anything but a 256-bit key would seal under a weaker or failing cipher.
    if (key.size() != Crypto::kKeySize) throw EncryptionError::internalError();
    // Allocated before the lock is taken, so the lock covers only the pointer assignment.
    auto shared = std::make_shared<const SecureBytes>(std::move(key));
    std::lock_guard lock(stateLock_);
    masterKey_ = std::move(shared);
}

void EncryptionManager::dropKey() {
    Key dropped;  // wiped outside the lock, once no seal still uses it
    // Locals are destroyed in reverse order, so declaring the lock after `dropped` releases the
    // mutex before the key reference goes.
    std::lock_guard lock(stateLock_);
    dropped.swap(masterKey_);
}

bool EncryptionManager::isEncryptedMode() const { return mode() == SecurityMode::encrypted; }

// Hands out a copy of the key, which a later lockVault() does not wipe.
std::optional<SecureBytes> EncryptionManager::masterKey() const {
    const Key key = stateSnapshot().key;
    if (!key) return std::nullopt;
    return *key;
}

void EncryptionManager::configureForCurrentMode() { setMode(SecurityModeManager::current()); }

// Switching to plain drops the key in the same locked step as the mode change, so no snapshot can
// fall between the two. Switching to encrypted keeps a key that is already loaded.
void EncryptionManager::setMode(SecurityMode mode) {
    Key dropped;
    std::lock_guard lock(stateLock_);
    mode_ = mode;
    if (mode == SecurityMode::plain) dropped.swap(masterKey_);
}

bool EncryptionManager::hasExistingVault() const {
    const StateSnapshot snapshot = stateSnapshot();
    // Settled from the snapshot first, so the secret store is asked only when the vault is
    // encrypted and locked.
    if (snapshot.mode == SecurityMode::plain || snapshot.key) return true;
    for (const QString& account : {keyAccountBiometric, keyAccountPassword, saltAccount, iterationsAccount}) {
        if (keyExists(account)) return true;
    }
    return false;
}

// Creates a random master key, installs it, then stores it for biometric unlock if possible and
// wrapped under the password in any case. If the password part fails, the items and the loaded key
// are removed and the error is rethrown. It does not look for an existing vault, so it must be
// called only when hasExistingVault() is false.
void EncryptionManager::initializeVault(const QString& password) {
    if (mode() != SecurityMode::encrypted) throw EncryptionError::notEncryptedMode();
    auto generated = Crypto::randomSecureBytes(Crypto::kKeySize);
    if (!generated) throw EncryptionError::internalError();
    const SecureBytes key = std::move(*generated);
    installKey(key);

    bool biometricWritten = false;
    try {
        storeKeyInKeychainBiometric(key);
        biometricWritten = true;
    } catch (const std::exception& error) {
        // Expected where there is no biometric unlock (always, on Linux): the
        // password item is the way in, so this is no warning.
        qCDebug(lcVault, "Biometric secret store failed: %s", qUtf8Printable(describe(error)));
    }

    try {
        const QByteArray salt = randomData(kSaltSize);
        const SecureBytes wrappingKey = deriveKey(password, salt, creationIterations_);
        QByteArray wrappedKey;
        try {
            wrappedKey = Crypto::sealAesGcm(wrappingKey, bytesOf(key));
        } catch (const CryptoError&) {
            // Still inside the outer try, so the cleanup below runs for this error too.
            throw EncryptionError::internalError();
        }
        storePasswordEncryptedKey(wrappedKey, salt, creationIterations_);
    } catch (...) {
        // The biometric item is removed only if this call wrote it. The password items are removed
        // without such a check, since storing them may have stopped part way.
        if (biometricWritten) deleteKeychainItem(keyAccountBiometric);
        deleteKeychainItem(keyAccountPassword);
        deleteKeychainItem(saltAccount);
        deleteKeychainItem(iterationsAccount);
        dropKey();
        throw;
    }
}

// Does nothing in plain mode. The stored iteration count is used, not creationIterations_, so a
// vault created with another count still opens. A wrong password fails the cipher's authentication
// before installKey() is reached, leaving the current key as it was.
void EncryptionManager::unlockWithPassword(const QString& password) {
    if (mode() != SecurityMode::encrypted) return;
    const PasswordEncryptedKey stored = loadPasswordEncryptedKey();
    const SecureBytes wrappingKey = deriveKey(password, stored.salt, stored.iterations);
    installKey(Crypto::openAesGcmSecure(wrappingKey, stored.wrappedKey));
}

bool EncryptionManager::isBiometricsAvailable() const { return authenticator_->canEvaluate(); }

// Reports through the completion: a null pointer means success. The early exits call it before
// this function returns, so a caller must not count on it running later.
void EncryptionManager::unlockWithBiometrics(BiometricUnlockCompletion completion) {
    const StateSnapshot snapshot = stateSnapshot();
    if (snapshot.mode == SecurityMode::plain || snapshot.key) {
        completion(nullptr);
        return;
    }
    if (!authenticator_->canEvaluate()) {
        completion(std::make_exception_ptr(EncryptionError::biometricsUnavailable()));
        return;
    }
    const QString reason =
        QCoreApplication::translate("EncryptionManager", "Unlock your clipboard history", "biometric unlock prompt");
    authenticator_->evaluate(
        reason, [this, completion = std::move(completion)](bool success, std::exception_ptr error) {
            // An error from the authenticator is passed on unchanged; a refusal without one
            // becomes biometricsFailed.
            if (error) return completion(error);
            if (!success) return completion(std::make_exception_ptr(EncryptionError::biometricsFailed()));
            SecureBytes key;
            try {
                key = loadKeyFromBiometricKeychain();
            } catch (...) {
                // Any failure to load the item, whatever its cause, is reported as not configured,
                // and that message sends the user to the password.
                return completion(std::make_exception_ptr(EncryptionError::biometricsNotConfigured()));
            }
            try {
                installKey(std::move(key));
            } catch (...) {
                // Handed to the completion rather than thrown, as an exception here would go to
                // whatever invoked the callback. A key of the wrong size arrives as internalError.
                return completion(std::current_exception());
            }
            completion(nullptr);
        });
}

// Leaves plain mode untouched. Work that already holds a snapshot keeps its key until it finishes;
// snapshots taken afterwards have none.
void EncryptionManager::lockVault() {
    Key dropped;
    std::lock_guard lock(stateLock_);
    if (mode_ == SecurityMode::encrypted) dropped.swap(masterKey_);
}

// Removes the secret items, the legacy key files and the loaded key, but leaves the mode as it is.
void EncryptionManager::clearVault() {
    for (const QString& account : {keyAccountBiometric, keyAccountPassword, saltAccount, iterationsAccount}) {
        deleteKeychainItem(account);
    }
    // Both folders are cleared whatever the current mode, for example master_key.enc under
    // KavraClipboardManagerPlain. The results of the removals are ignored, so a file that does not
    // exist is no error.
    for (const SecurityMode mode : {SecurityMode::plain, SecurityMode::encrypted}) {
        const QString folder = fallbackDir(mode);
        QFile::remove(folder + QStringLiteral("/master_key.enc"));
        QFile::remove(folder + QStringLiteral("/master_key.salt"));
    }
    dropKey();
}

}  // namespace kavra
