#pragma once

#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Services/Security/EncryptionManager.h"
#include "fakes/InMemorySecretStore.h"
#include "fakes/ScriptedAuthenticator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace kavra::test {

// What a call threw: the vault's error, a crypto error, or nothing.
struct Thrown {
    std::optional<EncryptionError> vault;
    std::optional<CryptoError::Code> crypto;
    bool nothing = false;
};

inline Thrown thrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const EncryptionError& error) {
        return {error, std::nullopt};
    } catch (const CryptoError& error) {
        return {std::nullopt, error.code()};
    }
    return {std::nullopt, std::nullopt, true};
}

inline QString vaultMessage(const std::function<void()>& call) {
    const Thrown thrown = thrownBy(call);
    return thrown.vault ? thrown.vault->errorDescription() : QStringLiteral("<no vault error>");
}

inline std::exception_ptr biometricUnlock(EncryptionManager& vault) {
    std::exception_ptr result = std::make_exception_ptr(std::logic_error("completion not called"));
    vault.unlockWithBiometrics([&](std::exception_ptr error) { result = error; });
    return result;
}

// An in-memory secret store, a vault over it with a cheap key derivation,
// and a scratch folder for legacy key files. The vault starts in plain mode.
class VaultTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kIterations = 1000;

    std::unique_ptr<EncryptionManager> makeVault(std::uint32_t iterations = kIterations,
                                                 std::shared_ptr<BiometricAuthenticator> authenticator = nullptr) {
        if (!authenticator) authenticator = std::make_shared<LinuxBiometricAuthenticator>();
        EncryptionManager::Options options;
        options.creationIterations = iterations;
        options.fallbackBaseDir = legacy.path();
        return std::make_unique<EncryptionManager>(store, std::move(authenticator), options);
    }

    // An encrypted vault created with password and left unlocked.
    std::unique_ptr<EncryptionManager> createdVault(const QString& password = QStringLiteral("correct horse"),
                                                    std::uint32_t iterations = kIterations) {
        auto vault = makeVault(iterations);
        vault->setMode(SecurityMode::encrypted);
        vault->initializeVault(password);
        return vault;
    }

    QByteArray item(const QString& account) const {
        return store->read(EncryptionManager::serviceName(), account).data;
    }
    void setItem(const QString& account, const QByteArray& data) {
        ASSERT_EQ(store->write(EncryptionManager::serviceName(), account, data), SecretStoreStatus::success);
    }
    void removeItem(const QString& account) { store->remove(EncryptionManager::serviceName(), account); }

    ScratchDefaults defaults;
    TempDir legacy;
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
};

}  // namespace kavra::test
