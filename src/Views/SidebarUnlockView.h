#pragma once

#include "Views/SidebarViewActions.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavra {

class AppMessages;
class TimerSource;
class VaultLock;

// The sidebar's unlock form while the vault is locked, in one of three faces
// chosen from the model: setup needed (the vault is set up in the main
// window), vault locked (password), idle locked (biometric unlock or
// password). It keeps no state beyond the typed password, which is emptied
// after every submission whatever the outcome, never logged and never named.
// Main thread.
class SidebarUnlockView final : public QWidget {
    Q_OBJECT

public:
    enum class Face { setupNeeded, vaultLocked, idleLocked };

    // The automatic biometric request waits this long after the form appears.
    static constexpr std::chrono::milliseconds automaticBiometricDelay{300};

    // `actions` must have openMainWindow and hideSidebar filled.
    // The lock, the messages and the clock outlive the view.
    SidebarUnlockView(VaultLock& lock, AppMessages& messages, TimerSource& timers, SidebarViewActions actions,
                      QWidget* parent = nullptr);

    Face face() const;
    QLineEdit* passwordField() const { return password_; }
    QPushButton* unlockButton() const { return unlockButton_; }
    QPushButton* biometricButton() const { return biometricButton_; }
    QPushButton* openMainWindowButton() const { return openMainWindow_; }
    QLabel* errorLabel() const { return error_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Submits the typed password to the lock's operation for the face.
    void unlock();
    void openMainWindow();
    void refresh();
    void restyle();

    VaultLock& lock_;
    AppMessages& messages_;
    TimerSource& timers_;
    SidebarViewActions actions_;
    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* setupText_ = nullptr;
    QPushButton* openMainWindow_ = nullptr;
    QLabel* reauthenticationText_ = nullptr;
    QPushButton* biometricButton_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* unlockButton_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace kavra
