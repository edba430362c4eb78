#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kavra {

// Plain stand-ins for the full-window screens other parts of the application
// provide (the walkthrough, the storage-mode choice, the migration hold and
// the unlock screen), each one function so the real view swaps in at one
// place. Each returns a new widget owned by `parent`. Main thread.

// A page with one button that calls `onComplete`.
QWidget* makeOnboardingStandIn(std::function<void()> onComplete, QWidget* parent);

// A page with the two choices.
QWidget* makeModePickerStandIn(std::function<void()> selectEncrypted, std::function<void()> selectPlain,
                               QWidget* parent);

// An empty page.
QWidget* makeMigrationHoldStandIn(QWidget* parent);

// What the unlock screen is built with.
struct UnlockScreenInputs {
    bool needsSetup = false;
    bool isMigrating = false;
    qint64 migrationCount = 0;
    QString errorMessage;
    std::function<void(const QString&)> onSetup;
    std::function<void(const QString&)> onUnlock;
    std::function<void()> onBiometric;
    std::function<void()> onReset;
};

// A password field and one button (set up or unlock, by `needsSetup`); the
// inputs are kept as properties ("needsSetup", "isMigrating", "migrationCount").
QWidget* makeUnlockStandIn(const UnlockScreenInputs& inputs, QWidget* parent);

}  // namespace kavra
