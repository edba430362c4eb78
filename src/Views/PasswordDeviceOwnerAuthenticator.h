#pragma once

#include "Platform/DeviceOwnerAuthenticator.h"
#include "Platform/OwnerPasswordCheck.h"

namespace kavra {

// The device owner's check on this desktop: our password dialog, its password
// checked by the system for the user the process runs as. Main thread.
class PasswordDeviceOwnerAuthenticator final : public DeviceOwnerAuthenticator {
public:
    // None: the system's check (PAM).
    explicit PasswordDeviceOwnerAuthenticator(OwnerPasswordCheck check = {});

    std::optional<QString> unavailableReason() const override;
    // Opens the dialog (window-modal to none) and answers when it ends: a
    // cancel or a check the system could not make is a failure with its text.
    void evaluate(const QString& reason, Completion completion) override;

private:
    OwnerPasswordCheck check_;
};

}  // namespace kavra
