#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kavra {

class EncryptionManaging;

// The lock over the history: whether it is unlocked, whether the vault needs
// its setup or a re-authentication, and whether an unlock runs. The state
// changes only through the model, whose steps come with every change; a view
// reads it, follows its signals and asks for the unlock operations here.
// Owned by AppModel. Main thread.
class VaultLock final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY isUnlockedChanged)
    Q_PROPERTY(bool needsSetup READ needsSetup NOTIFY needsSetupChanged)
    Q_PROPERTY(bool needsReauthentication READ needsReauthentication NOTIFY needsReauthenticationChanged)
    // A key derivation or the at-rest pass of an unlock is running.
    Q_PROPERTY(bool isUnlockInProgress READ isUnlockInProgress NOTIFY isUnlockInProgressChanged)

public:
    // The model's operations behind the lock's requests (AppModelLocking.cpp).
    struct Operations {
        std::function<void(const QString& password)> initializeVault;
        std::function<void(const QString& password)> unlockWithPassword;
        std::function<void(const QString& password)> reauthenticateWithPassword;
        std::function<void()> reauthenticateWithBiometrics;
    };

    // No vault: biometrics are never available.
    VaultLock(std::shared_ptr<EncryptionManaging> vault, Operations operations, QObject* parent = nullptr);
    ~VaultLock() override;

    bool isUnlocked() const { return isUnlocked_; }
    bool needsSetup() const { return needsSetup_; }
    bool needsReauthentication() const { return needsReauthentication_; }
    bool isUnlockInProgress() const { return isUnlockInProgress_; }
    // Whether the vault offers its biometric unlock.
    bool isBiometricsAvailable() const;

    // The model's operations of the same names (AppModel).
    void initializeVault(const QString& password) const;
    void unlockWithPassword(const QString& password) const;
    void reauthenticateWithPassword(const QString& password) const;
    void reauthenticateWithBiometrics() const;

signals:
    void isUnlockedChanged();
    void needsSetupChanged();
    void needsReauthenticationChanged();
    void isUnlockInProgressChanged();

private:
    friend class AppModel;
    // Store and announce a change; true when the value changed.
    bool setUnlocked(bool value);
    bool setNeedsSetup(bool value);
    bool setNeedsReauthentication(bool value);
    bool setUnlockInProgress(bool value);

    std::shared_ptr<EncryptionManaging> vault_;
    Operations operations_;
    bool isUnlocked_ = false;
    bool needsSetup_ = false;
    bool needsReauthentication_ = false;
    bool isUnlockInProgress_ = false;
};

}  // namespace kavra
